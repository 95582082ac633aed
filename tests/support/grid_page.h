// The heaviest page the converters meet in the tests: a ruled grid of
// kGridCells x kGridCells cells (kGridCells + 1 thin rules each way) with a
// digit in every cell, each too far from its neighbours to join them in a
// line. Every layout stage gets tens of thousands of words and lines and
// hundreds of rules, so a loop that grows with the square of its items
// takes many seconds, and a run stopped inside the page shows whether its
// stop reaches the layout's loops.
#pragma once

#include "pdf_fixture.h"

#include <string>

namespace test_support {

inline constexpr int kGridCells = 300;           // cells a side
inline constexpr double kGridPageSide = 1580;    // points: inside the layout's 1583 limit
inline constexpr double kGridMargin = 40;        // points, left and bottom
inline constexpr double kGridStep = 5;           // points from rule to rule
inline constexpr double kGridRuleWidth = 0.25;   // points
// Points: one digit is 1.7 points wide at this size, so the gap to the
// next cell's digit is wider than any word or line gap at it.
inline constexpr double kGridTextSize = 3;
inline constexpr double kGridTextInset = 1;      // points from the cell's lower left rules

// Draws the grid with its cells' digits on the page (kGridPageSide square);
// digits of text_size points or more reach their neighbours and join them.
inline void draw_ruled_grid(pdf_fixture::page& page, int cells = kGridCells, double text_size = kGridTextSize)
{
    const double far_edge = kGridMargin + cells * kGridStep;
    for (int k = 0; k <= cells; ++k) {
        const double at = kGridMargin + k * kGridStep;
        page.line(kGridMargin, at, far_edge, at, kGridRuleWidth);
        page.line(at, kGridMargin, at, far_edge, kGridRuleWidth);
    }
    for (int row = 0; row < cells; ++row)
        for (int column = 0; column < cells; ++column)
            page.text(kGridMargin + column * kGridStep + kGridTextInset, kGridMargin + row * kGridStep + kGridTextInset,
                      std::to_string((row * 7 + column) % 10), {.size = text_size});
}

// A document of one grid page.
inline pdf_fixture::document ruled_grid_document(int cells = kGridCells, double text_size = kGridTextSize)
{
    pdf_fixture::document doc;
    draw_ruled_grid(doc.add_page(kGridPageSide, kGridPageSide), cells, text_size);
    return doc;
}

}  // namespace test_support
