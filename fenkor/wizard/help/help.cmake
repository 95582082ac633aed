# The text wizard's values for the help pages (GUI2/help/make_help.cmake).
set(HELP_PRODUCT "Fenkor")
set(HELP_RESULT "a plain text file (<code>.txt</code>) laid out as on the page")
set(HELP_SOURCE_LABEL "PDF file")
set(HELP_DEST_LABEL "Text file")
set(HELP_EXTENSION ".txt")
set(HELP_OPENS "the text file opened in your system's text viewer")
set(HELP_FLAGS no-settings file fenkor home-proposal)
