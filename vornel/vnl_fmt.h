// Fonts and extended formats (XFs): the shared values behind the cells'
// formatting, and the tables from the setters' small numbers to the values
// of the file format.
//
// Many cells refer to one XF and many XFs to one font. Both carry a use
// count that only grows; an entry whose count is 0 is never written. The
// workbook keeps the used entries in sets ordered by a CRC-32 of their
// fields, which fixes the order of the FONT and XF records; two entries
// are the same value only when their fields are equal.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// A font of the workbook's FONT records.
struct font_entry {
    static constexpr std::uint16_t kItalic = 0x02;
    static constexpr std::uint16_t kStrikeout = 0x08;
    static constexpr std::uint16_t kOutline = 0x10;
    static constexpr std::uint16_t kShadow = 0x20;

    std::uint16_t index = 0;      // FONT record index, given when the records are built
    std::string name = "Arial";   // Windows-1252, at most 255 characters
    std::uint16_t height = 200;   // twips
    std::uint16_t weight = 400;
    std::uint8_t underline = 0;
    std::uint16_t script = 0;     // escapement: 0 none, 1 superscript, 2 subscript
    std::uint16_t colour = 0x7FFF;
    std::uint16_t flags = 0;      // kItalic, kStrikeout, kOutline, kShadow
    std::uint8_t family = 0;
    std::uint8_t charset = 0;
    std::uint16_t use_count = 0;
    std::uint32_t set_key = 0;    // hash() when the entry joined the workbook's set

    // A copy of the value: every field but the index and the use count.
    std::unique_ptr<font_entry> copy() const;
    bool same_value(const font_entry& other) const;
    std::uint32_t hash() const;
};

enum xf_border_side : int { xf_bottom = 0, xf_top = 1, xf_left = 2, xf_right = 3 };

struct xf_border {
    std::uint8_t style = 0;  // 0 to 7
    std::uint8_t colour = 8; // palette index
};

// An extended format of the workbook's XF records.
struct xf_entry {
    std::uint16_t use_count = 0;
    std::uint16_t index = 0;           // XF record index, given when the records are built
    font_entry* font = nullptr;        // none: written as font index 0
    std::uint8_t number_format = 0;    // code 0 to 35, see number_format_index
    std::uint8_t decimals = 0;         // 1 to kMaxDecimals: the workbook's own "0.0..." format instead
    std::uint8_t horizontal = 0;       // 0 to 6
    std::uint8_t vertical = 2;         // 0 to 3
    std::uint8_t orientation = 0;      // 0 to 3
    std::uint8_t fill_foreground = 8;  // palette index
    std::uint8_t fill_background = 9;  // palette index
    std::uint8_t fill_pattern = 0;     // pattern of the file format
    bool locked = true;
    bool hidden = false;
    bool wrap = false;
    bool cell_xf = true;               // false for the fifteen default style XFs
    xf_border top, bottom, left, right;
    std::uint32_t set_key = 0;         // hash() when the entry joined the workbook's set

    // A copy of the value: every field but the index and the use count.
    std::unique_ptr<xf_entry> copy() const;
    // Equal fields; the font by identity.
    bool same_value(const xf_entry& other) const;
    std::uint32_t hash() const;
    // One more holder: the use count of the XF and of its font go up.
    void add_use();
    xf_border* border(int side);
};

// The 16 data bytes of an XF record; the font's index must have been given.
void build_xf_data(const xf_entry& xf, std::uint8_t data[16]);

// The tables from the setters' numbers to the file's values. Each returns
// false, leaving value unchanged, for a number outside its table.
bool palette_colour(int number, std::uint8_t& value);        // 0 to 39
bool fill_pattern_value(int number, std::uint8_t& value);    // 0 to 18
bool font_weight_value(int number, std::uint16_t& value);    // 0 to 3
bool underline_value(int number, std::uint8_t& value);       // 0 to 4
bool script_value(int number, std::uint16_t& value);         // 0 to 2
bool number_format_valid(int code);                          // 0 to 35
std::uint16_t number_format_index(int code);                 // built-in format index

// The workbook's own number formats: a fixed number of decimals, "0.0" to
// "0.000..." (kMaxDecimals of them), at the file indices after the
// built-in ones.
inline constexpr int kMaxDecimals = 30;
bool decimals_valid(int count);                              // 1 to kMaxDecimals
std::uint16_t decimals_format_index(int count);
std::string decimals_format_code(int count);
bool alignment_valid(int number, int last);                  // 0 to last

// The standard CRC-32 (the one of zlib and PNG).
std::uint32_t crc32(const void* data, std::size_t length);
