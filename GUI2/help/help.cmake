# tessaly_wizard_help(<target> <values folder>)
#
# Puts a product wizard's help pages beside its program, where the Help
# button looks for them: "<program folder>/<program name>_help/", with
# index.html (the default topic), topic_<number>.html for the pages'
# topics and progress.html. The pages are written from the templates of
# this folder with the product's values (make_help.cmake): its name, its
# page set and steps, its destination, and its own settings topic from
# <values folder> (help.cmake, settings.html, files.html). They are written
# at build time, again whenever a template or value changes, and the
# program depends on them.
include_guard(GLOBAL)
set_property(GLOBAL PROPERTY TESSALY_WIZARD_HELP_DIR "${CMAKE_CURRENT_LIST_DIR}")

function(tessaly_wizard_help target values)
  get_property(templates GLOBAL PROPERTY TESSALY_WIZARD_HELP_DIR)
  file(GLOB sources CONFIGURE_DEPENDS ${templates}/*.html ${templates}/*.css ${templates}/*.png
       ${values}/*.html ${values}/*.cmake)

  set(help_dir "$<TARGET_FILE_DIR:${target}>/$<TARGET_FILE_BASE_NAME:${target}>_help")
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}_help.stamp)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${help_dir}
    COMMAND ${CMAKE_COMMAND} -DTEMPLATES=${templates} -DVALUES=${values} -DOUT=${help_dir}
            -P ${templates}/make_help.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${sources} ${templates}/make_help.cmake
    COMMENT "Help pages of ${target}"
    VERBATIM)
  add_custom_target(${target}_help DEPENDS ${stamp})
  add_dependencies(${target} ${target}_help)
endfunction()
