#include "vnl_cp.h"

#include <cstdint>

namespace {

// The characters that Windows-1252 places at 0x80 to 0x9F; 0 where it has none.
constexpr char32_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,      // 88-8F
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178, // 98-9F
};

char to_cp1252(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (unsigned i = 0; i < 32; ++i)
        if (kHighControls[i] == c)
            return static_cast<char>(0x80 + i);
    return kUnmappable;
}

bool continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes the sequence at text[i]; returns its length, or 0 when the bytes
// there do not form a well-formed sequence (overlong forms and surrogates
// included).
std::size_t decode(std::string_view text, std::size_t i, char32_t& c)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length;
    char32_t minimum;
    if (lead < 0x80) {
        c = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        minimum = 0x80;
        c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        minimum = 0x800;
        c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        minimum = 0x10000;
        c = lead & 0x07;
    } else {
        return 0;
    }
    if (i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto byte = static_cast<unsigned char>(text[i + k]);
        if (!continuation(byte))
            return 0;
        c = c << 6 | (byte & 0x3F);
    }
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

char32_t cp1252_char(unsigned char b)
{
    if (b >= 0x80 && b < 0xA0)
        return kHighControls[b - 0x80];
    return b;
}

bool cp1252_has(char32_t c)
{
    return c == static_cast<unsigned char>(kUnmappable) || to_cp1252(c) != kUnmappable;
}

void utf8_to_cp1252(std::string_view utf8, std::string& out)
{
    out.reserve(out.size() + utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        char32_t c = 0;
        const std::size_t length = decode(utf8, i, c);
        if (length == 0) {
            out.push_back(kUnmappable);
            ++i;
            continue;
        }
        out.push_back(to_cp1252(c));
        i += length;
    }
}

void cut_with_ellipsis(std::string& text, std::size_t limit)
{
    if (text.size() <= limit)
        return;
    text.resize(limit - 3);
    text.append("...");
}
