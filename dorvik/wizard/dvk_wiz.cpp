// dvkwizard: the word-processor product's wizard program.
#include "dvk_shel.h"

#include "g_main.h"

#include <memory>

int main(int argc, char** argv)
{
    return wizard_main(argc, argv, [] { return std::make_unique<dvk_wizard>(); });
}
