// The cells of a worksheet: a position, an extended format (XF) shared with
// other cells, and a value (text or number).
//
// Formatting a cell never changes an XF or a font in place: each setter
// derives a new value from the cell's XF (or the default cell XF) with one
// field changed and looks it up in the workbook's set of used XFs, so that
// cells formatted alike share one XF and one font.
//   1. base = the cell's XF, or the default cell XF (index 15);
//   2. copy it twice: the old value, and the new value with the field changed;
//   3. base held by this cell only (use count below 2): the new value
//      replaces the base in the set; otherwise it joins the set (or meets
//      its equal there);
//   4. the cell takes the result; its use count (and its font's) goes up.
// The font setters do the same one level down, deriving a new font from
// the XF's font (or the default font) before deriving the XF.
#pragma once

#include "vnl_recs.h"

#include <cstdint>
#include <memory>
#include <string_view>

struct font_entry;
struct xf_entry;
class workbook_globals;

class cell {
public:
    virtual ~cell() = default;
    cell(const cell&) = delete;
    cell& operator=(const cell&) = delete;

    // Primary setters: 0, or wb_out_of_range when the number lies outside
    // its table (the cell is left as it was).
    int set_font(font_entry* font);              // a font of this workbook, or none
    int set_number_format(int code);             // 0 to 35
    int set_decimals(int count);                 // 1 to kMaxDecimals: "0.0", "0.00", ...
    int set_horizontal_alignment(int number);    // 0 to 6
    int set_vertical_alignment(int number);      // 0 to 3
    int set_orientation(int number);             // 0 to 3
    int set_fill_foreground(int colour);         // colour number 0 to 39
    int set_fill_background(int colour);         // colour number 0 to 39
    int set_fill_pattern(int number);            // 0 to 18
    int set_locked(bool locked);
    int set_hidden(bool hidden);
    int set_wrap(bool wrap);
    // Side 0 bottom, 1 top, 2 left, 3 right; another side changes nothing
    // (the cell still derives its XF). Style 0 to 7, colour number 0 to 39.
    int set_border(int side, int style, int colour);

    // Font setters, each changing one field of the font of the cell's XF.
    int set_font_name(std::string_view utf8);    // at most 255 characters are kept
    int set_font_height(int twips);              // 1 to 32767
    int set_font_weight(int number);             // 0 bold 700, 1 550, 2 normal 400, 3 800
    int set_underline(int number);               // 0 to 4
    int set_script(int number);                  // 0 none, 1 superscript, 2 subscript
    int set_font_colour(int colour);             // colour number 0 to 39
    int set_font_flags(std::uint16_t flags);     // the option flags word as given
    int set_italic(bool on);
    int set_strikeout(bool on);
    int set_outline(bool on);
    int set_shadow(bool on);

    // The cell's record: its size as written (header included) and its bytes.
    virtual std::uint32_t record_size() const = 0;
    virtual std::unique_ptr<biff_record> make_record() const = 0;

    std::uint16_t row() const { return row_; }
    std::uint16_t column() const { return column_; }
    xf_entry* xf() const { return xf_; }
    // Orders the cells row by row and, within a row, by column.
    std::uint32_t key() const { return std::uint32_t{row_} << 8 | column_; }

protected:
    cell(std::uint16_t row, std::uint16_t column, xf_entry* xf, workbook_globals& globals);
    // The XF's record index, 15 (the default cell XF) for a cell without one.
    std::uint16_t xf_index() const;

private:
    template <class Change> void derive_xf(Change change);
    template <class Change> void derive_font(Change change);
    int set_font_flag(std::uint16_t flag, bool on);

    workbook_globals* globals_;
    xf_entry* xf_;
    std::uint16_t row_;
    std::uint16_t column_;
};

// A text cell: 8-bit characters in Windows-1252, at most 255, kept by the
// sheet that owns the cell.
class label_cell final : public cell {
public:
    label_cell(std::uint16_t row, std::uint16_t column, xf_entry* xf, workbook_globals& globals,
               const char* text, std::uint8_t length);
    std::string_view text() const { return {text_, length_}; }
    std::uint32_t record_size() const override;
    std::unique_ptr<biff_record> make_record() const override;

private:
    std::uint8_t length_;
    const char* text_;
};

class number_cell final : public cell {
public:
    number_cell(std::uint16_t row, std::uint16_t column, xf_entry* xf, workbook_globals& globals, double value);
    double value() const { return value_; }
    std::uint32_t record_size() const override;
    std::unique_ptr<biff_record> make_record() const override;

private:
    double value_;
};
