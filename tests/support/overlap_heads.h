// A page whose running head is drawn twice at one place, each glyph placed
// on its own, as a report's page does: a grey banner, "EXECUTIVE SUMMARY"
// in white, the banner again and "APPENDIX A" over it, both heads ending at
// the same x (within 0.002 points), then a line of the page's body. The
// glyphs of the two heads interleave along their common baseline.
#pragma once

#include "pdf_fixture.h"

#include <string>
#include <string_view>

namespace test_support::heads {

inline constexpr char kUnder[] = "EXECUTIVE SUMMARY";
inline constexpr char kOver[] = "APPENDIX A";
inline constexpr char kBody[] = "The figures of the year by region";

// How the glyphs are placed: a text object with its own text matrix each,
// or one text object whose text position moves to every glyph.
enum class placing { text_matrix, text_move };

// Helvetica-Bold's advance widths, per mille of the size, of the heads'
// characters.
inline double bold_width(char c)
{
    switch (c) {
    case 'C': case 'U': case 'A': case 'R': case 'N': case 'D': return 722;
    case 'M': return 833;
    case 'T': return 611;
    case 'I': case ' ': return 278;
    default: return 667;  // E X V S Y P
    }
}

// The head drawn glyph by glyph to end at `right`; its blanks drawn as
// glyphs of their own or only skipped.
inline void draw_head(pdf_fixture::page& p, std::string_view text, double right, placing how, bool blanks)
{
    constexpr double kSize = 16;
    constexpr double kBase = 749;
    double width = 0;
    for (const char c : text)
        width += bold_width(c) * kSize / 1000;
    double x = right - width;
    const pdf_fixture::text_style style{.face = pdf_fixture::font::helvetica_bold, .size = kSize,
                                        .colour = pdf_fixture::white};
    std::string moves = "BT /F1 16 Tf 1 g " + std::to_string(x) + " 749 Td";
    double at = x;
    for (const char c : text) {
        if (c != ' ' || blanks) {
            if (how == placing::text_matrix) {
                p.text(x, kBase, std::string(1, c), style);
            } else {
                moves += " " + std::to_string(x - at) + " 0 Td (" + std::string(1, c) + ") Tj";
                at = x;
            }
        }
        x += bold_width(c) * kSize / 1000;
    }
    if (how == placing::text_move)
        p.raw_content(moves + " ET");
}

// The page; without the banner between the heads, both heads show.
inline pdf_fixture::document heads_page(placing how, bool blanks, bool banner_between = true)
{
    pdf_fixture::document doc;
    pdf_fixture::page& p = doc.add_page(612, 792);
    const pdf_fixture::shape_style banner{.fill = pdf_fixture::rgb{0.55, 0.55, 0.55}};
    // The body first: the raw text objects name Helvetica-Bold as F1.
    p.text(54, 706, kBody, {.face = pdf_fixture::font::helvetica_bold, .size = 10});
    p.rect({54, 744.2, 522, 20.8}, banner);
    draw_head(p, kUnder, 566, how, blanks);
    if (banner_between)
        p.rect({54, 744.2, 522, 20.8}, banner);
    draw_head(p, kOver, 566.0015, how, blanks);
    return doc;
}

}  // namespace test_support::heads
