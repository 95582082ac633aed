// The record layer and the bytes of every record the workbook writes.
#include "vnl_biff.h"
#include "vnl_fmt.h"
#include "vnl_recs.h"
#include "wb_reader.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using wbtest::hex;

// A record with data_length bytes of data, and the data lengths of the pieces the cutter must give
// back for it, in order; the pieces always add up to data_length.
struct cut_case {
    std::uint32_t data_length;
    std::vector<std::uint32_t> pieces; // data lengths as written
};

class RecordCutting : public testing::TestWithParam<cut_case> {};

// Cuts one record of id 0x00D7 and checks five things: the first piece keeps that id, each later
// piece is a CONTINUE, each header's length field matches its piece, the pieces' data join back to
// the original, and the bytes written match written_record_size.
TEST_P(RecordCutting, PiecesCarryTheDataInOrderUnderTheRightIds)
{
    const cut_case& c = GetParam();
    auto record = std::make_unique<biff_record>(0x00D7);
    // Byte i is i * 7 kept to eight bits; as 7 is odd the pattern only repeats every 256 bytes, so
    // a piece out of order or shifted by a byte changes the joined data.
    for (std::uint32_t i = 0; i < c.data_length; ++i)
        record->append_byte(static_cast<std::uint8_t>(i * 7));
    // The copy is taken here because the record is moved into the cutter below.
    const wbtest::bytes original(record->record_data(), record->record_data() + c.data_length);

    record_cutter cutter;
    std::vector<std::unique_ptr<biff_record>> pieces;
    // cut hands back the first piece and next gives the rest, one per call, until it returns null;
    // cut must come first.
    pieces.push_back(cutter.cut(std::move(record)));
    while (auto piece = cutter.next())
        pieces.push_back(std::move(piece));

    ASSERT_EQ(pieces.size(), c.pieces.size());
    wbtest::bytes joined;
    std::uint64_t written = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_EQ(pieces[i]->id(), i == 0 ? 0x00D7 : kRecordContinue) << "piece " << i;
        EXPECT_EQ(pieces[i]->data_length(), c.pieces[i]) << "piece " << i;
        // get_u16 counts from the start of the record, so offset 2 is the length field of the
        // four-byte header, not part of the data.
        EXPECT_EQ(pieces[i]->get_u16(2), c.pieces[i]) << "header of piece " << i;
        joined.insert(joined.end(), pieces[i]->record_data(), pieces[i]->record_data() + pieces[i]->data_length());
        // length includes the header: 4001 data bytes come out as 2000 + 2000 + 1 plus three
        // headers of 4, which is 4013 bytes.
        written += pieces[i]->length();
    }
    EXPECT_EQ(joined, original);
    EXPECT_EQ(written, written_record_size(c.data_length)) << "the size measured ahead";
}

// A piece holds at most 2000 data bytes: 2000 stays whole, 2001 spills one byte into a CONTINUE,
// and even 0 bytes still gives one empty piece.
INSTANTIATE_TEST_SUITE_P(AtTheLimit, RecordCutting,
                         testing::Values(cut_case{0, {0}}, cut_case{1, {1}}, cut_case{1999, {1999}},
                                         cut_case{2000, {2000}}, cut_case{2001, {2000, 1}},
                                         cut_case{4000, {2000, 2000}}, cut_case{4001, {2000, 2000, 1}},
                                         cut_case{4500, {2000, 2000, 500}}));

// set_u16 returns 0 when both bytes fit and -100 when they do not; at offset 2 of this 3-byte
// buffer it still writes the low byte, at offset 3 it writes nothing, and get_u16 reads the
// missing high byte as zero.
TEST(RecordBuffer, SetU16WritesOnlyInsideTheData)
{
    record_buffer b;
    b.append_u16(0);
    b.append_byte(0);
    EXPECT_EQ(b.set_u16(0, 0xBEEF), 0);
    EXPECT_EQ(b.set_u16(2, 0x1234), -100); // low byte only
    EXPECT_EQ(b.set_u16(3, 0x1234), -100); // nothing
    EXPECT_EQ(hex(b), "EF BE 34");
    EXPECT_EQ(b.get_u16(2), 0x0034);
}

// Each double goes in as its eight IEEE 754 bytes, least significant byte first.
TEST(RecordBuffer, DoubleIsItsIeeeBitsLowWordFirst)
{
    record_buffer b;
    b.append_double(1.0);
    b.append_double(-2.5);
    EXPECT_EQ(hex(b), "00 00 00 00 00 00 F0 3F 00 00 00 00 00 00 04 C0");
}

// One record's factory and its expected bytes, header included, in the form hex prints them: two
// upper-case digits a byte, one space between.
struct record_case {
    const char* name;
    std::function<std::unique_ptr<biff_record>()> make;
    const char* bytes;
};

// Lets gtest print a case by its name instead of its contents.
void PrintTo(const record_case& c, std::ostream* os) { *os << c.name; }

class RecordBytes : public testing::TestWithParam<record_case> {};

TEST_P(RecordBytes, AreExact)
{
    const auto record = GetParam().make();
    EXPECT_EQ(hex(*record), GetParam().bytes);
    // The length field must agree with the data actually appended, whatever the factory put in.
    EXPECT_EQ(record->get_u16(2), record->data_length()) << "data length in the header";
}

// Only the colour is set; every other field keeps its font_entry default, so FontDefault pins
// those defaults down in bytes.
font_entry default_font()
{
    font_entry f;
    f.colour = 8;
    return f;
}

const record_case kRecords[] = {
    {"BofGlobals", [] { return make_bof(biff::kBofGlobals); }, "09 08 08 00 00 05 05 00 5F 1D CD 07"},
    {"BofWorksheet", [] { return make_bof(biff::kBofWorksheet); }, "09 08 08 00 00 05 10 00 5F 1D CD 07"},
    {"Codepage", [] { return make_codepage(1252); }, "42 00 02 00 E4 04"},
    {"Window1", [] { return make_window1(); },
     "3D 00 12 00 40 02 FC 00 E0 37 E0 25 38 00 00 00 00 00 01 00 58 02"},
    {"FontDefault", [] { return make_font(default_font()); },
     "31 00 14 00 C8 00 00 00 08 00 90 01 00 00 00 00 00 00 05 41 72 69 61 6C"},
    {"FontEveryField",
     [] {
         // Every field gets a value away from its default, so a field written at the wrong place
         // or left out changes the bytes.
         font_entry f;
         f.name = "Ab";
         f.height = 0x0118;
         f.flags = font_entry::kItalic | font_entry::kShadow;
         f.colour = 16;
         f.weight = 700;
         f.script = 2;
         f.underline = 0x21;
         f.family = 2;
         f.charset = 1;
         return make_font(f);
     },
     "31 00 11 00 18 01 22 00 10 00 BC 02 02 00 21 02 01 00 02 41 62"},
    {"Style", [] { return make_style(16, 3); }, "93 02 04 00 10 80 03 00"},
    // The workbook's own format of two decimals, at file index 165.
    {"FormatTwoDecimals", [] { return make_format(decimals_format_index(2), decimals_format_code(2)); },
     "1E 04 07 00 A5 00 04 30 2E 30 30"},
    {"Boundsheet", [] { return make_boundsheet(549, "Page_1"); },
     "85 00 0D 00 25 02 00 00 00 00 06 50 61 67 65 5F 31"},
    {"Eof", [] { return make_eof(); }, "0A 00 00 00"},
    {"IndexEmpty", [] { return make_index(0, 1, {}); }, "0B 02 0C 00 00 00 00 00 00 00 01 00 00 00 00 00"},
    {"IndexTwoBlocks",
     [] {
         // Four distinct bytes in each position make the byte order of the written offsets
         // visible.
         const std::uint32_t positions[] = {0x01020304, 0x0A0B0C0D};
         return make_index(3, 40, positions);
     },
     "0B 02 14 00 00 00 00 00 03 00 28 00 00 00 00 00 04 03 02 01 0D 0C 0B 0A"},
    {"RowDefaultHeight", [] { return make_row(0, 0, 1, 264); },
     "08 02 10 00 00 00 00 00 01 00 08 01 00 00 00 00 80 00 0F 00"},
    {"RowOwnHeight", [] { return make_row(5, 2, 8, 300); },
     "08 02 10 00 05 00 02 00 08 00 2C 01 00 00 00 00 C0 00 0F 00"},
    {"Label", [] { return make_label(0, 0, 16, "Hello"); },
     "04 02 0D 00 00 00 00 00 10 00 05 00 48 65 6C 6C 6F"},
    {"LabelEmpty", [] { return make_label(1, 2, 15, ""); }, "04 02 08 00 01 00 02 00 0F 00 00 00"},
    {"Number", [] { return make_number(1, 2, 15, 1.0); },
     "03 02 0E 00 01 00 02 00 0F 00 00 00 00 00 00 00 F0 3F"},
    {"Dbcell",
     [] {
         const std::uint16_t entries[] = {17};
         return make_dbcell(37, entries);
     },
     "D7 00 06 00 25 00 00 00 11 00"},
    {"Mergedcells",
     [] {
         // The second range has rows above 255, so both bytes of each field are checked.
         const merged_range ranges[] = {{1, 2, 3, 4}, {0x0100, 0x0101, 0, 255}};
         return make_mergedcells(ranges);
     },
     "E5 00 12 00 02 00 01 00 02 00 03 00 04 00 00 01 01 01 00 00 FF 00"},
    {"Colinfo", [] { return make_colinfo({3, 3, 3072, 0, 0}); }, "7D 00 0A 00 03 00 03 00 00 0C 00 00 00 00"},
    {"Window2Selected", [] { return make_window2(true); }, "3E 02 0A 00 B6 06 00 00 00 00 00 00 00 00"},
    {"Window2Other", [] { return make_window2(false); }, "3E 02 0A 00 B6 00 00 00 00 00 00 00 00 00"},
};

// by_name names each instance after the case's name field.
INSTANTIATE_TEST_SUITE_P(Each, RecordBytes, testing::ValuesIn(kRecords),
                         wbtest::by_name<record_case>);

TEST(BufferChain, CountsTheLengthOfItsBuffers)
{
    // The empty buffer still counts among the buffers though it adds nothing to the length: 3 + 0
    // + 700 = 703.
    buffer_chain chain;
    for (std::uint32_t n : {3U, 0U, 700U}) {
        auto b = std::make_unique<record_buffer>();
        b->append_fill(1, n);
        chain.append(std::move(b));
    }
    EXPECT_EQ(chain.total_length(), 703U);
    EXPECT_EQ(chain.buffers().size(), 3U);
}

} // namespace
