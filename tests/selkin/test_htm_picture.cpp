// The HTML page's background picture: it leaves out the glyphs whose text
// the page writes, Type 3 glyphs included, and keeps what only it shows;
// its thin rules stay visible once the browser scales it to the page.
#include "htm_support.h"
#include "slk_rast.h"

#include "pdf_doc.h"

#include <poppler/PDFDoc.h>
#include <splash/SplashBitmap.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

using pdfr::pdf_global_params;
using pdfr::pdf_open_document;

namespace {

using pdf_fixture::document;
using pdf_fixture::page;

constexpr double kDpi = 150;
constexpr double kPageSide = 300;  // points
constexpr int kDark = 128;         // a channel below this is ink

struct picture_case {
    const char* name;
    std::function<void(page&)> draw;
    bool inked;            // the picture shows the drawn text
    const char* written;   // what the page file writes of it ("": nothing)
};

std::ostream& operator<<(std::ostream& out, const picture_case& c)
{
    return out << c.name;
}

int ink_of(const SplashBitmap& bitmap)
{
    int count = 0;
    for (int y = 0; y < bitmap.getHeight(); ++y) {
        const unsigned char* row = bitmap.getDataPtr() + static_cast<std::ptrdiff_t>(y) * bitmap.getRowSize();
        for (int x = 0; x < bitmap.getWidth(); ++x)
            if (row[3 * x] < kDark)
                ++count;
    }
    return count;
}

class Background : public testing::TestWithParam<picture_case> {};

// The background picture of the document's first page, at kDpi.
std::unique_ptr<SplashBitmap> background_of(const document& doc)
{
    const auto folder = htm_test::fresh_folder("picture");
    const auto path = folder / "page.pdf";
    doc.save(path);
    pdf_global_params params;
    const auto pdf = pdf_open_document(path.string(), std::nullopt, std::nullopt);
    const selkin::slk_settings settings;
    SplashColor paper = {255, 255, 255};
    selkin::slk_raster_dev raster(paper, settings, kDpi / 72);
    raster.startDoc(pdf.get());
    pdf->displayPage(&raster, 1, kDpi, kDpi, 0, false, true, false);
    raster.rethrow_pending();
    return std::unique_ptr<SplashBitmap>(raster.takeBitmap());
}

TEST_P(Background, ShowsWhatThePageDoesNotWrite)
{
    document doc;
    GetParam().draw(doc.add_page(kPageSide, kPageSide));
    const int ink = ink_of(*background_of(doc));
    if (GetParam().inked) {
        EXPECT_GT(ink, 100);
    } else {
        EXPECT_EQ(ink, 0);
    }

    const std::string html = htm_test::page_of(doc);
    if (*GetParam().written != '\0') {
        EXPECT_NE(html.find(GetParam().written), std::string::npos) << html;
    }
}

const picture_case kPictures[] = {
    {"Type 3 title", [](page& p) { p.type3_text(40, 200, "Title", 20); }, false, "Title"},
    {"text in a standard font", [](page& p) { p.text(40, 200, "Title", {.size = 20}); }, false, "Title"},
    // Vertical text is left to the picture, Type 3 or not.
    {"Type 3 title turned a quarter",
     [](page& p) {
         p.raw_content("q 0 1 -1 0 150 40 cm");
         p.type3_text(0, 0, "Side", 20);
         p.raw_content("Q");
     },
     true, ""},
    {"text turned a quarter", [](page& p) { p.text(150, 40, "Side", {.size = 20, .angle_degrees = 90}); }, true, ""},
};
INSTANTIATE_TEST_SUITE_P(Glyphs, Background, testing::ValuesIn(kPictures));

// The picture of a page drawn by the raw operators given, at kDpi.
std::unique_ptr<SplashBitmap> drawn(const std::string& operators)
{
    document doc;
    doc.add_page(kPageSide, kPageSide).raw_content(operators);
    return background_of(doc);
}

bool dark_at(const SplashBitmap& bitmap, int x, int y)
{
    return bitmap.getDataPtr()[static_cast<std::ptrdiff_t>(y) * bitmap.getRowSize() + 3 * x] < kDark;
}

// Pixels of ink along a column (down the page) or a row (across it)
// through the picture's middle.
int ink_across(const SplashBitmap& bitmap, bool down)
{
    int count = 0;
    const int n = down ? bitmap.getHeight() : bitmap.getWidth();
    for (int i = 0; i < n; ++i)
        if (down ? dark_at(bitmap, bitmap.getWidth() / 2, i) : dark_at(bitmap, i, bitmap.getHeight() / 2))
            ++count;
    return count;
}

struct rule_case {
    const char* name;
    const char* operators;   // drawn on a kPageSide page
    bool down;               // the ink counted down the middle column (else across the middle row)
    int least, most;         // pixels of ink it must have
};

std::ostream& operator<<(std::ostream& out, const rule_case& c)
{
    return out << c.name;
}

class BackgroundRules : public testing::TestWithParam<rule_case> {};

// A rule under a point across takes a point of the picture (kDpi / 72
// pixels, whole or shaded); what is wider keeps its width; a clip made
// with the rule's path keeps the rule's own width.
TEST_P(BackgroundRules, AreAtLeastAPointAcross)
{
    const auto bitmap = drawn(GetParam().operators);
    const int ink = ink_across(*bitmap, GetParam().down);
    EXPECT_GE(ink, GetParam().least);
    EXPECT_LE(ink, GetParam().most);
}

const rule_case kRules[] = {
    {"horizontal rule of 0.3 pt", "0 g 20 150 260 0.3 re f", true, 2, 3},
    {"vertical rule of 0.3 pt", "0 g 150 20 0.3 260 re f", false, 2, 3},
    // A viewer rounds only a rectangle alone to its pixels: rules of one
    // path are drawn as thin as they are.
    {"two rules of one path, filled even-odd", "0 g 20 150 260 0.3 re 20 100 260 0.3 re f*", true, 0, 2},
    {"rule drawn turned a quarter", "q 0 1 -1 0 300 0 cm 0 g 20 150 260 0.3 re f Q", false, 2, 3},
    {"bar of 3 pt", "0 g 20 149 260 3 re f", true, 6, 7},
    {"rule of no height", "0 g 20 150 260 0 re f", true, 0, 1},
};
INSTANTIATE_TEST_SUITE_P(Thin, BackgroundRules, testing::ValuesIn(kRules));

}  // namespace
