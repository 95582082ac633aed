// The HTML page writer: one absolutely positioned block per line.
//
//   <div class="pos" id="_LEFT:TOP" style="top:TOP;left:LEFT">      line block
//     (a line the screen still sets wider than the page:
//     ";transform:scaleX(0.912);transform-origin:0 0" after the left)
//   <span id="_SIZE" style="... font-size:SIZEpx; color:#RRGGBB">   the line's style
//     (a condensed or spaced line: "; letter-spacing:-0.042em", a line
//     spaced like the page: "; word-spacing:3.2px", before the colour)
//   word <span style="font-weight:bold">word</span> <a href="URI">word</a>
//   </span>
//   </div>
//
// A line's font is compressed to make its text, as the screen measures it
// at the very size written, fill the width the line has in the PDF page:
// with w the measured width (pixels) and d the PDF width (points, which are
// CSS pixels), f = d / w, at least 0.71 for a short line (under 10
// characters); with n = 1 / pixels per point, the factor of a line that
// fits, a squeezed line's f (below n) is pulled towards 1 by
// ((1 - f)^3 - (1 - n)^3) x 1.02; the page context's size factor takes f
// when it moves by more than 0.02, and every later size of the page is read
// through it. No factor sets a line larger than its own size (f = n at
// most): a line narrower on the screen than on the page is spaced out.
// Every character is measured in the font the browser draws it in: the
// face written when its font holds it, else the font of the face the
// browser sets the generic family in, else the font it falls back to for
// the character (pdf_width_getter); a character no installed font holds
// is as wide as the page draws it.
// Spacing (spacing_for), once the size is chosen: where the page's gaps
// between words are wider than the blanks written, the blanks take the
// difference as word spacing, so the last word ends where the page has it;
// where they are narrower, the blanks narrow down to the page's gaps. A
// line at its own size that is still short, and what a size kept from an
// earlier line leaves over, go into letter spacing. Spacing never makes a
// line end past the page's end: a line that the screen still sets wider
// (a squeezed line, whose size the pull keeps larger than its fit) is
// narrowed as a whole by a horizontal scale to end where the page does.
// A right-to-left line's block is anchored at its right end
// (line_block_ending_at), without the blanks at its two ends.
// A line set in a face that stands in for the page's (the installed font is
// neither the face written nor metric-compatible with it, or the face
// written is not the PDF font's) whose text, without the short lines'
// widening, is wider than the page's by more than kSubstituteMargin keeps
// its size instead, f = n, and its span is condensed by a letter-spacing
// in em that takes the difference out of every character, at most
// kMostCondensing; the size gives what is still missing.
//
// Every tag a word opens (its style span, its link, <sup> or <sub>) is
// closed with the word, so no tag crosses a line or another word's link.
// Numbers are written without the locale.
#include "htm_dump.h"

#include "htm_vert.h"

#include "pdf_bidi.h"
#include "pdf_wdth.h"
#include "tk_trace.h"

#include <poppler/GfxFont.h>
#include <poppler/GlobalParams.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cctype>
#include <cmath>
#include <map>
#include <optional>
#include <cstdio>

namespace selkin {

namespace {

constexpr double kPointsPerInch = 72;
constexpr int kShortLine = 10;              // characters: a short line
constexpr double kShortLineBase = 25;       // short lines widen by (25 / n)^(1/16)
constexpr double kShortLineRoot = 1.0 / 16;
constexpr double kWidthTolerance = 0.5;     // pixels: widths this close need no compression
constexpr double kShortLineMinFactor = 0.7;
constexpr double kShortLineFactor = 0.71;
constexpr double kCompressionPull = 1.02;   // x (1 - f)^3
constexpr double kFactorStep = 0.02;        // the size factor moves by more than this
// A line in a face that stands in for the page's (htm_face_stands_in) whose
// text, set at its own size, is wider than on the page by more than this
// share keeps its size, so its glyphs stand as tall as the page's, and is
// condensed by letter-spacing. Lines in the page's own face or a
// metric-compatible one keep their fit by size.
constexpr double kSubstituteMargin = 0.03;
// The most a line is condensed, in em a character; a line that needs more
// takes the rest from its size.
constexpr double kMostCondensing = 0.1;
// A bullet line's list item: the browser draws the marker inside the item,
// before its text, and the marker with its gap takes this many em of the
// line's size and this many pixels more; the blank written after the
// bullet starts the item's text and is not shown.
constexpr double kMarkerEm = 1.3;
constexpr double kMarkerPixels = 1;
constexpr int kFewestCondensed = 2;  // characters: a single one is placed, not fitted
constexpr double kSizeTolerance = 0.1;      // points: sizes this close are one size
constexpr double kLineTopLift = 2;          // points a line block sits above its box, face unknown
constexpr double kDefaultBodySize = 10;     // pixels
constexpr code_point kFirstPrintable = 32;
constexpr code_point kLastCodePoint = 0x10FFFF;
constexpr code_point kSpace = 32;
constexpr code_point kNoBreakSpace = 0xA0;
// First characters that make a line a list item, when a blank follows:
// the bullets and small squares and circles of lists, the private-use
// bullets of the Symbol and Wingdings faces, and the codes of bullet
// glyphs that have no Unicode (which the page could not show as text).
// Signs that also start text ("\u00D8 12 mm", "\u00A5 1,200", "\u00B7 item")
// are no list marks.
constexpr code_point kBullets[] = {1,      2,      3,      4,      128,    149,    150,    0x2022, 0x2023, 0x2043,
                                   0x2219, 0x25A0, 0x25AA, 0x25AB, 0x25CF, 0x25E6, 0xF0A7, 0xF0B7};

bool writable(code_point c)
{
    return htm_writable(c);
}

std::string hex_colour(int colour)
{
    if (colour == kTransparent)
        return "transparent";
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "#%06x", static_cast<unsigned>(colour) & 0xFFFFFFu);
    return buffer;
}

// Reads one UTF-8 sequence at text[i]; an invalid byte reads as itself
// (Latin-1) and takes one byte.
code_point next_code_point(std::string_view text, std::size_t& i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    int extra = 0;
    code_point c = lead;
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        c = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        c = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        c = lead & 0x07u;
    }
    if (extra > 0 && i + static_cast<std::size_t>(extra) < text.size()) {
        code_point value = c;
        bool ok = true;
        for (int k = 1; ok && k <= extra; ++k) {
            const unsigned char next = byte(i + static_cast<std::size_t>(k));
            ok = (next & 0xC0u) == 0x80u;
            value = (value << 6) | (next & 0x3Fu);
        }
        const code_point minimum = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
        if (ok && value >= minimum && value <= kLastCodePoint && !(value >= 0xD800 && value <= 0xDFFF)) {
            i += static_cast<std::size_t>(extra) + 1;
            return value;
        }
    }
    ++i;
    return lead;
}

}  // namespace

// ---- numbers and escaping -------------------------------------------------------

namespace {

// "%.3f" without the locale.
std::string format_3f(double value)
{
    if (!std::isfinite(value))
        value = 0;
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
    return std::string(buffer, result.ptr);
}

}  // namespace

std::string format_1f(double value)
{
    if (!std::isfinite(value))
        value = 0;
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    return std::string(buffer, result.ptr);
}

std::string html_escape(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const code_point c = next_code_point(text, i);
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default:
            if (c < kFirstPrintable || c == 127)
                break;
            if (c > 127)
                out += "&#" + std::to_string(c) + ";";
            else
                out += static_cast<char>(c);
        }
    }
    return out;
}

std::string js_escape(std::string_view text)
{
    std::string out;
    const auto unit = [&out](unsigned value) {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "\\u%04X", value & 0xFFFFu);
        out += buffer;
    };
    for (std::size_t i = 0; i < text.size();) {
        const code_point c = next_code_point(text, i);
        if (c == '\\' || c == '"' || c == '\'' || c == '<' || c == '>' || c == '&' || c < kFirstPrintable || c >= 127) {
            if (c > 0xFFFF) {
                const code_point v = c - 0x10000;
                unit(0xD800 + (v >> 10));
                unit(0xDC00 + (v & 0x3FF));
            } else {
                unit(c);
            }
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string href_of(std::string_view uri)
{
    // The address as a browser reads it: without tabs and line ends, and
    // without leading and trailing blanks and controls.
    std::string cleaned;
    for (const char ch : uri)
        if (ch != '\t' && ch != '\n' && ch != '\r')
            cleaned += ch;
    const auto blank = [](char ch) { return static_cast<unsigned char>(ch) <= 0x20; };
    while (!cleaned.empty() && blank(cleaned.front()))
        cleaned.erase(cleaned.begin());
    while (!cleaned.empty() && blank(cleaned.back()))
        cleaned.pop_back();

    const std::size_t colon = cleaned.find(':');
    if (colon == std::string::npos)
        return "";
    std::string scheme = cleaned.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char ch) { return static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch); });
    if (scheme != "http" && scheme != "https" && scheme != "ftp" && scheme != "mailto")
        return "";

    std::string out;
    for (const char ch : cleaned) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte > 127 || byte <= 0x20 || byte == 127 || ch == '"' || ch == '<' || ch == '>' || ch == '\\' ||
            ch == '^' || ch == '`' || ch == '{' || ch == '|' || ch == '}') {
            char buffer[4];
            std::snprintf(buffer, sizeof buffer, "%%%02X", byte);
            out += buffer;
        } else if (ch == '&') {
            out += "&amp;";
        } else if (ch == '\'') {
            out += "&#39;";
        } else {
            out += ch;
        }
    }
    return out;
}

// ---- widths -------------------------------------------------------------------

namespace {

// The face a browser on this platform sets a generic family in (its
// default settings); fontconfig gives the font it draws.
const std::string& browser_face_of(std::string_view generic)
{
    static const std::string serif = "Times New Roman";
    static const std::string monospace = "Monospace";
    static const std::string sans = "Arial";
    return generic == "serif" ? serif : generic == "monospace" ? monospace : sans;
}

// The width the screen gives the word's characters from..to (to not
// included), in points at the word's own size: each character written in
// the font the browser draws it in (the word's face, else the face of its
// generic family, else the font the browser falls back to for it).
double width_of(const TextWord& word, std::size_t from, std::size_t to)
{
    constexpr std::size_t kShortWord = 48;  // characters measured without a buffer of their own
    const pdfr::page_context* context = word.context;
    const double fontSize = word.fontSize;
    const std::vector<code_point>& text = word.text;
    pdfr::pdf_width_getter* widths = context != nullptr ? context->widths() : nullptr;
    to = std::min(to, text.size());
    if (widths == nullptr || !(fontSize > 0) || !std::isfinite(fontSize) || from >= to)
        return 0;
    std::array<char32_t, kShortWord> shortText;
    std::u32string longText;
    char32_t* written = shortText.data();
    if (to - from > kShortWord) {
        longText.resize(to - from);
        written = longText.data();
    }
    std::size_t length = 0;
    for (std::size_t i = from; i < to; ++i)
        if (writable(text[i]))
            written[length++] = static_cast<char32_t>(text[i]);
    if (length == 0)
        return 0;
    // At the very size the page writes: the browser sets fractional sizes
    // and advances as they are.
    auto& getter = *widths;
    getter.set_font(word.face, static_cast<float>(fontSize), word.bold, word.italic);
    std::vector<std::size_t> unheld;
    double width = getter.get_exact_width(std::u32string_view(written, length),
                                          browser_face_of(generic_family_of(word.fontId)), &unheld) *
                   kPointsPerInch;
    if (unheld.empty())
        return width;
    // A character no installed font holds (CJK on a machine without its
    // fonts) takes its advance on the page: the reader's browser draws it
    // in a face that holds it.
    double edge = word.vertical() ? word.yMin : word.xMin;
    std::size_t k = 0;      // written characters passed
    std::size_t next = 0;   // in unheld
    for (std::size_t i = 0; i < to && i < word.xRight.size() && next < unheld.size(); ++i) {
        const double right = word.xRight[i];
        if (i >= from && writable(text[i]) && k++ == unheld[next]) {
            ++next;
            if (right > edge && std::isfinite(right - edge))
                width += right - edge;
        }
        edge = std::max(edge, right);
    }
    return width;
}

}  // namespace

double TextWord::getWidth() const
{
    return width_of(*this, 0, text.size());
}

double TextLine::getFilledWidth() const
{
    double width = 0;
    double previousXMax = 0;
    for (const TextWord* word : words) {
        width += word->getWidth();
        if (previousXMax != 0)
            width += word->xMin - previousXMax;
        previousXMax = word->xMax;
    }
    if (!words.empty() && words.back()->spaceAfter)
        width += words.back()->spaceWidth * words.back()->fontSize;
    if (len < kShortLine && len > 0)
        width *= std::pow(kShortLineBase / len, kShortLineRoot);
    return width;
}

// ---- styles ---------------------------------------------------------------------

int colour_of(const TextWord& word)
{
    if (word.invisible)
        return kTransparent;
    const auto component = [](double value) {
        const double scaled = value * 255;
        return scaled > 0 && std::isfinite(scaled) ? std::min(255, static_cast<int>(scaled)) : 0;
    };
    return component(word.red) * 65536 + component(word.green) * 256 + component(word.blue);
}

namespace {

bool same_name(const std::string& a, const std::string& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) ==
                                                  std::tolower(static_cast<unsigned char>(y)); });
}

// The installed family that measures the word's face (empty for none).
std::string installed_family(const TextWord& word)
{
    const std::string& face = word.face;
    if (face.empty())
        return {};
    pdfr::pdf_width_getter* widths = word.context != nullptr ? word.context->widths() : nullptr;
    return widths != nullptr ? widths->measuring_family(face) : pdfr::pdf_width_getter::family_of(face);
}

// The face's font-family list: the face, then the installed family that
// measured it when that is another (a browser without the face then draws
// the lines in the family they were fitted to, not in its own default),
// then the generic family of its row.
std::string font_family(const TextWord& word)
{
    const std::string installed = installed_family(word);
    std::string family = word.face;
    if (!installed.empty() && !same_name(installed, word.face))
        family += ", " + installed;
    return family + ", " + std::string(generic_family_of(word.fontId));
}

// A font or family name reduced to what tells faces apart: without a
// subset tag ("ABCDEF+"), without the style after a comma or hyphen and
// the PostScript endings "PSMT", "MT" and "PS", in lower-case letters and
// digits only.
std::string face_key(std::string_view name)
{
    constexpr std::size_t kSubsetTag = 6;
    if (name.size() > kSubsetTag && name[kSubsetTag] == '+' &&
        std::all_of(name.begin(), name.begin() + kSubsetTag, [](char c) { return c >= 'A' && c <= 'Z'; }))
        name.remove_prefix(kSubsetTag + 1);
    name = name.substr(0, name.find_first_of(",-"));
    std::string key;
    for (const char c : name)
        if (std::isalnum(static_cast<unsigned char>(c)))
            key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const std::string_view ending : {"psmt", "mt", "ps"})
        if (key.size() > ending.size() && key.ends_with(ending)) {
            key.resize(key.size() - ending.size());
            break;
        }
    return key;
}

// Faces that set text as wide as one another: each face with the
// metric-compatible families that stand in for it.
constexpr std::string_view kSameWidths[][8] = {
    {"arial", "helvetica", "liberationsans", "arimo", "nimbussans", "nimbussansl", "texgyreheros"},
    {"timesnewroman", "times", "timesroman", "liberationserif", "tinos", "nimbusroman", "nimbusromanno9l",
     "texgyretermes"},
    {"couriernew", "courier", "liberationmono", "cousine", "nimbusmono", "nimbusmonol", "texgyrecursor"},
    {"arialnarrow", "liberationsansnarrow", "nimbussansnarrow"},
    {"calibri", "carlito"},
    {"cambria", "caladea"},
    {"symbol", "standardsymbols", "standardsymbolsl"},
};

bool same_widths(const std::string& a, const std::string& b)
{
    if (a == b)
        return true;
    for (const auto& row : kSameWidths) {
        const auto holds = [&row](const std::string& key) {
            return std::find(std::begin(row), std::end(row), key) != std::end(row);
        };
        if (holds(a) && holds(b))
            return true;
    }
    return false;
}

}  // namespace

bool htm_face_stands_in(const TextWord& word)
{
    const std::string written = face_key(word.face);
    const std::string installed = installed_family(word);
    if (!installed.empty() && !same_widths(written, face_key(installed)))
        return true;
    if (word.font == nullptr || !word.font->gfxFont)
        return false;
    const std::optional<std::string>& name = word.font->gfxFont->getName();
    return name.has_value() && !name->empty() && !same_widths(face_key(*name), written);
}

TagWord::TagWord(const TextWord& word, int c, double ppp)
    : colour(c), bold(word.bold), italic(word.italic), size(word.getFontSize() * word.sizeScale), face(word.face),
      family(font_family(word)), pixelsPerPoint(ppp)
{
}

std::string TagWord::getTagWord(const TextWord* word, int c) const
{
    tk_trace(1, "TagWord::getTagWord");
    std::vector<std::string_view> parts;
    double wordSize = size;
    bool sizeDiffers = false;
    bool faceDiffers = false;
    bool colourDiffers = false;
    std::string wordFamily;
    if (word == nullptr) {
        if (bold)
            parts.push_back("font-weight:bold");
        if (italic)
            parts.push_back("font-style:italic");
        faceDiffers = !face.empty();
        wordFamily = family;
        sizeDiffers = size != 0;
        colourDiffers = true;
    } else {
        if (bold && !word->bold)
            parts.push_back("font-weight:normal");
        if (!bold && word->bold)
            parts.push_back("font-weight:bold");
        if (italic && !word->italic)
            parts.push_back("font-style:normal");
        if (!italic && word->italic)
            parts.push_back("font-style:italic");
        wordSize = word->getFontSize() * word->sizeScale;
        sizeDiffers = std::fabs(size - wordSize) > kSizeTolerance;
        faceDiffers = word->face != face;
        wordFamily = font_family(*word);
        colourDiffers = c != colour;
        if (parts.empty() && !faceDiffers && !colourDiffers && !sizeDiffers)
            return "";
    }

    const std::string sized = format_1f(pixelsPerPoint * wordSize);
    std::string style = sizeDiffers ? "id=\"_" + sized + "\" style=\"" : "style=\"";
    std::string body;
    for (const auto part : parts) {
        if (!body.empty())
            body += ";";
        body += part;
    }
    const auto add = [&body](const std::string& item) {
        if (!body.empty())
            body += ";";
        body += item;
    };
    if (faceDiffers)
        add(" font-family:" + wordFamily);
    if (sizeDiffers)
        add(" font-size:" + sized + "px");
    // Spacings that round to nothing are not written.
    const auto nothing = [](const std::string& number) { return number.find_first_not_of("-0.") == std::string::npos; };
    if (word == nullptr && !nothing(format_3f(letterSpacing)))
        add(" letter-spacing:" + format_3f(letterSpacing) + "em");
    if (word == nullptr && !nothing(format_1f(wordSpacing)))
        add(" word-spacing:" + format_1f(wordSpacing) + "px");
    if (colourDiffers)
        add(" color:" + hex_colour(c));
    return style + body;
}

// ---- the page's lines ---------------------------------------------------------------

void TextPage::dumpChar(byte_sink& out, code_point c)
{
    if (!writable(c))
        return;
    switch (c) {
    case '<': out += "&lt;"; return;
    case '>': out += "&gt;"; return;
    case '&': out += "&amp;"; return;
    default: break;
    }
    if (c > 127)
        out += "&#" + std::to_string(c) + ";";
    else
        out += static_cast<char>(c);
}

namespace {

bool has_writable_text(const TextWord& word, std::size_t from)
{
    return std::any_of(word.text.begin() + static_cast<std::ptrdiff_t>(std::min(from, word.text.size())),
                       word.text.end(), writable);
}

// The factor that makes the line's measured width its PDF width, at most
// the one that writes it at its own size; returns the line's condensing in
// em (0 or negative) when it is set in a wider face than the page's.
double compress_for(const TextLine& line, double pixelsPerPoint, pdfr::page_context& context)
{
    const double measured = line.getFilledWidth() * pixelsPerPoint;
    tk_trace(1, "Got line length: %d", static_cast<int>(measured));
    const double width = line.xMax - line.xMin;
    if (!(std::isfinite(measured) && measured > 0) || !(std::fabs(width - measured) > kWidthTolerance))
        return 0;
    double factor = width / measured;
    // The pull towards 1 is counted from the factor that leaves the measured
    // width as it is (points are CSS pixels, the measure is in screen
    // pixels: 1 / pixels per point), so a line that fits is written at its
    // own size and only a squeezed line is pulled.
    const double fitting = 1 / pixelsPerPoint;
    double condensing = 0;
    const TextWord& first = *line.words.front();
    const double size = first.fontSize * first.sizeScale;  // points: CSS pixels at the fitting factor
    // The text's own width, without the widening of short lines.
    const double text_width = line.len > 0 && line.len < kShortLine
                                  ? measured / std::pow(kShortLineBase / line.len, kShortLineRoot)
                                  : measured;
    if (width < text_width * fitting * (1 - kSubstituteMargin) && line.len >= kFewestCondensed && size > 0 &&
        std::isfinite(size) && htm_face_stands_in(first)) {
        // Written at its own size the line is text_width / pixels per point
        // wide; each of its characters gives up the same room.
        condensing = (width - text_width * fitting) / line.len / size;
        factor = fitting;
        if (condensing < -kMostCondensing) {
            condensing = -kMostCondensing;
            // width = text_width x f + condensing x (pixels per point x size x f) x characters
            factor = width / (text_width + condensing * pixelsPerPoint * size * line.len);
        }
    } else {
        if (line.len < kShortLine && factor < kShortLineMinFactor)
            factor = kShortLineFactor;
        if (factor < fitting)
            factor += (std::pow(1 - factor, 3) - std::pow(1 - fitting, 3)) * kCompressionPull;
    }
    // Never larger than the line's own size: a line narrower on the screen
    // than on the page is spaced out instead (spacing_for).
    factor = std::min(factor, fitting);
    // A size kept from an earlier line must not leave a line condensed as
    // far as it goes wider than the page: nothing else would narrow it.
    const bool atMost = condensing <= -kMostCondensing && factor < context.size_factor();
    if (std::isfinite(factor) && factor > 0 && (std::fabs(context.size_factor() - factor) > kFactorStep || atMost))
        context.set_size_factor(factor);
    return std::isfinite(condensing) ? condensing : 0;
}

// The line block's top (before the page's offset): a browser sets the
// baseline of a block's line the ascent of its tallest text below the
// block's top, each ascent its face's in em times the size written,
// rounded to whole pixels; the block goes that far above the first word's
// baseline on the page. A line whose face no installed font measures, and
// a vertical one, sit kLineTopLift above their first word's box.
int line_top(const TextLine& line, double pixelsPerPoint, pdfr::page_context& context)
{
    const TextWord& first = *line.words.front();
    const int fallback = static_cast<int>(first.yMin - kLineTopLift);
    if (first.vertical() || context.widths() == nullptr)
        return fallback;
    pdfr::pdf_width_getter& getter = *context.widths();
    double rise = 0;
    for (const TextWord* word : line.words) {
        if (!(word->fontSize > 0) || !std::isfinite(word->fontSize))
            continue;
        getter.set_font(word->face, static_cast<float>(word->fontSize), word->bold, word->italic);
        const double ascent = getter.get_ascent();
        if (!(ascent > 0))
            return fallback;
        // The size as the page writes it, to a tenth of a pixel.
        const double written = std::round(pixelsPerPoint * word->getFontSize() * word->sizeScale * 10) / 10;
        rise = std::max(rise, std::round(ascent * written));
    }
    const double top = first.baseline() - rise;
    return std::isfinite(top) ? static_cast<int>(top) : fallback;
}

// The blanks a right-to-left line neither begins nor ends with: a word
// processor leaves one at the logical end of a sentence, drawn left of it,
// which would stand first in the line's reading order.
bool end_blank(code_point c)
{
    return c == kSpace || c == kNoBreakSpace;
}

// Most of the line's letters are of a right-to-left script.
bool right_to_left(const TextLine& line)
{
    int balance = 0;
    for (const TextWord* word : line.words)
        for (const code_point c : word->text)
            balance += pdfr::letter_direction(c);
    return balance < 0;
}

// One word as the line writes it: its place as drawn, whether a blank goes
// before it, and the range of its characters written.
struct written_word {
    std::size_t word = 0;
    bool blank = false;
    std::size_t from = 0;
    std::size_t to = 0;
};

// A font size as the page writes it, in CSS pixels to a tenth.
double written_size(double points, double pixelsPerPoint)
{
    return std::round(pixelsPerPoint * points * 10) / 10;
}

// The width of a blank of the word's face at its own size, in points.
double blank_width(const TextWord& word)
{
    pdfr::pdf_width_getter* widths = word.context != nullptr ? word.context->widths() : nullptr;
    if (widths != nullptr && word.fontSize > 0 && std::isfinite(word.fontSize)) {
        widths->set_font(word.face, static_cast<float>(word.fontSize), word.bold, word.italic);
        return widths->get_exact_width(" ") * kPointsPerInch;
    }
    return word.spaceWidth * word.fontSize;
}

// The spacing of a line that ends short of its place on the page, once its
// size is chosen: a line whose words the page spaces wider than the blanks
// written gets the word spacing (CSS pixels) that puts its last word where
// the page has it; a line written at its own size that is still narrower
// than the page is spread by letter spacing (em) rather than grown. A list
// item's marker takes `marker` pixels before the text, in place of the
// bullet and the gap after it.
struct line_spacing {
    double word = 0;
    double letter = 0;
    double scale = 1;  // horizontal, of the whole line
};

line_spacing spacing_for(const TextLine& line, const std::vector<written_word>& written, double target,
                         double marker, double condensing, double pixelsPerPoint, const pdfr::page_context& context)
{
    line_spacing spacing{0, condensing};
    const TextWord& first = *line.words.front();
    const double lineSize = first.getFontSize() * first.sizeScale;
    const double linePixels = written_size(lineSize, pixelsPerPoint);
    if (first.vertical() || !(linePixels > 0) || !std::isfinite(target) || !(first.fontSize > 0))
        return spacing;
    // A blank as written: in the line's style, at its size.
    const double blank = blank_width(first) / first.fontSize * linePixels;
    double width = marker;
    int blanks = 0;
    int characters = 0;
    for (const written_word& item : written) {
        const TextWord& word = *line.words[item.word];
        const double size = word.getFontSize() * word.sizeScale;
        const double pixels = std::fabs(size - lineSize) > kSizeTolerance ? written_size(size, pixelsPerPoint)
                                                                         : linePixels;
        // The blank that opens a list item's text is not shown.
        if (item.blank && !(marker > 0 && characters == 0)) {
            width += blank;
            ++blanks;
            ++characters;
        }
        if (word.fontSize > 0)
            width += width_of(word, item.from, item.to) / word.fontSize * pixels;
        characters += static_cast<int>(std::count_if(word.text.begin() + static_cast<std::ptrdiff_t>(item.from),
                                                     word.text.begin() + static_cast<std::ptrdiff_t>(item.to), writable));
    }
    width += condensing * linePixels * characters;
    const double slack = target - width;
    if (!std::isfinite(slack) || !(std::fabs(slack) > kWidthTolerance))
        return spacing;

    // What the page's gaps where blanks are written have beyond the blanks
    // written (negative: less).
    double gaps = 0;
    int gapCount = 0;
    for (std::size_t i = marker > 0 ? 1 : 0; i + 1 < line.words.size(); ++i)
        if (line.words[i]->spaceAfter) {
            gaps += line.words[i + 1]->xMin - line.words[i]->xMax;
            ++gapCount;
        }
    const double room = blanks > 0 && gapCount > 0 ? (gaps / gapCount - blank) * blanks : 0;
    // Written at its own size (the factor that leaves the measure as it
    // is, or one the page writer would not move for it), the line's words
    // are as wide as the screen makes them.
    const bool ownSize = context.size_factor() > 1 / pixelsPerPoint - kFactorStep;
    if (slack > 0 && room > kWidthTolerance) {
        // At its own size the blanks take what the page's gaps have beyond
        // them, the letters the rest; a line compressed to its width takes
        // the whole of it in its blanks.
        spacing.word = (ownSize ? std::min(slack, room) : slack) / blanks;
    } else if (slack < 0 && room < -kWidthTolerance) {
        // The page sets its words closer than blanks: they narrow, down to
        // the page's gaps.
        spacing.word = std::max(slack, room) / blanks;
    }
    const double rest = slack - spacing.word * blanks;
    // The letters take the rest: all of it when the line, at its own size,
    // is narrower than the page (it is not grown), else as much as a size
    // kept from an earlier line (within kFactorStep) leaves over, a few
    // hundredths of an em at most.
    const bool kept = std::fabs(rest) <= kFactorStep * pixelsPerPoint * width + kWidthTolerance;
    double over = rest;  // what nothing took; negative: the line ends past the page's end
    if (characters >= kFewestCondensed && std::fabs(rest) > kWidthTolerance &&
        ((rest > 0 && ownSize && condensing == 0) || kept)) {
        spacing.letter = condensing + rest / characters / linePixels;
        over = 0;
    }
    // A line still wider than the page (a squeezed line whose size was
    // pulled towards its own, a face the browser draws wider than the
    // page's) is narrowed as a whole to end where the page ends it.
    if (over < -kWidthTolerance && target > 0)
        spacing.scale = target / (target - over);
    return spacing;
}

void dump_line(byte_sink& out, const TextLine& line, int top, double pixelsPerPoint, pdfr::page_context& context)
{
    const double condensing = compress_for(line, pixelsPerPoint, context);
    const TextWord& first = *line.words.front();
    const bool bullet = !first.vertical() && first.text.size() == 1 && first.spaceAfter && line.words.size() > 1 &&
                        std::find(std::begin(kBullets), std::end(kBullets), first.text[0]) != std::end(kBullets);
    const bool rightToLeft = !first.vertical() && right_to_left(line);

    // The words in reading order: right-to-left runs from their last word
    // drawn, each of their words from its last character (pdf_bidi.h); the
    // browser shows them from right to left again.
    std::vector<pdfr::bidi_kind> kinds;
    std::vector<bool> blanks;
    for (const TextWord* word : line.words) {
        kinds.push_back(pdfr::bidi_kind_of(word->text.data(), word->text.size()));
        blanks.push_back(word->spaceAfter);
    }
    const std::vector<pdfr::reading_step> steps = pdfr::reading_steps(kinds, blanks);

    // What each word writes: a bullet's mark becomes a list item; a
    // right-to-left line leaves out the blanks at its two ends as drawn,
    // and its ink then spans leftEdge..rightEdge.
    std::vector<std::size_t> from(line.words.size(), 0);
    std::vector<std::size_t> to;
    for (const TextWord* word : line.words)
        to.push_back(word->text.size());
    const bool bulletFrom = bullet && !steps.empty() && steps.front().word == 0;
    if (bulletFrom)
        from.front() = 1;
    double leftEdge = line.xMin;
    double rightEdge = line.xMax;
    if (rightToLeft) {
        const TextWord& leftmost = *line.words.front();
        while (from.front() < to.front() && end_blank(leftmost.text[from.front()])) {
            if (from.front() < leftmost.xRight.size())
                leftEdge = leftmost.xRight[from.front()];
            ++from.front();
        }
        const TextWord& rightmost = *line.words.back();
        while (to.back() > from.back() && end_blank(rightmost.text[to.back() - 1])) {
            --to.back();
            rightEdge = to.back() == 0 ? rightmost.xMin
                        : to.back() - 1 < rightmost.xRight.size() ? rightmost.xRight[to.back() - 1]
                                                                  : rightEdge;
        }
    }

    std::vector<written_word> written;
    bool blankPending = false;
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const std::size_t index = steps[k].word;
        const TextWord& word = *line.words[index];
        const bool blank = k > 0 && (steps[k].blank_before || blankPending);
        // A later word with nothing to show (a stray control glyph) adds
        // no empty element; the blank before it goes to the next word.
        if (k > 0 && !has_writable_text(word, 0)) {
            blankPending = blank;
            continue;
        }
        blankPending = false;
        written.push_back({index, blank, std::min(from[index], to[index]), to[index]});
    }

    // A right-to-left line is anchored at its right edge, so that the
    // browser's widths move its left end, which is where it runs out to.
    const int left = static_cast<int>(line.xMin);
    const int right = static_cast<int>(std::lround(std::isfinite(rightEdge) ? rightEdge : line.xMax));
    const double target = rightToLeft ? right - leftEdge : line.xMax - left;
    const double marker =
        bulletFrom ? kMarkerEm * written_size(first.getFontSize() * first.sizeScale, pixelsPerPoint) + kMarkerPixels
                   : 0;
    const line_spacing spacing = spacing_for(line, written, target, marker, condensing, pixelsPerPoint, context);
    TagWord lineStyle(first, colour_of(first), pixelsPerPoint);
    lineStyle.letterSpacing = spacing.letter;
    lineStyle.wordSpacing = spacing.word;
    const std::string style = lineStyle.getTagWord(nullptr, lineStyle.colour);

    const int lineTop = top + line_top(line, pixelsPerPoint, context);
    out += rightToLeft ? line_block_ending_at(right, lineTop, spacing.scale) : line_block(left, lineTop, spacing.scale);
    const bool spanOpen = !style.empty();
    if (spanOpen)
        out += "<span " + style + "\">\n";

    std::vector<code_point> chars;
    for (const written_word& item : written) {
        const TextWord& word = *line.words[item.word];
        const bool marked = bulletFrom && &item == &written.front();
        std::vector<std::string_view> closings;
        if (item.blank)
            TextPage::dumpChar(out, kSpace);
        if (&word != &first) {
            const std::string wordStyle = lineStyle.getTagWord(&word, colour_of(word));
            if (!wordStyle.empty()) {
                out += "<span " + wordStyle + "\">";
                closings.push_back("</span>");
            }
        }
        if (marked)
            out += "<li type=\"square\">";
        const std::string href = word.uri.empty() ? std::string() : href_of(word.uri);
        if (!href.empty() && has_writable_text(word, item.from)) {
            out += "<a href=\"" + href + "\">";
            closings.push_back("</a>");
        }
        if (word.subscript) {
            out += "<sub>";
            closings.push_back("</sub>");
        } else if (word.superscript) {
            out += "<sup>";
            closings.push_back("</sup>");
        }
        chars.assign(word.text.begin() + static_cast<std::ptrdiff_t>(item.from),
                     word.text.begin() + static_cast<std::ptrdiff_t>(item.to));
        pdfr::to_reading_order(chars.data(), chars.size());
        for (const code_point c : chars)
            TextPage::dumpChar(out, c);
        for (auto closing = closings.rbegin(); closing != closings.rend(); ++closing)
            out += *closing;
    }
    if (spanOpen)
        out += "</span>\n";
    out += "</div>\n";
}

}  // namespace

void TextPage::dump(byte_sink& out, int top, double pixelsPerPoint) const
{
    tk_trace(2, "TextPage::dump");
    if (globalParams == nullptr || globalParams->getTextEncoding() == nullptr) {
        tk_trace(1, "Return because of globalParams->getTextEncoding");
        return;
    }
    context_.set_size_factor(1.0);
    tk_trace(1, "*** Right before iterating lines ***");
    for (const TextLine* line : lines_) {
        context_.check_stop();
        if (!line->words.empty())
            dump_line(out, *line, top, pixelsPerPoint, context_);
    }
    tk_trace(2, "END OF TextPage::dump");
}

// ---- templates -------------------------------------------------------------------

double body_font_size(const TextPage& page, double pixelsPerPoint)
{
    double sum = 0;
    int count = 0;
    for (const TextLine* line : page.lines())
        for (const TextWord* word : line->words) {
            sum += pixelsPerPoint * word->getFontSize() * word->sizeScale;
            ++count;
        }
    return count == 0 || sum == 0 || !std::isfinite(sum) ? kDefaultBodySize : sum / count;
}

std::string single_file_head(const page_head& head)
{
    return "<html>\n<head>\n<title>" + html_escape(head.title) +
           "</title>\n<style type=\"text/css\">\n<!--\nbody { font-family: Arial; font-size: " +
           format_1f(head.bodyFontSize) +
           "px }\n.pos { position: absolute; z-index: 0; left: 0px; top: 0px }\n-->\n</style>\n</head>\n<body>\n"
           "<nobr><nowrap>\n";
}

std::string multi_file_head(const page_head& head)
{
    const std::string size = format_1f(head.bodyFontSize);
    return "<html>\n<head>\n<title>.</title>\n<script language=\"javascript\" src=\"func.js\"></script>\n"
           "<script type=\"text/javascript\">\n<!--\n    var pagetitle=\"" +
           js_escape(head.title) + " - page " + std::to_string(head.page) + " of " + std::to_string(head.pages) +
           "\";\n    var zoomlevel=100;\n    var oldzoom=100;\n    var lastsize=0;\n//-->\n</script>\n"
           "<style type=\"text/css\">\n<!--\nbody { font-family: Arial; font-size: " +
           size +
           "px }\n.pos { position: absolute; z-index: 0; left: 0px; top: 0px }\n-->\n</style>\n</head>\n"
           "<body  id=\"" +
           size + "\" onload=\"setpagenum(" + std::to_string(head.page) + ")\">\n<nobr><nowrap>\n";
}

std::string background_block(int top, int page, double width, double height)
{
    const int w = std::isfinite(width) ? static_cast<int>(std::ceil(width)) : 0;
    const int h = std::isfinite(height) ? static_cast<int>(std::ceil(height)) : 0;
    char number[16];
    std::snprintf(number, sizeof number, "%03d", page);
    return "<div class=\"pos\" id=\"_0:0\" style=\"top:" + std::to_string(top) + "\">\n<img name=\"_" +
           std::to_string(h) + ":" + std::to_string(w) + "\" src=\"page_" + number + ".jpg\" height=\"" +
           std::to_string(h) + "\" width=\"" + std::to_string(w) +
           "\" border=\"0\" usemap=\"#Map\"></img></div>\n";
}

namespace {

// A line's block at (left, top), its style ending in `more`.
std::string positioned_block(int left, int top, std::string_view more)
{
    return "<div class=\"pos\" id=\"_" + std::to_string(left) + ":" + std::to_string(top) + "\" style=\"top:" +
           std::to_string(top) + ";left:" + std::to_string(left) + std::string(more) + "\">\n";
}

}  // namespace

namespace {

// "scaleX(...)" of a scale written to a thousandth, or "" when that is 1.
std::string scale_x(double scale)
{
    const std::string written = format_3f(scale);
    return written == "1.000" || !(scale > 0) ? "" : "scaleX(" + written + ")";
}

}  // namespace

std::string line_block_ending_at(int right, int top, double scale)
{
    // Moved back by its own width from its left edge, narrowed towards its
    // right end.
    const std::string narrowed = scale_x(scale);
    return positioned_block(right, top,
                            narrowed.empty() ? ";transform:translateX(-100%)"
                                             : ";transform:translateX(-100%) " + narrowed + ";transform-origin:100% 0");
}

std::string line_block(int left, int top, double scale)
{
    const std::string narrowed = scale_x(scale);
    return positioned_block(left, top, narrowed.empty() ? "" : ";transform:" + narrowed + ";transform-origin:0 0");
}

}  // namespace selkin
