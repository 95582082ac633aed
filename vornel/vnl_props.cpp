/*
 * Builds the two fixed property-set streams. Small helpers encode each value as its type code
 * followed by its data. property_set lays out the 48-byte header and one section, with an id and
 * offset table before the values, then fills with zeros up to a fixed stream size. The two public
 * functions list their properties in order and wrap the single resulting buffer in a buffer_chain,
 * so the stream's length is known before it is written. The summary set starts every value on a
 * multiple of 4. The document summary set packs its values as built, and only its company value is
 * padded by hand.
 */
#include "vnl_props.h"

#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr std::uint32_t kSectionOffset = 48;
constexpr std::uint32_t kSystemWin32 = 0x00020105;
constexpr std::size_t kSummarySize = 4107;         // bytes of the SummaryInformation buffer
constexpr std::size_t kDocumentSummarySize = 4096; // bytes of the DocumentSummaryInformation buffer
constexpr std::uint16_t kCodePage = 1252;

constexpr std::uint8_t kSummaryFormatId[16] = {0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10,
                                               0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9};
constexpr std::uint8_t kDocumentSummaryFormatId[16] = {0x02, 0xD5, 0xCD, 0xD5, 0x9C, 0x2E, 0x1B, 0x10,
                                                       0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE};
// 1 November 2003, 20:45:15 and 20:49:29, as FILETIME bytes.
constexpr std::uint8_t kCreated[8] = {0x80, 0x7F, 0x5B, 0x0D, 0xB9, 0xA0, 0xC3, 0x01};
constexpr std::uint8_t kSaved[8] = {0x80, 0xD2, 0xC0, 0xA4, 0xB9, 0xA0, 0xC3, 0x01};

constexpr std::uint32_t kVtI2 = 2;
constexpr std::uint32_t kVtI4 = 3;
constexpr std::uint32_t kVtBool = 11;
constexpr std::uint32_t kVtLpstr = 30;
constexpr std::uint32_t kVtFiletime = 64;
constexpr std::uint32_t kVtVariantVector = 0x100C;
constexpr std::uint32_t kVtLpstrVector = 0x101E;

constexpr char kMaker[] = "Tessaly";

// One property's value: its type and data, as it lies in the section.
record_buffer value_i2(std::uint16_t v)
{
    record_buffer b;
    b.append_u32(kVtI2);
    b.append_u16(v);
    // Two zero bytes follow the 16-bit value, so it takes 8 bytes like the other scalar values.
    b.append_u16(0);
    return b;
}

record_buffer value_i4(std::uint32_t v)
{
    record_buffer b;
    b.append_u32(kVtI4);
    b.append_u32(v);
    return b;
}

record_buffer value_bool(bool v)
{
    record_buffer b;
    b.append_u32(kVtBool);
    // True is stored as 0xFFFF and false as 0, followed by two zero bytes to fill the value to 8
    // bytes.
    b.append_u16(v ? 0xFFFF : 0);
    b.append_u16(0);
    return b;
}

// A string's byte count (terminator included) and its characters.
void append_lpstr(record_buffer& b, std::string_view text)
{
    // The count includes the terminating zero. An empty string is stored as a count of 1 and one
    // zero byte; a 7-character string is stored as a count of 8 and 8 bytes.
    b.append_u32(static_cast<std::uint32_t>(text.size() + 1));
    b.append_bytes(text);
    b.append_byte(0);
}

record_buffer value_lpstr(std::string_view text)
{
    record_buffer b;
    b.append_u32(kVtLpstr);
    append_lpstr(b, text);
    return b;
}

record_buffer value_filetime(const std::uint8_t (&time)[8])
{
    record_buffer b;
    b.append_u32(kVtFiletime);
    b.append_bytes(time, sizeof time);
    return b;
}

void pad_to(record_buffer& b, std::size_t multiple)
{
    // A length already on a multiple gets no bytes.
    while (b.length() % multiple != 0)
        b.append_byte(0);
}

// The header, then one section of the given properties; aligned: each
// value starts at a multiple of 4 in the section.
std::unique_ptr<record_buffer> property_set(const std::uint8_t (&format_id)[16],
                                            const std::vector<std::pair<std::uint32_t, record_buffer>>& properties,
                                            bool aligned, std::size_t total_size)
{
    record_buffer values;
    std::vector<std::uint32_t> offsets;
    // Offsets count from the section start: 4 bytes of size and 4 of count, then 8 bytes of id and
    // offset per property. With nine properties the first value sits at 80.
    const auto first_value = static_cast<std::uint32_t>(8 + 8 * properties.size());
    for (const auto& [id, value] : properties) {
        if (aligned)
            pad_to(values, 4);
        offsets.push_back(first_value + values.length());
        values.append(value);
    }
    // The section ends on a multiple of 4 in either mode.
    pad_to(values, 4);

    auto b = std::make_unique<record_buffer>();
    b->reserve(total_size);
    b->append_u16(0xFFFE);
    b->append_u16(0);
    b->append_u32(kSystemWin32);
    b->append_fill(0, 16);
    b->append_u32(1);
    b->append_bytes(format_id, sizeof format_id);
    b->append_u32(kSectionOffset);
    // The section size covers the count fields, the id and offset table and the padded values.
    b->append_u32(first_value + values.length());
    b->append_u32(static_cast<std::uint32_t>(properties.size()));
    for (std::size_t i = 0; i < properties.size(); ++i) {
        b->append_u32(properties[i].first);
        b->append_u32(offsets[i]);
    }
    b->append(values);
    // Zero bytes fill the stream to its fixed size, so the header and section must fit within
    // total_size.
    b->append_fill(0, total_size - b->length());
    return b;
}

} // namespace

buffer_chain make_summary_information()
{
    // The id table keeps this order; the ids are not sorted.
    const std::vector<std::pair<std::uint32_t, record_buffer>> properties = {
        {1, value_i2(kCodePage)},
        {2, value_lpstr(std::string(13, ' '))},
        {4, value_lpstr(kMaker)},
        {6, value_lpstr(std::string(31, ' '))},
        {8, value_lpstr(kMaker)},
        {18, value_lpstr("Microsoft Excel")},
        {12, value_filetime(kCreated)},
        {13, value_filetime(kSaved)},
        {19, value_i4(0)},
    };
    buffer_chain chain;
    chain.append(property_set(kSummaryFormatId, properties, true, kSummarySize));
    return chain;
}

buffer_chain make_document_summary_information()
{
    // The empty company string is type, a count of 1 and one zero byte. It is padded by hand to 12
    // bytes because this set is built without alignment.
    record_buffer company;
    company.append_u32(kVtLpstr);
    append_lpstr(company, "");
    pad_to(company, 4);

    // A string vector: the element count, then each string as its count and characters. With one
    // element it takes 18 bytes.
    record_buffer parts;
    parts.append_u32(kVtLpstrVector);
    parts.append_u32(1);
    append_lpstr(parts, "Hoja1");

    // A variant vector: each of its two elements carries its own type code, here a string and then
    // a 4-byte integer.
    record_buffer headings;
    headings.append_u32(kVtVariantVector);
    headings.append_u32(2);
    headings.append_u32(kVtLpstr);
    append_lpstr(headings, "Hojas de c\xE1lculo");
    headings.append(value_i4(1));

    // Without alignment and with six properties, values start at 56. The code page takes 8 bytes,
    // the company 12 and each flag 8, so the parts vector starts at 92 and the headings vector at
    // 110.
    const std::vector<std::pair<std::uint32_t, record_buffer>> properties = {
        {1, value_i2(kCodePage)}, {15, company}, {11, value_bool(false)},
        {16, value_bool(false)},  {13, parts},   {12, headings},
    };
    buffer_chain chain;
    chain.append(property_set(kDocumentSummaryFormatId, properties, false, kDocumentSummarySize));
    return chain;
}
