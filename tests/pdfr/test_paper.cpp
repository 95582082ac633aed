// A finished raster page laid on its paper: the same bytes as the PDF
// library's own compositing, whatever the coverage and the paper.
#include "pdf_rast.h"

#include <gtest/gtest.h>

#include <splash/Splash.h>
#include <splash/SplashBitmap.h>

#include <cstddef>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

struct paper_case {
    std::string name;
    int width;
    // The paper colour as red, green and blue bytes.
    unsigned char paper[3];
    // Coverage of pixel x of row y; the colour bytes are drawn at random.
    unsigned char (*coverage)(int x, int y, std::mt19937& random);
};

unsigned char untouched(int, int, std::mt19937&) { return 0; }
unsigned char opaque(int, int, std::mt19937&) { return 255; }
// Runs of nothing and of full coverage with partial edges between them, at
// lengths that fall across the runs this tests at once.
unsigned char bands(int x, int y, std::mt19937&)
{
    // The position cycles through 23 values along a row and moves by 3 on each row: 0 to 8 give 0,
    // 9 gives 1, 10 to 18 give 255, 19 gives 254, and 20 to 22 give 40 * at cut to a byte, for
    // example 800 becomes 32.
    const int at = (x + 3 * y) % 23;
    return at < 9 ? 0 : at == 9 ? 1 : at < 19 ? 255 : at == 19 ? 254 : static_cast<unsigned char>(40 * at);
}
unsigned char anything(int, int, std::mt19937& random)
{
    // A quarter of the pixels are empty, a quarter full, and the rest draw any byte.
    const unsigned kind = random() % 4;
    return kind == 0 ? 0 : kind == 1 ? 255 : static_cast<unsigned char>(random());
}

std::vector<paper_case> cases()
{
    return {
        {"WhitePaperUntouched", 37, {255, 255, 255}, untouched},
        {"TintedPaperUntouched", 37, {250, 128, 3}, untouched},
        {"FullyCovered", 40, {250, 128, 3}, opaque},
        {"BandsOnWhite", 61, {255, 255, 255}, bands},
        {"BandsOnTint", 61, {12, 200, 99}, bands},
        {"AnyCoverage", 45, {250, 128, 3}, anything},
        {"NarrowerThanARun", 5, {7, 7, 7}, anything},
    };
}

class LayOnPaper : public testing::TestWithParam<paper_case> {};

TEST_P(LayOnPaper, LeavesTheLibrarysBytes)
{
    const paper_case& c = GetParam();
    constexpr int kHeight = 9;
    SplashBitmap ours(c.width, kHeight, 1, splashModeRGB8, true, true);
    SplashBitmap library(c.width, kHeight, 1, splashModeRGB8, true, true);
    // A fixed seed makes every run draw the same colours and coverage.
    std::mt19937 random(7);
    for (int y = 0; y < kHeight; ++y) {
        // Colour rows are stepped by the bitmap's row size, while the alpha plane is indexed as
        // width bytes per row.
        unsigned char* row = ours.getDataPtr() + static_cast<std::ptrdiff_t>(y) * ours.getRowSize();
        for (int x = 0; x < c.width; ++x) {
            ours.getAlphaPtr()[y * c.width + x] = c.coverage(x, y, random);
            for (int k = 0; k < 3; ++k)
                row[3 * x + k] = static_cast<unsigned char>(random());
        }
    }
    const std::size_t data_size = static_cast<std::size_t>(ours.getRowSize()) * kHeight;
    const std::size_t alpha_size = static_cast<std::size_t>(c.width) * kHeight;
    // The library's bitmap starts from the same colour and alpha bytes, so any difference
    // afterwards comes from the two compositing paths.
    std::memcpy(library.getDataPtr(), ours.getDataPtr(), data_size);
    std::memcpy(library.getAlphaPtr(), ours.getAlphaPtr(), alpha_size);

    ASSERT_TRUE(pdfr::pdf_lay_on_paper(ours, c.paper));
    Splash(&library, true).compositeBackground(c.paper);

    // Both the colour bytes and the alpha plane must match.
    EXPECT_EQ(0, std::memcmp(ours.getDataPtr(), library.getDataPtr(), data_size));
    EXPECT_EQ(0, std::memcmp(ours.getAlphaPtr(), library.getAlphaPtr(), alpha_size));
}

INSTANTIATE_TEST_SUITE_P(Cases, LayOnPaper, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<paper_case>& param_info) { return param_info.param.name; });

TEST(LayOnPaperRefuses, BitmapsItCannotLay)
{
    const unsigned char paper[3] = {255, 255, 255};
    SplashBitmap no_alpha(8, 2, 1, splashModeRGB8, false, true);
    SplashBitmap grey(8, 2, 1, splashModeMono8, true, true);
    // Without an alpha plane, or in a mode other than RGB8, the bitmap is refused with false.
    EXPECT_FALSE(pdfr::pdf_lay_on_paper(no_alpha, paper));
    EXPECT_FALSE(pdfr::pdf_lay_on_paper(grey, paper));
}

}  // namespace
