# The word-processor wizard through its window; its documents are compared
# with DVKAGENT's.
tessaly_gui_test(test_dvkwizard)
target_link_libraries(test_dvkwizard PRIVATE dorvik_wizard)
target_compile_definitions(test_dvkwizard PRIVATE DVKAGENT_PATH="$<TARGET_FILE:DVKAGENT>")
add_dependencies(test_dvkwizard DVKAGENT)
set_tests_properties(test_dvkwizard PROPERTIES TIMEOUT 300)
