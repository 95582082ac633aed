// Flowing pages as LibreOffice lays them out: a listing of code under
// --tab stays lines of text (no table whose narrow cells wrap its
// comments), on as many pages as the PDF; pages full to their foot under
// a running head set in a condensed face take no more pages than the PDF,
// and neither does a real report of that kind (a table twin, where the
// shared documents are beside the checkout), nor a paper set in a clone
// of Times under a name of its own. Skipped where LibreOffice is not
// installed.
#include "face_fixtures.h"
#include "pdf_fixture.h"
#include "readers.h"
#include "rtf_text.h"
#include "run_program.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// Three pages of two columns of Helvetica prose that fill them to the
// page number at the foot, under a running head in a band: a line in a
// face much narrower than Helvetica (drawn at 45 and 64 per cent of its
// width), "ANNUAL ... 2015" at the left and a bold title at the right.
void foot_line_pages(const fs::path& pdf)
{
    using namespace pdf_fixture;
    const char* const words[] = {"report", "of",  "the", "survey",   "data", "and",   "its",  "results", "were",
                                 "reviewed", "by", "staff", "in", "each", "region", "for", "quality"};
    document doc;
    int w = 0;
    for (int n = 1; n <= 3; ++n) {
        page& p = doc.add_page(612, 792);
        p.text(54, 697.3, "Summary of the year", {.face = font::helvetica_bold, .size = 9});
        // The fonts named F0 and F1 are Helvetica and Helvetica-Bold.
        p.raw_content("q BT /F0 10 Tf 45 Tz 59.76 750.94 Td (ANNUAL STATISTICAL REPORT OF THE NATIONAL AGENCY FOR "
                      "2015) Tj ET Q\n"
                      "q BT /F1 19 Tf 64 Tz 356.5 744.94 Td (TRANSPORTATION SAFETY DATABOOK) Tj ET Q\n");
        for (const double x : {54.0, 321.0}) {
            for (double y = x < 100 ? 685.4 : 697.3; y > 30; y -= 11.9) {
                std::string line;
                while (line.size() < 55) {
                    line += words[(w * 7 + w / 3) % std::size(words)];
                    line += ' ';
                    ++w;
                }
                line.pop_back();
                p.text(x, y, line, {.size = 9});
            }
        }
        p.text(556.8, 16.12, "A-" + std::to_string(n), {.size = 12});
    }
    doc.save(pdf);
}

// A listing of code as a two-column paper sets it: each word drawn on its
// own at its column (a fixed-pitch face narrower than Courier: Courier
// drawn at 7/8 of its width), comments after whole blanks.
const char* const kCode[] = {
    "def sieve(limit):",
    "    primes = []          # load primes from the trace",
    "    for n in range(2, limit):",
    "        if all(n % p for p in primes):",
    "            primes.append(n)   # keep it for later",
    "    return primes        # the caller sorts them",
};
constexpr double kNarrowCode = 0.875;

// A page of two columns of Times prose with three listings in each, the
// second column's a little lower than the first's.
void paper_page(const fs::path& pdf)
{
    using namespace pdf_fixture;
    constexpr double kCodeSize = 8;
    constexpr double kPitch = 0.6 * kCodeSize * kNarrowCode;
    document doc;
    page& p = doc.add_page(612, 792);
    for (const double x0 : {54.0, 318.0}) {
        double y = x0 < 100 ? 740 : 700;
        for (int block = 0; block < 3; ++block) {
            for (int l = 0; l < 6; ++l, y -= 11)
                p.text(x0, y, "The method reads the log once and keeps the values it finds.",
                       {.face = font::times_roman, .size = 9});
            y -= 4;
            for (const std::string line : kCode) {
                p.raw_content("q " + std::to_string(kNarrowCode) + " 0 0 1 0 0 cm\n");
                for (std::size_t i = line.find_first_not_of(' '); i != std::string::npos;
                     i = line.find_first_not_of(' ', line.find(' ', i))) {
                    const std::size_t end = std::min(line.find(' ', i), line.size());
                    p.text((x0 + static_cast<double>(i) * kPitch) / kNarrowCode, y, line.substr(i, end - i),
                           {.face = font::courier, .size = kCodeSize});
                }
                p.raw_content("Q\n");
                y -= 9.5;
            }
            y -= 6;
        }
    }
    doc.save(pdf);
}

// A page of two columns of prose at 10 points on 12, full to its foot, in
// a clone of Times named as TeX names it, with symbolic descriptor flags
// only (no serif flag, no "Times" or "Roman" in its name) and the widths of
// Times.
void clone_face_page(const fs::path& pdf)
{
    using test_support::kFirstWidthCode;
    using test_support::kTimesRomanWidths;
    constexpr double kSize = 10;
    constexpr double kColumnWidth = 240;
    const char* const words[] = {"the",  "survey", "results", "were", "reviewed", "by",      "regional",
                                 "staff", "and",   "their",   "quality", "was",   "checked", "against",
                                 "the",  "national", "records", "before", "publishing", "figures"};
    const auto width = [](const std::string& text) {
        double units = 0;
        for (const char c : text)
            units += kTimesRomanWidths[c - kFirstWidthCode];
        return units * kSize / 1000;
    };
    std::vector<test_support::face_text> runs;
    std::size_t w = 0;
    for (const double x : {54.0, 318.0}) {
        for (double y = 740; y > 50; y -= 12) {
            std::string line = words[w++ % std::size(words)];
            while (width(line + " " + words[w % std::size(words)]) < kColumnWidth)
                line += std::string(" ") + words[w++ % std::size(words)];
            runs.push_back({0, x, y, kSize, line});
        }
    }
    std::ofstream(pdf, std::ios::binary) << test_support::named_face_page(
        612, 792, {{"NimbusRomNo9L-Regu", test_support::kSymbolicFlag, 0, true, true}}, runs);
}

// The report whose twin shows pages that overflowed: two columns under a
// running head in a condensed face, full to the page number at the foot.
const fs::path kTwin = fs::path(TESSALY_TWINS_DIR) / "us-020.pdf";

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

        foot_line_pages(folder_ / "foot.pdf");
        paper_page(folder_ / "paper.pdf");
        clone_face_page(folder_ / "clone.pdf");

        const auto convert = [](const fs::path& pdf, const std::string& name, const std::string& option) {
            const fs::path rtf = folder_ / (name + ".doc");
            std::vector<std::string> args = {"--src=" + pdf.string(), "--dest=" + rtf.string()};
            if (!option.empty())
                args.push_back(option);
            const auto r = run_program(DVKAGENT_PATH, args, {{"HOME", folder_.string()}});
            EXPECT_EQ(r.status, 0) << r.out << r.err;
            return rtf.string();
        };
        const std::string listingRtf = convert(folder_ / "listing.pdf", "listing", "--tab");
        std::vector<std::string> rtfs = {listingRtf, convert(folder_ / "foot.pdf", "foot", ""),
                                         convert(folder_ / "foot.pdf", "foot-tab", "--tab"),
                                         convert(folder_ / "paper.pdf", "paper", "--tab"),
                                         convert(folder_ / "clone.pdf", "clone", ""),
                                         convert(folder_ / "clone.pdf", "clone-tab", "--tab")};
        if (fs::exists(kTwin))
            rtfs.push_back(convert(kTwin, "twin", ""));
        office_convert(folder_, "pdf", rtfs);
        office_convert(folder_, "html", {listingRtf});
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

// The running head takes one line in the reader as on the page, and every
// page's text its page.
TEST_F(PageFitReaders, PagesFullToTheirFootStayOnThePdfsPages)
{
    for (const char* name : {"foot", "foot-tab"})
        EXPECT_EQ(pages_of(folder_ / "office" / (std::string(name) + ".pdf")), pages_of(folder_ / "foot.pdf"))
            << name;
}

// The twin in LibreOffice: its pages on the PDF's, and on its first page
// the two columns start level, as on the page.
TEST_F(PageFitReaders, AReportOfTwoColumnsUnderACondensedHeadStaysOnThePdfsPages)
{
    if (!fs::exists(kTwin))
        GTEST_SKIP() << "needs " << kTwin << " (the table twins beside the checkout)";
    const fs::path office = folder_ / "office" / "twin.pdf";
    EXPECT_EQ(pages_of(office), pages_of(kTwin));
    // The first lines of the columns: the topmost of the words that start
    // them (as the twin spells them).
    const auto left = tops_of(office, "udogp");
    const auto right = tops_of(office, "eqbf");
    ASSERT_FALSE(left.empty() || right.empty());
    EXPECT_NEAR(*std::min_element(left.begin(), left.end()), *std::min_element(right.begin(), right.end()), 1);
}

// The listings of a two-column paper under --tab: the words of a line
// apart by their blanks (a tab only where the comments' column starts),
// every line of code on one line of LibreOffice's page, on the PDF's page.
TEST_F(PageFitReaders, ListingsOfAPaperKeepTheirBlanksAndLines)
{
    const std::string text = rtf_test::text_of(read_file(folder_ / "paper.doc"), rtf_test::tab_reading::tab);
    for (const char* words : {"def sieve(limit):", "primes = []", "for n in range(2, limit):", "if all(n % p for p in primes):",
                              "# load primes from the trace", "# keep it for later", "# the caller sorts them"})
        EXPECT_NE(text.find(words), std::string::npos) << words << " with its blanks\n" << text;
    const fs::path office = folder_ / "office" / "paper.pdf";
    EXPECT_EQ(pages_of(office), pages_of(folder_ / "paper.pdf"));
    // Each line of code on one line: its first and last words side by side.
    const std::pair<const char*, const char*> lines[] = {
        {"def", "sieve(limit):"}, {"primes", "trace"}, {"range(2,", "limit):"}, {"all(n", "primes):"},
        {"primes.append(n)", "later"}, {"return", "them"}};
    for (const auto& [first, last] : lines) {
        const auto firsts = tops_of(office, first);
        const auto lasts = tops_of(office, last);
        ASSERT_EQ(lasts.size(), 6u) << last << ": a listing line in each of the six listings";
        for (const double top : lasts)
            EXPECT_TRUE(std::any_of(firsts.begin(), firsts.end(), [&](double t) { return std::fabs(t - top) < 1; }))
                << first << " ... " << last << " at " << top;
    }
}

// A paper set in a clone of Times (NimbusRomNo9L-Regu, flags 4) is written
// in Times New Roman, not in the wider Arial its flags alone would choose,
// and its two columns stay on their page, with and without tables.
TEST_F(PageFitReaders, APaperInACloneOfTimesIsWrittenInTimesAndStaysOnItsPage)
{
    for (const char* name : {"clone", "clone-tab"}) {
        const std::string rtf = read_file(folder_ / (std::string(name) + ".doc"));
        // The runs after the document's font table.
        const std::string runs = rtf.substr(std::min(rtf.find("\\margt"), rtf.size()));
        EXPECT_NE(runs.find("\\f20 "), std::string::npos) << name;
        EXPECT_EQ(runs.find("\\f10 "), std::string::npos) << name;
        EXPECT_EQ(pages_of(folder_ / "office" / (std::string(name) + ".pdf")), 1) << name;
    }
}

}  // namespace
