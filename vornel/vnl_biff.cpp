/*
 * Builds each BIFF5 record as a biff_record. Each function reserves the record's data size,
 * appends the fields in order, and seals the record through sealed, which sets the length from
 * what was appended. The reserved sizes plus a 4-byte header must stay equal to the fixed sizes in
 * vnl_biff.h: ROW 16+4 is kRowSize 20, NUMBER 14+4 is kNumberSize 18, COLINFO 10+4 is kColinfoSize
 * 14, and LABEL 8+4 is kLabelSizeBase 12. The callers emit these records in the order the header
 * lists.
 */
#include "vnl_biff.h"

#include "vnl_fmt.h"

namespace {

// Version field of every BOF, with the type field telling the globals from a worksheet.
constexpr std::uint16_t kBiff5 = 0x0500;
constexpr std::uint16_t kBuild = 0x1D5F;
constexpr std::uint16_t kBuildYear = 0x07CD;

// WINDOW1: position and size of the workbook window in twips.
constexpr std::uint16_t kWindowLeft = 576;
constexpr std::uint16_t kWindowTop = 252;
constexpr std::uint16_t kWindowWidth = 14304;
constexpr std::uint16_t kWindowHeight = 9696;
constexpr std::uint16_t kWindowScrollBarsAndTabs = 0x0038;
constexpr std::uint16_t kTabBarWidth = 600; // 1/1000 of the window width

// ROW options: the row has the default format; its height was set.
constexpr std::uint16_t kRowDefaultFormat = 0x0080;
// make_row writes kRowDefaultFormat alone when the height is the default: 264 gives 0x0080, while
// 300 gives 0x00C0.
constexpr std::uint16_t kRowCustomHeight = 0x0040;

// WINDOW2 options.
constexpr std::uint16_t kWindowSheetShown = 0x00B6; // grid, headers, zeros, default grid colour, outline symbols
// ORed into WINDOW2 only for the selected sheet: 0x00B6 | 0x0200 | 0x0400 is 0x06B6.
constexpr std::uint16_t kWindowSelected = 0x0200;
constexpr std::uint16_t kWindowDisplayed = 0x0400;

// Must come after the last append, since the data length is taken from the bytes appended so far;
// every make_ function returns through it.
std::unique_ptr<biff_record> sealed(std::unique_ptr<biff_record> record)
{
    record->set_data_length();
    return record;
}

} // namespace

std::unique_ptr<biff_record> make_bof(std::uint16_t type)
{
    // Eight data bytes, four u16 fields.
    auto r = std::make_unique<biff_record>(biff::kBof, 8);
    r->append_u16(kBiff5);
    r->append_u16(type);
    r->append_u16(kBuild);
    r->append_u16(kBuildYear);
    return sealed(std::move(r));
}

std::unique_ptr<biff_record> make_codepage(std::uint16_t code_page)
{
    auto r = std::make_unique<biff_record>(biff::kCodepage, 2);
    r->append_u16(code_page);
    return sealed(std::move(r));
}

std::unique_ptr<biff_record> make_window1()
{
    // Eighteen data bytes, nine u16 fields.
    auto r = std::make_unique<biff_record>(biff::kWindow1, 18);
    r->append_u16(kWindowLeft);
    r->append_u16(kWindowTop);
    r->append_u16(kWindowWidth);
    r->append_u16(kWindowHeight);
    r->append_u16(kWindowScrollBarsAndTabs);
    r->append_u16(0); // active sheet
    r->append_u16(0); // first visible tab
    r->append_u16(1); // selected sheets
    r->append_u16(kTabBarWidth);
    return sealed(std::move(r));
}

std::unique_ptr<biff_record> make_font(const font_entry& font)
{
    // Fifteen fixed bytes, five u16 fields and five single bytes, the last of which holds the
    // name's length; the name's bytes follow.
    auto r = std::make_unique<biff_record>(biff::kFont, 15 + font.name.size());
    r->append_u16(font.height);
    r->append_u16(font.flags);
    r->append_u16(font.colour);
    r->append_u16(font.weight);
    r->append_u16(font.script);
    r->append_byte(font.underline);
    r->append_byte(font.family);
    r->append_byte(font.charset);
    r->append_byte(0);
    r->append_byte(static_cast<std::uint8_t>(font.name.size()));
    r->append_bytes(font.name);
    return sealed(std::move(r));
}

std::unique_ptr<biff_record> make_xf(const xf_entry& xf)
{
    // build_xf_data fills the whole 16-byte body, which is copied in one piece.
    auto r = std::make_unique<biff_record>(biff::kXf, 16);
    std::uint8_t data[16];
    build_xf_data(xf, data);
    r->append_bytes(data, sizeof data);
    return sealed(std::move(r));
}

std::unique_ptr<biff_record> make_style(std::uint16_t xf_index, std::uint8_t built_in_style)
{
    constexpr std::uint16_t kBuiltIn = 0x8000;
    auto r = std::make_unique<biff_record>(biff::kStyle, 4);
    // The high bit marks a built-in style, so XF 0 is written as 0x8000.
    r->append_u16(static_cast<std::uint16_t>(xf_index | kBuiltIn));
    r->append_byte(built_in_style);
    r->append_byte(0); // outline level
    return sealed(std::move(r));
}

std::unique_ptr<biff_record> make_format(std::uint16_t index, std::string_view code)
{
    // Three fixed bytes: the u16 index and a one-byte length before the code.
    auto r = std::make_unique<biff_record>(biff::kFormat, 3 + code.size());
    r->append_u16(index);
    r->append_byte(static_cast<std::uint8_t>(code.size()));
    r->append_bytes(code);
    return sealed(std::move(r));
}

std::unique_ptr<biff_record> make_boundsheet(std::uint32_t position, std::string_view name)
{
    // Seven fixed bytes: the u32 stream position of the sheet's BOF, set by workbook::place_sheets
    // before the globals are generated, then a u16 and the name's length byte.
    auto r = std::make_unique<biff_record>(biff::kBoundsheet, 7 + name.size());
    r->append_u32(position);
    r->append_u16(0); // a visible worksheet
    r->append_byte(static_cast<std::uint8_t>(name.size()));
    r->append_bytes(name);
    return sealed(std::move(r));
}

std::unique_ptr<biff_record> make_eof()
{
    // EOF carries no data, so its length is 0.
    return sealed(std::make_unique<biff_record>(biff::kEof));
}

std::unique_ptr<biff_record> make_index(std::uint16_t first_row, std::uint16_t last_row_plus_1,
                                        std::span<const std::uint32_t> dbcell_positions)
{
    // Twelve fixed bytes (u32, two u16, u32) plus 4 per DBCELL position: two row blocks give 20
    // data bytes. last_row_plus_1 is one past the last row.
    auto r = std::make_unique<biff_record>(biff::kIndex, 12 + 4 * dbcell_positions.size());
    r->append_u32(0);
    r->append_u16(first_row);
    r->append_u16(last_row_plus_1);
    r->append_u32(0);
    for (const std::uint32_t position : dbcell_positions)
        r->append_u32(position);
    return sealed(std::move(r));
}

std::unique_ptr<biff_record> make_row(std::uint16_t row, std::uint16_t first_column,
                                      std::uint16_t last_column_plus_1, std::uint16_t height)
{
    // Sixteen data bytes: row, first column, one past the last column, height, two zero fields,
    // options and XF.
    auto r = std::make_unique<biff_record>(biff::kRow, 16);
    r->append_u16(row);
    r->append_u16(first_column);
    r->append_u16(last_column_plus_1);
    r->append_u16(height);
    r->append_u16(0);
    r->append_u16(0);
    r->append_u16(height == biff::kDefaultRowHeight ? kRowDefaultFormat : kRowDefaultFormat | kRowCustomHeight);
    r->append_u16(biff::kDefaultCellXf);
    return sealed(std::move(r));
}

std::unique_ptr<biff_record> make_label(std::uint16_t row, std::uint16_t column, std::uint16_t xf,
                                        std::string_view text)
{
    // Eight fixed bytes and then the text's bytes as given, 8-bit text under the CODEPAGE record;
    // the u16 before the text is the byte count.
    auto r = std::make_unique<biff_record>(biff::kLabel, 8 + text.size());
    r->append_u16(row);
    r->append_u16(column);
    r->append_u16(xf);
    r->append_u16(static_cast<std::uint16_t>(text.size()));
    r->append_bytes(text);
    return sealed(std::move(r));
}

std::unique_ptr<biff_record> make_number(std::uint16_t row, std::uint16_t column, std::uint16_t xf, double value)
{
    // Fourteen data bytes: three u16 fields and an 8-byte double.
    auto r = std::make_unique<biff_record>(biff::kNumber, 14);
    r->append_u16(row);
    r->append_u16(column);
    r->append_u16(xf);
    r->append_double(value);
    return sealed(std::move(r));
}

std::unique_ptr<biff_record> make_dbcell(std::uint32_t block_size, std::span<const std::uint16_t> entries)
{
    // Four bytes for block_size and 2 per entry: three rows give 10 data bytes.
    auto r = std::make_unique<biff_record>(biff::kDbcell, 4 + 2 * entries.size());
    r->append_u32(block_size);
    for (const std::uint16_t entry : entries)
        r->append_u16(entry);
    return sealed(std::move(r));
}

std::unique_ptr<biff_record> make_mergedcells(std::span<const merged_range> ranges)
{
    // A u16 count and 8 bytes per range; biff::kMergesPerRecord is the most ranges that keep one
    // record within a single piece.
    auto r = std::make_unique<biff_record>(biff::kMergedcells, 2 + 8 * ranges.size());
    r->append_u16(static_cast<std::uint16_t>(ranges.size()));
    for (const merged_range& range : ranges) {
        r->append_u16(range.first_row);
        r->append_u16(range.last_row);
        r->append_u16(range.first_column);
        r->append_u16(range.last_column);
    }
    return sealed(std::move(r));
}

std::unique_ptr<biff_record> make_colinfo(const column_info& column)
{
    // Ten data bytes, five u16 fields.
    auto r = std::make_unique<biff_record>(biff::kColinfo, 10);
    r->append_u16(column.first_column);
    r->append_u16(column.last_column);
    r->append_u16(column.width);
    r->append_u16(column.xf);
    r->append_u16(column.options);
    return sealed(std::move(r));
}

std::unique_ptr<biff_record> make_window2(bool selected)
{
    auto r = std::make_unique<biff_record>(biff::kWindow2, 10);
    r->append_u16(selected ? kWindowSheetShown | kWindowSelected | kWindowDisplayed : kWindowSheetShown);
    r->append_u16(0); // first visible row
    r->append_u16(0); // first visible column
    // The u32 colour brings the data to 10 bytes (2+2+2+4).
    r->append_u32(0); // grid-line colour
    return sealed(std::move(r));
}
