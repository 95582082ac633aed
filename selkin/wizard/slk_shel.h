// The Selkin wizard: the wizard framework around the HTML convertor. The
// destination is a folder, proposed next to the PDF document and named
// after it; the settings page adds the single-file form and the two
// switches of the pictures; Finish opens the folder's "index.html".
#pragma once

#include "g_prod.h"
#include "slk_conv.h"

#include <string>

namespace selkin {

// The convertor of the wizard build. Its run creates the destination
// folder when it is missing, and a run that does not succeed (a failure,
// a stop) removes the folders it created when they are empty; its files
// never took their names, so a cancelled or failed conversion leaves no
// partial page set behind.
class slk_wizard_convertor : public selkin_convertor {
public:
    slk_wizard_convertor() : selkin_convertor(slk_build::wizard) {}
    void operator()() override;
};

// Refuses a destination that cannot become the folder of the HTML files
// (throws tk_exception): an existing file, a file in the way of the missing
// levels, a folder that cannot be written.
void slk_check_folder(const std::string& destination);

// The proposal for a source: the source's path without its extension,
// while the destination field is empty; otherwise the empty text.
std::string slk_propose_folder(const std::string& old_dest, const std::string& source);

struct slk_wizard : wizard_product {
    slk_wizard_convertor convertor;
    slk_wizard();
};

}  // namespace selkin
