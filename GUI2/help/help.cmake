# tessaly_wizard_help(<target> [<folder>...])
#
# Puts the wizards' help pages beside a wizard program, where its Help
# button looks for them: "<program folder>/<program name>_help/", with
# index.html (the default topic) and topic_<number>.html for the pages'
# topics. The shared pages of this folder are copied first, then the pages
# of each further folder (a product's own topics), which replace shared
# pages of the same name. The copy is made at build time, again whenever a
# page changes, and the program depends on it.
include_guard(GLOBAL)
set_property(GLOBAL PROPERTY TESSALY_WIZARD_HELP_DIR "${CMAKE_CURRENT_LIST_DIR}")

function(tessaly_wizard_help target)
  get_property(shared GLOBAL PROPERTY TESSALY_WIZARD_HELP_DIR)
  set(pages)
  foreach(folder IN ITEMS ${shared} ${ARGN})
    file(GLOB found CONFIGURE_DEPENDS ${folder}/*.html ${folder}/*.css ${folder}/*.png)
    list(APPEND pages ${found})
  endforeach()

  set(help_dir "$<TARGET_FILE_DIR:${target}>/$<TARGET_FILE_BASE_NAME:${target}>_help")
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}_help.stamp)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${help_dir}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${help_dir}
    COMMAND ${CMAKE_COMMAND} -E copy ${pages} ${help_dir}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${pages}
    COMMENT "Help pages of ${target}"
    VERBATIM)
  add_custom_target(${target}_help DEPENDS ${stamp})
  add_dependencies(${target} ${target}_help)
endfunction()
