# qlnwizard through its window, compared with QLNAGENT.
tessaly_gui_test(test_qlnwizard)
target_sources(test_qlnwizard PRIVATE ${CMAKE_CURRENT_LIST_DIR}/file_wizard_cases.cpp)
target_link_libraries(test_qlnwizard PRIVATE quilan_wizard)
target_compile_definitions(test_qlnwizard PRIVATE TESSALY_QLNAGENT="$<TARGET_FILE:QLNAGENT>")
add_dependencies(test_qlnwizard QLNAGENT)
tessaly_wizard_help(test_qlnwizard)
set_tests_properties(test_qlnwizard PROPERTIES TIMEOUT 600)
