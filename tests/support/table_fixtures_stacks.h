// Tables of stacks as real documents print them, for the spreadsheet and
// XML products' end-to-end tests: blocks of fixed-pitch text side by side.
#pragma once

#include "pdf_fixture.h"

#include <string>
#include <vector>

namespace test_support::stacks {

// Blocks of fixed-pitch text side by side: Courier 9 point, three blocks
// from x = 72, 230 and 370, each a label of a number and a word one blank
// apart ("40 boxes") and an amount set flush right at the block's left
// edge + 130, rows 12 points apart under a head per column ("No" over the
// labels, narrower than their numbers and the blank, "Size" over the
// amounts). The third block starts 10 points after the second one's
// amounts and their head end:
//
//     No              Size No              Size No              Size
//     40 boxes           7 80 boxes         316 120 boxes      1,180
//     41 boxes     723,050 81 boxes          53 121 boxes     98,312
//
// With heads of two lines, "Size" over the labels and "Count" over the
// amounts, ending 3 points short of their right edge, "of boxes" under it:
// the second block's "Count" ends 13 points (less than two and a half
// blanks) before the third block's "Size".
//
//     Size           Count Size           Count Size           Count
//                 of boxes             of boxes             of boxes
//     40 boxes           7 80 boxes         316 120 boxes      1,180
inline constexpr double kBlockLefts[] = {72, 230, 370};
inline constexpr double kBlockAmountRight = 130;
inline constexpr std::size_t kBlockRows = 40;

inline std::string block_label(std::size_t block, std::size_t row)
{
    return std::to_string(40 * (block + 1) + row) + " boxes";
}

inline std::string block_amount(std::size_t block, std::size_t row)
{
    // 1 to 7 characters, thousands set off by commas.
    const std::size_t values[] = {7, 316, 1180, 723049, 52, 98311, 4006};
    std::string digits = std::to_string(values[(row * 3 + block) % 7] + row);
    for (std::size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, ",");
    return digits;
}

// The rows the blocks print, the heads' first (the first head line's).
inline std::vector<std::vector<std::string>> fixed_pitch_block_rows(bool two_line_heads = false)
{
    std::vector<std::vector<std::string>> rows{two_line_heads
                                                   ? std::vector<std::string>{"Size", "Count", "Size", "Count", "Size",
                                                                              "Count"}
                                                   : std::vector<std::string>{"No", "Size", "No", "Size", "No", "Size"}};
    for (std::size_t r = 0; r < kBlockRows; ++r) {
        rows.emplace_back();
        for (std::size_t b = 0; b < 3; ++b) {
            rows.back().push_back(block_label(b, r));
            rows.back().push_back(block_amount(b, r));
        }
    }
    return rows;
}

inline void fixed_pitch_blocks(pdf_fixture::page& p, bool two_line_heads = false)
{
    constexpr double kSize = 9, kRow = 12, kTop = 720, kPitch = 0.6 * kSize;
    const pdf_fixture::text_style courier{.face = pdf_fixture::font::courier, .size = kSize};
    for (const double left : kBlockLefts) {
        if (two_line_heads) {
            p.text(left, kTop, "Size", courier);
            p.text(left + kBlockAmountRight - 3 - 5 * kPitch, kTop, "Count", courier);
            p.text(left + kBlockAmountRight - 3 - 7 * kPitch, kTop - 10, "of boxes", courier);
            continue;
        }
        p.text(left, kTop, "No", courier);
        p.text(left + kBlockAmountRight - 4 * kPitch, kTop, "Size", courier);
    }
    const double first_base = two_line_heads ? kTop - 25 + kRow : kTop;
    for (std::size_t r = 0; r < kBlockRows; ++r) {
        const double base = first_base - kRow * static_cast<double>(r + 1);
        for (std::size_t b = 0; b < 3; ++b) {
            const std::string amount = block_amount(b, r);
            p.text(kBlockLefts[b], base, block_label(b, r), courier);
            p.text(kBlockLefts[b] + kBlockAmountRight - kPitch * static_cast<double>(amount.size()), base, amount,
                   courier);
        }
    }
}

}  // namespace test_support::stacks
