// Covered text as headless Chromium shows SLKAGENT's pages, in the frame
// set's page files and in the single file: page 1 of the page twin
// covered-head.pdf (where the shared documents are beside the checkout)
// shows the head the page shows and not the one its banner covers; the
// scanned page of the fixture pages, its text layer under its scan, shows
// every word. Skipped where Chromium is not installed.
#include "chromium_report.h"
#include "cover_pages.h"
#include "htm_support.h"

#include "run_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

namespace cover = test_support::cover;
using htm_test::kChromium;

const fs::path kTwin = fs::path(TESSALY_PAGE_TWINS_DIR) / "covered-head.pdf";

// Appended to a page file: the text Chromium shows in the line blocks of
// the first page (those whose top lies above 792 CSS pixels, the pages'
// height in points), a line each.
const char kPageOneText[] =
    "<script>var out=[],divs=document.querySelectorAll('div.pos');"
    "for(var d=0;d<divs.length;d++){var r=divs[d].getBoundingClientRect();"
    "if(r.top+window.scrollY<792&&divs[d].innerText.trim())out.push(divs[d].innerText.trim());}"
    "var p=document.createElement('pre');p.id='report';p.textContent=out.join('\\n');"
    "document.body.appendChild(p);</script>";

// SLKAGENT's files of the PDF (`more` options after its own) in `folder`,
// as a frame set or one file; the text Chromium shows on their first page.
std::string first_page_text(const fs::path& pdf, const fs::path& folder, bool single,
                            const std::vector<std::string>& more = {})
{
    std::vector<std::string> args = {"--src=" + pdf.string(), "--dest=" + folder.string()};
    if (single)
        args.push_back("--single");
    args.insert(args.end(), more.begin(), more.end());
    const auto r = test_support::run_program(SLKAGENT_PATH, args, {{"HOME", folder.parent_path().string()}});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const fs::path page = folder / (single ? "index.html" : "page_001.html");
    std::string trouble;
    const std::optional<std::string> shown =
        htm_test::chromium_report(htm_test::read_file(page), kPageOneText, folder, &trouble);
    return shown ? *shown : "no report: " + trouble;
}

class ChromiumCovered : public testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (!fs::exists(kChromium))
            GTEST_SKIP() << "Chromium is not installed";
    }
};

TEST_P(ChromiumCovered, TwinShowsTheHeadThePageShows)
{
    if (!fs::exists(kTwin))
        GTEST_SKIP() << "needs " << kTwin << " (the page twins beside the checkout)";
    const fs::path folder = htm_test::fresh_folder("covered-twin") / "out";
    const std::string text = first_page_text(kTwin, folder, GetParam());
    EXPECT_EQ(htm_test::count_of(text, "ANNEX C"), 1) << text;
    for (const char* hidden : {"SUMMARY", "FINDINGS"})
        EXPECT_EQ(htm_test::count_of(text, hidden), 0) << text;
}

TEST_P(ChromiumCovered, ScannedPageShowsEveryWordOfItsTextLayer)
{
    const fs::path base = htm_test::fresh_folder("covered-scan");
    // The scanned page alone: the fixture's last page.
    cover::pages().save(base / "pages.pdf");
    const std::string text = first_page_text(base / "pages.pdf", base / "out", GetParam(),
                                             {"--pages=" + std::to_string(cover::kShown.size())});
    for (const std::string& shown : cover::kShown.back())
        EXPECT_EQ(htm_test::count_of(text, shown), 1) << shown << " in " << text;
}

INSTANTIATE_TEST_SUITE_P(Forms, ChromiumCovered, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& each) { return each.param ? "Single" : "Frames"; });

}  // namespace
