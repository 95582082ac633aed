// The spreadsheet wizard: the wizard framework filled with the workbook
// product's title, texts, destination type and its one switch,
// "&Recognize graphical tables" (1202) on the settings page.
#pragma once

#include "vnl_conv.h"

#include "g_prod.h"

#include <string>

struct vornel_wizard : wizard_product {
    static constexpr int kGraphTables = 1202;

    // Constructed first: loads the settings; destroyed last: stores them.
    vornel_convertor convertor{true};

    // help_folder: empty for the folder beside the program.
    explicit vornel_wizard(const std::string& help_folder = {});
};
