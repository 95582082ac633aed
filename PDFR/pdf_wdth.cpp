// pdf_width_getter on fontconfig and FreeType.
//
// The measurement follows the screen font machinery the layout was tuned
// against: a font is asked for by face name, weight and slant with a
// negative character height of -(size x 96 / 72) pixels truncated toward
// zero, that is an em of that many pixels (10 pt asks for 13 pixels), and
// a text is as wide as the sum of its glyphs' advances, each rounded to
// whole pixels by the hinter, with no kerning and no extra spacing.
//
//   face name, bold, italic --fontconfig--> font file (or its substitute)
//   file, em in pixels      --FreeType----> advance of each of the 256
//                                           Windows-1252 byte values
//   text                    --------------> sum of advances / 96 = inches
//
// The advance table is made once per (face name, pixel height, bold,
// italic) and kept for the life of the measurer; the FreeType face is
// closed as soon as its table is filled. When fontconfig finds nothing at
// all, or FreeType cannot load what it found, or the size rounds to 0
// pixels, the selection measures every text as 0.
#include "pdf_wdth.h"

#include "tk_cp1252.h"
#include "tk_trace.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <tuple>

namespace pdfr {

namespace {

constexpr std::size_t kMaxFaceNameLength = 31;  // characters of a face name kept
constexpr double kPointsPerInch = 72;
// FreeType takes pixel sizes up to 0xFFFF; beyond a few thousand pixels a
// measurement means nothing anyway.
constexpr int kMaxPixelHeight = 16384;
// What a synthetic bold adds to every glyph's advance, in pixels (the
// screen font machinery widens each glyph by one pixel when it thickens
// its strokes).
constexpr int kSyntheticBoldExtra = 1;

// A Windows-1252 byte as a code point; the five bytes the code page
// leaves undefined map to themselves, as the system conversion does.
FT_ULong code_point_of(unsigned char byte)
{
    const char32_t c = tk_cp1252_char(byte);
    return c != 0 || byte == 0 ? c : byte;
}

// -(size x 96 / 72) truncated toward zero, kept within what FreeType takes.
int height_for(float size)
{
    const double pixels = -(static_cast<double>(size) * pdf_width_getter::kPixelsPerInch / kPointsPerInch);
    if (!std::isfinite(pixels))
        return 0;
    if (pixels > kMaxPixelHeight)
        return kMaxPixelHeight;
    if (pixels < -kMaxPixelHeight)
        return -kMaxPixelHeight;
    return static_cast<int>(pixels);
}

// The font file fontconfig chooses for a face name, weight and slant.
struct font_file {
    std::string path;
    int index = 0;
    bool embolden = false;  // bold asked for, but the face found is not bold
};

// fontconfig's best font for a face name, weight and slant (the caller
// destroys it); null when there is none.
FcPattern* best_match(const std::string& face, bool bold, bool italic)
{
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr)
        return nullptr;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.c_str()));
    // No weight asked for means any weight: the default substitution then
    // prefers the regular one.
    if (bold)
        FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_BOLD);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);

    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    return match;
}

bool match_font(const std::string& face, bool bold, bool italic, font_file& found)
{
    FcPattern* match = best_match(face, bold, italic);
    if (match == nullptr)
        return false;

    bool ok = false;
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
        found.path = reinterpret_cast<const char*>(file);
        int index = 0;
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch)
            found.index = index;
        int weight = FC_WEIGHT_REGULAR;
        FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
        found.embolden = bold && weight < FC_WEIGHT_DEMIBOLD;
        ok = true;
    }
    FcPatternDestroy(match);
    return ok;
}

}  // namespace

struct pdf_width_getter::impl {
    // Advances of the 256 byte values in whole pixels.
    using advance_table = std::array<int, 256>;
    using face_key = std::tuple<std::string, int, bool, bool>;

    FT_Library library = nullptr;
    bool fontconfig_ready = false;
    // Null entries remember selections that measure 0.
    std::map<face_key, std::unique_ptr<advance_table>> faces;
    const advance_table* current = nullptr;

    impl()
    {
        fontconfig_ready = FcInit() == FcTrue;
        if (FT_Init_FreeType(&library) != 0)
            library = nullptr;
    }
    ~impl()
    {
        if (library != nullptr)
            FT_Done_FreeType(library);
    }
    impl(const impl&) = delete;
    impl& operator=(const impl&) = delete;

    const advance_table* select(const std::string& face, int pixels, bool bold, bool italic)
    {
        face_key key{face, pixels, bold, italic};
        auto at = faces.find(key);
        if (at == faces.end())
            at = faces.emplace(std::move(key), load(face, pixels, bold, italic)).first;
        return at->second.get();
    }

    std::unique_ptr<advance_table> load(const std::string& face, int pixels, bool bold, bool italic) const
    {
        // A size that rounds to no pixel at all never reaches FreeType.
        if (pixels <= 0 || library == nullptr || !fontconfig_ready)
            return nullptr;
        font_file file;
        if (!match_font(face, bold, italic, file))
            return nullptr;

        FT_Face ft_face = nullptr;
        if (FT_New_Face(library, file.path.c_str(), file.index, &ft_face) != 0)
            return nullptr;
        std::unique_ptr<advance_table> table;
        if (FT_Select_Charmap(ft_face, FT_ENCODING_UNICODE) == 0 &&
            FT_Set_Pixel_Sizes(ft_face, 0, static_cast<FT_UInt>(pixels)) == 0) {
            table = std::make_unique<advance_table>();
            const int extra = file.embolden ? kSyntheticBoldExtra : 0;
            for (int byte = 0; byte < 256; ++byte) {
                const FT_UInt glyph = FT_Get_Char_Index(ft_face, code_point_of(static_cast<unsigned char>(byte)));
                int advance = 0;
                if (FT_Load_Glyph(ft_face, glyph, FT_LOAD_DEFAULT) == 0)
                    advance = static_cast<int>((ft_face->glyph->advance.x + 32) >> 6) + extra;
                (*table)[static_cast<std::size_t>(byte)] = advance;
            }
        }
        FT_Done_Face(ft_face);
        return table;
    }
};

pdf_width_getter::pdf_width_getter() : impl_(std::make_unique<impl>())
{
    tk_trace(2, "pdf_width_getter::ctor");
}

pdf_width_getter::~pdf_width_getter()
{
    tk_trace(2, "pdf_width_getter::dtor");
}

std::string pdf_width_getter::family_of(const std::string& face)
{
    if (FcInit() != FcTrue)
        return {};
    FcPattern* match = best_match(face, false, false);
    if (match == nullptr)
        return {};
    std::string family;
    FcChar8* name = nullptr;
    if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name != nullptr)
        family = reinterpret_cast<const char*>(name);
    FcPatternDestroy(match);
    return family;
}

void pdf_width_getter::set_font(const std::string& face, float size, bool bold, bool italic)
{
    tk_trace(1, "pdf_width_getter::set_font(%s, %f)", face.c_str(), static_cast<double>(size));
    face_ = face.substr(0, kMaxFaceNameLength);
    height_ = height_for(size);
    bold_ = bold;
    italic_ = italic;
    // A negative height asks for that em height; a positive one (a negative
    // size) is taken the same way.
    impl_->current = impl_->select(face_, std::abs(height_), bold_, italic_);
}

double pdf_width_getter::get_width(const std::string& text)
{
    tk_trace(1, "pdf_width_getter::get_width(%s)", text.c_str());
    const auto* table = impl_->current;
    if (table == nullptr)
        return 0;
    long pixels = 0;
    for (const char c : text)
        pixels += (*table)[static_cast<unsigned char>(c)];
    return static_cast<double>(pixels) / kPixelsPerInch;
}

double pdf_width_getter::get_pixelsX() const
{
    tk_trace(1, "pdf_width_getter::get_pixelsX()");
    return kPixelsPerInch * 0.013888888888888888;
}

}  // namespace pdfr
