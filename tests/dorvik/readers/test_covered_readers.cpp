// Covered text as LibreOffice shows DVKAGENT's documents, in both
// arrangements: a running head drawn twice over its banner (the page twin
// covered-head.pdf, where the shared documents are beside the checkout)
// shows only the head the page shows, on as many pages as the PDF; a word
// a fill covers only in part, text a translucent fill veils and a scanned
// page's text layer under its scan keep every word. Skipped where
// LibreOffice is not installed.
#include "cover_pages.h"
#include "readers.h"
#include "run_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using test_support::run_program;
using namespace dvk_readers;

namespace {

namespace cover = test_support::cover;

const fs::path kTwin = fs::path(TESSALY_PAGE_TWINS_DIR) / "covered-head.pdf";
const std::pair<const char*, const char*> kArrangements[] = {{"exact", "--mode=1"}, {"flowing", "--mode=2"}};

// The text of a PDF, every run of blanks and line ends one blank.
std::string text_of(const fs::path& pdf)
{
    const auto r = run_program(kPdftotext, {pdf.string(), "-"});
    return std::regex_replace(r.out, std::regex(R"(\s+)"), " ");
}

int count_of(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class CoveredReaders : public reader_suite<CoveredReaders> {
public:
    static constexpr char kReaders[] = "LibreOffice or poppler's tools";

protected:
    static void SetUpTestSuite()
    {
        if (!fs::exists(kSoffice) || !fs::exists(kPdftotext) || !fs::exists(kPdfinfo))
            return;
        folder_ = fs::temp_directory_path() / ("dvkagent_covered_" + std::to_string(::getpid()));
        fs::create_directories(folder_ / "office");
        cover::pages().save(folder_ / "pages.pdf");
        std::vector<std::string> rtfs;
        const auto convert = [&rtfs](const fs::path& pdf, const std::string& name, const char* option) {
            const fs::path rtf = folder_ / (name + ".rtf");
            const auto r = run_program(DVKAGENT_PATH, {"--src=" + pdf.string(), "--dest=" + rtf.string(), option},
                                       {{"HOME", folder_.string()}});
            EXPECT_EQ(r.status, 0) << r.out << r.err;
            rtfs.push_back(rtf.string());
        };
        for (const auto& [name, option] : kArrangements) {
            convert(folder_ / "pages.pdf", std::string("pages-") + name, option);
            if (fs::exists(kTwin))
                convert(kTwin, std::string("twin-") + name, option);
        }
        office_convert(folder_, "pdf", rtfs);
        ready_ = true;
    }

    static fs::path office(const std::string& name) { return folder_ / "office" / (name + ".pdf"); }
};

TEST_F(CoveredReaders, TheTwinShowsTheHeadThePageShowsOnItsPages)
{
    if (!fs::exists(kTwin))
        GTEST_SKIP() << "needs " << kTwin << " (the page twins beside the checkout)";
    for (const auto& [name, option] : kArrangements) {
        SCOPED_TRACE(name);
        const fs::path pdf = office(std::string("twin-") + name);
        EXPECT_EQ(pages_of(pdf), pages_of(kTwin));
        const std::string text = text_of(pdf);
        EXPECT_EQ(count_of(text, "ANNEX C"), pages_of(kTwin)) << text;
        for (const char* hidden : {"SUMMARY", "FINDINGS"})
            EXPECT_EQ(text.find(hidden), std::string::npos) << text;
    }
}

TEST_F(CoveredReaders, TextThePageShowsKeepsEveryWord)
{
    for (const auto& [name, option] : kArrangements) {
        SCOPED_TRACE(name);
        const fs::path pdf = office(std::string("pages-") + name);
        EXPECT_EQ(pages_of(pdf), static_cast<int>(cover::kShown.size()));
        const std::string text = text_of(pdf);
        for (const auto& page : cover::kShown)
            for (const std::string& shown : page)
                EXPECT_EQ(count_of(text, shown), 1) << shown << " in " << text;
        for (const std::string& hidden : cover::kHidden)
            EXPECT_EQ(text.find(hidden), std::string::npos) << text;
    }
}

}  // namespace
