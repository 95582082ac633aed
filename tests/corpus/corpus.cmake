# The checks over the shared corpus of real documents: one ctest test per
# check and document (NAME/DOCUMENT.pdf), so that ctest spreads them over
# the processors and a slow machine only slows each one down a little.
# The script gets the document through TESSALY_CORPUS_ONLY.
#
# Without the corpus beside the checkout each check is one test that
# reports itself skipped, saying where the corpus is expected.

set(TESSALY_CORPUS "${PROJECT_SOURCE_DIR}/../shared/corpus" CACHE PATH "Folder of the shared PDF corpus")
file(GLOB TESSALY_CORPUS_DOCUMENTS LIST_DIRECTORIES false RELATIVE "${TESSALY_CORPUS}"
     CONFIGURE_DEPENDS "${TESSALY_CORPUS}/*.pdf")
list(SORT TESSALY_CORPUS_DOCUMENTS)
# The checks read our files with the Python modules Debian packages
# (python3-olefile, python3-xlrd, python3-pil): the system's interpreter.
set(TESSALY_PYTHON /usr/bin/python3 CACHE FILEPATH "Python interpreter of the corpus checks")

# tessaly_corpus_check(NAME SCRIPT script.py ARGS ... [LABELS ...]
#                      [TIMEOUT seconds] [PROCESSORS n])
#   ARGS        the script's arguments (the corpus folder among them)
#   LABELS      labels beside "corpus" (readers: it starts LibreOffice,
#               AbiWord, pandoc or Chromium)
#   TIMEOUT     seconds one document may take (default 1200: several times
#               the longest document's time on two busy processors)
#   PROCESSORS  processors one document keeps busy (default 1)
function(tessaly_corpus_check name)
  cmake_parse_arguments(PARSE_ARGV 1 check "" "SCRIPT;TIMEOUT;PROCESSORS" "ARGS;LABELS")
  if(NOT check_TIMEOUT)
    set(check_TIMEOUT 1200)
  endif()
  if(NOT check_PROCESSORS)
    set(check_PROCESSORS 1)
  endif()
  set(command ${TESSALY_PYTHON} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${check_SCRIPT} ${check_ARGS})
  set(tests ${name})
  if(TESSALY_CORPUS_DOCUMENTS)
    list(TRANSFORM TESSALY_CORPUS_DOCUMENTS PREPEND ${name}/ OUTPUT_VARIABLE tests)
  endif()
  foreach(test IN LISTS tests)
    add_test(NAME ${test} COMMAND ${command})
    string(REPLACE "${name}/" "" document "${test}")
    if(NOT test STREQUAL name)
      set_property(TEST ${test} PROPERTY ENVIRONMENT "TESSALY_CORPUS_ONLY=${document}")
    endif()
    set_property(TEST ${test} PROPERTY LABELS corpus ${check_LABELS})
    set_tests_properties(${test} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT ${check_TIMEOUT}
                                            PROCESSORS ${check_PROCESSORS})
  endforeach()
endfunction()
