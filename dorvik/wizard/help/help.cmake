# The word-processor wizard's values for the help pages
# (GUI2/help/make_help.cmake).
set(HELP_PRODUCT "Dorvik")
set(HELP_RESULT "an RTF document for MS Word and other word processors, with the extension <code>.doc</code>")
set(HELP_SOURCE_LABEL "PDF document name")
set(HELP_DEST_LABEL "MS Word document name")
set(HELP_EXTENSION ".doc")
set(HELP_OPENS "the document opened in the program your system uses for <code>.doc</code> files")
set(HELP_FLAGS settings file dorvik source-proposal)
