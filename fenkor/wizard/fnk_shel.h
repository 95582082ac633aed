// The text wizard: four pages instead of five. The page range sits on the
// files page (there is no settings page), and the completion page lists
// the errors reported during the run.
//
//   welcome 103 -> files 104 (source, password, destination, range)
//               -> progress 105 -> completion 126 (success or error list)
#pragma once

#include "fnk_conv.h"
#include "g_pages.h"
#include "g_prod.h"
#include "g_wiz_pg.h"

#include <string>

// Control ids of the text wizard's own pages.
inline constexpr int kFnkAll = 1331;
inline constexpr int kFnkListed = 1332;
inline constexpr int kFnkRange = 1006;
inline constexpr int kFnkFinishText = 1314;
inline constexpr int kFnkErrorList = 1016;
inline constexpr int kFnkOpenText = 1320;
inline constexpr int kFnkOpenOnExit = 1225;

extern const char kFnkSuccessText[];
extern const char kFnkErrorText[];
extern const char kFnkOpenOnExitText[];
extern const char kFnkNotWritable[];

// The shared files page with the page range below the names. The range
// goes into the convertor with the names on Next and Back (a bad one keeps
// the page), and the destination's folder must take new files.
class fnk_files_page : public sel_file_page {
    Q_OBJECT
public:
    explicit fnk_files_page(const wizard_description& description);

    bool page_init() override;
    int on_next() override;
    int on_back() override;

protected:
    void check_file_destination(const std::string& destination, const std::string& source) override;

private:
    // The page range into the convertor; false after the box of a bad one.
    bool store_range();

    const wizard_description& description_;
    page_range_box range_;
};

// The completion page: the success text, or the error text with the list
// of the errors reported during the run.
class fnk_finish_page : public wizard_page {
    Q_OBJECT
public:
    static constexpr int kId = 126;
    explicit fnk_finish_page(const wizard_description& description);

    bool page_init() override;
    bool on_finish() override;

private:
    const wizard_description& description_;
};

struct fnk_wizard : wizard_product {
    fenkor_convertor convertor;
    fnk_wizard();
};
