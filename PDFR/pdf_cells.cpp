/*
 * Turns the lines of a text region into numbered cells and walks them, and splits a column's lines
 * into runs and visual lines. Cell numbers come from a ruled table's cell ids when the region has
 * rules and every line names a cell of one known table, otherwise from the order of the lines
 * across the region's columns. walk_grid maps each cell's box onto a ColumnGrid and hands empty
 * ruled cells and text cells to the caller's callbacks in cell order. walk_column interleaves a
 * column's lines with its nested regions by height, and visual_lines groups sorted lines that
 * share a visual line.
 */
#include "pdf_cells.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace pdfr {

namespace {

// Cell numbers of a ruled table; empty when the lines do not name one
// table's existing cells.
std::vector<cell_line> ruled_cells(std::vector<TextLine*>& lines, const std::vector<reg_item>& tables,
                                   const reg_item*& table)
{
    table = nullptr;
    sort_lines(lines, &TextLine::cmpCellYX);
    // The table is named by the first line after the sort; a number of 0 matches no table, so the
    // region is numbered by places.
    const int number = cell_id::table_of(std::abs(lines.front()->cellId));
    for (const reg_item& item : tables)
        if (item.number == number && number != 0)
            table = &item;
    if (table == nullptr)
        return {};
    std::vector<cell_line> cells;
    for (TextLine* line : lines) {
        // The index is the line's place among the table's cells, counted from
        // cell_id::make(number, 0).
        const int index = std::abs(line->cellId) - cell_id::make(number, 0);
        // A line of another table, or past this one's cells, leaves the
        // region to the numbering by places.
        if (index < 0 || index >= static_cast<int>(table->cells.size())) {
            table = nullptr;
            return {};
        }
        cells.push_back({line, index});
    }
    return cells;
}

std::vector<cell_line> placed_cells(const TextRegion& region, std::vector<TextLine*>& lines)
{
    // rowOffset here holds the column the line came from (set by region_cell_lines), so d is how
    // many columns the line moves from the previous one.
    sort_lines(lines, &TextLine::cmpYX);
    std::vector<cell_line> cells;
    int counter = 0;
    const TextLine* previous = nullptr;
    for (TextLine* line : lines) {
        // The first line starts at its own column. A move back ends the row: with 3 columns, a
        // line in column 0 after one in column 2 gives d = -2 and the counter grows by 1, to the
        // next row's column 0. A move right adds the columns skipped; in the same column, a yMax
        // more than kRowStepFactor font sizes away starts the next row, and a closer one shares
        // the cell.
        const int d = line->rowOffset - (previous != nullptr ? previous->rowOffset : 0);
        if (d < 0)
            counter += region.nColumns + d;
        else if (d > 0)
            counter += d;
        else if (previous != nullptr &&
                 std::fabs(line->yMax - previous->yMax) > kRowStepFactor * line->getAvgFontSize())
            counter += region.nColumns;
        cells.push_back({line, counter});
        previous = line;
    }
    return cells;
}

}  // namespace

void sort_lines(std::vector<TextLine*>& lines, int (*cmp)(const TextLine*, const TextLine*))
{
    // stable_sort keeps lines that compare equal in the order they came, which region_cell_lines
    // builds column by column.
    std::stable_sort(lines.begin(), lines.end(), [cmp](const TextLine* a, const TextLine* b) { return cmp(a, b) < 0; });
}

std::vector<cell_line> region_cell_lines(const TextRegion& region, const std::vector<reg_item>& tables,
                                         const reg_item*& table)
{
    table = nullptr;
    std::vector<TextLine*> lines;
    for (std::size_t c = 0; c < region.columns.size(); ++c) {
        for (TextLine* line : region.columns[c]->lines) {
            // Overwrites every line's rowOffset with the index of its column; placed_cells,
            // region_column_box and cell_run_end read it so.
            line->rowOffset = static_cast<int>(c);
            lines.push_back(line);
        }
    }
    if (lines.empty())
        return {};
    std::vector<cell_line> cells;
    // Only a region with rules tries the table's cell ids; ruled_cells clears table when they do
    // not fit, and the lines are then numbered by places.
    if (region.ruleWidth20 != 0)
        cells = ruled_cells(lines, tables, table);
    if (table == nullptr)
        cells = placed_cells(region, lines);
    return cells;
}

void region_column_box(const TextRegion& region, const TextLine& line, double& x_min, double& x_max)
{
    // A rowOffset outside the region's columns falls back to the line's own box.
    const auto k = static_cast<std::size_t>(line.rowOffset);
    if (line.rowOffset >= 0 && k < region.columns.size()) {
        x_min = region.columns[k]->xMin;
        x_max = region.columns[k]->xMax;
    } else {
        x_min = line.xMin;
        x_max = line.xMax;
    }
}

column_span grid_span(const ColumnGrid& grid, double x_min, double x_max, int previous_end, bool past_first)
{
    // Past the first cell, a cell wider than one grid column gives up its first column when the
    // row's previous cell ended in it or beyond: previous_end 2 and span 2..4 give 3..4; a
    // one-column span keeps it.
    column_span span{grid.findColumnStart(x_min), grid.findColumnEnd(x_max)};
    if (past_first && previous_end >= 0 && previous_end >= span.start && span.end > span.start)
        ++span.start;
    return span;
}

double grid_column_overlap(const ColumnGrid& grid, int column, double x_min, double x_max)
{
    const auto k = static_cast<std::size_t>(column);
    // A column outside the grid counts as fully covered, so cell_run_end keeps it in the span.
    if (column < 0 || column >= grid.count || k + 1 >= grid.edges.size())
        return 1;
    const double left = grid.edges[k];
    const double right = grid.edges[k + 1];
    return interval_overlap(left, right, x_min, x_max);
}

std::size_t cell_run_end(const TextRegion& region, const ColumnGrid& grid, const std::vector<cell_line>& cells,
                         std::size_t i, double x_min, double x_max, column_span& span)
{
    // Lines with the same cell index follow each other and all join the cell; nColumns of 0 is
    // taken as 1.
    const int index = cells[i].index;
    const int column = index % std::max(region.nColumns, 1);
    std::size_t j = i + 1;
    while (j < cells.size() && cells[j].index == index)
        ++j;
    while (j < cells.size()) {
        const TextLine& next = *cells[j].line;
        const auto k = static_cast<std::size_t>(next.rowOffset);
        // The next cell's line ends the run when its column is not right of this cell's column or
        // is not one of the region's columns, or when its column begins past the span's last grid
        // column.
        if (next.rowOffset <= column || k >= region.columns.size())
            break;
        const TextColumn& host = *region.columns[k];
        if (grid.findColumnStart(host.xMin) > span.end)
            break;
        // A narrow column to the right gives its line to this cell and the search goes on; the
        // first wide one stops it, first dropping the span's last grid column when the box covers
        // less than kLastColumnOverlap of it, leaving that column to the neighbour.
        if (host.xMax - host.xMin < kNarrowColumn) {
            ++j;
            continue;
        }
        if (span.end > span.start && grid_column_overlap(grid, span.end, x_min, x_max) < kLastColumnOverlap)
            --span.end;
        break;
    }
    return j;
}

int walk_grid(const TextRegion& region, ColumnGrid& grid, const std::vector<reg_item>& tables,
              const std::function<void(const grid_cell&)>& on_empty,
              const std::function<void(const grid_cell&)>& on_cell, bool empty_cells_clear_from_start)
{
    const reg_item* table = nullptr;
    const std::vector<cell_line> cells = region_cell_lines(region, tables, table);
    // At least 1, so row and column follow from any cell index by division and remainder.
    const int columns = std::max(region.nColumns, 1);

    int last = -1;           // the cell written last
    int previous_end = -1;   // the grid column where the row's previous cell ended
    int text_row = -1;       // the lowest row of a text cell so far
    int bottom = 0;          // the lowest row used, empty cells included

    // An empty ruled cell may not start in the grid column where the cell
    // before it in its row ended: once the walk is past its first text
    // cell, or from the start.
    std::size_t i = 0;
    // Reports one ruled cell without text; called only when a table was found, since the box comes
    // from table->cells. A cell at the start of a row (index divisible by columns) has no previous
    // end.
    auto empty_cell = [&](int e, bool after_text) {
        grid_cell cell;
        cell.index = e;
        cell.row = e / columns;
        cell.box = &table->cells[static_cast<std::size_t>(e)];
        cell.span = grid_span(grid, cell.box->x_min, cell.box->x_max, e % columns == 0 ? -1 : previous_end,
                              i > 0 || empty_cells_clear_from_start);
        cell.after_text = after_text;
        previous_end = cell.span.end;
        bottom = std::max(bottom, cell.row);
        on_empty(cell);
    };

    while (i < cells.size()) {
        grid_cell cell;
        cell.index = cells[i].index;
        cell.row = cell.index / columns;
        // Every ruled cell between the last written one and this one is reported empty first, so
        // on_empty and on_cell come in cell-index order.
        if (table != nullptr)
            for (int e = last + 1; e < cell.index; ++e)
                empty_cell(e, false);
        // The first text cell of a lower row starts without a previous end, so its span keeps its
        // first column.
        if (cell.row > text_row) {
            text_row = cell.row;
            previous_end = -1;
        }

        double x_min = 0;
        double x_max = 0;
        if (table != nullptr) {
            cell.box = &table->cells[static_cast<std::size_t>(cell.index)];
            x_min = cell.box->x_min;
            x_max = cell.box->x_max;
        } else {
            region_column_box(region, *cells[i].line, x_min, x_max);
        }
        cell.span = grid_span(grid, x_min, x_max, previous_end, i > 0);
        const std::size_t j = cell_run_end(region, grid, cells, i, x_min, x_max, cell.span);
        // Marks the grid column where a text cell begins; a start outside grid.used is not marked.
        if (cell.span.start >= 0 && static_cast<std::size_t>(cell.span.start) < grid.used.size())
            grid.used[static_cast<std::size_t>(cell.span.start)] = 1;
        for (std::size_t k = i; k < j; ++k)
            cell.lines.push_back(cells[k].line);
        bottom = std::max(bottom, cell.row);
        on_cell(cell);

        last = cell.index;
        previous_end = cell.span.end;
        i = j;
    }

    // Ruled cells after the last text cell are reported with after_text set.
    if (table != nullptr)
        for (int e = last + 1; e < static_cast<int>(table->cells.size()); ++e)
            empty_cell(e, true);
    // The number of rows: cells in rows 0 to 2 give 3; a region without lines calls nothing and
    // gives 1.
    return bottom + 1;
}

void walk_column(const TextRegion& region, const TextColumn& column,
                 const std::function<void(std::vector<TextLine*>& run)>& on_lines,
                 const std::function<void(const TextRegion& nested)>& on_region)
{
    const std::vector<TextLine*>& lines = column.lines;
    const auto& nested = column.regions;
    // In a top-level region (no parent columns) the first run stops at the top of the first nested
    // region; otherwise it may take every line down to the column's bottom before any nested
    // region.
    double limit = column.yMax;
    if (region.parentColumns == 0 && !nested.empty())
        limit = nested.front()->yMin;

    std::size_t li = 0;
    std::size_t ni = 0;
    while (li < lines.size() || ni < nested.size()) {
        const std::size_t li_before = li;
        const std::size_t ni_before = ni;
        std::vector<TextLine*> run;
        // Lines are taken in the order the column holds them, up to the first whose baseline lies
        // below the limit.
        while (li < lines.size() && lines[li]->base <= limit)
            run.push_back(lines[li++]);
        sort_lines(run, &TextLine::cmpYX);
        on_lines(run);

        // A nested region is written after the lines above its top; the limit then moves to the
        // next region's top or, after the last, to the column's bottom. on_lines may get an empty
        // run.
        if (ni < nested.size() && limit - kLimitSlack < column.yMax) {
            on_region(*nested[ni]);
            ++ni;
            limit = ni < nested.size() ? nested[ni]->yMin : column.yMax;
        }
        if (li == li_before && ni == ni_before) {
            // Nothing fits the limit any more (lines below the column's
            // box): the rest is written as it stands, so no text is lost.
            run.assign(lines.begin() + static_cast<std::ptrdiff_t>(li), lines.end());
            li = lines.size();
            sort_lines(run, &TextLine::cmpYX);
            on_lines(run);
            for (; ni < nested.size(); ++ni)
                on_region(*nested[ni]);
        }
    }
}

namespace {

bool skipped_line(const TextLine& line)
{
    // A line with no words, or a single character narrower than kTinyCharWidth, does not begin a
    // visual line, though visual_line_end may still take it into the one before.
    return line.words == nullptr || line.len <= 0 || (line.len == 1 && line.xMax - line.xMin < kTinyCharWidth);
}

std::size_t visual_line_end(const std::vector<TextLine*>& lines, std::size_t first, double font_size)
{
    const TextLine& line = *lines[first];
    std::size_t k = first + 1;
    while (k < lines.size()) {
        const TextLine& candidate = *lines[k];
        // Each candidate is compared with the first line of the visual line, not with the line
        // before it.
        const double overlap = interval_overlap(line.xMin, line.xMax, candidate.xMin, candidate.xMax);
        const double vertical = interval_overlap(line.yMin, line.yMax, candidate.yMin, candidate.yMax);
        const double base_gap = std::fabs(candidate.base - line.base);
        // A candidate without an average font size is measured with the caller's font_size.
        double size = candidate.getAvgFontSize();
        if (size == 0)
            size = font_size;
        // Side by side: little horizontal overlap, starting right of the first line, with
        // baselines within kSideBySideBase font sizes or boxes overlapping enough in height.
        const bool side_by_side = overlap < kSideBySideOverlap && candidate.xMin > line.xMin &&
                                  (base_gap < kSideBySideBase * size || vertical > kSideBySideVertical);
        const bool same_line = base_gap < kSameBase || vertical > kSameVertical;
        if (!side_by_side && !same_line)
            break;
        ++k;
    }
    return k;
}

}  // namespace

std::vector<visual_line> visual_lines(const std::vector<TextLine*>& lines, double font_size)
{
    std::vector<visual_line> out;
    std::size_t k = 0;
    while (k < lines.size()) {
        const std::size_t first = k;
        if (skipped_line(*lines[first])) {
            ++k;
            continue;
        }
        k = visual_line_end(lines, first, font_size);
        // Each visual line is the half-open range first..k of indices into lines.
        out.push_back({first, k});
    }
    return out;
}

}  // namespace pdfr
