// fnkwizard: the text wizard program.
#include "fnk_shel.h"

#include "g_main.h"

int main(int argc, char** argv)
{
    return wizard_main(argc, argv, [] { return std::make_unique<fnk_wizard>(); });
}
