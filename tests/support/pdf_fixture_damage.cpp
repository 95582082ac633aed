// Damaged files for error tests: cut short, cross-reference table off target, or noise.
#include "pdf_fixture.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <stdexcept>

namespace pdf_fixture::damage {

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

}  // namespace pdf_fixture::damage
