#include "pdf_accent.h"

#include <algorithm>
#include <iterator>

namespace pdfr {

namespace {

// Around a letter, x its font size: an accent's middle may stray this far
// past the letter's edges (a zero-width combining mark sits on the far
// edge, an italic accent a little right of the middle).
constexpr double kAccentSlack = 0.05;
// An accent's baseline lies at most this high above its letter's, x size
// (TeX raises an accent over a capital by the capital's height less the
// small letters').
constexpr double kAccentMaxRise = 1.0;
// ... and at most this far below it, in points: the drift a word's
// baseline may have.
constexpr double kAccentMaxDrop = 0.5;

constexpr std::uint32_t kDotlessI = 0x0131;
constexpr std::uint32_t kDotlessJ = 0x0237;

// Spacing accents and the combining mark each stands for.
struct spacing_accent {
    std::uint32_t accent;
    std::uint32_t mark;
};
constexpr spacing_accent kSpacingAccents[] = {
    {0x005E, 0x0302},  // ^
    {0x0060, 0x0300},  // `
    {0x007E, 0x0303},  // ~
    {0x00A8, 0x0308},  // diaeresis
    {0x00AF, 0x0304},  // macron
    {0x00B4, 0x0301},  // acute
    {0x00B8, 0x0327},  // cedilla
    {0x02C6, 0x0302},  // circumflex
    {0x02C7, 0x030C},  // caron
    {0x02D8, 0x0306},  // breve
    {0x02D9, 0x0307},  // dot above
    {0x02DA, 0x030A},  // ring above
    {0x02DB, 0x0328},  // ogonek
    {0x02DC, 0x0303},  // small tilde
    {0x02DD, 0x030B},  // double acute
};

constexpr std::uint32_t kFirstCombining = 0x0300;
constexpr std::uint32_t kLastCombining = 0x036F;

// Base letter, combining mark, precomposed letter: the canonical
// compositions of Latin-1 and Latin Extended-A, sorted by base and mark.
struct composition {
    std::uint32_t base;
    std::uint32_t mark;
    std::uint32_t composed;
};
constexpr composition kCompositions[] = {
    {'A', 0x0300, 0x00C0}, {'A', 0x0301, 0x00C1}, {'A', 0x0302, 0x00C2}, {'A', 0x0303, 0x00C3},
    {'A', 0x0304, 0x0100}, {'A', 0x0306, 0x0102}, {'A', 0x0308, 0x00C4}, {'A', 0x030A, 0x00C5},
    {'A', 0x0328, 0x0104}, {'C', 0x0301, 0x0106}, {'C', 0x0302, 0x0108}, {'C', 0x0307, 0x010A},
    {'C', 0x030C, 0x010C}, {'C', 0x0327, 0x00C7}, {'D', 0x030C, 0x010E}, {'E', 0x0300, 0x00C8},
    {'E', 0x0301, 0x00C9}, {'E', 0x0302, 0x00CA}, {'E', 0x0304, 0x0112}, {'E', 0x0306, 0x0114},
    {'E', 0x0307, 0x0116}, {'E', 0x0308, 0x00CB}, {'E', 0x030C, 0x011A}, {'E', 0x0328, 0x0118},
    {'G', 0x0302, 0x011C}, {'G', 0x0306, 0x011E}, {'G', 0x0307, 0x0120}, {'G', 0x0327, 0x0122},
    {'H', 0x0302, 0x0124}, {'I', 0x0300, 0x00CC}, {'I', 0x0301, 0x00CD}, {'I', 0x0302, 0x00CE},
    {'I', 0x0303, 0x0128}, {'I', 0x0304, 0x012A}, {'I', 0x0306, 0x012C}, {'I', 0x0307, 0x0130},
    {'I', 0x0308, 0x00CF}, {'I', 0x0328, 0x012E}, {'J', 0x0302, 0x0134}, {'K', 0x0327, 0x0136},
    {'L', 0x0301, 0x0139}, {'L', 0x030C, 0x013D}, {'L', 0x0327, 0x013B}, {'N', 0x0301, 0x0143},
    {'N', 0x0303, 0x00D1}, {'N', 0x030C, 0x0147}, {'N', 0x0327, 0x0145}, {'O', 0x0300, 0x00D2},
    {'O', 0x0301, 0x00D3}, {'O', 0x0302, 0x00D4}, {'O', 0x0303, 0x00D5}, {'O', 0x0304, 0x014C},
    {'O', 0x0306, 0x014E}, {'O', 0x0308, 0x00D6}, {'O', 0x030B, 0x0150}, {'R', 0x0301, 0x0154},
    {'R', 0x030C, 0x0158}, {'R', 0x0327, 0x0156}, {'S', 0x0301, 0x015A}, {'S', 0x0302, 0x015C},
    {'S', 0x030C, 0x0160}, {'S', 0x0327, 0x015E}, {'T', 0x030C, 0x0164}, {'T', 0x0327, 0x0162},
    {'U', 0x0300, 0x00D9}, {'U', 0x0301, 0x00DA}, {'U', 0x0302, 0x00DB}, {'U', 0x0303, 0x0168},
    {'U', 0x0304, 0x016A}, {'U', 0x0306, 0x016C}, {'U', 0x0308, 0x00DC}, {'U', 0x030A, 0x016E},
    {'U', 0x030B, 0x0170}, {'U', 0x0328, 0x0172}, {'W', 0x0302, 0x0174}, {'Y', 0x0301, 0x00DD},
    {'Y', 0x0302, 0x0176}, {'Y', 0x0308, 0x0178}, {'Z', 0x0301, 0x0179}, {'Z', 0x0307, 0x017B},
    {'Z', 0x030C, 0x017D}, {'a', 0x0300, 0x00E0}, {'a', 0x0301, 0x00E1}, {'a', 0x0302, 0x00E2},
    {'a', 0x0303, 0x00E3}, {'a', 0x0304, 0x0101}, {'a', 0x0306, 0x0103}, {'a', 0x0308, 0x00E4},
    {'a', 0x030A, 0x00E5}, {'a', 0x0328, 0x0105}, {'c', 0x0301, 0x0107}, {'c', 0x0302, 0x0109},
    {'c', 0x0307, 0x010B}, {'c', 0x030C, 0x010D}, {'c', 0x0327, 0x00E7}, {'d', 0x030C, 0x010F},
    {'e', 0x0300, 0x00E8}, {'e', 0x0301, 0x00E9}, {'e', 0x0302, 0x00EA}, {'e', 0x0304, 0x0113},
    {'e', 0x0306, 0x0115}, {'e', 0x0307, 0x0117}, {'e', 0x0308, 0x00EB}, {'e', 0x030C, 0x011B},
    {'e', 0x0328, 0x0119}, {'g', 0x0302, 0x011D}, {'g', 0x0306, 0x011F}, {'g', 0x0307, 0x0121},
    {'g', 0x0327, 0x0123}, {'h', 0x0302, 0x0125}, {'i', 0x0300, 0x00EC}, {'i', 0x0301, 0x00ED},
    {'i', 0x0302, 0x00EE}, {'i', 0x0303, 0x0129}, {'i', 0x0304, 0x012B}, {'i', 0x0306, 0x012D},
    {'i', 0x0308, 0x00EF}, {'i', 0x0328, 0x012F}, {'j', 0x0302, 0x0135}, {'k', 0x0327, 0x0137},
    {'l', 0x0301, 0x013A}, {'l', 0x030C, 0x013E}, {'l', 0x0327, 0x013C}, {'n', 0x0301, 0x0144},
    {'n', 0x0303, 0x00F1}, {'n', 0x030C, 0x0148}, {'n', 0x0327, 0x0146}, {'o', 0x0300, 0x00F2},
    {'o', 0x0301, 0x00F3}, {'o', 0x0302, 0x00F4}, {'o', 0x0303, 0x00F5}, {'o', 0x0304, 0x014D},
    {'o', 0x0306, 0x014F}, {'o', 0x0308, 0x00F6}, {'o', 0x030B, 0x0151}, {'r', 0x0301, 0x0155},
    {'r', 0x030C, 0x0159}, {'r', 0x0327, 0x0157}, {'s', 0x0301, 0x015B}, {'s', 0x0302, 0x015D},
    {'s', 0x030C, 0x0161}, {'s', 0x0327, 0x015F}, {'t', 0x030C, 0x0165}, {'t', 0x0327, 0x0163},
    {'u', 0x0300, 0x00F9}, {'u', 0x0301, 0x00FA}, {'u', 0x0302, 0x00FB}, {'u', 0x0303, 0x0169},
    {'u', 0x0304, 0x016B}, {'u', 0x0306, 0x016D}, {'u', 0x0308, 0x00FC}, {'u', 0x030A, 0x016F},
    {'u', 0x030B, 0x0171}, {'u', 0x0328, 0x0173}, {'w', 0x0302, 0x0175}, {'y', 0x0301, 0x00FD},
    {'y', 0x0302, 0x0177}, {'y', 0x0308, 0x00FF}, {'z', 0x0301, 0x017A}, {'z', 0x0307, 0x017C},
    {'z', 0x030C, 0x017E},
};

}  // namespace

std::uint32_t accent_mark(std::uint32_t u)
{
    if (u >= kFirstCombining && u <= kLastCombining)
        return u;
    for (const spacing_accent& a : kSpacingAccents)
        if (a.accent == u)
            return a.mark;
    return 0;
}

bool accent_base(std::uint32_t u)
{
    // Latin-1's multiplication and division signs are no letters.
    constexpr std::uint32_t kTimes = 0x00D7;
    constexpr std::uint32_t kDivide = 0x00F7;
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'))
        return true;
    if (u >= 0x00C0 && u <= 0x024F)  // Latin-1 letters, Latin Extended-A and -B
        return u != kTimes && u != kDivide;
    if (u >= 0x0386 && u <= 0x03FF)  // Greek letters
        return true;
    return u >= 0x0400 && u <= 0x04FF;  // Cyrillic
}

std::uint32_t compose_accent(std::uint32_t base, std::uint32_t mark)
{
    if (base == kDotlessI)
        base = 'i';
    else if (base == kDotlessJ)
        base = 'j';
    const auto* found = std::lower_bound(std::begin(kCompositions), std::end(kCompositions), composition{base, mark, 0},
                                         [](const composition& a, const composition& b) {
                                             return a.base != b.base ? a.base < b.base : a.mark < b.mark;
                                         });
    if (found != std::end(kCompositions) && found->base == base && found->mark == mark)
        return found->composed;
    return 0;
}

bool accent_carried(std::uint32_t letter, std::uint32_t mark)
{
    return std::any_of(std::begin(kCompositions), std::end(kCompositions),
                       [&](const composition& c) { return c.composed == letter && c.mark == mark; });
}

bool accent_over_letter(const accent_fit& fit)
{
    const double slack = kAccentSlack * fit.size;
    const double lo = std::min(fit.letterStart, fit.letterEnd) - slack;
    const double hi = std::max(fit.letterStart, fit.letterEnd) + slack;
    return fit.accentMiddle >= lo && fit.accentMiddle <= hi && fit.rise >= -kAccentMaxDrop &&
           fit.rise <= kAccentMaxRise * fit.size;
}

}  // namespace pdfr
