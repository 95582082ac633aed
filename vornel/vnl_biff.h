// The BIFF5 records of the workbook, one function per record. Each
// returns the whole record, header included, with its data length set;
// records longer than a piece are cut when they are written (vnl_recs.h).
//
// The global part of the Book stream:
//   BOF (globals), CODEPAGE, WINDOW1, FONT..., XF..., STYLE..., BOUNDSHEET..., EOF
// and each worksheet after it:
//   BOF (worksheet), INDEX, { ROW..., LABEL/NUMBER..., DBCELL } per row block,
//   MERGEDCELLS..., COLINFO..., WINDOW2, EOF
#pragma once

#include "vnl_recs.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

struct font_entry;
struct xf_entry;

namespace biff {
inline constexpr std::uint16_t kBof = 0x0809;
inline constexpr std::uint16_t kEof = 0x000A;
inline constexpr std::uint16_t kCodepage = 0x0042;
inline constexpr std::uint16_t kWindow1 = 0x003D;
inline constexpr std::uint16_t kFont = 0x0031;
inline constexpr std::uint16_t kFormat = 0x041E;
inline constexpr std::uint16_t kXf = 0x00E0;
inline constexpr std::uint16_t kStyle = 0x0293;
inline constexpr std::uint16_t kBoundsheet = 0x0085;
inline constexpr std::uint16_t kIndex = 0x020B;
inline constexpr std::uint16_t kRow = 0x0208;
inline constexpr std::uint16_t kLabel = 0x0204;
inline constexpr std::uint16_t kNumber = 0x0203;
inline constexpr std::uint16_t kDbcell = 0x00D7;
inline constexpr std::uint16_t kMergedcells = 0x00E5;
inline constexpr std::uint16_t kColinfo = 0x007D;
inline constexpr std::uint16_t kWindow2 = 0x023E;

inline constexpr std::uint16_t kBofGlobals = 0x0005;
inline constexpr std::uint16_t kBofWorksheet = 0x0010;
inline constexpr std::uint16_t kWindowsLatin1 = 1252; // code page of the 8-bit texts

// BIFF5's sheet limits.
inline constexpr int kLastRow = 16383;
inline constexpr int kLastColumn = 255;

inline constexpr std::uint16_t kDefaultRowHeight = 264; // twips
inline constexpr std::uint16_t kDefaultCellXf = 15;
// Sizes of the fixed records, header included.
inline constexpr std::uint32_t kRowSize = 20;
inline constexpr std::uint32_t kNumberSize = 18;
inline constexpr std::uint32_t kLabelSizeBase = 12; // plus the characters
inline constexpr std::uint32_t kColinfoSize = 14;
// The most ranges one MERGEDCELLS record holds without being cut.
inline constexpr std::uint32_t kMergesPerRecord = (kMaxPieceData - 2) / 8;
} // namespace biff

struct merged_range {
    std::uint16_t first_row, last_row, first_column, last_column;
};

struct column_info {
    std::uint16_t first_column = 0;
    std::uint16_t last_column = 0;
    std::uint16_t width = 0; // 1/256 of a character
    std::uint16_t xf = 0;
    std::uint16_t options = 0;
};

// Global records.
std::unique_ptr<biff_record> make_bof(std::uint16_t type);
std::unique_ptr<biff_record> make_codepage(std::uint16_t code_page);
std::unique_ptr<biff_record> make_window1();
std::unique_ptr<biff_record> make_font(const font_entry& font);
// The XF's font (if any) must have its record index.
// FORMAT: a number format of the workbook's own at file index `index`.
std::unique_ptr<biff_record> make_format(std::uint16_t index, std::string_view code);
std::unique_ptr<biff_record> make_xf(const xf_entry& xf);
std::unique_ptr<biff_record> make_style(std::uint16_t xf_index, std::uint8_t built_in_style);
std::unique_ptr<biff_record> make_boundsheet(std::uint32_t position, std::string_view name);
std::unique_ptr<biff_record> make_eof();

// Worksheet records.
std::unique_ptr<biff_record> make_index(std::uint16_t first_row, std::uint16_t last_row_plus_1,
                                        std::span<const std::uint32_t> dbcell_positions);
std::unique_ptr<biff_record> make_row(std::uint16_t row, std::uint16_t first_column,
                                      std::uint16_t last_column_plus_1, std::uint16_t height);
std::unique_ptr<biff_record> make_label(std::uint16_t row, std::uint16_t column, std::uint16_t xf,
                                        std::string_view text);
std::unique_ptr<biff_record> make_number(std::uint16_t row, std::uint16_t column, std::uint16_t xf,
                                         double value);
std::unique_ptr<biff_record> make_dbcell(std::uint32_t block_size, std::span<const std::uint16_t> entries);
std::unique_ptr<biff_record> make_mergedcells(std::span<const merged_range> ranges);
std::unique_ptr<biff_record> make_colinfo(const column_info& column);
// Options 0x06B6 for the selected, displayed sheet; the others 0x00B6.
std::unique_ptr<biff_record> make_window2(bool selected);
