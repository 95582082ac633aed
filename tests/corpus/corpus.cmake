# The checks over the shared corpus of real documents: one ctest test per
# check and document (NAME/DOCUMENT.pdf), or per small group of documents
# in name order (NAME/FIRST.pdf..LAST.pdf) for checks that start a reader
# whose start costs more than a document's reading (LibreOffice takes
# some seven processor-seconds to start); so ctest spreads them over the
# processors and a slow machine only slows each one down a little. The
# script gets its documents through TESSALY_CORPUS_ONLY.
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

# The table twins: real documents rebuilt from their geometry, with their
# table ground truth beside them, beside the corpus; the tests that read
# one skip without them.
set(TESSALY_TWINS "${PROJECT_SOURCE_DIR}/../shared/tables-twins" CACHE PATH "Folder of the table twins")
file(GLOB TESSALY_TWIN_DOCUMENTS LIST_DIRECTORIES false RELATIVE "${TESSALY_TWINS}"
     CONFIGURE_DEPENDS "${TESSALY_TWINS}/*.pdf")
list(SORT TESSALY_TWIN_DOCUMENTS)
# The page twins: small invented pages that show a fault measured on real
# documents, beside the corpus; the tests that read one skip without them.
set(TESSALY_PAGE_TWINS "${PROJECT_SOURCE_DIR}/../shared/page-twins" CACHE PATH "Folder of the page twins")

# tessaly_corpus_check(NAME SCRIPT script.py ARGS ... [LABELS ...]
#                      [TIMEOUT seconds] [PROCESSORS n] [GROUP n]
#                      [DOCUMENTS file.pdf ...] [TWINS])
#   ARGS        the script's arguments (the corpus folder among them)
#   LABELS      labels beside "corpus" (readers: it starts LibreOffice,
#               AbiWord, pandoc or Chromium)
#   TIMEOUT     seconds one document may take (default 1200: several times
#               the longest document's time on two busy processors)
#   PROCESSORS  processors one test keeps busy (default 1)
#   GROUP       documents one test checks (default 1)
#   DOCUMENTS   only these documents of the folder (default all)
#   TWINS       the documents of the twins folder, not the corpus
function(tessaly_corpus_check name)
  cmake_parse_arguments(PARSE_ARGV 1 check "TWINS" "SCRIPT;TIMEOUT;PROCESSORS;GROUP" "ARGS;LABELS;DOCUMENTS")
  if(NOT check_TIMEOUT)
    set(check_TIMEOUT 1200)
  endif()
  if(NOT check_PROCESSORS)
    set(check_PROCESSORS 1)
  endif()
  set(command ${TESSALY_PYTHON} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${check_SCRIPT} ${check_ARGS})
  if(NOT check_GROUP)
    set(check_GROUP 1)
  endif()
  if(check_TWINS)
    set(documents ${TESSALY_TWIN_DOCUMENTS})
  else()
    set(documents ${TESSALY_CORPUS_DOCUMENTS})
  endif()
  if(check_DOCUMENTS)
    set(chosen "")
    foreach(document IN LISTS documents)
      if(document IN_LIST check_DOCUMENTS)
        list(APPEND chosen ${document})
      endif()
    endforeach()
    set(documents ${chosen})
  endif()
  if(NOT documents)
    tessaly_corpus_test(${name} "" "${command}")
    return()
  endif()
  set(group "")
  foreach(document IN LISTS documents)
    list(APPEND group ${document})
    list(LENGTH group size)
    if(size EQUAL check_GROUP)
      tessaly_corpus_test(${name} "${group}" "${command}")
      set(group "")
    endif()
  endforeach()
  if(group)
    tessaly_corpus_test(${name} "${group}" "${command}")
  endif()
endfunction()

# One test of check NAME over the documents of GROUP (none: the whole
# corpus, which is not there: the script reports itself skipped).
function(tessaly_corpus_test name group command)
  set(test ${name})
  if(group)
    list(GET group 0 first)
    list(GET group -1 last)
    if(first STREQUAL last)
      set(test ${name}/${first})
    else()
      set(test ${name}/${first}..${last})
    endif()
    list(JOIN group "," only)
  endif()
  add_test(NAME ${test} COMMAND ${command})
  if(group)
    set_property(TEST ${test} PROPERTY ENVIRONMENT "TESSALY_CORPUS_ONLY=${only}")
  endif()
  set_property(TEST ${test} PROPERTY LABELS corpus ${check_LABELS})
  set_tests_properties(${test} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT ${check_TIMEOUT}
                                          PROCESSORS ${check_PROCESSORS})
endfunction()
