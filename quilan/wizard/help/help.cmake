# The XML wizard's values for the help pages (GUI2/help/make_help.cmake).
set(HELP_PRODUCT "Quilan")
set(HELP_RESULT "an XML document (<code>.xml</code>) of pages, paragraphs, lines and tables")
set(HELP_SOURCE_LABEL "PDF document name")
set(HELP_DEST_LABEL "XML document name")
set(HELP_EXTENSION ".xml")
set(HELP_OPENS "the XML document opened in the program your system uses for <code>.xml</code> files")
set(HELP_FLAGS settings file quilan source-proposal)
