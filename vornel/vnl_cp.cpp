/*
 * Converts UTF-8 text to Windows-1252 one character at a time: decode reads one well-formed
 * sequence, and to_cp1252 maps the decoded character to its byte or to kUnmappable. Malformed
 * bytes become kUnmappable one byte at a time, and cut_with_ellipsis shortens the converted text.
 */
#include "vnl_cp.h"

#include "tk_cp1252.h"

#include <cstdint>
#include <optional>

namespace {

char to_cp1252(char32_t c)
{
    const std::optional<unsigned char> byte = tk_cp1252_byte(c);
    // A character with no Windows-1252 byte comes back as an empty optional and becomes
    // kUnmappable.
    return byte ? static_cast<char>(*byte) : kUnmappable;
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
    // A sequence cut short by the end of the text counts as malformed.
    if (i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto byte = static_cast<unsigned char>(text[i + k]);
        if (!continuation(byte))
            return 0;
        // Each continuation byte adds six bits. For example, C3 A9 gives 0x03 from the lead, then
        // 0x03 << 6 | 0x29 = U+00E9.
        c = c << 6 | (byte & 0x3F);
    }
    // This rejects overlong forms (C0 80 decodes to 0, below the minimum 0x80), values past
    // U+10FFFF and UTF-16 surrogates.
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

char32_t cp1252_char(unsigned char b)
{
    return tk_cp1252_char(b);
}

bool cp1252_has(char32_t c)
{
    // '?' maps to itself, so a result of kUnmappable is ambiguous; the first test keeps '?' itself
    // counted as present.
    return c == static_cast<unsigned char>(kUnmappable) || to_cp1252(c) != kUnmappable;
}

void utf8_to_cp1252(std::string_view utf8, std::string& out)
{
    out.reserve(out.size() + utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        char32_t c = 0;
        const std::size_t length = decode(utf8, i, c);
        // One '?' is written per bad byte, and decoding starts again at the next byte, so one bad
        // lead costs a single character.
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
    // With limit 10, a 12-byte text keeps 7 bytes plus "...", giving 10. Each Windows-1252
    // character is one byte.
    text.resize(limit - 3);
    text.append("...");
}
