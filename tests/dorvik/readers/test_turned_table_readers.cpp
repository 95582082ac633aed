// A full page's table set sideways, as LibreOffice shows it: DVKAGENT's
// document of a table turned a quarter each way (read from bottom to top
// and from top to bottom), its rules in the page picture, given to
// LibreOffice and its page drawn at 72 dpi against the PDF's page drawn
// the same. Skipped where LibreOffice or poppler's tools are not installed.
#include "ink_shift.h"
#include "pdf_fixture.h"
#include "readers.h"
#include "run_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using test_support::run_program;
using namespace dvk_readers;

namespace {

// A grey below this is ink; ink of the other picture this many pixels
// away or nearer counts as found.
constexpr unsigned char kDark = 160;
constexpr int kNear = 2;
// The share of each picture's ink the other must show.
constexpr double kMinInk = 0.9;

using grey_page = test_support::gray_page;

// The first page of a PDF drawn at 72 dpi by pdftoppm (a binary PGM).
grey_page draw(const fs::path& pdf, const fs::path& stem)
{
    run_program(kPdftoppm, {"-r", "72", "-gray", "-singlefile", pdf.string(), stem.string()});
    grey_page page = test_support::read_pgm(stem.string() + ".pgm").value_or(grey_page{});
    page.inkLevel = kDark;
    return page;
}

// The share of `page`'s ink that `other` shows within kNear pixels (both
// taken over the size they share).
double ink_found(const grey_page& page, const grey_page& other)
{
    const int w = std::min(page.width, other.width);
    const int h = std::min(page.height, other.height);
    long total = 0;
    long found = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (!page.ink(x, y))
                continue;
            ++total;
            bool near = false;
            for (int dy = -kNear; dy <= kNear && !near; ++dy)
                for (int dx = -kNear; dx <= kNear && !near; ++dx)
                    near = x + dx >= 0 && x + dx < w && y + dy >= 0 && y + dy < h && other.ink(x + dx, y + dy);
            found += near ? 1 : 0;
        }
    }
    return total > 0 ? static_cast<double>(found) / static_cast<double>(total) : 1.0;
}

// A table of 14 columns of figures under two group heads, with its row
// labels and rules, turned a quarter: read upwards (angle 90) or downwards
// (-90). Its rows are 20 points apart.
void turned_table(const fs::path& pdf, double angle)
{
    using namespace pdf_fixture;
    document doc;
    page& p = doc.add_page(612, 792);
    const bool up = angle > 0;
    constexpr int kRows = 18;
    constexpr int kColumns = 14;
    constexpr double kRowStep = 20;
    constexpr double kLabelWidth = 110;
    constexpr double kColumnWidth = 44;
    constexpr double kLength = kLabelWidth + kColumns * kColumnWidth;
    // u along a row from the label's start, v across from the top.
    const auto at = [&](double u, double v, double& x, double& y) {
        x = up ? 60 + v : 552 - v;
        y = up ? 60 + u : 732 - u;
    };
    const auto put = [&](double u, double v, const std::string& text, font face) {
        double x = 0, y = 0;
        at(u, v, x, y);
        p.text(x, y, text, {.face = face, .size = 8, .angle_degrees = angle});
    };
    const auto rule = [&](double u0, double v0, double u1, double v1) {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        at(u0, v0, x0, y0);
        at(u1, v1, x1, y1);
        p.line(x0, y0, x1, y1, 0.5);
    };
    put(kLabelWidth + 2 * kColumnWidth, 12, "Fiscal year totals", font::helvetica_bold);
    put(kLabelWidth + 9 * kColumnWidth, 12, "Changes from prior year", font::helvetica_bold);
    rule(kLabelWidth, 16, kLabelWidth + 7 * kColumnWidth - 6, 16);
    rule(kLabelWidth + 7 * kColumnWidth, 16, kLength - 6, 16);
    put(0, 28, "Program", font::helvetica_bold);
    for (int c = 0; c < kColumns; ++c)
        put(kLabelWidth + c * kColumnWidth + 10, 28, (c < 7 ? "FY" : "D") + std::to_string(2010 + c % 7),
            font::helvetica_bold);
    rule(0, 32, kLength, 32);
    const char* const labels[kRows] = {"Agriculture", "Commerce", "Defense", "Education", "Energy", "Health",
                                       "Homeland",    "Housing",  "Interior", "Justice",  "Labor",  "State",
                                       "Transport",   "Treasury", "Veterans", "Science",  "Small business", "Total"};
    for (int r = 0; r < kRows; ++r) {
        const double v = 32 + (r + 1) * kRowStep;
        put(0, v, labels[r], r + 1 == kRows ? font::helvetica_bold : font::helvetica);
        for (int c = 0; c < kColumns; ++c) {
            const int n = 100 + (r * 37 + c * 53) % 900;
            put(kLabelWidth + c * kColumnWidth + 8, v, std::to_string(n) + "." + std::to_string((r + c) % 10),
                font::helvetica);
        }
    }
    rule(0, 32 + kRows * kRowStep + 6, kLength, 32 + kRows * kRowStep + 6);
    doc.save(pdf);
}

struct turned_case {
    const char* name;
    double angle;
};
const turned_case kTables[] = {{"upwards", 90}, {"downwards", -90}};
const char* const kModes[] = {"flowing", "exact"};

class TurnedTableReaders : public reader_suite<TurnedTableReaders> {
public:
    static constexpr char kReaders[] = "LibreOffice or poppler's tools";

protected:
    static void SetUpTestSuite()
    {
        if (!fs::exists(kSoffice) || !fs::exists(kPdftoppm))
            return;
        folder_ = fs::temp_directory_path() / ("dvkagent_turned_table_" + std::to_string(::getpid()));
        fs::create_directories(folder_ / "office");
        std::vector<std::string> rtfs;
        for (const turned_case& t : kTables) {
            const fs::path pdf = folder_ / (std::string(t.name) + ".pdf");
            turned_table(pdf, t.angle);
            for (const char* mode : kModes) {
                const fs::path rtf = folder_ / (std::string(t.name) + "-" + mode + ".doc");
                std::vector<std::string> args = {"--src=" + pdf.string(), "--dest=" + rtf.string()};
                if (std::string(mode) == "exact")
                    args.push_back("--mode=1");
                const auto r = run_program(DVKAGENT_PATH, args, {{"HOME", folder_.string()}});
                ASSERT_EQ(r.status, 0) << r.out << r.err;
                rtfs.push_back(rtf.string());
            }
        }
        office_convert(folder_, "pdf", rtfs);
        ready_ = true;
    }
};

// Every word of the table stands at its place: the ink of LibreOffice's
// page and of the PDF's page find each other, either way round.
TEST_F(TurnedTableReaders, LibreOfficeSetsTheTableAtItsPlaceBothWays)
{
    for (const turned_case& t : kTables) {
        const grey_page pdf = draw(folder_ / (std::string(t.name) + ".pdf"), folder_ / t.name);
        ASSERT_GT(pdf.width, 0) << t.name;
        for (const char* mode : kModes) {
            const std::string stem = std::string(t.name) + "-" + mode;
            const grey_page office = draw(folder_ / "office" / (stem + ".pdf"), folder_ / stem);
            ASSERT_GT(office.width, 0) << stem << ": LibreOffice wrote no page";
            EXPECT_GE(ink_found(pdf, office), kMinInk) << stem << ": the PDF's ink LibreOffice shows";
            EXPECT_GE(ink_found(office, pdf), kMinInk) << stem << ": LibreOffice's ink the PDF shows";
        }
    }
}

}  // namespace
