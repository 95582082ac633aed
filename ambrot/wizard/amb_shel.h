// The image wizard: the wizard framework around the image convertor. The
// destination is a folder; the settings page adds the picture format and
// the graphics-only switch; the completion page opens the folder.
#pragma once

#include "amb_conv.h"
#include "g_prod.h"

#include <string>

// Control ids of the image wizard's own settings.
inline constexpr int kAmbFormat = 1302;
inline constexpr int kAmbGraphicsOnly = 1202;

// The refusal of a destination that names a file.
extern const char kAmbNotAFolder[];
// The refusal of a folder that cannot be created or written.
extern const char kAmbFolderNotWritable[];

// The convertor as the wizard runs it: the run (not the files page)
// creates a missing destination folder, and a run that is stopped or
// fails takes back the pictures it put in place and the folders it
// created.
class amb_wizard_convertor : public ambrot_convertor {
public:
    amb_wizard_convertor() : ambrot_convertor(amb_build::wizard) {}
    void operator()() override;
};

// The files page's destination check: an existing folder we may write
// into, or a missing one that can be created; never a file.
void amb_check_folder(const std::string& destination);

struct amb_wizard : wizard_product {
    amb_wizard_convertor convertor;
    amb_wizard();
};
