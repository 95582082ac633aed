// What a page paints over its text: which strings of a fixture page a
// later fill hides wholly, and the fills, clips, groups and glyphs that
// leave the text showing.
#include "pdf_cdev.h"
#include "pdf_doc.h"
#include "pdf_fixture.h"

#include <gtest/gtest.h>

#include <poppler/GfxState.h>
#include <poppler/PDFDoc.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

using pdfr::pdf_global_params;
using pdfr::pdf_open_document;

namespace fs = std::filesystem;

namespace {

constexpr double kPageWidth = 612;
constexpr double kPageHeight = 792;

// Keeps the covers of the page it is given and the ink of each string
// drawn on it, as the products' text collections do.
class string_inks : public pdfr::pdf_cover_device {
public:
    string_inks() { keep_covers(true); }

    bool upsideDown() override { return true; }
    bool useDrawChar() override { return true; }
    bool interpretType3Chars() override { return false; }
    bool needNonText() override { return false; }

    void startPage(int, GfxState* state, XRef*) override
    {
        start_covers(state);
        inks.clear();
    }
    void beginString(GfxState*, const GooString*) override { inks.emplace_back(); }
    void drawChar(GfxState* state, double x, double y, double dx, double dy, double, double, CharCode, int,
                  const Unicode*, int) override
    {
        covers().add_glyph(inks.back(), state, x, y, dx, dy);
    }

    // Whether each string drawn is hidden, in drawing order.
    std::vector<bool> hidden() const
    {
        std::vector<bool> result;
        for (const pdfr::ink_mark& ink : inks)
            result.push_back(covers().covers(ink));
        return result;
    }

    std::vector<pdfr::ink_mark> inks;
};

struct resource {
    std::string category;
    std::string name;
    std::string object;
};

// A page: the word "Hidden" in 12-point Helvetica at (100, 700), then
// `after` (operators; the fonts F0 and T3 are Helvetica and the Type 3
// fixture font). Its ink reaches from 98 to about 150 along and from 697.3
// to 711.2 up (Helvetica's bounding box: -0.166 to 1 wide, -0.225 to 0.931
// high): the rectangle 80 690 100 30 holds it.
struct cover_case {
    const char* name;
    const char* before;                // operators drawn before the word
    const char* after;
    std::vector<resource> resources;
    bool image = false;                // an image over 80 690 100 30 follows `after`
    bool type3 = false;                // the word in the Type 3 fixture font
    std::vector<bool> hidden;          // each string drawn
    bool oblique = false;              // the word in Helvetica-Oblique
};

std::ostream& operator<<(std::ostream& out, const cover_case& c)
{
    return out << c.name;
}

const char kOpaque[] = "0 0 1 rg 80 690 100 30 re f";
// An axial shading of one colour, which the library would paint as two
// rectangles, the halves of its axis from 80 to 280 (the first holds the
// word).
const char kAxial[] = "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [80 0 280 0] /Function << /FunctionType 2 "
                      "/Domain [0 1] /C0 [0 0 1] /C1 [0 0 1] /N 1 >> >>";

const std::vector<cover_case> kCases = {
    {"OpaqueRectangleAfter", "", kOpaque, {}, false, false, {true}},
    {"WhiteRectangleAfter", "", "1 g 80 690 100 30 re f", {}, false, false, {true}},
    {"FourLinesClosed", "", "0 g 80 690 m 180 690 l 180 720 l 80 720 l h f", {}, false, false, {true}},
    {"EvenOddRectangle", "", "0 g 80 690 100 30 re f*", {}, false, false, {true}},
    {"RectangleBefore", kOpaque, "", {}, false, false, {false}},
    {"PartlyCovered", "", "0 g 80 690 50 30 re f", {}, false, false, {false}},
    // The word's last glyph ("n", from 131.4 to 138.0) is upright: its ink
    // ends within 0.2 em of its advance, short of the font's box (143.4).
    // A slanted glyph's may reach the box's edge.
    {"UprightGlyphShortOfTheFontsBox", "", "0 g 80 690 61.5 30 re f", {}, false, false, {true}},
    {"SlantedGlyphToTheFontsBox", "", "0 g 80 690 61.5 30 re f", {}, false, false, {false}, true},
    {"CoveredInTwoHalves", "", "0 g 80 690 50 30 re f 125 690 55 30 re f", {}, false, false, {false}},
    // The band holds the letters (ascent 0.718) but not the font's box.
    {"BandUnderTheFontsBox", "", "0 g 80 697 100 12 re f", {}, false, false, {false}},
    {"Translucent", "", "/GS0 gs 0 g 80 690 100 30 re f", {{"ExtGState", "GS0", "<< /ca 0.5 >>"}}, false, false,
     {false}},
    {"Multiplied", "", "/GS0 gs 1 1 0 rg 80 690 100 30 re f", {{"ExtGState", "GS0", "<< /BM /Multiply >>"}}, false,
     false, {false}},
    {"Overprinted", "", "/GS0 gs 0 0 0 0 k 80 690 100 30 re f", {{"ExtGState", "GS0", "<< /op true /OPM 1 >>"}},
     false, false, {false}},
    {"SeparationNone", "", "/CS0 cs 1 scn 80 690 100 30 re f",
     {{"ColorSpace", "CS0",
       "[/Separation /None /DeviceGray << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>]"}},
     false, false, {false}},
    {"PatternFill", "", "/Pattern cs /P0 scn 80 690 100 30 re f",
     {{"Pattern", "P0", "<< /PatternType 2 /Shading " + std::string(kAxial) + " >>"}}, false, false, {false}},
    {"Shading", "", "q 80 690 200 30 re W n /Sh0 sh Q", {{"Shading", "Sh0", kAxial}}, false, false, {false}},
    {"ClipHoldingTheWord", "", "q 80 690 100 30 re W n 0 g 0 0 612 792 re f Q", {}, false, false, {true}},
    {"ClipCuttingTheWord", "", "q 80 690 50 30 re W n 0 g 0 0 612 792 re f Q", {}, false, false, {false}},
    {"ClipToATriangle", "", "q 0 600 m 400 600 l 200 900 l h W n 0 g 0 0 612 792 re f Q", {}, false, false,
     {false}},
    {"ClipRestored", "", "q 0 600 m 400 600 l 200 900 l h W n Q 0 g 80 690 100 30 re f", {}, false, false, {true}},
    // The fill paints the glyphs the text clips to: both strings show.
    {"ClipToText", "", "BT 7 Tr /F0 12 Tf 100 700 Td (Hidden) Tj ET 0 g 80 690 100 30 re f", {}, false, false,
     {false, false}},
    {"Curves", "", "0 g 80 690 m 180 690 l 180 720 l 80 720 l 60 720 60 690 80 690 c f", {}, false, false, {false}},
    {"TurnedRectangle", "", "q 0.9962 0.0872 -0.0872 0.9962 60 -10 cm 0 g 80 690 100 30 re f Q", {}, false, false,
     {false}},
    {"SeveralSubpaths", "", "0 g 80 690 100 30 re 300 300 10 10 re f", {}, false, false, {false}},
    {"PictureOver", "", "", {}, true, false, {false}},
    // A text layer that paints nothing is there to be read, whatever lies over it.
    {"InvisibleTextLayer", "", "BT 3 Tr /F0 12 Tf 100 650 Td (Layer) Tj ET 0 g 80 640 100 100 re f", {}, false, false,
     {true, false}},
    {"Type3Word", "", kOpaque, {}, false, true, {false}},
    // Text drawn again over the fill shows; the first drawing does not.
    {"DrawnAgainOver", "", "0 g 80 690 100 30 re f BT /F0 12 Tf 100 700 Td (Hidden) Tj ET", {}, false, false,
     {true, false}},
};

class CoverRule : public testing::TestWithParam<cover_case> {
protected:
    void SetUp() override
    {
        folder_ = fs::temp_directory_path() / ("cover_rule_" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::vector<bool> hidden_strings(const cover_case& c)
    {
        pdf_fixture::document doc;
        auto& p = doc.add_page(kPageWidth, kPageHeight);
        p.raw_content(c.before);
        if (c.type3)
            p.type3_text(100, 700, "HIDDEN", 12);
        else
            p.text(100, 700, "Hidden", {.face = c.oblique ? pdf_fixture::font::helvetica_oblique
                                                          : pdf_fixture::font::helvetica});
        p.raw_content(c.after);
        for (const resource& r : c.resources)
            p.resource(r.category, r.name, r.object);
        if (c.image)
            p.image({80, 690, 100, 30}, pdf_fixture::rgb_image::filled(4, 4, {0.5, 0.5, 0.5}));
        const fs::path path = folder_ / "page.pdf";
        doc.save(path);
        const std::unique_ptr<PDFDoc> pdf = pdf_open_document(path.string(), std::nullopt, std::nullopt);
        string_inks device;
        pdf->displayPage(&device, 1, 72, 72, 0, false, true, false);
        return device.hidden();
    }

    pdf_global_params params_;
    fs::path folder_;
};

TEST_P(CoverRule, HidesOnlyWhatAnOpaqueFillDrawnLaterHoldsWhole)
{
    EXPECT_EQ(hidden_strings(GetParam()), GetParam().hidden);
}

INSTANTIATE_TEST_SUITE_P(Fills, CoverRule, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<cover_case>& each) { return std::string(each.param.name); });

// Transparency groups and soft masks, told to the covers as the library
// tells the device: a rectangle of the page filled black, and whether it
// hides a box inside it drawn before.
class CoverGroups : public testing::Test {
protected:
    CoverGroups() : state_(72, 72, &page_, 0, true) { cover_.start_page(kPageHeight); }

    void fill_rectangle()
    {
        state_.moveTo(80, 690);
        state_.lineTo(180, 690);
        state_.lineTo(180, 720);
        state_.lineTo(80, 720);
        state_.closePath();
        cover_.fill(&state_);
        state_.clearPath();
    }
    // A word's box in device space (y down) inside the rectangle.
    bool hidden() const { return cover_.covered_since(0, {100, 150, 792 - 712, 792 - 697}); }

    PDFRectangle page_{0, 0, kPageWidth, kPageHeight};
    GfxState state_;
    pdfr::page_cover cover_;
};

TEST_F(CoverGroups, GroupPaintedOpaqueHides)
{
    cover_.begin_group(false);
    fill_rectangle();
    EXPECT_FALSE(hidden()) << "not before the group is painted";
    cover_.end_group();
    cover_.paint_group(&state_);
    EXPECT_TRUE(hidden());
}

TEST_F(CoverGroups, GroupPaintedTranslucentLetsTheTextShow)
{
    cover_.begin_group(false);
    fill_rectangle();
    cover_.end_group();
    state_.setFillOpacity(0.5);
    cover_.paint_group(&state_);
    EXPECT_FALSE(hidden());
}

TEST_F(CoverGroups, SoftMaskGroupPaintsNothing)
{
    cover_.begin_group(true);
    fill_rectangle();
    cover_.end_group();
    cover_.paint_group(&state_);
    EXPECT_FALSE(hidden());
}

TEST_F(CoverGroups, SoftMaskLastsUntilItsStateIsRestored)
{
    cover_.save_state();
    cover_.set_soft_mask(true);
    fill_rectangle();
    EXPECT_FALSE(hidden());
    cover_.restore_state();
    fill_rectangle();
    EXPECT_TRUE(hidden());
}

TEST_F(CoverGroups, TextDrawnAfterTheFillIsNotHidden)
{
    fill_rectangle();
    EXPECT_FALSE(cover_.covered_since(cover_.clock(), {100, 150, 792 - 712, 792 - 697}));
}

}  // namespace
