// slkwizard: the Selkin conversion wizard.
#include "g_main.h"
#include "slk_shel.h"

int main(int argc, char** argv)
{
    return wizard_main(argc, argv, [] { return std::make_unique<selkin::slk_wizard>(); });
}
