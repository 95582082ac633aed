// The cases the spreadsheet and the XML wizard share: both write one file
// proposed beside the source, over the standard pages, and compare it with
// their agent's. A suite's slot calls the case with its product's table;
// what only one product has (the graph switch, the element names) comes in
// through the case's hooks or stays in the suite.
#pragma once

#include "product_drive.h"

#include <functional>
#include <string>
#include <vector>

namespace gui_test::file_wizard {

// What differs between the two products in the shared cases.
struct product {
    const char* title;      // the window's title: "Vornel 2.1 "
    const char* extension;  // of the destination: "xls"
    const char* store;      // the settings file under $XDG_CONFIG_HOME/Tessaly: "Vornel.reg"
    const char* agent;      // the agent's program
    product_session::factory make;
};

// On the settings page before the range: the product's own settings; false
// when they could not be set.
using settings_step = std::function<bool(product_session& s)>;
// Checks of the product's own state (QVERIFY and the like inside).
using check_step = std::function<void(product_session& s)>;

// Every page, then Finish; the document is the agent's byte for byte. Reads
// the columns "file", "password", "range" and "open" of the current row;
// `settings` sets the row's own settings, `options` are the agent's for them.
void whole_path_equals_the_agent(const product& p, const settings_step& settings,
                                 const std::vector<std::string>& options);

void bad_files_keep_the_files_page_data(const product& p);
void bad_files_keep_the_files_page(const product& p);
void bad_range_keeps_the_settings_page(const product& p);
void overwrite_no_keeps_the_old_document(const product& p);
void failure_after_the_last_page_keeps_the_old_document(const product& p);

// A second start shows what the first one chose, but no password: `choose`
// sets the product's settings in the first wizard; `on_files_page` and
// `on_settings_page` check them in the second.
void settings_round_trip(const product& p, const settings_step& choose, const check_step& on_files_page,
                         const check_step& on_settings_page);
// A damaged store: empty fields; `defaults` checks the settings page.
void damaged_store_gives_the_defaults(const product& p, const check_step& defaults);

void cancel_mid_run_leaves_nothing(const product& p);
void help_topics(const product& p);
void proposal_beside_the_source(const product& p);

} // namespace gui_test::file_wizard
