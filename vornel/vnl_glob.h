// The workbook's global tables (fonts, XFs, styles, sheet entries) and the
// generator of the global records of the Book stream.
//
// The generator hands out one record per call, in this order, and none at
// the end (after which it starts over):
//   BOF (globals), CODEPAGE 1252, WINDOW1,
//   FONT per default font (indices 0, 1, 2, 3, 5: there is no font 4),
//   FONT per used font with a use count (indices from 6, in set order),
//   FORMAT per number of decimals that a used XF shows (ascending),
//   XF per default XF (0 to 15), XF per used XF with a use count (from 16),
//   STYLE per style entry, BOUNDSHEET per sheet, EOF.
// Font and XF indices are given as their records are built; a run for
// measuring gives the same indices as the real one.
#pragma once

#include "vnl_biff.h"
#include "vnl_fmt.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct style_entry {
    std::uint16_t xf_index;
    std::uint8_t built_in_style; // 0 Normal, 3 Comma, 4 Currency, 5 Percent, 6 Comma [0], 7 Currency [0]
};

struct sheet_entry {
    std::uint32_t position = 0; // of the sheet's BOF in the Book stream
    std::uint8_t options = 0;
    std::string name;           // Windows-1252, at most 255 characters
};

class workbook_globals {
public:
    static constexpr std::size_t kDefaultFonts = 5;
    static constexpr std::size_t kDefaultXfs = 16;

    workbook_globals();
    workbook_globals(const workbook_globals&) = delete;
    workbook_globals& operator=(const workbook_globals&) = delete;

    // The set operations of the cells' setters. add_*: the set's equal
    // value when there is one (the given value is dropped), else the value
    // itself, inserted. replace_*: first takes old out of the set and
    // destroys it (when it is one of the set's entries), then adds.
    xf_entry* add_xf(std::unique_ptr<xf_entry> value);
    xf_entry* replace_xf(const xf_entry* old, std::unique_ptr<xf_entry> value);
    font_entry* add_font(std::unique_ptr<font_entry> value);
    font_entry* replace_font(const font_entry* old, std::unique_ptr<font_entry> value);

    // The default cell XF (index 15) and the default font (index 0).
    xf_entry* default_cell_xf() { return &default_xfs_[kDefaultXfs - 1]; }
    font_entry* default_font() { return &default_fonts_[0]; }

    void add_sheet_entry(const std::string& name);
    std::vector<sheet_entry>& sheet_entries() { return sheets_; }
    const std::vector<style_entry>& styles() const { return styles_; }

    // The next global record, or none after EOF (the next call starts over).
    std::unique_ptr<biff_record> next_global_record();
    // Runs the generator to its end; the bytes of all global records as
    // written. The generator is back at its start afterwards.
    std::uint64_t globals_size();
    // Puts the generator back at its start.
    void restart();

    std::size_t used_font_count() const { return used_fonts_.size(); }
    std::size_t used_xf_count() const { return used_xfs_.size(); }

private:
    enum class step {
        bof, codepage, window1, default_fonts, used_fonts, formats, default_xfs, used_xfs, styles, sheets, eof, end
    };

    using font_set = std::multimap<std::uint32_t, std::unique_ptr<font_entry>>;
    using xf_set = std::multimap<std::uint32_t, std::unique_ptr<xf_entry>>;

    std::array<font_entry, kDefaultFonts> default_fonts_;
    font_set used_fonts_;
    std::array<xf_entry, kDefaultXfs> default_xfs_;
    xf_set used_xfs_;
    std::vector<style_entry> styles_;
    std::vector<sheet_entry> sheets_;

    step step_ = step::bof;
    std::size_t cursor_ = 0;
    font_set::iterator font_cursor_;
    xf_set::iterator xf_cursor_;
    std::uint16_t next_font_index_ = 0;
    std::uint16_t next_xf_index_ = 0;
    std::vector<int> format_decimals_;  // while the FORMAT records are handed out
};
