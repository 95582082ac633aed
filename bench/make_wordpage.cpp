// Writes one page of N words in rows, for timing the layout:
// make_wordpage N OUTPUT.pdf. Words are five digits at 6 points (digits are
// wide enough not to count as tiny characters), about 85 to a row.
#include "pdf_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
constexpr double kPageSide = 1580;  // points: inside the layout's 1583 limit
constexpr double kMargin = 10;
constexpr double kFontSize = 6;
constexpr double kWordStep = 18.5;  // points from word to word
constexpr double kRowStep = 6.5;    // points from row to row
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_wordpage N OUTPUT.pdf\n");
        return 2;
    }
    const long words = std::atol(argv[1]);
    pdf_fixture::document doc;
    pdf_fixture::page& page = doc.add_page(kPageSide, kPageSide);
    double x = kMargin, y = kPageSide - kMargin - kFontSize;
    for (long i = 0; i < words; ++i) {
        char word[16];
        std::snprintf(word, sizeof word, "%05ld", (i * 7919) % 100000);
        if (x + kWordStep > kPageSide - kMargin) {
            x = kMargin;
            y -= kRowStep;
        }
        page.text(x, y, word, {.size = kFontSize});
        x += kWordStep;
    }
    if (y < kMargin) {
        std::fprintf(stderr, "too many words for one page\n");
        return 1;
    }
    doc.save(argv[2]);
    return 0;
}
