# The wizard framework's QtTest suites: one program per suite, run under
# the offscreen platform; each test case makes its own settings folder.
# WIZARD_SHOTS=<folder> in the environment saves pictures of every page
# and box the suites show.
find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets Test)

add_library(gui_test_support STATIC
  ${CMAKE_CURRENT_LIST_DIR}/support/gui_drive.cpp
  ${CMAKE_CURRENT_LIST_DIR}/support/product_drive.cpp
  ${CMAKE_CURRENT_LIST_DIR}/support/test_conv.cpp)
target_include_directories(gui_test_support PUBLIC ${CMAKE_CURRENT_LIST_DIR}/support)
target_link_libraries(gui_test_support PUBLIC gui2 Qt6::Test)
target_compile_definitions(gui_test_support PRIVATE TESSALY_CORPUS_DIR="${TESSALY_CORPUS}")

function(tessaly_gui_test name)
  add_executable(${name} ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp)
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_link_libraries(${name} PRIVATE gui_test_support)
  target_compile_definitions(${name} PRIVATE TESSALY_CORPUS_DIR="${TESSALY_CORPUS}")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/${name}_config"
    LABELS gui TIMEOUT 120)
endfunction()

tessaly_gui_test(test_gui_files)
tessaly_gui_test(test_gui_settings)
tessaly_gui_test(test_gui_run)
tessaly_gui_test(test_gui_errors)
# One suite reads the help pages where a wizard program finds them.
tessaly_wizard_help(test_gui_files)
include(${CMAKE_CURRENT_LIST_DIR}/dvkwizard.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/vnlwizard.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/slkwizard.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/ambwizard.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/fnkwizard.cmake)
