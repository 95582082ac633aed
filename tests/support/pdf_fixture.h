// A small writer of PDF files for test fixtures.
//
//   pdf_fixture::document doc;
//   auto& p = doc.add_page(612, 792);
//   p.text(72, 700, "Hello", {.face = pdf_fixture::font::helvetica_bold, .size = 18});
//   p.rect({72, 600, 100, 50}, {.fill = pdf_fixture::rgb{1, 0, 0}});
//   p.link_uri({72, 700, 60, 18}, "https://example.org/");
//   doc.encrypt("user", "owner");
//   doc.save("/tmp/hello.pdf");
//
// Coordinates and sizes are in points in the page's default user space (origin at the
// bottom left of the media box, y upwards). Colours are DeviceRGB components in [0, 1].
// Streams are written uncompressed, so unencrypted files can be read with a text editor.
// Output is deterministic: the same calls give the same bytes.
//
// Invalid arguments throw std::invalid_argument when the call is made; save() throws
// std::runtime_error when the file cannot be written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pdf_fixture {

struct rgb {
    double r = 0;
    double g = 0;
    double b = 0;
};

inline constexpr rgb black{0, 0, 0};
inline constexpr rgb white{1, 1, 1};
inline constexpr rgb red{1, 0, 0};
inline constexpr rgb green{0, 1, 0};
inline constexpr rgb blue{0, 0, 1};

// Lower left corner and size, in points.
struct box {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// The standard 14 fonts. The Latin ones use WinAnsiEncoding and take UTF-8 text; symbol and
// zapf_dingbats keep their built-in encodings and take their codes as raw bytes.
enum class font {
    helvetica,
    helvetica_bold,
    helvetica_oblique,
    helvetica_bold_oblique,
    times_roman,
    times_bold,
    times_italic,
    times_bold_italic,
    courier,
    courier_bold,
    courier_oblique,
    courier_bold_oblique,
    symbol,
    zapf_dingbats,
};

// The PostScript name of a standard font, e.g. "Helvetica-Bold".
std::string_view base_font_name(font face);

struct text_style {
    font face = font::helvetica;
    double size = 12;            // points
    rgb colour = black;
    bool invisible = false;      // text render mode 3: extractable but not painted
    double angle_degrees = 0;    // counter-clockwise rotation about the start point
};

struct shape_style {
    std::optional<rgb> fill = std::nullopt;
    std::optional<rgb> stroke = std::nullopt;
    double line_width = 1;       // points
};

// 8-bit RGB samples, rows from top to bottom, three bytes a pixel.
struct rgb_image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> samples;

    static rgb_image filled(int width, int height, rgb colour);
    void set(int x, int y, rgb colour);  // x from the left, y from the top
};

// The Type 3 font drawn by page::type3_text: every letter and digit is a filled square of
// side kType3GlyphSide x size at the glyph origin, advancing by kType3Advance x size; a space
// is blank and advances by kType3SpaceAdvance x size. Glyph names are the standard ones
// (/A, /zero, ...), so text extraction still yields the characters.
inline constexpr double kType3GlyphSide = 0.8;      // x font size
inline constexpr double kType3Advance = 1.0;        // x font size
inline constexpr double kType3SpaceAdvance = 0.5;   // x font size

class document_writer;

class page {
public:
    page(double width, double height);

    page& rotate(int degrees);  // multiple of 90
    page& crop_box(box crop);

    page& text(double x, double y, std::string_view text, const text_style& style = {});
    page& type3_text(double x, double y, std::string_view text, double size, rgb colour = black);
    // Text in vertical writing mode, from (x, y) down the page: a Type 0 font with the
    // Identity-V encoding (not embedded, ascent 880 and descent -120 per mille, each
    // character one em high) whose CIDs are the characters' code points, which a
    // ToUnicode map gives back. Characters up to U+FFFF only.
    page& vertical_text(double x, double y, std::u32string_view text, double size);
    // The same font's characters along the line (Identity-H), each one em wide, drawn in the
    // order given: for scripts the standard fonts do not hold (Arabic, Hebrew).
    page& unicode_text(double x, double y, std::u32string_view text, double size);
    page& line(double x1, double y1, double x2, double y2, double width = 1, rgb colour = black);
    page& rect(box area, const shape_style& style);
    page& image(box area, rgb_image pixels);
    page& link_uri(box area, std::string_view uri);
    page& link_page(box area, std::size_t target_page_index);  // zero-based
    // Content stream operators appended as written, for cases the helpers above do not cover.
    page& raw_content(std::string_view operators);
    // A resource that raw content names: the direct object `object` (a dictionary or an
    // array, holding no string) under /name in the page's resource category ("ExtGState",
    // "Shading", "Pattern", "ColorSpace"; fonts and images are the helpers' own).
    page& resource(std::string_view category, std::string_view name, std::string_view object);

private:
    friend class document_writer;
    struct link {
        box area;
        std::string uri;                    // empty for a link to a page
        std::size_t target_page = 0;
    };

    double width_;
    double height_;
    int rotation_ = 0;
    std::optional<box> crop_;
    std::string content_;
    std::vector<bool> fonts_used_;          // indexed by font
    bool type3_used_ = false;
    std::u32string vertical_chars_;         // drawn in the vertical font or its horizontal twin
    bool horizontal_used_ = false;          // the twin (unicode_text) is drawn
    std::vector<rgb_image> images_;         // drawn as /Im0, /Im1, ...
    std::vector<link> links_;
    struct named_resource {
        std::string category;
        std::string name;
        std::string object;
    };
    std::vector<named_resource> resources_;
};

struct permissions {
    bool print = true;
    bool modify = true;
    bool copy = true;
    bool annotate = true;
    // Only the 128-bit handler distinguishes these; the 40-bit one always allows them.
    bool fill_forms = true;
    bool extract_for_accessibility = true;
    bool assemble = true;
    bool print_high_quality = true;
};

enum class cipher {
    rc4_40,   // /V 1 /R 2
    rc4_128,  // /V 2 /R 3
};

// The /P value written for `allowed`: the permission bits plus the bits that must be set.
std::int32_t permission_bits(const permissions& allowed, cipher method);

class document {
public:
    document();
    ~document();
    document(document&&) noexcept;
    document& operator=(document&&) noexcept;

    // The returned reference stays valid for the life of the document.
    page& add_page(double width, double height);
    std::size_t page_count() const;

    // An entry of the document information dictionary, e.g. info("Title", "Report").
    // The key is a name of letters and digits; the value is UTF-8 text.
    document& info(std::string_view key, std::string_view value);

    // Encrypts every string and stream with the standard security handler.
    document& encrypt(std::string_view user_password, std::string_view owner_password,
                      const permissions& allowed = {}, cipher method = cipher::rc4_128);

    // Throws std::out_of_range when a link_page target does not exist.
    std::string bytes() const;
    void save(const std::filesystem::path& path) const;

private:
    friend class document_writer;
    struct security {
        std::string user_password;
        std::string owner_password;
        permissions allowed;
        cipher method = cipher::rc4_128;
    };

    std::string serialize(std::string_view file_id, bool encrypted) const;

    std::vector<std::unique_ptr<page>> pages_;
    std::vector<std::pair<std::string, std::string>> info_;
    std::optional<security> security_;
};

// Damaged files for error tests.
namespace damage {

// The first `keep` bytes of `pdf`.
std::string truncated(std::string_view pdf, std::size_t keep);

// `pdf` with its startxref offset and every xref entry pointing off by a few bytes. Readers
// that rebuild the cross-reference table by scanning the file can still open it.
std::string broken_xref(std::string_view pdf);

// `size` pseudo-random bytes (fixed by `seed`) that do not start with a PDF header.
std::string garbage(std::size_t size, std::uint32_t seed = 1);

// The edits below take a file written by document::bytes() (unencrypted) and write it again
// whole, its cross-reference table right, so that the damage they make is the only one.
// A page is named by its zero-based index; an index past the pages, or a file not laid out
// as document::bytes() lays it out, throws std::invalid_argument.

// The pages tree loops: the last kid of the page tree's root is the root itself, its /Count
// unchanged. Readers load the pages before it and cannot load the last page.
std::string looping_page_tree(std::string_view pdf);

// The page tree's kid of the page is its content stream, which is no page object: readers
// pass over it and cannot load the page.
std::string kid_not_a_page(std::string_view pdf, std::size_t page_index);

// The page's /Contents is a number where a stream belongs: readers reject the page object,
// so the page cannot be loaded.
std::string contents_not_a_stream(std::string_view pdf, std::size_t page_index);

// The page's content stream cut short where `cut_at` first appears in it (mid-operator, as
// a file cut while it was written): what comes before stays, `cut_at` and the rest are gone,
// while its /Length still gives the whole stream's length. Readers find the stream's end by
// its keyword and draw the operators that are left. Throws std::invalid_argument when the
// stream does not hold `cut_at`.
std::string cut_content(std::string_view pdf, std::size_t page_index, std::string_view cut_at);

// The page's content stream whole, its /Length saying `length` bytes (a lie, shorter or
// longer than the data). Readers find the stream's end by its keyword.
std::string lying_content_length(std::string_view pdf, std::size_t page_index, std::size_t length);

// An interactive form of `count` fields added to the document, each field's /Kids all the
// others and its /Parent the next: readers that build the form's tree without a guard
// against such loops walk every order of the fields (count! of them) before the page is
// drawn, which at a dozen fields takes longer than anyone waits.
std::string fields_naming_each_other(std::string_view pdf, std::size_t count);

}  // namespace damage

// Writes `bytes` to `path`; throws std::runtime_error on failure.
void write_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace pdf_fixture
