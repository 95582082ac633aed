# The wizards' pictures: sizes, the icon's drawn sizes, the motif's place.
# WIZARD_SHOTS=<folder> in the environment saves them as PNG files there.
include(${PROJECT_SOURCE_DIR}/GUI2/pict.cmake)
find_package(Qt6 6.4 REQUIRED COMPONENTS Gui Test)
add_executable(test_pict ${CMAKE_CURRENT_LIST_DIR}/test_pict.cpp)
set_target_properties(test_pict PROPERTIES AUTOMOC ON)
target_link_libraries(test_pict PRIVATE gui2_pict Qt6::Test)
add_test(NAME test_pict COMMAND test_pict)
set_tests_properties(test_pict PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS gui)

# The help pages beside every wizard program, as its Help button finds
# them: topics, links, no value left unfilled, tidy.
foreach(program ambwizard dvkwizard fnkwizard qlnwizard slkwizard vnlwizard)
  add_test(NAME wizard_help_${program}
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/check_help.py
                   $<TARGET_FILE_DIR:${program}>/${program}_help)
  set_tests_properties(wizard_help_${program} PROPERTIES LABELS gui)
endforeach()
