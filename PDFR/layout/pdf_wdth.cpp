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
//   file, em in pixels      --FreeType----> advance of a Windows-1252 byte
//   text                    --------------> sum of advances / 96 = inches
//
// Everything is measured on demand and kept for the life of the measurer:
// fontconfig's match once per (face name, bold, italic), and a byte's
// advance in a selection (face name, pixel height, bold, italic) when a
// text first holds it. One FreeType face per font file serves every size
// (set again when another selection of the file measures: the hinter then
// starts that size afresh, so an advance does not depend on what was
// measured before it); the last few files used stay open, read through a
// stream rather than mapped whole. The advances in font units that the
// exact widths add up need a file open only for a byte it has not yet
// measured, so a document that moves among more files than stay open does
// not open them again and again.
// When fontconfig finds nothing at all, or FreeType cannot load what it
// found, or the size rounds to 0 pixels, the selection measures every text
// as 0.
//
// Text given as code points is measured character by character in the
// font a browser draws it in: the face's own font when it holds the
// character, else the font of the face the browser sets the text's generic
// family in, else the first font of fontconfig's sort for the weight and
// slant (no family asked: the configuration's default) that holds it,
// among the TrueType and CFF fonts a browser reads. Each font's advances in
// font units are kept per code point, each character's fallback font once
// it is found.
#include "pdf_wdth.h"

#include "tk_cp1252.h"
#include "tk_trace.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <bitset>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <tuple>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
// Font files kept open at once. An open face holds its tables and hinting
// state, some tens of kilobytes; a handful keeps the peak memory where it
// was when each selection's face was closed once measured, and a document
// seldom moves between more files than that.
constexpr int kOpenFaces = 4;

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

// The font formats a browser reads.
bool readable_format(FcPattern* font)
{
    FcChar8* format = nullptr;
    if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch || format == nullptr)
        return false;
    const std::string_view name(reinterpret_cast<const char*>(format));
    return name == "TrueType" || name == "CFF";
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
    using face_key = std::tuple<std::string, int, bool, bool>;  // face name, pixels, bold, italic
    using match_key = std::tuple<std::string, bool, bool>;      // face name, bold, italic
    using file_key = std::pair<std::string, int>;               // path, face index

    // A font file, open while it is among the last kOpenFaces used; its size
    // is set to the pixel height of the selection that measures.
    struct open_face {
        std::string path;
        int index = 0;
        bool loads = true;       // false: the file does not load or has no Unicode map
        FT_Face face = nullptr;  // null while closed
        int pixels = 0;          // the size set, 0 for none
        std::uint64_t last_use = 0;
        FT_StreamRec stream{};  // the file as FreeType reads it
    };

    // FreeType reads the file through its stream, a piece at a time, where
    // FT_New_Face would map it whole: an open face then holds the tables it
    // loaded, not every page of the file it once touched.
    static unsigned long read_file(FT_Stream stream, unsigned long offset, unsigned char* buffer,
                                   unsigned long count)
    {
        const int fd = static_cast<int>(stream->descriptor.value);
        if (count == 0)  // a seek
            return offset > stream->size ? 1 : 0;
        unsigned long done = 0;
        while (done < count) {
            const ssize_t got = ::pread(fd, buffer + done, count - done, static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += static_cast<unsigned long>(got);
        }
        return done;
    }
    static void close_file(FT_Stream stream)
    {
        if (stream->descriptor.value >= 0)
            ::close(static_cast<int>(stream->descriptor.value));
        stream->descriptor.value = -1;
    }
    static bool open_face_file(FT_Library library, open_face& file, FT_Face* face)
    {
        const int fd = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd);
            return false;
        }
        file.stream = FT_StreamRec{};
        file.stream.size = static_cast<unsigned long>(info.st_size);
        file.stream.descriptor.value = fd;
        file.stream.read = read_file;
        file.stream.close = close_file;
        FT_Open_Args args{};
        args.flags = FT_OPEN_STREAM;
        args.stream = &file.stream;
        // FreeType closes the stream when the face goes, or when it fails to
        // open one.
        return FT_Open_Face(library, &args, file.index, face) == 0;
    }

    // A file's advances in font units (scalable fonts only), of the bytes
    // and the code points met so far: they serve every size. A code point
    // the file holds no glyph for has the advance kNoGlyph.
    static constexpr long kNoGlyph = -1;
    static constexpr std::int32_t kUnmeasured = -2;
    // The code points kept in tables of kTablePage each, made as they are
    // first asked for (the alphabets, punctuation and signs of most text);
    // the others in a map.
    static constexpr char32_t kTableCodePoints = 0x2200;
    static constexpr char32_t kTablePage = 128;
    using char_page = std::array<std::int32_t, kTablePage>;
    struct unit_advances {
        bool scalable = false;
        double units_per_em = 0;
        double ascender = 0;  // font units
        double lineGap = 0;   // font units: the line height beyond ascent and descent
        std::array<long, 256> advances{};
        std::bitset<256> measured;
        std::vector<std::unique_ptr<char_page>> char_pages;  // by code point / kTablePage
        std::unordered_map<char32_t, long> chars;  // the others
    };
    // The file that measures a face name, weight and slant, and its table.
    struct unit_source {
        open_face* file = nullptr;
        unit_advances* table = nullptr;
    };

    // One selection's advances in whole pixels, of the bytes met so far.
    struct selection {
        open_face* file = nullptr;
        int pixels = 0;
        int extra = 0;  // the synthetic bold's widening
        std::array<int, 256> advances{};
        std::bitset<256> measured;
    };

    // The fonts a browser falls back to for a character that no face of its
    // list holds, in fontconfig's order, each with its family and
    // characters (owned by the sorted set).
    struct fallback_font {
        font_file file;
        std::string family;
        const FcCharSet* chars = nullptr;
    };
    struct fallback_list {
        bool made = false;
        FcFontSet* sorted = nullptr;
        std::vector<fallback_font> fonts;
    };

    FT_Library library = nullptr;
    bool fontconfig_ready = false;
    fallback_list fallbacks;
    // A character's fallback font by weight and slant (null: none holds it).
    std::map<std::tuple<char32_t, bool, bool>, std::optional<font_file>> char_fallbacks;
    std::map<match_key, std::optional<font_file>> matches;
    std::map<file_key, open_face> files;
    std::map<file_key, unit_advances> units;
    std::uint64_t uses = 0;
    // Null entries remember selections that measure 0.
    std::map<face_key, std::unique_ptr<selection>> faces;
    selection* current = nullptr;
    unit_source last_units;  // of the face name, weight and slant below
    std::string last_units_face;
    bool last_units_bold = false;
    bool last_units_italic = false;

    impl()
    {
        fontconfig_ready = FcInit() == FcTrue;
        if (FT_Init_FreeType(&library) != 0)
            library = nullptr;
    }
    ~impl()
    {
        if (fallbacks.sorted != nullptr)
            FcFontSetDestroy(fallbacks.sorted);
        // The library frees its faces.
        if (library != nullptr)
            FT_Done_FreeType(library);
    }
    impl(const impl&) = delete;
    impl& operator=(const impl&) = delete;

    selection* select(const std::string& face, int pixels, bool bold, bool italic)
    {
        face_key key{face, pixels, bold, italic};
        auto at = faces.find(key);
        if (at == faces.end())
            at = faces.emplace(std::move(key), load(face, pixels, bold, italic)).first;
        return at->second.get();
    }

    const std::optional<font_file>& match(const std::string& face, bool bold, bool italic)
    {
        match_key key{face, bold, italic};
        auto at = matches.find(key);
        if (at == matches.end()) {
            std::optional<font_file> found;
            if (font_file file; match_font(face, bold, italic, file))
                found = std::move(file);
            at = matches.emplace(std::move(key), std::move(found)).first;
        }
        return at->second;
    }

    open_face& file_of(const font_file& file)
    {
        file_key key{file.path, file.index};
        auto at = files.find(key);
        if (at == files.end())
            at = files.emplace(std::move(key), open_face{file.path, file.index}).first;
        return at->second;
    }

    // Opens the file when it is closed, closing the one used least recently
    // when kOpenFaces are open; false when it does not load.
    bool open(open_face& file)
    {
        file.last_use = ++uses;
        if (file.face != nullptr || !file.loads)
            return file.loads;
        open_face* oldest = nullptr;
        int open_count = 0;
        for (auto& [key, other] : files) {
            if (other.face == nullptr)
                continue;
            ++open_count;
            if (oldest == nullptr || other.last_use < oldest->last_use)
                oldest = &other;
        }
        if (open_count >= kOpenFaces && oldest != nullptr) {
            FT_Done_Face(oldest->face);
            oldest->face = nullptr;
            oldest->pixels = 0;
        }
        if (!open_face_file(library, file, &file.face)) {
            file.face = nullptr;
            file.loads = false;
        } else if (FT_Select_Charmap(file.face, FT_ENCODING_UNICODE) != 0) {
            FT_Done_Face(file.face);
            file.face = nullptr;
            file.loads = false;
        }
        return file.loads;
    }

    // Sets the open face to that many pixels; false when it cannot take them.
    static bool set_pixels(open_face& file, int pixels)
    {
        if (file.pixels == pixels)
            return true;
        file.pixels = 0;
        if (FT_Set_Pixel_Sizes(file.face, 0, static_cast<FT_UInt>(pixels)) != 0)
            return false;
        file.pixels = pixels;
        return true;
    }

    std::unique_ptr<selection> load(const std::string& face, int pixels, bool bold, bool italic)
    {
        // A size that rounds to no pixel at all never reaches FreeType.
        if (pixels <= 0 || library == nullptr || !fontconfig_ready)
            return nullptr;
        const std::optional<font_file>& file = match(face, bold, italic);
        if (!file)
            return nullptr;
        open_face& opened = file_of(*file);
        if (!open(opened) || !set_pixels(opened, pixels))
            return nullptr;
        auto chosen = std::make_unique<selection>();
        chosen->file = &opened;
        chosen->pixels = pixels;
        chosen->extra = file->embolden ? kSyntheticBoldExtra : 0;
        return chosen;
    }

    // The file that measures a face name, weight and slant with its advances
    // in font units; the file is opened only to learn its em, the first
    // time, and afterwards only for a byte it has not measured. The last
    // answer is kept, as the words of a line mostly share their face.
    // Null when no file measures the face or it does not load.
    unit_source units_for(const std::string& face, bool bold, bool italic)
    {
        if (library == nullptr || !fontconfig_ready)
            return {};
        if (last_units.file == nullptr || face != last_units_face || bold != last_units_bold ||
            italic != last_units_italic) {
            const std::optional<font_file>& file = match(face, bold, italic);
            if (!file)
                return {};
            open_face& found = file_of(*file);
            last_units = {&found, &units[file_key{found.path, found.index}]};
            last_units_face = face;
            last_units_bold = bold;
            last_units_italic = italic;
        }
        return with_em(last_units);
    }

    // The source with its file's em learnt (opened the first time); null
    // when the file does not load.
    unit_source with_em(const unit_source& source)
    {
        unit_advances& table = *source.table;
        open_face& file = *source.file;
        if (table.units_per_em == 0) {
            if (!open(file))
                return {};
            table.scalable = FT_IS_SCALABLE(file.face) && file.face->units_per_EM > 0;
            table.units_per_em = table.scalable ? file.face->units_per_EM : -1;
            table.ascender = file.face->ascender;
            table.lineGap = std::max(0, file.face->height - (file.face->ascender - file.face->descender));
        }
        return file.loads ? source : unit_source{};
    }

    // The scalable file's source, or null.
    unit_source scalable_source(const font_file& font)
    {
        open_face& found = file_of(font);
        const unit_source source = with_em({&found, &units[file_key{found.path, found.index}]});
        return source.file != nullptr && source.table->scalable ? source : unit_source{};
    }

    // The code point's advance in the file in font units, kNoGlyph when
    // the file holds no glyph for it.
    long char_advance(const unit_source& source, char32_t c)
    {
        const unit_advances& table = *source.table;
        if (c < kTableCodePoints) {
            const std::size_t page = c / kTablePage;
            if (page < table.char_pages.size() && table.char_pages[page] &&
                (*table.char_pages[page])[c % kTablePage] != kUnmeasured)
                return (*table.char_pages[page])[c % kTablePage];
        } else if (const auto at = table.chars.find(c); at != table.chars.end()) {
            return at->second;
        }
        return measure_char(source, c);
    }
    long measure_char(const unit_source& source, char32_t c)
    {
        unit_advances& table = *source.table;
        long advance = kNoGlyph;
        if (open(*source.file)) {
            FT_Face face = source.file->face;
            const FT_UInt glyph = FT_Get_Char_Index(face, c);
            // Loading unscaled leaves the size set on the face alone.
            if (glyph != 0 && FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE) == 0)
                advance = face->glyph->advance.x;
        }
        if (c < kTableCodePoints) {
            const std::size_t page = c / kTablePage;
            if (page >= table.char_pages.size())
                table.char_pages.resize(page + 1);
            if (!table.char_pages[page]) {
                table.char_pages[page] = std::make_unique<char_page>();
                table.char_pages[page]->fill(kUnmeasured);
            }
            (*table.char_pages[page])[c % kTablePage] = static_cast<std::int32_t>(advance);
        } else {
            table.chars.emplace(c, advance);
        }
        return advance;
    }

    // The browser's fallback fonts: fontconfig's sort for no family in
    // particular, scalable, of the formats it reads.
    const fallback_list& fallback_fonts()
    {
        if (fallbacks.made || !fontconfig_ready)
            return fallbacks;
        fallbacks.made = true;
        FcPattern* pattern = FcPatternCreate();
        if (pattern == nullptr)
            return fallbacks;
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        fallbacks.sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
        FcPatternDestroy(pattern);
        if (fallbacks.sorted == nullptr)
            return fallbacks;
        for (int i = 0; i < fallbacks.sorted->nfont; ++i) {
            FcPattern* font = fallbacks.sorted->fonts[i];
            FcChar8* file = nullptr;
            FcChar8* family = nullptr;
            FcCharSet* chars = nullptr;
            FcBool scalable = FcFalse;
            if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || file == nullptr ||
                FcPatternGetString(font, FC_FAMILY, 0, &family) != FcResultMatch || family == nullptr ||
                FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) != FcResultMatch || chars == nullptr ||
                FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) != FcResultMatch || scalable != FcTrue ||
                !readable_format(font))
                continue;
            fallback_font entry;
            entry.file.path = reinterpret_cast<const char*>(file);
            FcPatternGetInteger(font, FC_INDEX, 0, &entry.file.index);
            entry.family = reinterpret_cast<const char*>(family);
            entry.chars = chars;
            fallbacks.fonts.push_back(std::move(entry));
        }
        return fallbacks;
    }

    // The font a browser falls back to for the character in the weight
    // and slant: the first fallback font that holds it, in the cut its
    // family gives for them when that cut holds it too.
    const std::optional<font_file>& char_fallback(char32_t c, bool bold, bool italic)
    {
        const auto key = std::make_tuple(c, bold, italic);
        if (const auto at = char_fallbacks.find(key); at != char_fallbacks.end())
            return at->second;
        std::optional<font_file> found;
        for (const fallback_font& font : fallback_fonts().fonts) {
            if (FcCharSetHasChar(font.chars, c) != FcTrue)
                continue;
            found = font.file;
            if (const std::optional<font_file>& cut = match(font.family, bold, italic)) {
                const unit_source source = scalable_source(*cut);
                if (source.file != nullptr && char_advance(source, c) != kNoGlyph)
                    found = *cut;
            }
            break;
        }
        return char_fallbacks.emplace(key, std::move(found)).first->second;
    }

    // The source of the font that draws a character the selected face
    // lacks: the fallback face's, else the browser's fallback; null when
    // no installed font holds it.
    unit_source source_for(char32_t c, const std::string& fallback, bool bold, bool italic)
    {
        if (!fallback.empty())
            if (const std::optional<font_file>& file = match(fallback, bold, italic)) {
                const unit_source source = scalable_source(*file);
                if (source.file != nullptr && char_advance(source, c) != kNoGlyph)
                    return source;
            }
        if (const std::optional<font_file>& file = char_fallback(c, bold, italic)) {
            const unit_source source = scalable_source(*file);
            if (source.file != nullptr && char_advance(source, c) != kNoGlyph)
                return source;
        }
        return {};
    }

    long unit_advance(open_face& file, unit_advances& table, unsigned char byte)
    {
        if (table.measured[byte])
            return table.advances[byte];
        long advance = 0;
        if (open(file)) {
            FT_Face face = file.face;
            const FT_UInt glyph = FT_Get_Char_Index(face, code_point_of(byte));
            // Loading unscaled leaves the size set on the face alone.
            if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE) == 0)
                advance = face->glyph->advance.x;
        }
        table.advances[byte] = advance;
        table.measured.set(byte);
        return advance;
    }

    // The byte's advance in the selection, measured when first asked for.
    int advance(selection& chosen, unsigned char byte)
    {
        if (chosen.measured[byte])
            return chosen.advances[byte];
        int advance = 0;
        if (open(*chosen.file) && set_pixels(*chosen.file, chosen.pixels)) {
            FT_Face face = chosen.file->face;
            const FT_UInt glyph = FT_Get_Char_Index(face, code_point_of(byte));
            if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) == 0)
                advance = static_cast<int>((face->glyph->advance.x + 32) >> 6) + chosen.extra;
        }
        chosen.advances[byte] = advance;
        chosen.measured.set(byte);
        return advance;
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

namespace {

// The families fontconfig's configuration substitutes for a family name, in
// its order, the name first.
std::vector<std::string> substituted_families(const std::string& family)
{
    std::vector<std::string> families;
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr)
        return families;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &name) == FcResultMatch; ++i)
        if (name != nullptr)
            families.emplace_back(reinterpret_cast<const char*>(name));
    FcPatternDestroy(pattern);
    return families;
}

// A family name as fontconfig compares them: without blanks, in lower case.
std::string family_key(std::string_view family)
{
    std::string key;
    for (const char c : family)
        if (c != ' ')
            key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

std::mutex& generic_lock()
{
    static std::mutex lock;
    return lock;
}

}  // namespace

std::string pdf_width_getter::generic_of(const std::string& family)
{
    static const char* const kGenerics[] = {"serif", "sans-serif", "monospace"};
    const std::lock_guard<std::mutex> held(generic_lock());
    static std::map<std::string, std::string> known;
    if (const auto at = known.find(family); at != known.end())
        return at->second;
    if (FcInit() != FcTrue)
        return {};
    // Each generic family's own list; a family in more than one tells none.
    static const std::vector<std::set<std::string>> lists = [] {
        std::vector<std::set<std::string>> made;
        for (const char* generic : kGenerics) {
            std::set<std::string> members;
            for (const std::string& member : substituted_families(generic))
                members.insert(family_key(member));
            made.push_back(std::move(members));
        }
        return made;
    }();
    std::string generic;
    const std::vector<std::string> families = substituted_families(family);
    for (std::size_t i = 1; i < families.size() && generic.empty(); ++i) {
        const std::string key = family_key(families[i]);
        int in = 0;
        const char* found = nullptr;
        for (std::size_t g = 0; g < lists.size(); ++g)
            if (lists[g].count(key) != 0) {
                ++in;
                found = kGenerics[g];
            }
        if (in == 1)
            generic = found;
    }
    known.emplace(family, generic);
    return generic;
}

const std::vector<std::string>& pdf_width_getter::installed_families()
{
    const std::lock_guard<std::mutex> held(generic_lock());
    static const std::vector<std::string> families = [] {
        std::vector<std::string> found;
        if (FcInit() != FcTrue)
            return found;
        FcPattern* pattern = FcPatternCreate();
        FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
        FcFontSet* fonts = pattern != nullptr && objects != nullptr ? FcFontList(nullptr, pattern, objects) : nullptr;
        if (fonts != nullptr) {
            for (int f = 0; f < fonts->nfont; ++f) {
                FcChar8* name = nullptr;
                for (int i = 0; FcPatternGetString(fonts->fonts[f], FC_FAMILY, i, &name) == FcResultMatch; ++i)
                    if (name != nullptr)
                        found.emplace_back(reinterpret_cast<const char*>(name));
            }
            FcFontSetDestroy(fonts);
        }
        if (objects != nullptr)
            FcObjectSetDestroy(objects);
        if (pattern != nullptr)
            FcPatternDestroy(pattern);
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        return found;
    }();
    return families;
}

const std::string& pdf_width_getter::measuring_family(const std::string& face)
{
    auto it = families_.find(face);
    if (it == families_.end())
        it = families_.emplace(face, family_of(face)).first;
    return it->second;
}

void pdf_width_getter::set_font(const std::string& face, float size, bool bold, bool italic)
{
    tk_trace(1, "pdf_width_getter::set_font(%s, %f)", face.c_str(), static_cast<double>(size));
    const std::string_view cut = std::string_view(face).substr(0, kMaxFaceNameLength);
    const int height = height_for(size);
    size_ = std::fabs(size);
    // The words of a line mostly ask for the selection they already have.
    if (selected_ && height == height_ && bold == bold_ && italic == italic_ && cut == face_)
        return;
    face_.assign(cut);
    height_ = height;
    bold_ = bold;
    italic_ = italic;
    // A negative height asks for that em height; a positive one (a negative
    // size) is taken the same way.
    impl_->current = impl_->select(face_, std::abs(height_), bold_, italic_);
    selected_ = true;
}

double pdf_width_getter::get_width(const std::string& text)
{
    tk_trace(1, "pdf_width_getter::get_width(%s)", text.c_str());
    impl::selection* chosen = impl_->current;
    if (chosen == nullptr)
        return 0;
    long pixels = 0;
    for (const char c : text)
        pixels += impl_->advance(*chosen, static_cast<unsigned char>(c));
    return static_cast<double>(pixels) / kPixelsPerInch;
}

double pdf_width_getter::get_exact_width(const std::string& text)
{
    tk_trace(1, "pdf_width_getter::get_exact_width(%s)", text.c_str());
    if (!(size_ > 0) || !std::isfinite(size_))
        return 0;
    const impl::unit_source source = impl_->units_for(face_, bold_, italic_);
    if (source.file == nullptr)
        return 0;
    impl::unit_advances& table = *source.table;
    if (!table.scalable)
        return get_width(text);
    long units = 0;
    for (const char c : text)
        units += impl_->unit_advance(*source.file, table, static_cast<unsigned char>(c));
    return static_cast<double>(units) / table.units_per_em * static_cast<double>(size_) / kPointsPerInch;
}

double pdf_width_getter::get_exact_width(std::u32string_view text, const std::string& fallback,
                                         std::vector<std::size_t>* unheld)
{
    if (!(size_ > 0) || !std::isfinite(size_))
        return 0;
    const impl::unit_source face = impl_->units_for(face_, bold_, italic_);
    if (face.file != nullptr && !face.table->scalable) {
        // A font without outlines measures its code page's characters in
        // whole pixels; it holds no others.
        std::string bytes;
        for (std::size_t i = 0; i < text.size(); ++i)
            if (const auto byte = tk_cp1252_byte(text[i]))
                bytes += static_cast<char>(*byte);
            else if (unheld != nullptr)
                unheld->push_back(i);
        return get_width(bytes);
    }
    long units = 0;      // in the face's font
    double others = 0;   // em, in the fonts that stand in for it
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (face.file != nullptr) {
            const long advance = impl_->char_advance(face, c);
            if (advance != impl::kNoGlyph) {
                units += advance;
                continue;
            }
        }
        const impl::unit_source source = impl_->source_for(c, fallback, bold_, italic_);
        if (source.file != nullptr)
            others += static_cast<double>(impl_->char_advance(source, c)) / source.table->units_per_em;
        else if (unheld != nullptr)
            unheld->push_back(i);
    }
    const double own = face.file != nullptr ? static_cast<double>(units) / face.table->units_per_em : 0;
    return own * static_cast<double>(size_) / kPointsPerInch + others * static_cast<double>(size_) / kPointsPerInch;
}

double pdf_width_getter::get_ascent()
{
    const impl::unit_source source = impl_->units_for(face_, bold_, italic_);
    if (source.file == nullptr || !source.table->scalable)
        return 0;
    return source.table->ascender / source.table->units_per_em;
}

double pdf_width_getter::get_leading()
{
    const impl::unit_source source = impl_->units_for(face_, bold_, italic_);
    if (source.file == nullptr || !source.table->scalable)
        return 0;
    return source.table->lineGap / source.table->units_per_em;
}

double pdf_width_getter::get_pixelsX() const
{
    tk_trace(1, "pdf_width_getter::get_pixelsX()");
    return kPixelsPerInch * 0.013888888888888888;
}

}  // namespace pdfr
