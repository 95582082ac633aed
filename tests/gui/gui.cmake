# The wizard framework's QtTest suites: one program per suite, run under
# the offscreen platform; each test case makes its own settings folder.
# WIZARD_SHOTS=<folder> in the environment saves pictures of every page
# and box the suites show.
find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets Test)

add_library(gui_test_support STATIC
  ${CMAKE_CURRENT_LIST_DIR}/support/g_svcfk.cpp
  ${CMAKE_CURRENT_LIST_DIR}/support/gui_drive.cpp
  ${CMAKE_CURRENT_LIST_DIR}/support/product_drive.cpp
  ${CMAKE_CURRENT_LIST_DIR}/support/test_conv.cpp)
target_include_directories(gui_test_support PUBLIC ${CMAKE_CURRENT_LIST_DIR}/support ${CMAKE_CURRENT_LIST_DIR}/../support)
target_link_libraries(gui_test_support PUBLIC gui2 Qt6::Test pdf_fixture)
target_compile_definitions(gui_test_support PRIVATE TESSALY_CORPUS_DIR="${TESSALY_CORPUS}")

# The suites open corpus documents: without the corpus they report
# themselves skipped.
function(tessaly_gui_test name)
  add_executable(${name} ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp)
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_link_libraries(${name} PRIVATE gui_test_support)
  add_test(NAME ${name} COMMAND ${CMAKE_CURRENT_LIST_DIR}/../corpus/with_corpus.sh ${TESSALY_CORPUS} $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/${name}_config"
    LABELS gui TIMEOUT 600 SKIP_RETURN_CODE 77)
endfunction()

# A product wizard's suite: test_<program>.cpp over the wizard's library,
# its files compared with the agent's, whose path is <AGENT>_PATH.
#   HELP      the help pages copied beside the suite, as beside a wizard
#   CASES     with the cases shared by the single-file wizards
#   TIMEOUT   seconds the suite may take (default 120)
#   LIBRARIES more libraries to link
function(tessaly_wizard_suite program wizard agent)
  cmake_parse_arguments(PARSE_ARGV 3 suite "HELP;CASES" "TIMEOUT" "LIBRARIES")
  set(name test_${program})
  tessaly_gui_test(${name})
  target_link_libraries(${name} PRIVATE ${wizard} ${suite_LIBRARIES})
  target_compile_definitions(${name} PRIVATE ${agent}_PATH="$<TARGET_FILE:${agent}>")
  add_dependencies(${name} ${agent})
  if(suite_CASES)
    target_sources(${name} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/file_wizard_cases.cpp)
  endif()
  if(suite_HELP)
    get_target_property(values ${wizard} TESSALY_HELP_VALUES)
    tessaly_wizard_help(${name} ${values})
  endif()
  if(suite_TIMEOUT)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${suite_TIMEOUT})
  endif()
endfunction()

tessaly_gui_test(test_gui_files)
tessaly_gui_test(test_gui_settings)
tessaly_gui_test(test_gui_run)
tessaly_gui_test(test_gui_errors)
# One suite reads the help pages where a wizard program finds them (the
# spreadsheet wizard's).
tessaly_wizard_help(test_gui_files ${PROJECT_SOURCE_DIR}/vornel/wizard/help)

# The product wizards through their windows, each compared with its agent.
tessaly_wizard_suite(ambwizard ambrot_wizard AMBAGENT HELP)
tessaly_wizard_suite(dvkwizard dorvik_wizard DVKAGENT TIMEOUT 300)
tessaly_wizard_suite(fnkwizard fenkor_wizard FNKAGENT HELP)
tessaly_wizard_suite(qlnwizard quilan_wizard QLNAGENT HELP CASES TIMEOUT 600)
tessaly_wizard_suite(slkwizard selkin_wizard SLKAGENT TIMEOUT 300)
tessaly_wizard_suite(vnlwizard vornel_wizard VNLAGENT HELP CASES TIMEOUT 600)

# The six wizards side by side: the focus on entering a page, the
# settings pages at the platform's font and a larger one, and the help
# pages each opens (those beside its program).
tessaly_gui_test(test_gui_layout)
target_link_libraries(test_gui_layout PRIVATE vornel_wizard quilan_wizard ambrot_wizard dorvik_wizard
                                              selkin_wizard fenkor_wizard)
foreach(program amb dvk fnk qln slk vnl)
  string(TOUPPER ${program} key)
  target_compile_definitions(test_gui_layout PRIVATE
                             ${key}_HELP="$<TARGET_FILE_DIR:${program}wizard>/${program}wizard_help")
  add_dependencies(test_gui_layout ${program}wizard_help)
endforeach()
