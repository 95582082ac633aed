// One-page PDF files whose text is set in Type 0 fonts that are not
// embedded, named as a document made on another machine names them, as
// office programs write the fonts of Arabic or Cyrillic text: two bytes a
// code, each code the code point of its character (Identity-H, with a
// ToUnicode map that gives it back), each character's advance given per
// mille of the size. The general writer (pdf_fixture.h) draws only the
// standard fonts and one font whose characters are all an em wide.
//
//   mapped_fixtures::face arial{"ArialMT", {{U'\u0416', 610}, {U'\u0438', 370}}};
//   std::string pdf = mapped_fixtures::page_pdf(612, 792, {arial}, {{0, 72, 700, 12, U"\u0416\u0438"}});
//
// The same call gives the same bytes; streams are uncompressed.
#pragma once

#include "pdf_fixture_syntax.h"

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace mapped_fixtures {

inline constexpr int kDefaultAdvance = 500;  // per mille, of a character the face does not list

struct face {
    std::string base_name;             // /BaseFont, e.g. "ArialMT"
    std::map<char32_t, int> advances;  // per mille of the size
};

// A run of text drawn at (x, y) in faces[face] at size points, its
// characters in the order given (the order the page draws them, left to
// right), up to U+FFFF.
struct run {
    std::size_t face;
    double x;
    double y;
    double size;
    std::u32string text;
};

// The run's advance along the line, in points.
inline double run_width(const std::vector<face>& faces, const run& r)
{
    double width = 0;
    for (const char32_t c : r.text) {
        const auto at = faces.at(r.face).advances.find(c);
        width += (at != faces.at(r.face).advances.end() ? at->second : kDefaultAdvance) * r.size / 1000;
    }
    return width;
}

namespace detail {

inline std::string code(char32_t c)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out = "<";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += kHex[(c >> shift) & 0xF];
    return out + ">";
}

inline std::string to_unicode_map(const std::set<char32_t>& chars)
{
    constexpr std::size_t kBlock = 100;  // entries at most to a block
    std::string map =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    const std::vector<char32_t> all(chars.begin(), chars.end());
    for (std::size_t first = 0; first < all.size(); first += kBlock) {
        const std::size_t n = std::min(kBlock, all.size() - first);
        map += std::to_string(n) + " beginbfchar\n";
        for (std::size_t k = first; k < first + n; ++k)
            map += code(all[k]) + " " + code(all[k]) + "\n";
        map += "endbfchar\n";
    }
    return map + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

inline std::string stream(const std::string& data)
{
    return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

}  // namespace detail

inline std::string page_pdf(double width, double height, const std::vector<face>& faces, const std::vector<run>& runs)
{
    using pdf_fixture::syntax::number;
    using pdf_fixture::syntax::ref;
    std::vector<std::set<char32_t>> used(faces.size());
    std::string content;
    for (const run& r : runs) {
        std::string codes;
        for (const char32_t c : r.text) {
            codes += static_cast<char>((c >> 8) & 0xFF);
            codes += static_cast<char>(c & 0xFF);
            used.at(r.face).insert(c);
        }
        content += "BT /M" + std::to_string(r.face) + " " + number(r.size) + " Tf " + number(r.x) + " " +
                   number(r.y) + " Td " + pdf_fixture::syntax::hex(codes) + " Tj ET\n";
    }

    // 1 catalog, 2 pages, 3 page, 4 contents, then four objects a face.
    constexpr int kFirstFace = 5;
    std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>",
                                       "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "", detail::stream(content)};
    std::string resources;
    for (std::size_t f = 0; f < faces.size(); ++f) {
        const int first = kFirstFace + static_cast<int>(4 * f);
        const std::string& name = faces[f].base_name;
        std::string widths;
        for (const char32_t c : used[f]) {
            const auto at = faces[f].advances.find(c);
            widths += " " + std::to_string(static_cast<unsigned>(c)) + " [" +
                      std::to_string(at != faces[f].advances.end() ? at->second : kDefaultAdvance) + "]";
        }
        bodies.push_back(detail::stream(detail::to_unicode_map(used[f])));
        bodies.push_back("<< /Type /FontDescriptor /FontName /" + name +
                         " /Flags 32 /FontBBox [0 -250 1000 750] /ItalicAngle 0 /Ascent 750 /Descent -250 "
                         "/CapHeight 700 /StemV 80 >>");
        bodies.push_back("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
                         " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor " +
                         ref(first + 1) + " /DW " + std::to_string(kDefaultAdvance) + " /W [" + widths +
                         " ] /CIDToGIDMap /Identity >>");
        bodies.push_back("<< /Type /Font /Subtype /Type0 /BaseFont /" + name + " /Encoding /Identity-H /DescendantFonts [" +
                         ref(first + 2) + "] /ToUnicode " + ref(first) + " >>");
        resources += " /M" + std::to_string(f) + " " + ref(first + 3);
    }
    bodies[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + number(width) + " " + number(height) +
                "] /Resources << /Font <<" + resources + " >> >> /Contents 4 0 R >>";
    return pdf_fixture::syntax::file_of(bodies, "/Root 1 0 R");
}

}  // namespace mapped_fixtures
