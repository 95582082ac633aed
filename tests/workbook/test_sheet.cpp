// The records of a worksheet and the sizes measured ahead of them.
#include "vnl_book.h"
#include "wb_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using wbtest::book_record;
using wbtest::u16;
using wbtest::u32;

// The sheet's records as written: through the cutter, as the Book stream
// holds them.
std::vector<book_record> written(worksheet& s, std::uint32_t position = 0)
{
    // restart rewinds the sheet so it can be written again from its BOF; position is where the
    // sheet would start in the stream, and the DBCELL offsets the INDEX holds are counted from it.
    // A cut record comes back here as its first piece followed by CONTINUE records of their own.
    wbtest::bytes stream;
    record_cutter cutter;
    s.restart();
    while (auto record = s.next_sheet_record(position)) {
        for (auto piece = cutter.cut(std::move(record)); piece; piece = cutter.next())
            stream.insert(stream.end(), piece->data(), piece->data() + piece->length());
    }
    return wbtest::split_records(stream);
}

// Four header bytes plus the data for each record, pieces of cut records included, so the sum is
// the records' size in the stream.
std::uint64_t length_of(const std::vector<book_record>& records)
{
    std::uint64_t n = 0;
    for (const auto& r : records)
        n += 4 + r.data.size();
    return n;
}

// A way of filling a sheet, and the sheet's size in bytes as worked out by hand for that case.
struct size_case {
    const char* name;
    std::function<void(worksheet&)> fill;
    std::uint64_t size;
};

void PrintTo(const size_case& c, std::ostream* os) { *os << c.name; }

class SheetSize : public testing::TestWithParam<size_case> {};

// Every sheet size equals what the generator writes, and the figure
// worked out by hand for the case.
TEST_P(SheetSize, MatchesTheRecordsWritten)
{
    workbook book;
    worksheet& s = *book.sheet("S");
    GetParam().fill(s);
    // sheet_size is measured ahead without writing anything; the next line checks it against the
    // records really written.
    EXPECT_EQ(s.sheet_size(), GetParam().size);
    EXPECT_EQ(length_of(written(s)), GetParam().size);
}

// Adds count one-row ranges, row i from column 0 to column 1, so no two of them overlap.
void merges(worksheet& s, int count)
{
    for (int i = 0; i < count; ++i)
        s.merge(i, 0, i, 1);
}

// Fills rows by columns with number cells whose value is row + column.
void numbers(worksheet& s, int rows, int columns)
{
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            s.number(r, c, r + c);
}

// BOF 12, INDEX 16 + 4 a block, WINDOW2 14, EOF 4.
constexpr std::uint64_t kEmpty = 46;
// A MERGEDCELLS record is a 4-byte header, a 2-byte count and 8 bytes a range; 249 ranges make
// 1994 data bytes, while a 250th would make 2002, past the 2000 a piece holds, so the sheet starts
// another record rather than have this one cut.
constexpr std::uint64_t kMergeRecord249 = 4 + 2 + 8 * 249;

// Worked sizes: a ROW is 20 bytes, a NUMBER 18, a LABEL 12 plus its text, a COLINFO 14, and each
// 32-row block adds 4 to the INDEX and one DBCELL of 8 plus 2 a cell. 33 rows give two blocks of
// 32 cells and 1; 32 x 32 cells put 1024 cells in one block, whose 2052 data bytes need a second
// header; 16384 rows make 512 blocks and an INDEX of 12 + 4 x 512 bytes.
const size_case kSizes[] = {
    {"Empty", [](worksheet&) {}, kEmpty},
    {"OneColumnWidth", [](worksheet& s) { s.colwidth(3, 12); }, kEmpty + 14},
    {"OneMerge", [](worksheet& s) { merges(s, 1); }, kEmpty + 14},
    {"Merges249InOneRecord", [](worksheet& s) { merges(s, 249); }, kEmpty + kMergeRecord249},
    {"Merges250InTwo", [](worksheet& s) { merges(s, 250); }, kEmpty + kMergeRecord249 + 4 + 2 + 8},
    {"Merges300InTwo", [](worksheet& s) { merges(s, 300); }, kEmpty + kMergeRecord249 + 4 + 2 + 8 * 51},
    {"Merges498InTwoFull", [](worksheet& s) { merges(s, 498); }, kEmpty + 2 * kMergeRecord249},
    {"OneLabel", [](worksheet& s) { s.label(0, 0, "Hello"); }, kEmpty + 4 + 20 + 17 + 10},
    {"ThirtyThreeRows", [](worksheet& s) { numbers(s, 33, 1); },
     kEmpty + 8 + 33 * 20 + 33 * 18 + (4 + 4 + 2 * 32) + (4 + 4 + 2)},
    // A block of 1024 cells: its DBCELL of 2052 data bytes is cut in two.
    {"DbcellCut", [](worksheet& s) { numbers(s, 32, 32); },
     kEmpty + 4 + 32 * 20 + 1024 * 18 + (2052 + 2 * 4)},
    // 16384 rows: 512 blocks, an INDEX of 2060 data bytes, cut in two.
    {"IndexCut", [](worksheet& s) { numbers(s, 16384, 1); },
     kEmpty + 4 * 512 + 4 + 16384 * (20 + 18) + 512 * (4 + 4 + 2 * 32)},
    {"Everything",
     [](worksheet& s) {
         // 40 rows of 3 cells make a block of 96 cells and one of 24; 260 merges split into 249
         // and 11, and the height for row 1, which already has a ROW record, adds no bytes.
         numbers(s, 40, 3);
         merges(s, 260);
         s.colwidth(0, 1);
         s.colwidth(9, 2);
         s.rowheight(1, 30);
     },
     kEmpty + 8 + 40 * 20 + 120 * 18 + (4 + 4 + 2 * 96) + (4 + 4 + 2 * 24) + kMergeRecord249 + 4 + 2 + 8 * 11 +
         2 * 14},
};

INSTANTIATE_TEST_SUITE_P(Cases, SheetSize, testing::ValuesIn(kSizes),
                         wbtest::by_name<size_case>);

// An empty sheet still has an INDEX, 12 data bytes with no block positions.
TEST(SheetRecords, EmptySheet)
{
    workbook book;
    worksheet& s = *book.sheet("S");
    const auto records = written(s);
    EXPECT_EQ(wbtest::ids(records),
              (std::vector<std::uint16_t>{biff::kBof, biff::kIndex, biff::kWindow2, biff::kEof}));
    EXPECT_EQ(wbtest::hex(records[1].data.data(), records[1].data.size()), "00 00 00 00 00 00 01 00 00 00 00 00");
}

TEST(SheetRecords, OneLabelWithItsRowAndDbcell)
{
    workbook book;
    worksheet& s = *book.sheet("S");
    s.label(0, 0, "Hello")->set_italic(true);
    wbtest::book_stream(book); // gives the XF its index, 16
    // The INDEX is 20 bytes here, 16 plus 4 for its one block, which puts the DBCELL at 1069 in a
    // sheet written from 1000.
    const auto records = written(s, 1000);
    ASSERT_EQ(wbtest::ids(records),
              (std::vector<std::uint16_t>{biff::kBof, biff::kIndex, biff::kRow, biff::kLabel, biff::kDbcell,
                                          biff::kWindow2, biff::kEof}));
    EXPECT_EQ(wbtest::hex(records[2].data.data(), 16), "00 00 00 00 01 00 08 01 00 00 00 00 80 00 0F 00");
    EXPECT_EQ(wbtest::hex(records[3].data.data(), 13), "00 00 00 00 10 00 05 00 48 65 6C 6C 6F");
    EXPECT_EQ(wbtest::hex(records[4].data.data(), 6), "25 00 00 00 11 00") << "37 back to the ROW, then 17";
    // The first block position sits at data offset 12, after the INDEX's fixed part.
    EXPECT_EQ(u32(&records[1].data[12]), 1000 + 12 + 20 + 20 + 17) << "INDEX: the DBCELL's position";
}

TEST(SheetRecords, RowsSpanTheirCellsAndTakeTheirHeights)
{
    workbook book;
    worksheet& s = *book.sheet("S");
    // Cells are added out of column order, yet each row's span runs from its lowest to its highest
    // column; a height set on a row with no cells adds no ROW record.
    s.label(0, 7, "b");
    s.label(0, 2, "a");
    s.number(1, 0, 1.0);
    s.label(3, 4, "c");
    // Heights are given in points and written in twentieths: 15 becomes 300.
    EXPECT_EQ(s.rowheight(1, 15), wb_ok);
    EXPECT_EQ(s.rowheight(2, 50), wb_ok); // a row without cells
    std::vector<std::string> rows;
    for (const auto& r : written(s))
        if (r.id == biff::kRow)
            rows.push_back(wbtest::hex(r.data.data(), 16));
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "00 00 02 00 08 00 08 01 00 00 00 00 80 00 0F 00",   // columns 2 to 7, default height
                        "01 00 00 00 01 00 2C 01 00 00 00 00 C0 00 0F 00",   // 15 points: 300 twips
                        "03 00 04 00 05 00 08 01 00 00 00 00 80 00 0F 00"})); // row 2 has no record
}

TEST(SheetRecords, DbcellListsEachCellAfterTheFirstRowRecords)
{
    workbook book;
    worksheet& s = *book.sheet("S");
    s.label(0, 0, "abc");
    s.number(0, 1, 2.0);
    s.label(1, 0, "de");
    const auto records = written(s);
    const auto dbcell = std::find_if(records.begin(), records.end(), [](const auto& r) { return r.id == biff::kDbcell; });
    ASSERT_NE(dbcell, records.end());
    // The DBCELL's first field is the distance back to the block's first ROW: two ROWs of 20,
    // LABEL "abc" of 15, the NUMBER of 18 and LABEL "de" of 14, 87 bytes in all.
    EXPECT_EQ(u32(&dbcell->data[0]), 2 * 20 + 15 + 18 + 14);
    // The entries are the cells' record sizes in order, 15, 18 and 14, with 20 added to the first
    // for each ROW after the first.
    EXPECT_EQ(u16(&dbcell->data[4]), 20 + 15) << "20 x (rows - 1) + the first cell's record";
    EXPECT_EQ(u16(&dbcell->data[6]), 18);
    EXPECT_EQ(u16(&dbcell->data[8]), 14);
}

TEST(SheetRecords, ThirtyThreeRowsMakeTwoBlocks)
{
    workbook book;
    worksheet& s = *book.sheet("S");
    numbers(s, 33, 1);
    // Rows 0 to 32 make one full block of 32 rows and one of a single row.
    EXPECT_EQ(s.block_count(), 2U);
    const auto records = written(s);
    const auto ids = wbtest::ids(records);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), biff::kRow), 33);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), biff::kDbcell), 2);
    EXPECT_EQ(records[1].data.size(), 12U + 2 * 4) << "INDEX with two positions";
    // For rows 0 through 32 the INDEX's row fields read 0 and 33.
    EXPECT_EQ(u16(&records[1].data[4]), 0);
    EXPECT_EQ(u16(&records[1].data[6]), 33);
}

TEST(SheetRecords, ThreeHundredMergesNeedTwoRecordsNoneCut)
{
    workbook book;
    worksheet& s = *book.sheet("S");
    // The 301 ranges come back in call order: 249 fill the first record and the other 52 the
    // second; the range given with its corners swapped comes back with rows 2 to 5 and columns 3
    // to 6.
    merges(s, 300);
    s.merge(5, 6, 2, 3); // corners given the other way round
    std::vector<std::uint16_t> counts;
    std::vector<merged_range> ranges;
    for (const auto& r : written(s)) {
        // No CONTINUE anywhere: neither MERGEDCELLS reaches the piece limit.
        EXPECT_NE(r.id, kRecordContinue);
        if (r.id != biff::kMergedcells)
            continue;
        counts.push_back(u16(r.data.data()));
        EXPECT_EQ(r.data.size(), 2U + 8 * counts.back()) << "the count matches the record's length";
        for (std::size_t at = 2; at < r.data.size(); at += 8)
            ranges.push_back({u16(&r.data[at]), u16(&r.data[at + 2]), u16(&r.data[at + 4]), u16(&r.data[at + 6])});
    }
    EXPECT_EQ(counts, (std::vector<std::uint16_t>{249, 52}));
    ASSERT_EQ(ranges.size(), 301U);
    EXPECT_EQ(ranges[299].first_row, 299);
    EXPECT_EQ(ranges[299].last_column, 1);
    EXPECT_EQ(ranges[300].first_row, 2);
    EXPECT_EQ(ranges[300].last_row, 5);
    EXPECT_EQ(ranges[300].first_column, 3);
    EXPECT_EQ(ranges[300].last_column, 6);
}

TEST(SheetRecords, ColumnWidthsInColumnOrderTheLastCallWins)
{
    workbook book;
    worksheet& s = *book.sheet("S");
    // COLINFO records come out sorted by column, and a second width for column 3 replaces the
    // first; 12 characters is stored as 12 x 256, 3072.
    EXPECT_EQ(s.colwidth(9, 4), wb_ok);
    EXPECT_EQ(s.colwidth(3, 20), wb_ok);
    EXPECT_EQ(s.colwidth(3, 12), wb_ok);
    std::vector<std::string> columns;
    for (const auto& r : written(s))
        if (r.id == biff::kColinfo)
            columns.push_back(wbtest::hex(r.data.data(), 10));
    EXPECT_EQ(columns, (std::vector<std::string>{"03 00 03 00 00 0C 00 00 00 00", "09 00 09 00 00 04 00 00 00 00"}));
}

// A width or height call, the code it must return, and what the sheet then writes.
struct limit_case {
    const char* name;
    std::function<int(worksheet&)> call;
    int result;
    int stored; // the COLINFO width or the ROW's own height; -1: no such record
};

void PrintTo(const limit_case& c, std::ostream* os) { *os << c.name; }

class SheetLimits : public testing::TestWithParam<limit_case> {};

TEST_P(SheetLimits, ClampOrRefuse)
{
    workbook book;
    worksheet& s = *book.sheet("S");
    // Row 7 gets a cell first so it has a ROW record whose height rowheight can change; the loop
    // reads a COLINFO width at data offset 4, or a ROW height at offset 6 when it differs from the
    // default.
    s.label(7, 0, "x"); // row 7 has a ROW record
    EXPECT_EQ(GetParam().call(s), GetParam().result);
    int stored = -1;
    for (const auto& r : written(s)) {
        if (r.id == biff::kColinfo)
            stored = u16(&r.data[4]);
        if (r.id == biff::kRow && u16(&r.data[6]) != biff::kDefaultRowHeight)
            stored = u16(&r.data[6]);
    }
    EXPECT_EQ(stored, GetParam().stored);
}

// Widths are capped at 255 characters, stored as 255 x 256, and heights are kept between 1 and 409
// points, in twentieths: 13 gives 260, while 410 falls to 8180 and 0 rises to 20, both with
// wb_clamped. A negative width, column 256 or row 16384 is refused and writes nothing.
const limit_case kLimits[] = {
    {"Width255", [](worksheet& s) { return s.colwidth(255, 255); }, wb_ok, 255 * 256},
    {"Width256Clamped", [](worksheet& s) { return s.colwidth(0, 256); }, wb_clamped, 255 * 256},
    {"WidthZero", [](worksheet& s) { return s.colwidth(0, 0); }, wb_ok, 0},
    {"WidthNegative", [](worksheet& s) { return s.colwidth(0, -1); }, wb_out_of_range, -1},
    {"Column256", [](worksheet& s) { return s.colwidth(256, 10); }, wb_out_of_range, -1},
    {"Height13", [](worksheet& s) { return s.rowheight(7, 13); }, wb_ok, 260},
    {"Height409", [](worksheet& s) { return s.rowheight(7, 409); }, wb_ok, 8180},
    {"Height410Clamped", [](worksheet& s) { return s.rowheight(7, 410); }, wb_clamped, 8180},
    {"HeightZeroClamped", [](worksheet& s) { return s.rowheight(7, 0); }, wb_clamped, 20},
    {"Row16384", [](worksheet& s) { return s.rowheight(16384, 20); }, wb_out_of_range, -1},
};

INSTANTIATE_TEST_SUITE_P(Cases, SheetLimits, testing::ValuesIn(kLimits),
                         wbtest::by_name<limit_case>);

// The sheet spans rows 0 to 16383 and columns 0 to 255; a refused call returns null or
// wb_out_of_range and adds nothing, so only the corner label and the last merge are counted.
TEST(SheetLimits, CellsAndMergesBeyondTheSheetAreRefused)
{
    workbook book;
    worksheet& s = *book.sheet("S");
    EXPECT_NE(s.label(16383, 255, "corner"), nullptr);
    EXPECT_EQ(s.label(16384, 0, "x"), nullptr);
    EXPECT_EQ(s.label(0, 256, "x"), nullptr);
    EXPECT_EQ(s.label(-1, 0, "x"), nullptr);
    EXPECT_EQ(s.number(0, 256, 1.0), nullptr);
    EXPECT_EQ(s.number(0, 0, 1.0, 36), nullptr) << "format code outside 0 to 35";
    EXPECT_EQ(s.merge(0, 0, 16384, 1), wb_out_of_range);
    EXPECT_EQ(s.merge(0, 0, 1, 256), wb_out_of_range);
    EXPECT_EQ(s.merge(16383, 254, 16383, 255), wb_ok);
    EXPECT_EQ(s.cell_count(), 1U);
    EXPECT_EQ(s.merge_count(), 1U);
}

TEST(SheetRecords, OnlyTheFirstSheetIsSelected)
{
    workbook book;
    // Only sheet A, the first one made, gets the bits 0x0600 on top of 0x00B6.
    std::vector<worksheet*> sheets = {book.sheet("A"), book.sheet("B"), book.sheet("C")};
    std::vector<std::uint16_t> options;
    for (worksheet* s : sheets)
        for (const auto& r : written(*s))
            if (r.id == biff::kWindow2)
                options.push_back(u16(r.data.data()));
    EXPECT_EQ(options, (std::vector<std::uint16_t>{0x06B6, 0x00B6, 0x00B6}));
}

// The positions measured ahead (BOUNDSHEET, INDEX) equal the real offsets
// in the Book stream, also after records that were cut.
TEST(BookStream, PositionsPointAtTheirRecords)
{
    workbook book;
    worksheet* a = book.sheet("A");
    numbers(*a, 32, 32); // a DBCELL cut in two
    worksheet* b = book.sheet("B");
    for (int r = 0; r < 100; ++r)
        b->label(r, r % 3, std::string(static_cast<std::size_t>(r), 'y'));
    merges(*b, 300);
    worksheet* c = book.sheet("C");
    numbers(*c, 16384, 1); // an INDEX cut in two
    c->colwidth(1, 9);

    const auto stream = wbtest::book_stream(book);
    const auto records = wbtest::split_records(stream);
    std::vector<std::uint32_t> sheet_positions;
    for (const auto& r : records)
        if (r.id == biff::kBoundsheet)
            sheet_positions.push_back(u32(r.data.data()));
    ASSERT_EQ(sheet_positions.size(), 3U);
    // The first sheet starts right after the globals, and each later one starts where the previous
    // sheet's records, CONTINUE pieces included, end.
    std::uint64_t expected_position = book.globals().globals_size();
    std::size_t dbcells = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(sheet_positions[i], expected_position) << "sheet " << i;
        // sheet_records gives the records from the one at this offset through the sheet's EOF, or
        // nothing if no record starts there.
        const auto sheet = wbtest::sheet_records(records, sheet_positions[i]);
        ASSERT_FALSE(sheet.empty()) << "no record starts at the position of sheet " << i;
        EXPECT_EQ(sheet[0].id, biff::kBof);
        EXPECT_EQ(sheet[1].id, biff::kIndex);
        // INDEX's positions, read across its CONTINUE piece.
        wbtest::bytes index = sheet[1].data;
        if (sheet[2].id == kRecordContinue)
            index.insert(index.end(), sheet[2].data.begin(), sheet[2].data.end());
        // After 12 fixed bytes the INDEX lists one 4-byte stream offset per block, and each must
        // be the start of a DBCELL record.
        for (std::size_t at = 12; at < index.size(); at += 4) {
            const std::uint32_t position = u32(&index[at]);
            // Checked first so that reading the id cannot run past the stream.
            ASSERT_LT(position + 2, stream.size());
            EXPECT_EQ(u16(&stream[position]), biff::kDbcell) << "sheet " << i << " block " << (at - 12) / 4;
            ++dbcells;
        }
        expected_position += length_of(sheet);
    }
    // Blocks of 32 rows: the 32 rows in A make 1, the 100 in B make 4, and the 16384 in C make
    // 512.
    EXPECT_EQ(dbcells, 1U + 4U + 512U);
    // The last sheet ends the stream, so nothing follows it.
    EXPECT_EQ(expected_position, stream.size());
}

TEST(BookStream, ACellReplacedKeepsTheNewValueAndTheOldXf)
{
    workbook book;
    worksheet* s = book.sheet("S");
    // Labelling a cell again replaces its text but keeps its XF, so the cell at row 2, column 2
    // keeps the italic XF; the texts come out in row order.
    s->label(2, 2, "first")->set_italic(true);
    s->label(1, 1, "before");
    s->label(2, 2, "second");
    s->label(1, 1, "before, again");
    EXPECT_EQ(s->cell_count(), 2U);
    std::vector<std::string> texts;
    int fonts = 0;
    for (const auto& r : wbtest::split_records(wbtest::book_stream(book))) {
        if (r.id == biff::kLabel)
            texts.emplace_back(reinterpret_cast<const char*>(&r.data[8]), u16(&r.data[6]));
        fonts += r.id == biff::kFont ? 1 : 0;
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"before, again", "second"}));
    EXPECT_EQ(fonts, 6) << "the italic font of the replaced cell is still written";
}

TEST(BookStream, NumberCellsCarryTheirOwnXf)
{
    workbook book;
    worksheet* s = book.sheet("S");
    s->number(0, 0, 1.5);
    s->number(0, 1, 2.5, 2);
    std::vector<std::uint16_t> xfs;
    std::vector<std::uint16_t> formats;
    for (const auto& r : wbtest::split_records(wbtest::book_stream(book))) {
        if (r.id == biff::kNumber)
            xfs.push_back(u16(&r.data[4]));
        if (r.id == biff::kXf)
            formats.push_back(u16(&r.data[2]));
    }
    ASSERT_EQ(xfs.size(), 2U);
    EXPECT_GE(xfs[0], 16);
    EXPECT_GE(xfs[1], 16);
    EXPECT_NE(xfs[0], xfs[1]);
    // The XF index serves as a position in the list of XF records, so each NUMBER's XF is found by
    // its place in the stream: format 0 for the default, 2 as passed.
    EXPECT_EQ(formats.at(xfs[0]), 0);
    EXPECT_EQ(formats.at(xfs[1]), 2);
}

} // namespace
