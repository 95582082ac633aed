# The image wizard's suite, compared with the image agent.
tessaly_gui_test(test_ambwizard)
target_link_libraries(test_ambwizard PRIVATE ambrot_wizard)
target_compile_definitions(test_ambwizard PRIVATE AMBAGENT_PATH="$<TARGET_FILE:AMBAGENT>")
add_dependencies(test_ambwizard AMBAGENT)
tessaly_wizard_help(test_ambwizard)
