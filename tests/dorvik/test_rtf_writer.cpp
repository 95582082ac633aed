// The RTF writer's pieces and their exact bytes: numbers, the colour table,
// the run format, characters, hyperlink targets, a line's runs, frames and
// text boxes, margins, the document's frame and the page picture.
#include "rtf_lines.h"

#include "RtfOutputDev.h"
#include "dvk_conv.h"
#include "rtf_page.h"
#include "rtf_runs.h"

#include "pdf_wdth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using rtf_test::made_lines;
using rtf_test::uri_action;
using rtf_test::word_desc;

// ---- numbers ------------------------------------------------------------------

TEST(RtfNumbers, TruncateTowardZeroAndStayInRange)
{
    const std::pair<double, int> cases[] = {
        {12.99, 12},
        {-12.99, -12},
        {0.5, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), 0},
        {1e300, 1000000000},
        {-1e300, -1000000000},
    };
    for (const auto& [value, written] : cases)
        EXPECT_EQ(rtf_int(value), written) << value;
    EXPECT_EQ(rtf_twips(72.04), 1440);
    EXPECT_EQ(rtf_twips(-0.07), -1);
}

// ---- colours ------------------------------------------------------------------

TEST(RtfColours, CubeAndItsTable)
{
    const rtf_colour_list cube = rtf_colour_cube();
    ASSERT_EQ(cube.size(), 216u);
    EXPECT_EQ(cube.front(), (rtf_colour{0, 0, 0}));
    EXPECT_EQ(cube[1], (rtf_colour{0, 0, 50}));
    EXPECT_EQ(cube[6], (rtf_colour{0, 50, 0}));
    EXPECT_EQ(cube.back(), (rtf_colour{250, 250, 250}));
    const std::string table = rtf_colour_table(cube);
    EXPECT_TRUE(table.starts_with("{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue50;")) << table;
    EXPECT_TRUE(table.ends_with("\\red250\\green250\\blue250;}\r\n")) << table;
    EXPECT_EQ(rtf_colour_table({}), "{\\colortbl;}\r\n");
}

TEST(RtfColours, IndexOfAFillColour)
{
    const rtf_colour_list cube = rtf_colour_cube();
    struct colour_case {
        int red, green, blue;
        int index;
    };
    const colour_case cases[] = {
        {0, 0, 0, 0},                 // black is the reader's automatic colour
        {255, 0, 0, 1 + 36 * 5},      // (250, 0, 0)
        {257, 257, 257, 216},
        {0, 0, 120, 3},               // no entry within 1: the lower neighbour (100)
        {0, 0, 149, 4},               // 150 within 1
        {0, 0, 1, 1},                 // near black: the table's own black, not automatic
        {0, 0, 60, 2},                // the first entry within 49 is (0, 0, 50)
        {40, 90, 0, 7},               // (0, 50, 0) comes before (50, 100, 0)
    };
    for (const colour_case& c : cases)
        EXPECT_EQ(rtf_colour_index(c.red, c.green, c.blue, cube), c.index) << c.red << "," << c.green << "," << c.blue;
    EXPECT_EQ(rtf_colour_index(255, 0, 0, {}), 0);
    EXPECT_EQ(rtf_colour_index(60, 60, 60, {{0, 0, 0}, {300, 300, 300}}), 0);
}

// ---- the run format -------------------------------------------------------------

TEST(RtfTagWord, StatesOnlyWhatChanges)
{
    made_lines made;
    const pdfr::TextLine* line = made.line({
        {.text = U"regular", .x0 = 72, .x1 = 120, .size = 10},
        {.text = U"bold", .x0 = 124, .x1 = 160, .size = 14, .bold = true},
        {.text = U"italic", .x0 = 164, .x1 = 200, .size = 14, .font = "f20", .italic = true},
        {.text = U"up", .x0 = 204, .x1 = 220, .size = 14, .font = "f20", .italic = true, .up = 3},
        {.text = U"plain", .x0 = 224, .x1 = 260, .size = 10.7, .font = "f20"},
    });
    const pdfr::TextWord* w = line->words;
    TagWord tag;
    EXPECT_EQ(tag.getTagWord(w, 0), "\\f10 \\fs20 ");
    EXPECT_EQ(tag.getTagWord(w->next, 0), "\\b \\fs28 ");
    EXPECT_EQ(tag.getTagWord(w->next->next, 181), "\\b0\\i \\f20 \\cf181 ");
    // Raised 3 points: six half points.
    EXPECT_EQ(tag.getTagWord(w->next->next->next, 181), "\\up6 ");
    EXPECT_EQ(tag.getTagWord(w->next->next->next->next, 0), "\\i0 \\up0 \\fs21 \\cf0 ");
    // Without a word, the whole state is restated.
    tag.set(w->next, 7);
    EXPECT_EQ(tag.getTagWord(nullptr, 0), "\\b \\f10 \\fs28 \\cf7 ");
    tag.set(nullptr, 0);
    EXPECT_EQ(tag.getTagWord(nullptr, 0), "\\cf0 ");
}

TEST(RtfTagWord, SizeThatIsNoNumberWritesZero)
{
    made_lines made;
    const pdfr::TextLine* line =
        made.line({{.text = U"x", .x0 = 72, .x1 = 80, .size = std::numeric_limits<double>::quiet_NaN()}});
    TagWord tag;
    EXPECT_EQ(tag.getTagWord(line->words, 0), "\\f10 ");
    EXPECT_EQ(rtf_half_points(std::numeric_limits<double>::infinity()), 0);
}

// ---- characters -------------------------------------------------------------------

TEST(RtfCharacters, EachCodeItsForm)
{
    struct char_case {
        std::u32string codes;
        std::string rtf;
    };
    const char_case cases[] = {
        {U"a{b}\\c", "a\\{b\\}\\\\c"},
        // Every byte from 0x80 up as an escape: the file stays 7-bit, so no
        // reader takes it for text of another code page (or for no RTF at
        // all under a ".doc" name).
        {U"caf\u00e9 \u00a3", "caf\\'e9 \\'a3"},
        {U"\u00a0\u00a7\u00a8\u00a9\u00b1\u00b7\u00bf", "\\'a0\\'a7\\'a8\\'a9\\'b1\\'b7\\'bf"},
        {U"\u00c0\u00d7\u00df\u00e9\u00f7\u00ff", "\\'c0\\'d7\\'df\\'e9\\'f7\\'ff"},
        // The code page's signs beyond 255 by their byte; C1 controls that
        // it leaves unassigned mean nothing.
        {U"\u20ac\u2026\u2022\u2014\u2122\u0152\u0178", "\\'80\\'85\\'95\\'97\\'99\\'8c\\'9f"},
        {U"\u0081\u008d\u008f\u0090\u009d", ""},
        {U"\u0080\u0099", "\\'80\\'99"},
        // Typographic forms in plain spelling.
        {U"\u2013\u2018\u2019\u201c\u201d\ufb00\ufb01\ufb03", "-''\"\"fffiffi"},
        // Codes some fonts use for ligatures and figures.
        {{9, 11, 12, 14, 24, 15, 16, 20, 28}, " fffiffi1,-19"},
        // Controls with no meaning here and DEL are left out.
        {{0, 1, 8, 10, 13, 29, 31, 127, 'x'}, "x"},
        // Symbol letters as SYMBOL fields, condensed on the symbol only.
        {U"\u03b1", "{\\expndtw-14\\f0 {\\field{\\*\\fldinst SYMBOL 97 \\\\f Symbol }}}"},
        {U"\u2126", "{\\expndtw-14\\f0 {\\field{\\*\\fldinst SYMBOL 87 \\\\f Symbol }}}"},
        // Symbol's 180 is the multiplication sign: minus-or-plus has no
        // Symbol code.
        {U"\u2213", "{\\f63 \\u8723\\'3f}"},
        {U"\u00b1", "\\'b1"},
        {U"\u2265", "{\\expndtw-14\\f0 {\\field{\\*\\fldinst SYMBOL 179 \\\\f Symbol }}}"},
        {U"\u2215", "{\\expndtw-14\\f0 {\\field{\\*\\fldinst SYMBOL 47 \\\\f Symbol }}}"},
        {U"\u4e2d", "{\\f63 \\u20013\\'3f}"},
        // Beyond U+FFFF: the two UTF-16 halves.
        {U"\U0001F600", "{\\f63 \\u55357\\'3f\\u56832\\'3f}"},
    };
    for (const char_case& c : cases) {
        std::string out;
        for (const char32_t code : c.codes)
            rtf_page_writer::dumpChar(out, code);
        EXPECT_EQ(out, c.rtf) << out;
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; }))
            << out;
    }
}

TEST(RtfCharacters, SymbolTableAnswersTheLowestCode)
{
    EXPECT_EQ(symbol_font_codes[97], 945u);
    EXPECT_EQ(symbol_font_codes[245], 8993u);
    EXPECT_EQ(symbol_code_of(966), 102);   // listed at 102 and 106
    EXPECT_EQ(symbol_code_of(8729), 183);  // at 183 and 215
    EXPECT_EQ(symbol_code_of(376), 0);     // only at 32, which is never answered
    // Codes whose glyph is another sign than their listed value.
    EXPECT_EQ(symbol_code_of(8723), 0);    // 91 is a bracket, 180 the multiplication sign
    EXPECT_EQ(symbol_code_of(0), 0);
    EXPECT_EQ(symbol_code_of('a'), 0);
}

TEST(RtfLinks, TargetIsEscapedForTheFieldInstruction)
{
    const std::pair<const char*, const char*> cases[] = {
        {"http://example.org/a?b=c&d=e#f", "http://example.org/a?b=c&d=e#f"},
        {"http://x/{y}\\z", "http://x/\\{y\\}\\\\z"},
        {"http://x/a b\"c", "http://x/a%20b%22c"},
        {"http://x/caf\xc3\xa9\t", "http://x/caf%C3%A9%09"},
    };
    for (const auto& [uri, written] : cases)
        EXPECT_EQ(rtf_field_target(uri), written);
}

// ---- a line's runs ---------------------------------------------------------------

std::string runs_of(const pdfr::TextLine& line, bool bullet = false, const rtf_colour_list& colours = rtf_colour_cube())
{
    std::string out;
    rtf_link link;
    rtf_page_writer::dumpLine(out, TagWord{}, colours, bullet, link, line);
    EXPECT_FALSE(bullet) << "the bullet request is taken";
    rtf_close_link(out, link);
    return out;
}

TEST(RtfLine, WordsAndTheirBlanks)
{
    made_lines made;
    EXPECT_EQ(runs_of(*made.line({{.text = U"Hello", .x0 = 72, .x1 = 100},
                                  {.text = U"world", .x0 = 104, .x1 = 130, .space_after = false}})),
              "\\f10 \\fs24 Hello world ");
    // The blank before a word takes that word's format.
    EXPECT_EQ(runs_of(*made.line({{.text = U"a", .x0 = 72, .x1 = 80, .size = 10},
                                  {.text = U"B", .x0 = 84, .x1 = 92, .size = 14, .bold = true},
                                  {.text = U"c", .x0 = 96, .x1 = 104, .space_after = false, .size = 10}})),
              "\\f10 \\fs20 a\\b \\fs28  B\\b0 \\fs20  c ");
    // Words that touch have no blank between them; a one-character line
    // gets no closing blank, a line ending in a blank no second one.
    EXPECT_EQ(runs_of(*made.line({{.text = U"ab", .x0 = 72, .x1 = 80, .space_after = false},
                                  {.text = U"cd", .x0 = 80, .x1 = 88, .space_after = false}})),
              "\\f10 \\fs24 abcd ");
    EXPECT_EQ(runs_of(*made.line({{.text = U"x", .x0 = 72, .x1 = 80, .space_after = false}})), "\\f10 \\fs24 x");
    EXPECT_EQ(runs_of(*made.line({{.text = U"end", .x0 = 72, .x1 = 90}})), "\\f10 \\fs24 end ");
    // Code 2 is a marker, not text.
    EXPECT_EQ(runs_of(*made.line({{.text = {'a', 2, 'b'}, .x0 = 72, .x1 = 90, .space_after = false}})),
              "\\f10 \\fs24 ab ");
    EXPECT_EQ(runs_of(*made.line({})), "");
}

TEST(RtfLine, HighBytesOfASymbolRunGoInTheDefaultFont)
{
    made_lines made;
    // "×" (U+00D7) in a Symbol-face word: as byte 0xD7 under the symbol
    // charset readers would draw the Symbol font's dot; its blanks would
    // read back as U+F020.
    EXPECT_EQ(runs_of(*made.line({{.text = U"2\u00d73", .x0 = 72, .x1 = 90, .space_after = false, .font = "f40"}})),
              "\\f40 \\fs24 2{\\f0 \\'d7}3{\\f0  }");
    EXPECT_EQ(runs_of(*made.line({{.text = U"a", .x0 = 72, .x1 = 80, .font = "f40"},
                                  {.text = U"b", .x0 = 84, .x1 = 90, .space_after = false}})),
              "\\f40 \\fs24 a\\f10  b ");
    EXPECT_EQ(runs_of(*made.line({{.text = U"2\u00d73", .x0 = 72, .x1 = 90, .space_after = false}})),
              "\\f10 \\fs24 2\\'d73 ");
}

TEST(RtfLine, ColourAndUnderline)
{
    made_lines made;
    EXPECT_EQ(runs_of(*made.line({{.text = U"red", .x0 = 72, .x1 = 90, .red = 257},
                                  {.text = U"ul", .x0 = 94, .x1 = 110, .space_after = false, .underlined = true}})),
              "\\f10 \\fs24 \\cf181 red\\cf0 {\\ul  }{\\ul u}{\\ul l} ");
}

TEST(RtfLine, HyperlinkFieldsAroundLinkedWords)
{
    made_lines made;
    const auto first = uri_action("http://example.org/a");
    const auto second = uri_action("http://example.org/b");
    const pdfr::TextLine* line = made.line({
        {.text = U"see", .x0 = 72, .x1 = 90},
        {.text = U"click", .x0 = 94, .x1 = 120, .bold = true, .link = first.get()},
        {.text = U"here", .x0 = 124, .x1 = 150, .bold = true, .link = first.get()},
        {.text = U"there", .x0 = 154, .x1 = 180, .link = second.get()},
        {.text = U"now", .x0 = 184, .x1 = 200, .space_after = false},
    });
    // Each field restores, when it closes, the format in force when it
    // opened: "now" is stated against "see", not against "there".
    EXPECT_EQ(runs_of(*line),
              "\\f10 \\fs24 see"
              "{\\field{\\*\\fldinst {HYPERLINK \"http://example.org/a\"}}\n{\\fldrslt{"
              "\\b  click here"
              "\n}}}"
              "{\\field{\\*\\fldinst {HYPERLINK \"http://example.org/b\"}}\n{\\fldrslt{"
              " there"
              "\n}}}"
              " now ");
    // A link open at the end of the line stays open for the writer to close.
    std::string out;
    rtf_link link;
    bool bullet = false;
    rtf_page_writer::dumpLine(out, TagWord{}, rtf_colour_cube(), bullet, link,
                              *made.line({{.text = U"go", .x0 = 72, .x1 = 90, .link = first.get()}}));
    EXPECT_TRUE(link.open);
    EXPECT_EQ(link.target, "http://example.org/a");
}

TEST(RtfLine, BulletOnlyForASingleBulletCharacter)
{
    made_lines made;
    const auto target = uri_action("http://example.org/");
    const pdfr::TextLine* item = made.line({{.text = U"\u2022", .x0 = 72, .x1 = 78},
                                            {.text = U"Item", .x0 = 90, .x1 = 120, .space_after = false,
                                             .link = target.get()}});
    EXPECT_TRUE(rtf_page_writer::startsWithBullet(*item));
    // The bullet replaces its glyph; the word after it keeps its link and
    // its format.
    EXPECT_EQ(runs_of(*item, true),
              "{\\f0\\fs36 \\bullet }"
              "{\\field{\\*\\fldinst {HYPERLINK \"http://example.org/\"}}\n{\\fldrslt{"
              "\\f10 \\fs24  Item \n}}}");
    const pdfr::TextLine* red = made.line({{.text = U"\u00b7", .x0 = 72, .x1 = 78, .size = 10, .red = 257},
                                           {.text = U"x", .x0 = 90, .x1 = 96, .space_after = false, .size = 10}});
    EXPECT_EQ(runs_of(*red, true), "{\\cf181 \\f0\\fs30 \\bullet }\\f10 \\fs20  x ");

    // Words that merely start with a bullet code keep their letter.
    for (const std::u32string& word : {std::u32string(U"\u00d8resund"), std::u32string(U"\u00a5100"),
                                       std::u32string(U"\u2022\u2022")}) {
        const pdfr::TextLine* line = made.line({{.text = word, .x0 = 72, .x1 = 120, .space_after = false}});
        EXPECT_FALSE(rtf_page_writer::startsWithBullet(*line));
    }
}

TEST(RtfLine, SpacingCorrectionFollowsTheMeasuredWidth)
{
    pdfr::pdf_width_getter measurer;
    made_lines made(&measurer);
    const auto line_of_width = [&made](double width, double size) {
        return made.line({{.text = U"Correction", .x0 = 72, .x1 = 72 + width, .space_after = false, .size = size}});
    };
    const auto expansion = [](const pdfr::TextLine* line) {
        const std::string text = rtf_page_writer::spacingCorrectionOf(*line);
        EXPECT_TRUE(text.starts_with("\\expndtw") && text.ends_with(" ")) << text;
        return std::stoi(text.substr(8));
    };
    const pdfr::TextLine* natural = line_of_width(0, 12);
    const double measured = natural->getWidth();
    ASSERT_GT(measured, 20);
    // As wide as the reader's face sets it: next to no correction; a line
    // drawn wider is widened, one drawn narrower condensed.
    EXPECT_NEAR(expansion(line_of_width(measured * 1.02, 12)), 0, 1);
    EXPECT_GT(expansion(line_of_width(measured * 1.5, 12)), 0);
    EXPECT_LT(expansion(line_of_width(measured * 0.7, 12)), 0);
    // Never condensed by more than a small share of the size per
    // character, however narrow the line was drawn.
    const int limit = static_cast<int>(-rtf_page_writer::kMaxCondense * 12 * 20);
    EXPECT_EQ(expansion(line_of_width(measured * 0.3, 12)), limit);
    EXPECT_GE(expansion(line_of_width(measured * 0.9, 12)), limit);
    // A line of no size, or no number, gets none.
    EXPECT_EQ(rtf_page_writer::spacingCorrectionOf(*line_of_width(100, 0)), "");
    EXPECT_EQ(rtf_page_writer::spacingCorrectionOf(
                  *line_of_width(100, std::numeric_limits<double>::quiet_NaN())),
              "");
}

// The correction only where the measured widths are the reader's: a word
// whose PDF font is unknown, or whose face the measurer sets in a
// substitute of other widths (Garamond in DejaVu Serif), gets none.
TEST(RtfLine, NoSpacingCorrectionFromUnknownWidths)
{
    pdfr::pdf_width_getter measurer;
    made_lines made(&measurer);
    for (const char* face : {"Arial", "Garamond", "Times New Roman"}) {
        pdfr::TextLine* line =
            made.line({{.text = U"Condensed", .x0 = 72, .x1 = 80, .space_after = false, .size = 12}});
        line->words->faceName = face;
        EXPECT_FALSE(rtf_page_writer::measuredInItsFace(*line->words)) << face << ": no PDF font";
        EXPECT_EQ(rtf_page_writer::spacingCorrection(*line), "") << face;
        EXPECT_NE(rtf_page_writer::spacingCorrectionOf(*line), "") << face;
    }
}

// A fixed-pitch face written as Courier New sets every character one
// advance wide, whichever the PDF's design: its measured widths are the
// reader's, but for characters the code page lacks (set in another face).
TEST(RtfLine, AnyFixedPitchFontIsMeasuredInCourierNew)
{
    const std::string family = pdfr::pdf_width_getter::family_of("Courier New");
    if (family != "Liberation Mono" && family != "Courier New" && family != "Cousine")
        GTEST_SKIP() << "no family of Courier New's widths installed";
    pdfr::pdf_width_getter measurer;
    made_lines made(&measurer);
    struct fixed_case {
        std::u32string text;
        bool measured;
    };
    for (const fixed_case& c : {fixed_case{U"primes", true}, fixed_case{U"x=\u00e9", true},
                                fixed_case{U"\u682a\u5f0f", false}}) {
        pdfr::TextLine* line = made.line({{.text = c.text, .x0 = 72, .x1 = 100, .space_after = false, .font = "f30"}});
        line->words->faceName = "Courier New";
        EXPECT_EQ(rtf_page_writer::measuredInItsFace(*line->words), c.measured) << c.measured;
    }
}

TEST(RtfLine, ShortLinesOfSmallTypeAreCappedAtTwoAndAHalf)
{
    pdfr::pdf_width_getter measurer;
    made_lines made(&measurer);
    // A two-character line in 8-point type drawn over 200 points: the
    // correction is capped at 2.5, written a quarter as strong x 5; drawn
    // over half a point, it is condensed by the general limit only, its
    // letters set as narrow as they go.
    const pdfr::TextLine* sparse =
        made.line({{.text = U"ab", .x0 = 72, .x1 = 272, .space_after = false, .size = 8}});
    EXPECT_EQ(rtf_page_writer::spacingCorrectionOf(*sparse), "\\expndtw3 ");
    const pdfr::TextLine* dense =
        made.line({{.text = U"ab", .x0 = 72, .x1 = 72.5, .space_after = false, .size = 8}});
    EXPECT_EQ(rtf_page_writer::spacingCorrectionOf(*dense), "\\expndtw-4 \\charscalex50 ");
}

// Beyond the condensing limit the letters are set narrower, as much as
// the line on the page is narrower than its text condensed to the limit in
// the reader's face (the blank the measurer counts after it left out),
// never below half their width; a line condensed within the limit keeps
// its letters.
TEST(RtfLine, LettersNarrowedWhereCondensingFallsShort)
{
    pdfr::pdf_width_getter measurer;
    made_lines made(&measurer);
    const auto line_of_width = [&made](double width) {
        return made.line({{.text = U"Condensed", .x0 = 72, .x1 = 72 + width, .space_after = false, .size = 10}});
    };
    const pdfr::TextLine* natural = line_of_width(0);
    measurer.set_font(natural->words->faceName, 192, false, false);
    const double blank = measurer.get_width(" ") * 10 / 192 * 72;
    const double text = natural->getWidth() - blank;
    ASSERT_GT(text, 20);
    struct narrow_case {
        double share;   // of the text's width
        bool narrowed;
    };
    for (const narrow_case& c : {narrow_case{1.0, false}, narrow_case{0.97, false}, narrow_case{0.8, true},
                                 narrow_case{0.6, true}, narrow_case{0.2, true}}) {
        const pdfr::TextLine* line = line_of_width(text * c.share);
        int twips = 0;
        int scale = 0;
        ASSERT_TRUE(rtf_page_writer::spacingCorrectionTwipsOf(*line, twips, &scale)) << c.share;
        EXPECT_EQ(scale < rtf_page_writer::kFullScale, c.narrowed) << c.share << ": " << scale;
        EXPECT_GE(scale, rtf_page_writer::kMinScale) << c.share;
        const std::string written = rtf_page_writer::spacingCorrectionOf(*line);
        EXPECT_EQ(written.find("\\charscalex") != std::string::npos, c.narrowed) << c.share << ": " << written;
        if (c.narrowed && scale > rtf_page_writer::kMinScale) {
            // The reader's text as wide as the line on the page, within a
            // per cent of its letters.
            const double reader = text * rtf_page_writer::kMeasureSlack * scale / 100 + line->len * twips / 20.0;
            EXPECT_NEAR(reader, line->xMax - line->xMin, text / 100) << c.share;
        }
    }
}

// ---- frames and text boxes -------------------------------------------------------

TEST(RtfFrames, FrameOfAHorizontalLine)
{
    made_lines made;
    pdfr::TextLine* line = made.line({{.text = U"frame", .x0 = 72, .x1 = 272}});
    line->yMin = 700;
    line->yMax = 714;
    std::string out;
    rtf_page_writer::dumpFrame(out, *line, 612);
    EXPECT_EQ(out, "{\\phpg\\posx1440\\pvpg\\posy14000\\absw4200\\absh280 \\li-5\\ri-15 ");
    // Never wider than the page.
    line->xMax = 72 + 600;
    out.clear();
    rtf_page_writer::dumpFrame(out, *line, 612);
    EXPECT_EQ(out, "{\\phpg\\posx1440\\pvpg\\posy14000\\absw12240\\absh280 \\li-5\\ri-15 ");
}

// With a measurer, a frame starts above the line's baseline by the line's
// ascent in the reader's faces (the face's ascent and the leading above
// it, at the size written): the largest of its runs', a raised run's
// raised as written, the bullet's in the default face at its size; a line
// of the page's first word's baseline, not a script's.
TEST(RtfFrames, FrameStartsAboveTheBaselineByTheReadersAscent)
{
    pdfr::pdf_width_getter measurer;
    made_lines made(&measurer);
    const auto em = [&](const std::string& face) {
        measurer.set_font(face, 10, false, false);
        return measurer.get_ascent() + measurer.get_leading();
    };
    const double arial = em("Arial");
    const double fallback = em(rtf_page_writer::kDefaultFace);
    ASSERT_GT(arial, 0.8);  // Arial's metrics: 0.905 em and 0.033 em of leading
    ASSERT_GT(fallback, 0.8);

    struct frame_case {
        const char* name;
        std::vector<rtf_test::word_desc> words;
        double ascent;  // points above the baseline
    };
    const frame_case cases[] = {
        {"plain", {{.text = U"frame", .x0 = 72, .x1 = 100, .size = 10}}, arial * 10},
        {"larger word",
         {{.text = U"small", .x0 = 72, .x1 = 100, .size = 8}, {.text = U"LARGE", .x0 = 104, .x1 = 150, .size = 20}},
         arial * 20},
        // Raised 4 points: "\up8", 4 points in the reader.
        {"raised run above the text",
         {{.text = U"x", .x0 = 72, .x1 = 78, .space_after = false, .size = 10},
          {.text = U"2", .x0 = 78, .x1 = 82, .size = 8, .up = 4}},
         arial * 8 + 4},
        {"bullet",
         {{.text = U"\u2022", .x0 = 72, .x1 = 76, .size = 10}, {.text = U"item", .x0 = 84, .x1 = 110, .size = 10}},
         fallback * 15},
    };
    for (const frame_case& c : cases) {
        pdfr::TextLine* line = made.line(c.words, 700);
        EXPECT_NEAR(rtf_page_writer::frameTop(*line), 700 - c.ascent, 1e-9) << c.name;
    }

    // A line led by a raised word stands on the baseline of the words after it.
    pdfr::TextLine* led = made.line({{.text = U"1", .x0 = 72, .x1 = 76, .space_after = false, .size = 6, .up = 3},
                                     {.text = U"Note", .x0 = 76, .x1 = 100, .size = 10}},
                                    700);
    led->base = 697;
    led->words->base = 697;
    EXPECT_NEAR(rtf_page_writer::frameTop(*led), 700 - arial * 10, 1e-9);
}

TEST(RtfFrames, TextBoxOfAVerticalLine)
{
    made_lines made;
    // The box is 5% longer than the line, grown the way its text flows:
    // down the page (rotation 1) or up it (rotation 3).
    struct box_case {
        int rot;
        int flow;
        const char* ends;
    };
    for (const box_case& c : {box_case{1, 3, "\\shptop4000\\shpright2240\\shpbottom8200"},
                              box_case{3, 2, "\\shptop3800\\shpright2240\\shpbottom8000"}}) {
        pdfr::TextLine* line = made.line({{.text = U"up", .x0 = 100, .x1 = 112}}, 106, c.rot);
        line->xMin = 112;
        line->xMax = 100;
        line->yMin = 400;
        line->yMax = 200;
        std::string out;
        rtf_page_writer::dumpTextBox(out, *line);
        EXPECT_EQ(out, std::string("{\\*\\shp\\shpleft2000") + c.ends + "\n"
                       "\\shpz0\\shpfhdr0\\shpbxpage\\shpbypage\\shpwr3\\shpwrk0\\shpfblwtxt0\n"
                       "{\\*\\shpinst {\\sp{\\sn fLine}{\\sv 0}}{\\sp{\\sn shapeType}{\\sv 202}}\n"
                       "{\\sp{\\sn dxTextLeft}{\\sv 0}}{\\sp{\\sn dxTextRight}{\\sv 0}}\n"
                       "{\\sp{\\sn dyTextTop}{\\sv 0}}{\\sp{\\sn dyTextBottom}{\\sv 0}}\n"
                       "{\\sp{\\sn fFilled}{\\sv 0}}\n"
                       "{\\sp{\\sn txflTextFlow}{\\sv " +
                           std::to_string(c.flow) + "}}{\\shptxt ");
    }
}

// ---- margins and the document's frame -----------------------------------------------

TEST(RtfDocument, MarginsFromTheBlocks)
{
    made_lines made;
    pdfr::TextLine* top = made.line({{.text = U"top", .x0 = 50.9, .x1 = 400}});
    top->blk->yMin = 100;
    top->blk->yMax = 112;
    pdfr::TextLine* low = made.line({{.text = U"low", .x0 = 80, .x1 = 500.5}});
    low->blk->yMin = 600;
    low->blk->yMax = 692;
    const page_margins m = rtf_page_margins({top->blk, low->blk}, 612, 792);
    EXPECT_EQ(m.left, 50);
    EXPECT_EQ(m.top, 97);
    EXPECT_EQ(m.right, 109);  // (612 - 500.5) x 0.98
    EXPECT_EQ(m.bottom, 20);  // (792 - 692) x 0.2
    EXPECT_EQ(rtf_margins_line(m), "\\margt1940\\margb400\\margr2180\\margl1000\r\n");
    // The next page's section starts 4 points above this page's top margin.
    EXPECT_EQ(RtfOutputDev::section_break(m), "\\sect\\sectd\\sbkpage\\margtsxn1860\\pard\r\n");

    // A page without text keeps margins beyond any page.
    EXPECT_EQ(rtf_margins_line(rtf_page_margins({}, 612, 792)), "\\margt193980\\margb3160\\margr11980\\margl199980\r\n");
    // Text beyond the page's right and bottom edges: no margin there.
    const page_margins wide = rtf_page_margins({low->blk}, 400, 650);
    EXPECT_EQ(wide.right, 0);
    EXPECT_EQ(wide.bottom, 0);
}

TEST(RtfDocument, HeaderAndPaper)
{
    EXPECT_EQ(RtfOutputDev::header(),
              "{\\rtf \\ansi\\ansicpg1252\\deff0\r\n{\\fonttbl"
              "{\\f11\\fswiss\\fcharset0 Arial Narrow;}{\\f10\\fswiss\\fcharset0 Arial;}"
              "{\\f12\\fswiss\\fcharset0 Franklin Gothic;}{\\f13\\fswiss\\fcharset0 Verdana;}"
              "{\\f20\\froman\\fcharset0 Times New Roman;}{\\f21\\froman\\fcharset0 Garamond;}"
              "{\\f22\\froman\\fcharset0 Palatino Linotype;}{\\f30\\fmodern\\fcharset0 Courier New;}"
              "{\\f31\\fmodern\\fcharset0 Lucida Console;}{\\f40\\ftech\\fcharset2 Symbol;}"
              "{\\f50\\fscript\\fcharset0 Garamond;}{\\f60 Haettenschweiler;}}\r\n");
    EXPECT_EQ(RtfOutputDev::paper_line(612, 792), "\\jexpand\\viewkind1\\paperw12240\\paperh15840\r\n");
    EXPECT_EQ(RtfOutputDev::paper_line(2000, 3000), "\\jexpand\\viewkind1\\paperw31660\\paperh31660\r\n");
}

TEST(RtfDocument, PagePictureShape)
{
    const std::string jpeg = {'\xff', '\xd8', '\x00', '\xab', '\xff', '\xd9'};
    EXPECT_EQ(RtfOutputDev::picture_shape(1275, 1650, 150, jpeg),
              "{\\shp\n{\\*\\shpinst\\shpleft0\\shptop0\\shpright12240\\shpbottom15840\n"
              "\\shpfhdr0\\shpbxpage\\shpbypage\\shpwr3\\shpwrk0\\shpfblwtxt1\\shpz0\n"
              "{\\sp{\\sn shapeType}{\\sv 75}}\n"
              "{\\sp{\\sn pib}{\\sv {\\pict\\jpegblip\\picw612 \\pich792\n"
              "\\picwgoal12240 \\pichgoal15840\n"
              "\\picscalex100 \\picscaley100\n"
              "ffd800abffd9\n}}}\n"
              "{\\sp{\\sn fRecolorFillAsPicture}{\\sv 0}}\n"
              "{\\sp{\\sn posrelh}{\\sv 1}}\n{\\sp{\\sn posrelv}{\\sv 1}}\n"
              "{\\sp{\\sn fAllowOverlap}{\\sv 1}}\n"
              "{\\sp{\\sn fBehindDocument}{\\sv 1}}\n}}");
    // Sizes of an odd number of pixels are truncated after scaling.
    const std::string odd = RtfOutputDev::picture_shape(1277, 1651, 150, "");
    EXPECT_NE(odd.find("\\shpright12259\\shpbottom15849\n"), std::string::npos) << odd;
    EXPECT_NE(odd.find("\\picw612 \\pich792\n\\picwgoal12259 \\pichgoal15849\n"), std::string::npos) << odd;
}

}  // namespace
