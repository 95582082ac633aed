/*
 * Turns code points from the page layout into cell text, and decides whether a cell text is a
 * plain decimal number. appendCellText handles each code in one of two ways. A code with any of
 * bits 8 to 15 set goes through plain replacements, then the Windows-1252 check, then the accent
 * fallback. Any other code is read by its low byte alone as an old-font code and appended as
 * UTF-8. parse_cell_number and cell_number_decimals read the same number syntax, one giving the
 * value and the other the number of digits after the decimal point.
 */
#include "vnl_text.h"

#include "vnl_cp.h"

#include "pdf_accent.h"

#include "tk_trace.h"

#include <charconv>
#include <cmath>

namespace {

// The low bytes that stand for something else in the old text fonts.
constexpr unsigned kLigatureFF = 11;
constexpr unsigned kLigatureFI = 12;
constexpr unsigned kLigatureFFI = 14;
constexpr unsigned kShiftedFirst = 15;  // 15 to 28 stand for byte + 29
constexpr unsigned kShiftedLast = 28;
constexpr unsigned kShift = 29;

// Standard UTF-8 encoding by ranges. For example, U+20AC becomes the three bytes E2 82 AC.
void append_utf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The plain form of a code of 0x100 and above, or none.
const char* plain_form(Unicode code)
{
    switch (code) {
    case 0x2010:  // hyphen
    case 0x2011:  // non-breaking hyphen
    case 0x2012:  // figure dash
    case 0x2013:  // en dash
    case 0x2212:  // minus sign
    case 0xFE63:  // small hyphen-minus
    case 0xFF0D:  // fullwidth hyphen-minus
        return "-";
    case 0x2018:
    case 0x2019:
        return "'";
    case 0x201C:
    case 0x201D:
        return "\"";
    case 0xFB00:
        return "ff";
    case 0xFB01:
        return "fi";
    case 0xFB02:
        return "fl";
    case 0xFB03:
        return "ffi";
    case 0xFB04:
        return "ffl";
    default:
        return nullptr;
    }
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

void appendCellText(std::string& text, Unicode code)
{
    // Codes of 0x10000 and above whose bits 8 to 15 are clear skip this branch and are read by
    // their low byte.
    if ((code & 0xFF00) != 0) {
        tk_trace(1, "kod16='%x' kod10='%d' left='%c' right='%c'\n", static_cast<unsigned>(code),
                 static_cast<int>(code), static_cast<int>((code >> 8) & 0xFF), static_cast<int>(code & 0xFF));
        if (const char* plain = plain_form(code)) {
            text += plain;
        } else if (code <= 0x10FFFF && cp1252_has(code)) {
            append_utf8(text, code);
        } else {
            // A letter with an accent the code page lacks keeps the letter
            // under it, as far down as the code page has one.
            for (Unicode base = pdfr::accent_letter_under(code); base != 0; base = pdfr::accent_letter_under(base)) {
                if (base < 0x80 || cp1252_has(base)) {
                    append_utf8(text, base);
                    break;
                }
            }
        }
        return;
    }
    const unsigned b = code & 0xFF;
    if (b == kLigatureFF)
        text += "ff";
    else if (b == kLigatureFI)
        text += "fi";
    else if (b == kLigatureFFI)
        text += "ffi";
    else if (b >= kShiftedFirst && b <= kShiftedLast)
        text += static_cast<char>(b + kShift);
    else if (const char32_t c = cp1252_char(static_cast<unsigned char>(b)); c != 0)
        append_utf8(text, c);
}

std::optional<double> parse_cell_number(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    // The sign is read here and left out of the from_chars range, then applied at the end.
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    const std::size_t number_start = i;
    std::size_t digits = 0;
    while (i < text.size() && is_digit(text[i]))
        ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && is_digit(text[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    // An exponent with no digits, as in "1e" or "1e+", makes the whole text not a number.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        std::size_t exponent_digits = 0;
        while (i < text.size() && is_digit(text[i]))
            ++i, ++exponent_digits;
        if (exponent_digits == 0)
            return std::nullopt;
    }
    // Any leftover character, including a trailing blank, rejects the text.
    if (i != text.size())
        return std::nullopt;
    double value = 0;
    const char* first = text.data() + number_start;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    // Values that from_chars reports as out of range, and values that are not finite, give no
    // number.
    if (error != std::errc() || end != last || !std::isfinite(value))
        return std::nullopt;
    return negative ? -value : value;
}

int cell_number_decimals(std::string_view text)
{
    // Any 'e' or 'E' anywhere in the text gives 0, whatever follows the point.
    if (text.find_first_of("eE") != std::string_view::npos)
        return 0;
    const std::size_t point = text.find('.');
    if (point == std::string_view::npos)
        return 0;
    int decimals = 0;
    // Counting starts at the first point and stops at the first non-digit, so "-3.125" gives 3.
    for (std::size_t i = point + 1; i < text.size() && is_digit(text[i]); ++i)
        ++decimals;
    return decimals;
}
