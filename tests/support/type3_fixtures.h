// One-page PDF files of body text in a Type 3 font as TeX's tools write
// one: glyphs named after their codes (/a44, /a97) in a /Differences
// encoding, no ToUnicode map, no glyph for the blank (words stand apart by
// the displacements of a TJ array), the glyphs' coordinates whole units of
// a grid of the font's own, and a font matrix of the font's choosing.
//
//   const type3_fixtures::font_shape tex{"bitmap", {0.01204, 0, 0, 0.01204}, 83.06, 9.9626, 1};
//   std::string pdf = type3_fixtures::page_pdf(tex);
//
// The glyphs advance by the widths of Computer Modern Roman (kWidths);
// each is a filled box inside its advance, as tall as its letter's kind
// (x height, ascender, descender, capital). The page (kPageWidth x
// kPageHeight points) holds the lines of kLines from (kLeft, kFirstBaseline)
// down, kLeading apart, each line one text object. The PDF library knows
// none of the glyph names and takes each code for its character, so the
// text reads as written. Streams are uncompressed; the same call gives the
// same bytes.
#pragma once

#include "pdf_fixture_syntax.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace type3_fixtures {

inline constexpr double kPageWidth = 612;    // points
inline constexpr double kPageHeight = 792;
inline constexpr double kLeft = 72;
inline constexpr double kFirstBaseline = 700;
inline constexpr double kLeading = 12;
inline constexpr double kBlank = 0.333;      // em: the gap between words

inline constexpr const char* kLines[] = {
    "In the first part of the study, samples were taken from each of the",
    "three sites, dried, and weighed; the results are given in the table,",
    "with the means of the two years (the second was drier than the first).",
};

// The font and how the page shows it. Glyph space has unitsPerEm units to
// the em of the font's design; the type on the page is
// fontSize x textScale x matrix[3] x unitsPerEm points tall.
struct font_shape {
    const char* name;
    std::array<double, 4> matrix;  // the FontMatrix's a b c d (no offset)
    double unitsPerEm;             // glyph space units of an em
    double fontSize;               // the operand of Tf
    double textScale;              // the text matrix's scale, both ways
};

inline std::ostream& operator<<(std::ostream& out, const font_shape& f)
{
    return out << f.name;
}

// The type's size on the page, in points, and its em along the line.
inline double type_size(const font_shape& f)
{
    return f.fontSize * f.textScale * f.matrix[3] * f.unitsPerEm;
}

inline double em_along(const font_shape& f)
{
    return f.fontSize * f.textScale * f.matrix[0] * f.unitsPerEm;
}

// Shapes of 10 point type that tests go through.
inline constexpr font_shape kShapes[] = {
    // TeX's bitmap fonts: a grid of about 83 units to the em (600 dots an
    // inch), shown at 9.9626 Tf or scaled by the text matrix.
    {"bitmap_font", {0.01204, 0, 0, 0.01204}, 83.06, 9.9626, 1},
    {"bitmap_font_sized_by_the_text_matrix", {0.01204, 0, 0, 0.01204}, 83.06, 1, 9.9626},
    {"hundred_unit_grid", {0.01, 0, 0, 0.01}, 100, 10, 1},
    {"thousand_unit_font", {0.001, 0, 0, 0.001}, 1000, 10, 1},
    {"slanted_matrix", {0.01204, 0, 0.0025, 0.01204}, 83.06, 9.9626, 1},
    // Glyphs left in pixels of 600 dots an inch under a matrix of 1, the
    // text matrix scaling them to the page.
    {"glyphs_in_device_pixels", {1, 0, 0, 1}, 83.06, 1, 0.12},
};

// Advance widths in em (Computer Modern Roman, 10 point), from ' ' on;
// 0: no glyph.
inline constexpr double kWidths[] = {
    0,     0.278, 0,     0,     0,     0,     0,     0,     0.389, 0.389, 0,     0,     0.278, 0.333, 0.278, 0,      // ' '..'/'
    0.5,   0.5,   0.5,   0.5,   0.5,   0.5,   0.5,   0.5,   0.5,   0.5,   0.278, 0.278, 0,     0,     0,     0,      // '0'..'?'
    0,     0.75,  0.708, 0.722, 0.764, 0.681, 0.653, 0.785, 0.75,  0.361, 0.514, 0.778, 0.625, 0.917, 0.75,  0.778,  // '@'..'O'
    0.681, 0.778, 0.736, 0.556, 0.722, 0.75,  0.75,  1.028, 0.75,  0.75,  0.611, 0,     0,     0,     0,     0,      // 'P'..'_'
    0,     0.5,   0.556, 0.444, 0.556, 0.444, 0.306, 0.5,   0.556, 0.278, 0.306, 0.528, 0.278, 0.833, 0.556, 0.5,    // '`'..'o'
    0.556, 0.528, 0.392, 0.394, 0.389, 0.556, 0.528, 0.722, 0.528, 0.528, 0.444,                                      // 'p'..'z'
};
inline constexpr int kFirstCode = ' ';
inline constexpr int kLastCode = 'z';

inline double width_of(char c)
{
    const int code = static_cast<unsigned char>(c);
    return code < kFirstCode || code > kLastCode ? 0 : kWidths[code - kFirstCode];
}

// The line's length on the page in em: its glyphs' advances and a blank
// between words.
inline double line_ems(std::string_view line)
{
    double ems = 0;
    for (const char c : line)
        ems += c == ' ' ? kBlank : width_of(c);
    return ems;
}

namespace detail {

using pdf_fixture::syntax::number;
using pdf_fixture::syntax::ref;

constexpr double kSideBearing = 0.04;   // em
constexpr double kXHeight = 0.431;
constexpr double kAscender = 0.694;
constexpr double kCapHeight = 0.683;
constexpr double kDescender = -0.194;

// The glyph's ink, bottom and top, in em.
inline std::array<double, 2> ink_of(char c)
{
    if (std::strchr("gjpqy", c) != nullptr)
        return {kDescender, kXHeight};
    if (std::strchr("bdfhiklt", c) != nullptr)
        return {0, kAscender};
    if (c >= 'a' && c <= 'z')
        return {0, kXHeight};
    if (std::strchr(",;", c) != nullptr)
        return {kDescender, 0.1};
    if (std::strchr(".:", c) != nullptr)
        return {0, 0.1};
    if (c == '-')
        return {0.245, 0.285};
    if (c == '(' || c == ')')
        return {-0.25, 0.75};
    return {0, kCapHeight};
}

// A font matrix entry: fixed, to the millionth, no trailing zeros.
inline std::string matrix_number(double value)
{
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 6);
    std::string text(buffer.data(), result.ptr);
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == '.')
        text.pop_back();
    return text == "-0" ? "0" : text;
}

// A number of glyph space units: whole units of the font's grid.
inline std::string units(double ems, double unitsPerEm)
{
    return number(std::round(ems * unitsPerEm));
}

}  // namespace detail

// The page's file.
inline std::string page_pdf(const font_shape& f)
{
    using namespace detail;
    std::vector<std::string> bodies = {"", "", "", ""};  // catalog, pages, page, font
    std::string procs;
    std::string differences;
    std::string widths;
    int last = -2;
    for (int code = kFirstCode; code <= kLastCode; ++code) {
        const char c = static_cast<char>(code);
        const double advance = width_of(c);
        widths += (code == kFirstCode ? "" : " ") + units(advance, f.unitsPerEm);
        if (advance == 0)
            continue;
        const auto [bottom, top] = ink_of(c);
        const std::string glyph = units(advance, f.unitsPerEm) + " 0 " + units(kSideBearing, f.unitsPerEm) + " " +
                                  units(bottom, f.unitsPerEm) + " " + units(advance - kSideBearing, f.unitsPerEm) +
                                  " " + units(top, f.unitsPerEm) + " d1\n" + units(kSideBearing, f.unitsPerEm) + " " +
                                  units(bottom, f.unitsPerEm) + " " +
                                  units(advance - 2 * kSideBearing, f.unitsPerEm) + " " +
                                  units(top - bottom, f.unitsPerEm) + " re f\n";
        bodies.push_back("<< /Length " + std::to_string(glyph.size()) + " >>\nstream\n" + glyph + "\nendstream");
        const std::string name = "a" + std::to_string(code);
        procs += " /" + name + " " + ref(static_cast<int>(bodies.size()));
        differences += (code == last + 1 ? "" : " " + std::to_string(code)) + " /" + name;
        last = code;
    }
    const double blank = kBlank * f.unitsPerEm * f.matrix[0] * 1000;  // thousandths of text space
    std::string content;
    double baseline = kFirstBaseline;
    for (const char* line : kLines) {
        content += "BT /T3 " + number(f.fontSize) + " Tf " + number(f.textScale) + " 0 0 " + number(f.textScale) +
                   " " + number(kLeft) + " " + number(baseline) + " Tm [";
        std::string_view rest = line;
        while (!rest.empty()) {
            const std::size_t end = rest.find(' ');
            content += pdf_fixture::syntax::literal(rest.substr(0, end));
            if (end == std::string_view::npos)
                break;
            content += " " + number(-blank) + " ";
            rest.remove_prefix(end + 1);
        }
        content += "] TJ ET\n";
        baseline -= kLeading;
    }
    bodies.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    const int contents = static_cast<int>(bodies.size());

    std::string matrix;
    for (const double m : f.matrix)
        matrix += matrix_number(m) + " ";
    bodies[0] = "<< /Type /Catalog /Pages " + ref(2) + " >>";
    bodies[1] = "<< /Type /Pages /Kids [" + ref(3) + "] /Count 1 >>";
    bodies[2] = "<< /Type /Page /Parent " + ref(2) + " /MediaBox [0 0 " + number(kPageWidth) + " " +
                number(kPageHeight) + "] /Resources << /Font << /T3 " + ref(4) + " >> >> /Contents " +
                ref(contents) + " >>";
    bodies[3] = "<< /Type /Font /Subtype /Type3 /FontBBox [0 " + units(-0.25, f.unitsPerEm) + " " +
                units(1.028, f.unitsPerEm) + " " + units(0.75, f.unitsPerEm) + "] /FontMatrix [" + matrix +
                "0 0] /CharProcs <<" + procs + " >> /Encoding << /Type /Encoding /Differences [" + differences +
                "] >> /FirstChar " + std::to_string(kFirstCode) + " /LastChar " + std::to_string(kLastCode) +
                " /Widths [" + widths + "] /Resources << >> >>";
    return pdf_fixture::syntax::file_of(bodies, "/Root " + ref(1));
}

}  // namespace type3_fixtures
