#include "pdf_cells.h"
#include "pdf_heads.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <map>
#include <set>
#include <span>

namespace pdfr {

namespace {

// Cell numbers of a ruled table; empty when the lines do not name one
// table's existing cells.
std::vector<cell_line> ruled_cells(std::vector<TextLine*>& lines, const std::vector<reg_item>& tables,
                                   const reg_item*& table)
{
    table = nullptr;
    sort_lines(lines, &TextLine::cmpCellYX);
    const int number = cell_id::table_of(std::abs(lines.front()->cellId));
    for (const reg_item& item : tables)
        if (item.number == number && number != 0)
            table = &item;
    if (table == nullptr)
        return {};
    std::vector<cell_line> cells;
    for (TextLine* line : lines) {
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

// Header cells of stacked lines. The rows of a region are its lines'
// baselines (a step of more than kRowStepFactor x the size starts a row);
// a body row has lines in two columns or more, the body's row step is the
// median step between neighbouring body rows, and the body starts at the
// first body row whose next row lies kStackStepRatio x that step below it
// or more. Above it, a column's lines that follow each other closer than
// that, each alone on its row but the first, are one header cell; its last
// line may be the body's first row when no full row lies right above the
// body (the header's last baseline, the other header words on it):
//
//     Name     Percent        stacked: one cell "Percent who borrowed"
//              who
//              borrowed
//     Ames     12.5           the body
//     Brook    7.0
//
// The result maps each line of such a stack but one to the line that
// stands for the cell in the walk: the line on the row that most other
// columns share (the other header words' baseline), the first of them on
// a tie.
constexpr double kStackStepRatio = 0.9;
// Steps between body rows needed to know the body's row step: a label
// over a block of two rows (a section's name above its one or two lines)
// has too few to tell a header from the body.
constexpr std::size_t kMinBodySteps = 2;

double base_size(const TextLine& line)
{
    const double size = line.getAvgFontSize();
    return size > 0 ? size : kNoSizeLine;
}

// The rows of a region's lines by their baselines, the columns each row
// fills, and the body's row step (0 when there are fewer than
// kMinBodySteps steps between body rows).
struct baseline_rows {
    std::vector<TextLine*> by_base;  // the lines, top to bottom
    std::map<const TextLine*, std::size_t> row_of;
    std::vector<double> base;              // the row's first line's baseline
    std::vector<std::size_t> first;        // the row's first line in by_base
    std::vector<std::vector<int>> columns;  // the region columns of its lines
    double body_step = 0;

    bool body_row(std::size_t r) const { return r < columns.size() && columns[r].size() >= 2; }
    // The lines of row r, top to bottom.
    std::span<TextLine* const> lines_of(std::size_t r) const
    {
        const std::size_t end = r + 1 < first.size() ? first[r + 1] : by_base.size();
        return {by_base.data() + first[r], end - first[r]};
    }
};

baseline_rows rows_of(const std::vector<TextLine*>& lines)
{
    baseline_rows rows;
    rows.by_base = lines;
    std::stable_sort(rows.by_base.begin(), rows.by_base.end(),
                     [](const TextLine* a, const TextLine* b) { return a->base < b->base; });
    for (std::size_t k = 0; k < rows.by_base.size(); ++k) {
        TextLine* line = rows.by_base[k];
        if (rows.base.empty() || line->base - rows.base.back() > kRowStepFactor * base_size(*line)) {
            rows.base.push_back(line->base);
            rows.first.push_back(k);
            rows.columns.emplace_back();
        }
        rows.row_of[line] = rows.base.size() - 1;
        std::vector<int>& columns = rows.columns.back();
        if (std::find(columns.begin(), columns.end(), line->rowOffset) == columns.end())
            columns.push_back(line->rowOffset);
    }
    std::vector<double> steps;
    for (std::size_t r = 0; r + 1 < rows.base.size(); ++r)
        if (rows.body_row(r) && rows.body_row(r + 1))
            steps.push_back(rows.base[r + 1] - rows.base[r]);
    // A body whose every row wraps its label (a line of one column under
    // each row) has no two body rows next to each other: the step then
    // runs from one body row to the next over those lines.
    if (steps.size() < kMinBodySteps) {
        steps.clear();
        std::size_t previous = rows.base.size();
        for (std::size_t r = 0; r < rows.base.size(); ++r) {
            if (!rows.body_row(r))
                continue;
            if (previous < r)
                steps.push_back(rows.base[r] - rows.base[previous]);
            previous = r;
        }
    }
    if (steps.size() >= kMinBodySteps) {
        std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2), steps.end());
        rows.body_step = steps[steps.size() / 2];
    }
    return rows;
}

// A group heading: a line alone on its row, centred (within
// kGroupCentreSlack x its size) over a run of two lines or more of the
// next row, side by side, while it lines up with none of that row's lines
// by an edge or by its centre (within kGroupEdgeSlack points, as the lines
// of one header cell line up). It heads the run's columns: it is no line
// of the stack of the heading under it, and its cell spans the run.
//
//                 Animals               centred over Cats .. Fish
//     Owner    Cats    Dogs    Fish     "Dogs" stays one line
//     Ames        1       2       0
constexpr double kGroupCentreSlack = 1.0;
constexpr double kGroupEdgeSlack = 0.5;

struct group_run {
    std::vector<const TextLine*> lines;  // left to right
    double x_min = 0;
    double x_max = -1;
};

group_run headed_group(const baseline_rows& rows, const TextLine& heading)
{
    group_run found;
    const std::size_t row = rows.row_of.at(&heading) + 1;
    if (row >= rows.base.size() || rows.columns[row - 1].size() != 1)
        return found;
    const std::span<TextLine* const> row_lines = rows.lines_of(row);
    std::vector<const TextLine*> next(row_lines.begin(), row_lines.end());
    const double centre = (heading.xMin + heading.xMax) / 2;
    for (const TextLine* line : next)
        if (std::fabs(heading.xMin - line->xMin) <= kGroupEdgeSlack ||
            std::fabs(heading.xMax - line->xMax) <= kGroupEdgeSlack ||
            std::fabs(centre - (line->xMin + line->xMax) / 2) <= kGroupEdgeSlack)
            return found;
    std::sort(next.begin(), next.end(), [](const TextLine* a, const TextLine* b) { return a->xMin < b->xMin; });
    const double slack = kGroupCentreSlack * base_size(heading);
    for (std::size_t length = 2; length <= next.size(); ++length)
        for (std::size_t first = 0; first + length <= next.size(); ++first) {
            const TextLine& left = *next[first];
            const TextLine& right = *next[first + length - 1];
            if (left.xMax <= right.xMin && std::fabs((left.xMin + right.xMax) / 2 - centre) <= slack) {
                found.lines.assign(next.begin() + static_cast<std::ptrdiff_t>(first),
                                   next.begin() + static_cast<std::ptrdiff_t>(first + length));
                found.x_min = left.xMin;
                found.x_max = right.xMax;
                return found;
            }
        }
    return found;
}

bool heads_a_group(const baseline_rows& rows, const TextLine& heading, const TextLine& under)
{
    const group_run run = headed_group(rows, heading);
    return std::find(run.lines.begin(), run.lines.end(), &under) != run.lines.end();
}

// How a line reads on from the line above it (with the wrapped body
// cells, below).
bool starts_lowercase(const TextLine& line);
bool ends_open(const TextLine& line);

std::map<const TextLine*, TextLine*> header_stacks(const baseline_rows& rows)
{
    const std::vector<TextLine*>& by_base = rows.by_base;
    const auto& row_base = rows.base;
    const auto& row_columns = rows.columns;
    const auto row_of = [&rows](const TextLine* line) { return rows.row_of.at(line); };
    const auto body_row = [&rows](std::size_t r) { return rows.body_row(r); };
    std::map<const TextLine*, TextLine*> stacked;
    if (rows.body_step <= 0)
        return stacked;
    const double close = kStackStepRatio * rows.body_step;
    std::size_t first_body = 0;
    while (first_body + 1 < row_base.size() &&
           !(body_row(first_body) && row_base[first_body + 1] - row_base[first_body] >= close))
        ++first_body;
    if (first_body == 0 || first_body + 1 >= row_base.size())
        return stacked;

    const bool header_full = body_row(first_body - 1);

    // Per column, top to bottom: a line above the body joins the line below
    // it to its stack when that line follows closely.
    std::map<int, std::vector<TextLine*>> columns;
    for (TextLine* line : by_base)
        columns[line->rowOffset].push_back(line);
    for (auto& [column, column_lines] : columns) {
        std::vector<TextLine*> stack;
        const auto close_stack = [&]() {
            if (stack.size() >= 2) {
                TextLine* stands = stack.front();
                for (TextLine* line : stack)
                    if (row_columns[row_of(line)].size() > row_columns[row_of(stands)].size())
                        stands = line;
                for (TextLine* line : stack)
                    if (line != stands)
                        stacked[line] = stands;
            }
            stack.clear();
        };
        for (TextLine* line : column_lines) {
            if (!stack.empty()) {
                const TextLine* above = stack.back();
                // A line on a row of other columns' lines continues no
                // stack: a group label over the header row stays apart.
                const std::size_t row = row_of(line);
                const bool alone = row_columns[row].size() == 1 || (row == first_body && !header_full);
                // In the region's first column, the row labels' column, a
                // line continues the header cell above it only when it
                // reads as a continuation: a label alone on its row above
                // the header ("Northern region" over "Item") is a row of
                // its own, while "Name of" over "owner" is one cell. A
                // group heading is no line of the heading under it.
                const bool reads_on = column != 0 || starts_lowercase(*line) || ends_open(*above);
                const bool follows = row_of(above) < first_body && row > row_of(above) && alone &&
                                     line->base - above->base < close && reads_on &&
                                     !(stack.size() == 1 && heads_a_group(rows, *above, *line));
                if (!follows)
                    close_stack();
            }
            // The body's first row ends a stack only under rows of one
            // column (the stack alone above it): under a full header row it
            // is the body's.
            if (row_of(line) > first_body || (row_of(line) == first_body && header_full))
                break;
            stack.push_back(line);
        }
        close_stack();
    }
    return stacked;
}

// A body cell's wrapped line. A line under a cell of a body row, in the
// same column, alone on its row and closer to the line above it than
// kStackStepRatio x the body's row step, continues that cell when it reads
// as a continuation: it starts with a lowercase letter, or the line above
// ends with a hyphen or a comma. A row of a label alone ("Citrus", "TOTAL")
// starts with a capital or a figure and stays a row of its own, and so
// does any line a full row step lower.
//
//     Apples from         7     1.5
//       the north                      continues "Apples from"
//     Pears              12    20.0
bool starts_lowercase(const TextLine& line)
{
    if (line.len <= 0 || line.text.empty())
        return false;
    const Unicode u = line.text.front();
    return (u >= 'a' && u <= 'z') || (u >= 0xDF && u <= 0xFF && u != 0xF7);
}

bool ends_open(const TextLine& line)
{
    int end = std::min(line.len, static_cast<int>(line.text.size()));
    while (end > 0 && line.text[static_cast<std::size_t>(end - 1)] == ' ')
        --end;
    if (end == 0)
        return false;
    const Unicode u = line.text[static_cast<std::size_t>(end - 1)];
    return u == '-' || u == ',';
}

// A row label wrapped over two lines whose row's amounts are set between
// its baselines: the label's lines each alone on their rows, the row
// between them holding lines of other columns only, its baseline halfway
// (within kCentredSlack x the size), the label's lines at most
// kCentredLabelStep x the size apart. The second line continues the label
// when it reads as a continuation, as below.
//
//     Fresh pears and
//                           12     20.0     halfway between
//     dried figs                            continues "Fresh pears and"
constexpr double kCentredSlack = 0.15;
constexpr double kCentredLabelStep = 1.6;

bool amounts_between(const baseline_rows& rows, const TextLine& above, const TextLine& line)
{
    const std::size_t first = rows.row_of.at(&above);
    const std::size_t last = rows.row_of.at(&line);
    const double size = base_size(line);
    if (last != first + 2 || rows.columns[first].size() != 1 || rows.columns[last].size() != 1 ||
        line.base - above.base > kCentredLabelStep * size)
        return false;
    const std::vector<int>& between = rows.columns[first + 1];
    return std::find(between.begin(), between.end(), line.rowOffset) == between.end() &&
           std::fabs(rows.base[first + 1] - (above.base + line.base) / 2) <= kCentredSlack * size;
}

bool continues_cell(const baseline_rows& rows, const TextLine& above, const TextLine& line,
                    std::size_t cell_row)
{
    if (amounts_between(rows, above, line))
        return starts_lowercase(line) || ends_open(above);
    if (rows.body_step <= 0 || !rows.body_row(cell_row))
        return false;
    const std::size_t row = rows.row_of.at(&line);
    const double step = line.base - above.base;
    return rows.columns[row].size() == 1 && step > kRowStepFactor * base_size(line) &&
           step < kStackStepRatio * rows.body_step && (starts_lowercase(line) || ends_open(above));
}

// A row label centred between two rows of other columns: a row of counts
// and the row of their shares under it. The label stands alone on its
// baseline, halfway (within kCentredSlack x its size) between the rows
// above and below, whose lines all lie in columns right of its own, less
// than kRowLineStep x its size under the row above, and the row above stands
// apart from the row before it (kPairApart x that half step or more), so
// that it starts the pair. The label goes with the row above: the walk
// takes it first in that row.
//
//                   120      14        counts
//     North                            label, halfway
//                (40.0)   (4.7)        shares: a row of their own
constexpr double kPairApart = 1.5;

bool label_beside_pair(const baseline_rows& rows, const TextLine& line)
{
    const std::size_t r = rows.row_of.at(&line);
    if (r == 0 || r + 1 >= rows.base.size() || rows.columns[r].size() != 1)
        return false;
    // Every line of both rows lies right of the label's column.
    const auto right_of_label = [&](std::size_t k) {
        const std::vector<int>& columns = rows.columns[k];
        return std::all_of(columns.begin(), columns.end(), [&](int column) { return column > line.rowOffset; });
    };
    const double size = base_size(line);
    const double half = rows.base[r] - rows.base[r - 1];
    return right_of_label(r - 1) && right_of_label(r + 1) && half < kRowLineStep * size &&
           std::fabs(rows.base[r] - (rows.base[r - 1] + rows.base[r + 1]) / 2) <= kCentredSlack * size &&
           (r < 2 || rows.base[r - 1] - rows.base[r - 2] >= kPairApart * half);
}

std::vector<cell_line> placed_cells(const TextRegion& region, std::vector<TextLine*>& all_lines)
{
    // The walk numbers a header stack by the line that stands for it; the
    // stack's lines take its number and go together, top to bottom.
    const baseline_rows rows = rows_of(all_lines);
    const std::map<const TextLine*, TextLine*> stacked = header_stacks(rows);
    std::map<const TextLine*, std::vector<TextLine*>> stack_above;  // the other lines of a stack
    std::vector<TextLine*> lines;
    for (TextLine* line : all_lines) {
        const auto it = stacked.find(line);
        if (it == stacked.end())
            lines.push_back(line);
        else
            stack_above[it->second].push_back(line);
    }
    for (auto& [last, above] : stack_above)
        std::stable_sort(above.begin(), above.end(),
                         [](const TextLine* a, const TextLine* b) { return a->base < b->base; });

    sort_lines(lines, &TextLine::cmpYX);
    std::map<std::size_t, std::vector<TextLine*>> lifted;  // per row: the labels that go first in it
    std::set<const TextLine*> beside_pair;
    for (TextLine* line : lines)
        if (stack_above.count(line) == 0 && label_beside_pair(rows, *line)) {
            lifted[rows.row_of.at(line) - 1].push_back(line);
            beside_pair.insert(line);
        }
    if (!lifted.empty()) {
        std::vector<TextLine*> ordered;
        for (TextLine* line : lines) {
            const std::size_t row = rows.row_of.at(line);
            if (beside_pair.count(line) != 0)
                continue;
            const auto it = lifted.find(row);
            if (it != lifted.end()) {
                ordered.insert(ordered.end(), it->second.begin(), it->second.end());
                lifted.erase(it);
            }
            ordered.push_back(line);
        }
        lines = std::move(ordered);
    }
    std::vector<cell_line> cells;
    int counter = 0;
    const TextLine* previous = nullptr;
    std::map<int, const TextLine*> last_in_column;
    std::map<const TextLine*, int> index_of;
    std::map<int, std::size_t> first_row;  // per cell: the row of its first line
    for (TextLine* line : lines) {
        // A wrapped line goes right after the lines of its cell; the rows
        // go on from the line before it.
        const auto last = last_in_column.find(line->rowOffset);
        if (last != last_in_column.end() && stack_above.count(line) == 0) {
            const int index = index_of.at(last->second);
            if (continues_cell(rows, *last->second, *line, first_row.at(index))) {
                auto at = cells.end();
                while (at != cells.begin() && std::prev(at)->index != index)
                    --at;
                cells.insert(at, {line, index});
                last->second = line;
                index_of[line] = index;
                continue;
            }
        }
        counter += place_cell_step(previous, previous != nullptr ? previous->rowOffset : 0, *line, line->rowOffset,
                                   region.nColumns, line->getAvgFontSize());
        first_row.try_emplace(counter, rows.row_of.at(line));
        last_in_column[line->rowOffset] = line;
        index_of[line] = counter;
        const auto it = stack_above.find(line);
        if (it == stack_above.end()) {
            cells.push_back({line, counter});
            const group_run run = headed_group(rows, *line);
            if (!run.lines.empty()) {
                cells.back().heads_min = run.x_min;
                cells.back().heads_max = run.x_max;
            }
        } else {
            for (TextLine* above : it->second)
                if (above->base < line->base)
                    cells.push_back({above, counter});
            cells.push_back({line, counter});
            for (TextLine* below : it->second)
                if (below->base >= line->base)
                    cells.push_back({below, counter});
        }
        previous = line;
    }
    return cells;
}

}  // namespace

int place_cell_step(const TextLine* previous, int previous_column, const TextLine& line, int column, int columns,
                    double size)
{
    const int d = column - previous_column;
    if (d < 0)
        return columns + d;
    if (previous == nullptr)
        return d;
    if (d > 0)
        return line.base - previous->base > kRowLineStep * size ? columns + d : d;
    return std::fabs(line.yMax - previous->yMax) > kRowStepFactor * size ? columns : 0;
}

void sort_lines(std::vector<TextLine*>& lines, int (*cmp)(const TextLine*, const TextLine*))
{
    std::stable_sort(lines.begin(), lines.end(), [cmp](const TextLine* a, const TextLine* b) { return cmp(a, b) < 0; });
}

std::vector<cell_line> region_cell_lines(const TextRegion& region, const std::vector<reg_item>& tables,
                                         const reg_item*& table)
{
    table = nullptr;
    std::vector<TextLine*> lines;
    for (std::size_t c = 0; c < region.columns.size(); ++c) {
        for (TextLine* line : region.columns[c]->lines) {
            line->rowOffset = static_cast<int>(c);
            lines.push_back(line);
        }
    }
    if (lines.empty())
        return {};
    std::vector<cell_line> cells;
    if (region.ruleWidth20 != 0)
        cells = ruled_cells(lines, tables, table);
    if (table == nullptr)
        cells = placed_cells(region, lines);
    return cells;
}

void region_column_box(const TextRegion& region, const TextLine& line, double& x_min, double& x_max)
{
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
    column_span span{grid.findColumnStart(x_min), grid.findColumnEnd(x_max)};
    if (past_first && previous_end >= 0 && previous_end >= span.start && span.end > span.start)
        ++span.start;
    return span;
}

double grid_column_overlap(const ColumnGrid& grid, int column, double x_min, double x_max)
{
    const auto k = static_cast<std::size_t>(column);
    if (column < 0 || column >= grid.count || k + 1 >= grid.edges.size())
        return 1;
    const double left = grid.edges[k];
    const double right = grid.edges[k + 1];
    return interval_overlap(left, right, x_min, x_max);
}

std::size_t cell_run_end(const TextRegion& region, const ColumnGrid& grid, const std::vector<cell_line>& cells,
                         std::size_t i, double x_min, double x_max, column_span& span)
{
    const int index = cells[i].index;
    const int column = index % std::max(region.nColumns, 1);
    std::size_t j = i + 1;
    while (j < cells.size() && cells[j].index == index)
        ++j;
    while (j < cells.size()) {
        const TextLine& next = *cells[j].line;
        const auto k = static_cast<std::size_t>(next.rowOffset);
        if (next.rowOffset <= column || k >= region.columns.size())
            break;
        const TextColumn& host = *region.columns[k];
        if (grid.findColumnStart(host.xMin) > span.end)
            break;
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

namespace {

// The lines of one ruled row, split into the rows its cells share: a
// baseline where lines of half its cells with text or more (two at least)
// meet (within kSharedBase x their size) starts a row, when there are
// kMinSharedBaselines such
// baselines and two cells have lines on that many of them; then the other
// baselines with text a row's step apart are rows as well (add_sparse_rows).
// A line close above or below a row's baseline belongs to that row (a note
// mark); a cell's line on a baseline of its own stays with the line above
// it in that cell (a wrapped cell keeps its text in one cell). The row
// labels left of the table's frame count as one more cell, the last.
struct ruled_row_split {
    int rows = 0;  // below kMinSharedBaselines: the ruled row stays one row
    // Per sub-row, per table column and the labels last: the lines, in
    // reading order.
    std::vector<std::vector<std::vector<const TextLine*>>> lines;
};

double line_size(const TextLine& line)
{
    const double size = line.getAvgFontSize();
    return size > 0 ? size : kNoSizeLine;
}

struct placed_line {
    const TextLine* line;
    int column;
    int cluster = -1;
};

// A cell with text on few of the shared baselines is still a column of the
// rows when every line of it is on a shared baseline and its lines skip a
// shared baseline between them: a sparse column of a body, whose rows the
// other cells fill (an amount in the first and the fourth row). The lines
// of a header cell follow each other, on the shared baselines or between
// them, so they do not.
//
//     shared   cell    sparse cell          shared   cell    header cell
//     -----    101     201                  -----    Name    Percent
//     -----    102                          -----    of      who
//     -----    103                          -----    owner   borrowed
//     -----    104     204                                   (stacked)
bool is_sparse_column(const std::vector<placed_line>& lines, const std::vector<int>& row_of_cluster, int column)
{
    std::vector<int> rows;
    for (const placed_line& p : lines) {
        if (p.column != column)
            continue;
        const int row = row_of_cluster[static_cast<std::size_t>(p.cluster)];
        if (row < 0)
            return false;
        rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    return std::adjacent_find(rows.begin(), rows.end(), [](int a, int b) { return b > a + 1; }) != rows.end();
}

// Lines of a ruled row within kSharedBase x their size of one baseline.
struct base_cluster {
    double base;
    double size;
    std::vector<int> columns;  // the cells (table columns) with a line on it
};

// Once a ruled row splits at the baselines that half of its cells share,
// every other baseline with text becomes a row of its own as well when it
// lies kOwnRowStep x the rows' pitch (the smallest step between them) or
// more from the rows above and below it: the rows where only a few columns
// are filled (a column filled every second or third row). Closer ones are
// no rows: a wrapped cell's second line half a row lower, a mark set
// above or below its amount. A baseline with a line of one cell only is a
// row when that line is an amount (amount[c]): a cell's text wraps onto
// the next baseline, an amount does not.
//
//     row    1,101   1,201   1,301   1,401
//     row    2,102   2,202                    2 of 4 cells: a row too
//            more                             half a row lower: no row
//     row    3,103   3,203           3,403
//     row                            4,404    an amount alone: a row
//
// Renumbers row_of_cluster top to bottom; returns the rows.
constexpr double kOwnRowStep = 0.75;

int add_sparse_rows(const std::vector<base_cluster>& clusters, const std::vector<bool>& amount,
                    std::vector<int>& row_of_cluster)
{
    double pitch = 0;
    double previous = 0;
    bool any = false;
    for (std::size_t c = 0; c < clusters.size(); ++c) {
        if (row_of_cluster[c] < 0)
            continue;
        if (any && (pitch <= 0 || clusters[c].base - previous < pitch))
            pitch = clusters[c].base - previous;
        previous = clusters[c].base;
        any = true;
    }
    if (pitch > 0) {
        const double apart = kOwnRowStep * pitch;
        bool above = false;
        double above_base = 0;
        for (std::size_t c = 0; c < clusters.size(); ++c) {
            if (row_of_cluster[c] < 0) {
                std::size_t next = c + 1;
                while (next < clusters.size() && row_of_cluster[next] < 0)
                    ++next;
                const bool clear_above = !above || clusters[c].base - above_base >= apart;
                const bool clear_below = next >= clusters.size() || clusters[next].base - clusters[c].base >= apart;
                if (!clear_above || !clear_below || (clusters[c].columns.size() < 2 && !amount[c]))
                    continue;
                row_of_cluster[c] = 0;
            }
            above = true;
            above_base = clusters[c].base;
        }
    }
    int rows = 0;
    for (int& row : row_of_cluster)
        if (row >= 0)
            row = rows++;
    return rows;
}

// The line starts like an amount: a digit, or a sign, a currency or an
// opening bracket before one.
bool starts_amount(const TextLine& line)
{
    const int n = std::min(line.len, static_cast<int>(line.text.size()));
    for (int k = 0; k < n; ++k) {
        const Unicode c = line.text[static_cast<std::size_t>(k)];
        if (c >= '0' && c <= '9')
            return true;
        if (c != '-' && c != '+' && c != '$' && c != '(' && c != '.' && c != 0x2212 && c != 0x20AC && c != 0xA3)
            return false;
    }
    return false;
}

// The row of a baseline that is no row: the row whose baseline lies within
// kMarkReach x the larger size of the two, nearest first (a note mark set
// a little above or below its amount's baseline); -1 when none does.
constexpr double kMarkReach = 0.5;

// Points a column of text may reach past a rule of the ruled column it
// fits in (grid_walk::add_bands_of_the_table).
constexpr double kBandSlack = 3;
// A band of a ruled table lies at most this x the size of its text above
// or below the table.
constexpr double kBandGap = 1.5;

int mark_row(const std::vector<base_cluster>& clusters, const std::vector<int>& row_of_cluster, std::size_t c)
{
    int best = -1;
    double best_distance = 0;
    for (std::size_t k = 0; k < clusters.size(); ++k) {
        if (row_of_cluster[k] < 0)
            continue;
        const double distance = std::fabs(clusters[k].base - clusters[c].base);
        if (distance > kMarkReach * std::max(clusters[k].size, clusters[c].size))
            continue;
        if (best < 0 || distance < best_distance) {
            best = row_of_cluster[k];
            best_distance = distance;
        }
    }
    return best;
}

ruled_row_split split_ruled_row(const std::vector<cell_line>& cells, std::size_t first, std::size_t end,
                                int columns, const std::vector<const TextLine*>& labels)
{
    // The row labels left of the frame are one more column, the last.
    const int all_columns = columns + 1;
    std::vector<placed_line> lines;
    for (std::size_t k = first; k < end; ++k)
        lines.push_back({cells[k].line, cells[k].index % columns});
    for (const TextLine* label : labels)
        lines.push_back({label, columns});
    std::stable_sort(lines.begin(), lines.end(),
                     [](const placed_line& a, const placed_line& b) { return a.line->base < b.line->base; });

    // Baseline clusters, top to bottom; shared ones hold two cells or more.
    std::vector<base_cluster> clusters;
    for (placed_line& p : lines) {
        const double size = line_size(*p.line);
        if (clusters.empty() ||
            std::fabs(p.line->base - clusters.back().base) > kSharedBase * std::max(size, clusters.back().size))
            clusters.push_back({p.line->base, size, {}});
        base_cluster& c = clusters.back();
        c.size = std::max(c.size, size);
        if (std::find(c.columns.begin(), c.columns.end(), p.column) == c.columns.end())
            c.columns.push_back(p.column);
        p.cluster = static_cast<int>(clusters.size()) - 1;
    }
    // A baseline is shared when lines of at least half the row's cells
    // with text (and of two at least) are on it: the baselines of a header
    // whose cells centre their lines differently are not.
    std::vector<int> cells_with_text;
    for (const placed_line& p : lines)
        if (std::find(cells_with_text.begin(), cells_with_text.end(), p.column) == cells_with_text.end())
            cells_with_text.push_back(p.column);
    const std::size_t enough = std::max<std::size_t>(2, (cells_with_text.size() + 1) / 2);
    std::vector<int> row_of_cluster(clusters.size(), -1);
    std::vector<int> shared_in_column(static_cast<std::size_t>(all_columns), 0);
    int shared = 0;
    for (std::size_t c = 0; c < clusters.size(); ++c) {
        if (clusters[c].columns.size() < enough)
            continue;
        row_of_cluster[c] = shared++;
        for (const int column : clusters[c].columns)
            ++shared_in_column[static_cast<std::size_t>(column)];
    }

    // Rows need two cells with a line on kMinSharedBaselines of the shared
    // baselines: one-line cells centred beside two-line ones make three
    // shared baselines, but no cell of theirs is on three of them.
    // And every cell with text is a column of those rows, with lines on
    // half of them at least, or a sparse column of them: the cells of a
    // header of several levels, centred one way and another, are not.
    ruled_row_split split;
    const auto full_columns = std::count_if(shared_in_column.begin(), shared_in_column.end(),
                                            [](int count) { return count >= kMinSharedBaselines; });
    // A note mark a little off its amount's baseline counts on its row.
    std::vector<int> row_or_mark = row_of_cluster;
    for (std::size_t c = 0; c < clusters.size(); ++c)
        if (row_or_mark[c] < 0)
            row_or_mark[c] = mark_row(clusters, row_of_cluster, c);
    const bool every_cell_a_column = std::all_of(cells_with_text.begin(), cells_with_text.end(), [&](int column) {
        return 2 * shared_in_column[static_cast<std::size_t>(column)] >= shared ||
               is_sparse_column(lines, row_or_mark, column);
    });
    if (shared < kMinSharedBaselines || full_columns < 2 || !every_cell_a_column)
        return split;
    std::vector<bool> amount(clusters.size(), true);
    for (const placed_line& p : lines)
        if (!starts_amount(*p.line))
            amount[static_cast<std::size_t>(p.cluster)] = false;
    shared = add_sparse_rows(clusters, amount, row_of_cluster);
    split.rows = shared;
    split.lines.assign(static_cast<std::size_t>(shared),
                       std::vector<std::vector<const TextLine*>>(static_cast<std::size_t>(all_columns)));
    // The row each column's latest line went to.
    std::vector<int> last_row(static_cast<std::size_t>(all_columns), -1);
    for (const placed_line& p : lines) {
        int row = row_of_cluster[static_cast<std::size_t>(p.cluster)];
        if (row < 0)
            row = mark_row(clusters, row_of_cluster, static_cast<std::size_t>(p.cluster));
        if (row < 0) {
            row = last_row[static_cast<std::size_t>(p.column)];
            // A cell's first line on a baseline of its own: the nearest
            // shared row below, else the last one.
            for (std::size_t c = static_cast<std::size_t>(p.cluster); row < 0 && c < clusters.size(); ++c)
                row = row_of_cluster[c];
            if (row < 0)
                row = shared - 1;
        }
        last_row[static_cast<std::size_t>(p.column)] = row;
        split.lines[static_cast<std::size_t>(row)][static_cast<std::size_t>(p.column)].push_back(p.line);
    }
    // A mark set above its amount's baseline comes before it by baseline:
    // each cell's lines in reading order again.
    for (auto& row : split.lines)
        for (auto& cell : row)
            std::stable_sort(cell.begin(), cell.end(),
                             [](const TextLine* a, const TextLine* b) { return TextLine::cmpYX(a, b) < 0; });
    return split;
}

// Two of the lines lie side by side on one baseline.
bool any_side_by_side(const std::vector<const TextLine*>& lines)
{
    for (std::size_t a = 0; a < lines.size(); ++a)
        for (std::size_t b = 0; b < lines.size(); ++b) {
            if (a == b)
                continue;
            const double size = std::max(line_size(*lines[a]), line_size(*lines[b]));
            if (std::fabs(lines[a]->base - lines[b]->base) <= kSharedBase * size && lines[a]->xMax <= lines[b]->xMin)
                return true;
        }
    return false;
}

// The walk over one grid region's cells.
class grid_walk {
public:
    grid_walk(const TextRegion& region, ColumnGrid& grid, const std::vector<reg_item>& tables,
              const std::function<void(const grid_cell&)>& on_empty,
              const std::function<void(const grid_cell&)>& on_cell, bool empty_cells_clear_from_start)
        : region_(region), grid_(grid), on_empty_(on_empty), on_cell_(on_cell),
          clear_from_start_(empty_cells_clear_from_start),
          cells_(region_cell_lines(region, tables, table_)), columns_(std::max(region.nColumns, 1))
    {
        sort_labels();
        if (table_ == nullptr)
            return;
        // Where the table's own columns lie: its rules, its columns' edges
        // and the starts of the printed columns inside them.
        for (const reg_cell& box : table_->cells) {
            own_edges_.push_back(box.x_min);
            own_edges_.push_back(box.x_max);
        }
        for (const auto& column : region.columns) {
            own_edges_.push_back(column->xMin);
            own_edges_.push_back(column->xMax);
            const auto printed = grid.subcolumns.find(column.get());
            if (printed != grid.subcolumns.end())
                for (const subcolumn& part : printed->second)
                    own_edges_.push_back(part.xMin);
        }
        if (grid.regions != nullptr) {
            for (const auto& other : *grid.regions)
                if (other.get() == &region || same_ruled_columns(*other))
                    parts_.push_back(other.get());
            for (const auto& other : *grid.regions)
                add_bands_of_the_table(*other);
        }
        // The cells of a table share their rules: each once.
        std::sort(own_edges_.begin(), own_edges_.end());
        own_edges_.erase(std::unique(own_edges_.begin(), own_edges_.end()), own_edges_.end());
    }

    // The ruled parts of one printed table: the ruled regions of the page
    // whose columns are this one's (their rules within kBandSlack).
    bool same_ruled_columns(const TextRegion& other) const
    {
        if (other.ruleWidth20 == 0 || other.nColumns != region_.nColumns)
            return false;
        for (int k = 0; k < region_.nColumns; ++k) {
            const TextColumn& a = *region_.columns[static_cast<std::size_t>(k)];
            const TextColumn& b = *other.columns[static_cast<std::size_t>(k)];
            if (a.ruleMax < a.ruleMin || b.ruleMax < b.ruleMin || std::fabs(a.ruleMin - b.ruleMin) > kBandSlack ||
                std::fabs(a.ruleMax - b.ruleMax) > kBandSlack)
                return false;
        }
        return true;
    }

    // Rows of the same printed table left without rules (ruled pairs of
    // rows, and between them rows of its text with no rule around them,
    // its header above): a region without rules right above or below a
    // ruled part of the table (at most kBandGap x the size of its text
    // away) whose every column fits inside one of the table's ruled
    // columns is a band of the table, and where its columns start are the
    // table's own columns too. A cell of
    // the ruled rows then spans the grid columns of the band's text under
    // it, so each printed column reads on from one band to the next:
    //
    //     +----------+--------------+
    //     | Rent     |     5.3%     |   ruled rows: the cell 165-228
    //     +----------+--------------+   spans the band's grid columns
    //       Food          0.3%          (from 175 and from 186) too
    //     +----------+--------------+
    //     | Fuel     |    21.5%     |
    //
    // Another ruled table, or text whose columns cross the table's rules,
    // is no band of it.
    void add_bands_of_the_table(const TextRegion& other)
    {
        if (&other == &region_ || other.ruleWidth20 != 0 || other.id == TextRegion::kRotatedRegionId ||
            other.nColumns < 2)
            return;
        double size = 0;
        for (const auto& column : other.columns)
            for (const TextLine* line : column->lines)
                size = std::max(size, line_size(*line));
        const bool beside = std::any_of(parts_.begin(), parts_.end(), [&](const TextRegion* part) {
            return std::max(other.yMin - part->yMax, part->yMin - other.yMax) <= kBandGap * size;
        });
        if (!beside)
            return;
        const auto fits = [this](const TextColumn& column) {
            return std::any_of(region_.columns.begin(), region_.columns.end(), [&column](const auto& ruled) {
                return ruled->ruleMax >= ruled->ruleMin && column.xMin >= ruled->ruleMin - kBandSlack &&
                       column.xMax <= ruled->ruleMax + kBandSlack;
            });
        };
        if (!std::all_of(other.columns.begin(), other.columns.end(), [&fits](const auto& c) { return fits(*c); }))
            return;
        for (const auto& column : other.columns)
            own_edges_.push_back(column->xMin);
    }

    int run()
    {
        while (i_ < cells_.size()) {
            if (table_ != nullptr && split_row())
                continue;
            text_cell();
        }
        if (table_ != nullptr)
            for (int e = last_ + 1; e < static_cast<int>(table_->cells.size()); ++e)
                empty_cell(e, true);
        // Labels the table's rows do not hold (no table to number them by):
        // a row each below it, so that no text is lost.
        for (const auto& [ruled_row, lines] : labels_)
            for (const TextLine* line : lines)
                put_labels(ruled_row, bottom_ + 1, {line});
        return bottom_ + 1;
    }

private:
    int output_row(int index) const { return index / columns_ + extra_rows_; }

    // The region's row labels by the ruled row whose height holds their
    // baseline (the nearest row when none does).
    void sort_labels()
    {
        if (region_.rowLabels.empty())
            return;
        labels_min_ = region_.rowLabels.front()->xMin;
        labels_max_ = region_.rowLabels.front()->xMax;
        for (const TextLine* line : region_.rowLabels) {
            labels_min_ = std::min(labels_min_, line->xMin);
            labels_max_ = std::max(labels_max_, line->xMax);
            int row = 0;
            if (table_ != nullptr) {
                double best = -1;
                for (std::size_t e = 0; e < table_->cells.size(); e += static_cast<std::size_t>(columns_)) {
                    const reg_cell& box = table_->cells[e];
                    const double distance =
                        line->base < box.y_min ? box.y_min - line->base : std::max(0.0, line->base - box.y_max);
                    if (best < 0 || distance < best) {
                        best = distance;
                        row = static_cast<int>(e) / columns_;
                    }
                }
            }
            labels_[row].push_back(line);
        }
    }

    // The labels of a ruled row, taken from the ones left to write.
    std::vector<const TextLine*> take_labels(int ruled_row)
    {
        const auto it = labels_.find(ruled_row);
        if (it == labels_.end())
            return {};
        std::vector<const TextLine*> lines = std::move(it->second);
        labels_.erase(it);
        return lines;
    }

    // A row's label cell, before the row's first cell: no ruled box, the
    // grid columns from the labels' left edge. A row without a label (the
    // header) gets an empty one, one grid column wide, so that its cells
    // keep their places.
    void put_labels(int ruled_row, int row, const std::vector<const TextLine*>& lines)
    {
        if (region_.rowLabels.empty())
            return;
        grid_cell cell;
        cell.index = ruled_row * columns_;
        cell.row = row;
        cell.span = grid_span(grid_, labels_min_, labels_max_, -1, false);
        cell.top_edge = cell.bottom_edge = cell.left_edge = cell.right_edge = false;
        if (lines.empty()) {
            cell.span.end = cell.span.start;
            bottom_ = std::max(bottom_, row);
            on_empty_(cell);
            return;
        }
        cell.lines = lines;
        mark_used(cell.span);
        bottom_ = std::max(bottom_, row);
        on_cell_(cell);
        previous_end_ = cell.span.end;
    }

    // An empty ruled cell may not start in the grid column where the cell
    // before it in its row ended: once the walk is past its first text
    // cell, or from the start.
    void empty_cell(int e, bool after_text, int row = -1, double height = 0, bool top = true, bool bottom = true,
                    bool continues_above = false)
    {
        if (row < 0 && e % columns_ == 0)
            put_labels(e / columns_, output_row(e), take_labels(e / columns_));
        grid_cell cell;
        cell.index = e;
        cell.row = row >= 0 ? row : output_row(e);
        cell.box = &table_->cells[static_cast<std::size_t>(e)];
        cell.height = height > 0 ? height : cell.box->y_max - cell.box->y_min;
        cell.top_edge = top;
        cell.bottom_edge = bottom;
        cell.span = grid_span(grid_, cell.box->x_min, cell.box->x_max, e % columns_ == 0 ? -1 : previous_end_,
                              i_ > 0 || clear_from_start_);
        cell.after_text = after_text;
        cell.continues_above = continues_above;
        previous_end_ = cell.span.end;
        trim_span(cell);
        bottom_ = std::max(bottom_, cell.row);
        on_empty_(cell);
    }

    // A text cell. The lines of a ruled cell that form columns of their
    // own (lines side by side, starting in different grid columns: a rule
    // drawn only between groups of columns, or inner rules the table
    // lacks) go as one cell per such column, each from the grid column it
    // starts in.
    void emit(const grid_cell& whole)
    {
        // A ruled cell leaves out the grid columns another table put at
        // its right end.
        grid_cell cell = whole;
        if (cell.box != nullptr)
            trim_span(cell);
        if (cell.box == nullptr || cell.lines.size() < 2 || !any_side_by_side(cell.lines)) {
            on_cell_(cell);
            return;
        }
        std::map<int, std::vector<const TextLine*>> by_start;
        for (const TextLine* line : cell.lines) {
            const auto k = static_cast<std::size_t>(line->rowOffset);
            const TextColumn* column =
                line->rowOffset >= 0 && k < region_.columns.size() ? region_.columns[k].get() : nullptr;
            const int start = grid_.findColumnStart(grid_.printedStart(column, *line));
            by_start[std::clamp(start, cell.span.start, cell.span.end)].push_back(line);
        }
        if (by_start.size() < 2) {
            on_cell_(cell);
            return;
        }
        std::size_t k = 0;
        for (auto it = by_start.begin(); it != by_start.end(); ++it, ++k) {
            grid_cell part = cell;
            part.lines = it->second;
            std::stable_sort(part.lines.begin(), part.lines.end(),
                             [](const TextLine* a, const TextLine* b) { return TextLine::cmpYX(a, b) < 0; });
            const auto next = std::next(it);
            part.span.start = k == 0 ? cell.span.start : it->first;
            part.span.end = next != by_start.end() ? std::max(part.span.start, next->first - 1) : cell.span.end;
            part.left_edge = cell.left_edge && k == 0;
            part.right_edge = cell.right_edge && next == by_start.end();
            part.box_end = next == by_start.end() ? cell.box_end : -1;
            mark_used(part.span);
            on_cell_(part);
        }
    }

    // Leaves out of a ruled cell's span the grid columns another table put
    // at its right end.
    void trim_span(grid_cell& cell) const
    {
        const int end = grid_.ownSpanEnd(cell.span.start, cell.span.end, own_edges_);
        if (end < cell.span.end)
            cell.box_end = cell.span.end;
        cell.span.end = end;
    }

    void mark_used(const column_span& span)
    {
        if (span.start >= 0 && static_cast<std::size_t>(span.start) < grid_.used.size())
            grid_.used[static_cast<std::size_t>(span.start)] = 1;
    }

    void text_cell()
    {
        grid_cell cell;
        cell.index = cells_[i_].index;
        cell.row = output_row(cell.index);
        if (table_ != nullptr)
            for (int e = last_ + 1; e < cell.index; ++e)
                empty_cell(e, false);
        if (cell.row > text_row_) {
            text_row_ = cell.row;
            previous_end_ = -1;
        }
        if (table_ != nullptr && cell.index % columns_ == 0)
            put_labels(cell.index / columns_, cell.row, take_labels(cell.index / columns_));

        double x_min = 0;
        double x_max = 0;
        if (table_ != nullptr) {
            cell.box = &table_->cells[static_cast<std::size_t>(cell.index)];
            cell.height = cell.box->y_max - cell.box->y_min;
            x_min = cell.box->x_min;
            x_max = cell.box->x_max;
        } else {
            region_column_box(region_, *cells_[i_].line, x_min, x_max);
            // A group heading spans the columns of the headings it heads.
            if (cells_[i_].heads_max >= cells_[i_].heads_min) {
                x_min = std::min(x_min, cells_[i_].heads_min);
                x_max = std::max(x_max, cells_[i_].heads_max);
            }
        }
        cell.span = grid_span(grid_, x_min, x_max, previous_end_, i_ > 0);
        const std::size_t j = cell_run_end(region_, grid_, cells_, i_, x_min, x_max, cell.span);
        mark_used(cell.span);
        for (std::size_t k = i_; k < j; ++k)
            cell.lines.push_back(cells_[k].line);
        bottom_ = std::max(bottom_, cell.row);
        emit(cell);

        last_ = cell.index;
        previous_end_ = cell.span.end;
        i_ = j;
    }

    // The ruled row of the next cell, when it holds a head of two levels
    // (split_head_row), or when its cells share rows of text that no rule
    // separates: written as one row per shared baseline.
    bool split_row()
    {
        // A ruled row is looked at once, as a whole, at its first text cell.
        const int ruled_row = cells_[i_].index / columns_;
        if (ruled_row == examined_row_)
            return false;
        examined_row_ = ruled_row;
        std::size_t end = i_;
        while (end < cells_.size() && cells_[end].index / columns_ == ruled_row)
            ++end;
        if (split_head_row(ruled_row, end))
            return true;
        const auto labels = labels_.find(ruled_row);
        const ruled_row_split split = split_ruled_row(cells_, i_, end, columns_,
                                                      labels != labels_.end() ? labels->second
                                                                              : std::vector<const TextLine*>{});
        if (split.rows == 0)
            return false;
        take_labels(ruled_row);

        const int first_index = ruled_row * columns_;
        const int top_row = open_split(first_index);
        for (int sub = 0; sub < split.rows; ++sub) {
            previous_end_ = -1;
            const int row = top_row + sub;
            put_labels(ruled_row, row, split.lines[static_cast<std::size_t>(sub)][static_cast<std::size_t>(columns_)]);
            for (int column = 0; column < columns_; ++column) {
                const int index = first_index + column;
                if (index >= static_cast<int>(table_->cells.size()))
                    break;
                const reg_cell& box = table_->cells[static_cast<std::size_t>(index)];
                const double height = (box.y_max - box.y_min) / split.rows;
                const bool top = sub == 0;
                const bool bottom = sub == split.rows - 1;
                const auto& lines = split.lines[static_cast<std::size_t>(sub)][static_cast<std::size_t>(column)];
                if (lines.empty()) {
                    empty_cell(index, false, row, height, top, bottom);
                    continue;
                }
                part_cell(index, index, row, height, top, bottom, lines);
            }
        }
        close_split(top_row, split.rows, first_index, end);
        return true;
    }

    // Rows made inside a ruled row whose first cell is `first_index`: the
    // empty cells before it go first; returns its first row.
    int open_split(int first_index)
    {
        for (int e = last_ + 1; e < first_index; ++e)
            empty_cell(e, false);
        return output_row(first_index);
    }

    // After the `rows` rows made from top_row: the ruled row is written,
    // the walk goes on at the line `end`.
    void close_split(int top_row, int rows, int first_index, std::size_t end)
    {
        text_row_ = top_row + rows - 1;
        extra_rows_ += rows - 1;
        last_ = std::min(first_index + columns_, static_cast<int>(table_->cells.size())) - 1;
        i_ = end;
    }

    // A text cell of a row made inside a ruled row: the ruled boxes from
    // `index` to `last` (more than one for a group head, whose text no
    // printed columns part), `height` points high.
    void part_cell(int index, int last, int row, double height, bool top, bool bottom,
                   const std::vector<const TextLine*>& lines)
    {
        const reg_cell& box = table_->cells[static_cast<std::size_t>(index)];
        const reg_cell& last_box = table_->cells[static_cast<std::size_t>(last)];
        grid_cell cell;
        cell.index = index;
        cell.row = row;
        cell.box = &box;
        cell.height = height;
        cell.top_edge = top;
        cell.bottom_edge = bottom;
        cell.span = grid_span(grid_, box.x_min, last_box.x_max, index % columns_ == 0 ? -1 : previous_end_, true);
        cell.covered = last - index;
        cell.lines = lines;
        mark_used(cell.span);
        bottom_ = std::max(bottom_, row);
        if (cell.covered > 0) {
            trim_span(cell);
            on_cell_(cell);
        } else {
            emit(cell);
        }
        previous_end_ = cell.span.end;
    }

    // A ruled row holding a head of two levels: one row per level, a group
    // head one cell over its group's columns (the grid columns from its
    // first box to its last), the row labels in the first level.
    bool split_head_row(int ruled_row, std::size_t end)
    {
        std::vector<std::pair<const TextLine*, int>> lines;
        for (std::size_t k = i_; k < end; ++k)
            lines.emplace_back(cells_[k].line, cells_[k].index % columns_);
        const std::vector<head_level> levels = head_levels(*table_, columns_, ruled_row, lines);
        if (levels.empty())
            return false;
        const std::vector<const TextLine*> labels = take_labels(ruled_row);

        const int first_index = ruled_row * columns_;
        const int top_row = open_split(first_index);
        for (std::size_t k = 0; k < levels.size(); ++k) {
            previous_end_ = -1;
            const int row = top_row + static_cast<int>(k);
            put_labels(ruled_row, row, k == 0 ? labels : std::vector<const TextLine*>{});
            for (const head_cell& part : levels[k].cells) {
                const int index = first_index + part.first;
                if (part.lines.empty()) {
                    // Under a cell over every level no rule runs along the
                    // top: the rest of that cell.
                    for (int column = part.first; column <= part.last; ++column)
                        empty_cell(first_index + column, false, row, levels[k].height, part.top_edge,
                                   part.bottom_edge, !part.top_edge);
                    continue;
                }
                part_cell(index, first_index + part.last, row, levels[k].height, part.top_edge, part.bottom_edge,
                          part.lines);
            }
        }
        close_split(top_row, static_cast<int>(levels.size()), first_index, end);
        return true;
    }

    const TextRegion& region_;
    ColumnGrid& grid_;
    const std::function<void(const grid_cell&)>& on_empty_;
    const std::function<void(const grid_cell&)>& on_cell_;
    bool clear_from_start_;
    const reg_item* table_ = nullptr;
    std::vector<cell_line> cells_;
    int columns_;

    std::size_t i_ = 0;
    int last_ = -1;           // the cell written last
    int previous_end_ = -1;   // the grid column where the row's previous cell ended
    int text_row_ = -1;       // the lowest row of a text cell so far
    int bottom_ = 0;          // the lowest row used, empty cells included
    int extra_rows_ = 0;      // rows added by splitting ruled rows
    int examined_row_ = -1;   // the ruled row split_row looked at last
    // The row labels left to write, by ruled row, and their x range.
    std::map<int, std::vector<const TextLine*>> labels_;
    double labels_min_ = 0;
    double labels_max_ = 0;
    std::vector<double> own_edges_;  // x of the ruled table's rules and printed columns
    std::vector<const TextRegion*> parts_;  // the ruled parts of its printed table, itself among them
};

}  // namespace

int walk_grid(const TextRegion& region, ColumnGrid& grid, const std::vector<reg_item>& tables,
              const std::function<void(const grid_cell&)>& on_empty,
              const std::function<void(const grid_cell&)>& on_cell, bool empty_cells_clear_from_start)
{
    return grid_walk(region, grid, tables, on_empty, on_cell, empty_cells_clear_from_start).run();
}

void walk_column(const TextRegion& region, const TextColumn& column,
                 const std::function<void(std::vector<TextLine*>& run)>& on_lines,
                 const std::function<void(const TextRegion& nested)>& on_region)
{
    const std::vector<TextLine*>& lines = column.lines;
    const auto& nested = column.regions;
    double limit = column.yMax;
    if (region.parentColumns == 0 && !nested.empty())
        limit = nested.front()->yMin;

    std::size_t li = 0;
    std::size_t ni = 0;
    while (li < lines.size() || ni < nested.size()) {
        const std::size_t li_before = li;
        const std::size_t ni_before = ni;
        std::vector<TextLine*> run;
        while (li < lines.size() && lines[li]->base <= limit)
            run.push_back(lines[li++]);
        sort_lines(run, &TextLine::cmpYX);
        on_lines(run);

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
    return line.words == nullptr || line.len <= 0 || (line.len == 1 && line.xMax - line.xMin < kTinyCharWidth);
}

}  // namespace

std::size_t visual_line_end(const std::vector<TextLine*>& lines, std::size_t first, double font_size)
{
    const TextLine& line = *lines[first];
    std::size_t k = first + 1;
    while (k < lines.size()) {
        const TextLine& candidate = *lines[k];
        const double overlap = interval_overlap(line.xMin, line.xMax, candidate.xMin, candidate.xMax);
        const double vertical = interval_overlap(line.yMin, line.yMax, candidate.yMin, candidate.yMax);
        const double base_gap = std::fabs(candidate.base - line.base);
        double size = candidate.getAvgFontSize();
        if (size == 0)
            size = font_size;
        const bool side_by_side = overlap < kSideBySideOverlap && candidate.xMin > line.xMin &&
                                  (base_gap < kSideBySideBase * size || vertical > kSideBySideVertical);
        const bool same_line = base_gap < kSameBase || vertical > kSameVertical;
        if (!side_by_side && !same_line)
            break;
        ++k;
    }
    return k;
}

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
        out.push_back({first, k});
    }
    return out;
}

}  // namespace pdfr
