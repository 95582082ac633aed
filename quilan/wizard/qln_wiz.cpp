// qlnwizard: converts a PDF document into an XML document of pages,
// paragraphs, lines and tables through the five pages of the wizard, with
// element names of the user's choice.
#include "qln_shel.h"

#include "g_main.h"

int main(int argc, char** argv)
{
    return wizard_main(argc, argv, [] { return std::make_unique<quilan_wizard>(); });
}
