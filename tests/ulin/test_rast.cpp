// The raster hooks, through real rendering of small pages at 150 dpi.
//
// Pages are 240 pt square (500 x 500 pixels); a pixel is 0.48 pt, so the
// positions below are given in pixels and written in points. Hairlines lie
// on half pixels, filled areas on whole ones.
#include "pdf_doc.h"
#include "pdf_fixture.h"
#include "pdf_rast.h"
#include "pdf_ulin.h"
#include "ulin_support.h"

#include <poppler/PDFDoc.h>
#include <splash/SplashBitmap.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>

using pdfr::pdf_global_params;
using pdfr::pdf_open_document;

namespace fs = std::filesystem;

namespace {

using pdfr::line_item;
using pdfr::pdf_raster_dev;
using pdfr::pdf_uline_processor;
using pdfr::uline_build;
using namespace ulin_test;

constexpr double kPage = 240;      // points
constexpr double kPixel = 0.48;    // points
constexpr double kDpi = 150;

// Pixel column to PDF x: column 50.5 is 24.24 pt.
double pt_x(double px)
{
    return px * kPixel;
}

double pt_y(double py)
{
    return kPage - py * kPixel;
}

// Operators with numbers in points, written with a "C" decimal point.
std::string ops(std::initializer_list<double> numbers, const std::string& tail)
{
    std::ostringstream out;
    // The classic locale keeps '.' as the decimal point whatever the global locale is, and
    // precision 10 writes more digits than the default six.
    out.imbue(std::locale::classic());
    out.precision(10);
    for (double n : numbers)
        out << n << ' ';
    return out.str() + tail;
}

// A hairline from (x0, y0) to (x1, y1), pixels.
std::string hairline(double x0, double y0, double x1, double y1)
{
    // Width 0 asks for the thinnest line; move to the first point, line to the second, then
    // stroke.
    return "0 w " + ops({pt_x(x0), pt_y(y0)}, "m ") + ops({pt_x(x1), pt_y(y1)}, "l S");
}

// A filled rectangle with corners (x0, y0) and (x1, y1), pixels.
std::string bar(double x0, double y0, double x1, double y1)
{
    // The re operator takes the lower left corner, so the bottom row y1 gives its y, and the width
    // and height are the pixel spans in points.
    return ops({pt_x(x0), pt_y(y1), (x1 - x0) * kPixel, (y1 - y0) * kPixel}, "re f");
}

// One render's result, owning the processor that saw the drawing and the bitmap taken from the
// device, so both outlive the device.
struct rendering {
    std::unique_ptr<pdf_uline_processor> lines;
    std::unique_ptr<SplashBitmap> page;

    // A pixel counts as painted when it is anything but white.
    bool painted(int x, int y) const { return !(pixel(*page, x, y) == kWhite); }
};

// Compares the rule's pixel box exactly and requires group 0.
bool same_rule(const line_item& rule, double x_min, double x_max, double y_min, double y_max)
{
    return rule.group == 0 && rule.x_min == x_min && rule.x_max == x_max && rule.y_min == y_min &&
           rule.y_max == y_max;
}

class RasterHooks : public testing::Test {
protected:
    // One folder per process for the whole suite, into which each render writes a new numbered
    // file.
    static void SetUpTestSuite()
    {
        folder_ = fs::temp_directory_path() / ("ulin_raster_" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    static void TearDownTestSuite() { fs::remove_all(folder_); }

    // Renders page 1 of the PDF with a fresh processor.
    rendering render(const std::string& pdf, bool with_tables, uline_build build = uline_build::full)
    {
        // count_ grows with every render, so no two renders share a file.
        const fs::path path = folder_ / ("page" + std::to_string(++count_) + ".pdf");
        pdf_fixture::write_file(path, pdf);
        rendering result;
        result.lines = std::make_unique<pdf_uline_processor>(with_tables, build);
        auto doc = pdf_open_document(path.string(), std::nullopt, std::nullopt);
        SplashColor paper = {255, 255, 255};
        // The device reports to the fresh processor, so no earlier test's rules carry over.
        pdf_raster_dev device(paper, result.lines.get());
        device.startDoc(doc.get());
        doc->displayPage(&device, 1, kDpi, kDpi, 0, false, true, false);
        // takeBitmap hands the bitmap over, and the result keeps it after the device is gone.
        result.page.reset(device.takeBitmap());
        return result;
    }

    rendering render_content(const std::string& content, bool with_tables, uline_build build = uline_build::full)
    {
        pdf_fixture::document doc;
        doc.add_page(kPage, kPage).raw_content(content);
        return render(doc.bytes(), with_tables, build);
    }

    // A member, so the global parameters exist for each whole test, around every render.
    pdf_global_params params_;
    static inline fs::path folder_;
    static inline int count_ = 0;
};

// A 200-pixel hairline on row 100.5 from column 50.5 to 250.5, expected deferred as x 50..250, y
// 100..100 and so absent from the bitmap until undo_lines.
TEST_F(RasterHooks, OneSegmentHairlineIsDeferredAndRepaintedInItsColour)
{
    pdf_fixture::document doc;
    doc.add_page(kPage, kPage).line(pt_x(50.5), pt_y(100.5), pt_x(250.5), pt_y(100.5), 0, pdf_fixture::red);
    rendering r = render(doc.bytes(), false);

    ASSERT_EQ(r.lines->candidates().size(), 1u);
    EXPECT_TRUE(same_rule(r.lines->candidates()[0], 50, 250, 100, 100));
    EXPECT_FALSE(r.painted(150, 100));

    // undo_lines repaints it in red over columns 50 to 250 of row 100 only, neither longer nor
    // thicker.
    r.lines->undo_lines(r.page.get());
    EXPECT_EQ(pixel(*r.page, 50, 100), kRed);
    EXPECT_EQ(pixel(*r.page, 250, 100), kRed);
    EXPECT_FALSE(r.painted(49, 100));
    EXPECT_FALSE(r.painted(251, 100));
    EXPECT_FALSE(r.painted(150, 99));
}

// The same 200-pixel top edge as part of a rectangle outline is not deferred and stays painted,
// and the processor is left unarmed.
TEST_F(RasterHooks, SameSegmentInARectangleOutlineIsPainted)
{
    pdf_fixture::document doc;
    doc.add_page(kPage, kPage).rect({pt_x(50.5), pt_y(200.5), 200 * kPixel, 100 * kPixel},
                                    {.stroke = pdf_fixture::black, .line_width = 0});
    rendering r = render(doc.bytes(), true);
    EXPECT_TRUE(r.lines->candidates().empty());
    EXPECT_TRUE(r.painted(150, 100));
    EXPECT_FALSE(r.lines->armed());
}

struct upright_case {
    const char* name;
    // With 11 rows, for instance, the end point lies on row 111.5, floored to 111.
    double rows;  // between the floored end points
    bool with_tables;
    bool deferred;
    friend void PrintTo(const upright_case& c, std::ostream* os) { *os << c.name; }
};

class UprightHairline : public RasterHooks, public testing::WithParamInterface<upright_case> {};

// An upright hairline is deferred only with tables on and more than 10 rows; row 105 is painted
// exactly when it is not deferred.
TEST_P(UprightHairline, IsDeferredOnlyWhenLongEnoughAndWithTables)
{
    const upright_case& c = GetParam();
    // Starts at (60.5, 100.5) and runs c.rows down, so the expected rule is x 60, y 100 to 100 +
    // rows.
    rendering r = render_content(hairline(60.5, 100.5, 60.5, 100.5 + c.rows), c.with_tables);
    if (c.deferred) {
        ASSERT_EQ(r.lines->candidates().size(), 1u);
        EXPECT_TRUE(same_rule(r.lines->candidates()[0], 60, 60, 100, 100 + c.rows));
    } else {
        EXPECT_TRUE(r.lines->candidates().empty());
    }
    EXPECT_EQ(r.painted(60, 105), !c.deferred);
}

INSTANTIATE_TEST_SUITE_P(Cases, UprightHairline,
                         testing::Values(upright_case{"11 rows with tables", 11, true, true},
                                         upright_case{"11 rows without tables", 11, false, false},
                                         upright_case{"10 rows with tables", 10, true, false},
                                         upright_case{"50 rows without tables", 50, false, false}));

struct bar_case {
    const char* name;
    double x0, y0, x1, y1;       // the rectangle, pixels
    bool with_tables;
    // Left empty when the bar is expected painted and not deferred.
    std::optional<std::array<double, 4>> rule;  // x_min, x_max, y_min, y_max when deferred
    friend void PrintTo(const bar_case& c, std::ostream* os) { *os << c.name; }
};

class FilledBar : public RasterHooks, public testing::WithParamInterface<bar_case> {};

// The library's box of a filled rectangle keeps its top and left edges and
// ends one pixel short of the bottom and right ones: a rectangle 5 rows
// high has y_max - y_min = 4.
TEST_P(FilledBar, IsDeferredWhenThinEnough)
{
    const bar_case& c = GetParam();
    rendering r = render_content(bar(c.x0, c.y0, c.x1, c.y1), c.with_tables);
    // The sample pixel lies two columns and one row inside the bar's corner, (52, 101) for the
    // flat bars.
    const int x = static_cast<int>(c.x0) + 2;
    const int y = static_cast<int>(c.y0) + 1;
    if (c.rule) {
        ASSERT_EQ(r.lines->candidates().size(), 1u);
        const auto& [x_min, x_max, y_min, y_max] = *c.rule;
        EXPECT_TRUE(same_rule(r.lines->candidates()[0], x_min, x_max, y_min, y_max));
        EXPECT_FALSE(r.painted(x, y));
        // After undo_lines the sample pixel must be black again, which the last check tests in
        // both branches.
        r.lines->undo_lines(r.page.get());
    } else {
        EXPECT_TRUE(r.lines->candidates().empty());
    }
    EXPECT_EQ(pixel(*r.page, x, y), kBlack);
}

// A flat bar whose box is 4 rows high is deferred with or without tables, one of 5 rows is not;
// the upright bar 3 columns wide is deferred only with tables, and a 10 by 2 pixel bar never.
INSTANTIATE_TEST_SUITE_P(
    Cases, FilledBar,
    testing::Values(bar_case{"box 4 rows high, without tables", 50, 100, 250, 105, false,
                             std::array<double, 4>{50, 249, 100, 104}},
                    bar_case{"box 4 rows high, with tables", 50, 100, 250, 105, true,
                             std::array<double, 4>{50, 249, 100, 104}},
                    bar_case{"box 5 rows high, without tables", 50, 100, 250, 106, false, std::nullopt},
                    bar_case{"box 5 rows high, with tables", 50, 100, 250, 106, true, std::nullopt},
                    bar_case{"upright bar with tables", 60, 100, 63, 150, true,
                             std::array<double, 4>{60, 62, 100, 149}},
                    bar_case{"upright bar without tables", 60, 100, 63, 150, false, std::nullopt},
                    bar_case{"short flat bar with tables", 60, 100, 70, 102, true, std::nullopt}));

struct clip_case {
    const char* name;
    double clip_right;   // the clip rectangle runs from the page's top left corner, pixels
    double clip_bottom;
    bool deferred;
    friend void PrintTo(const clip_case& c, std::ostream* os) { *os << c.name; }
};

class ClippedBar : public RasterHooks, public testing::WithParamInterface<clip_case> {};

TEST_P(ClippedBar, IsDeferredOnlyWhollyInsideTheClip)
{
    const clip_case& c = GetParam();
    for (bool with_tables : {false, true}) {
        // The clip runs from the page's left edge to clip_right and from the top down to
        // clip_bottom; the bar covers rows 100..103 of columns 50..249.
        rendering r = render_content("q " + ops({0, pt_y(c.clip_bottom), pt_x(c.clip_right), c.clip_bottom * kPixel},
                                                "re W n ") +
                                         bar(50, 100, 250, 104) + " Q",
                                     with_tables);
        // Both table settings are expected to give the same answer for clipped bars.
        EXPECT_EQ(r.lines->candidates().size(), c.deferred ? 1u : 0u) << with_tables;
        EXPECT_EQ(r.painted(100, 100), !c.deferred) << with_tables;
        if (c.deferred) {
            r.lines->undo_lines(r.page.get());
            EXPECT_TRUE(r.painted(100, 100));
        }
    }
}

// Only a bar lying wholly inside the clip is deferred; one whose right end or bottom row is cut
// off stays painted.
INSTANTIATE_TEST_SUITE_P(Cases, ClippedBar,
                         testing::Values(clip_case{"bar crossing the clip's right side", 150, 500, false},
                                         // Row 103 is exactly the clip's bottom edge, so the
                                         // clip's rectangle holds the rows it leaves of the bar;
                                         // only the rows it cuts off tell.
                                         clip_case{"bar crossing the clip's bottom", 300, 103, false},
                                         clip_case{"bar inside the clip", 300, 500, true}));

TEST_F(RasterHooks, DashedSegmentDefersItsFirstVisibleDash)
{
    // Dashes of 10 pixels with gaps of 10: on from 50.5 to 60.5, 70.5 to 80.5, ...
    rendering r = render_content("[" + ops({10 * kPixel, 10 * kPixel}, "] 0 d ") + hairline(50.5, 100.5, 250.5, 100.5),
                                 false);
    ASSERT_EQ(r.lines->candidates().size(), 1u);
    // Only the first dash, columns 50..60, is deferred; the later dashes stay painted, the last
    // one ending at 240.5, so column 245 falls in a gap.
    EXPECT_TRUE(same_rule(r.lines->candidates()[0], 50, 60, 100, 100));
    EXPECT_FALSE(r.painted(55, 100));
    EXPECT_FALSE(r.painted(65, 100));  // a gap
    EXPECT_TRUE(r.painted(75, 100));
    EXPECT_TRUE(r.painted(235, 100));
    EXPECT_FALSE(r.painted(245, 100));
    r.lines->undo_lines(r.page.get());
    EXPECT_TRUE(r.painted(55, 100));
}

TEST_F(RasterHooks, DashedSegmentStartingOutsideTheClipDefersTheFirstDashInside)
{
    // The clip starts at column 72, so the first dash is hidden and the second, 70.5 to 80.5, is
    // the first seen; it is deferred with its whole box 70..80.
    rendering r = render_content("q " + ops({pt_x(72), 0, kPage, kPage}, "re W n ") + "[" +
                                     ops({10 * kPixel, 10 * kPixel}, "] 0 d ") + hairline(50.5, 100.5, 250.5, 100.5) +
                                     " Q",
                                 false);
    ASSERT_EQ(r.lines->candidates().size(), 1u);
    EXPECT_TRUE(same_rule(r.lines->candidates()[0], 70, 80, 100, 100));
    EXPECT_TRUE(r.painted(95, 100));
    // The dash was cut by the clip, so its repaint is too.
    r.lines->undo_lines(r.page.get());
    EXPECT_FALSE(r.painted(71, 100));
    EXPECT_TRUE(r.painted(72, 100));
    EXPECT_TRUE(r.painted(80, 100));
}

// The 1 pt stroke covers rows 99 and 100 and is deferred like a filled bar, its box ending one
// column short at 249, unlike a hairline's.
TEST_F(RasterHooks, WideOneSegmentStrokeIsTestedAsABar)
{
    // 1 pt wide (about 2 pixels) around row 100.
    rendering r = render_content("1 w " + ops({pt_x(50), pt_y(100)}, "m ") + ops({pt_x(250), pt_y(100)}, "l S"), false);
    ASSERT_EQ(r.lines->candidates().size(), 1u);
    EXPECT_TRUE(same_rule(r.lines->candidates()[0], 50, 249, 99, 100));
    EXPECT_FALSE(r.painted(150, 99));
    EXPECT_FALSE(r.painted(150, 100));
}

// With the word-processor build only the first dash of the 1 pt stroke, columns 50..59 on rows
// 99..100, is deferred; the later dashes stay painted on both rows.
TEST_F(RasterHooks, WordProcessorDefersTheFirstPieceOfAWideDashedStroke)
{
    rendering r = render_content("1 w [" + ops({10 * kPixel, 10 * kPixel}, "] 0 d ") +
                                     ops({pt_x(50), pt_y(100)}, "m ") + ops({pt_x(250), pt_y(100)}, "l S"),
                                 false, uline_build::word_processor);
    ASSERT_EQ(r.lines->candidates().size(), 1u);
    EXPECT_TRUE(same_rule(r.lines->candidates()[0], 50, 59, 99, 100));
    EXPECT_FALSE(r.painted(55, 100));
    EXPECT_FALSE(r.painted(65, 100));
    EXPECT_TRUE(r.painted(75, 100));
    EXPECT_TRUE(r.painted(75, 99));
}

// The red stroke at CA 0.5 over white must be repainted with the same blend, 255, 127, 127, not
// pure red.
TEST_F(RasterHooks, DeferredRuleKeepsItsOpacity)
{
    const std::string content = "/Half gs 1 0 0 RG " + hairline(50.5, 100.5, 250.5, 100.5);
    rendering r = render(one_page_pdf(kPage, kPage, content, "<< /ExtGState << /Half 5 0 R >> >>",
                                      {"<< /Type /ExtGState /CA 0.5 >>"}),
                         false);
    ASSERT_EQ(r.lines->candidates().size(), 1u);
    r.lines->undo_lines(r.page.get());
    EXPECT_EQ(pixel(*r.page, 150, 100), (colour{255, 127, 127}));
}

// Drawings that never land on the page bitmap as themselves.
struct elsewhere_case {
    const char* name;
    std::string pdf;
    bool deferred;
    friend void PrintTo(const elsewhere_case& c, std::ostream* os) { *os << c.name; }
};

class DrawnElsewhere : public RasterHooks, public testing::WithParamInterface<elsewhere_case> {};

// Scans every pixel: when the only drawing is deferred the page must be blank, otherwise something
// must be painted.
TEST_P(DrawnElsewhere, IsPaintedNotDeferred)
{
    const elsewhere_case& c = GetParam();
    rendering r = render(c.pdf, false);
    EXPECT_EQ(r.lines->candidates().size(), c.deferred ? 1u : 0u);
    bool anything = false;
    for (int y = 0; y < r.page->getHeight() && !anything; ++y)
        for (int x = 0; x < r.page->getWidth() && !anything; ++x)
            anything = r.painted(x, y);
    EXPECT_EQ(anything, !c.deferred);
}

// One form XObject holding the 200-pixel hairline; group adds a /Group entry to the form, before
// runs ahead of Do, object 5 is the form and object 6 the half-opacity state.
std::string form_page(const std::string& group, const std::string& before)
{
    const std::string form = stream_object("/Type /XObject /Subtype /Form /BBox [0 0 240 240]" + group,
                                           hairline(50.5, 100.5, 250.5, 100.5));
    return one_page_pdf(kPage, kPage, before + "/Fm Do",
                        "<< /XObject << /Fm 5 0 R >> /ExtGState << /Half 6 0 R >> >>",
                        {form, "<< /Type /ExtGState /CA 0.5 /ca 0.5 >>"});
}

// A tiling pattern whose cell holds the flat bar `bar` (pattern space);
// `step` decides whether the library draws the cell straight onto the page
// (one cell covers the area) or tiles it through a bitmap of its own.
std::string pattern_page(int step, const std::string& bar)
{
    // The pattern cell is step by step points and paints bar, given as the four re operands.
    const std::string cell = stream_object("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 " +
                                               std::to_string(step) + " " + std::to_string(step) + "] /XStep " +
                                               std::to_string(step) + " /YStep " + std::to_string(step) +
                                               " /Resources << >>",
                                           "0 0 0 rg " + bar + " re f");
    // The pattern fills a 150 pt square whose lower left corner is at 20, 20.
    return one_page_pdf(kPage, kPage, "/Pattern cs /P scn 20 20 150 150 re f", "<< /Pattern << /P 5 0 R >> >>",
                        {cell});
}

// A Type 3 glyph that is a flat bar; d0 glyphs are drawn straight onto the
// page, d1 glyphs through the glyph cache.
std::string type3_page(const std::string& glyph)
{
    // One glyph, a, drawn by object 6; with the 0.001 font matrix at 24 pt a bar of 1000 by 60
    // units is 24 by 1.44 pt, 50 by 3 pixels.
    const std::string font =
        "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << "
        "/a 6 0 R >> /Encoding << /Type /Encoding /Differences [97 /a] >> /FirstChar 97 /LastChar 97 /Widths [1000] "
        "/Resources << >> >>";
    return one_page_pdf(kPage, kPage, "0 0 0 rg BT /T3 24 Tf 20 100 Td (a) Tj ET", "<< /Font << /T3 5 0 R >> >>",
                        {font, stream_object("", glyph)});
}

// Only the form without a group defers its hairline; transparency groups, pattern cells and Type 3
// glyphs leave theirs painted.
INSTANTIATE_TEST_SUITE_P(
    Cases, DrawnElsewhere,
    testing::Values(elsewhere_case{"form without a group", form_page("", ""), true},
                    elsewhere_case{"knockout transparency group",
                                   form_page(" /Group << /S /Transparency /K true >>", ""), false},
                    elsewhere_case{"transparency group under 50 % opacity",
                                   form_page(" /Group << /S /Transparency >>", "/Half gs "), false},
                    elsewhere_case{"pattern cell drawn on the page", pattern_page(200, "30 50 80 1.92"), false},
                    elsewhere_case{"pattern tiled through its own bitmap", pattern_page(50, "5 20 40 1.92"), false},
                    elsewhere_case{"Type 3 glyph drawn on the page", type3_page("1000 0 d0 0 0 1000 60 re f"), false},
                    elsewhere_case{"Type 3 glyph from the glyph cache",
                                   type3_page("1000 0 0 0 1000 60 d1 0 0 1000 60 re f"), false}));

} // namespace

// A table as documents draw it: every rule a stroke of its own, half a
// point wide, through the raster pass and then cut into cells.
TEST_F(RasterHooks, RuledGridOfThreeByThreeCellsGivesNineCells)
{
    // A 3 by 3 grid of 100 pt cells from (100, 300) to (400, 600) on a 612 by 792 pt page.
    constexpr double kLeft = 100, kBottom = 300, kCell = 100;  // points, PDF space
    pdf_fixture::document doc;
    pdf_fixture::page& page = doc.add_page(612, 792);
    // Each i draws one horizontal and one vertical rule, four of each in all.
    for (int i = 0; i <= 3; ++i) {
        page.line(kLeft, kBottom + i * kCell, kLeft + 3 * kCell, kBottom + i * kCell, 0.5);
        page.line(kLeft + i * kCell, kBottom, kLeft + i * kCell, kBottom + 3 * kCell, 0.5);
    }
    rendering r = render(doc.bytes(), true);
    // tableBuilding runs after the raster pass and turns the deferred rules into the table.
    r.lines->tableBuilding();
    ASSERT_EQ(r.lines->reg_items().size(), 1u);
    const pdfr::reg_item& table = r.lines->reg_items()[0];
    EXPECT_EQ(table.number, 1);
    EXPECT_EQ(table.row_edges, 4);
    EXPECT_EQ(table.column_edges, 4);
    ASSERT_EQ(table.cells.size(), 9u);
    // Cells row by row from the top; device space has y downwards.
    const double top = 792 - (kBottom + 3 * kCell);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            // A 30 by 12 pt box 10 pt inside the corner of each cell; row 1, column 2 expects
            // index 3 * 1 + 2 = 5.
            const double x = kLeft + col * kCell + 10, y = top + row * kCell + 10;
            EXPECT_EQ(r.lines->process_is_inCell(x, x + 30, y, y + 12), pdfr::cell_id::make(1, 3 * row + col))
                << row << "," << col;
        }
    }
    // The rules became the table: nothing left to repaint.
    EXPECT_TRUE(r.lines->candidates().empty());
}

// Four rules of a single box still give one table entry, but numbered 0 and without cells, and the
// rules stay candidates for repainting.
TEST_F(RasterHooks, PlainBoxOfFourRulesGivesNoCells)
{
    pdf_fixture::document doc;
    doc.add_page(612, 792)
        .line(100, 300, 400, 300, 0.5)
        .line(100, 600, 400, 600, 0.5)
        .line(100, 300, 100, 600, 0.5)
        .line(400, 300, 400, 600, 0.5);
    rendering r = render(doc.bytes(), true);
    ASSERT_EQ(r.lines->candidates().size(), 4u);
    r.lines->tableBuilding();
    ASSERT_EQ(r.lines->reg_items().size(), 1u);
    EXPECT_EQ(r.lines->reg_items()[0].number, 0);
    EXPECT_TRUE(r.lines->reg_items()[0].cells.empty());
    // A box inside the frame gets 0, as for no cell at all.
    EXPECT_EQ(r.lines->process_is_inCell(150, 200, 300, 312), 0);
    EXPECT_EQ(r.lines->candidates().size(), 4u);
}
