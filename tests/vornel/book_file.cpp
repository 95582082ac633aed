/*
 * Reads a workbook file back into sheets in two passes over the records of its "Book" stream. The
 * first pass gathers the sheet names with their record positions, the XF table and the workbook's
 * own number formats. The second pass walks each sheet's records from its position, resolving
 * every cell's XF index against those tables. Merged ranges are collected along the way.
 * read_sheet then offers the cells in row order or by place.
 */
#include "book_file.h"

#include "../workbook/wb_reader.h"

#include <cstdio>
#include <cstring>
#include <map>

namespace vnltest {

namespace {

constexpr std::uint16_t kBoundsheet = 0x0085;
constexpr std::uint16_t kXf = 0x00E0;
constexpr std::uint16_t kFormat = 0x041E;
constexpr std::uint16_t kLabel = 0x0204;
constexpr std::uint16_t kNumber = 0x0203;
constexpr std::uint16_t kMergedcells = 0x00E5;
constexpr std::uint16_t kEof = 0x000A;

}  // namespace

std::string read_sheet::all_text() const
{
    // The cells map is keyed by (row, column), so iteration runs row by row, left to right; empty
    // texts are skipped, so no double blanks appear.
    std::string out;
    for (const auto& [place, c] : cells) {
        if (c.text.empty())
            continue;
        if (!out.empty())
            out += ' ';
        out += c.text;
    }
    return out;
}

const read_cell* read_sheet::at(int row, int column) const
{
    // Yields null for a place no LABEL or NUMBER record filled.
    const auto it = cells.find({row, column});
    return it == cells.end() ? nullptr : &it->second;
}

std::vector<read_sheet> read_book(const std::string& path)
{
    wbtest::compound_reader file;
    // A non-empty result from load counts as failure, and the caller gets no sheets at all.
    if (!file.load(path).empty())
        return {};
    const auto records = wbtest::split_records(file.stream("Book"));
    std::vector<read_sheet> sheets;
    std::vector<std::uint32_t> positions;
    std::vector<int> top_borders;
    std::vector<int> bottom_borders;
    std::vector<std::uint16_t> xf_formats;
    std::map<std::uint16_t, std::string> formats;
    // The whole stream is scanned before any cell, because cells name XFs by their order among the
    // 16-byte XF records: xf 2 is the third such record.
    for (const auto& r : records) {
        if (r.id == kFormat && r.data.size() >= 3)
            formats[wbtest::u16(r.data.data())].assign(reinterpret_cast<const char*>(&r.data[3]), r.data[2]);
        if (r.id == kBoundsheet && r.data.size() >= 7) {
            read_sheet sheet;
            sheet.name.assign(reinterpret_cast<const char*>(&r.data[7]), r.data[6]);
            sheets.push_back(sheet);
            // Kept in step with sheets, so positions[s] locates sheet s's first record.
            positions.push_back(wbtest::u32(r.data.data()));
        } else if (r.id == kXf && r.data.size() == 16) {
            top_borders.push_back(static_cast<int>(wbtest::u32(&r.data[12]) & 7));
            bottom_borders.push_back(static_cast<int>((wbtest::u16(&r.data[10]) >> 6) & 7));
            xf_formats.push_back(wbtest::u16(&r.data[2]));
        }
    }
    for (std::size_t s = 0; s < sheets.size(); ++s) {
        for (const auto& r : wbtest::sheet_records(records, positions[s])) {
            if (r.id == kEof)
                break;
            const std::uint8_t* d = r.data.data();
            if (r.id == kLabel || r.id == kNumber) {
                read_cell c;
                const std::uint16_t xf = wbtest::u16(d + 4);
                // An XF index past the table leaves both borders 0 and the format empty.
                c.top_border = xf < top_borders.size() ? top_borders[xf] : 0;
                c.bottom_border = xf < bottom_borders.size() ? bottom_borders[xf] : 0;
                if (xf < xf_formats.size()) {
                    const auto own = formats.find(xf_formats[xf]);
                    if (own != formats.end())
                        c.format = own->second;
                }
                if (r.id == kLabel) {
                    c.text.assign(reinterpret_cast<const char*>(d + 8), wbtest::u16(d + 6));
                } else {
                    double value = 0;
                    std::memcpy(&value, d + 6, sizeof value);
                    char buffer[32];
                    // %g gives "2.5" for 2.5 and "3" for 3.0.
                    std::snprintf(buffer, sizeof buffer, "%g", value);
                    c.text = buffer;
                    c.number = true;
                }
                // A second record for the same place replaces the first.
                sheets[s].cells[{wbtest::u16(d), wbtest::u16(d + 2)}] = c;
            } else if (r.id == kMergedcells) {
                const std::uint16_t count = wbtest::u16(d);
                for (std::uint16_t i = 0; i < count; ++i) {
                    // Each range takes 8 bytes after the count: four 16-bit values in the order
                    // merges documents.
                    const std::uint8_t* m = d + 2 + 8 * i;
                    sheets[s].merges.push_back(
                        {wbtest::u16(m), wbtest::u16(m + 2), wbtest::u16(m + 4), wbtest::u16(m + 6)});
                }
            }
        }
    }
    return sheets;
}

}  // namespace vnltest
