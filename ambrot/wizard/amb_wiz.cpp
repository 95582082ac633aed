// ambwizard: the image wizard program.
#include "amb_shel.h"

#include "g_main.h"

int main(int argc, char** argv)
{
    return wizard_main(argc, argv, [] { return std::make_unique<amb_wizard>(); });
}
