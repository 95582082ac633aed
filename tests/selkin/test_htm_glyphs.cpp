// Glyphs whose text the page does not give, and glyphs drawn twice: each
// glyph is either written as text or drawn in the background picture,
// never both and never neither, and an overprinted glyph is one glyph.
#include "glyph_fixtures.h"
#include "htm_support.h"
#include "slk_rast.h"

#include "pdf_doc.h"
#include "pdf_wdth.h"

#include <poppler/PDFDoc.h>
#include <splash/SplashBitmap.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using pdfr::pdf_global_params;
using pdfr::pdf_open_document;

namespace {

constexpr double kDpi = 150;
constexpr int kDark = 128;  // a channel below this is ink
constexpr int kSomeInk = 20;  // pixels: a box at 150 dpi of a glyph drawn shows far more

// An area of the page, in points from its lower left corner.
struct area {
    double x = 0, y = 0, width = 0, height = 0;
};

struct glyph_case {
    const char* name;
    std::string content;             // operators on the glyph fixtures' page
    std::vector<std::string> lines;  // the page file's line texts, in order
    std::vector<area> inked;         // the picture shows ink in each
    std::vector<area> clean;         // and none in each
};

std::ostream& operator<<(std::ostream& out, const glyph_case& c)
{
    return out << c.name;
}

std::string saved(const std::string& pdf, const std::string& name)
{
    const auto folder = htm_test::fresh_folder(name);
    pdf_fixture::write_file(folder / "fixture.pdf", pdf);
    return (folder / "fixture.pdf").string();
}

// The page file, made as the convertor makes it.
std::string page_file(const std::string& pdf)
{
    static int run = 0;
    const std::string path = saved(pdf, "glyph_text" + std::to_string(++run));
    pdf_global_params params;
    const auto doc = pdf_open_document(path, std::nullopt, std::nullopt);
    const std::string folder = std::filesystem::path(path).parent_path().string();
    {
        pdfr::pdf_width_getter widths;
        pdfr::page_context context(pdfr::shared_layout_profile(), nullptr, &widths);
        selkin::HtmOutputDev device(path, context, {folder, false, 1});
        doc->displayPage(&device, 1, 72, 72, 0, true, false, false);
        device.rethrow_pending();
        device.htmEndPage();
    }
    return htm_test::read_file(std::filesystem::path(folder) / "page_001.html");
}

std::unique_ptr<SplashBitmap> picture_of(const std::string& pdf)
{
    static int run = 0;
    const std::string path = saved(pdf, "glyph_picture" + std::to_string(++run));
    pdf_global_params params;
    const auto doc = pdf_open_document(path, std::nullopt, std::nullopt);
    const selkin::slk_settings settings;
    SplashColor paper = {255, 255, 255};
    selkin::slk_raster_dev raster(paper, settings, kDpi / 72);
    raster.startDoc(doc.get());
    doc->displayPage(&raster, 1, kDpi, kDpi, 0, false, true, false);
    raster.rethrow_pending();
    return std::unique_ptr<SplashBitmap>(raster.takeBitmap());
}

int ink_in(const SplashBitmap& bitmap, const area& a)
{
    const double scale = kDpi / 72;
    const int left = static_cast<int>(std::floor(a.x * scale));
    const int right = static_cast<int>(std::ceil((a.x + a.width) * scale));
    const int top = static_cast<int>(std::floor((glyph_fixtures::kPageSide - a.y - a.height) * scale));
    const int bottom = static_cast<int>(std::ceil((glyph_fixtures::kPageSide - a.y) * scale));
    int count = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, bitmap.getHeight()); ++y) {
        const unsigned char* row = bitmap.getDataPtr() + static_cast<std::ptrdiff_t>(y) * bitmap.getRowSize();
        for (int x = std::max(left, 0); x < std::min(right, bitmap.getWidth()); ++x)
            if (row[3 * x] < kDark)
                ++count;
    }
    return count;
}

class GlyphPlace : public testing::TestWithParam<glyph_case> {};

TEST_P(GlyphPlace, IsTextOrPictureOnce)
{
    const std::string pdf = glyph_fixtures::page_pdf(GetParam().content);
    const std::string html = page_file(pdf);
    EXPECT_EQ(htm_test::line_texts(html), GetParam().lines) << html;

    const auto picture = picture_of(pdf);
    for (const area& a : GetParam().inked)
        EXPECT_GT(ink_in(*picture, a), kSomeInk) << "no ink at " << a.x << ", " << a.y;
    for (const area& a : GetParam().clean)
        EXPECT_EQ(ink_in(*picture, a), 0) << "ink at " << a.x << ", " << a.y;
}

// The fixtures' box glyphs at 20 points: 12 points apart, each box from 1
// to 11 points past its origin and 14 points high.
constexpr double kSize = 20;
constexpr double kStep = kSize * glyph_fixtures::kAdvance / 1000;

area box_at(double origin, double baseline)
{
    return {origin + kSize * glyph_fixtures::kBoxLeft / 1000, baseline, kSize * glyph_fixtures::kBoxWidth / 1000,
            kSize * glyph_fixtures::kBoxHeight / 1000};
}

// Boxes of glyphs first..last (counted from 0) of a line at `origin`.
area boxes_at(double origin, double baseline, int first, int last)
{
    area a = box_at(origin + first * kStep, baseline);
    a.width += (last - first) * kStep;
    return a;
}

const glyph_case kUnreadable[] = {
    // Glyph names of the font's own, read as the codes 3 and 17: no
    // character, so only the picture shows them; the word in a readable
    // font stays text and out of the picture.
    {"control codes from a font without a usable encoding",
     "BT /F1 20 Tf 20 250 Td (Total) Tj ET BT /GB 20 Tf 100 250 Td <0311> Tj ET",
     {"Total"},
     {box_at(100, 250), box_at(100 + kStep, 250)},
     {{20, 250, 50, 14}}},
    // Codes that read as letters stay the letters they read as.
    {"letter codes from the same font",
     "BT /GB 20 Tf 40 200 Td (AB) Tj ET",
     {"AB"},
     {},
     {boxes_at(40, 200, 0, 1)}},
    // A control glyph between two that are written: the word breaks at
    // it, and the letter after it is a line of its own, placed where the
    // page has it beside the picture's box.
    {"control code inside a word",
     "BT /GB 20 Tf 40 200 Td <410342> Tj ET",
     {"A", "B"},
     {box_at(40 + kStep, 200)},
     {box_at(40, 200), box_at(40 + 2 * kStep, 200)}},
    // The glyph numbers of a CID font without ToUnicode are no text
    // (U+01CE, U+00E6, U+E100 as the library reads them). The font is not
    // embedded, and the library draws no such font: no ink to look for.
    {"glyph numbers of an Identity font",
     "BT /F1 20 Tf 20 250 Td (Total) Tj ET BT /GC 20 Tf 20 150 Td <01CE00E6E100> Tj ET",
     {"Total"},
     {},
     {}},
};
INSTANTIATE_TEST_SUITE_P(Unreadable, GlyphPlace, testing::ValuesIn(kUnreadable));

const glyph_case kType3[] = {
    // "signi", the ligature at code 28 without a character, "er": the
    // ligature stays in the picture between the two parts of the word,
    // each at its place.
    {"ligature without a character",
     "BT /GT 20 Tf 20 200 Td (signi\\034er) Tj ET",
     {"signi", "er"},
     {box_at(20 + 5 * kStep, 200)},
     {boxes_at(20, 200, 0, 4), boxes_at(20, 200, 6, 7)}},
    {"opening quote without a character",
     "BT /GT 20 Tf 20 200 Td (\\020quoted) Tj ET",
     {"quoted"},
     {box_at(20, 200)},
     {boxes_at(20, 200, 1, 6)}},
};
INSTANTIATE_TEST_SUITE_P(Type3, GlyphPlace, testing::ValuesIn(kType3));

const glyph_case kDrawings[] = {
    // The bars of a bar-code font, which its map reads as the dingbat bars
    // U+2758 and U+2759: drawings rather than letters, left to the
    // picture; the caption under them stays text.
    {"bars of a bar-code font",
     "BT /GD 20 Tf 40 200 Td (ABBA) Tj ET BT /F1 12 Tf 40 150 Td (Code) Tj ET",
     {"Code"},
     {{41, 200, 19, 14}},
     {{38, 146, 32, 14}}},
};
INSTANTIATE_TEST_SUITE_P(Drawings, GlyphPlace, testing::ValuesIn(kDrawings));

// The left edges of the page file's line blocks, in order.
std::vector<int> line_lefts(const std::string& html)
{
    std::vector<int> lefts;
    const std::string marker = "<div class=\"pos\" id=\"_";
    for (std::size_t at = html.find(marker); at != std::string::npos; at = html.find(marker, at + 1)) {
        const std::size_t end = html.find("</div>", at);
        if (html.substr(at, end - at).find("<img") == std::string::npos)
            lefts.push_back(std::stoi(html.substr(at + marker.size())));
    }
    return lefts;
}

// The text around a glyph the picture shows starts where the page has
// it: the part after the glyph right of the glyph's box.
TEST(GlyphPlace, TextBesideAPictureGlyphStandsWhereThePageHasIt)
{
    struct placed {
        const char* content;
        std::vector<int> lefts;
    };
    const placed cases[] = {
        {"BT /GT 20 Tf 20 200 Td (signi\\034er) Tj ET", {20, static_cast<int>(20 + 6 * kStep)}},
        {"BT /GT 20 Tf 20 200 Td (\\020quoted) Tj ET", {static_cast<int>(20 + kStep)}},
        {"BT /GB 20 Tf 40 200 Td <410342> Tj ET", {40, static_cast<int>(40 + 2 * kStep)}},
    };
    for (const placed& c : cases) {
        const std::string html = page_file(glyph_fixtures::page_pdf(c.content));
        EXPECT_EQ(line_lefts(html), c.lefts) << html;
    }
}

// Helvetica's advances, per mille: B 667, o 556, l 222, d 556.
const glyph_case kOverprinted[] = {
    // Every glyph drawn again 0.3 points to its right in the same string.
    {"glyph by glyph",
     "BT /F1 12 Tf 40 200 Td [(B) 642 (B) 25 (o) 531 (o) 25 (l) 197 (l) 25 (d) 531 (d)] TJ ET",
     {"Bold"},
     {},
     {{38, 196, 40, 14}}},
    // The copy 0.5 points to the right, drawn in pieces that break the
    // words elsewhere than the first drawing does.
    {"copy in other pieces",
     "BT /GT 20 Tf 20 200 Td (trademark of) Tj ET "
     "BT /GT 20 Tf 20.5 200 Td (t) Tj ET BT /GT 20 Tf 32.5 200 Td (rademark o) Tj ET "
     "BT /GT 20 Tf 145.5 200 Td (f) Tj ET",
     {"trademark of"},
     {},
     {{18, 198, 142, 18}}},
    // Letters a fifth of their size apart and more are glyphs of their own.
    {"the same letter close by",
     "BT /GT 20 Tf 20 200 Td [(o) 400 (o) 400 (o)] TJ ET",
     {"ooo"},
     {},
     {}},
};
INSTANTIATE_TEST_SUITE_P(Overprinted, GlyphPlace, testing::ValuesIn(kOverprinted));

// A copy that is not painted (scanned text over its picture) does not
// take the place of the painted one, which keeps its colour.
TEST(GlyphPlace, PaintedCopyIsWrittenInItsColour)
{
    const std::string html = page_file(glyph_fixtures::page_pdf(
        "BT /F1 12 Tf 3 Tr 40 200 Td (Bold) Tj ET BT /F1 12 Tf 0 Tr 40.3 200 Td (Bold) Tj ET"));
    EXPECT_NE(html.find("color:#000000\">\nBold"), std::string::npos) << html;
}

// A private-use character that a ToUnicode map gives is the page's text.
TEST(GlyphPlace, PrivateUseCharacterOfAMappedFontIsText)
{
    pdf_fixture::document doc;
    doc.add_page(300, 300).unicode_text(40, 200, U"\uE100\uE101", 12);
    const std::string html = htm_test::page_of(doc);
    EXPECT_NE(html.find("&#57600;&#57601;"), std::string::npos) << html;
}

}  // namespace
