// vnlwizard: converts a PDF document into a spreadsheet workbook, page by
// page, through the five pages of the wizard.
#include "vnl_shel.h"

#include "g_main.h"

int main(int argc, char** argv)
{
    return wizard_main(argc, argv, [] { return std::make_unique<vornel_wizard>(); });
}
