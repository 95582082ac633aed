// The global records of the Book stream.
#include "vnl_book.h"
#include "wb_reader.h"

#include <gtest/gtest.h>

namespace {

using wbtest::hex;
using wbtest::u16;
using wbtest::u32;

// A workbook with one sheet "Page_1" and nothing formatted.
class EmptyWorkbook : public testing::Test {
protected:
    workbook book;
    // Initialised from book, which must stay declared before it.
    worksheet* sheet = book.sheet("Page_1");
};

TEST_F(EmptyWorkbook, GlobalRecordsComeInOrder)
{
    const auto records = wbtest::split_records(wbtest::book_stream(book));
    std::vector<std::uint16_t> expected = {biff::kBof, biff::kCodepage, biff::kWindow1};
    expected.insert(expected.end(), 5, biff::kFont);
    expected.insert(expected.end(), 16, biff::kXf);
    expected.insert(expected.end(), 6, biff::kStyle);
    expected.push_back(biff::kBoundsheet);
    expected.push_back(biff::kEof);
    const auto all = wbtest::ids(records);
    // The stream continues with the sheet's records, so only the prefix is compared.
    ASSERT_GE(all.size(), expected.size());
    EXPECT_EQ(std::vector<std::uint16_t>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(expected.size())),
              expected);
}

// 543 bytes as BIFF5 lays them out, plus 6 for the CODEPAGE record.
TEST_F(EmptyWorkbook, GlobalsTake549BytesAndTheSheetFollows)
{
    // Each record is a 4-byte header plus its data. The data sizes are BOF 8, CODEPAGE 2 and
    // WINDOW1 18. FONT takes 20 (14 fixed bytes, a length byte and "Arial"), XF 16 and STYLE 4.
    // BOUNDSHEET takes 7 plus the 6 characters of "Page_1", and EOF none. Total: 12 + 6 + 22 + 120
    // + 320 + 48 + 17 + 4 = 549.
    constexpr std::uint64_t kGlobals = 12 + 6 + 22 + 5 * 24 + 16 * 20 + 6 * 8 + (11 + 6) + 4;
    ASSERT_EQ(kGlobals, 549U);
    EXPECT_EQ(book.globals().globals_size(), kGlobals);
    const auto stream = wbtest::book_stream(book);
    const auto records = wbtest::split_records(stream);
    const auto boundsheet = std::find_if(records.begin(), records.end(),
                                         [](const auto& r) { return r.id == biff::kBoundsheet; });
    ASSERT_NE(boundsheet, records.end());
    // BOUNDSHEET data begins with the stream offset of the sheet's BOF.
    EXPECT_EQ(u32(boundsheet->data.data()), kGlobals);
    EXPECT_EQ(u16(&stream[kGlobals]), biff::kBof) << "the sheet's BOF lies where BOUNDSHEET says";
    // The BOF type word comes after the 4-byte record header and a 2-byte version, 6 bytes in.
    EXPECT_EQ(u16(&stream[kGlobals + 6]), biff::kBofWorksheet);
}

TEST_F(EmptyWorkbook, DefaultFontsXfsAndStyles)
{
    const auto records = wbtest::split_records(wbtest::book_stream(book));
    std::vector<std::string> fonts, xfs, styles;
    for (const auto& r : records) {
        const std::string bytes = hex(r.data.data(), r.data.size());
        if (r.id == biff::kFont)
            fonts.push_back(bytes);
        else if (r.id == biff::kXf)
            xfs.push_back(bytes);
        else if (r.id == biff::kStyle)
            styles.push_back(bytes);
    }
    // C8 00 is height 200 and 90 01 is weight 400, the values the italic derivation test expects
    // of Arial. The fifth built-in font differs in two bytes.
    const std::string arial = "C8 00 00 00 08 00 90 01 00 00 00 00 00 00 05 41 72 69 61 6C";
    const std::string arial_fifth = "C8 00 01 00 08 00 90 01 00 00 00 02 00 00 05 41 72 69 61 6C";
    EXPECT_EQ(fonts, (std::vector<std::string>{arial, arial, arial, arial, arial_fifth}));
    // The same bytes as the DefaultStyle and DefaultCell golden vectors: fifteen style XFs, then
    // the default cell XF as XF 15.
    const std::string style_xf = "00 00 00 00 F5 FF 20 FC 88 04 00 10 00 10 08 04";
    std::vector<std::string> expected_xfs(15, style_xf);
    expected_xfs.push_back("00 00 00 00 01 00 20 00 88 04 00 10 00 10 08 04");
    EXPECT_EQ(xfs, expected_xfs);
    // Six 4-byte STYLE records, matching the 6 * 8 counted in the globals size.
    EXPECT_EQ(styles, (std::vector<std::string>{"10 80 03 00", "11 80 06 00", "12 80 00 00", "13 80 07 00",
                                                "00 80 04 00", "14 80 05 00"}));
}

TEST_F(EmptyWorkbook, ItalicAddsFontSixAndXfSixteen)
{
    sheet->label(0, 0, "x")->set_italic(true);
    const auto records = wbtest::split_records(wbtest::book_stream(book));
    std::vector<const wbtest::book_record*> fonts, xfs;
    for (const auto& r : records) {
        if (r.id == biff::kFont)
            fonts.push_back(&r);
        if (r.id == biff::kXf)
            xfs.push_back(&r);
    }
    ASSERT_EQ(fonts.size(), 6U);
    ASSERT_EQ(xfs.size(), 17U);
    EXPECT_EQ(u16(&fonts[5]->data[2]), font_entry::kItalic);
    // The fifth built-in font takes index 5, so the first derived font is 6.
    EXPECT_EQ(u16(&xfs[16]->data[0]), 6) << "font indices skip 4: 0 1 2 3 5 6";
    const auto label = std::find_if(records.begin(), records.end(), [](const auto& r) { return r.id == biff::kLabel; });
    ASSERT_NE(label, records.end());
    // LABEL data begins with row and column, so the XF index is at byte 4. The first derived XF is
    // 16, after the 16 built-in ones.
    EXPECT_EQ(u16(&label->data[4]), 16) << "the label refers to XF 16";
}

TEST_F(EmptyWorkbook, SecondUsedFontGetsIndexSeven)
{
    sheet->label(0, 0, "a")->set_italic(true);
    sheet->label(1, 0, "b")->set_font_height(400);
    const auto records = wbtest::split_records(wbtest::book_stream(book));
    std::vector<std::uint16_t> xf_fonts;
    for (const auto& r : records)
        if (r.id == biff::kXf)
            xf_fonts.push_back(u16(r.data.data()));
    ASSERT_EQ(xf_fonts.size(), 18U);
    // Only which fonts the derived XFs use is checked; sorting removes any dependence on their
    // write order.
    std::sort(xf_fonts.begin() + 16, xf_fonts.end());
    EXPECT_EQ(xf_fonts[16], 6);
    EXPECT_EQ(xf_fonts[17], 7);
}

TEST(WorkbookGlobals, MeasuringAndWritingGiveTheSameIndices)
{
    workbook book;
    worksheet* s = book.sheet("S");
    for (int i = 0; i < 10; ++i)
        s->label(i, 0, "x")->set_font_height(200 + 20 * i);
    const auto first = wbtest::book_stream(book);
    // Indices are assigned afresh on each pass, so a second write gives identical bytes.
    EXPECT_EQ(wbtest::book_stream(book), first) << "the generator starts over with the same bytes";
}

TEST(WorkbookGlobals, SheetNamesAreWindows1252AndAtMost255Characters)
{
    workbook book;
    // É, é and € each become one Windows-1252 byte; € becomes 0x80.
    book.sheet("\u00C9t\u00E9 \u20AC");
    book.sheet(std::string(300, 'n'));
    std::vector<std::string> names;
    for (const auto& r : wbtest::split_records(wbtest::book_stream(book)))
        if (r.id == biff::kBoundsheet)
            names.emplace_back(reinterpret_cast<const char*>(&r.data[7]), r.data[6]);
    ASSERT_EQ(names.size(), 2U);
    EXPECT_EQ(names[0], "\xC9t\xE9 \x80");
    EXPECT_EQ(names[1], std::string(255, 'n'));
}

} // namespace

namespace {

// Number cells that show decimals: one FORMAT record per count in use, in
// ascending order between the fonts and the XFs, and each cell's XF names
// its format's index.
TEST_F(EmptyWorkbook, OwnNumberFormatsComeBetweenFontsAndXfs)
{
    // Decimal counts 3, 1 and 3 are only two distinct counts, so two FORMAT records are expected
    // for three cells.
    sheet->number(0, 0, 1.5)->set_decimals(3);
    sheet->number(1, 0, 2.5)->set_decimals(1);
    sheet->number(2, 0, 3.5)->set_decimals(3);
    const auto records = wbtest::split_records(wbtest::book_stream(book));
    std::vector<std::string> formats;
    std::size_t last_font = 0, first_format = 0, first_xf = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto& r = records[i];
        if (r.id == biff::kFont)
            last_font = i;
        if (r.id == biff::kFormat) {
            if (formats.empty())
                first_format = i;
            // FORMAT data holds the index as a 16-bit word, a length byte at 2 and the text from
            // byte 3.
            formats.push_back(std::to_string(u16(r.data.data())) + " " +
                              std::string(reinterpret_cast<const char*>(&r.data[3]), r.data[2]));
        }
        // 0 serves as "not yet seen", since record 0 is the BOF, never an XF.
        if (r.id == biff::kXf && first_xf == 0)
            first_xf = i;
    }
    // Ascending by count: one decimal gets 164 and three decimals get 166.
    EXPECT_EQ(formats, (std::vector<std::string>{"164 0.0", "166 0.000"}));
    EXPECT_LT(last_font, first_format);
    EXPECT_LT(first_format, first_xf);
}

}  // namespace
