// Numbers, strings and text encodings of the fixture's PDF output.
#include "pdf_fixture_syntax.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace pdf_fixture::syntax {
namespace {

constexpr int kNumberDecimals = 4;  // digits after the point for coordinates

// WinAnsiEncoding codes 0x80..0x9F; 0 where the code is unused.
constexpr std::array<char32_t, 32> kWinAnsiHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Word names for digit glyphs, indexed by the digit's value, so type3_glyph_name turns '7' into
// the entry at index 7.
constexpr std::array<std::string_view, 10> kDigitNames = {
    "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};

}  // namespace

// True only for the two faces whose dictionaries write_fonts leaves without /Encoding
// /WinAnsiEncoding, so those faces keep their built-in encoding.
bool is_symbolic(font face) {
    return face == font::symbol || face == font::zapf_dingbats;
}

// The enumerator's underlying value; the writer uses it, and casts indices back to font, to index
// kBaseFontNames and the per-page font flags, so the enumeration order has to follow
// kBaseFontNames.
std::size_t font_index(font face) {
    return static_cast<std::size_t>(face);
}

std::string number(double value) {
    // NaN and infinities are rejected, because PDF has no syntax for them and to_chars would spell
    // them as words.
    if (!std::isfinite(value)) {
        throw std::invalid_argument("pdf_fixture: number is not finite");
    }
    // 512 characters hold fixed notation of any finite double with four decimals: at most 309
    // integer digits, a sign, a point and four decimals.
    std::array<char, 512> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::fixed, kNumberDecimals);
    if (error != std::errc{}) {
        throw std::invalid_argument("pdf_fixture: number out of range");
    }
    std::string text(buffer.data(), end);
    // With four fixed decimals, to_chars always writes a point, so the text is never empty here;
    // trimming turns 1.5000 into 1.5, and 2.0000 into 2. and then 2 once the bare point is removed
    // below.
    while (text.back() == '0') {
        text.pop_back();
    }
    if (text.back() == '.') {
        text.pop_back();
    }
    // A tiny negative value such as -0.00001 rounds to -0.0000, trims to -0, and is written as 0.
    return text == "-0" ? "0" : text;
}

std::string number(std::size_t value) {
    return std::to_string(value);
}

// Every object this fixture writes has generation 0.
std::string ref(int object_number) {
    return std::to_string(object_number) + " 0 R";
}

std::string file_of(const std::vector<std::string>& bodies, std::string_view trailer_entries) {
    // The second line is a comment of high bytes, so tools treat the file as binary.
    std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        // Each offset is taken before its object header, because the xref entry must give the byte
        // position of "N 0 obj"; object numbers are index + 1, matching object_writer::reserve.
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
    }
    const std::size_t xref_offset = out.size();
    // The count includes the free object 0: three bodies give the subsection "0 4" and /Size 4.
    out += "xref\n0 " + number(bodies.size() + 1) + "\n";
    // Entry for object 0, the head of the free list, with generation 65535.
    out += "0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        std::array<char, 24> entry{};
        // A ten-digit offset, a five-digit generation, n, a space and a newline make exactly 20
        // bytes, so the 24-byte buffer fits; offset 15 gives "0000000015 00000 n ".
        std::snprintf(entry.data(), entry.size(), "%010zu 00000 n \n", offset);
        out += entry.data();
    }
    out += "trailer\n<< /Size " + number(bodies.size() + 1) + " " + std::string(trailer_entries) +
           " >>\nstartxref\n" + number(xref_offset) + "\n%%EOF\n";
    return out;
}

std::string rect_array(box area) {
    // Converts origin-plus-size into corner coordinates: x 10, y 20, width 100, height 50 gives
    // [10 20 110 70].
    return "[" + number(area.x) + " " + number(area.y) + " " + number(area.x + area.width) + " " +
           number(area.y + area.height) + "]";
}

std::string colour_operands(rgb colour) {
    return number(colour.r) + " " + number(colour.g) + " " + number(colour.b);
}

std::u32string decode_utf8(std::string_view text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 1;
        char32_t code = lead;
        // The lead byte fixes the sequence length and keeps its payload bits: 3 bits for four
        // bytes, 4 for three, 5 for two; bytes below 0x80 stand alone.
        if (lead >= 0xF0) {
            length = 4;
            code = lead & 0x07;
        } else if (lead >= 0xE0) {
            length = 3;
            code = lead & 0x0F;
        } else if (lead >= 0xC0) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0x80) {
            throw std::invalid_argument("pdf_fixture: malformed UTF-8");
        }
        if (i + length > text.size()) {
            throw std::invalid_argument("pdf_fixture: truncated UTF-8");
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                throw std::invalid_argument("pdf_fixture: malformed UTF-8");
            }
            // Each continuation byte adds six bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
            code = (code << 6) | (next & 0x3F);
        }
        out.push_back(code);
        i += length;
    }
    return out;
}

std::string win_ansi(std::string_view utf8) {
    std::string out;
    for (char32_t code : decode_utf8(utf8)) {
        // Below 0x80 and in 0xA0..0xFF, WinAnsiEncoding bytes equal the code point, so these pass
        // straight through.
        if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
            out.push_back(static_cast<char>(code));
            continue;
        }
        bool found = false;
        // Other code points are looked up in the table; a match at index i becomes byte 0x80 + i,
        // and a code point with no match throws.
        for (std::size_t i = 0; i < kWinAnsiHighControls.size(); ++i) {
            if (kWinAnsiHighControls[i] == code && code != 0) {
                out.push_back(static_cast<char>(0x80 + i));
                found = true;
                break;
            }
        }
        if (!found) {
            throw std::invalid_argument("pdf_fixture: character not in WinAnsiEncoding");
        }
    }
    return out;
}

std::string text_string_bytes(std::string_view utf8) {
    const std::u32string codes = decode_utf8(utf8);
    bool ascii = true;
    for (char32_t code : codes) {
        ascii = ascii && code < 0x80;
    }
    // Pure ASCII text is written unchanged, so such strings stay readable in the file.
    if (ascii) {
        return std::string(utf8);
    }
    // Otherwise the byte order mark FE FF comes first, followed by two big-endian bytes per code
    // point below 0x10000.
    std::string out = "\xFE\xFF";
    auto put_unit = [&out](char32_t unit) {
        out.push_back(static_cast<char>((unit >> 8) & 0xFF));
        out.push_back(static_cast<char>(unit & 0xFF));
    };
    for (char32_t code : codes) {
        // Code points above 0xFFFF become a surrogate pair: U+1F600 gives offset 0xF600, high unit
        // 0xD800 + 0x3D = 0xD83D and low unit 0xDC00 + 0x200 = 0xDE00.
        if (code >= 0x10000) {
            const char32_t offset = code - 0x10000;
            put_unit(0xD800 + (offset >> 10));
            put_unit(0xDC00 + (offset & 0x3FF));
        } else {
            put_unit(code);
        }
    }
    return out;
}

std::string literal(std::string_view bytes) {
    std::string out = "(";
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Parentheses and backslash are escaped so the string's nesting and escapes stay
        // unambiguous.
        if (c == '(' || c == ')' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (byte < 0x20) {
            out.push_back('\\');
            out.push_back(static_cast<char>('0' + ((byte >> 6) & 7)));
            out.push_back(static_cast<char>('0' + ((byte >> 3) & 7)));
            out.push_back(static_cast<char>('0' + (byte & 7)));
        } else {
            out.push_back(c);
        }
    }
    out.push_back(')');
    return out;
}

std::string hex(std::string_view bytes) {
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    std::string out = "<";
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // High nibble first, in uppercase: byte 0x1B gives 1B.
        out.push_back(kDigits[byte >> 4]);
        out.push_back(kDigits[byte & 0x0F]);
    }
    out.push_back('>');
    return out;
}

bool has_type3_glyph(char c) {
    // Accepts only ASCII space, digits and letters; the writer gives every other code from
    // kType3FirstCode to kType3LastCode width 0 and no glyph.
    return c == ' ' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string type3_glyph_name(char c) {
    if (c == ' ') {
        return "space";
    }
    // Digits get word names and space gets "space"; letters fall through to a one-character name,
    // so 'A' maps to /A.
    if (c >= '0' && c <= '9') {
        return std::string(kDigitNames[static_cast<std::size_t>(c - '0')]);
    }
    return std::string(1, c);
}

}  // namespace pdf_fixture::syntax
