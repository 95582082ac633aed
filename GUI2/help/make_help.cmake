# Writes one product's help pages from the shared templates.
#
#   cmake -DTEMPLATES=<folder> -DVALUES=<folder> -DOUT=<folder> -P make_help.cmake
#
# <VALUES>/help.cmake sets the product's values (HELP_PRODUCT, ...; see
# vornel/wizard/help/help.cmake) and HELP_FLAGS, the blocks it keeps;
# <VALUES>/settings.html is the product's own part of the settings topic,
# <VALUES>/files.html (optional) that of the files topic.
#
# In a template, @HELP_...@ is replaced by the value, and a block
#   <!--if flag--> ... <!--end-->
# is kept when the product has the flag, dropped otherwise (blocks do not
# nest). Flags:
# settings or no-settings (a settings page), file or folder (what the
# destination is), source-proposal or home-proposal (the folder of a
# proposed destination file when none was shown: the document's, or the
# user's home), and the product's name in lower case. A value left
# unset, or a block without its end, stops the build.
cmake_minimum_required(VERSION 3.25)

foreach(required TEMPLATES VALUES OUT)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "make_help.cmake: ${required} is not set")
  endif()
endforeach()

include(${VALUES}/help.cmake)

# The steps follow from the page set: welcome, files, [settings,] progress,
# completion.
if("settings" IN_LIST HELP_FLAGS)
  set(HELP_PAGE_COUNT "five")
  set(HELP_STEP_COUNT "three")
  set(HELP_FILES_STEP "Step 1 of 3")
  set(HELP_SETTINGS_STEP "Step 2 of 3")
  set(HELP_PROGRESS_STEP "Step 3 of 3")
else()
  set(HELP_PAGE_COUNT "four")
  set(HELP_STEP_COUNT "two")
  set(HELP_FILES_STEP "Step 1 of 2")
  set(HELP_SETTINGS_STEP "")
  set(HELP_PROGRESS_STEP "Step 2 of 2")
endif()

# Keeps the blocks of the flags in `text`, drops the others.
function(help_blocks text out)
  set(result "")
  set(rest "${text}")
  while(TRUE)
    string(FIND "${rest}" "<!--if " start)
    if(start EQUAL -1)
      string(APPEND result "${rest}")
      break()
    endif()
    string(SUBSTRING "${rest}" 0 ${start} before)
    string(APPEND result "${before}")
    math(EXPR name_start "${start} + 7")
    string(SUBSTRING "${rest}" ${name_start} -1 rest)
    string(FIND "${rest}" "-->" close)
    string(SUBSTRING "${rest}" 0 ${close} flag)
    math(EXPR body_start "${close} + 3")
    string(SUBSTRING "${rest}" ${body_start} -1 rest)
    string(FIND "${rest}" "<!--end-->" stop)
    if(stop EQUAL -1)
      message(FATAL_ERROR "make_help.cmake: <!--if ${flag}--> without <!--end-->")
    endif()
    string(SUBSTRING "${rest}" 0 ${stop} body)
    string(FIND "${body}" "<!--if " inner)
    if(NOT inner EQUAL -1)
      message(FATAL_ERROR "make_help.cmake: a block inside <!--if ${flag}-->: blocks do not nest")
    endif()
    math(EXPR after "${stop} + 10")
    string(SUBSTRING "${rest}" ${after} -1 rest)
    if(flag IN_LIST HELP_FLAGS)
      string(APPEND result "${body}")
    endif()
  endwhile()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# A fragment or template with its blocks and values filled in.
function(help_fill text out)
  help_blocks("${text}" kept)
  string(CONFIGURE "${kept}" filled @ONLY)
  string(REGEX MATCH "@HELP_[A-Z_]*@" left "${filled}")
  if(left)
    message(FATAL_ERROR "make_help.cmake: ${left} has no value")
  endif()
  set(${out} "${filled}" PARENT_SCOPE)
endfunction()

foreach(required HELP_PRODUCT HELP_RESULT HELP_SOURCE_LABEL HELP_DEST_LABEL HELP_OPENS HELP_FLAGS)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "make_help.cmake: ${VALUES}/help.cmake does not set ${required}")
  endif()
endforeach()

file(READ ${VALUES}/settings.html settings)
help_fill("${settings}" HELP_PRODUCT_SETTINGS)
set(HELP_PRODUCT_FILES "")
if(EXISTS ${VALUES}/files.html)
  file(READ ${VALUES}/files.html files)
  help_fill("${files}" HELP_PRODUCT_FILES)
endif()

file(MAKE_DIRECTORY ${OUT})
file(GLOB pages ${TEMPLATES}/*.html)
foreach(page IN LISTS pages)
  get_filename_component(name ${page} NAME)
  file(READ ${page} text)
  help_fill("${text}" filled)
  file(WRITE ${OUT}/${name} "${filled}")
endforeach()
file(GLOB styles ${TEMPLATES}/*.css ${TEMPLATES}/*.png)
file(COPY ${styles} DESTINATION ${OUT})
