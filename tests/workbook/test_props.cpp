// The two property-set blocks: their header, the layout of the section and
// the values a property-set reader finds there.
#include "vnl_props.h"
#include "wb_reader.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using wbtest::hex;
using wbtest::u32;

// A property-set block as read back: where its one section starts, its size, and each property's
// id and section-relative offset.
struct property_set {
    wbtest::bytes block;
    std::uint32_t section = 0;
    std::uint32_t section_size = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> properties; // id, offset in the section
    // Points at property i's value, which begins with its 4-byte type.
    const std::uint8_t* value(std::size_t i) const { return block.data() + section + properties[i].second; }
};

// Reads only the chain's first buffer, so the whole block must lie in it.
property_set read(const buffer_chain& chain)
{
    property_set set;
    const record_buffer& b = *chain.buffers().at(0);
    set.block.assign(b.data(), b.data() + b.length());
    // After the 28-byte header and the section's 16-byte format id, offset 44 gives where the
    // section starts.
    set.section = u32(&set.block[44]);
    set.section_size = u32(&set.block[set.section]);
    // The section holds its size, a count, then count pairs of 4-byte id and 4-byte offset.
    const std::uint32_t count = u32(&set.block[set.section + 4]);
    for (std::uint32_t i = 0; i < count; ++i)
        set.properties.emplace_back(u32(&set.block[set.section + 8 + 8 * i]), u32(&set.block[set.section + 12 + 8 * i]));
    return set;
}

// value points past the type, at a 4-byte length that counts the terminating zero, hence the - 1.
std::string lpstr(const std::uint8_t* value) // after the type
{
    return std::string(reinterpret_cast<const char*>(value + 4), u32(value) - 1);
}

TEST(PropertySets, ShareTheHeader)
{
    for (const buffer_chain& chain : {make_summary_information(), make_document_summary_information()}) {
        const property_set set = read(chain);
        EXPECT_EQ(hex(set.block.data(), 8), "FE FF 00 00 05 01 02 00");
        EXPECT_EQ(u32(&set.block[24]), 1U) << "one section";
        // 48 = 28 + 16 + 4: the header, one format id and one offset.
        EXPECT_EQ(set.section, 48U);
    }
}

TEST(PropertySets, SummaryInformation)
{
    const property_set set = read(make_summary_information());
    EXPECT_EQ(set.block.size(), 4107U);
    EXPECT_EQ(hex(&set.block[28], 16), "E0 85 9F F2 F9 4F 68 10 AB 91 08 00 2B 27 B3 D9");
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> layout = {
        {1, 80}, {2, 88}, {4, 112}, {6, 128}, {8, 168}, {18, 184}, {12, 208}, {13, 220}, {19, 232}};
    EXPECT_EQ(set.properties, layout);
    EXPECT_EQ(set.section_size, 240U);
    EXPECT_EQ(hex(set.value(0), 8), "02 00 00 00 E4 04 00 00") << "code page 1252";
    EXPECT_EQ(lpstr(set.value(1) + 4), std::string(13, ' '));
    EXPECT_EQ(lpstr(set.value(2) + 4), "Tessaly");
    EXPECT_EQ(lpstr(set.value(3) + 4), std::string(31, ' '));
    EXPECT_EQ(lpstr(set.value(5) + 4), "Microsoft Excel");
    // Type 0x40 followed by an 8-byte time value.
    EXPECT_EQ(hex(set.value(6), 12), "40 00 00 00 80 7F 5B 0D B9 A0 C3 01");
    EXPECT_EQ(hex(set.value(7), 12), "40 00 00 00 80 D2 C0 A4 B9 A0 C3 01");
    EXPECT_EQ(hex(set.value(8), 8), "03 00 00 00 00 00 00 00");
    // The rest of the 4107-byte block past the section is zeros.
    for (std::size_t i = set.section + set.section_size; i < set.block.size(); ++i)
        ASSERT_EQ(set.block[i], 0) << i;
}

TEST(PropertySets, DocumentSummaryInformation)
{
    const property_set set = read(make_document_summary_information());
    EXPECT_EQ(set.block.size(), 4096U);
    EXPECT_EQ(hex(&set.block[28], 16), "02 D5 CD D5 9C 2E 1B 10 93 97 08 00 2B 2C F9 AE");
    // The first value is at 8 + 6 * 8 = 56.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> layout = {{1, 56},  {15, 64}, {11, 76},
                                                                         {16, 84}, {13, 92}, {12, 110}};
    EXPECT_EQ(set.properties, layout);
    EXPECT_EQ(set.section_size, 152U);
    // Type 0x1E with length 1 holds only the terminating zero.
    EXPECT_EQ(hex(set.value(1), 12), "1E 00 00 00 01 00 00 00 00 00 00 00") << "an empty company";
    EXPECT_EQ(hex(set.value(2), 8), "0B 00 00 00 00 00 00 00");
    EXPECT_EQ(hex(set.value(4), 8), "1E 10 00 00 01 00 00 00");
    EXPECT_EQ(lpstr(set.value(4) + 8), "Hoja1");
    // A vector of 2 variants whose first is a string. The second comes after 12 + 4 + 17 bytes and
    // has type 3 and value 1.
    EXPECT_EQ(hex(set.value(5), 12), "0C 10 00 00 02 00 00 00 1E 00 00 00");
    EXPECT_EQ(lpstr(set.value(5) + 12), "Hojas de c\xE1lculo");
    EXPECT_EQ(hex(set.value(5) + 12 + 4 + 17, 8), "03 00 00 00 01 00 00 00");
    // 110 + 12 + 4 + 17 + 8 = 151, one byte short of the 152-byte section.
    EXPECT_EQ(set.properties[5].second + 41, 151U) << "the heading pairs end one byte before the section";
}

} // namespace
