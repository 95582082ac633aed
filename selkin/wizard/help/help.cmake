# The HTML wizard's values for the help pages (GUI2/help/make_help.cmake).
set(HELP_PRODUCT "Selkin")
set(HELP_RESULT "HTML pages to read in a web browser, in a folder that opens with <code>index.html</code>")
set(HELP_SOURCE_LABEL "PDF document name")
set(HELP_DEST_LABEL "Path to resulting HTML files")
set(HELP_EXTENSION "")
set(HELP_OPENS "<code>index.html</code> of the destination folder opened in your web browser")
set(HELP_FLAGS settings folder selkin)
