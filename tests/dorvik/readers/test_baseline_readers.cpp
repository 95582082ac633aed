// Baselines of the exact arrangement as LibreOffice sets them: a page of
// lines at 6 to 24 points in each of Helvetica (written as Arial) and
// Times (as Times New Roman), converted with --mode=1 --no_graph and given
// to LibreOffice. Both PDFs rendered by pdftoppm, the ink of each line of
// LibreOffice's page lies on the PDF's within half a point vertically (the
// best shift of ink_shift.h). Courier is left out: the PDF library draws
// it in a Courier design whose letters are smaller than Courier New's, so
// the best shift of their ink is not the distance of their baselines.
// Skipped where LibreOffice or pdftoppm is not installed.
#include "ink_shift.h"
#include "pdf_fixture.h"
#include "readers.h"
#include "run_program.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using test_support::run_program;
using namespace dvk_readers;

namespace {

constexpr double kDpi = 288;            // a pixel is a quarter point
constexpr double kSizes[] = {6, 8, 10, 12, 16, 24};
constexpr double kPageHeight = 792;
constexpr double kLeft = 72;
constexpr double kFirstBase = 740;      // PDF points, from the foot
constexpr double kMostShift = 0.5;      // points
constexpr double kSearch = 6;           // points each way

// The baseline of the line of size kSizes[i], from the page's foot.
double base_of(std::size_t i)
{
    double y = kFirstBase;
    for (std::size_t k = 0; k < i; ++k)
        y -= kSizes[k] * 2.5 + 10;
    return y;
}

struct face_page {
    pdf_fixture::font face;
    const char* name;
};
constexpr face_page kFaces[] = {{pdf_fixture::font::helvetica, "Helvetica"},
                                {pdf_fixture::font::times_roman, "Times"}};

class BaselineReaders : public reader_suite<BaselineReaders> {
public:
    static constexpr char kReaders[] = "LibreOffice and pdftoppm";

protected:
    static void SetUpTestSuite()
    {
        if (!fs::exists(kSoffice) || !fs::exists(kPdftoppm))
            return;
        folder_ = fs::temp_directory_path() / ("dvkagent_baselines_" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        pdf_fixture::document doc;
        for (const face_page& f : kFaces) {
            pdf_fixture::page& p = doc.add_page(612, kPageHeight);
            for (std::size_t i = 0; i < std::size(kSizes); ++i)
                p.text(kLeft, base_of(i), "Baseline " + std::to_string(static_cast<int>(kSizes[i])) +
                                              " pt: the quick brown fox jumps over the lazy dog",
                       {.face = f.face, .size = kSizes[i]});
        }
        const fs::path pdf = folder_ / "sizes.pdf";
        doc.save(pdf);
        const auto r = run_program(DVKAGENT_PATH, {"--src=" + pdf.string(), "--dest=" + (folder_ / "sizes.doc").string(),
                                                   "--mode=1", "--no_graph"},
                                   {{"HOME", folder_.string()}});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        office_convert(folder_, "pdf", {(folder_ / "sizes.doc").string()});
        const std::string resolution = std::to_string(static_cast<int>(kDpi));
        run_program(kPdftoppm, {"-gray", "-r", resolution, pdf.string(), (folder_ / "pdf").string()});
        run_program(kPdftoppm,
                    {"-gray", "-r", resolution, (folder_ / "office" / "sizes.pdf").string(), (folder_ / "office").string()});
        ready_ = true;
    }
};

TEST_F(BaselineReaders, EveryLineLiesOnThePdfsBaselineInLibreOffice)
{
    for (std::size_t f = 0; f < std::size(kFaces); ++f) {
        const std::string page = "-" + std::to_string(f + 1) + ".pgm";
        const auto pdf = test_support::read_pgm(folder_ / ("pdf" + page));
        const auto office = test_support::read_pgm(folder_ / ("office" + page));
        ASSERT_TRUE(pdf.has_value()) << kFaces[f].name;
        ASSERT_TRUE(office.has_value()) << kFaces[f].name << ": LibreOffice's page missing";
        for (std::size_t i = 0; i < std::size(kSizes); ++i) {
            const double size = kSizes[i];
            // The line's first word ("Baseline"), its letters' whole height
            // and half a size around them: along the line the reader's
            // spacing moves the later words.
            const double top = kPageHeight - base_of(i) - 1.5 * size;
            const test_support::ink_shift shift =
                test_support::best_ink_shift(*pdf, *office, kDpi, {kLeft - 6, top, 5 * size, 2.5 * size}, kSearch);
            SCOPED_TRACE(std::string(kFaces[f].name) + " " + std::to_string(size) + " pt");
            EXPECT_GT(shift.ink, 0);
            EXPECT_LE(std::fabs(shift.dy), kMostShift) << "dx " << shift.dx << " dy " << shift.dy;
        }
    }
}

}  // namespace
