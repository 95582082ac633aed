// The spreadsheet page writer's pieces: cell text, numbers, widths and
// borders, the no-overwrite rule, and regions written as cells.
#include "../regions/regions_support.h"
#include "vnl_book.h"
#include "vnl_fmt.h"
#include "vnl_regn.h"
#include "vnl_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

// Passes the codes one at a time through appendCellText into one string. The cases therefore check
// each code's contribution in sequence, including codes that add nothing.
std::string cell_text(std::vector<Unicode> codes)
{
    std::string text;
    for (const Unicode code : codes)
        appendCellText(text, code);
    return text;
}

TEST(CellText, MapsCodesToWindows1252Text)
{
    // appendCellText's output is compared with UTF-8 literals, so it is UTF-8 limited to
    // characters Windows-1252 can hold. For example, 0x10041 has bits 8 to 15 clear, its low byte
    // is 0x41, and it gives "A".
    const struct {
        std::vector<Unicode> codes;
        std::string text;  // UTF-8
    } cases[] = {
        {{'A', 'z', '0', ' ', '<', '&'}, "Az0 <&"},
        // Minus and hyphen signs keep a number's sign.
        {{0x2212, '1', '2', '.', '5'}, "-12.5"},
        {{0x2010, 0x2011, 0x2012, 0x2013, 0xFE63, 0xFF0D}, "------"},
        {{0x2018, 0x2019, 0x201C, 0x201D}, "''\"\""},
        {{0xFB00, 0xFB01, 0xFB02, 0xFB03, 0xFB04}, "fffiflffiffl"},
        // What Windows-1252 has is kept, in that code page's characters.
        {{0x20AC, 0x2022, 0x2026, 0x2014, 0x201E, 0x0152}, "\u20AC\u2022\u2026\u2014\u201E\u0152"},
        {{0xE9, 0xFF, 0xA0}, "\u00E9\u00FF\u00A0"},
        // What it has not gives nothing ...
        {{0x4E2D, 0x0141, 0x1F600}, ""},
        // ... but a letter with an accent keeps the letter under it that
        // the code page has.
        {{'N', 'g', 'u', 'y', 0x1EBD, 'n'}, "Nguyen"},
        {{0x1EBF, 0x01CE, 0x0439}, "\u00EAa"},
        // The old text fonts' codes.
        {{11, 12, 14}, "fffiffi"},
        {{15, 16, 28}, ",-9"},
        // Bits 8 to 15 clear: the low byte decides.
        {{0x10041}, "A"},
        {{0x80, 0x96, 0x81}, "\u20AC\u2013"},
        {{0x00}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cell_text(c.codes), c.text);
}

// Leading blanks are accepted, but trailing blanks, commas, inner spaces, hex, inf, nan, an
// exponent without digits and an overflowing 1e999 all give no value.
TEST(CellText, NumbersFollowTheStrictGrammar)
{
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"1234.5", 1234.5}, {"  -12.5", -12.5}, {"+7", 7},      {"0.25e2", 25},  {"1E-3", 0.001},
        {"12.", 12},        {".5", 0.5},        {"-0", 0},      {"", {}},        {"   ", {}},
        {"-", {}},          {".", {}},          {"1,234", {}},  {"1 234", {}},   {"12 ", {}},
        {"inf", {}},        {"nan", {}},        {"0x1A", {}},   {"1e", {}},      {"1e+", {}},
        {"1e999", {}},      {"--1", {}},        {"1.2.3", {}},  {"12a", {}},     {"\u221212", {}},
    };
    for (const auto& c : cases) {
        const std::optional<double> got = parse_cell_number(c.text);
        EXPECT_EQ(got.has_value(), c.value.has_value()) << c.text;
        // Values are compared only when both sides have one. A mismatch in whether a value exists
        // is reported by the check above.
        if (got && c.value) {
            // Compared within a few units in the last place, so 1E-3 need not equal 0.001 bit for
            // bit.
            EXPECT_DOUBLE_EQ(*got, *c.value) << c.text;
        }
    }
}

TEST(CellFormats, ColumnWidthsAndBorderStyles)
{
    // Widths of 10 points or less get the 3-character floor. Above it, the cases grow by 0.3
    // characters per point, so 100 points gives 30.
    const std::pair<double, int> widths[] = {{0, 3}, {5, 3}, {10, 3}, {20, 6}, {100, 30}, {1000, 300}};
    for (const auto& [points, characters] : widths)
        EXPECT_EQ(vnl_region_writer::column_width(points), characters) << points;
    // Rule thickness in twentieths of a point.
    const std::pair<int, int> borders[] = {{0, 1}, {6, 1}, {28, 1}, {30, 2}, {52, 3}, {100, 3}};
    for (const auto& [twentieths, style] : borders)
        EXPECT_EQ(vnl_region_writer::border_style(twentieths), style) << twentieths;
}

// ---- the no-overwrite rule ----------------------------------------------------

std::string text_at(worksheet& sheet, int row, int column)
{
    // Number cells, empty cells and absent cells all give an empty string, since only label cells
    // carry text.
    const auto* label = dynamic_cast<const label_cell*>(sheet.find(row, column));
    return label != nullptr ? std::string(label->text()) : "";
}

class SheetCells : public testing::Test {
protected:
    workbook book_;
    // Declared after book_ and before cells_, so the book exists when the sheet reference is taken
    // and the sheet exists when cells_ wraps it.
    worksheet& sheet_ = *book_.sheet("Page_1");
    sheet_cells cells_{sheet_};
};

TEST_F(SheetCells, TextMovesToTheNextFreeColumn)
{
    // The pair's first and last are the columns the text actually occupies.
    EXPECT_EQ(cells_.put_text(0, 2, 2, "first", std::nullopt).first, 2);
    const auto moved = cells_.put_text(0, 2, 2, "second", std::nullopt);
    // Column 2 is taken, so the second text moves to the next free column, 3.
    EXPECT_EQ(moved.first, 3);
    EXPECT_EQ(text_at(sheet_, 0, 2), "first");
    EXPECT_EQ(text_at(sheet_, 0, 3), "second");
}

TEST_F(SheetCells, MergedRangesHoldNoOtherText)
{
    const auto wide = cells_.put_text(1, 0, 3, "wide", std::nullopt);
    EXPECT_EQ(wide.last, 3);
    ASSERT_NE(sheet_.merge_at(1, 2), nullptr);
    // A cell meant for column 2 lies inside the range: it goes past it.
    const auto after = cells_.put_text(1, 2, 2, "inside", std::nullopt);
    // The range "wide" covers columns 0 to 3, so text aimed at column 2 lands at 4, the first
    // column past the range.
    EXPECT_EQ(after.first, 4);
    // A range stops short of text already there.
    const auto left = cells_.put_text(2, 0, 5, "left", std::nullopt);
    cells_.put_text(2, 8, 8, "keep", std::nullopt);
    EXPECT_EQ(left.last, 5);
    const auto stopped = cells_.put_text(3, 6, 9, "row3", std::nullopt);
    EXPECT_EQ(stopped.last, 9);
    cells_.put_text(4, 7, 7, "blocker", std::nullopt);
    // The blocker at column 7 cuts the range 5 to 9 short at 6. The four merges are wide, left,
    // row3 and short.
    EXPECT_EQ(cells_.put_text(4, 5, 9, "short", std::nullopt).last, 6);
    EXPECT_EQ(sheet_.merge_count(), 4u);
}

TEST_F(SheetCells, EmptyCellsNeverReplaceText)
{
    cells_.put_text(0, 1, 1, "text", std::nullopt);
    // A null return means the empty cell was refused because text already holds the place.
    EXPECT_EQ(cells_.put_empty(0, 1), nullptr);
    EXPECT_EQ(text_at(sheet_, 0, 1), "text");
    // Text takes the place of an empty cell.
    ASSERT_NE(cells_.put_empty(0, 4), nullptr);
    EXPECT_EQ(cells_.put_text(0, 4, 4, "later", std::nullopt).first, 4);
    EXPECT_EQ(text_at(sheet_, 0, 4), "later");
    // An empty merged range is taken whole by the text that lands on it.
    EXPECT_TRUE(cells_.merge(5, 0, 2));
    // Refused because columns 1 and 2 already belong to the merge from 0 to 2.
    EXPECT_FALSE(cells_.merge(5, 1, 3));
    const auto landed = cells_.put_text(5, 0, 0, "over", std::nullopt);
    EXPECT_EQ(landed.first, 0);
    EXPECT_EQ(landed.last, 2);
    // The text took over the existing empty range, so no second merge was added.
    EXPECT_EQ(sheet_.merge_count(), 1u);
}

TEST_F(SheetCells, FullRowJoinsTheText)
{
    // Column 255 is the last one, so later text aimed there has nowhere to move.
    cells_.put_text(0, 255, 255, "last", std::nullopt);
    const auto joined = cells_.put_text(0, 255, 255, "more", std::nullopt);
    EXPECT_EQ(joined.first, 255);
    // With no free column to the right, the new text is joined onto the old with one space.
    EXPECT_EQ(text_at(sheet_, 0, 255), "last more");
    // Columns past the sheet's last land in its last one.
    cells_.put_text(0, 300, 310, "beyond", std::nullopt);
    EXPECT_EQ(text_at(sheet_, 0, 255), "last more beyond");
    // A number that has to share its place becomes text.
    cells_.put_text(1, 255, 255, "12", 12.0);
    cells_.put_text(1, 255, 255, "kg", std::nullopt);
    // The number 12 has to share its place with "kg", so it is written as the label "12 kg".
    EXPECT_EQ(text_at(sheet_, 1, 255), "12 kg");
}

// ---- regions as cells -------------------------------------------------------

using regions_test::line_desc;

void set_text(pdfr::TextLine& line, const std::string& text)
{
    // Each byte becomes one code, so these tests use ASCII text.
    line.text.assign(text.begin(), text.end());
    line.len = static_cast<int>(text.size());
    // Only the first word in the line's list is given the text.
    if (line.words != nullptr) {
        line.words->text.assign(text.begin(), text.end());
        line.words->len = static_cast<int>(text.size());
    }
}

class RegionCells : public testing::Test {
protected:
    // Writes every region of the page; returns the rows used.
    int write_page(const std::vector<pdfr::reg_item>& tables = {})
    {
        // Rebuilds the regions, and a fresh column grid from them, on every call.
        built_ = page_.build(tables);
        grid_ = std::make_unique<pdfr::ColumnGrid>();
        grid_->build(built_->regions);
        vnl_region_writer writer(sheet_, *grid_, tables, regions_test::kSize);
        int rows = 0;
        for (const auto& region : built_->regions)
            rows += writer.dumpRegion(*region, rows);
        return rows;
    }
    void name_lines(const std::vector<std::string>& texts)
    {
        // Texts go to lines in block order, then line order. Lines past the end of the list keep
        // their text, and surplus texts are ignored.
        std::size_t i = 0;
        for (pdfr::TextBlock* blk : page_.blocks())
            for (pdfr::TextLine* line = blk->lines; line != nullptr; line = line->next)
                if (i < texts.size())
                    set_text(*line, texts[i++]);
    }
    // Every label and number of the sheet as text, row by row.
    std::vector<std::string> rows_of_text(int rows, int columns = 20)
    {
        std::vector<std::string> out;
        for (int r = 0; r < rows; ++r) {
            std::string row;
            for (int c = 0; c < columns; ++c) {
                const cell* found = sheet_.find(r, c);
                if (const auto* label = dynamic_cast<const label_cell*>(found); label != nullptr)
                    row += "[" + std::string(label->text()) + "]";
                else if (const auto* number = dynamic_cast<const number_cell*>(found); number != nullptr)
                    row += "#" + std::to_string(static_cast<long long>(std::lround(number->value())));
            }
            out.push_back(row);
        }
        return out;
    }

    regions_test::page_lines page_;
    std::unique_ptr<pdfr::PageRegionsBuilding> built_;
    std::unique_ptr<pdfr::ColumnGrid> grid_;
    workbook book_;
    // Declared after book_, so the book exists before the sheet reference is taken.
    worksheet& sheet_ = *book_.sheet("Page_1");
};

TEST_F(RegionCells, RuledTableKeepsItsEmptyCellsBordered)
{
    const pdfr::reg_item table = regions_test::ruled_table(1, 3, 2, 72, 272, 100, 190, 1.4);
    std::vector<line_desc> cells = regions_test::cell_lines(table, 3, 2);
    // Removing the second cell's line leaves the first row's second cell empty. It still has to
    // appear as a bordered label, as shown by "[a][]".
    cells.erase(cells.begin() + 1);  // the second cell stays empty
    page_.block(cells);
    name_lines({"a", "12", "d", "e", "f"});
    const int rows = write_page({table});
    EXPECT_EQ(rows, 3);
    // Five lines fill the six cells row by row, skipping the empty one. "12" alone becomes a
    // number.
    EXPECT_EQ(rows_of_text(3), (std::vector<std::string>{"[a][]", "#12[d]", "[e][f]"}));
    for (const auto& [row, column] : {std::pair{0, 0}, {0, 1}, {2, 1}}) {
        cell* c = sheet_.find(row, column);
        ASSERT_NE(c, nullptr);
        ASSERT_NE(c->xf(), nullptr);
        EXPECT_EQ(c->xf()->top.style, 1);
        EXPECT_EQ(c->xf()->left.style, 1);
        EXPECT_TRUE(c->xf()->wrap);
    }
}

TEST_F(RegionCells, EmptyRowsAtATablesFootStillCount)
{
    // A 3 x 2 table whose last row is empty, then a paragraph below it.
    const pdfr::reg_item table = regions_test::ruled_table(1, 3, 2, 72, 272, 100, 190);
    std::vector<line_desc> cells = regions_test::cell_lines(table, 3, 2);
    // Keeps four of the six cell lines, so the table's third row is empty.
    cells.resize(4);
    page_.block(cells);
    page_.block(regions_test::paragraph(72, 400, 300, 2));
    name_lines({"a", "b", "c", "d", "below one", "below two"});
    const int rows = write_page({table});
    // 5 rows are the 3 table rows, the empty one included, plus the 2 paragraph lines below them.
    EXPECT_EQ(rows, 5);
    const std::vector<std::string> text = rows_of_text(5);
    EXPECT_EQ(text[2], "[][]");
    EXPECT_NE(text[3].find("below one"), std::string::npos) << text[3];
    EXPECT_NE(text[4].find("below two"), std::string::npos) << text[4];
}

TEST_F(RegionCells, GridCellsAreNumbersOnlyForOneNumericWord)
{
    // Three columns of four rows each: an aligned table.
    std::vector<line_desc> left, middle, right;
    for (int r = 0; r < 4; ++r) {
        const double base = 100 + 14 * r;
        left.push_back({.x0 = 72, .x1 = 130, .base = base, .chars = 4});
        middle.push_back({.x0 = 200, .x1 = 240, .base = base, .chars = 4});
        right.push_back({.x0 = 320, .x1 = 360, .base = base, .chars = 4});
    }
    std::vector<line_desc> all;
    for (int r = 0; r < 4; ++r) {
        all.push_back(left[static_cast<std::size_t>(r)]);
        all.push_back(middle[static_cast<std::size_t>(r)]);
        all.push_back(right[static_cast<std::size_t>(r)]);
    }
    for (const line_desc& desc : all)
        page_.line(desc);
    // Lines were added row by row, so each group of three texts is one row. "12 34" has two words
    // and stays a label, while "1e3" reads as 1000.
    name_lines({"name", "1234.5", "12 34", "a", "-7", "x", "b", "1e3", "y", "c", "+2", "z"});
    const int rows = write_page();
    ASSERT_EQ(rows, 4);
    const std::vector<std::string> text = rows_of_text(4);
    EXPECT_EQ(text[0], "[name]#1235[12 34]");
    EXPECT_EQ(text[1], "[a]#-7[x]");
    EXPECT_EQ(text[2], "[b]#1000[y]");
}

TEST_F(RegionCells, ColumnRunIsOneCellPerVisualLine)
{
    // Two lines on one baseline join, one blank between them and none
    // after; a number alone is a number; a lone tiny character is skipped.
    std::vector<pdfr::TextLine*> lines = {
        page_.line({.x0 = 72, .x1 = 200, .base = 100}),
        page_.line({.x0 = 300, .x1 = 400, .base = 100}),
        page_.line({.x0 = 72, .x1 = 72.1, .base = 112, .chars = 1}),
        page_.line({.x0 = 72, .x1 = 200, .base = 124}),
        page_.line({.x0 = 72, .x1 = 200, .base = 136}),
    };
    name_lines({"Total", "due", ".", "1234.5", "12 34"});
    pdfr::ColumnGrid grid;
    vnl_region_writer writer(sheet_, grid, {}, regions_test::kSize);
    // Writing starts at row 2 and uses 3 rows. The lone tiny "." is skipped, and "Total" and "due"
    // share a baseline, so they become one cell.
    EXPECT_EQ(writer.dumpLines(2, 72, 400, lines), 3);
    EXPECT_EQ(rows_of_text(5), (std::vector<std::string>{"", "", "[Total due]", "#1235", "[12 34]"}));
    // No lines means no rows are used.
    EXPECT_EQ(writer.dumpLines(0, 72, 400, {}), 0);
}

TEST_F(RegionCells, NewspaperColumnsAreWrittenSideBySide)
{
    page_.block(regions_test::paragraph(72, 290, 100, 6));
    page_.block(regions_test::paragraph(322, 540, 100, 6));
    name_lines({"l1", "l2", "l3", "l4", "l5", "l6", "r1", "r2", "r3", "r4", "r5", "r6"});
    // Each paragraph has six lines, and they sit side by side, so row i holds the left line and
    // then the right line.
    EXPECT_EQ(write_page(), 6);
    const std::vector<std::string> text = rows_of_text(6);
    for (int i = 0; i < 6; ++i) {
        const std::string n = std::to_string(i + 1);
        EXPECT_EQ(text[static_cast<std::size_t>(i)], "[l" + n + "][r" + n + "]");
    }
}

}  // namespace
