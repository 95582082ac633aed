#include "xml_text.h"

#include "tk_trace.h"

#include <cstdio>

namespace {

// A code point XML 1.0 allows in a document.
bool is_xml_char(Unicode u)
{
    if (u < 0x20)
        return u == 0x09 || u == 0x0A || u == 0x0D;
    if (u >= 0xD800 && u <= 0xDFFF)
        return false;
    if (u == 0xFFFE || u == 0xFFFF)
        return false;
    return u <= 0x10FFFF;
}

// Bytes written as they are: the blank, ( to ;, =, @ to ~.
bool is_kept_byte(Unicode u)
{
    return u == 0x20 || (u >= 0x28 && u <= 0x3B) || u == 0x3D || (u >= 0x40 && u <= 0x7E);
}

void append_reference(std::string& out, Unicode u)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, u <= 0xFF ? "&#x%02X;" : "&#x%X;", static_cast<unsigned>(u));
    out += buffer;
}

// The plain forms of typographic characters; null when there is none.
const char* plain_form(Unicode u)
{
    switch (u) {
    case 0x2013:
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
    case 0xFB03:
        return "ffi";
    // Ligature slots of the fonts' built-in encodings.
    case 0x0B:
        return "ff";
    case 0x0C:
        return "fi";
    case 0x0E:
        return "ffi";
    default:
        return nullptr;
    }
}

}  // namespace

void xml_append_char(std::string& out, Unicode u)
{
    if (const char* plain = plain_form(u)) {
        out += plain;
        return;
    }
    if (!is_xml_char(u))
        return;
    if (u > 0xFF)
        tk_trace(1, "kod16='%x' kod10='%d'", static_cast<unsigned>(u), static_cast<int>(u));
    if (is_kept_byte(u))
        out += static_cast<char>(u);
    else
        append_reference(out, u);
}

void xml_append_text(std::string& out, const Unicode* text, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        xml_append_char(out, text[i]);
}
