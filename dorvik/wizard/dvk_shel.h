// The word-processor product's wizard: the shared wizard pages filled
// with this product's texts, its three conversion switches on the files
// page and the choice of arrangement on the settings page.
//
//   welcome 103 -> files 104 -> settings 107 -> progress 105 -> completion 106
//
//   files page     source, password, destination (".doc" proposed beside
//                  the source) and the switches 1202 graphics, 1203 no
//                  line breaks, 1204 tables
//   settings page  " Conversion mode: " 1329 Exact / 1330 Flowing with the
//                  chosen mode's description in 1403, then the page range
//                  on 1331, 1332 and 1003
//
// The settings live in dorvik_convertor, which loads them when the wizard
// starts and stores them when it ends; the pages read it on entry and
// write it on Next and Back. Next on the settings page always stores
// exactly one arrangement, so a first start (neither stored) converts in
// the flowing one.
#pragma once

#include "dvk_conv.h"

#include "g_prod.h"

#include <string>

class wizard_window;

namespace dvk_wizard_ids {
inline constexpr int kGraphics = 1202;
inline constexpr int kNoLineBreaks = 1203;
inline constexpr int kTables = 1204;
inline constexpr int kExact = 1329;
inline constexpr int kFlowing = 1330;
inline constexpr int kModeText = 1403;
inline constexpr int kAll = 1331;
inline constexpr int kListed = 1332;
inline constexpr int kRange = 1003;
} // namespace dvk_wizard_ids

extern const char kDvkExactText[];
extern const char kDvkFlowingText[];

class dvk_wizard : public wizard_product {
public:
    dvk_wizard();

    dorvik_convertor& convertor() { return convertor_; }
    // The pages of the wizard into the window (the description's add_pages).
    void add_pages(wizard_window& window);

private:
    void describe();

    dorvik_convertor convertor_{true};
};
