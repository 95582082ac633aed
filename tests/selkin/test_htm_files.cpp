// The navigation set: which files it writes and what the page count makes
// of the bookmark list and the navigation bar.
#include "htm_buttons.h"
#include "htm_files.h"

#include "htm_support.h"
#include "tk_excep.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using selkin::html_files_collection;

namespace {

// Builds a three-page set in a fresh folder and reads every file back: each button's file must
// match its stored bytes exactly and start with the GIF89a signature.
TEST(HtmFiles, WritesTheButtonsAndTheFourTextsByteForByte)
{
    const fs::path folder = htm_test::fresh_folder("htm_files_set");
    html_files_collection set(folder.string(), 3, "doc.pdf");
    set.generate();
    for (const selkin::htm_button& button : selkin::kButtons) {
        const std::string bytes = htm_test::read_file(folder / button.file_name);
        EXPECT_EQ(bytes, std::string(reinterpret_cast<const char*>(button.bytes), button.length))
            << button.file_name;
        EXPECT_EQ(bytes.rfind("GIF89a", 0), 0u) << button.file_name;
    }
    // index.html and func.js are fixed texts, while nav.html and bookmark.html depend on the page
    // count, so those two are compared with what the same set returns.
    EXPECT_EQ(htm_test::read_file(folder / "index.html"), html_files_collection::kIndexHtml);
    EXPECT_EQ(htm_test::read_file(folder / "func.js"), html_files_collection::kFuncJs);
    EXPECT_EQ(htm_test::read_file(folder / "nav.html"), set.nav_html());
    EXPECT_EQ(htm_test::read_file(folder / "bookmark.html"), set.bookmark_html());
    // Any file beyond the buttons and the four texts, or one missing, moves the count away from
    // 17.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder))
        ++files;
    EXPECT_EQ(files, 17);
}

TEST(HtmFiles, PageCountGivesTheBookmarkRowsAndTheLastPage)
{
    struct count_case {
        int pages;
        const char* last_row;
        int rows;
    };
    // The expected rows pad page numbers to three digits; 1000 keeps all four, as in
    // page_1000.html.
    const count_case cases[] = {
        {1, "href=\"page_001.html\" target=\"text\">Page&nbsp;001</a>", 1},
        {3, "href=\"page_003.html\" target=\"text\">Page&nbsp;003</a>", 3},
        {1000, "href=\"page_1000.html\" target=\"text\">Page&nbsp;1000</a>", 1000},
    };
    for (const count_case& c : cases) {
        // No generate() here: both texts are read straight from the set, so nothing needs to be
        // written to the folder.
        html_files_collection set(".", c.pages);
        const std::string bookmark = set.bookmark_html();
        EXPECT_EQ(htm_test::count_of(bookmark, "<tr>"), c.rows) << c.pages;
        EXPECT_NE(bookmark.find(c.last_row), std::string::npos) << c.pages;
        // The navigation script's lastpage must equal the page count, e.g. lastpage=1000; for the
        // largest case.
        EXPECT_NE(set.nav_html().find("var lastpage=" + std::to_string(c.pages) + ";"), std::string::npos)
            << c.pages;
    }
}

TEST(HtmFiles, NavigationBarHasItsButtonsAndZoomList)
{
    const std::string nav = html_files_collection(".", 2).nav_html();
    for (const char* part : {"name=\"rf\" src=\"dfirst.gif\" alt=\"First Page\"",
                             "name=\"pp\" src=\"dprev.gif\" alt=\"Previous Page\"",
                             "name=\"np\" src=\"enext.gif\" alt=\"Next Page\"",
                             "name=\"rl\" src=\"elast.gif\" alt=\"Last Page\"",
                             "name=\"zo\" src=\"eminus.gif\" alt=\"Zoom Out\"",
                             "name=\"zi\" src=\"eplus.gif\" alt=\"Zoom In\"",
                             "<option value=\"200\">200%</option>", "<option value=\"100\" selected>100%</option>",
                             "<option value=\"50\">50%</option>", "onload=\"preloadIcons(); navbutrefresh();"})
        EXPECT_NE(nav.find(part), std::string::npos) << part;
    // Counts every "<option " in the bar, so the zoom list must hold exactly 16 entries.
    EXPECT_EQ(htm_test::count_of(nav, "<option "), 16);
}

TEST(HtmFiles, AFileThatCannotBeWrittenEndsTheSet)
{
    const fs::path folder = htm_test::fresh_folder("htm_files_blocked");
    // A folder already named bookmark.html makes writing that file fail; generate() then throws
    // tk_exception. page.gif is already written by then, and index.html never is, so writing stops
    // at the first failure.
    fs::create_directory(folder / "bookmark.html");  // a folder where the file goes
    html_files_collection set(folder.string(), 2);
    EXPECT_THROW(set.generate(), tk_exception);
    EXPECT_TRUE(fs::exists(folder / "page.gif"));  // the pictures come first
    EXPECT_FALSE(fs::exists(folder / "index.html"));
}

}  // namespace
