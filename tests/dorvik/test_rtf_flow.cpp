// The flowing arrangement's writers on hand-made lines and regions: empty
// paragraphs for gaps, paragraphs with their spacing, indents, tab stops and
// joins, sections of newspaper columns, and tables with their row headers.
#include "rtf_lines.h"

#include "rtf_page.h"
#include "rtf_runs.h"

#include "pdf_prof.h"
#include "pdf_text.h"
#include "pdf_wdth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

using rtf_test::made_lines;
using rtf_test::word_desc;

constexpr double kLeft = 72;
constexpr double kRight = 540;

// A line of 12-point words "aa bb" from x0 to x1 whose box ends at bottom.
pdfr::TextLine* row(made_lines& made, double x0, double x1, double bottom, std::u32string last = U"bb",
                    double size = 12)
{
    const double base = bottom - 0.25 * size;
    const double middle = (x0 + x1) / 2;
    return made.line({{.text = U"aa", .x0 = x0, .x1 = middle - 2, .size = size},
                      {.text = std::move(last), .x0 = middle + 2, .x1 = x1, .size = size}},
                     base);
}

// A writer whose flags say that text has been written before (so the next
// paragraph or section is not the document's first).
rtf_page_writer writer_after_text()
{
    rtf_page_writer writer;
    made_lines made;
    std::string out;
    writer.dumpLines(out, 0, kLeft, kLeft, kRight, TagWord{}, {}, {row(made, kLeft, 300, 20)}, false, false);
    return writer;
}

std::string lines_of(rtf_page_writer& writer, const std::vector<pdfr::TextLine*>& lines, double prevBottom,
                     bool noCrlf = false)
{
    std::string out;
    writer.dumpLines(out, prevBottom, kLeft, kLeft, kRight, TagWord{}, {}, lines, noCrlf, false);
    return out;
}

// ---- empty paragraphs --------------------------------------------------------------

TEST(RtfVerticalGap, EmptyParagraphsOfTwelvePointsAndTheRest)
{
    struct gap_case {
        double gap;
        const char* written;
        int count;
    };
    const gap_case cases[] = {
        {0.5, "", 0},
        {std::numeric_limits<double>::quiet_NaN(), "", 0},
        {10, "\\sl-200\\fs20\\par\\pard", 1},
        {16, "\\sl-320\\fs32\\par\\pard", 1},
        {17, "\\sl-100\\fs10\\par\\sl-240\\fs24\\par\\pard", 2},
        {30, "\\sl-120\\fs12\\par\\sl-240\\fs24\\par\\par\\pard", 3},
    };
    for (const gap_case& c : cases) {
        std::string out;
        EXPECT_EQ(rtf_page_writer::dumpVerticalGap(out, 100, 100 + c.gap), c.count) << c.gap;
        EXPECT_EQ(out, c.written) << c.gap;
    }
    // A gap as deep as any page stays a bounded run of paragraphs.
    std::string out;
    EXPECT_LT(rtf_page_writer::dumpVerticalGap(out, 0, 1e12), 300);
}

// ---- paragraphs --------------------------------------------------------------------

TEST(RtfParagraphs, LinesOfOneStepAndShapeAreOneParagraph)
{
    made_lines made;
    rtf_page_writer writer;
    const std::string out = lines_of(writer,
                                     {row(made, kLeft, 300, 114), row(made, kLeft, 300, 128, U"cc"),
                                      row(made, kLeft, 300, 142, U"dd")},
                                     100);
    EXPECT_EQ(out, "\\plain\\pard\\sl-280 \\li0 \\ri4800 \\f10 \\fs24 aa bb \r\n"
                   "\\plain\\f10 \\fs24 aa cc \r\n"
                   "\\plain\\f10 \\fs24 aa dd \r\n"
                   "\r\n");
    EXPECT_FALSE(writer.paragraphEnded());
    EXPECT_FALSE(writer.sectionOpen());
}

TEST(RtfParagraphs, WhereAParagraphEnds)
{
    struct end_case {
        const char* name;
        std::u32string lastWord;
        double lastRight;
        bool noCrlf;
        bool joined;
    };
    const end_case cases[] = {
        {"a shorter last line ending in a full stop stays", U"end.", 200, false, true},
        {"a shorter last line without it starts a paragraph", U"end", 200, false, false},
        {"a much wider line starts a paragraph", U"cc", 400, false, false},
        {"with no_crlf a much wider line is joined", U"cc", 400, true, true},
    };
    for (const end_case& c : cases) {
        made_lines made;
        rtf_page_writer writer;
        const std::string out = lines_of(writer,
                                         {row(made, kLeft, 300, 114), row(made, kLeft, 300, 128, U"bcdef"),
                                          row(made, kLeft, c.lastRight, 142, c.lastWord)},
                                         100, c.noCrlf);
        std::size_t paragraphs = 0;
        for (auto at = out.find("\\pard"); at != std::string::npos; at = out.find("\\pard", at + 1))
            ++paragraphs;
        EXPECT_EQ(paragraphs, c.joined ? 1u : 2u) << c.name << "\n" << out;
        if (!c.joined) {
            EXPECT_NE(out.find("\\plain\\par\n\\pard\\sl-280 "), std::string::npos) << c.name << "\n" << out;
        }
    }
}

TEST(RtfParagraphs, NoCrlfMeasuresTheRightIndentFromTheWidestLine)
{
    made_lines made;
    rtf_page_writer writer;
    const std::string out =
        lines_of(writer, {row(made, kLeft, 300, 114), row(made, kLeft, 400, 128)}, 100, true);
    EXPECT_TRUE(out.starts_with("\\plain\\pard\\sl-280 \\li0 \\ri2800 ")) << out;
}

TEST(RtfParagraphs, BigGapBecomesEmptyParagraphs)
{
    made_lines made;
    rtf_page_writer writer;
    // The second row lies 42 points below the first: 30 points of empty
    // paragraphs, then a paragraph whose step is the row's own height.
    const std::string out = lines_of(writer, {row(made, kLeft, 300, 114), row(made, kLeft, 300, 156)}, 100);
    EXPECT_EQ(out, "\\plain\\pard\\sl-280 \\li0 \\ri4800 \\f10 \\fs24 aa bb \r\n"
                   "\\plain\\par\n\\sl-120\\fs12\\par\\sl-240\\fs24\\par\\par\\pard"
                   "\\pard\\sl-240 \\li0 \\ri4800 \\f10 \\fs24 aa bb \r\n"
                   "\r\n");
}

TEST(RtfParagraphs, PiecesOfOneRowAreApartByATabStop)
{
    made_lines made;
    rtf_page_writer writer;
    pdfr::TextLine* name = made.line({{.text = U"Introduction", .x0 = kLeft, .x1 = 150}}, 111);
    pdfr::TextLine* page = made.line({{.text = U"12", .x0 = 500, .x1 = 512}}, 111);
    const std::string out = lines_of(writer, {name, page}, 100);
    // The row's last piece: its stop a little left of its edge (500 x 0.998).
    // The name is set close (under 0.6 of its size a character): its right
    // indent is taken at 0.9.
    // The row opens its paragraph, whose header holds the stop (readers
    // keep only the stops that precede the text).
    EXPECT_EQ(out, "\\plain\\pard\\tx8540 \\sl-280 \\li0 \\ri504 \\f10 \\fs24 Introduction \r\n"
                   "\\plain\\tab \\f10 \\fs24 12 \r\n"
                   "\r\n");
    // A row of pieces below a line of the same step and shape is a
    // paragraph of its own all the same, its stop in its header (a stop
    // among the text is lost, and the row would run on in the line before
    // it); the line after it starts another.
    rtf_page_writer writer2;
    const std::string rows = lines_of(writer2,
                                      {made.line({{.text = U"Introduction", .x0 = kLeft, .x1 = 512}}, 111),
                                       made.line({{.text = U"Scope", .x0 = kLeft, .x1 = 150}}, 125),
                                       made.line({{.text = U"14", .x0 = 500, .x1 = 512}}, 125),
                                       made.line({{.text = U"Closing", .x0 = kLeft, .x1 = 512}}, 139)},
                                      100);
    EXPECT_NE(rows.find("Introduction \r\n\\plain\\par\n\\pard\\tx8540 \\sl-280 \\li0 \\ri560 \\f10 \\fs24 Scope \r\n"
                        "\\plain\\tab \\f10 \\fs24 14 \r\n\\plain\\par\n\\pard\\sl-280 "),
              std::string::npos)
        << rows;
    EXPECT_EQ(rows.find("\\plain\\tx"), std::string::npos) << rows;
}

// A paragraph's right indent leaves room for its text where the measurer
// sets it wider than the page (the reader's face is wider than the PDF's):
// as much as it finds, up to a share of the row's width; a paragraph that
// ends at the text's right edge may reach into the page's margin for it,
// one in a table's cell or in another column may not.
TEST(RtfParagraphs, RightIndentLeavesRoomForTheReadersWiderText)
{
    pdfr::pdf_width_getter measurer;
    made_lines made(&measurer);
    const pdfr::TextLine* natural =
        made.line({{.text = U"MMMMMMMM", .x0 = kLeft, .x1 = kLeft, .space_after = false}}, 111);
    const double measured = natural->getWidth();
    ASSERT_GT(measured, 20);
    struct room_case {
        const char* name;
        double drawn;      // the line's width on the page, x its measured width
        double right;      // where the paragraph's text ends
        double margin;     // the page's right margin
        bool inTable;
        double room;       // points the right indent leaves
    };
    const double wide = measured / 1.1;
    const room_case cases[] = {
        {"as wide as measured", 1, 400, 50, false, 0},
        {"drawn wider than measured", 1.2, 400, 50, false, 0},
        {"measured a tenth wider", 1 / 1.1, 400, 50, false, 0.1 * wide},
        {"at most a quarter", 0.75, 400, 50, false, 0.25 * 0.75 * measured},
        {"a hair of room at the text's edge", 1, kRight, 50, false, rtf_page_writer::kWrapSlack},
        {"into the margin at the text's edge", 1 / 1.1, kRight, 50, false, 0.1 * wide + rtf_page_writer::kWrapSlack},
        {"no further than the margin", 1 / 1.1, kRight, 1, false, 1},
        {"not in a table's cell", 1 / 1.1, kRight, 50, true, 0},
    };
    for (const room_case& c : cases) {
        const double width = measured * c.drawn;
        pdfr::TextLine* line =
            made.line({{.text = U"MMMMMMMM", .x0 = c.right - width, .x1 = c.right, .space_after = false}}, 111);
        rtf_page_writer writer;
        writer.setRightMargin(kRight, c.margin);
        std::string out;
        writer.dumpLines(out, 100, kLeft, kLeft, kRight, TagWord{}, {}, {line}, false, c.inTable);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(out, m, std::regex(R"(\\ri(-?\d+) )"))) << c.name << "\n" << out;
        EXPECT_NEAR(std::stoi(m[1]), (kRight - c.right - c.room) * 20, 2) << c.name << "\n" << out;
    }
}

TEST(RtfParagraphs, IndentsOfTheFirstLineAndOfTheParagraph)
{
    made_lines made;
    rtf_page_writer writer;
    // A first line indented 20 points over the lines that follow it.
    const std::string indented =
        lines_of(writer, {row(made, kLeft + 20, 300, 114), row(made, kLeft, 300, 128)}, 100);
    EXPECT_TRUE(indented.starts_with("\\plain\\pard\\sl-280 \\li0 \\ri4800 \\fi400 ")) << indented;
    // A block indented as a whole.
    rtf_page_writer other;
    const std::string block =
        lines_of(other, {row(made, kLeft + 20, 300, 114), row(made, kLeft + 20, 300, 128)}, 100);
    EXPECT_TRUE(block.starts_with("\\plain\\pard\\sl-280 \\li400 \\ri4800 ")) << block;
}

TEST(RtfParagraphs, BulletItemAndOneCharacterLines)
{
    made_lines made;
    rtf_page_writer writer;
    pdfr::TextLine* bullet = made.line({{.text = U"\u2022", .x0 = kLeft, .x1 = 78}, {.text = U"Item", .x0 = 84, .x1 = 120}}, 111);
    std::string out = lines_of(writer, {bullet}, 100);
    // The reader's bullet at the word's size: a larger one takes more room
    // than the glyph it stands for.
    EXPECT_NE(out.find("{\\f0\\fs24 \\bullet }"), std::string::npos) << out;
    EXPECT_EQ(out.find("\u2022"), std::string::npos) << out;
    // A line of one character still ends with a blank, so that the next
    // line of its paragraph does not join it.
    rtf_page_writer second;
    pdfr::TextLine* dash = made.line({{.text = U"-", .x0 = kLeft, .x1 = 78, .space_after = false}}, 111);
    out = lines_of(second, {dash}, 100);
    EXPECT_NE(out.find("\\f10 \\fs24 - \r\n"), std::string::npos) << out;
}

// The reader sets its bullet in a face of its choice, which may draw it
// wider than the glyph it stands for: the right indent leaves the
// difference, or in a narrow column of bullets each bullet wraps its
// closing blank onto a line of its own and the column grows by a line a
// bullet.
TEST(RtfParagraphs, RightIndentLeavesRoomForTheReadersBullet)
{
    struct bullet_case {
        const char* name;
        std::u32string glyph;
        double width;  // the glyph's width on the page
        double room;   // points of room over a letter of that width
    };
    const double reader = 12 * rtf_page_writer::kFlowingBulletHalfPoints / 2 * rtf_page_writer::kBulletAdvance;
    const bullet_case cases[] = {
        {"a bullet narrower than the reader's", U"\u2022", 3, reader - 3},
        {"a bullet as wide as the reader's", U"\u2022", reader, 0},
        {"a letter", U"o", 3, 0},
    };
    for (const bullet_case& c : cases) {
        made_lines made;
        const auto indent = [&](const std::u32string& text) {
            pdfr::TextLine* line =
                made.line({{.text = text, .x0 = 96, .x1 = 96 + c.width, .space_after = false}}, 111);
            rtf_page_writer writer;
            std::string out;
            writer.dumpLines(out, 100, kLeft, kLeft, 118, TagWord{}, {}, {line}, false, false);
            std::smatch m;
            EXPECT_TRUE(std::regex_search(out, m, std::regex(R"(\\ri(-?\d+) )"))) << c.name << "\n" << out;
            return m.empty() ? 0 : std::stoi(m[1]);
        };
        EXPECT_NEAR(indent(U"o") - indent(c.glyph), c.room * 20, 1) << c.name;
    }
}

// A one-character piece keeps its closing blank where the next line of its
// paragraph would join it, but not before a tab that parts it from the
// rest of its row: set wider in the reader's face, the marker and the blank
// push the tab past its stop, and the row's text to the next stop or line.
TEST(RtfParagraphs, MarkerBeforeATabHasNoClosingBlank)
{
    struct marker_case {
        const char* name;
        std::u32string marker;
        bool rowText;          // the row's text follows after a tab
        const char* written;   // the marker as written, to the line's end
    };
    const marker_case cases[] = {
        {"a dash alone", U"-", false, "\\f10 \\fs24 - \r\n"},
        {"a dash before a tab", U"-", true, "\\f10 \\fs24 -\r\n\\plain\\tab "},
        {"a bullet before a tab", U"\u2022", true, "{\\f0\\fs24 \\bullet }\r\n\\plain\\tab "},
    };
    for (const marker_case& c : cases) {
        made_lines made;
        std::vector<pdfr::TextLine*> lines = {
            made.line({{.text = c.marker, .x0 = kLeft, .x1 = 78, .space_after = false}}, 111)};
        if (c.rowText)
            lines.push_back(made.line({{.text = U"Item", .x0 = 96, .x1 = 140}}, 111));
        rtf_page_writer writer;
        const std::string out = lines_of(writer, lines, 100);
        EXPECT_NE(out.find(c.written), std::string::npos) << c.name << "\n" << out;
    }
}

TEST(RtfParagraphs, LineWithoutSizeGetsNoSpacingOrIndents)
{
    made_lines made;
    rtf_page_writer writer;
    pdfr::TextLine* line = row(made, kLeft, 300, 114, U"bb", 0);
    const std::string out = lines_of(writer, {line}, 100);
    EXPECT_TRUE(out.starts_with("\\plain\\pard \\f10 aa bb")) << out;
    EXPECT_EQ(out.find("\\sl"), std::string::npos) << out;
    EXPECT_EQ(out.find("\\li"), std::string::npos) << out;
}

TEST(RtfParagraphs, TinyOneCharacterLinesAreSkipped)
{
    made_lines made;
    rtf_page_writer writer;
    pdfr::TextLine* tiny = made.line({{.text = U"x", .x0 = kLeft, .x1 = kLeft + 0.2, .space_after = false}}, 111);
    EXPECT_EQ(lines_of(writer, {tiny}, 100), "");
    EXPECT_TRUE(writer.paragraphEnded());
}

// ---- regions of columns ---------------------------------------------------------------

// A region of columns made by hand, each column of `rows` lines 14 points
// apart from top.
std::unique_ptr<pdfr::TextRegion> region_of(made_lines& made, int id,
                                            const std::vector<std::pair<double, double>>& columns, int rows,
                                            double top)
{
    auto region = std::make_unique<pdfr::TextRegion>(id);
    for (const auto& [x0, x1] : columns) {
        std::unique_ptr<pdfr::TextColumn> column;
        for (int r = 0; r < rows; ++r) {
            pdfr::TextLine* line = row(made, x0, x1, top + 14 * (r + 1));
            if (column == nullptr)
                column = std::make_unique<pdfr::TextColumn>(line);
            else
                column->addLine(line);
        }
        region->addColumn(std::move(column));
    }
    return region;
}

TEST(RtfColumns, TwoColumnRegionIsASectionOfNewspaperColumns)
{
    made_lines made;
    const auto region = region_of(made, 1, {{kLeft, 290}, {320, kRight}}, 6, 100);
    const pdfr::layout_profile& profile = pdfr::word_layout_profile(false);
    ASSERT_EQ(pdfr::TextPage::getRegionKind(*region, profile), 0) << "the fixture is running text";

    rtf_page_writer writer = writer_after_text();
    writer.setPage(profile, 12, 0);
    std::string out;
    double runningY = 100;
    writer.dumpRegion(out, *region, runningY, kLeft, kRight, TagWord{}, {});
    EXPECT_TRUE(out.starts_with("\\par\n\\sect\\sectd\\sbknone\\cols2\\colno1\\colw4360\\colsr600"
                                "\\colno2\\colw4400\n\\plain\\pard\\sl-280 \\li0 "))
        << out;
    const auto column_break = out.find("\\par\n\\column\n\\plain\\pard\\sl-280 \\li0 ");
    EXPECT_NE(column_break, std::string::npos) << out;
    EXPECT_TRUE(out.ends_with("\r\n\\par\n\\sect\\sectd\\sbknone")) << out;
    EXPECT_DOUBLE_EQ(runningY, 100 + 14 * 6);
    EXPECT_TRUE(writer.sectionOpen());
}

TEST(RtfColumns, OverlappingColumnsGetNoNegativeSpace)
{
    made_lines made;
    const auto region = region_of(made, 1, {{kLeft, 300}, {298, kRight}}, 6, 100);
    const pdfr::layout_profile& profile = pdfr::word_layout_profile(false);
    ASSERT_EQ(pdfr::TextPage::getRegionKind(*region, profile), 0) << "the fixture is running text";
    rtf_page_writer writer;
    writer.setPage(profile, 12, 0);
    std::string out;
    double runningY = 100;
    writer.dumpRegion(out, *region, runningY, kLeft, kRight, TagWord{}, {});
    EXPECT_NE(out.find("\\colno1\\colw4560\\colsr0\\colno2"), std::string::npos) << out;
}

// A column's rows that reach its right edge wrap their last word in a
// reader that sets them a hair wider (figures in narrow columns take two
// lines each): their right indent reaches into part of the space after the
// column, never into the next column.
TEST(RtfColumns, RowsAtAColumnsEdgeReachIntoTheSpaceAfterIt)
{
    struct space_case {
        const char* name;
        double space;  // points between the columns
        int ri;        // the first column's right indent
    };
    const space_case cases[] = {
        {"a wide space", 30, -20},
        {"a narrow space: half of it", 1, -10},
        {"no space", 0, 0},
    };
    for (const space_case& c : cases) {
        made_lines made;
        const auto region = region_of(made, 1, {{kLeft, 290}, {290 + c.space, kRight}}, 6, 100);
        rtf_page_writer writer = writer_after_text();
        writer.setPage(pdfr::word_layout_profile(false), 12, 0);
        std::string out;
        double runningY = 100;
        writer.dumpRegion(out, *region, runningY, kLeft, kRight, TagWord{}, {});
        const auto column_break = out.find("\\column\n");
        ASSERT_NE(column_break, std::string::npos) << c.name << "\n" << out;
        const std::string first = out.substr(0, column_break);
        const std::string second = out.substr(column_break);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(first, m, std::regex(R"(\\ri(-?\d+) )"))) << c.name << "\n" << out;
        EXPECT_EQ(std::stoi(m[1]), c.ri) << c.name << "\n" << out;
        // The last column ends at the text's edge, with no space after it
        // here (no page margin set).
        EXPECT_NE(second.find("\\ri0 "), std::string::npos) << c.name << "\n" << out;
    }
}

// A table right before a section break leaves its section in
// LibreOffice (one that ends the last column goes below the columns, onto
// the next page where they fill this one): a point-high paragraph comes
// between them.
TEST(RtfColumns, SectionAfterATableStartsAfterAParagraph)
{
    struct before_case {
        const char* name;
        bool table;
        bool separated;
    };
    const before_case cases[] = {
        {"after a table", true, true},
        {"after text", false, false},
    };
    for (const before_case& c : cases) {
        made_lines made;
        rtf_page_writer writer = writer_after_text();
        writer.setPage(pdfr::word_layout_profile(true), 12, 0);
        std::string out;
        if (c.table) {
            const auto grid = region_of(made, 1, {{100, 150}, {200, 260}}, 2, 100);
            writer.dumpTable(out, *grid, 100, kLeft, kRight, TagWord{}, {}, true);
        } else {
            writer.dumpLines(out, 100, kLeft, kLeft, kRight, TagWord{}, {}, {row(made, kLeft, 300, 114)}, false,
                             false);
        }
        const auto columns = region_of(made, 2, {{kLeft, 290}, {320, kRight}}, 6, 140);
        double runningY = 130;
        writer.dumpRegion(out, *columns, runningY, kLeft, kRight, TagWord{}, {});
        const auto section = out.find("\\sect\\sectd\\sbknone\\cols2");
        ASSERT_NE(section, std::string::npos) << c.name << "\n" << out;
        const std::string before = out.substr(0, section);
        EXPECT_EQ(before.ends_with("\\row\\pard\n\\plain\\sl-20\\fs2\\par\n"), c.separated) << c.name << "\n" << out;
    }
}

TEST(RtfColumns, DocumentsFirstRegionOpensNoSection)
{
    made_lines made;
    const auto region = region_of(made, 0, {{kLeft, 290}, {320, kRight}}, 6, 100);
    rtf_page_writer writer;
    writer.setPage(pdfr::word_layout_profile(false), 12, 0);
    std::string out;
    double runningY = 100;
    writer.dumpRegion(out, *region, runningY, kLeft, kRight, TagWord{}, {});
    EXPECT_TRUE(out.starts_with("\\cols2\\colno1\\colw4360\\colsr600\\colno2\\colw4400\n\\plain\\pard")) << out;
}

// ---- tables ------------------------------------------------------------------------

// The control words of a table's structure, in order.
std::vector<std::string> structure_of(const std::string& rtf)
{
    std::vector<std::string> found;
    const std::regex word(R"(\\(trowd|cell|row)(?![a-z]))");
    for (auto it = std::sregex_iterator(rtf.begin(), rtf.end(), word); it != std::sregex_iterator(); ++it)
        found.push_back((*it)[1]);
    return found;
}

// Rows are at least as high as their text (an exact height hides a cell's
// words that a reader sets on more lines), cells end in the middle of the
// gap to the next column (a cell ending at its text's edge wraps the text
// a reader sets a little wider), and a table wider than the text's width
// is narrowed to it (else readers add pages).
TEST(RtfTables, RowHeaderStatesHeightLeftAndCellEdges)
{
    struct header_case {
        const char* name;
        double textWidth;
        const char* expected;
    };
    const header_case cases[] = {
        {"fits", kRight - kLeft,
         "\\trowd\\trql\\trgaph0\\trrh298\\trleft560\n\\clvertalb\n\\cellx2060\n\\clvertalb\n\\cellx3760\n\\intbl\n"},
        {"narrowed to 94 pt", 94,
         "\\trowd\\trql\\trgaph0\\trrh298\\trleft280\n\\clvertalb\n\\cellx1030\n\\clvertalb\n\\cellx1880\n\\intbl\n"},
    };
    made_lines made;
    const auto region = region_of(made, 2, {{100, 150}, {200, 260}}, 1, 100);
    for (const header_case& c : cases) {
        std::string out;
        rtf_page_writer::dumpRowHeader(out, kLeft, *region, 15, c.textWidth);
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

TEST(RtfTables, GridWithAnEmptyCellInItsSecondRow)
{
    made_lines made;
    // Three columns; the second row has text in the last two only.
    auto region = std::make_unique<pdfr::TextRegion>(3);
    const std::pair<double, double> xs[] = {{kLeft, 120}, {200, 260}, {300, 360}};
    for (int c = 0; c < 3; ++c) {
        auto column = std::make_unique<pdfr::TextColumn>(row(made, xs[c].first, xs[c].second, 112, U"bb", 10));
        if (c > 0)
            column->addLine(row(made, xs[c].first, xs[c].second, 126, U"bb", 10));
        region->addColumn(std::move(column));
    }
    rtf_page_writer writer;
    writer.setPage(pdfr::word_layout_profile(true), 10, 0);
    std::string out;
    writer.dumpTable(out, *region, 100, kLeft, kRight, TagWord{}, {}, true);
    const std::vector<std::string> expected = {"trowd", "cell", "cell", "cell", "row",
                                               "trowd", "cell", "cell", "cell", "row"};
    EXPECT_EQ(structure_of(out), expected) << out;
    EXPECT_TRUE(out.starts_with("\\trowd\\trql\\trgaph0\\trrh238\\trleft0\n")) << out;
    EXPECT_NE(out.find("\\row\n\\trowd\\trql\\trgaph0\\trrh278\\trleft0\n"), std::string::npos) << out;
    // Each cell's text is indented from its cell's left edge, the middle of
    // the gap after the previous column.
    EXPECT_NE(out.find("\\pard\\intbl \\li800 \\ri400 "), std::string::npos) << out;
    EXPECT_NE(out.find("\\pard\\intbl \\li400 \\ri0 "), std::string::npos) << out;
    EXPECT_NE(out.find("\\intbl\n\\cell\n\\plain\\pard\\intbl \\sl-200 \\li800 "), std::string::npos) << out;
    EXPECT_TRUE(out.ends_with("\\cell\n\\row\\pard\n")) << out;
    EXPECT_TRUE(writer.paragraphEnded());
}

// Rows far apart: the row's height stands for the gap, and the cell's first
// line takes its own height as its spacing; empty paragraphs or a spacing
// of the whole gap in the cell would make the row higher by the gap again.
TEST(RtfTables, RowsFarApartHoldNoEmptyParagraphs)
{
    made_lines made;
    auto region = std::make_unique<pdfr::TextRegion>(3);
    const std::pair<double, double> xs[] = {{kLeft, 120}, {200, 260}};
    for (const auto& [x0, x1] : xs) {
        auto column = std::make_unique<pdfr::TextColumn>(row(made, x0, x1, 112, U"bb", 10));
        column->addLine(row(made, x0, x1, 142, U"bb", 10));
        region->addColumn(std::move(column));
    }
    rtf_page_writer writer;
    writer.setPage(pdfr::word_layout_profile(true), 10, 0);
    std::string out;
    writer.dumpTable(out, *region, 100, kLeft, kRight, TagWord{}, {}, true);
    const auto second = out.find("\\row\n\\trowd");
    ASSERT_NE(second, std::string::npos) << out;
    const std::string rest = out.substr(second);
    EXPECT_TRUE(rest.starts_with("\\row\n\\trowd\\trql\\trgaph0\\trrh597\\")) << rest;
    EXPECT_FALSE(std::regex_search(rest, std::regex(R"(\\par(?![a-z]))"))) << rest;
    EXPECT_NE(out.find("\\intbl\n\\plain\\pard\\intbl \\sl-200 ", second), std::string::npos) << out.substr(second);
}

TEST(RtfTables, TopLineOutsideTheFirstColumnLeavesItsCellEmpty)
{
    made_lines made;
    // The right column's line stands higher than the left one's.
    auto region = std::make_unique<pdfr::TextRegion>(3);
    region->addColumn(std::make_unique<pdfr::TextColumn>(row(made, kLeft, 120, 126, U"bb", 10)));
    region->addColumn(std::make_unique<pdfr::TextColumn>(row(made, 200, 260, 112, U"bb", 10)));
    rtf_page_writer writer;
    writer.setPage(pdfr::word_layout_profile(true), 10, 0);
    std::string out;
    writer.dumpTable(out, *region, 100, kLeft, kRight, TagWord{}, {}, true);
    const std::vector<std::string> expected = {"trowd", "cell", "cell", "row", "trowd", "cell", "cell", "row"};
    EXPECT_EQ(structure_of(out), expected) << out;
    EXPECT_NE(out.find("\\intbl\n\\cell\n\\plain\\pard\\intbl "), std::string::npos)
        << "the row's first cell is empty\n" << out;
}

// A line of the column to the right a line lower than the left one's
// starts a new row (a caption and a header word under it); set half a
// line lower (beside a cell of two lines) it stays in the row.
TEST(RtfTables, ALineAStepLowerInTheNextColumnStartsARow)
{
    struct step_case {
        const char* name;
        double right_bottom;  // the left line's box ends at 112; size 10
        std::vector<std::string> expected;
    };
    const step_case cases[] = {
        {"half a line lower", 118, {"trowd", "cell", "cell", "row"}},
        {"a line lower", 124, {"trowd", "cell", "cell", "row", "trowd", "cell", "cell", "row"}},
    };
    for (const step_case& c : cases) {
        SCOPED_TRACE(c.name);
        made_lines made;
        auto region = std::make_unique<pdfr::TextRegion>(3);
        region->addColumn(std::make_unique<pdfr::TextColumn>(row(made, kLeft, 120, 112, U"bb", 10)));
        region->addColumn(std::make_unique<pdfr::TextColumn>(row(made, 200, 260, c.right_bottom, U"bb", 10)));
        rtf_page_writer writer;
        writer.setPage(pdfr::word_layout_profile(true), 10, 0);
        std::string out;
        writer.dumpTable(out, *region, 100, kLeft, kRight, TagWord{}, {}, true);
        EXPECT_EQ(structure_of(out), c.expected) << out;
    }
}

// Cells are numbered as the other products' grids: a line under a body
// row's first cell, alone on its row and closer than a row step, goes to
// that cell when it reads as the cell's wrapped rest (lowercase); a note
// that starts with a capital is a row of its own.
TEST(RtfTables, AWrappedLineUnderABodyCellStaysInItsCell)
{
    struct wrap_case {
        const char* name;
        std::u32string under;
        std::size_t rows;
    };
    const wrap_case cases[] = {{"the cell's wrapped rest", U"north", 5}, {"a note of its own", U"Note", 6}};
    for (const wrap_case& c : cases) {
        SCOPED_TRACE(c.name);
        made_lines made;
        auto region = std::make_unique<pdfr::TextRegion>(3);
        const std::pair<double, double> xs[] = {{kLeft, 120}, {200, 260}, {300, 360}};
        // Rows 14 points apart, the third 24 under the second: the line
        // under the second row's first cell lies 10 points under it.
        const double bottoms[] = {112, 126, 150, 164, 178};
        for (int k = 0; k < 3; ++k) {
            auto column = std::make_unique<pdfr::TextColumn>(row(made, xs[k].first, xs[k].second, bottoms[0], U"bb", 10));
            for (std::size_t r = 1; r < std::size(bottoms); ++r) {
                column->addLine(row(made, xs[k].first, xs[k].second, bottoms[r], U"bb", 10));
                if (k == 0 && r == 1)
                    column->addLine(made.line({{.text = c.under, .x0 = kLeft, .x1 = 110, .size = 10}}, 136 - 2.5));
            }
            region->addColumn(std::move(column));
        }
        rtf_page_writer writer;
        writer.setPage(pdfr::word_layout_profile(true), 10, 0);
        std::string out;
        writer.dumpTable(out, *region, 100, kLeft, kRight, TagWord{}, {}, true);
        const auto structure = structure_of(out);
        EXPECT_EQ(static_cast<std::size_t>(std::count(structure.begin(), structure.end(), "row")), c.rows) << out;
    }
}

TEST(RtfTables, TablesOneAfterTheOtherStayApart)
{
    made_lines made;
    const auto region = region_of(made, 1, {{100, 150}, {200, 260}}, 2, 100);
    rtf_page_writer writer;
    writer.setPage(pdfr::word_layout_profile(true), 12, 0);
    std::string out;
    writer.dumpTable(out, *region, 100, kLeft, kRight, TagWord{}, {}, true);
    writer.dumpTable(out, *region, 128, kLeft, kRight, TagWord{}, {}, true);
    // Apart by a paragraph that takes no line of the text's size: a page
    // of tables split into several would overflow by those lines.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, std::regex(R"(\\row\\pard\n([^\n]*)\\par\n\\trowd)"))) << out;
    const std::string separator = m[1];
    std::smatch spacing;
    ASSERT_TRUE(std::regex_search(separator, spacing, std::regex(R"(\\sl-(\d+))"))) << separator;
    EXPECT_LE(std::stoi(spacing[1]), 20) << separator;
    std::smatch size;
    ASSERT_TRUE(std::regex_search(separator, size, std::regex(R"(\\fs(\d+))"))) << separator;
    EXPECT_LE(std::stoi(size[1]), 2) << separator;
}

TEST(RtfTables, FirstRowFarBelowTheTextAbove)
{
    made_lines made;
    const auto region = region_of(made, 1, {{100, 150}, {200, 260}}, 1, 100);
    rtf_page_writer writer = writer_after_text();
    writer.setPage(pdfr::word_layout_profile(true), 10, 0);
    std::string out;
    // 10-point rows, the first 40 points below the text above.
    const auto small = std::make_unique<pdfr::TextRegion>(1);
    auto left = std::make_unique<pdfr::TextColumn>(row(made, 100, 150, 140, U"bb", 10));
    auto right = std::make_unique<pdfr::TextColumn>(row(made, 200, 260, 140, U"bb", 10));
    small->addColumn(std::move(left));
    small->addColumn(std::move(right));
    writer.dumpTable(out, *small, 100, kLeft, kRight, TagWord{}, {}, true);
    EXPECT_TRUE(out.starts_with("\\par\n\\sl-260\\fs26\\par\\sl-240\\fs24\\par\\pard"
                                "\\trowd\\trql\\trgaph0\\trrh298\\trleft560\n"))
        << out;
}

TEST(RtfTables, GridNotMarkedAsATableIsParagraphs)
{
    made_lines made;
    const auto region = region_of(made, 1, {{100, 150}, {200, 260}}, 3, 100);
    rtf_page_writer writer;
    writer.setPage(pdfr::word_layout_profile(false), 12, 0);
    std::string out;
    writer.dumpTable(out, *region, 100, kLeft, kRight, TagWord{}, {}, false);
    EXPECT_EQ(out.find("\\trowd"), std::string::npos) << out;
    EXPECT_EQ(out.find("\\cell"), std::string::npos) << out;
    EXPECT_NE(out.find("\\tab "), std::string::npos) << "the columns' pieces of one row\n" << out;
}

}  // namespace
