# The wizards' pictures (icon, watermark, header), drawn in code: a library
# of their own so that their test needs no wizard.
include_guard(GLOBAL)
find_package(Qt6 6.4 REQUIRED COMPONENTS Gui)
add_library(gui2_pict STATIC ${CMAKE_CURRENT_LIST_DIR}/g_pict.cpp)
target_include_directories(gui2_pict PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(gui2_pict PUBLIC Qt6::Gui)
