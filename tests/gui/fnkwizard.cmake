# The text wizard's suite, compared with the text agent.
tessaly_gui_test(test_fnkwizard)
target_link_libraries(test_fnkwizard PRIVATE fenkor_wizard)
target_compile_definitions(test_fnkwizard PRIVATE FNKAGENT_PATH="$<TARGET_FILE:FNKAGENT>")
add_dependencies(test_fnkwizard FNKAGENT)
tessaly_wizard_help(test_fnkwizard)
