# slkwizard's suite: the real HTML wizard through its window, its files
# compared with SLKAGENT's.
tessaly_gui_test(test_slkwizard)
target_link_libraries(test_slkwizard PRIVATE selkin_wizard)
target_compile_definitions(test_slkwizard PRIVATE SLKAGENT_PATH="$<TARGET_FILE:SLKAGENT>")
add_dependencies(test_slkwizard SLKAGENT)
set_tests_properties(test_slkwizard PROPERTIES TIMEOUT 300)
