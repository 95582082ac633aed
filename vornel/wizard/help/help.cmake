# The spreadsheet wizard's values for the help pages (GUI2/help/make_help.cmake).
set(HELP_PRODUCT "Vornel")
set(HELP_RESULT "an MS Excel workbook (<code>.xls</code>), one worksheet per page")
set(HELP_SOURCE_LABEL "PDF document name")
set(HELP_DEST_LABEL "MS Excel document name")
set(HELP_EXTENSION ".xls")
set(HELP_OPENS "the workbook opened in the program your system uses for <code>.xls</code> files")
set(HELP_FLAGS settings file vornel source-proposal)
