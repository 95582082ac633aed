// The HTML page's background picture: it leaves out the glyphs whose text
// the page writes, Type 3 glyphs included, and keeps what only it shows.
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

TEST_P(Background, ShowsWhatThePageDoesNotWrite)
{
    document doc;
    GetParam().draw(doc.add_page(kPageSide, kPageSide));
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
    const int ink = ink_of(*raster.getBitmap());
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

}  // namespace
