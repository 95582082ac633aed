#include "rtf_runs.h"

#include "pdf_text.h"
#include "tk_trace.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kCubeSteps = 6;
constexpr int kCubeStep = 50;          // channel units between cube entries
constexpr int kNearColour = 2;         // first pass: every channel closer than this
constexpr int kFarColour = 50;         // second pass
constexpr unsigned kHighSurrogateBase = 0xD800;
constexpr unsigned kLowSurrogateBase = 0xDC00;
constexpr unsigned kLastBmp = 0xFFFF;

// Code points beyond 255 that have a plain form in the document.
struct plain_form {
    Unicode code;
    const char* text;
};
constexpr plain_form kPlainForms[] = {
    {0x2013, "-"}, {0x2018, "'"},  {0x2019, "'"},  {0x201C, "\""},
    {0x201D, "\""}, {0xFB00, "ff"}, {0xFB01, "fi"}, {0xFB03, "ffi"},
};

// Symbol codes never answered for a value: the font draws another sign at
// these codes than the value names. The blank and the brackets (32, 91,
// 93) would stand for U+0178, U+2213 and U+2126; 180 is the font's
// multiplication sign, not U+2213 (minus-or-plus), which the font lacks;
// 123, 125, 166 and 178 (brace, brace, florin, double prime) never meet
// their values, which have plain forms. Those values are written as "\u"
// escapes or by another code.
constexpr int kSkippedSymbolCodes[] = {32, 91, 93, 123, 125, 166, 178, 180};

// The Windows-1252 bytes 0x80 to 0x9F by their code points (0: the byte is
// not assigned). Bytes 0xA0 to 0xFF are the code points themselves.
constexpr Unicode kFirstHighByte = 0x80;
constexpr Unicode kFirstLatin1Byte = 0xA0;
constexpr Unicode kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// The Windows-1252 byte of a code point beyond 255; 0 when it has none.
unsigned windows1252_byte(Unicode code)
{
    for (unsigned i = 0; i < std::size(kWindows1252High); ++i)
        if (kWindows1252High[i] == code)
            return kFirstHighByte + i;
    return 0;
}

// A byte of the document's code page as "\'hh": the file stays 7-bit, so
// no reader guesses its code page from its name or its bytes.
void append_hex(std::string& out, unsigned byte)
{
    rtf_printf(out, "\\'%02x", byte & 0xFFu);
}

bool skipped_symbol(int code)
{
    for (int skipped : kSkippedSymbolCodes)
        if (code == skipped)
            return true;
    return false;
}

void append_u(std::string& out, unsigned value)
{
    rtf_printf(out, "\\u%u\\'3f", value);
}

}  // namespace

int rtf_int(double value)
{
    if (!std::isfinite(value))
        return 0;
    if (value > kMaxRtfNumber)
        return static_cast<int>(kMaxRtfNumber);
    if (value < -kMaxRtfNumber)
        return -static_cast<int>(kMaxRtfNumber);
    return static_cast<int>(value);
}

int rtf_twips(double points)
{
    return rtf_int(points * 20);
}

void rtf_printf(std::string& out, const char* format, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n > 0)
        out.append(buffer, static_cast<std::size_t>(n) < sizeof buffer ? static_cast<std::size_t>(n) : sizeof buffer - 1);
}

// ---- colours ------------------------------------------------------------------

rtf_colour_list rtf_colour_cube()
{
    rtf_colour_list cube;
    cube.reserve(kCubeSteps * kCubeSteps * kCubeSteps);
    for (int r = 0; r < kCubeSteps; ++r)
        for (int g = 0; g < kCubeSteps; ++g)
            for (int b = 0; b < kCubeSteps; ++b)
                cube.push_back({r * kCubeStep, g * kCubeStep, b * kCubeStep});
    return cube;
}

std::string rtf_colour_table(const rtf_colour_list& colours)
{
    std::string out = "{\\colortbl;";
    for (const rtf_colour& c : colours)
        rtf_printf(out, "\\red%d\\green%d\\blue%d;", c.red, c.green, c.blue);
    out += "}\r\n";
    return out;
}

int rtf_colour_index(int red, int green, int blue, const rtf_colour_list& colours)
{
    if (red == 0 && green == 0 && blue == 0)
        return 0;
    for (int limit : {kNearColour, kFarColour}) {
        for (std::size_t i = 0; i < colours.size(); ++i) {
            const rtf_colour& c = colours[i];
            if (std::abs(c.red - red) < limit && std::abs(c.green - green) < limit && std::abs(c.blue - blue) < limit)
                return static_cast<int>(i) + 1;
        }
    }
    return 0;
}

// ---- the run format -------------------------------------------------------------

int rtf_raise(const pdfr::TextWord& word)
{
    return rtf_half_points(word.supOffset);
}

int rtf_lower(const pdfr::TextWord& word)
{
    return rtf_half_points(word.subOffset);
}

int rtf_half_points(double fontSize)
{
    return rtf_int(fontSize * 2);
}

void TagWord::set(const pdfr::TextWord* word, int colourIndex)
{
    colour = colourIndex;
    if (word == nullptr) {
        up = dn = 0;
        bold = italic = 0;
        size = 0;
        token.clear();
        return;
    }
    up = rtf_raise(*word);
    dn = rtf_lower(*word);
    bold = word->bold != 0 ? 1 : 0;
    italic = word->italic != 0 ? 1 : 0;
    size = std::isfinite(word->fontSize) ? word->fontSize * 2 : 0;
    token = word->fontId;
}

std::string TagWord::getTagWord(const pdfr::TextWord* word, int colourIndex)
{
    std::string out;
    if (word == nullptr) {
        if (bold != 0)
            out += "\\b";
        if (italic != 0)
            out += "\\i";
        if (bold != 0 || italic != 0)
            out += ' ';
        if (!token.empty())
            out += "\\" + token + " ";
        if (size != 0)
            rtf_printf(out, "\\fs%d ", rtf_int(size));
        rtf_printf(out, "\\cf%d ", colour);
        return out;
    }

    tk_trace(1, "TagWord::getTagWord");
    const bool wordBold = word->bold != 0;
    const bool wordItalic = word->italic != 0;
    std::string switches;
    if (bold != 0 && !wordBold)
        switches += "\\b0";
    else if (bold == 0 && wordBold)
        switches += "\\b";
    if (italic != 0 && !wordItalic)
        switches += "\\i0";
    else if (italic == 0 && wordItalic)
        switches += "\\i";
    if (!switches.empty())
        out = switches + " ";
    if (rtf_lower(*word) != dn)
        rtf_printf(out, "\\dn%d ", rtf_lower(*word));
    if (rtf_raise(*word) != up)
        rtf_printf(out, "\\up%d ", rtf_raise(*word));
    if (word->fontId != token)
        out += "\\" + word->fontId + " ";
    const int halfPoints = rtf_half_points(word->fontSize);
    if (halfPoints != rtf_int(size))
        rtf_printf(out, "\\fs%d ", halfPoints);
    if (colourIndex != colour)
        rtf_printf(out, "\\cf%d ", colourIndex);
    set(word, colourIndex);
    return out;
}

// ---- characters -------------------------------------------------------------------

const std::array<unsigned, 256> symbol_font_codes = [] {
    std::array<unsigned, 256> codes{};
    const std::pair<int, unsigned> entries[] = {
        {32, 376},    {34, 8704},  {36, 8707},  {42, 8727},  {45, 8722},  {47, 8725},  {65, 913},   {66, 914},
        {67, 935},    {68, 916},   {69, 917},   {70, 934},   {71, 915},   {72, 919},   {73, 921},   {75, 922},
        {76, 923},    {77, 924},   {78, 925},   {79, 927},   {80, 928},   {81, 920},   {82, 929},   {83, 931},
        {84, 932},    {85, 933},   {86, 962},   {87, 8486},  {88, 926},   {89, 936},   {90, 918},   {91, 8723},
        {93, 8486},   {97, 945},   {98, 946},   {99, 967},   {100, 948},  {101, 949},  {102, 966},  {103, 947},
        {104, 951},   {105, 953},  {106, 966},  {107, 954},  {108, 955},  {109, 956},  {110, 957},  {111, 959},
        {112, 960},   {113, 952},  {114, 961},  {115, 963},  {116, 964},  {117, 965},  {119, 969},  {120, 958},
        {121, 968},   {122, 950},  {123, 64257}, {125, 64256}, {163, 8804}, {164, 8725}, {165, 8734}, {166, 64259},
        {171, 8596},  {172, 8592}, {173, 8593}, {174, 8594}, {175, 8595}, {178, 8220}, {179, 8805}, {180, 8723},
        {182, 8706},  {183, 8729}, {185, 8800}, {186, 8801}, {187, 8776}, {188, 8230}, {199, 8745}, {200, 8746},
        {204, 8834},  {205, 8838}, {206, 8712}, {211, 63193}, {212, 63722}, {213, 8719}, {214, 8730}, {215, 8729},
        {217, 8743},  {218, 8744}, {229, 8721}, {242, 8747}, {243, 8992}, {244, 9474}, {245, 8993},
    };
    for (const auto& [code, value] : entries)
        codes[static_cast<std::size_t>(code)] = value;
    return codes;
}();

int symbol_code_of(Unicode u)
{
    if (u == 0)
        return 0;
    for (std::size_t code = 0; code < symbol_font_codes.size(); ++code)
        if (symbol_font_codes[code] == u && !skipped_symbol(static_cast<int>(code)))
            return static_cast<int>(code);
    return 0;
}

void rtf_append_char(std::string& out, Unicode code)
{
    if (code > 255) {
        for (const plain_form& form : kPlainForms) {
            if (form.code == code) {
                out += form.text;
                return;
            }
        }
        if (const unsigned byte = windows1252_byte(code); byte != 0) {
            append_hex(out, byte);
            return;
        }
        if (const int symbol = symbol_code_of(code); symbol != 0) {
            // The field names its own font. LibreOffice shows nothing for
            // it while a symbol font (the Symbol face's run) is current,
            // so the group goes back to the default font.
            rtf_printf(out, "{\\expndtw-14\\f0 {\\field{\\*\\fldinst SYMBOL %d \\\\f Symbol }}}", symbol);
            return;
        }
        out += "{\\f63 ";
        if (code > kLastBmp) {
            const unsigned v = code - 0x10000;
            append_u(out, kHighSurrogateBase + (v >> 10));
            append_u(out, kLowSurrogateBase + (v & 0x3FF));
        } else {
            append_u(out, code);
        }
        out += '}';
        return;
    }
    switch (code) {
    case 9:
        out += ' ';
        return;
    case 11:
        out += "ff";
        return;
    case 12:
        out += "fi";
        return;
    case 14:
        out += "ffi";
        return;
    case 24:
        out += '1';
        return;
    case '\\':
    case '{':
    case '}':
        out += '\\';
        out += static_cast<char>(code);
        return;
    default:
        break;
    }
    // Codes 15 to 28 are the digits and the punctuation before them, as
    // some fonts number their figures.
    if (code >= 15 && code <= 28) {
        out += static_cast<char>(code + 29);
        return;
    }
    // Other control codes (and DEL) mean nothing in running text.
    if (code < 32 || code == 127)
        return;
    // Bytes from 0x80 up are Windows-1252 text; those the code page leaves
    // unassigned mean nothing.
    if (code >= kFirstHighByte) {
        if (code < kFirstLatin1Byte && kWindows1252High[code - kFirstHighByte] == 0)
            return;
        append_hex(out, code);
        return;
    }
    out += static_cast<char>(static_cast<unsigned char>(code));
}

// ---- hyperlinks ---------------------------------------------------------------------

std::string rtf_field_target(std::string_view uri)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(uri.size());
    for (const char ch : uri) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte == '\\' || byte == '{' || byte == '}') {
            out += '\\';
            out += ch;
        } else if (byte == '"' || byte < 0x21 || byte > 0x7E) {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        } else {
            out += ch;
        }
    }
    return out;
}

void rtf_open_link(std::string& out, rtf_link& link, const std::string& target, const TagWord& outside)
{
    // One plain group: every reader takes its instruction (with "\\b" in
    // it pandoc drops the link's words).
    out += "{\\field{\\*\\fldinst {HYPERLINK \"";
    out += rtf_field_target(target);
    out += "\"}}\n{\\fldrslt{";
    link.open = true;
    link.target = target;
    link.outside = outside;
}

void rtf_close_link(std::string& out, rtf_link& link)
{
    if (!link.open)
        return;
    out += "\n}}}";
    link.open = false;
    link.target.clear();
}
