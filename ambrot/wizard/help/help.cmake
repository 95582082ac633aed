# The image wizard's values for the help pages (GUI2/help/make_help.cmake).
set(HELP_PRODUCT "Ambrot")
set(HELP_RESULT "one picture of each page, a BMP or JPEG file, in a folder")
set(HELP_SOURCE_LABEL "PDF document name")
set(HELP_DEST_LABEL "Output folder")
set(HELP_EXTENSION "")
set(HELP_OPENS "the folder of the pictures opened in your system's file manager")
set(HELP_FLAGS settings folder ambrot)
