/*
 * Converts between bytes and characters through one 32-entry table for 0x80 to 0x9F; every other
 * byte stands for the character of the same value.
 */
#include "tk_cp1252.h"

namespace {

constexpr unsigned char kFirstHigh = 0x80;
constexpr unsigned char kFirstLatin1 = 0xA0;

// The characters of 0x80 to 0x9F; 0 where the code page has none.
constexpr char32_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88-8F
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98-9F
};

}  // namespace

char32_t tk_cp1252_char(unsigned char b)
{
    if (b >= kFirstHigh && b < kFirstLatin1)
        return kHigh[b - kFirstHigh];
    return b;
}

std::optional<unsigned char> tk_cp1252_byte(char32_t c)
{
    // Zero is below 0x80 and returns here, so the table's zero entries never match in the loop;
    // 0x20AC, for one, is found at index 0 and gives byte 0x80.
    if (c < kFirstHigh || (c >= kFirstLatin1 && c <= 0xFF))
        return static_cast<unsigned char>(c);
    for (unsigned i = 0; i < 32; ++i)
        if (kHigh[i] == c)
            return static_cast<unsigned char>(kFirstHigh + i);
    return std::nullopt;
}
