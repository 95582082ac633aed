// Serialization of fixture documents.
//
// The builder calls only record content (operators, fonts used, images, links); bytes()
// lays the file out in one go, in document_writer's phases:
//
//   number_objects    catalog 1, page tree 2, one object per page, then the shared fonts,
//                     the Type 3 font and its two glyph procedures, per page its contents,
//                     images and links, the information dictionary, the encryption dictionary
//   write_catalog     catalog and page tree
//   write_fonts       one Type 1 font per standard face in use
//   write_type3_font  the square-glyph Type 3 font
//   write_page        page dictionary, content stream, image XObjects, link annotations
//   write_info        document information dictionary
//   write_encryption  standard security handler dictionary
//   finish            header, objects in number order, xref table, trailer
//
//   %PDF-1.4
//   1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj
//   ...
//   xref              "0 N", then one 20-byte entry per object: offset, generation, n
//   trailer << /Size /Root /Info /ID /Encrypt >>
//   startxref         byte offset of "xref"
//   %%EOF
//
// The file identifier is the MD5 of the same document written unencrypted with a zero
// identifier, so output is deterministic. When the document is encrypted, every string and
// stream is RC4-encrypted with the key of the object that holds it; the encryption
// dictionary and the /ID strings of the trailer stay in clear, as readers need them to
// compute the key.
#include "pdf_fixture.h"

#include "pdf_fixture_crypto.h"
#include "pdf_fixture_syntax.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <stdexcept>

namespace pdf_fixture {

using namespace syntax;

namespace {

// Length of the MD5 digest used as the file identifier; bytes() also builds the first pass's
// all-zero identifier at this length.
constexpr std::size_t kFileIdBytes = 16;
// Key lengths in bytes for 40-bit and 128-bit RC4 (5 * 8 = 40, 16 * 8 = 128), passed to the crypto
// helpers through handler_for.
constexpr std::size_t kRc4_40KeyBytes = 5;
constexpr std::size_t kRc4_128KeyBytes = 16;

// ---- object writer ---------------------------------------------------------------------

class object_writer {
public:
    // Holds the object bodies in number order; when a file key is given, streams and strings
    // written through this writer are RC4-encrypted per object.
    explicit object_writer(std::optional<std::string> file_key) : file_key_(std::move(file_key)) {}

    // Appends an empty body and returns its 1-based number, so the first call gives 1; numbers
    // follow call order, and file_of writes the bodies in that same order.
    int reserve() {
        bodies_.emplace_back();
        return static_cast<int>(bodies_.size());
    }

    // Replaces a reserved body; at() throws std::out_of_range for a number that was never
    // reserved, including 0.
    void put(int object_number, std::string body) {
        bodies_.at(static_cast<std::size_t>(object_number - 1)) = std::move(body);
    }

    // /Length is taken from the stored bytes after encryption; RC4 leaves them the same size as
    // the input.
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
        // Ciphertext can hold any byte, so encrypted strings are written as hex, while clear
        // strings go through literal escaping.
        return file_key_ ? hex(encrypted(object_number, bytes)) : literal(bytes);
    }

    std::string finish(std::string_view trailer_entries) const {
        return file_of(bodies_, trailer_entries);
    }

private:
    std::string encrypted(int object_number, std::string_view data) const {
        if (!file_key_) {
            return std::string(data);
        }
        // Each object gets its own key from the file key, its object number and generation 0, so
        // the same bytes encrypt differently in different objects.
        return crypto::rc4(crypto::object_key(*file_key_, object_number, 0), data);
    }

    std::optional<std::string> file_key_;
    std::vector<std::string> bodies_;
};

// rc4_40 selects revision 2 with a 5-byte key; every other method falls through to revision 3 with
// 16 bytes, which write_encryption pairs with /R 3.
crypto::rc4_handler handler_for(cipher method) {
    if (method == cipher::rc4_40) {
        return {.revision = 2, .key_bytes = kRc4_40KeyBytes};
    }
    return {.revision = 3, .key_bytes = kRc4_128KeyBytes};
}

// Object numbers reserved for one page; images and links are indexed like the page's images_ and
// links_.
struct page_objects {
    int page = 0;
    int contents = 0;
    std::vector<int> images;
    std::vector<int> links;
};

// Each number stays 0 until number_objects reserves it, and the write phases and the trailer treat
// 0 as "not present".
struct object_numbers {
    int catalog = 0;
    int page_tree = 0;
    std::vector<page_objects> pages;
    std::array<int, kFontCount> fonts{};  // 0 for fonts no page uses
    int type3_font = 0;
    int type3_square = 0;
    int type3_space = 0;
    int vertical_font = 0;
    int vertical_cid_font = 0;
    int vertical_descriptor = 0;
    int vertical_to_unicode = 0;
    int horizontal_font = 0;
    int info = 0;
    int encryption = 0;
};

// Values computed once for the encryption dictionary and the object writer; file_key is the key
// from which every object key is derived.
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
    // Members are initialised in declaration order, so secure_ and file_id_ are set before
    // compute_security runs, and entries_ is filled before writer_ copies the file key. Encryption
    // happens only when the flag is set and the document also has security settings.
    document_writer(const document& source, std::string_view file_id, bool encrypted)
        : source_(source),
          file_id_(file_id),
          secure_(encrypted && source.security_ ? &*source.security_ : nullptr),
          entries_(secure_ ? compute_security() : security_entries{}),
          writer_(secure_ ? std::optional<std::string>(entries_.file_key) : std::nullopt) {}

    std::string run() {
        // Numbering must come first, because every write phase refers to reserved numbers; the
        // phases can then fill bodies in any order, since finish emits them by number.
        number_objects();
        write_catalog();
        write_fonts();
        write_type3_font();
        write_vertical_font();
        for (std::size_t i = 0; i < source_.pages_.size(); ++i) {
            write_page(*source_.pages_[i], numbers_.pages[i]);
        }
        write_info();
        write_encryption();
        return writer_.finish(trailer());
    }

private:
    // The order matters: /O comes from the passwords, the file key needs /O, the permissions and
    // the identifier, and /U is derived from the file key.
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

    // True if any page drew with the Type 3 font; a single shared font then serves all pages.
    bool type3_used() const {
        for (const auto& p : source_.pages_) {
            if (p->type3_used_) {
                return true;
            }
        }
        return false;
    }

    // Collects the vertical-text characters of all pages without duplicates, in first-seen order;
    // that order sets the ToUnicode entries, and an empty result means no vertical font objects
    // are made.
    std::u32string vertical_chars() const {
        std::u32string chars;
        for (const auto& p : source_.pages_) {
            for (char32_t c : p->vertical_chars_) {
                if (chars.find(c) == std::u32string::npos) {
                    chars += c;
                }
            }
        }
        return chars;
    }

    // Reservation order fixes the object numbers. A two-page document using only Helvetica, with
    // no images, links, info or security, gets catalog 1, page tree 2, pages 3 and 4, font 5 and
    // contents 6 and 7.
    void number_objects() {
        numbers_.catalog = writer_.reserve();
        numbers_.page_tree = writer_.reserve();
        for (std::size_t i = 0; i < source_.pages_.size(); ++i) {
            numbers_.pages.push_back({writer_.reserve(), 0, {}, {}});
        }
        // Fonts are numbered in face order, not page order, and each face only once however many
        // pages use it.
        for (std::size_t f = 0; f < kFontCount; ++f) {
            for (const auto& p : source_.pages_) {
                if (p->fonts_used_[f] && numbers_.fonts[f] == 0) {
                    numbers_.fonts[f] = writer_.reserve();
                }
            }
        }
        // Reserves the font dictionary, the square glyph procedure and the space glyph procedure.
        if (type3_used()) {
            numbers_.type3_font = writer_.reserve();
            numbers_.type3_square = writer_.reserve();
            numbers_.type3_space = writer_.reserve();
        }
        // Reserves the Type 0 font, its CIDFont, its descriptor and its ToUnicode CMap.
        if (!vertical_chars().empty()) {
            numbers_.vertical_font = writer_.reserve();
            numbers_.vertical_cid_font = writer_.reserve();
            numbers_.vertical_descriptor = writer_.reserve();
            numbers_.vertical_to_unicode = writer_.reserve();
        }
        // The horizontal Type 0 font is one object shared by all pages that use it.
        for (const auto& p : source_.pages_) {
            if (p->horizontal_used_ && numbers_.horizontal_font == 0) {
                numbers_.horizontal_font = writer_.reserve();
            }
        }
        // For each page, contents come first, then its images, then its links, so each page's
        // objects are numbered contiguously.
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
        // Optional objects come last; the encryption dictionary, when present, has the highest
        // number.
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
            // Symbol and ZapfDingbats keep their built-in encoding; the other faces use
            // WinAnsiEncoding, the byte set win_ansi produces.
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
        // Metrics are fractions of the em scaled to glyph space units; the FontMatrix below scales
        // them back by 1 / kType3UnitsPerEm, which is 0.001 for 1000 units.
        const double side = kType3GlyphSide * kType3UnitsPerEm;
        const double advance = kType3Advance * kType3UnitsPerEm;
        const double space = kType3SpaceAdvance * kType3UnitsPerEm;
        // d1: the glyph is a shape painted with the current fill colour.
        writer_.put_stream(numbers_.type3_square, "",
                           number(advance) + " 0 0 0 " + number(side) + " " + number(side) +
                               " d1\n0 0 " + number(side) + " " + number(side) + " re f\n");
        // The space glyph only advances, with an empty box and nothing painted.
        writer_.put_stream(numbers_.type3_space, "", number(space) + " 0 0 0 0 0 d1\n");
        std::string char_procs;
        std::string differences;
        std::string widths;
        // Writes one /Widths entry per code from kType3FirstCode to kType3LastCode, 91 entries for
        // space through z; codes without glyphs get 0 and stay out of /CharProcs and /Differences.
        // Every glyph except space shares the one square procedure.
        for (char c = kType3FirstCode; c <= kType3LastCode; ++c) {
            if (!has_type3_glyph(c)) {
                widths += "0 ";
                continue;
            }
            const std::string name = type3_glyph_name(c);
            const int proc = c == ' ' ? numbers_.type3_space : numbers_.type3_square;
            char_procs += "/" + name + " " + ref(proc) + " ";
            // Differences pairs each code with its name, for example 65 /A and 48 /zero.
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

    void write_vertical_font() {
        if (numbers_.vertical_font == 0) {
            return;
        }
        static const char kHex[] = "0123456789ABCDEF";
        // Writes four uppercase hex digits, high nibble first: U+3042 gives <3042>.
        const auto code = [](char32_t c) {
            std::string out = "<";
            for (int shift = 12; shift >= 0; shift -= 4) {
                out += kHex[(c >> shift) & 0xF];
            }
            return out + ">";
        };
        const std::u32string chars = vertical_chars();
        // The CMap maps each two-byte code to the same value as Unicode, so content codes equal
        // the characters' code points.
        std::string map =
            "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
            "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
            "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
            "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
        // At most 100 entries to a block.
        for (std::size_t first = 0; first < chars.size(); first += 100) {
            // Writes blocks of at most 100 entries: 250 characters give blocks of 100, 100 and 50.
            const std::size_t n = std::min<std::size_t>(100, chars.size() - first);
            map += std::to_string(n) + " beginbfchar\n";
            for (std::size_t k = first; k < first + n; ++k) {
                map += code(chars[k]) + " " + code(chars[k]) + "\n";
            }
            map += "endbfchar\n";
        }
        map += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
        writer_.put_stream(numbers_.vertical_to_unicode, "", map);
        writer_.put(numbers_.vertical_descriptor,
                    "<< /Type /FontDescriptor /FontName /VerticalCJK /Flags 4 /FontBBox [0 -120 1000 880] "
                    "/ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 700 /StemV 80 >>");
        // /CIDToGIDMap /Identity takes glyph indices straight from the CIDs; /DW 1000 and /DW2
        // [880 -1000] give every glyph the default horizontal width and vertical metrics.
        writer_.put(numbers_.vertical_cid_font,
                    "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /VerticalCJK /CIDSystemInfo << "
                    "/Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor " +
                        ref(numbers_.vertical_descriptor) + " /DW 1000 /DW2 [880 -1000] /CIDToGIDMap /Identity >>");
        // Identity-V sets the two-byte codes in vertical writing mode, using the CIDFont below.
        writer_.put(numbers_.vertical_font,
                    "<< /Type /Font /Subtype /Type0 /BaseFont /VerticalCJK /Encoding /Identity-V "
                    "/DescendantFonts [" + ref(numbers_.vertical_cid_font) + "] /ToUnicode " +
                        ref(numbers_.vertical_to_unicode) + " >>");
        // The horizontal font reuses the same CIDFont and ToUnicode map under Identity-H, so only
        // the writing mode differs.
        if (numbers_.horizontal_font != 0) {
            writer_.put(numbers_.horizontal_font,
                        "<< /Type /Font /Subtype /Type0 /BaseFont /VerticalCJK /Encoding /Identity-H "
                        "/DescendantFonts [" + ref(numbers_.vertical_cid_font) + "] /ToUnicode " +
                            ref(numbers_.vertical_to_unicode) + " >>");
        }
    }

    // Resource names follow fixed patterns: standard face f is /F<f> (so /F1 for the second face),
    // the Type 3 font is /T3, the vertical and horizontal Type 0 fonts are /V0 and /U0, and image
    // k is /Im<k>.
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
        if (!source.vertical_chars_.empty()) {
            fonts += " /V0 " + ref(numbers_.vertical_font);
        }
        if (source.horizontal_used_) {
            fonts += " /U0 " + ref(numbers_.horizontal_font);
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
        // The raw content's resources, each category once, in the order first named.
        std::vector<std::string> categories;
        // Groups the raw entries by category: (ExtGState, a), (Pattern, p), (ExtGState, b) give
        // /ExtGState << /a … /b … >> /Pattern << /p … >>, with each entry's object text copied as
        // given.
        for (const auto& r : source.resources_) {
            if (std::find(categories.begin(), categories.end(), r.category) == categories.end()) {
                categories.push_back(r.category);
            }
        }
        for (const std::string& category : categories) {
            out += " /" + category + " <<";
            for (const auto& r : source.resources_) {
                if (r.category == category) {
                    out += " /" + r.name + " " + r.object;
                }
            }
            out += " >>";
        }
        return out + " >>";
    }

    void write_page(const page& source, const page_objects& objects) {
        // The MediaBox spans from the origin to the page width and height.
        std::string body = "<< /Type /Page /Parent " + ref(numbers_.page_tree) + " /MediaBox " +
                           rect_array({0, 0, source.width_, source.height_});
        if (source.crop_) {
            body += " /CropBox " + rect_array(*source.crop_);
        }
        // /Rotate is left out for 0, its default.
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
        // Contents hold the page's recorded operators, encrypted with the contents object's key
        // when the document is encrypted.
        writer_.put_stream(objects.contents, "", source.content_);
        // Images and links are written in the same index order used when their numbers were
        // reserved, so image k matches /Im<k> and link k matches the k-th /Annots entry.
        for (std::size_t k = 0; k < source.images_.size(); ++k) {
            write_image(source.images_[k], objects.images[k]);
        }
        for (std::size_t k = 0; k < source.links_.size(); ++k) {
            write_link(source.links_[k], objects.links[k]);
        }
    }

    // The samples become a stream with no filter, 8 bits per RGB component.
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
        // A non-empty URI takes precedence; otherwise target_page is a zero-based page index
        // checked against the page count.
        if (!link.uri.empty()) {
            // The URI string is encrypted with the annotation's own object number.
            action = "/A << /S /URI /URI " + writer_.string(object_number, link.uri) + " >>";
        } else {
            if (link.target_page >= numbers_.pages.size()) {
                throw std::out_of_range("pdf_fixture: link to a page that does not exist");
            }
            action = "/Dest [" + ref(numbers_.pages[link.target_page].page) + " /Fit]";
        }
        // /Border [0 0 0] gives the link no visible border.
        writer_.put(object_number, "<< /Type /Annot /Subtype /Link /Rect " + rect_array(link.area) +
                                       " /Border [0 0 0] " + action + " >>");
    }

    void write_info() {
        if (numbers_.info == 0) {
            return;
        }
        std::string body = "<<";
        for (const auto& [key, value] : source_.info_) {
            // Each value becomes a text string (ASCII or UTF-16BE) encrypted with the information
            // dictionary's number; keys are written as names without escaping.
            body += " /" + key + " " + writer_.string(numbers_.info, text_string_bytes(value));
        }
        writer_.put(numbers_.info, body + " >>");
    }

    // The encryption dictionary's own strings are never encrypted.
    void write_encryption() {
        if (secure_ == nullptr) {
            return;
        }
        // rc4_128 gives /V 2 /R 3 /Length 128; any other method gives /V 1 /R 2 /Length 40,
        // matching handler_for.
        const bool strong = secure_->method == cipher::rc4_128;
        writer_.put(numbers_.encryption,
                    std::string("<< /Filter /Standard /V ") + (strong ? "2" : "1") + " /R " +
                        (strong ? "3" : "2") + " /Length " + (strong ? "128" : "40") + " /O " +
                        hex(entries_.owner) + " /U " + hex(entries_.user) + " /P " +
                        std::to_string(entries_.permissions) + " >>");
    }

    // file_of writes /Size first; these entries follow it.
    std::string trailer() const {
        std::string entries = "/Root " + ref(numbers_.catalog);
        if (numbers_.info != 0) {
            entries += " /Info " + ref(numbers_.info);
        }
        // Both identifier halves are the same bytes, written as plain hex, so readers can derive
        // the key before decrypting anything.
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

// The encrypted flag only takes effect when the document has security settings; otherwise both
// values give the same output.
std::string document::serialize(std::string_view file_id, bool encrypted) const {
    return document_writer(*this, file_id, encrypted).run();
}

std::string document::bytes() const {
    // The identifier hashes the unencrypted layout; the file key depends on the identifier.
    const std::string file_id = crypto::md5(serialize(std::string(kFileIdBytes, '\0'), false));
    // The second pass uses the hash as /ID and, for encrypted documents, in the file key, so
    // bytes() returns the same output for the same document.
    return serialize(file_id, true);
}

}  // namespace pdf_fixture
