// Extended formats and fonts: the XF bytes, the tables behind the setters
// and the derivation that lets cells share values.
#include "vnl_book.h"
#include "vnl_fmt.h"
#include "wb_reader.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using wbtest::hex;

// Renders build_xf_data's 16 bytes as spaced hex, for comparison with the golden strings.
std::string xf_hex(const xf_entry& xf)
{
    std::uint8_t data[16];
    build_xf_data(xf, data);
    return hex(data, sizeof data);
}

// setup changes a default xf_entry and may point it at the font; name labels the test.
struct xf_case {
    const char* name;
    std::function<void(xf_entry&, font_entry&)> setup; // the font has index 6
    const char* bytes;
};

void PrintTo(const xf_case& c, std::ostream* os) { *os << c.name; }

class XfBytes : public testing::TestWithParam<xf_case> {};

// Each case starts from a default xf_entry, so each golden vector differs from the default only
// where its setup acts.
TEST_P(XfBytes, MatchTheGoldenVector)
{
    font_entry font_six;
    font_six.index = 6;
    xf_entry xf;
    GetParam().setup(xf, font_six);
    EXPECT_EQ(xf_hex(xf), GetParam().bytes);
}

// Comparing the vectors: wrap sets 0x08 in byte 6 (20 to 28), and clearing locked clears bit 0 of
// byte 4 (F5 to F4). The default cell differs from the default style in bytes 4 and 5 (01 00
// against F5 FF) and in byte 7 (00 against FC).
const xf_case kXfCases[] = {
    // Style XFs have every attribute mark set and parent 0xFFF.
    {"DefaultStyle", [](xf_entry& x, font_entry&) { x.cell_xf = false; }, "00 00 00 00 F5 FF 20 FC 88 04 00 10 00 10 08 04"},
    {"StyleWrapped", [](xf_entry& x, font_entry&) { x.cell_xf = false; x.wrap = true; },
     "00 00 00 00 F5 FF 28 FC 88 04 00 10 00 10 08 04"},
    {"StyleUnlocked", [](xf_entry& x, font_entry&) { x.cell_xf = false; x.locked = false; },
     "00 00 00 00 F4 FF 20 FC 88 04 00 10 00 10 08 04"},
    // Cell XFs have every mark cleared and parent XF 0.
    {"DefaultCell", [](xf_entry&, font_entry&) {}, "00 00 00 00 01 00 20 00 88 04 00 10 00 10 08 04"},
    {"CellEveryField",
     [](xf_entry& x, font_entry& font_six) {
         // The font's index 6 appears as the first two bytes, 06 00.
         x.font = &font_six;
         // Setter code 23 is stored as format index 37 (0x25) in bytes 2 and 3, the same pair
         // MapSetterNumbersToFileValues checks.
         x.number_format = 23;                       // format index 37
         x.horizontal = 2;
         x.vertical = 1;
         x.fill_foreground = 10;
         x.fill_pattern = 1;
         x.locked = false;
         x.hidden = true;
         x.wrap = true;
         // Each side is a {style, colour} pair.
         x.bottom = {1, 16};
         x.top = {2, 8};
         x.left = {3, 8};
         x.right = {4, 10};
     },
     "06 00 25 00 02 00 1A 00 8A 04 41 20 1A 11 08 05"},
    {"CellOrientationAndBackground",
     [](xf_entry& x, font_entry&) {
         x.orientation = 3;
         // 73 keeps only its low 6 bits, which give 9, the default background. So the only change
         // from DefaultCell is byte 7 going from 00 to 03, the orientation.
         x.fill_background = 64 + 9; // only its low 6 bits fit
     },
     "00 00 00 00 01 00 20 03 88 04 00 10 00 10 08 04"},
};

// Each golden case runs as its own test, named after the case.
INSTANTIATE_TEST_SUITE_P(Golden, XfBytes, testing::ValuesIn(kXfCases),
                         wbtest::by_name<xf_case>);

// Each setter number is a position in a fixed table. For example, weight 0 is 700 and weight 2 is
// the normal 400.
TEST(FormatTables, MapSetterNumbersToFileValues)
{
    std::uint16_t weight = 0;
    const std::pair<int, int> weights[] = {{0, 700}, {1, 550}, {2, 400}, {3, 800}};
    for (auto [number, value] : weights) {
        ASSERT_TRUE(font_weight_value(number, weight));
        EXPECT_EQ(weight, value) << number;
    }
    std::uint8_t v = 0;
    // Palette numbers 0 to 39 map to colour indices; 0 gives 8, the colour the default font uses.
    const std::pair<int, int> colours[] = {{0, 8}, {1, 16}, {4, 45}, {38, 22}, {39, 9}};
    for (auto [number, value] : colours) {
        ASSERT_TRUE(palette_colour(number, v));
        EXPECT_EQ(v, value) << number;
    }
    const std::pair<int, int> patterns[] = {{0, 0}, {2, 3}, {3, 2}, {5, 17}, {6, 18}, {7, 5}, {18, 16}};
    for (auto [number, value] : patterns) {
        ASSERT_TRUE(fill_pattern_value(number, v));
        EXPECT_EQ(v, value) << number;
    }
    const std::pair<int, int> underlines[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0x21}, {4, 0x22}};
    for (auto [number, value] : underlines) {
        ASSERT_TRUE(underline_value(number, v));
        EXPECT_EQ(v, value) << number;
    }
    // Codes up to 22 keep their value; in these pairs, codes from 23 on are shifted by 14 (23 to
    // 37, 35 to 49).
    const std::pair<int, int> formats[] = {{0, 0}, {22, 22}, {23, 37}, {35, 49}};
    for (auto [code, index] : formats)
        EXPECT_EQ(number_format_index(code), index) << code;
}

// A refused number returns false and leaves the output untouched, as the final checks on w and v
// show.
TEST(FormatTables, RefuseNumbersOutsideThem)
{
    std::uint16_t w = 1;
    std::uint8_t v = 1;
    EXPECT_FALSE(font_weight_value(4, w));
    EXPECT_FALSE(palette_colour(40, v));
    EXPECT_FALSE(palette_colour(-1, v));
    EXPECT_FALSE(fill_pattern_value(19, v));
    EXPECT_FALSE(underline_value(5, v));
    EXPECT_FALSE(script_value(3, w));
    // 36 lies just past the highest code the format table accepts, 35.
    EXPECT_FALSE(number_format_valid(36));
    EXPECT_EQ(w, 1);
    EXPECT_EQ(v, 1);
}

TEST(FormatHash, IsTheStandardOne)
{
    // 0xCBF43926 is the well-known CRC-32 check value for "123456789"; empty input gives 0.
    EXPECT_EQ(crc32("123456789", 9), 0xCBF43926U);
    EXPECT_EQ(crc32("", 0), 0U);
}

// Cells of one sheet and the workbook's sets.
class XfDerivation : public testing::Test {
protected:
    // book must stay declared first, because members are initialised in declaration order and
    // sheet and globals are taken from it.
    workbook book;
    worksheet* sheet = book.sheet("S");
    workbook_globals& globals = book.globals();

    // Adds a label "x" in column 0 of the given row, for a test to style.
    label_cell* cell(int row) { return sheet->label(row, 0, "x"); }
};

TEST_F(XfDerivation, ItalicOnTheDefaultFontDerivesOneFontAndOneXf)
{
    label_cell* c = cell(0);
    c->set_italic(true);
    ASSERT_NE(c->xf(), nullptr);
    const font_entry* f = c->xf()->font;
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->name, "Arial");
    EXPECT_EQ(f->height, 200);
    EXPECT_EQ(f->weight, 400);
    EXPECT_EQ(f->flags, font_entry::kItalic);
    EXPECT_EQ(f->colour, 8);
    // Only derived values are counted, not the built-in fonts and XFs, so one setter gives one of
    // each.
    EXPECT_EQ(globals.used_font_count(), 1U);
    EXPECT_EQ(globals.used_xf_count(), 1U);
    EXPECT_NE(f, globals.default_font());
    EXPECT_EQ(globals.default_font()->flags, 0) << "the default font is never changed";
}

TEST_F(XfDerivation, TheSameSetterTwiceAddsNothing)
{
    label_cell* c = cell(0);
    c->set_horizontal_alignment(2);
    // A copy rather than the pointer, so the comparison below checks values even if the cell's XF
    // were replaced.
    const auto first = c->xf()->copy();
    const std::size_t xfs = globals.used_xf_count();
    c->set_horizontal_alignment(2);
    c->set_horizontal_alignment(2);
    // Setting a value the XF already has derives nothing new.
    EXPECT_EQ(globals.used_xf_count(), xfs);
    EXPECT_TRUE(c->xf()->same_value(*first));
}

TEST_F(XfDerivation, CellsGivenTheSameSettersShareOneXfAndOneFont)
{
    label_cell* a = cell(0);
    label_cell* b = cell(1);
    for (label_cell* c : {a, b}) {
        c->set_font_weight(0);
        c->set_font_colour(3);
        c->set_wrap(true);
        c->set_border(xf_top, 2, 5);
    }
    EXPECT_EQ(a->xf(), b->xf());
    EXPECT_EQ(a->xf()->font, b->xf()->font);
    // Through the setter tables: weight 0 becomes 700, font colour 3 becomes palette index 14, and
    // border colour 5 becomes 60.
    EXPECT_EQ(a->xf()->font->weight, 700);
    EXPECT_EQ(a->xf()->font->colour, 14);
    EXPECT_EQ(a->xf()->top.style, 2);
    EXPECT_EQ(a->xf()->top.colour, 60);
}

TEST_F(XfDerivation, AlignmentLeavesTheDefaultCellXfAlone)
{
    label_cell* c = cell(0);
    c->set_horizontal_alignment(1);
    xf_entry expected; // the default cell XF's value
    expected.horizontal = 1;
    // A new XF is derived for the cell; the shared default cell XF keeps horizontal 0.
    EXPECT_NE(c->xf(), globals.default_cell_xf());
    EXPECT_TRUE(c->xf()->same_value(expected));
    EXPECT_EQ(globals.default_cell_xf()->horizontal, 0);
}

TEST_F(XfDerivation, BorderOnAnotherSideStillDerivesAndShares)
{
    label_cell* a = cell(0);
    label_cell* b = cell(1);
    // Side 4 leaves the XF's value equal to the default cell XF. Even so, the cell gets a derived
    // XF, and both cells share it.
    EXPECT_EQ(a->set_border(4, 1, 1), wb_ok);
    EXPECT_EQ(b->set_border(4, 1, 1), wb_ok);
    ASSERT_NE(a->xf(), nullptr);
    EXPECT_EQ(a->xf(), b->xf());
    EXPECT_TRUE(a->xf()->same_value(*globals.default_cell_xf()));
}

TEST_F(XfDerivation, ValuesLeftBehindAreStillWritten)
{
    // The second setter replaces the first XF (held by this cell only); the
    // value that replaced it counts 2, so the third setter copies it and
    // leaves it behind.
    label_cell* c = cell(0);
    c->set_horizontal_alignment(1);
    c->set_vertical_alignment(0);
    c->set_wrap(true);
    EXPECT_EQ(globals.used_xf_count(), 2U);
    const auto records = wbtest::split_records(wbtest::book_stream(book));
    int xfs = 0;
    for (const auto& r : records)
        xfs += r.id == biff::kXf ? 1 : 0;
    // 16 built-in XF records plus one for each derived XF in use.
    EXPECT_EQ(xfs, 16 + 2);
}

TEST_F(XfDerivation, SettersRefuseNumbersOutsideTheirTables)
{
    label_cell* c = cell(0);
    EXPECT_EQ(c->set_horizontal_alignment(7), wb_out_of_range);
    EXPECT_EQ(c->set_vertical_alignment(-1), wb_out_of_range);
    // Palette numbers stop at 39.
    EXPECT_EQ(c->set_fill_foreground(40), wb_out_of_range);
    EXPECT_EQ(c->set_border(xf_left, 8, 0), wb_out_of_range);
    EXPECT_EQ(c->set_font_weight(4), wb_out_of_range);
    EXPECT_EQ(c->set_font_height(0), wb_out_of_range);
    EXPECT_EQ(c->set_number_format(36), wb_out_of_range);
    // Every setter above failed its range check before deriving anything, so the cell still has no
    // XF and none is counted.
    EXPECT_EQ(c->xf(), nullptr) << "nothing was derived";
    EXPECT_EQ(globals.used_xf_count(), 0U);
}

// Two fonts whose hashes collide (found by search for this hash text) are
// still two values: equality takes every field.
TEST_F(XfDerivation, FontsWithEqualHashesButOtherFieldsStayApart)
{
    label_cell* a = cell(0);
    label_cell* b = cell(1);
    a->set_font_name("F16487");
    b->set_font_name("F127303");
    // Guards the premise: if the two names stopped colliding, the test would prove nothing.
    ASSERT_EQ(a->xf()->font->hash(), b->xf()->font->hash()) << "the test needs a collision";
    EXPECT_NE(a->xf()->font, b->xf()->font);
    EXPECT_NE(a->xf(), b->xf());

    std::vector<std::string> names;
    for (const auto& r : wbtest::split_records(wbtest::book_stream(book)))
        if (r.id == biff::kFont)
            names.emplace_back(reinterpret_cast<const char*>(&r.data[15]), r.data[14]);
    // Each font is written once, under its own name.
    EXPECT_EQ(std::count(names.begin(), names.end(), "F16487"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "F127303"), 1);
}

TEST_F(XfDerivation, FontNamesAreConvertedAndCut)
{
    label_cell* c = cell(0);
    // 306 characters go in. ç takes two bytes in UTF-8 but one (0xE7) after conversion, and the
    // name is cut to 255 bytes.
    c->set_font_name("Gar\u00E7on" + std::string(300, 'x'));
    EXPECT_EQ(c->xf()->font->name.size(), 255U);
    EXPECT_EQ(c->xf()->font->name.substr(0, 6), "Gar\xE7on");
}

TEST_F(XfDerivation, SetFontCountsTheFontAndKeepsIt)
{
    label_cell* a = cell(0);
    a->set_italic(true);
    font_entry* italic = a->xf()->font;
    const std::uint16_t before = italic->use_count;
    label_cell* b = cell(1);
    b->set_font(italic);
    EXPECT_EQ(b->xf()->font, italic);
    // set_font counts one use for the XF's reference and one for the cell's own hold.
    EXPECT_EQ(italic->use_count, before + 2) << "one for the XF, one for the cell's hold";
}

} // namespace
