// One-page PDF files whose text is set in fonts the fixture names itself:
// Type 1 fonts that are not embedded, in WinAnsiEncoding, each with the
// base name, descriptor flags and weight given, as office programs and TeX
// write the fonts of a document made on another machine. The general
// writer (pdf_fixture.h) draws only the standard fonts.
//
//   std::vector<test_support::named_face> faces = {{"NimbusRomNo9L-Regu", test_support::kSerifFlags}};
//   std::string pdf = test_support::named_face_page(612, 792, faces, {{0, 72, 700, 12, "Hello"}});
//
// Without /Widths the PDF library takes the advances of the standard font
// the flags point to (Times for serif, Helvetica otherwise, their bold cut
// under the force-bold flag), as it does for such files; a face given the
// widths of Times-Roman (kTimesRomanWidths) advances as a clone of Times
// does, whatever its flags.
#pragma once

#include <cstddef>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

namespace test_support {

// Descriptor flags: serif (bit 2), symbolic (bit 3), nonsymbolic (bit 6),
// force bold (bit 19).
inline constexpr int kSerifFlag = 2;
inline constexpr int kSymbolicFlag = 4;
inline constexpr int kNonsymbolicFlag = 32;
inline constexpr int kForceBoldFlag = 1 << 18;
inline constexpr int kSerifFlags = kSerifFlag | kNonsymbolicFlag;

// The advances of Times-Roman (1/1000 em) of the codes from kFirstWidthCode
// on, through "~".
inline constexpr int kFirstWidthCode = 32;
inline constexpr int kTimesRomanWidths[] = {
    250, 333, 408, 500, 500, 833, 778, 180, 333, 333, 500, 564, 250, 333, 250, 278,  // blank to "/"
    500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 278, 278, 564, 564, 564, 444,  // "0" to "?"
    921, 722, 667, 667, 722, 611, 556, 722, 722, 333, 389, 722, 611, 889, 722, 722,  // "@" to "O"
    556, 722, 667, 556, 611, 722, 722, 944, 722, 722, 611, 333, 278, 333, 469, 500,  // "P" to "_"
    333, 444, 500, 444, 500, 444, 333, 500, 500, 278, 278, 500, 278, 778, 500, 500,  // "`" to "o"
    500, 500, 333, 389, 278, 500, 500, 722, 500, 500, 444, 480, 200, 480, 541};      // "p" to "~"

struct named_face {
    std::string base_name;         // /BaseFont, e.g. "NimbusRomNo9L-Regu"
    int flags = kNonsymbolicFlag;  // the descriptor's /Flags
    int weight = 0;                // the descriptor's /FontWeight; 0: none written
    bool descriptor = true;        // false: the font has no descriptor at all
    bool timesWidths = false;      // /Widths of Times-Roman (kTimesRomanWidths)
};

// A run of text drawn at (x, y) in faces[face] at size points.
struct face_text {
    std::size_t face;
    double x;
    double y;
    double size;
    std::string text;  // WinAnsi bytes; ( ) and \ are escaped here
};

namespace face_detail {

inline std::string num(double value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.4g", value);
    return buffer;
}

inline std::string literal(const std::string& text)
{
    std::string out = "(";
    for (const char c : text) {
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + ")";
}

}  // namespace face_detail

// The page's content: each run in its own BT ... ET, then `extra`
// operators as written.
inline std::string named_face_page(double width, double height, const std::vector<named_face>& faces,
                                   const std::vector<face_text>& runs, const std::string& extra = "")
{
    using face_detail::num;
    std::vector<std::string> objects;  // object n is objects[n - 1]
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    objects.push_back("");  // the page, once the fonts have numbers
    std::string content;
    for (const face_text& run : runs)
        content += "BT /N" + std::to_string(run.face) + " " + num(run.size) + " Tf " + num(run.x) + " " +
                   num(run.y) + " Td " + face_detail::literal(run.text) + " Tj ET\n";
    content += extra;
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    std::string font_resources;
    for (std::size_t f = 0; f < faces.size(); ++f) {
        const named_face& face = faces[f];
        const std::size_t font_number = objects.size() + 1;
        font_resources += " /N" + std::to_string(f) + " " + std::to_string(font_number) + " 0 R";
        std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /" + face.base_name +
                           " /Encoding /WinAnsiEncoding";
        if (face.descriptor)
            font += " /FontDescriptor " + std::to_string(font_number + 1) + " 0 R";
        if (face.timesWidths) {
            font += " /FirstChar " + std::to_string(kFirstWidthCode) + " /LastChar " +
                    std::to_string(kFirstWidthCode + static_cast<int>(std::size(kTimesRomanWidths)) - 1) +
                    " /Widths [";
            for (const int w : kTimesRomanWidths)
                font += " " + std::to_string(w);
            font += " ]";
        }
        objects.push_back(font + " >>");
        if (face.descriptor) {
            std::string descriptor = "<< /Type /FontDescriptor /FontName /" + face.base_name +
                                     " /Flags " + std::to_string(face.flags) +
                                     " /FontBBox [-168 -218 1000 898] /ItalicAngle 0 /Ascent 683"
                                     " /Descent -217 /CapHeight 662 /StemV 84";
            if (face.weight > 0)
                descriptor += " /FontWeight " + std::to_string(face.weight);
            objects.push_back(descriptor + " >>");
        }
    }
    objects[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + num(width) + " " + num(height) +
                 "] /Resources << /Font <<" + font_resources + " >> >> /Contents 4 0 R >>";

    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t n = 0; n < objects.size(); ++n) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(n + 1) + " 0 obj\n" + objects[n] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        char entry[32];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

}  // namespace test_support
