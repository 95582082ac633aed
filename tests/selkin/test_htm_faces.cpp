// Faces, page edges and thin rules of the HTML page: a font named only by
// its foundry's abbreviations is written in its own family and weight; a
// word whose glyphs show inside the crop box is kept wherever its origin
// lies; a thin rule of the background picture fills, once the browser
// scales the picture to the page, the very pixels a viewer drawing the
// page at 72 dpi fills, on any rotation and crop box.
#include "face_fixtures.h"
#include "htm_support.h"
#include "slk_rast.h"

#include "pdf_doc.h"
#include "pdf_wdth.h"

#include <poppler/PDFDoc.h>
#include <poppler/SplashOutputDev.h>
#include <splash/SplashBitmap.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using pdfr::pdf_global_params;
using pdfr::pdf_open_document;
using test_support::face_text;
using test_support::named_face;

namespace {

constexpr double kPageWidth = 612;
constexpr double kPageHeight = 792;

// ---- faces --------------------------------------------------------------------------

struct face_case {
    const char* name;
    named_face font;
    const char* family;  // the face the line's style names first
    bool bold;
};

std::ostream& operator<<(std::ostream& out, const face_case& c)
{
    return out << c.name;
}

class NamedFace : public testing::TestWithParam<face_case> {};

TEST_P(NamedFace, IsWrittenInItsFamilyAndWeight)
{
    const face_case& c = GetParam();
    const std::string html = htm_test::page_of_bytes(
        test_support::named_face_page(kPageWidth, kPageHeight, {c.font}, {{0, 72, 700, 12, "Words of the face"}}),
        c.name);
    EXPECT_NE(html.find(std::string("font-family:") + c.family + ","), std::string::npos) << html;
    EXPECT_EQ(html.find("font-weight:bold") != std::string::npos, c.bold) << html;
}

using test_support::kForceBoldFlag;
using test_support::kNonsymbolicFlag;
constexpr int kSymbolicFlag = 4;  // what TeX writes for every font

const face_case kFamilies[] = {
    // Fontconfig knows the family the name abbreviates, or the name itself.
    // The last two stay as they were.
    {"serif abbreviated, flags say nonsymbolic only", {"NimbusRomNo9L-Regu", kNonsymbolicFlag}, "Times New Roman",
     false},
    {"serif abbreviated, flags say symbolic only", {"NimbusRomNo9L-Regu", kSymbolicFlag}, "Times New Roman", false},
    {"serif abbreviated, a subset of it", {"KZVQGE+NimbusRomNo9L-Regu", kSymbolicFlag}, "Times New Roman", false},
    {"serif family known by its name", {"Cambria", kNonsymbolicFlag}, "Times New Roman", false},
    {"serif family written together", {"CenturySchoolbook-Italic", kNonsymbolicFlag}, "Times New Roman", false},
    {"fixed pitch family written together", {"NimbusMonoPS-Regular", kNonsymbolicFlag}, "Courier New", false},
    {"sans serif abbreviated stays sans serif", {"NimbusSanL-Regu", kNonsymbolicFlag}, "Arial", false},
    {"unknown name stays sans serif", {"Qwzx-Regular", kNonsymbolicFlag}, "Arial", false},
};
INSTANTIATE_TEST_SUITE_P(Family, NamedFace, testing::ValuesIn(kFamilies));

const face_case kWeights[] = {
    {"Bd", {"FooGrotesk-Bd", kNonsymbolicFlag}, "Arial", true},
    {"Blk", {"FooGrotesk-Blk", kNonsymbolicFlag}, "Arial", true},
    {"Black in the family's name", {"ArialBlack", kNonsymbolicFlag}, "Arial", true},
    {"Heavy", {"FooGrotesk-HeavyItalic", kNonsymbolicFlag}, "Arial", true},
    {"Demi", {"FooGrotesk-Demi", kNonsymbolicFlag}, "Arial", true},
    {"SemiBold", {"FooGrotesk-SemiBold", kNonsymbolicFlag}, "Arial", true},
    {"Semibold", {"FooGrotesk-SemiboldIt", kNonsymbolicFlag}, "Arial", true},
    {"Medi, the medium cut of a serif", {"NimbusRomNo9L-Medi", kNonsymbolicFlag}, "Times New Roman", true},
    {"weight 700 in the descriptor", {"FooGrotesk-Regular", kNonsymbolicFlag, 700}, "Arial", true},
    {"force-bold flag", {"FooGrotesk-Regular", kNonsymbolicFlag | kForceBoldFlag}, "Arial", true},
    // What is no bold.
    {"Medium", {"FooGrotesk-Medium", kNonsymbolicFlag}, "Arial", false},
    {"weight 500 in the descriptor", {"FooGrotesk-Book", kNonsymbolicFlag, 500}, "Arial", false},
    {"Black as the family's first word", {"BlackChancery", kNonsymbolicFlag}, "Arial", false},
};
INSTANTIATE_TEST_SUITE_P(Weight, NamedFace, testing::ValuesIn(kWeights));

// ---- the crop box's edges -----------------------------------------------------------

struct edge_case {
    const char* name;
    std::function<void(pdf_fixture::page&)> draw;  // on a page cropped to (100, 100) - (500, 600)
    const char* word;
    bool kept;
};

std::ostream& operator<<(std::ostream& out, const edge_case& c)
{
    return out << c.name;
}

class CropEdge : public testing::TestWithParam<edge_case> {};

TEST_P(CropEdge, KeepsTextWhoseGlyphsShow)
{
    pdf_fixture::document doc;
    auto& p = doc.add_page(kPageWidth, kPageHeight);
    p.crop_box({100, 100, 400, 500});
    GetParam().draw(p);
    const std::string html = htm_test::page_of_bytes(doc.bytes(), "edge");
    EXPECT_EQ(html.find(GetParam().word) != std::string::npos, GetParam().kept) << html;
}

const edge_case kEdges[] = {
    {"starts a point left of the box", [](pdf_fixture::page& p) { p.text(99, 400, "Leftmost words", {.size = 14}); },
     "Leftmost", true},
    {"starts half a letter left of the box",
     [](pdf_fixture::page& p) { p.text(96, 400, "Halfway words", {.size = 14}); }, "Halfway", true},
    {"baseline under the box's bottom, letters above it",
     [](pdf_fixture::page& p) { p.text(200, 97, "Footer words", {.size = 14}); }, "Footer", true},
    // A word that reads the same both ways: the order of upside-down text
    // is not what this case is about.
    {"on a page turned half a turn",
     [](pdf_fixture::page& p) { p.rotate(180).text(99, 400, "ABBA", {.size = 14}); }, "ABBA", true},
    // Glyphs wholly outside stay out.
    {"wholly left of the box", [](pdf_fixture::page& p) { p.text(60, 400, "Outside", {.size = 14}); }, "Outside",
     false},
    {"wholly under the box", [](pdf_fixture::page& p) { p.text(200, 80, "Under words", {.size = 14}); }, "Under",
     false},
};
INSTANTIATE_TEST_SUITE_P(Crop, CropEdge, testing::ValuesIn(kEdges));

// ---- thin rules -----------------------------------------------------------------------

constexpr double kDpi = 150;
constexpr int kDark = 160;  // grey below this is ink (the corpus checks' threshold)
constexpr double kGreySlack = 16;  // levels of grey
constexpr double kRuleSide = 300;

// A page's picture in grey, a byte a pixel.
struct grey_picture {
    int width = 0;
    int height = 0;
    std::vector<double> grey;
    double at(int x, int y) const { return grey[static_cast<std::size_t>(y) * width + x]; }
};

grey_picture grey_of(const SplashBitmap& bitmap)
{
    grey_picture out{bitmap.getWidth(), bitmap.getHeight(), {}};
    for (int y = 0; y < out.height; ++y) {
        const unsigned char* row = bitmap.getDataPtr() + static_cast<std::ptrdiff_t>(y) * bitmap.getRowSize();
        for (int x = 0; x < out.width; ++x)
            out.grey.push_back((row[3 * x] + row[3 * x + 1] + row[3 * x + 2]) / 3.0);
    }
    return out;
}

// The picture as Chromium shows it at width x height pixels, under half
// its size: halved first (each two by two pixels their mean), then each
// pixel shown from the four halved pixels about its middle, by distance.
// (Over a page's rules this gives Chromium's own greys within a few
// levels.)
grey_picture shown(const grey_picture& picture, int width, int height)
{
    grey_picture half{picture.width / 2, picture.height / 2, {}};
    for (int y = 0; y < half.height; ++y)
        for (int x = 0; x < half.width; ++x)
            half.grey.push_back((picture.at(2 * x, 2 * y) + picture.at(2 * x + 1, 2 * y) +
                                 picture.at(2 * x, 2 * y + 1) + picture.at(2 * x + 1, 2 * y + 1)) /
                                4);
    const auto clamped = [](int v, int n) { return std::max(0, std::min(n - 1, v)); };
    grey_picture out{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double cx = (x + 0.5) * half.width / width - 0.5;
            const double cy = (y + 0.5) * half.height / height - 0.5;
            const int x0 = static_cast<int>(std::floor(cx)), y0 = static_cast<int>(std::floor(cy));
            const double fx = cx - x0, fy = cy - y0;
            const auto at = [&](int px, int py) { return half.at(clamped(px, half.width), clamped(py, half.height)); };
            out.grey.push_back((1 - fy) * ((1 - fx) * at(x0, y0) + fx * at(x0 + 1, y0)) +
                               fy * ((1 - fx) * at(x0, y0 + 1) + fx * at(x0 + 1, y0 + 1)));
        }
    return out;
}

struct rendered {
    grey_picture reference;  // the page drawn at 72 dpi, as a viewer draws it
    grey_picture ours;       // the background picture at kDpi, as the browser shows it
};

rendered render(const pdf_fixture::document& doc)
{
    const auto folder = htm_test::fresh_folder("rules");
    const auto path = folder / "page.pdf";
    doc.save(path);
    pdf_global_params params;
    const auto pdf = pdf_open_document(path.string(), std::nullopt, std::nullopt);
    SplashColor paper = {255, 255, 255};

    SplashOutputDev viewer(splashModeRGB8, 4, false, paper);
    viewer.setVectorAntialias(true);
    viewer.startDoc(pdf.get());
    pdf->displayPage(&viewer, 1, 72, 72, 0, false, true, false);
    rendered out;
    out.reference = grey_of(*viewer.getBitmap());

    const selkin::slk_settings settings;
    selkin::slk_raster_dev raster(paper, settings, kDpi / 72);
    raster.startDoc(pdf.get());
    pdf->displayPage(&raster, 1, kDpi, kDpi, 0, false, true, false);
    raster.rethrow_pending();
    const std::unique_ptr<SplashBitmap> bitmap(raster.takeBitmap());
    // The page file shows the picture at the page's size in points, rounded up.
    const bool turned = pdf->getPageRotate(1) % 180 != 0;
    const double width = turned ? pdf->getPageCropHeight(1) : pdf->getPageCropWidth(1);
    const double height = turned ? pdf->getPageCropWidth(1) : pdf->getPageCropHeight(1);
    out.ours = shown(grey_of(*bitmap), static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
    return out;
}

struct rule_page {
    const char* name;
    int rotation;
    std::optional<pdf_fixture::box> crop;
    std::string extra;  // more operators
};

std::ostream& operator<<(std::ostream& out, const rule_page& c)
{
    return out << c.name;
}

// Ten horizontal and ten vertical rules, 0.1 to 0.9 points across, each a
// tenth of a point further along its pixel than the one before: rule k's
// bottom edge (horizontal), left edge (vertical) and width.
struct rule_place {
    double bottom, left, across;
};

rule_place rule_k(int k)
{
    return {40 + 20 * k + 0.1 * k, 160 + 12 * k + 0.1 * k, 0.1 + 0.08 * k};
}

std::string rule_operators()
{
    std::string ops = "0 g\n";
    char buffer[96];
    for (int k = 0; k < 10; ++k) {
        const rule_place r = rule_k(k);
        std::snprintf(buffer, sizeof buffer, "30 %.2f 120 %.2f re f\n", r.bottom, r.across);
        ops += buffer;
        std::snprintf(buffer, sizeof buffer, "%.2f 160 %.2f 120 re f\n", r.left, r.across);
        ops += buffer;
    }
    return ops;
}

// The rules of rule_operators as lines stroked across and down (butt
// ended: each paints the rectangle of its rule); lines of no width (the
// thinnest the viewer draws); and boxes stroked 0.34 points wide (a
// table's cells).
std::string stroke_operators()
{
    std::string ops = "0 G\n";
    char buffer[128];
    for (int k = 0; k < 10; ++k) {
        const rule_place r = rule_k(k);
        const double y = r.bottom + r.across / 2, x = r.left + r.across / 2;
        std::snprintf(buffer, sizeof buffer, "%.3f w 30 %.3f m 150 %.3f l S\n", r.across, y, y);
        ops += buffer;
        std::snprintf(buffer, sizeof buffer, "%.3f w %.3f 160 m %.3f 280 l S\n", r.across, x, x);
        ops += buffer;
        std::snprintf(buffer, sizeof buffer, "0 w 30 %.3f m 150 %.3f l S\n", 48.37 + 20 * k, 48.37 + 20 * k);
        ops += buffer;
    }
    ops += "0.34 w\n";
    for (int k = 0; k < 4; ++k) {
        std::snprintf(buffer, sizeof buffer, "q 1 0 0 1 %.2f %.2f cm 0 0 m 0 15 l 54 15 l 54 0 l h S Q\n",
                      160.73 + 30 * k, 20.95 + 30 * k);
        ops += buffer;
    }
    return ops;
}

// Rules 0.47 points across, several in one path, at every tenth of a
// point along their pixel (no edge on a quarter pixel, where the viewer's
// sampling goes either way): the viewer shows some as ink, some lighter.
std::string shared_path_operators()
{
    std::string ops = "0 g\n";
    char buffer[96];
    for (int k = 0; k < 10; ++k) {
        std::snprintf(buffer, sizeof buffer, "170 %.3f 110 0.47 re %.3f 250 0.47 40 re\n", 20.013 + 12 * k + 0.1 * k,
                      30.013 + 11 * k + 0.1 * k);
        ops += buffer;
    }
    return ops + "f\n";
}

class ThinRules : public testing::TestWithParam<rule_page> {};

// The rule page of `c` drawn by `operators` (and the page's own extra
// ones), by the viewer and as the page file shows it; both cropped to the
// smaller size.
rendered render_rules(const rule_page& c, const std::string& operators)
{
    pdf_fixture::document doc;
    auto& p = doc.add_page(kRuleSide, kRuleSide);
    p.rotate(c.rotation);
    if (c.crop)
        p.crop_box(*c.crop);
    p.raw_content(operators + c.extra);
    rendered r = render(doc);
    const int width = std::min(r.reference.width, r.ours.width);
    const int height = std::min(r.reference.height, r.ours.height);
    for (grey_picture* picture : {&r.reference, &r.ours}) {
        grey_picture cropped{width, height, {}};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                cropped.grey.push_back(picture->at(x, y));
        *picture = std::move(cropped);
    }
    return r;
}

bool ink_at(const grey_picture& picture, int x, int y)
{
    return x >= 0 && y >= 0 && x < picture.width && y < picture.height && picture.at(x, y) < kDark;
}

// The ends of the viewer's rules (ink with paper beside it both across and
// along) are shown as their two axes' shares multiply: they may come out
// lighter.
bool rule_end(const grey_picture& viewer, int x, int y)
{
    const bool across = !ink_at(viewer, x, y - 1) || !ink_at(viewer, x, y + 1);
    const bool along = !ink_at(viewer, x - 1, y) || !ink_at(viewer, x + 1, y);
    return ink_at(viewer, x, y) && across && along;
}

// Every pixel of the page as shown is ink exactly where the viewer's is
// (grey under kDark), or within kGreySlack of the viewer's grey.
void expect_viewers_pixels(const rule_page& c, const std::string& operators)
{
    const rendered r = render_rules(c, operators);
    const int width = r.reference.width, height = r.reference.height;
    int inked = 0, wrong = 0;
    std::string first;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (rule_end(r.reference, x, y))
                continue;
            const bool theirs = r.reference.at(x, y) < kDark;
            const bool ours = r.ours.at(x, y) < kDark;
            inked += theirs ? 1 : 0;
            // Greys this close to the viewer's are its, whichever side of
            // kDark they fall (the picture is drawn at other dots).
            const bool near = std::fabs(r.reference.at(x, y) - r.ours.at(x, y)) < kGreySlack;
            if (theirs != ours && !near && ++wrong <= 8)
                first += "(" + std::to_string(x) + ", " + std::to_string(y) + "): viewer " +
                        std::to_string(r.reference.at(x, y)) + ", ours " + std::to_string(r.ours.at(x, y)) + "; ";
        }
    EXPECT_GT(inked, 2000);
    EXPECT_EQ(wrong, 0) << "first at " << first;
}

TEST_P(ThinRules, FillTheViewersPixels)
{
    expect_viewers_pixels(GetParam(), rule_operators());
}

const rule_page kRulePages[] = {
    {"upright", 0, std::nullopt, ""},
    {"turned half a turn", 180, std::nullopt, ""},
    {"turned a quarter", 90, std::nullopt, ""},
    {"turned half a turn, rules between pixels", 180, std::nullopt,
     "30 260.2 120 0.4 re f 30 270.7 120 0.5 re f 30 280.45 120 0.5 re f 290.3 20 0.4 120 re f\n"},
    {"crop box offset", 0, pdf_fixture::box{10.3, 7.6, 280.5, 283.2}, ""},
    {"crop box offset, turned three quarters", 270, pdf_fixture::box{10.3, 7.6, 280.5, 283.2}, ""},
    // The viewer rounds only a rectangle alone: two in one path stay as light
    // as it shows them.
    {"two rules in one path", 0, std::nullopt, "30 250.3 120 0.3 re 30 260.3 120 0.3 re f\n"},
};
INSTANTIATE_TEST_SUITE_P(Pages, ThinRules, testing::ValuesIn(kRulePages));

// The same pages with thin stroked lines and boxes in place of the filled
// rules, and with several rules in one path.
class ThinStrokes : public ThinRules {};

// Every pixel the viewer shows as ink is ink as shown, and nothing as
// shown more than a pixel from the viewer's ink is darker than
// `stray_grey` (at some phases of the picture's pixels over the page's, a
// neighbour of a rule comes out a shade darker than kDark).
void expect_ink_within_a_pixel(const rule_page& c, const std::string& operators, double stray_grey, int min_inked)
{
    const rendered r = render_rules(c, operators);
    const int width = r.reference.width, height = r.reference.height;
    const auto ink_near = [&](const grey_picture& picture, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (ink_at(picture, x + dx, y + dy))
                    return true;
        return false;
    };
    int inked = 0, lost = 0, stray = 0;
    std::string first;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (rule_end(r.reference, x, y))
                continue;
            const bool theirs = r.reference.at(x, y) < kDark;
            const bool ours = r.ours.at(x, y) < kDark;
            const bool stray_here = r.ours.at(x, y) < stray_grey && !ink_near(r.reference, x, y);
            inked += theirs ? 1 : 0;
            const bool wrong = (theirs && !ours) || stray_here;
            lost += theirs && !ours ? 1 : 0;
            stray += stray_here ? 1 : 0;
            if (wrong && lost + stray <= 8)
                first += "(" + std::to_string(x) + ", " + std::to_string(y) + "): viewer " +
                         std::to_string(r.reference.at(x, y)) + ", ours " + std::to_string(r.ours.at(x, y)) + "; ";
        }
    EXPECT_GT(inked, min_inked);
    EXPECT_EQ(lost, 0) << "first at " << first;
    EXPECT_EQ(stray, 0) << "first at " << first;
}

TEST_P(ThinStrokes, ShowAsDarkAsTheViewersWithinAPixel)
{
    expect_ink_within_a_pixel(GetParam(), stroke_operators(), kDark, 2000);
}

// Rules of one path are widened where the viewer shows them as ink; those
// it shows lighter are drawn as they are, which the browser's scaling
// shows a little darker than the viewer but never as dark as a widened
// rule.
constexpr double kAsDrawnGrey = 128;

class SharedPathRules : public ThinRules {};

TEST_P(SharedPathRules, AreWidenedWhereTheViewerShowsInk)
{
    expect_ink_within_a_pixel(GetParam(), shared_path_operators(), kAsDrawnGrey, 200);
}

const rule_page kSharedPages[] = {
    {"upright", 0, std::nullopt, ""},
    {"turned half a turn", 180, std::nullopt, ""},
};
INSTANTIATE_TEST_SUITE_P(Pages, SharedPathRules, testing::ValuesIn(kSharedPages));

const rule_page kStrokePages[] = {
    {"stroked, upright", 0, std::nullopt, ""},
    {"stroked, turned half a turn", 180, std::nullopt, ""},
    {"stroked, turned a quarter", 90, std::nullopt, ""},
    // (Offsets that put no edge on a half pixel, where the viewer's
    // rounding goes either way.)
    {"stroked, crop box offset", 0, pdf_fixture::box{10.33, 7.61, 280.5, 283.2}, ""},
};
INSTANTIATE_TEST_SUITE_P(Pages, ThinStrokes, testing::ValuesIn(kStrokePages));

}  // namespace
