// One-page PDF files whose fonts do not say which characters their glyphs
// are, as office programs and TeX write them: subsets with glyph names of
// their own ("g3", "a12") in a /Differences encoding and no ToUnicode map,
// and a CID font of the Identity collection without one.
//
//   std::string pdf = glyph_fixtures::page_pdf("BT /GB 20 Tf 40 200 Td <0311> Tj ET");
//
// The page (kPageSide points square) has these fonts, each glyph but the
// blanks a filled box of kBoxWidth x kBoxHeight per mille at kBoxLeft past
// its origin, advancing by kAdvance per mille (blanks: kBlankAdvance):
//
//   /F1  Helvetica, WinAnsiEncoding (readable text; not embedded)
//   /GB  "GlyphBoxes", an embedded Type 1 font whose glyphs all have names
//        of its own (kBoxGlyphs): codes 3 (g3), 17 (g17), 'A' (g5),
//        'B' (g57600)
//   /GT  a Type 3 font with the letters a-z and the blank under their
//        standard names, and two glyphs with names of their own, at the
//        codes TeX's T1 encoding gives them: the opening quote at 16 (a16)
//        and the "fi" ligature at 28 (a28)
//   /GC  a Type 0 font, Identity-H, of the Adobe-Identity collection, not
//        embedded, without ToUnicode: its two-byte codes are glyph numbers
//   /GD  "BarCodes": the program of /GB again, as a bar-code font gives
//        its bars: a ToUnicode map reads 'A' and 'B' as the dingbat bars
//        U+2758 and U+2759; they advance by kBarAdvance per mille
//
// The PDF library knows none of these names and takes each code for its
// character: code 3 reads as U+0003, 'A' as "A" (whatever its name says),
// and the Identity font's code 0x01CE as U+01CE. Streams are uncompressed;
// the same call gives the same bytes.
#pragma once

#include "pdf_fixture_syntax.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace glyph_fixtures {

inline constexpr double kPageSide = 300;   // points
inline constexpr int kAdvance = 600;       // per mille of the size
inline constexpr int kBlankAdvance = 250;
inline constexpr int kBoxLeft = 50;
inline constexpr int kBoxWidth = 500;
inline constexpr int kBoxHeight = 700;

struct named_glyph {
    unsigned char code;
    const char* name;
};

inline constexpr named_glyph kBoxGlyphs[] = {
    {3, "g3"}, {17, "g17"}, {'A', "g5"}, {'B', "g57600"},
};

inline constexpr int kBarAdvance = 150;

inline constexpr unsigned char kOpeningQuote = 16;
inline constexpr unsigned char kLigatureFi = 28;

namespace detail {

using pdf_fixture::syntax::number;
using pdf_fixture::syntax::ref;

// ---- Type 1 font program ----------------------------------------------------

constexpr std::uint16_t kEexecKey = 55665;
constexpr std::uint16_t kCharstringKey = 4330;
constexpr std::uint16_t kCipher1 = 52845;
constexpr std::uint16_t kCipher2 = 22719;

// Type 1 encryption (eexec and charstrings), after `lead` bytes of its own.
inline std::string encrypt(std::string_view plain, std::uint16_t key, std::string_view lead)
{
    std::string out;
    std::uint16_t r = key;
    const std::string all = std::string(lead) + std::string(plain);
    for (const char ch : all) {
        const auto p = static_cast<unsigned char>(ch);
        const auto c = static_cast<unsigned char>(p ^ (r >> 8));
        r = static_cast<std::uint16_t>((c + r) * kCipher1 + kCipher2);
        out += static_cast<char>(c);
    }
    return out;
}

// A charstring number.
inline void put_number(std::string& out, int v)
{
    if (v >= -107 && v <= 107) {
        out += static_cast<char>(v + 139);
    } else if (v >= 108 && v <= 1131) {
        out += static_cast<char>((v - 108) / 256 + 247);
        out += static_cast<char>((v - 108) % 256);
    } else if (v >= -1131 && v <= -108) {
        out += static_cast<char>((-v - 108) / 256 + 251);
        out += static_cast<char>((-v - 108) % 256);
    } else {
        out += static_cast<char>(255);
        for (int shift = 24; shift >= 0; shift -= 8)
            out += static_cast<char>((static_cast<std::uint32_t>(v) >> shift) & 0xFF);
    }
}

enum charstring_op : char { hlineto = 6, vlineto = 7, closepath = 9, hsbw = 13, endchar = 14, rmoveto = 21 };

// The box glyph's charstring (boxed) or an empty glyph's.
inline std::string charstring(bool boxed)
{
    std::string out;
    put_number(out, 0);
    put_number(out, boxed ? kAdvance : kBlankAdvance);
    out += static_cast<char>(hsbw);
    if (boxed) {
        put_number(out, kBoxLeft);
        put_number(out, 0);
        out += static_cast<char>(rmoveto);
        put_number(out, kBoxWidth);
        out += static_cast<char>(hlineto);
        put_number(out, kBoxHeight);
        out += static_cast<char>(vlineto);
        put_number(out, -kBoxWidth);
        out += static_cast<char>(hlineto);
        out += static_cast<char>(closepath);
    }
    out += static_cast<char>(endchar);
    return encrypt(out, kCharstringKey, std::string_view("\0\0\0\0", 4));
}

struct type1_program {
    std::string bytes;
    std::size_t clear = 0, encrypted = 0, trailer = 0;  // /Length1, /Length2, /Length3
};

inline type1_program box_font_program()
{
    std::string clear =
        "%!FontType1-1.0: GlyphBoxes 001.000\n"
        "11 dict begin\n"
        "/FontInfo 1 dict dup begin /FullName (GlyphBoxes) readonly def end readonly def\n"
        "/FontName /GlyphBoxes def\n"
        "/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n";
    for (const named_glyph& g : kBoxGlyphs)
        clear += "dup " + std::to_string(g.code) + " /" + g.name + " put\n";
    clear +=
        "readonly def\n/PaintType 0 def\n/FontType 1 def\n"
        "/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n"
        "/FontBBox {0 0 " + std::to_string(kAdvance) + " " + std::to_string(kBoxHeight) + "} readonly def\n"
        "currentdict end\ncurrentfile eexec\n";

    std::string priv =
        "dup /Private 8 dict dup begin\n"
        "/RD {string currentfile exch readstring pop} executeonly def\n"
        "/ND {noaccess def} executeonly def\n"
        "/NP {noaccess put} executeonly def\n"
        "/MinFeature {16 16} def\n/password 5839 def\n/lenIV 4 def\n/BlueValues [] def\n"
        "2 index /CharStrings " + std::to_string(std::size(kBoxGlyphs) + 1) + " dict dup begin\n";
    const auto glyph = [&priv](const std::string& name, bool boxed) {
        const std::string cs = charstring(boxed);
        priv += "/" + name + " " + std::to_string(cs.size()) + " RD " + cs + " ND\n";
    };
    glyph(".notdef", false);
    for (const named_glyph& g : kBoxGlyphs)
        glyph(g.name, true);
    priv +=
        "end\nend\nreadonly put\nnoaccess put\n"
        "dup /FontName get exch definefont pop\nmark currentfile closefile\n";
    // Lead bytes whose cipher is no run of hex digits: the eexec part
    // reads as binary.
    const std::string encrypted = encrypt(priv, kEexecKey, "\xA5\xA5\xA5\xA5");

    std::string trailer = "\n";
    for (int i = 0; i < 8; ++i)
        trailer += std::string(64, '0') + "\n";
    trailer += "cleartomark\n";

    type1_program program;
    program.bytes = clear + encrypted + trailer;
    program.clear = clear.size();
    program.encrypted = encrypted.size();
    program.trailer = trailer.size();
    return program;
}

// ---- the file -------------------------------------------------------------------

class objects {
public:
    int add(std::string body)
    {
        bodies_.push_back(std::move(body));
        return static_cast<int>(bodies_.size());
    }
    int add_stream(const std::string& entries, const std::string& data)
    {
        return add("<< /Length " + std::to_string(data.size()) + (entries.empty() ? "" : " " + entries) +
                   " >>\nstream\n" + data + "\nendstream");
    }
    void set(int number, std::string body) { bodies_.at(static_cast<std::size_t>(number - 1)) = std::move(body); }

    std::string file(int root) const
    {
        return pdf_fixture::syntax::file_of(bodies_, "/Root " + ref(root));
    }

private:
    std::vector<std::string> bodies_;
};

// Widths of codes first..last: kAdvance for the listed codes, else blank.
template <class Codes>
std::string widths(int first, int last, const Codes& boxed, int blank_code = -1)
{
    std::string out = "[";
    for (int code = first; code <= last; ++code) {
        int width = 0;
        for (const int c : boxed)
            if (c == code)
                width = kAdvance;
        if (code == blank_code)
            width = kBlankAdvance;
        out += (code == first ? "" : " ") + std::to_string(width);
    }
    return out + "]";
}

// The box program embedded under the name given; returns its descriptor.
inline int box_descriptor(objects& file, const std::string& name)
{
    const type1_program program = box_font_program();
    const int font_file = file.add_stream("/Length1 " + std::to_string(program.clear) + " /Length2 " +
                                              std::to_string(program.encrypted) + " /Length3 " +
                                              std::to_string(program.trailer),
                                          program.bytes);
    return file.add("<< /Type /FontDescriptor /FontName /" + name + " /Flags 4 /FontBBox [0 0 " +
                    std::to_string(kAdvance) + " " + std::to_string(kBoxHeight) +
                    "] /ItalicAngle 0 /Ascent 750 /Descent -250 /CapHeight 700 /StemV 80 /FontFile " + ref(font_file) +
                    " >>");
}

inline int box_type1_font(objects& file)
{
    const int descriptor = box_descriptor(file, "ABCDEF+GlyphBoxes");
    std::string differences;
    std::vector<int> codes;
    for (const named_glyph& g : kBoxGlyphs) {
        differences += " " + std::to_string(g.code) + " /" + g.name;
        codes.push_back(g.code);
    }
    return file.add("<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+GlyphBoxes /FirstChar 0 /LastChar 255 /Widths " +
                    widths(0, 255, codes) + " /Encoding << /Type /Encoding /Differences [" + differences +
                    "] >> /FontDescriptor " + ref(descriptor) + " >>");
}

inline int bar_code_font(objects& file)
{
    const int descriptor = box_descriptor(file, "ABCDEF+BarCodes");
    const int to_unicode = file.add_stream(
        "", "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
            "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
            "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
            "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n"
            "2 beginbfchar\n<41> <2758>\n<42> <2759>\nendbfchar\n"
            "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n");
    std::string widths = "[";
    for (int code = 'A'; code <= 'B'; ++code)
        widths += (code == 'A' ? "" : " ") + std::to_string(kBarAdvance);
    return file.add("<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+BarCodes /FirstChar 65 /LastChar 66 /Widths " +
                    widths + "] /Encoding << /Type /Encoding /Differences [65 /g5 /g57600] >> /FontDescriptor " +
                    ref(descriptor) + " /ToUnicode " + ref(to_unicode) + " >>");
}

inline int box_type3_font(objects& file)
{
    const int box = file.add_stream("", std::to_string(kAdvance) + " 0 0 0 " + std::to_string(kAdvance) + " " +
                                            std::to_string(kBoxHeight) + " d1\n" + std::to_string(kBoxLeft) + " 0 " +
                                            std::to_string(kBoxWidth) + " " + std::to_string(kBoxHeight) + " re f\n");
    const int blank = file.add_stream("", std::to_string(kBlankAdvance) + " 0 0 0 0 0 d1\n");
    std::string differences = " 16 /a16 28 /a28 32 /space 97";
    std::string procs = " /a16 " + ref(box) + " /a28 " + ref(box) + " /space " + ref(blank);
    std::vector<int> codes = {kOpeningQuote, kLigatureFi};
    for (char c = 'a'; c <= 'z'; ++c) {
        differences += std::string(" /") + c;
        procs += std::string(" /") + c + " " + ref(box);
        codes.push_back(c);
    }
    return file.add("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 " + std::to_string(kAdvance) + " " +
                    std::to_string(kBoxHeight) + "] /FontMatrix [0.001 0 0 0.001 0 0] /CharProcs <<" + procs +
                    " >> /Encoding << /Type /Encoding /Differences [" + differences +
                    "] >> /FirstChar 0 /LastChar 127 /Widths " + widths(0, 127, codes, ' ') +
                    " /Resources << >> >>");
}

inline int identity_cid_font(objects& file)
{
    const int descriptor = file.add(
        "<< /Type /FontDescriptor /FontName /GlyphNumbers /Flags 4 /FontBBox [0 -250 1000 750] /ItalicAngle 0 "
        "/Ascent 750 /Descent -250 /CapHeight 700 /StemV 80 >>");
    const int cid_font = file.add(
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /GlyphNumbers /CIDSystemInfo << /Registry (Adobe) "
        "/Ordering (Identity) /Supplement 0 >> /FontDescriptor " +
        ref(descriptor) + " /DW " + std::to_string(kAdvance) + " /CIDToGIDMap /Identity >>");
    return file.add("<< /Type /Font /Subtype /Type0 /BaseFont /GlyphNumbers /Encoding /Identity-H /DescendantFonts [" +
                    ref(cid_font) + "] >>");
}

}  // namespace detail

// The page's file: `content` drawn with the fonts above.
inline std::string page_pdf(std::string_view content)
{
    using namespace detail;
    objects file;
    const int catalog = file.add("");
    const int pages = file.add("");
    const int page = file.add("");
    const int helvetica =
        file.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    const int boxes = box_type1_font(file);
    const int type3 = box_type3_font(file);
    const int cid = identity_cid_font(file);
    const int bars = bar_code_font(file);
    const int contents = file.add_stream("", std::string(content));
    file.set(catalog, "<< /Type /Catalog /Pages " + ref(pages) + " >>");
    file.set(pages, "<< /Type /Pages /Kids [" + ref(page) + "] /Count 1 >>");
    file.set(page, "<< /Type /Page /Parent " + ref(pages) + " /MediaBox [0 0 " + number(kPageSide) + " " +
                       number(kPageSide) + "] /Resources << /Font << /F1 " + ref(helvetica) + " /GB " + ref(boxes) +
                       " /GT " + ref(type3) + " /GC " + ref(cid) + " /GD " + ref(bars) + " >> >> /Contents " +
                       ref(contents) + " >>");
    return file.file(catalog);
}

}  // namespace glyph_fixtures
