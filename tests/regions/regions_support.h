// Hand-made pages for the region tests: lines of one word each, with a
// given box, baseline, size and character count, in blocks that own them;
// and ruled tables cut into equal cells.
#pragma once

#include "pdf_text.h"
#include "pdf_ulin.h"

#include <poppler/GfxState.h>
#include <poppler/Page.h>

#include <memory>
#include <vector>

namespace regions_test {

constexpr double kSize = 10;         // points
constexpr double kAscent = 0.75;     // x size: box above the baseline
constexpr double kDescent = 0.25;    // x size: box below the baseline
constexpr double kLineStep = 12;     // points between the baselines of a paragraph

struct line_spec {
    double x0 = 0;  // box, points
    double x1 = 0;
    double base = 0;
    int chars = 20;
    double size = kSize;
    int cellId = 0;
    int groupMark = 0;
};

// The blocks of one page; the lines live as long as the object.
class page_lines {
public:
    page_lines() : box_(0, 0, 612, 792), state_(72, 72, &box_, 0, true) { state_.setFont(nullptr, kSize); }

    // A new block of rotation rot holding the lines in this order.
    pdfr::TextBlock* block(const std::vector<line_spec>& specs, int rot = 0)
    {
        auto owned = std::make_unique<pdfr::TextBlock>(nullptr, rot);
        pdfr::TextBlock* blk = owned.get();
        pdfr::TextLine* last = nullptr;
        for (const line_spec& spec : specs) {
            pdfr::TextLine* line = make_line(blk, spec, rot);
            (last == nullptr ? blk->lines : last->next) = line;
            last = line;
            ++blk->nLines;
        }
        blk->curLine = last;
        blocks_.push_back(std::move(owned));
        return blk;
    }

    // A loose line (in a block of its own).
    pdfr::TextLine* line(const line_spec& spec) { return block({spec})->lines; }

    std::vector<pdfr::TextBlock*> blocks() const
    {
        std::vector<pdfr::TextBlock*> out;
        for (const auto& blk : blocks_)
            out.push_back(blk.get());
        return out;
    }

    // Regions of all blocks made so far, with these ruled tables.
    std::unique_ptr<pdfr::PageRegionsBuilding> build(const std::vector<pdfr::reg_item>& tables = {}) const
    {
        const auto all = blocks();
        return std::make_unique<pdfr::PageRegionsBuilding>(all.data(), static_cast<int>(all.size()), &tables);
    }

private:
    pdfr::TextLine* make_line(pdfr::TextBlock* blk, const line_spec& spec, int rot)
    {
        auto word = std::make_unique<pdfr::TextWord>(&state_, rot, spec.x0, spec.base, 0, nullptr, spec.size);
        word->xMin = spec.x0;
        word->xMax = spec.x1;
        word->yMin = spec.base - kAscent * spec.size;
        word->yMax = spec.base + kDescent * spec.size;
        word->base = spec.base;
        word->text.assign(static_cast<std::size_t>(spec.chars), 'x');
        word->edge.assign(static_cast<std::size_t>(spec.chars) + 1, spec.x0);
        word->len = spec.chars;
        word->size = spec.chars;
        word->cellId = spec.cellId;
        word->groupMark = spec.groupMark;

        auto* line = new pdfr::TextLine(blk, rot, spec.base);
        line->xMin = word->xMin;
        line->xMax = word->xMax;
        line->yMin = word->yMin;
        line->yMax = word->yMax;
        line->len = spec.chars;
        line->cellId = spec.cellId;
        line->groupMark = spec.groupMark;
        line->words = line->lastWord = word.release();
        return line;
    }

    PDFRectangle box_;
    GfxState state_;
    std::vector<std::unique_ptr<pdfr::TextBlock>> blocks_;
};

// A ruled table numbered `number` of rows x columns equal cells over the
// box, border width in points.
inline pdfr::reg_item ruled_table(int number, int rows, int columns, double x_min, double x_max, double y_min,
                                  double y_max, double border_width = 0.5)
{
    pdfr::reg_item table;
    table.number = number;
    table.row_edges = rows + 1;
    table.column_edges = columns + 1;
    table.x_min = x_min;
    table.x_max = x_max;
    table.y_min = y_min;
    table.y_max = y_max;
    table.border_width = border_width;
    const double width = (x_max - x_min) / columns;
    const double height = (y_max - y_min) / rows;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            table.cells.push_back(
                {x_min + c * width, x_min + (c + 1) * width, y_min + r * height, y_min + (r + 1) * height});
    return table;
}

// The lines of one cell each of a table made by ruled_table: the text of
// cell (r, c) sits inside it with a margin, baseline 3 points above the
// cell's bottom.
inline std::vector<line_spec> cell_lines(const pdfr::reg_item& table, int rows, int columns)
{
    std::vector<line_spec> out;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const pdfr::reg_cell& cell = table.cells[static_cast<std::size_t>(r * columns + c)];
            line_spec spec;
            spec.x0 = cell.x_min + 3;
            spec.x1 = cell.x_max - 3;
            spec.base = cell.y_max - 3;
            spec.chars = 5;
            spec.cellId = table.number * 10000 + r * columns + c;
            out.push_back(spec);
        }
    return out;
}

// A paragraph: `count` lines from baseline `base` down, kLineStep apart.
inline std::vector<line_spec> paragraph(double x0, double x1, double base, int count, int chars = 40)
{
    std::vector<line_spec> out;
    for (int i = 0; i < count; ++i)
        out.push_back({.x0 = x0, .x1 = x1, .base = base + i * kLineStep, .chars = chars});
    return out;
}

}  // namespace regions_test
