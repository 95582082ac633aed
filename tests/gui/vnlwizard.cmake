# vnlwizard through its window, compared with VNLAGENT.
tessaly_gui_test(test_vnlwizard)
target_sources(test_vnlwizard PRIVATE ${CMAKE_CURRENT_LIST_DIR}/file_wizard_cases.cpp)
target_link_libraries(test_vnlwizard PRIVATE vornel_wizard)
target_compile_definitions(test_vnlwizard PRIVATE TESSALY_VNLAGENT="$<TARGET_FILE:VNLAGENT>")
add_dependencies(test_vnlwizard VNLAGENT)
tessaly_wizard_help(test_vnlwizard)
set_tests_properties(test_vnlwizard PROPERTIES TIMEOUT 600)

# The XML wizard's suite beside it.
include(${CMAKE_CURRENT_LIST_DIR}/qlnwizard.cmake)
