// Walking a laid-out page's regions the way the spreadsheet and XML page
// writers both do: the cells of a grid region, the grid columns a cell
// spans, the runs of a column with its nested regions between them, and
// the visual lines of a run. The word processor's tables number their
// cells the same way.
//
// Grid regions: the lines are numbered as cells, row by row. A ruled
// region takes the cell numbers of its table (the cell_id in the lines'
// cellId); any other grid, or a ruled one whose lines do not all
// name existing cells of one table, is numbered from the lines' places
// (place_cell_step): the next column of the region is the next cell, a
// column to the left, a line lower down in the same column or a line a
// row lower further right starts a new row; a header cell's stacked
// lines and a body cell's wrapped line stay in their cell, a row label
// set halfway between two rows goes with the upper one, and a group
// heading spans the columns of the headings it stands centred over.
#pragma once

#include "pdf_text.h"
#include "pdf_ulin.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace pdfr {

// Thresholds of the cell walk and the visual lines.
inline constexpr double kRowStepFactor = 0.5;       // x the line's font size: a new grid row
inline constexpr double kNarrowColumn = 10;         // points: a column that joins its cell
inline constexpr double kLastColumnOverlap = 0.55;  // below: the cell ends one grid column earlier
inline constexpr double kTinyCharWidth = 0.3;       // points: a one-character line skipped
inline constexpr double kSideBySideOverlap = 0.3;   // below: lines side by side
inline constexpr double kSideBySideBase = 0.6;      // x font size of baseline difference
inline constexpr double kSideBySideVertical = 0.6;  // vertical overlap of side-by-side lines
inline constexpr double kSameBase = 0.1;            // points: the same baseline
inline constexpr double kSameVertical = 0.9;        // vertical overlap of one visual line
inline constexpr double kLimitSlack = 0.1;          // points
// Rows inside a ruled row: baselines of two cells within this (x size)
// are shared; this many shared baselines split the ruled row.
inline constexpr double kSharedBase = 0.3;
inline constexpr int kMinSharedBaselines = 3;
inline constexpr double kNoSizeLine = 8;            // points: the size of a line without one

// Cells of a grid numbered from the lines' places: the lines in reading
// order (TextLine::cmpYX), each line's cell follows from the previous
// line's. The next column is the next cell of the row; a column to the
// left starts a new row, so does a line of the same column whose top
// lies more than kRowStepFactor x its size lower, and a line of a column
// further right whose baseline lies more than kRowLineStep x its size
// below the previous line's: a step of a line or more is a new row
// whatever the column (a caption at the top left and a header word one
// line lower are rows of their own), while a line set half a line lower
// beside a cell of two lines stays in its row. size stands in for the
// line's size (0: none).
inline constexpr double kRowLineStep = 0.9;
int place_cell_step(const TextLine* previous, int previous_column, const TextLine& line, int column, int columns,
                    double size);

struct cell_line {
    TextLine* line = nullptr;
    int index = 0;  // row x region columns + column
    // A group heading alone on its row: the x range of the headings it
    // stands centred over (none while heads_max < heads_min).
    double heads_min = 0;
    double heads_max = -1;
};

// The grid columns of a cell: start to end, both included.
struct column_span {
    int start = 0;
    int end = 0;
};

// The text of a grid cell of several lines: the lines joined by
// kCellLineJoin, no blank before or after. append_line(text, line) writes
// one line's characters as the writer encodes them.
inline constexpr char kCellLineJoin[] = "  ";

template <class LineRange, class AppendLine>
void join_cell_lines(std::string& text, const LineRange& lines, AppendLine&& append_line)
{
    bool first = true;
    for (const TextLine* line : lines) {
        if (!first)
            text += kCellLineJoin;
        append_line(text, *line);
        first = false;
    }
}

// Orders lines by a comparator with a tolerance (stable, as it must be).
void sort_lines(std::vector<TextLine*>& lines, int (*cmp)(const TextLine*, const TextLine*));

// The lines of a grid region in cell order, each line's rowOffset set to
// its region column. `table` is the ruled table the numbers belong to, or
// none when the region was numbered from the lines' places.
std::vector<cell_line> region_cell_lines(const TextRegion& region, const std::vector<reg_item>& tables,
                                         const reg_item*& table);

// The x range of the region column a line lies in (its own box when the
// column is unknown).
void region_column_box(const TextRegion& region, const TextLine& line, double& x_min, double& x_max);

// The grid columns of x_min to x_max; past_first and a previous cell of
// the row ending at or past the start move the start one column on.
column_span grid_span(const ColumnGrid& grid, double x_min, double x_max, int previous_end, bool past_first);

// How much of grid column `column` the range x_min to x_max covers.
double grid_column_overlap(const ColumnGrid& grid, int column, double x_min, double x_max);

// The end (exclusive) of the run of cells[i]'s lines: the lines of the
// same cell, and after them the lines of narrow region columns that lie
// within the cell's span. When the next line's column is wide and starts
// inside the span while the cell covers little of its last grid column,
// the span ends one grid column earlier.
std::size_t cell_run_end(const TextRegion& region, const ColumnGrid& grid, const std::vector<cell_line>& cells,
                         std::size_t i, double x_min, double x_max, column_span& span);

// One cell of a grid region as walk_grid hands it over: a cell with text
// (its lines, in the order they are joined) or an empty cell of a ruled
// table.
struct grid_cell {
    int index = 0;                   // row x region columns + column (of the ruled table)
    int row = 0;                     // the writer's row of the region, from 0
    column_span span;                // the grid columns it covers
    const reg_cell* box = nullptr;   // its ruled cell; none in an unruled grid
    double height = 0;               // points: the row's height (ruled cells)
    bool top_edge = true;            // a rule runs along its top ...
    bool bottom_edge = true;         // ... and its bottom (not inside a split row),
    bool left_edge = true;           // its left and its right side (not between the
    bool right_edge = true;          // columns inside a ruled column)
    // The last grid column its ruled box reaches: past span.end where the
    // grid columns another table put at its right end were left out of the
    // span (they keep the box's rules); -1 when none were.
    int box_end = -1;
    std::vector<const TextLine*> lines;  // none: an empty ruled cell
    bool after_text = false;         // an empty cell after the region's last text cell
    // Table columns past its own that the cell covers: a group head of a
    // head of two levels over its group's columns (pdf_heads.h).
    int covered = 0;
    // An empty cell of a lower level of such a head, under a cell that
    // spans every level (no rule runs between them): the rest of it.
    bool continues_above = false;
};

// Walks the cells of a grid region in cell order: the empty cells of a
// ruled table (before, between and after the text cells) go to on_empty,
// each text cell (a run of lines, cell_run_end) to on_cell. A ruled row
// whose cells share kMinSharedBaselines baselines or more (a table ruled
// only around its header and its total, its body rows unruled) is split
// into one row per shared baseline: every cell of the ruled row comes
// once per row, with its lines on that baseline, empty where it has none,
// the rules on the outer edges only; the baselines where only some columns
// have text are rows too. A ruled table's row labels (lines left of its
// frame, TextRegion::rowLabels) come first in their row, as a cell without
// a ruled box (an empty one in a row without a label). A ruled cell whose lines lie side by
// side on one baseline (a rule drawn only between groups of columns) comes
// as one cell per line, in the grid columns the line starts in. A ruled row
// that holds a head of two levels (a rule under a group head inside it)
// comes as one row per level, a group head as one cell over its group's
// columns (pdf_heads.h). Marks the grid
// columns where a text cell starts. Returns the rows the region uses, at
// least one. A cell does not start in the grid column where the previous
// cell of its row ended once the walk is past its first text cell; with
// empty_cells_clear_from_start (the spreadsheet's rule) the empty cells
// before it keep clear too.
int walk_grid(const TextRegion& region, ColumnGrid& grid, const std::vector<reg_item>& tables,
              const std::function<void(const grid_cell&)>& on_empty,
              const std::function<void(const grid_cell&)>& on_cell, bool empty_cells_clear_from_start = false);

// Walks a column of a column-layout region from top to bottom: the runs
// of its lines (sorted for writing) and, between them, its nested regions
// in their places. Lines below everything are handed over at the end, so
// none is skipped.
void walk_column(const TextRegion& region, const TextColumn& column,
                 const std::function<void(std::vector<TextLine*>& run)>& on_lines,
                 const std::function<void(const TextRegion& nested)>& on_region);

// One visual line of a run: lines[first] to lines[end - 1].
struct visual_line {
    std::size_t first = 0;
    std::size_t end = 0;
};

// The end (exclusive) of the visual line that lines[first] starts: the
// following lines on its baseline (within kSameBase, or overlapping it by
// more than kSameVertical) or beside it to the right (overlapping it by
// less than kSideBySideOverlap along x, on a baseline within
// kSideBySideBase x their size or overlapping by more than
// kSideBySideVertical). font_size stands in for lines that have none.
std::size_t visual_line_end(const std::vector<TextLine*>& lines, std::size_t first, double font_size);

// The visual lines of a run of lines sorted top to bottom: a line and the
// following lines on its baseline or beside it to the right. A line with
// no words, or of one character under kTinyCharWidth wide, starts none.
// font_size stands in for lines that have none.
std::vector<visual_line> visual_lines(const std::vector<TextLine*>& lines, double font_size);

}  // namespace pdfr
