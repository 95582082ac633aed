#include "pdf_bidi.h"

#include <algorithm>
#include <iterator>

namespace pdfr {

namespace {

struct code_range {
    Unicode first;
    Unicode last;
};

// Letters of the right-to-left scripts (Hebrew, Arabic, Syriac, Thaana,
// NKo, Samaritan) and their presentation forms; their digits are not
// letters.
constexpr code_range kRightToLeft[] = {
    {0x0590, 0x065F}, {0x066A, 0x06EF}, {0x06FA, 0x07BF}, {0x07CA, 0x083F}, {0x0860, 0x08FF},
    {0xFB1D, 0xFDFF}, {0xFE70, 0xFEFC},
};

// Letters of the left-to-right scripts: Latin, Greek, Cyrillic, Armenian,
// the scripts of India and South-East Asia, CJK, Hangul and the others.
constexpr code_range kLeftToRight[] = {
    {0x0041, 0x005A}, {0x0061, 0x007A}, {0x00AA, 0x00AA}, {0x00B5, 0x00B5}, {0x00BA, 0x00BA},
    {0x00C0, 0x00D6}, {0x00D8, 0x00F6}, {0x00F8, 0x02B8}, {0x0370, 0x0373}, {0x0376, 0x037D},
    {0x0386, 0x0386}, {0x0388, 0x03FF}, {0x0400, 0x0482}, {0x048A, 0x052F}, {0x0531, 0x0587},
    {0x0900, 0x1FFF}, {0x2C00, 0x2DFF}, {0x3040, 0x9FFF}, {0xA000, 0xD7FF}, {0xF900, 0xFB17},
    {0xFF21, 0xFF3A}, {0xFF41, 0xFF5A}, {0xFF66, 0xFFDC}, {0x10000, 0x107FF}, {0x11000, 0x1E7FF},
    {0x20000, 0x3FFFF},
};

// Digits: European, Arabic-Indic and Extended Arabic-Indic, full width.
constexpr code_range kDigits[] = {
    {0x0030, 0x0039}, {0x0660, 0x0669}, {0x06F0, 0x06F9}, {0xFF10, 0xFF19},
};

template <std::size_t N>
bool in_ranges(const code_range (&ranges)[N], Unicode u)
{
    return std::any_of(std::begin(ranges), std::end(ranges),
                       [u](const code_range& r) { return u >= r.first && u <= r.last; });
}

}  // namespace

int letter_direction(Unicode u)
{
    if (in_ranges(kRightToLeft, u))
        return -1;
    return in_ranges(kLeftToRight, u) ? 1 : 0;
}

bidi_kind bidi_kind_of(Unicode u)
{
    switch (letter_direction(u)) {
    case -1:
        return bidi_kind::rtl;
    case 1:
        return bidi_kind::ltr;
    default:
        return in_ranges(kDigits, u) ? bidi_kind::digit : bidi_kind::neutral;
    }
}

bidi_kind bidi_kind_of(const Unicode* text, std::size_t n)
{
    bool digit = false;
    for (std::size_t i = 0; i < n; ++i) {
        const bidi_kind kind = bidi_kind_of(text[i]);
        if (kind == bidi_kind::rtl || kind == bidi_kind::ltr)
            return kind;
        digit = digit || kind == bidi_kind::digit;
    }
    return digit ? bidi_kind::digit : bidi_kind::neutral;
}

std::vector<std::size_t> reading_order(const std::vector<bidi_kind>& kinds)
{
    std::vector<std::size_t> order(kinds.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::size_t at = 0;
    while (at < kinds.size()) {
        if (kinds[at] != bidi_kind::rtl) {
            ++at;
            continue;
        }
        // The run: up to its last right-to-left element before a
        // left-to-right one.
        std::size_t end = at + 1;  // one past the run's last element
        for (std::size_t k = at + 1; k < kinds.size() && kinds[k] != bidi_kind::ltr; ++k)
            if (kinds[k] == bidi_kind::rtl)
                end = k + 1;
        const auto first = order.begin() + static_cast<std::ptrdiff_t>(at);
        const auto last = order.begin() + static_cast<std::ptrdiff_t>(end);
        std::reverse(first, last);
        // Numbers inside the run read from left to right: from a digit to
        // the last digit before the next right-to-left element.
        for (auto k = first; k != last;) {
            if (kinds[*k] != bidi_kind::digit) {
                ++k;
                continue;
            }
            auto stop = k;  // the number's last digit, in the reversed run
            for (auto m = k; m != last && kinds[*m] != bidi_kind::rtl; ++m)
                if (kinds[*m] == bidi_kind::digit)
                    stop = m;
            std::reverse(k, stop + 1);
            k = stop + 1;
        }
        at = end;
    }
    return order;
}

bool to_reading_order(Unicode* text, std::size_t n)
{
    std::vector<bidi_kind> kinds(n);
    bool rtl = false;
    for (std::size_t i = 0; i < n; ++i) {
        kinds[i] = bidi_kind_of(text[i]);
        rtl = rtl || kinds[i] == bidi_kind::rtl;
    }
    if (!rtl)
        return false;
    const std::vector<Unicode> drawn(text, text + n);
    const std::vector<std::size_t> order = reading_order(kinds);
    for (std::size_t i = 0; i < n; ++i)
        text[i] = drawn[order[i]];
    return true;
}

std::vector<reading_step> reading_steps(const std::vector<bidi_kind>& words, const std::vector<bool>& blank_after)
{
    // Words and the gaps between them, the gaps neutral: a gap inside a
    // run moves with it.
    std::vector<bidi_kind> kinds;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0)
            kinds.push_back(bidi_kind::neutral);
        kinds.push_back(words[i]);
    }
    std::vector<reading_step> steps;
    bool blank = false;
    for (const std::size_t k : reading_order(kinds)) {
        if (k % 2 == 1) {
            const std::size_t left = k / 2;
            blank = left < blank_after.size() && blank_after[left];
            continue;
        }
        steps.push_back({k / 2, !steps.empty() && blank});
        blank = false;
    }
    return steps;
}

}  // namespace pdfr
