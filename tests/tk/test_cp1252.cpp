/*
 * Each listed character the code page has must map to its byte and back again. Each listed
 * character it lacks must map to no byte. The bytes listed as unassigned must map to character 0.
 */
#include "tk_cp1252.h"

#include <gtest/gtest.h>

namespace {

struct cp1252_case {
    char32_t character;
    int byte;  // -1: the code page lacks the character
};

TEST(Cp1252, CharactersAndBytesBothWays)
{
    const cp1252_case cases[] = {
        {U'A', 'A'},     {0x7F, 0x7F},    {0x20AC, 0x80}, {0x2019, 0x92}, {0x2022, 0x95},
        {0x0178, 0x9F},  {0x00A0, 0xA0},  {0x00E9, 0xE9}, {0x00FF, 0xFF}, {0x0081, -1},
        {0x009D, -1},    {0x0100, -1},    {0x2212, -1},   {0x1F600, -1},
    };
    for (const auto& c : cases) {
        // The code point is printed on failure, so the failing row can be told apart.
        SCOPED_TRACE(static_cast<unsigned>(c.character));
        const auto byte = tk_cp1252_byte(c.character);
        // Presence is checked first; then the byte value, and the reverse mapping of that byte
        // back to the same character.
        ASSERT_EQ(byte.has_value(), c.byte >= 0);
        if (byte) {
            EXPECT_EQ(*byte, c.byte);
            EXPECT_EQ(tk_cp1252_char(*byte), c.character);
        }
    }
    // Character 0 is what tk_cp1252_char gives for a byte with no character.
    for (unsigned char unassigned : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
        EXPECT_EQ(tk_cp1252_char(unassigned), 0u);
}

}  // namespace
