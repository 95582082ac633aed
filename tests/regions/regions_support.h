// Hand-made pages for the region tests: lines of one word each, with a
// given box, baseline, size and character count, in blocks; and ruled
// tables cut into equal cells.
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

// What a made line looks like.
struct line_desc {
    double x0 = 0;  // box, points
    double x1 = 0;
    double base = 0;
    int chars = 20;
    double size = kSize;
    int cellId = 0;
    int groupMark = 0;
};

// The blocks of one page, without a TextPage: the words, lines and
// blocks live in the object's own arena, as long as the object.
class page_lines {
public:
    // The words are made in a context of the shared profile without rules
    // or width measurer.
    page_lines() : box_(0, 0, 612, 792), state_(72, 72, &box_, 0, true), context_(pdfr::shared_layout_profile())
    {
        state_.setFont(nullptr, kSize);
    }

    // A new block of rotation rot holding the lines in this order.
    pdfr::TextBlock* block(const std::vector<line_desc>& descs, int rot = 0)
    {
        pdfr::TextBlock* blk = records_.make<pdfr::TextBlock>(nullptr, rot);
        pdfr::TextLine* last = nullptr;
        for (const line_desc& desc : descs) {
            pdfr::TextLine* line = make_line(blk, desc, rot);
            (last == nullptr ? blk->lines : last->next) = line;
            last = line;
            ++blk->nLines;
        }
        blk->curLine = last;
        blocks_.push_back(blk);
        return blk;
    }

    // A loose line (in a block of its own).
    pdfr::TextLine* line(const line_desc& desc) { return block({desc})->lines; }

    std::vector<pdfr::TextBlock*> blocks() const { return blocks_; }

    // Regions of all blocks made so far, with these ruled tables, by the
    // profile's rules.
    std::unique_ptr<pdfr::PageRegionsBuilding> build(
        const std::vector<pdfr::reg_item>& tables = {},
        const pdfr::layout_profile& profile = pdfr::shared_layout_profile()) const
    {
        return std::make_unique<pdfr::PageRegionsBuilding>(blocks_.data(), static_cast<int>(blocks_.size()), &tables,
                                                           profile);
    }

private:
    pdfr::TextLine* make_line(pdfr::TextBlock* blk, const line_desc& desc, int rot)
    {
        pdfr::TextWord* word =
            records_.make<pdfr::TextWord>(&state_, rot, desc.x0, desc.base, 0, nullptr, desc.size, context_);
        word->xMin = desc.x0;
        word->xMax = desc.x1;
        word->yMin = desc.base - kAscent * desc.size;
        word->yMax = desc.base + kDescent * desc.size;
        word->base = desc.base;
        word->text.assign(static_cast<std::size_t>(desc.chars), 'x');
        word->edge.assign(static_cast<std::size_t>(desc.chars) + 1, desc.x0);
        word->len = desc.chars;
        word->size = desc.chars;
        word->cellId = desc.cellId;
        word->groupMark = desc.groupMark;

        pdfr::TextLine* line = records_.make<pdfr::TextLine>(blk, rot, desc.base);
        line->xMin = word->xMin;
        line->xMax = word->xMax;
        line->yMin = word->yMin;
        line->yMax = word->yMax;
        line->len = desc.chars;
        line->cellId = desc.cellId;
        line->groupMark = desc.groupMark;
        line->words = line->lastWord = word;
        return line;
    }

    PDFRectangle box_;
    GfxState state_;
    const pdfr::page_context context_;
    pdfr::TextArena records_;
    std::vector<pdfr::TextBlock*> blocks_;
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
inline std::vector<line_desc> cell_lines(const pdfr::reg_item& table, int rows, int columns)
{
    std::vector<line_desc> out;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const pdfr::reg_cell& cell = table.cells[static_cast<std::size_t>(r * columns + c)];
            line_desc desc;
            desc.x0 = cell.x_min + 3;
            desc.x1 = cell.x_max - 3;
            desc.base = cell.y_max - 3;
            desc.chars = 5;
            desc.cellId = pdfr::cell_id::make(table.number, r * columns + c);
            out.push_back(desc);
        }
    return out;
}

// A paragraph: `count` lines from baseline `base` down, kLineStep apart.
inline std::vector<line_desc> paragraph(double x0, double x1, double base, int count, int chars = 40)
{
    std::vector<line_desc> out;
    for (int i = 0; i < count; ++i)
        out.push_back({.x0 = x0, .x1 = x1, .base = base + i * kLineStep, .chars = chars});
    return out;
}

}  // namespace regions_test
