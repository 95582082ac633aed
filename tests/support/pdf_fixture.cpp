// The builder: pages record their content stream and the resources it uses; the document
// holds pages, information entries and the security settings. pdf_fixture_writer.cpp
// turns them into a file.
#include "pdf_fixture.h"

#include "pdf_fixture_syntax.h"

#include <cmath>
#include <fstream>
#include <stdexcept>

namespace pdf_fixture {

using namespace syntax;

namespace {

// Every check in the builder goes through this, so bad input throws std::invalid_argument at the
// offending call instead of producing a broken file.
void require(bool condition, const char* message) {
    if (!condition) {
        throw std::invalid_argument(std::string("pdf_fixture: ") + message);
    }
}

void require_colour(rgb colour) {
    // Each of r, g and b must lie in [0, 1]; a NaN component fails too, since both comparisons are
    // false for it.
    for (double component : {colour.r, colour.g, colour.b}) {
        require(component >= 0 && component <= 1, "colour component outside [0, 1]");
    }
}

}  // namespace

std::string_view base_font_name(font face) {
    return kBaseFontNames.at(font_index(face));
}

// ---- rgb_image -------------------------------------------------------------------------

rgb_image rgb_image::filled(int width, int height, rgb colour) {
    require(width > 0 && height > 0, "image size must be positive");
    // The samples are sized to width x height x 3 before the loop, because set checks its index
    // against that size.
    rgb_image image{width, height, {}};
    image.samples.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Each pixel goes through set, so the colour is checked there as well.
            image.set(x, y, colour);
        }
    }
    return image;
}

void rgb_image::set(int x, int y, rgb colour) {
    require(x >= 0 && x < width && y >= 0 && y < height, "pixel outside the image");
    require_colour(colour);
    // Three bytes a pixel, row by row: in a 4-wide image pixel (1, 2) starts at (2 * 4 + 1) * 3 =
    // 27.
    const std::size_t at =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
    // An image built by hand can carry fewer samples than its size implies; this throws rather
    // than writing past the end.
    require(at + 2 < samples.size(), "image samples shorter than width x height x 3");
    // Components scale to 0..255 with rounding: 0.5 gives 127.5, which lround makes 128.
    samples[at] = static_cast<std::uint8_t>(std::lround(colour.r * 255));
    samples[at + 1] = static_cast<std::uint8_t>(std::lround(colour.g * 255));
    samples[at + 2] = static_cast<std::uint8_t>(std::lround(colour.b * 255));
}

// ---- page ------------------------------------------------------------------------------

page::page(double width, double height) : width_(width), height_(height), fonts_used_(kFontCount) {
    // isfinite turns away NaN and infinite sizes; fonts_used_ starts with one false flag per
    // standard font, set as text uses each face.
    require(std::isfinite(width) && std::isfinite(height) && width > 0 && height > 0,
            "page size must be positive");
}

page& page::rotate(int degrees) {
    require(degrees % 90 == 0, "rotation must be a multiple of 90 degrees");
    // Any multiple of 90 is folded into 0..270: -90 gives -90 + 360 = 270, and 450 gives 90.
    rotation_ = ((degrees % 360) + 360) % 360;
    return *this;
}

page& page::crop_box(box crop) {
    // Only the size is checked; the crop box may sit anywhere.
    require(crop.width > 0 && crop.height > 0, "crop box size must be positive");
    crop_ = crop;
    return *this;
}

page& page::text(double x, double y, std::string_view text, const text_style& style) {
    require(style.size > 0, "font size must be positive");
    require_colour(style.colour);
    // Symbolic faces take the bytes as given; the others are converted by win_ansi.
    const std::string encoded = is_symbolic(style.face) ? std::string(text) : win_ansi(text);
    constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180;
    const double cosine = std::cos(style.angle_degrees * kRadiansPerDegree);
    const double sine = std::sin(style.angle_degrees * kRadiansPerDegree);
    fonts_used_[font_index(style.face)] = true;
    // Each call is wrapped in its own q/Q and BT/ET so no colour or font carries over; the font is
    // named /F plus its index, matching the flag set above. Render mode 3 draws nothing visible.
    // The Tm matrix rotates by the angle: at 90 degrees it is 0 1 -1 0 x y.
    content_ += "q BT /F" + std::to_string(font_index(style.face)) + " " + number(style.size) +
                " Tf " + colour_operands(style.colour) + " rg " + (style.invisible ? "3" : "0") +
                " Tr " + number(cosine) + " " + number(sine) + " " + number(-sine) + " " +
                number(cosine) + " " + number(x) + " " + number(y) + " Tm " + literal(encoded) +
                " Tj ET Q\n";
    return *this;
}

page& page::type3_text(double x, double y, std::string_view text, double size, rgb colour) {
    require(size > 0, "font size must be positive");
    require_colour(colour);
    // All characters are checked before anything is appended or flagged, so a failing call leaves
    // the page unchanged.
    for (char c : text) {
        require(has_type3_glyph(c), "the Type 3 font has only letters, digits and space");
    }
    type3_used_ = true;
    content_ += "q BT /T3 " + number(size) + " Tf " + colour_operands(colour) + " rg 0 Tr " +
                number(x) + " " + number(y) + " Td " + literal(text) + " Tj ET Q\n";
    return *this;
}

page& page::vertical_text(double x, double y, std::u32string_view text, double size) {
    require(size > 0, "font size must be positive");
    require(!text.empty(), "vertical text must not be empty");
    std::string codes;
    for (char32_t c : text) {
        require(c > 0 && c <= 0xFFFF, "vertical text takes characters up to U+FFFF");
        // Two bytes a code, high byte first: U+0416 becomes 0x04 0x16. Each distinct character is
        // recorded once, in the order it first appears.
        codes += static_cast<char>(c >> 8);
        codes += static_cast<char>(c & 0xFF);
        if (vertical_chars_.find(c) == std::u32string::npos) {
            vertical_chars_ += c;
        }
    }
    content_ += "q BT /V0 " + number(size) + " Tf " + number(x) + " " + number(y) + " Td " + hex(codes) +
                " Tj ET Q\n";
    return *this;
}

page& page::unicode_text(double x, double y, std::u32string_view text, double size) {
    require(size > 0, "font size must be positive");
    require(!text.empty(), "unicode text must not be empty");
    std::string codes;
    for (char32_t c : text) {
        require(c > 0 && c <= 0xFFFF, "unicode text takes characters up to U+FFFF");
        codes += static_cast<char>(c >> 8);
        codes += static_cast<char>(c & 0xFF);
        if (vertical_chars_.find(c) == std::u32string::npos) {
            vertical_chars_ += c;
        }
    }
    // Marks the /U0 font used by this content as needed on the page.
    horizontal_used_ = true;
    content_ += "q BT /U0 " + number(size) + " Tf " + number(x) + " " + number(y) + " Td " + hex(codes) +
                " Tj ET Q\n";
    return *this;
}

page& page::line(double x1, double y1, double x2, double y2, double width, rgb colour) {
    // A width of 0 is allowed, which PDF draws as the thinnest line the device can show.
    require(width >= 0, "line width must not be negative");
    require_colour(colour);
    content_ += "q " + number(width) + " w " + colour_operands(colour) + " RG " + number(x1) + " " +
                number(y1) + " m " + number(x2) + " " + number(y2) + " l S Q\n";
    return *this;
}

page& page::rect(box area, const shape_style& style) {
    require(style.fill || style.stroke, "a rectangle needs a fill or a stroke colour");
    require(style.line_width >= 0, "line width must not be negative");
    std::string operators = "q ";
    if (style.fill) {
        require_colour(*style.fill);
        operators += colour_operands(*style.fill) + " rg ";
    }
    if (style.stroke) {
        require_colour(*style.stroke);
        // The line width is only written when there is a stroke; a fill alone ignores it.
        operators += colour_operands(*style.stroke) + " RG " + number(style.line_width) + " w ";
    }
    // B fills and strokes, f only fills, S only strokes; the check above ensures at least one
    // colour is set.
    const char* paint = style.fill && style.stroke ? "B" : (style.fill ? "f" : "S");
    content_ += operators + number(area.x) + " " + number(area.y) + " " + number(area.width) + " " +
                number(area.height) + " re " + paint + " Q\n";
    return *this;
}

page& page::image(box area, rgb_image pixels) {
    require(pixels.width > 0 && pixels.height > 0, "image size must be positive");
    require(pixels.samples.size() ==
                static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(pixels.height) * 3,
            "image samples must be width x height x 3 bytes");
    // The cm operator scales the unit square onto the area; the name /Im plus the count is taken
    // before push_back, so the first image is Im0.
    content_ += "q " + number(area.width) + " 0 0 " + number(area.height) + " " + number(area.x) +
                " " + number(area.y) + " cm /Im" + std::to_string(images_.size()) + " Do Q\n";
    images_.push_back(std::move(pixels));
    return *this;
}

page& page::link_uri(box area, std::string_view uri) {
    require(!uri.empty(), "a link needs a URI");
    // A URI link stores target page 0 and a page link an empty URI.
    links_.push_back({area, std::string(uri), 0});
    return *this;
}

page& page::link_page(box area, std::size_t target_page_index) {
    links_.push_back({area, {}, target_page_index});
    return *this;
}

page& page::raw_content(std::string_view operators) {
    // Operators are appended as given with no check, so any font or resource they name must be
    // supplied by other calls on the page.
    content_ += operators;
    content_ += "\n";
    return *this;
}

page& page::resource(std::string_view category, std::string_view name, std::string_view object) {
    // Font and XObject entries are excluded because text and image name those themselves; the name
    // must be one token, and the object may not contain a literal string.
    require(category != "Font" && category != "XObject" && !category.empty(),
            "fonts and images are named by the helpers that draw them");
    require(!name.empty() && name.find_first_of(" /<>[]()") == std::string_view::npos,
            "a resource name is one name without delimiters");
    require(object.find('(') == std::string_view::npos, "a resource object holds no string");
    resources_.push_back({std::string(category), std::string(name), std::string(object)});
    return *this;
}

// ---- permissions -----------------------------------------------------------------------

std::int32_t permission_bits(const permissions& allowed, cipher method) {
    // Bits 7-8 and 13-32 are reserved and must be 1.
    std::uint32_t bits = 0xFFFFF0C0u;
    // Bit n, counted from 1, is 1 << (n - 1): print at bit 3 adds 0x4.
    auto grant = [&bits](bool allow, int bit) {
        if (allow) {
            bits |= 1u << (bit - 1);
        }
    };
    grant(allowed.print, 3);
    grant(allowed.modify, 4);
    grant(allowed.copy, 5);
    grant(allowed.annotate, 6);
    if (method == cipher::rc4_40) {
        // For example print and copy under rc4_40 give 0xFFFFF0C0 | 0x4 | 0x10 | 0xF00 =
        // 0xFFFFFFD4.
        bits |= 0x00000F00u;  // not distinguished by the 40-bit handler
    } else {
        grant(allowed.fill_forms, 9);
        grant(allowed.extract_for_accessibility, 10);
        grant(allowed.assemble, 11);
        grant(allowed.print_high_quality, 12);
    }
    // Bit 32 is always set, so the signed value is always negative: 0xFFFFFFD4 becomes -44.
    return static_cast<std::int32_t>(bits);
}

// ---- document --------------------------------------------------------------------------

document::document() = default;
document::~document() = default;
document::document(document&&) noexcept = default;
document& document::operator=(document&&) noexcept = default;

page& document::add_page(double width, double height) {
    // Pages are held through unique_ptr, so the returned reference stays valid as more pages are
    // added.
    pages_.push_back(std::make_unique<page>(width, height));
    return *pages_.back();
}

std::size_t document::page_count() const {
    return pages_.size();
}

document& document::info(std::string_view key, std::string_view value) {
    require(!key.empty(), "an information key must not be empty");
    // Keys are ASCII letters and digits only, so any other character is rejected.
    for (char c : key) {
        require((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'),
                "an information key is letters and digits");
    }
    decode_utf8(value);  // validates
    // Entries are kept in call order; a repeated key is stored again, not replaced.
    info_.emplace_back(key, value);
    return *this;
}

document& document::encrypt(std::string_view user_password, std::string_view owner_password,
                            const permissions& allowed, cipher method) {
    // A later call replaces the earlier passwords, permissions and cipher.
    security_ = security{std::string(user_password), std::string(owner_password), allowed, method};
    return *this;
}

void document::save(const std::filesystem::path& path) const {
    // The whole file is built in memory by bytes() before anything is written.
    write_file(path, bytes());
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
    // An existing file is truncated. A failure to open or write shows in the stream's state after
    // close and is thrown as std::runtime_error naming the path.
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    stream.close();
    if (!stream) {
        throw std::runtime_error("pdf_fixture: cannot write " + path.string());
    }
}

}  // namespace pdf_fixture
