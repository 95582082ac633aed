// The XML wizard: the wizard framework filled with the XML product's
// title, texts and destination type, and on the settings page six edit
// boxes for the element names (1004 cell, 1005 column, 1006 line, 1007
// page, 1008 paragraph, 1009 row). The table element keeps its name.
#pragma once

#include "qln_conv.h"

#include "g_prod.h"

#include <string>

struct quilan_wizard : wizard_product {
    static constexpr int kFirstTagEdit = 1004;

    // Constructed first: loads the settings; destroyed last: stores them.
    quilan_convertor convertor{true};

    // help_folder: empty for the folder beside the program.
    explicit quilan_wizard(const std::string& help_folder = {});
};
