// Flowing pages as LibreOffice lays them out: a listing of code under
// --tab stays lines of text (no table whose narrow cells wrap its
// comments), on as many pages as the PDF. Skipped where LibreOffice is not
// installed.
#include "pdf_fixture.h"
#include "readers.h"
#include "run_program.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using test_support::run_program;
using namespace dvk_readers;

namespace {

// The code of the listing: settings with a comment each, the comments
// lined up at one column as a programmer's editor lines them up.
const char* const kListing[] = {
    "    alpha     = 1.0e-3     # learning rate of the model at the start",
    "    beta      = 0.9        # momentum of the steps taken so far",
    "    gamma     = 0.99       # discount of the rewards in the future",
    "    epochs    = 200        # passes over the whole training set",
    "    batch     = 64         # samples in each step of the optimiser",
    "    decay     = 1.0e-5     # weight decay applied to every layer",
    "    dropout   = 0.25       # share of the units dropped in training",
    "    seed      = 1234       # seed of the random number generator",
};

int pages_of(const fs::path& pdf)
{
    const auto r = run_program(kPdfinfo, {pdf.string()});
    std::smatch m;
    return std::regex_search(r.out, m, std::regex(R"(Pages:\s+(\d+))")) ? std::stoi(m[1]) : -1;
}

// The tops of the words of a PDF's first page with this text.
std::vector<double> tops_of(const fs::path& pdf, const std::string& text)
{
    const auto r = run_program(kPdftotext, {"-bbox", "-f", "1", "-l", "1", pdf.string(), "-"});
    std::vector<double> tops;
    const std::regex word(R"re(<word xMin="[\d.]+" yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">([^<]*)</word>)re");
    for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), word); it != std::sregex_iterator(); ++it)
        if ((*it)[2] == text)
            tops.push_back(std::stod((*it)[1]));
    return tops;
}

class PageFitReaders : public reader_suite<PageFitReaders> {
public:
    static constexpr char kReaders[] = "LibreOffice or poppler's tools";

protected:
    static void SetUpTestSuite()
    {
        if (!fs::exists(kSoffice) || !fs::exists(kPdftotext) || !fs::exists(kPdfinfo))
            return;
        folder_ = fs::temp_directory_path() / ("dvkagent_page_fit_" + std::to_string(::getpid()));
        fs::create_directories(folder_ / "office");
        using namespace pdf_fixture;

        // Two pages of prose in Times, each with four Courier listings.
        document listing;
        for (int p = 0; p < 2; ++p) {
            page& pg = listing.add_page(612, 792);
            double y = 720;
            for (int b = 0; b < 4; ++b) {
                for (int t = 0; t < 4; ++t, y -= 13)
                    pg.text(72, y, "The settings of the run are listed below, each with the reason it takes its value.",
                            {.face = font::times_roman, .size = 11});
                y -= 8;
                pg.text(72, y, "config = {", {.face = font::courier, .size = 9});
                y -= 10.5;
                for (const char* line : kListing) {
                    pg.text(72, y, line, {.face = font::courier, .size = 9});
                    y -= 10.5;
                }
                pg.text(72, y, "}", {.face = font::courier, .size = 9});
                y -= 20.5;
            }
            pg.text(300, 40, std::to_string(p + 1), {.face = font::times_roman, .size = 10});
        }
        listing.save(folder_ / "listing.pdf");

        const fs::path rtf = folder_ / "listing.doc";
        const auto r = run_program(DVKAGENT_PATH, {"--src=" + (folder_ / "listing.pdf").string(),
                                                  "--dest=" + rtf.string(), "--tab"},
                                   {{"HOME", folder_.string()}});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        for (const char* format : {"pdf", "html"})
            office_convert(folder_, format, {rtf.string()});
        ready_ = true;
    }
};

TEST_F(PageFitReaders, ListingUnderTablesStaysLinesOnThePdfsPages)
{
    EXPECT_EQ(pages_of(folder_ / "office" / "listing.pdf"), pages_of(folder_ / "listing.pdf"));
    const std::string html = read_file(folder_ / "office" / "listing.html");
    ASSERT_FALSE(html.empty());
    EXPECT_EQ(html.find("<table"), std::string::npos) << "the listing is no table";
    // Each line of the listing, its comment included, is one line of the
    // reader's page: the setting's name and its comment's last word stand
    // on one baseline.
    const std::pair<const char*, const char*> lines[] = {
        {"alpha", "start"}, {"beta", "far"}, {"epochs", "set"}, {"seed", "generator"}};
    for (const auto& [name, last] : lines) {
        const auto names = tops_of(folder_ / "office" / "listing.pdf", name);
        const auto ends = tops_of(folder_ / "office" / "listing.pdf", last);
        ASSERT_FALSE(names.empty() || ends.empty()) << name;
        EXPECT_NEAR(names.front(), ends.front(), 1) << name << " ... " << last;
    }
}

}  // namespace
