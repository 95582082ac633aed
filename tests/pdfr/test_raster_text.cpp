// The raster pass with and without the glyphs of the page's fonts and the
// page's images, and the page picture written as a JPEG file.
#include "pdf_doc.h"
#include "pdf_fixture.h"
#include "pdf_grast.h"
#include "pdf_pict.h"
#include "pdf_ulin.h"

#include <gtest/gtest.h>

#include <poppler/PDFDoc.h>
#include <splash/SplashBitmap.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>

using pdfr::pdf_global_params;
using pdfr::pdf_open_document;

namespace fs = std::filesystem;

namespace {

constexpr double kDpi = 150;
constexpr int kDark = 128;  // a channel below this is ink
constexpr double kPageHeight = 200;  // points
constexpr double kTextTop = 130;     // points from the page's foot: the band of the text lines
constexpr double kTextBottom = 90;

class RasterText : public testing::Test {
protected:
    void SetUp() override
    {
        folder_ = fs::temp_directory_path() / ("raster_text_" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // A page with a line of text (left half), a Type 3 line (right half)
    // and a thin rule under both.
    std::unique_ptr<PDFDoc> open_page()
    {
        pdf_fixture::document doc;
        auto& p = doc.add_page(300, kPageHeight);
        p.text(20, 100, "HHHH", {.size = 24});
        p.type3_text(160, 100, "HHHH", 24);
        p.line(20, 80, 280, 80, 0.5);
        const fs::path path = folder_ / "page.pdf";
        doc.save(path);
        return pdf_open_document(path.string(), std::nullopt, std::nullopt);
    }

    // Dark pixels of the rendered page in the columns x0 .. x1 (points),
    // over the whole page or only in the band of the text lines.
    static int ink(const SplashBitmap& bitmap, double x0, double x1, bool text_band = true)
    {
        const int from = static_cast<int>(x0 * kDpi / 72);
        const int to = static_cast<int>(x1 * kDpi / 72);
        const int top = text_band ? static_cast<int>((kPageHeight - kTextTop) * kDpi / 72) : 0;
        const int bottom = text_band ? static_cast<int>((kPageHeight - kTextBottom) * kDpi / 72) : bitmap.getHeight();
        int count = 0;
        for (int y = top; y < bottom && y < bitmap.getHeight(); ++y) {
            const unsigned char* row = bitmap.getDataPtr() + static_cast<std::ptrdiff_t>(y) * bitmap.getRowSize();
            for (int x = from; x < to && x < bitmap.getWidth(); ++x)
                if (row[3 * x] < kDark)
                    ++count;
        }
        return count;
    }

    pdf_global_params params_;
    fs::path folder_;
};

TEST_F(RasterText, GlyphFreeLeavesOutFontGlyphsOnly)
{
    const std::unique_ptr<PDFDoc> doc = open_page();
    struct outcome {
        int text;
        int type3;
    };
    auto render = [&](pdfr::raster_text mode) {
        SplashColor paper = {255, 255, 255};
        pdfr::pdf_guarded_raster_dev raster(paper, nullptr, mode);
        raster.startDoc(doc.get());
        doc->displayPage(&raster, 1, kDpi, kDpi, 0, false, true, false);
        raster.rethrow_pending();
        return outcome{ink(*raster.getBitmap(), 15, 140), ink(*raster.getBitmap(), 155, 290)};
    };
    const outcome drawn = render(pdfr::raster_text::drawn);
    const outcome glyph_free = render(pdfr::raster_text::glyph_free);
    EXPECT_GT(drawn.text, 500);
    EXPECT_GT(drawn.type3, 500);
    // The letters in the page's fonts go, the Type 3 letters stay.
    EXPECT_EQ(glyph_free.text, 0);
    EXPECT_EQ(glyph_free.type3, drawn.type3);
}

// Text in render mode 7 clips a blue area painted after it: the library
// paints the area inside the glyphs only, and so does the raster without
// glyphs (it must not paint the whole area).
TEST_F(RasterText, ClippingTextClipsWithoutGlyphsToo)
{
    pdf_fixture::document doc;
    auto& p = doc.add_page(300, kPageHeight);
    p.text(20, 20, "x", {.size = 4});  // the page's font resource
    p.raw_content("q BT /F0 48 Tf 7 Tr 20 100 Td (HHHH) Tj ET 0 0 1 rg 0 0 300 200 re f Q");
    const fs::path path = folder_ / "clip.pdf";
    doc.save(path);
    const auto opened = pdf_open_document(path.string(), std::nullopt, std::nullopt);
    auto blue = [&](pdfr::raster_text mode) {
        SplashColor paper = {255, 255, 255};
        pdfr::pdf_guarded_raster_dev raster(paper, nullptr, mode);
        raster.startDoc(opened.get());
        opened->displayPage(&raster, 1, kDpi, kDpi, 0, false, true, false);
        const SplashBitmap& bitmap = *raster.getBitmap();
        int count = 0;
        for (int y = 0; y < bitmap.getHeight(); ++y) {
            const unsigned char* row = bitmap.getDataPtr() + static_cast<std::ptrdiff_t>(y) * bitmap.getRowSize();
            for (int x = 0; x < bitmap.getWidth(); ++x)
                if (row[3 * x] < kDark && row[3 * x + 2] > 255 - kDark)
                    ++count;
        }
        return std::pair{count, bitmap.getWidth() * bitmap.getHeight()};
    };
    const auto [drawn, area] = blue(pdfr::raster_text::drawn);
    const auto [glyph_free, same_area] = blue(pdfr::raster_text::glyph_free);
    EXPECT_GT(drawn, 0);
    EXPECT_LT(drawn, area / 5);
    EXPECT_EQ(glyph_free, drawn);
    EXPECT_EQ(same_area, area);
}

TEST_F(RasterText, RulesStillReachTheProcessorWithoutGlyphs)
{
    const std::unique_ptr<PDFDoc> doc = open_page();
    pdfr::pdf_uline_processor processor(true);
    SplashColor paper = {255, 255, 255};
    pdfr::pdf_guarded_raster_dev raster(paper, &processor, pdfr::raster_text::glyph_free);
    raster.startDoc(doc.get());
    doc->displayPage(&raster, 1, kDpi, kDpi, 0, false, true, false);
    raster.rethrow_pending();
    EXPECT_EQ(processor.candidates().size(), 1u);
    EXPECT_EQ(ink(*raster.getBitmap(), 15, 140, false), 0);
}

// Left out, images leave no ink: an image XObject, an inline image and an
// image mask of the fill colour. The content after an inline image is still
// read, so the fill and the rule drawn after the images are there as with
// the images drawn, the rule at the processor.
TEST_F(RasterText, ImageFreeLeavesOutImagesOnly)
{
    pdf_fixture::document doc;
    auto& p = doc.add_page(300, kPageHeight);
    p.image({20, 95, 100, 30}, pdf_fixture::rgb_image::filled(8, 8, {0, 0, 0}));
    // 8 x 2 dark grey samples; 8 x 1 mask bits, all painting.
    p.raw_content("q 100 0 0 30 160 95 cm BI /W 8 /H 2 /CS /G /BPC 8 ID "
                  "\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\nEI Q");
    p.raw_content("q 0 g 60 0 0 20 20 40 cm BI /W 8 /H 1 /IM true /D [1 0] ID \xff\nEI Q");
    p.raw_content("0 0 1 rg 20 20 260 10 re f");
    p.line(20, 80, 280, 80, 0.5);
    const fs::path path = folder_ / "images.pdf";
    doc.save(path);
    const auto opened = pdf_open_document(path.string(), std::nullopt, std::nullopt);

    // Dark pixels in the box x0 .. x1, y0 .. y1 (points from the page's foot).
    const auto ink_in = [](const SplashBitmap& bitmap, double x0, double y0, double x1, double y1) {
        const auto pixel = [](double points) { return static_cast<int>(points * kDpi / 72); };
        int count = 0;
        for (int y = pixel(kPageHeight - y1); y < pixel(kPageHeight - y0) && y < bitmap.getHeight(); ++y) {
            const unsigned char* row = bitmap.getDataPtr() + static_cast<std::ptrdiff_t>(y) * bitmap.getRowSize();
            for (int x = pixel(x0); x < pixel(x1) && x < bitmap.getWidth(); ++x)
                if (row[3 * x] < kDark)
                    ++count;
        }
        return count;
    };
    struct outcome {
        int image;
        int inline_image;
        int mask;
        int fill;
        std::size_t rules;
    };
    const auto render = [&](pdfr::raster_images mode) {
        pdfr::pdf_uline_processor processor(true);
        SplashColor paper = {255, 255, 255};
        pdfr::pdf_guarded_raster_dev raster(paper, &processor, pdfr::raster_text::glyph_free, mode);
        raster.startDoc(opened.get());
        opened->displayPage(&raster, 1, kDpi, kDpi, 0, false, true, false);
        raster.rethrow_pending();
        const SplashBitmap& bitmap = *raster.getBitmap();
        return outcome{ink_in(bitmap, 22, 97, 118, 123), ink_in(bitmap, 162, 97, 258, 123),
                       ink_in(bitmap, 22, 42, 78, 58), ink_in(bitmap, 22, 21, 278, 29), processor.candidates().size()};
    };
    const outcome drawn = render(pdfr::raster_images::drawn);
    const outcome left_out = render(pdfr::raster_images::left_out);
    EXPECT_GT(drawn.image, 500);
    EXPECT_GT(drawn.inline_image, 500);
    EXPECT_GT(drawn.mask, 500);
    EXPECT_EQ(left_out.image, 0);
    EXPECT_EQ(left_out.inline_image, 0);
    EXPECT_EQ(left_out.mask, 0);
    EXPECT_GT(drawn.fill, 500);
    EXPECT_EQ(left_out.fill, drawn.fill);
    EXPECT_EQ(drawn.rules, 1u);
    EXPECT_EQ(left_out.rules, drawn.rules);
}

TEST_F(RasterText, PagePictureIsAJpegOfTheBitmap)
{
    const std::unique_ptr<PDFDoc> doc = open_page();
    SplashColor paper = {255, 255, 255};
    pdfr::pdf_guarded_raster_dev raster(paper, nullptr);
    raster.startDoc(doc.get());
    doc->displayPage(&raster, 1, kDpi, kDpi, 0, false, true, false);
    const SplashBitmap& bitmap = *raster.getBitmap();

    struct picture_case {
        const char* name;
        fs::path path;
        pdfr::picture_result expected;
    };
    const picture_case cases[] = {
        {"written", folder_ / "page.jpg", pdfr::picture_result::written},
        {"missing folder", folder_ / "missing" / "page.jpg", pdfr::picture_result::cannot_create},
        {"full disk", "/dev/full", pdfr::picture_result::cannot_write},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.path == "/dev/full" && !fs::exists(c.path))
            continue;
        std::string reason;
        EXPECT_EQ(pdfr::pdf_write_page_jpeg(bitmap, c.path.string(), &reason), c.expected);
        EXPECT_EQ(reason.empty(), c.expected == pdfr::picture_result::written) << reason;
    }
    std::ifstream in(folder_ / "page.jpg", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    ASSERT_GT(bytes.size(), 4u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xD8");
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\xFF\xD9");
}

}  // namespace
