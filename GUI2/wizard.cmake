# tessaly_wizard(<program> <product> <pages source> <main source> [AUTOMOC])
#
# A product's wizard: its pages and the convertor of its wizard build as
# the library <product>_wizard (which the GUI tests drive too), the
# program <program> over it and the help pages beside the program, made
# with the product's values in wizard/help/ (the library's property
# TESSALY_HELP_VALUES names that folder for the test suites).
# AUTOMOC for pages that declare Qt objects of their own.
function(tessaly_wizard program product pages main)
  cmake_parse_arguments(PARSE_ARGV 4 wizard "AUTOMOC" "" "")
  add_library(${product}_wizard STATIC ${pages})
  if(wizard_AUTOMOC)
    set_target_properties(${product}_wizard PROPERTIES AUTOMOC ON)
  endif()
  target_include_directories(${product}_wizard PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/wizard)
  target_link_libraries(${product}_wizard PUBLIC ${product} gui2)

  add_executable(${program} ${main})
  target_link_libraries(${program} PRIVATE ${product}_wizard)
  set_target_properties(${product}_wizard PROPERTIES TESSALY_HELP_VALUES ${CMAKE_CURRENT_SOURCE_DIR}/wizard/help)
  tessaly_wizard_help(${program} ${CMAKE_CURRENT_SOURCE_DIR}/wizard/help)
endfunction()
