#include "vnl_fmt.h"

#include <string>

#include <array>
#include <charconv>

namespace {

constexpr std::uint8_t kPalette[40] = {8,  16, 10, 14, 45, 60, 53, 52, 51, 47, 59, 19, 50, 13,
                                       43, 58, 17, 57, 11, 42, 56, 21, 49, 15, 41, 18, 12, 48,
                                       40, 44, 62, 54, 20, 61, 46, 63, 23, 55, 22, 9};
constexpr std::uint8_t kFillPatterns[19] = {0, 1, 3, 2, 4, 17, 18, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
constexpr std::uint16_t kWeights[4] = {700, 550, 400, 800};
constexpr std::uint8_t kUnderlines[5] = {0x00, 0x01, 0x02, 0x21, 0x22};
constexpr int kLastScript = 2;
constexpr int kLastNumberFormat = 35;
constexpr int kLastContiguousFormat = 22; // codes above map to index code + 14
constexpr int kFirstOwnFormat = 164;      // file index of the first format a workbook defines

// The text that a hash is taken over: the fields' decimal values, each
// followed by a separator, written without the locale.
class hash_text {
public:
    hash_text& operator<<(std::uint32_t value)
    {
        auto [end, ec] = std::to_chars(text_.data() + used_, text_.data() + text_.size() - 1, value);
        (void)ec;
        used_ = static_cast<std::size_t>(end - text_.data());
        text_[used_++] = ',';
        return *this;
    }
    std::uint32_t crc() const { return crc32(text_.data(), used_); }

private:
    std::array<char, 512> text_{}; // room for 40 fields of 10 digits

    std::size_t used_ = 0;
};

const std::array<std::uint32_t, 256>& crc_table()
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

// Sets bits at shift (width bits) of the u16 at offset.
void put_field(std::uint8_t* data, int offset, int shift, unsigned width, unsigned value)
{
    unsigned word = data[offset] | data[offset + 1] << 8;
    const unsigned mask = ((1U << width) - 1) << shift;
    word = (word & ~mask) | ((value << shift) & mask);
    data[offset] = static_cast<std::uint8_t>(word);
    data[offset + 1] = static_cast<std::uint8_t>(word >> 8);
}

unsigned get_u16(const std::uint8_t* data, int offset) { return data[offset] | data[offset + 1] << 8; }

void or_u16(std::uint8_t* data, int offset, unsigned bits)
{
    const unsigned word = get_u16(data, offset) | bits;
    data[offset] = static_cast<std::uint8_t>(word);
    data[offset + 1] = static_cast<std::uint8_t>(word >> 8);
}

// The attribute marks of the u16 at offset 6: set in a style XF (bit 2 of
// the u16 at offset 4), cleared in a cell XF.
void mark(std::uint8_t* data, unsigned bits)
{
    unsigned word = get_u16(data, 6);
    word = (get_u16(data, 4) & 0x0004) != 0 ? word | bits : word & ~bits;
    data[6] = static_cast<std::uint8_t>(word);
    data[7] = static_cast<std::uint8_t>(word >> 8);
}

constexpr unsigned kMarkFont = 0x0800;
constexpr unsigned kMarkFormat = 0x0400;
constexpr unsigned kMarkAlignment = 0x1000;
constexpr unsigned kMarkBorder = 0x2000;
constexpr unsigned kMarkFill = 0x4000;
constexpr unsigned kMarkProtection = 0x8000;

} // namespace

std::uint32_t crc32(const void* data, std::size_t length)
{
    const auto& table = crc_table();
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::uint32_t c = 0xFFFFFFFFU;
    for (std::size_t i = 0; i < length; ++i)
        c = table[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFU;
}

std::unique_ptr<font_entry> font_entry::copy() const
{
    auto result = std::make_unique<font_entry>(*this);
    result->index = 0;
    result->use_count = 0;
    return result;
}

bool font_entry::same_value(const font_entry& other) const
{
    return name == other.name && height == other.height && weight == other.weight &&
           underline == other.underline && script == other.script && colour == other.colour &&
           flags == other.flags && family == other.family && charset == other.charset;
}

// The hash covers the fields that make the value, the name by its own CRC.
std::uint32_t font_entry::hash() const
{
    hash_text text;
    text << crc32(name.data(), name.size()) << height << weight << underline << script << colour << flags
         << family << charset;
    return text.crc();
}

std::unique_ptr<xf_entry> xf_entry::copy() const
{
    auto result = std::make_unique<xf_entry>(*this);
    result->index = 0;
    result->use_count = 0;
    return result;
}

bool xf_entry::same_value(const xf_entry& other) const
{
    auto same_border = [](const xf_border& a, const xf_border& b) {
        return a.style == b.style && a.colour == b.colour;
    };
    return font == other.font && number_format == other.number_format && decimals == other.decimals &&
           horizontal == other.horizontal &&
           vertical == other.vertical && orientation == other.orientation &&
           fill_foreground == other.fill_foreground && fill_background == other.fill_background &&
           fill_pattern == other.fill_pattern && locked == other.locked && hidden == other.hidden &&
           wrap == other.wrap && cell_xf == other.cell_xf && same_border(top, other.top) &&
           same_border(bottom, other.bottom) && same_border(left, other.left) && same_border(right, other.right);
}

// The font enters by the hash of its value rather than its address, so
// that the order of the XF records is the same from run to run; equality
// still takes the font by identity.
std::uint32_t xf_entry::hash() const
{
    hash_text text;
    text << (font != nullptr ? 1U : 0U) << (font != nullptr ? font->hash() : 0U) << number_format << horizontal
         << vertical << orientation << fill_foreground << fill_background << fill_pattern << locked << hidden
         << wrap << cell_xf;
    for (const xf_border* b : {&top, &bottom, &left, &right})
        text << b->style << b->colour;
    // Formats of the workbook's own enter only when set, so every other
    // XF keeps its hash (and the records their order).
    if (decimals != 0)
        text << decimals;
    return text.crc();
}

void xf_entry::add_use()
{
    ++use_count;
    if (font != nullptr)
        ++font->use_count;
}

xf_border* xf_entry::border(int side)
{
    switch (side) {
    case xf_bottom:
        return &bottom;
    case xf_top:
        return &top;
    case xf_left:
        return &left;
    case xf_right:
        return &right;
    default:
        return nullptr;
    }
}

// The XF data starts from a template and is then filled field by field;
// each field also sets its attribute mark (style XF) or clears it (cell
// XF). A cell XF keeps parent XF 0 and no style flag.
void build_xf_data(const xf_entry& xf, std::uint8_t data[16])
{
    constexpr std::uint8_t kTemplate[16] = {0x00, 0x00, 0x00, 0x00, 0xF4, 0xFF, 0x20, 0xF0,
                                            0xC0, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00};
    for (int i = 0; i < 16; ++i)
        data[i] = kTemplate[i];
    if (xf.cell_xf) {
        put_field(data, 4, 0, 16, get_u16(data, 4) & 0x000B);
        put_field(data, 6, 0, 16, get_u16(data, 6) & 0x07FF);
    }
    put_field(data, 0, 0, 16, xf.font != nullptr ? xf.font->index : 0);
    mark(data, kMarkFont);
    put_field(data, 2, 0, 16,
              xf.decimals != 0 ? decimals_format_index(xf.decimals) : number_format_index(xf.number_format));
    mark(data, kMarkFormat);
    put_field(data, 6, 0, 3, xf.horizontal);
    mark(data, kMarkAlignment);
    put_field(data, 6, 4, 3, xf.vertical);
    mark(data, kMarkAlignment);
    put_field(data, 6, 8, 2, xf.orientation);
    put_field(data, 8, 0, 7, xf.fill_foreground);
    mark(data, kMarkFill);
    put_field(data, 8, 7, 6, xf.fill_background & 0x3F);
    mark(data, kMarkFill);
    put_field(data, 10, 0, 6, xf.fill_pattern);
    mark(data, kMarkFill);
    if (xf.locked) {
        or_u16(data, 4, 0x0001);
        mark(data, kMarkProtection);
    }
    if (xf.hidden) {
        or_u16(data, 4, 0x0002);
        mark(data, kMarkProtection);
    }
    if (xf.wrap) {
        or_u16(data, 6, 0x0008);
        mark(data, kMarkAlignment);
    }
    put_field(data, 10, 6, 3, xf.bottom.style);
    put_field(data, 10, 9, 7, xf.bottom.colour);
    mark(data, kMarkBorder);
    put_field(data, 12, 0, 3, xf.top.style);
    put_field(data, 12, 9, 7, xf.top.colour);
    mark(data, kMarkBorder);
    put_field(data, 12, 3, 3, xf.left.style);
    put_field(data, 14, 0, 7, xf.left.colour);
    mark(data, kMarkBorder);
    put_field(data, 12, 6, 3, xf.right.style);
    put_field(data, 14, 7, 7, xf.right.colour);
    mark(data, kMarkBorder);
}

bool palette_colour(int number, std::uint8_t& value)
{
    if (number < 0 || number >= static_cast<int>(std::size(kPalette)))
        return false;
    value = kPalette[number];
    return true;
}

bool fill_pattern_value(int number, std::uint8_t& value)
{
    if (number < 0 || number >= static_cast<int>(std::size(kFillPatterns)))
        return false;
    value = kFillPatterns[number];
    return true;
}

bool font_weight_value(int number, std::uint16_t& value)
{
    if (number < 0 || number >= static_cast<int>(std::size(kWeights)))
        return false;
    value = kWeights[number];
    return true;
}

bool underline_value(int number, std::uint8_t& value)
{
    if (number < 0 || number >= static_cast<int>(std::size(kUnderlines)))
        return false;
    value = kUnderlines[number];
    return true;
}

bool script_value(int number, std::uint16_t& value)
{
    if (number < 0 || number > kLastScript)
        return false;
    value = static_cast<std::uint16_t>(number);
    return true;
}

bool number_format_valid(int code) { return code >= 0 && code <= kLastNumberFormat; }

std::uint16_t number_format_index(int code)
{
    return static_cast<std::uint16_t>(code <= kLastContiguousFormat ? code : code + 14);
}

bool decimals_valid(int count) { return count >= 1 && count <= kMaxDecimals; }

std::uint16_t decimals_format_index(int count)
{
    return static_cast<std::uint16_t>(kFirstOwnFormat + count - 1);
}

std::string decimals_format_code(int count)
{
    return "0." + std::string(static_cast<std::size_t>(count), '0');
}

bool alignment_valid(int number, int last) { return number >= 0 && number <= last; }
