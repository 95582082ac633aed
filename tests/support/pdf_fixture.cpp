// Serialization of fixture documents.
//
// The builder calls only record content; bytes() lays the file out in one go:
//
//   number_objects  catalog 1, page tree 2, one object per page, then the shared fonts,
//                   the Type 3 font and its glyphs, per page its contents, images and links,
//                   the information dictionary and the encryption dictionary
//   write_*         one function per kind of object, each producing its body
//   finish          header, objects in number order, xref table with byte offsets, trailer
//
//   %PDF-1.4
//   1 0 obj << /Type /Catalog ... >> endobj
//   ...
//   xref            one 20-byte entry per object
//   trailer << /Size /Root /Info /ID /Encrypt >>
//   startxref <offset of "xref">
//   %%EOF
//
// The file identifier is the MD5 of the same document written unencrypted with a zero
// identifier, so output is deterministic. When the document is encrypted, every string and
// stream is RC4-encrypted with the key of the object that holds it; the encryption
// dictionary and the /ID strings of the trailer stay in clear as readers need them.
#include "pdf_fixture.h"

#include "pdf_fixture_crypto.h"

#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <stdexcept>

namespace pdf_fixture {
namespace {

constexpr std::size_t kFontCount = 14;
constexpr int kNumberDecimals = 4;          // digits after the point for coordinates
constexpr std::size_t kFileIdBytes = 16;
constexpr std::size_t kRc4_40KeyBytes = 5;
constexpr std::size_t kRc4_128KeyBytes = 16;
constexpr double kType3UnitsPerEm = 1000;   // glyph space units, FontMatrix 0.001

constexpr std::array<std::string_view, kFontCount> kBaseFontNames = {
    "Helvetica",   "Helvetica-Bold",  "Helvetica-Oblique", "Helvetica-BoldOblique",
    "Times-Roman", "Times-Bold",      "Times-Italic",      "Times-BoldItalic",
    "Courier",     "Courier-Bold",    "Courier-Oblique",   "Courier-BoldOblique",
    "Symbol",      "ZapfDingbats"};

// WinAnsiEncoding codes 0x80..0x9F; 0 where the code is unused.
constexpr std::array<char32_t, 32> kWinAnsiHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

bool is_symbolic(font face) {
    return face == font::symbol || face == font::zapf_dingbats;
}

std::size_t font_index(font face) {
    return static_cast<std::size_t>(face);
}

// ---- numbers and strings ---------------------------------------------------------------

// Locale-independent, no exponent, at most four decimals, no trailing zeros.
std::string number(double value) {
    if (!std::isfinite(value)) {
        throw std::invalid_argument("pdf_fixture: number is not finite");
    }
    std::array<char, 512> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::fixed, kNumberDecimals);
    if (error != std::errc{}) {
        throw std::invalid_argument("pdf_fixture: number out of range");
    }
    std::string text(buffer.data(), end);
    while (text.back() == '0') {
        text.pop_back();
    }
    if (text.back() == '.') {
        text.pop_back();
    }
    return text == "-0" ? "0" : text;
}

std::string number(std::size_t value) {
    return std::to_string(value);
}

std::string ref(int object_number) {
    return std::to_string(object_number) + " 0 R";
}

std::string rect_array(box area) {
    return "[" + number(area.x) + " " + number(area.y) + " " + number(area.x + area.width) + " " +
           number(area.y + area.height) + "]";
}

std::string colour_operands(rgb colour) {
    return number(colour.r) + " " + number(colour.g) + " " + number(colour.b);
}

std::u32string decode_utf8(std::string_view text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 1;
        char32_t code = lead;
        if (lead >= 0xF0) {
            length = 4;
            code = lead & 0x07;
        } else if (lead >= 0xE0) {
            length = 3;
            code = lead & 0x0F;
        } else if (lead >= 0xC0) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0x80) {
            throw std::invalid_argument("pdf_fixture: malformed UTF-8");
        }
        if (i + length > text.size()) {
            throw std::invalid_argument("pdf_fixture: truncated UTF-8");
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                throw std::invalid_argument("pdf_fixture: malformed UTF-8");
            }
            code = (code << 6) | (next & 0x3F);
        }
        out.push_back(code);
        i += length;
    }
    return out;
}

std::string win_ansi(std::string_view utf8) {
    std::string out;
    for (char32_t code : decode_utf8(utf8)) {
        if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
            out.push_back(static_cast<char>(code));
            continue;
        }
        bool found = false;
        for (std::size_t i = 0; i < kWinAnsiHighControls.size(); ++i) {
            if (kWinAnsiHighControls[i] == code && code != 0) {
                out.push_back(static_cast<char>(0x80 + i));
                found = true;
                break;
            }
        }
        if (!found) {
            throw std::invalid_argument("pdf_fixture: character not in WinAnsiEncoding");
        }
    }
    return out;
}

// ASCII text as it is, anything else as UTF-16BE with a byte order mark.
std::string text_string_bytes(std::string_view utf8) {
    const std::u32string codes = decode_utf8(utf8);
    bool ascii = true;
    for (char32_t code : codes) {
        ascii = ascii && code < 0x80;
    }
    if (ascii) {
        return std::string(utf8);
    }
    std::string out = "\xFE\xFF";
    auto put_unit = [&out](char32_t unit) {
        out.push_back(static_cast<char>((unit >> 8) & 0xFF));
        out.push_back(static_cast<char>(unit & 0xFF));
    };
    for (char32_t code : codes) {
        if (code >= 0x10000) {
            const char32_t offset = code - 0x10000;
            put_unit(0xD800 + (offset >> 10));
            put_unit(0xDC00 + (offset & 0x3FF));
        } else {
            put_unit(code);
        }
    }
    return out;
}

// A literal string: ( ) \ escaped, control bytes as octal so no line end is rewritten.
std::string literal(std::string_view bytes) {
    std::string out = "(";
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '(' || c == ')' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (byte < 0x20) {
            out.push_back('\\');
            out.push_back(static_cast<char>('0' + ((byte >> 6) & 7)));
            out.push_back(static_cast<char>('0' + ((byte >> 3) & 7)));
            out.push_back(static_cast<char>('0' + (byte & 7)));
        } else {
            out.push_back(c);
        }
    }
    out.push_back(')');
    return out;
}

std::string hex(std::string_view bytes) {
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    std::string out = "<";
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        out.push_back(kDigits[byte >> 4]);
        out.push_back(kDigits[byte & 0x0F]);
    }
    out.push_back('>');
    return out;
}

void require(bool condition, const char* message) {
    if (!condition) {
        throw std::invalid_argument(std::string("pdf_fixture: ") + message);
    }
}

void require_colour(rgb colour) {
    for (double component : {colour.r, colour.g, colour.b}) {
        require(component >= 0 && component <= 1, "colour component outside [0, 1]");
    }
}

// ---- the Type 3 font -------------------------------------------------------------------

struct type3_glyph {
    char code;
    std::string_view name;
};

constexpr std::array<std::string_view, 10> kDigitNames = {
    "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};

bool has_type3_glyph(char c) {
    return c == ' ' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string type3_glyph_name(char c) {
    if (c == ' ') {
        return "space";
    }
    if (c >= '0' && c <= '9') {
        return std::string(kDigitNames[static_cast<std::size_t>(c - '0')]);
    }
    return std::string(1, c);
}

constexpr char kType3FirstCode = ' ';
constexpr char kType3LastCode = 'z';

// ---- object writer ---------------------------------------------------------------------

class object_writer {
public:
    explicit object_writer(std::optional<std::string> file_key) : file_key_(std::move(file_key)) {}

    int reserve() {
        bodies_.emplace_back();
        return static_cast<int>(bodies_.size());
    }

    void put(int object_number, std::string body) {
        bodies_.at(static_cast<std::size_t>(object_number - 1)) = std::move(body);
    }

    void put_stream(int object_number, std::string_view extra_entries, std::string_view data) {
        const std::string stored = encrypted(object_number, data);
        std::string body = "<< /Length " + number(stored.size());
        if (!extra_entries.empty()) {
            body += " ";
            body += extra_entries;
        }
        body += " >>\nstream\n" + stored + "\nendstream";
        put(object_number, std::move(body));
    }

    // A string belonging to object `object_number`, encrypted when the document is.
    std::string string(int object_number, std::string_view bytes) const {
        return file_key_ ? hex(encrypted(object_number, bytes)) : literal(bytes);
    }

    std::string finish(std::string_view trailer_entries) const {
        std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
        std::vector<std::size_t> offsets;
        for (std::size_t i = 0; i < bodies_.size(); ++i) {
            offsets.push_back(out.size());
            out += std::to_string(i + 1) + " 0 obj\n" + bodies_[i] + "\nendobj\n";
        }
        const std::size_t xref_offset = out.size();
        out += "xref\n0 " + number(bodies_.size() + 1) + "\n";
        out += "0000000000 65535 f \n";
        for (std::size_t offset : offsets) {
            std::array<char, 24> entry{};
            std::snprintf(entry.data(), entry.size(), "%010zu 00000 n \n", offset);
            out += entry.data();
        }
        out += "trailer\n<< /Size " + number(bodies_.size() + 1) + " " + std::string(trailer_entries) +
               " >>\nstartxref\n" + number(xref_offset) + "\n%%EOF\n";
        return out;
    }

private:
    std::string encrypted(int object_number, std::string_view data) const {
        if (!file_key_) {
            return std::string(data);
        }
        return crypto::rc4(crypto::object_key(*file_key_, object_number, 0), data);
    }

    std::optional<std::string> file_key_;
    std::vector<std::string> bodies_;
};

crypto::rc4_handler handler_for(cipher method) {
    if (method == cipher::rc4_40) {
        return {.revision = 2, .key_bytes = kRc4_40KeyBytes};
    }
    return {.revision = 3, .key_bytes = kRc4_128KeyBytes};
}

}  // namespace

std::string_view base_font_name(font face) {
    return kBaseFontNames.at(font_index(face));
}

// ---- rgb_image -------------------------------------------------------------------------

rgb_image rgb_image::filled(int width, int height, rgb colour) {
    require(width > 0 && height > 0, "image size must be positive");
    rgb_image image{width, height, {}};
    image.samples.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.set(x, y, colour);
        }
    }
    return image;
}

void rgb_image::set(int x, int y, rgb colour) {
    require(x >= 0 && x < width && y >= 0 && y < height, "pixel outside the image");
    require_colour(colour);
    const std::size_t at =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
    require(at + 2 < samples.size(), "image samples shorter than width x height x 3");
    samples[at] = static_cast<std::uint8_t>(std::lround(colour.r * 255));
    samples[at + 1] = static_cast<std::uint8_t>(std::lround(colour.g * 255));
    samples[at + 2] = static_cast<std::uint8_t>(std::lround(colour.b * 255));
}

// ---- page ------------------------------------------------------------------------------

page::page(double width, double height) : width_(width), height_(height), fonts_used_(kFontCount) {
    require(std::isfinite(width) && std::isfinite(height) && width > 0 && height > 0,
            "page size must be positive");
}

page& page::rotate(int degrees) {
    require(degrees % 90 == 0, "rotation must be a multiple of 90 degrees");
    rotation_ = ((degrees % 360) + 360) % 360;
    return *this;
}

page& page::crop_box(box crop) {
    require(crop.width > 0 && crop.height > 0, "crop box size must be positive");
    crop_ = crop;
    return *this;
}

page& page::text(double x, double y, std::string_view text, const text_style& style) {
    require(style.size > 0, "font size must be positive");
    require_colour(style.colour);
    const std::string encoded = is_symbolic(style.face) ? std::string(text) : win_ansi(text);
    constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180;
    const double cosine = std::cos(style.angle_degrees * kRadiansPerDegree);
    const double sine = std::sin(style.angle_degrees * kRadiansPerDegree);
    fonts_used_[font_index(style.face)] = true;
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
    for (char c : text) {
        require(has_type3_glyph(c), "the Type 3 font has only letters, digits and space");
    }
    type3_used_ = true;
    content_ += "q BT /T3 " + number(size) + " Tf " + colour_operands(colour) + " rg 0 Tr " +
                number(x) + " " + number(y) + " Td " + literal(text) + " Tj ET Q\n";
    return *this;
}

page& page::line(double x1, double y1, double x2, double y2, double width, rgb colour) {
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
        operators += colour_operands(*style.stroke) + " RG " + number(style.line_width) + " w ";
    }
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
    content_ += "q " + number(area.width) + " 0 0 " + number(area.height) + " " + number(area.x) +
                " " + number(area.y) + " cm /Im" + std::to_string(images_.size()) + " Do Q\n";
    images_.push_back(std::move(pixels));
    return *this;
}

page& page::link_uri(box area, std::string_view uri) {
    require(!uri.empty(), "a link needs a URI");
    links_.push_back({area, std::string(uri), 0});
    return *this;
}

page& page::link_page(box area, std::size_t target_page_index) {
    links_.push_back({area, {}, target_page_index});
    return *this;
}

page& page::raw_content(std::string_view operators) {
    content_ += operators;
    content_ += "\n";
    return *this;
}

// ---- permissions -----------------------------------------------------------------------

std::int32_t permission_bits(const permissions& allowed, cipher method) {
    // Bits 7-8 and 13-32 are reserved and must be 1.
    std::uint32_t bits = 0xFFFFF0C0u;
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
        bits |= 0x00000F00u;  // not distinguished by the 40-bit handler
    } else {
        grant(allowed.fill_forms, 9);
        grant(allowed.extract_for_accessibility, 10);
        grant(allowed.assemble, 11);
        grant(allowed.print_high_quality, 12);
    }
    return static_cast<std::int32_t>(bits);
}

// ---- document --------------------------------------------------------------------------

document::document() = default;
document::~document() = default;
document::document(document&&) noexcept = default;
document& document::operator=(document&&) noexcept = default;

page& document::add_page(double width, double height) {
    pages_.push_back(std::make_unique<page>(width, height));
    return *pages_.back();
}

std::size_t document::page_count() const {
    return pages_.size();
}

document& document::info(std::string_view key, std::string_view value) {
    require(!key.empty(), "an information key must not be empty");
    for (char c : key) {
        require((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'),
                "an information key is letters and digits");
    }
    decode_utf8(value);  // validates
    info_.emplace_back(key, value);
    return *this;
}

document& document::encrypt(std::string_view user_password, std::string_view owner_password,
                            const permissions& allowed, cipher method) {
    security_ = security{std::string(user_password), std::string(owner_password), allowed, method};
    return *this;
}

std::string document::bytes() const {
    // The identifier hashes the unencrypted layout; the file key depends on the identifier.
    const std::string file_id = crypto::md5(serialize(std::string(kFileIdBytes, '\0'), false));
    return serialize(file_id, true);
}

void document::save(const std::filesystem::path& path) const {
    write_file(path, bytes());
}

namespace {

struct page_objects {
    int page = 0;
    int contents = 0;
    std::vector<int> images;
    std::vector<int> links;
};

struct object_numbers {
    int catalog = 0;
    int page_tree = 0;
    std::vector<page_objects> pages;
    std::array<int, kFontCount> fonts{};  // 0 for fonts no page uses
    int type3_font = 0;
    int type3_square = 0;
    int type3_space = 0;
    int info = 0;
    int encryption = 0;
};

struct security_entries {
    std::string file_key;
    std::string owner;
    std::string user;
    std::int32_t permissions = 0;
};

}  // namespace

// Lays out one document; see the phases at the top of this file.
class document_writer {
public:
    document_writer(const document& source, std::string_view file_id, bool encrypted)
        : source_(source),
          file_id_(file_id),
          secure_(encrypted && source.security_ ? &*source.security_ : nullptr),
          entries_(secure_ ? compute_security() : security_entries{}),
          writer_(secure_ ? std::optional<std::string>(entries_.file_key) : std::nullopt) {}

    std::string run() {
        number_objects();
        write_catalog();
        write_fonts();
        write_type3_font();
        for (std::size_t i = 0; i < source_.pages_.size(); ++i) {
            write_page(*source_.pages_[i], numbers_.pages[i]);
        }
        write_info();
        write_encryption();
        return writer_.finish(trailer());
    }

private:
    security_entries compute_security() const {
        const crypto::rc4_handler handler = handler_for(secure_->method);
        security_entries entries;
        entries.permissions = permission_bits(secure_->allowed, secure_->method);
        entries.owner = crypto::owner_entry(handler, secure_->owner_password, secure_->user_password);
        entries.file_key = crypto::file_key(handler, secure_->user_password, entries.owner,
                                            entries.permissions, file_id_);
        entries.user = crypto::user_entry(handler, entries.file_key, file_id_);
        return entries;
    }

    bool type3_used() const {
        for (const auto& p : source_.pages_) {
            if (p->type3_used_) {
                return true;
            }
        }
        return false;
    }

    void number_objects() {
        numbers_.catalog = writer_.reserve();
        numbers_.page_tree = writer_.reserve();
        for (std::size_t i = 0; i < source_.pages_.size(); ++i) {
            numbers_.pages.push_back({writer_.reserve(), 0, {}, {}});
        }
        for (std::size_t f = 0; f < kFontCount; ++f) {
            for (const auto& p : source_.pages_) {
                if (p->fonts_used_[f] && numbers_.fonts[f] == 0) {
                    numbers_.fonts[f] = writer_.reserve();
                }
            }
        }
        if (type3_used()) {
            numbers_.type3_font = writer_.reserve();
            numbers_.type3_square = writer_.reserve();
            numbers_.type3_space = writer_.reserve();
        }
        for (std::size_t i = 0; i < source_.pages_.size(); ++i) {
            page_objects& objects = numbers_.pages[i];
            objects.contents = writer_.reserve();
            for (std::size_t k = 0; k < source_.pages_[i]->images_.size(); ++k) {
                objects.images.push_back(writer_.reserve());
            }
            for (std::size_t k = 0; k < source_.pages_[i]->links_.size(); ++k) {
                objects.links.push_back(writer_.reserve());
            }
        }
        if (!source_.info_.empty()) {
            numbers_.info = writer_.reserve();
        }
        if (secure_ != nullptr) {
            numbers_.encryption = writer_.reserve();
        }
    }

    void write_catalog() {
        writer_.put(numbers_.catalog, "<< /Type /Catalog /Pages " + ref(numbers_.page_tree) + " >>");
        std::string kids;
        for (const page_objects& objects : numbers_.pages) {
            kids += (kids.empty() ? "" : " ") + ref(objects.page);
        }
        writer_.put(numbers_.page_tree, "<< /Type /Pages /Kids [" + kids + "] /Count " +
                                            number(source_.pages_.size()) + " >>");
    }

    void write_fonts() {
        for (std::size_t f = 0; f < kFontCount; ++f) {
            if (numbers_.fonts[f] == 0) {
                continue;
            }
            std::string body =
                "<< /Type /Font /Subtype /Type1 /BaseFont /" + std::string(kBaseFontNames[f]);
            if (!is_symbolic(static_cast<font>(f))) {
                body += " /Encoding /WinAnsiEncoding";
            }
            writer_.put(numbers_.fonts[f], body + " >>");
        }
    }

    void write_type3_font() {
        if (numbers_.type3_font == 0) {
            return;
        }
        const double side = kType3GlyphSide * kType3UnitsPerEm;
        const double advance = kType3Advance * kType3UnitsPerEm;
        const double space = kType3SpaceAdvance * kType3UnitsPerEm;
        // d1: the glyph is a shape painted with the current fill colour.
        writer_.put_stream(numbers_.type3_square, "",
                           number(advance) + " 0 0 0 " + number(side) + " " + number(side) +
                               " d1\n0 0 " + number(side) + " " + number(side) + " re f\n");
        writer_.put_stream(numbers_.type3_space, "", number(space) + " 0 0 0 0 0 d1\n");
        std::string char_procs;
        std::string differences;
        std::string widths;
        for (char c = kType3FirstCode; c <= kType3LastCode; ++c) {
            if (!has_type3_glyph(c)) {
                widths += "0 ";
                continue;
            }
            const std::string name = type3_glyph_name(c);
            const int proc = c == ' ' ? numbers_.type3_space : numbers_.type3_square;
            char_procs += "/" + name + " " + ref(proc) + " ";
            differences += std::to_string(static_cast<int>(c)) + " /" + name + " ";
            widths += number(c == ' ' ? space : advance) + " ";
        }
        const std::string scale = number(1 / kType3UnitsPerEm);
        writer_.put(numbers_.type3_font,
                    "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 " + number(side) + " " +
                        number(side) + "] /FontMatrix [" + scale + " 0 0 " + scale +
                        " 0 0] /CharProcs << " + char_procs +
                        ">> /Encoding << /Type /Encoding /Differences [" + differences +
                        "] >> /FirstChar " + std::to_string(static_cast<int>(kType3FirstCode)) +
                        " /LastChar " + std::to_string(static_cast<int>(kType3LastCode)) +
                        " /Widths [" + widths + "] /Resources << >> >>");
    }

    std::string resources(const page& source, const page_objects& objects) const {
        std::string fonts;
        for (std::size_t f = 0; f < kFontCount; ++f) {
            if (source.fonts_used_[f]) {
                fonts += " /F" + std::to_string(f) + " " + ref(numbers_.fonts[f]);
            }
        }
        if (source.type3_used_) {
            fonts += " /T3 " + ref(numbers_.type3_font);
        }
        std::string out = "<<";
        if (!fonts.empty()) {
            out += " /Font <<" + fonts + " >>";
        }
        if (!objects.images.empty()) {
            out += " /XObject <<";
            for (std::size_t k = 0; k < objects.images.size(); ++k) {
                out += " /Im" + std::to_string(k) + " " + ref(objects.images[k]);
            }
            out += " >>";
        }
        return out + " >>";
    }

    void write_page(const page& source, const page_objects& objects) {
        std::string body = "<< /Type /Page /Parent " + ref(numbers_.page_tree) + " /MediaBox " +
                           rect_array({0, 0, source.width_, source.height_});
        if (source.crop_) {
            body += " /CropBox " + rect_array(*source.crop_);
        }
        if (source.rotation_ != 0) {
            body += " /Rotate " + std::to_string(source.rotation_);
        }
        body += " /Resources " + resources(source, objects) + " /Contents " + ref(objects.contents);
        if (!objects.links.empty()) {
            body += " /Annots [";
            for (std::size_t k = 0; k < objects.links.size(); ++k) {
                body += (k == 0 ? "" : " ") + ref(objects.links[k]);
            }
            body += "]";
        }
        writer_.put(objects.page, body + " >>");
        writer_.put_stream(objects.contents, "", source.content_);
        for (std::size_t k = 0; k < source.images_.size(); ++k) {
            write_image(source.images_[k], objects.images[k]);
        }
        for (std::size_t k = 0; k < source.links_.size(); ++k) {
            write_link(source.links_[k], objects.links[k]);
        }
    }

    void write_image(const rgb_image& image, int object_number) {
        const std::string_view samples(reinterpret_cast<const char*>(image.samples.data()),
                                       image.samples.size());
        writer_.put_stream(object_number,
                           "/Type /XObject /Subtype /Image /Width " + std::to_string(image.width) +
                               " /Height " + std::to_string(image.height) +
                               " /ColorSpace /DeviceRGB /BitsPerComponent 8",
                           samples);
    }

    void write_link(const page::link& link, int object_number) {
        std::string action;
        if (!link.uri.empty()) {
            action = "/A << /S /URI /URI " + writer_.string(object_number, link.uri) + " >>";
        } else {
            if (link.target_page >= numbers_.pages.size()) {
                throw std::out_of_range("pdf_fixture: link to a page that does not exist");
            }
            action = "/Dest [" + ref(numbers_.pages[link.target_page].page) + " /Fit]";
        }
        writer_.put(object_number, "<< /Type /Annot /Subtype /Link /Rect " + rect_array(link.area) +
                                       " /Border [0 0 0] " + action + " >>");
    }

    void write_info() {
        if (numbers_.info == 0) {
            return;
        }
        std::string body = "<<";
        for (const auto& [key, value] : source_.info_) {
            body += " /" + key + " " + writer_.string(numbers_.info, text_string_bytes(value));
        }
        writer_.put(numbers_.info, body + " >>");
    }

    // The encryption dictionary's own strings are never encrypted.
    void write_encryption() {
        if (secure_ == nullptr) {
            return;
        }
        const bool strong = secure_->method == cipher::rc4_128;
        writer_.put(numbers_.encryption,
                    std::string("<< /Filter /Standard /V ") + (strong ? "2" : "1") + " /R " +
                        (strong ? "3" : "2") + " /Length " + (strong ? "128" : "40") + " /O " +
                        hex(entries_.owner) + " /U " + hex(entries_.user) + " /P " +
                        std::to_string(entries_.permissions) + " >>");
    }

    std::string trailer() const {
        std::string entries = "/Root " + ref(numbers_.catalog);
        if (numbers_.info != 0) {
            entries += " /Info " + ref(numbers_.info);
        }
        entries += " /ID [" + hex(file_id_) + " " + hex(file_id_) + "]";
        if (numbers_.encryption != 0) {
            entries += " /Encrypt " + ref(numbers_.encryption);
        }
        return entries;
    }

    const document& source_;
    std::string file_id_;
    const document::security* secure_;
    security_entries entries_;
    object_writer writer_;
    object_numbers numbers_;
};

std::string document::serialize(std::string_view file_id, bool encrypted) const {
    return document_writer(*this, file_id, encrypted).run();
}

// ---- damaged files ---------------------------------------------------------------------

namespace damage {

std::string truncated(std::string_view pdf, std::size_t keep) {
    return std::string(pdf.substr(0, std::min(keep, pdf.size())));
}

std::string broken_xref(std::string_view pdf) {
    constexpr std::size_t kShift = 7;  // bytes by which every offset misses its target
    constexpr std::size_t kEntryBytes = 20;
    constexpr std::size_t kOffsetDigits = 10;
    std::string out(pdf);
    const std::size_t startxref = out.rfind("startxref\n");
    const std::size_t xref = out.rfind("xref\n0 ", startxref);
    if (startxref == std::string::npos || xref == std::string::npos) {
        throw std::invalid_argument("pdf_fixture: no xref table to break");
    }
    // Entries follow the subsection header line "0 N".
    std::size_t entry = out.find('\n', xref + 5) + 1;
    for (; entry + kEntryBytes <= startxref && out.compare(entry, 7, "trailer") != 0;
         entry += kEntryBytes) {
        if (out[entry + kEntryBytes - 3] != 'n') {
            continue;
        }
        const std::size_t offset = std::stoul(out.substr(entry, kOffsetDigits)) + kShift;
        std::array<char, 16> digits{};
        std::snprintf(digits.data(), digits.size(), "%010zu", offset);
        out.replace(entry, kOffsetDigits, digits.data());
    }
    const std::size_t number_start = startxref + 10;
    const std::size_t number_end = out.find('\n', number_start);
    const std::size_t offset = std::stoul(out.substr(number_start, number_end - number_start));
    out.replace(number_start, number_end - number_start, std::to_string(offset + kShift));
    return out;
}

std::string garbage(std::size_t size, std::uint32_t seed) {
    std::string out;
    out.reserve(size);
    std::uint32_t state = seed == 0 ? 1 : seed;
    while (out.size() < size) {
        // xorshift32
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        out.push_back(static_cast<char>(state & 0xFF));
    }
    if (!out.empty() && out[0] == '%') {
        out[0] = '#';
    }
    return out;
}

}  // namespace damage

void write_file(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    stream.close();
    if (!stream) {
        throw std::runtime_error("pdf_fixture: cannot write " + path.string());
    }
}

}  // namespace pdf_fixture
