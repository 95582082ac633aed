// What the spreadsheet page makes of the regions: how each region is
// written, and one set of column boundaries for the whole page.
//
// Region kind (TextPage::getRegionKind). Each column is read top to bottom:
// its rows (lines clearly below the previous one), lines out of order,
// lines with a neighbour at a slightly different baseline (offset lines),
// the longest line, and nested regions. Running text in columns (kind 0)
// is a region of well-filled columns (two in the shared layout) of at
// least kMinTextRows rows, or one of prose columns in any number (long
// lines filling their column, few baselines shared across the columns:
// paragraphs that run on independently, not rows), or one whose columns
// have many offset lines (unless two of its columns are numbers on shared
// baselines, a table's rows, in the shared layout), or one that keeps
// nested tables; ruled tables and regions nested in a
// multi-column region (in the word processor's layout: any nested region)
// are never running text. Anything else is a grid: its line count, plus
// kStrongGridBonus when it is ruled or at least three columns are well
// filled (the word processor's layout without tables never adds it). The
// layout_profile holds the numbers in which the builds differ.
//
// Column grid (ColumnGrid). Every column of every region (or, inside a
// column that keeps nested regions, every nested column) contributes the
// pair (its left edge, the next column's left edge or its own right edge).
// addEdge merges the pair into the ascending boundary list, keeping new
// boundaries away from the old ones by a tolerance that shrinks with the
// pair's width:
//
//     width w >= 9:  k = 1         tolerance t = 10
//     width w < 9:   k = the smallest k >= 2 with w >= 9 / k,  t = 10 / k
//
//     0          50   55        100        boundaries 0 and 100, pair (50, 55):
//     |----------|----:---------|          w = 5, k = 2, t = 5: 50 goes in,
//                                          55 lies within 5 of 50 and does not
//
// A ruled column whose rows hold lines side by side (a rule drawn only
// between groups of columns) holds printed columns of its own. Such a
// printed column is where lines of two rows or more lie one over the other
// (a core), its lines aligned at the left or at the right; it runs from
// the left edge of its widest line to the right edge of its widest, so
// right-aligned amounts of any width are one column. A line over two cores
// (a heading over both) belongs to none. The printed columns after the
// first give boundaries where they start, the first one too when it starts
// well inside the column (kSeparateGap):
//
//     |    123   4,567|     core 1: 108.8-142.4    core 2: 147.2-180.8
//     |514,002 961,168|     (one blank between the widest amounts)
//     |  2,450      88|     boundary at 147.2, where "961,168" starts:
//     |     35  12,900|     "4,567", "88" and "12,900" start in its column
//
// Two tables on one page with their columns at different places cut each
// other's cells in the page's grid. A cell of a ruled table spans the grid
// columns up to the last one whose left boundary is its own table's (a
// rule of its table or the start of one of its printed columns, within
// the tolerance boundaries merge by); the grid columns another table put
// at its right end stay out of it:
//
//     table 1   |72  Kind     |160  Seen    |215  Kept    |270
//     table 2   |72 Place |130  Open  |190  Shut  |250
//     grid      72        130  160    190   215   250  270
//     "Seen" spans the grid column from 160 only, "Open" the one from 130.
//
// Units: points of the 72-dpi pass; x grows to the right.
#include "pdf_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace pdfr {

namespace {

// ---- Region kind ---------------------------------------------------------

constexpr int kMisalignedPercent = 15;      // offset lines, percent of a column's lines
constexpr double kNoSizeRows = 8;           // points: size of a line without size
constexpr double kRowStepFactor = 0.6;      // x size: baseline step that makes a new row
constexpr int kNarrowMaxChars = 2;          // a column of shorter lines is narrow ...
constexpr double kNarrowMaxSize = 30;       // ... unless its last line is this large (points)
constexpr double kFillRatio = 0.3;          // rows against columns x the fullest column's rows
constexpr int kMinTextRows = 5;             // rows of a well-filled text region
constexpr int kStrongGridColumns = 3;
constexpr double kStrongGridRows = 3;       // ratio x the fullest column's rows
constexpr double kStrongGridFill = 2;       // ratio x columns
constexpr double kStrongGridBonus = 0.4;
// Prose columns: running text in any number of columns. A line is prose
// when it holds kProseMinChars characters or more and spans kProseSpan of
// its column's width; a column is prose when kProsePercent of its lines
// are. Lines of two columns share a baseline within kSharedBaseFactor x
// their size; prose columns sharing baselines on kSharedBasePercent of
// their lines or more are rows of a table of long cells instead.
constexpr int kProseMinChars = 25;
constexpr double kProseSpan = 0.85;
constexpr int kProsePercent = 70;
constexpr double kSharedBaseFactor = 0.2;
constexpr int kSharedBasePercent = 50;

// ---- Column grid ---------------------------------------------------------

constexpr double kWideColumn = 9;           // points: a pair this wide has k = 1
constexpr double kToleranceUnit = 10;       // points: tolerance t = this / k
constexpr int kMaxDivisions = 900;          // largest k: narrower pairs (< 0.01 pt) add nothing
constexpr double kSeparateGap = 10;         // points: a gap wider gets a grid column of its own
constexpr int kGridGrowth = 5;              // boundaries added when the grid is full
constexpr double kStartSlack = 3;           // points a cell may start left of its column
constexpr double kEndSlack = 1;             // points a cell may reach into the next column
// Columns inside a ruled column: lines on one baseline (within this x
// size) side by side, whose starts agree within kSubcolumnSlack points in
// kSubcolumnRows rows or more.
constexpr double kSubcolumnBase = 0.3;
constexpr double kSubcolumnSlack = 3;
constexpr std::size_t kSubcolumnRows = 2;
// The tolerance of a pair at a printed column's start, at most this x the
// pair's width.
constexpr double kPrintedTolerance = 0.5;

struct ColumnShape {
    int lines = 0;
    int rows = 0;
    bool misaligned = false;
    bool nested = false;
    bool disorder = false;
    bool narrow = true;
};

ColumnShape shapeOf(const TextColumn& column)
{
    ColumnShape shape;
    shape.lines = static_cast<int>(column.lines.size());
    if (shape.lines >= 1)
        shape.misaligned = column.offsetLines * 100 / shape.lines > kMisalignedPercent;
    shape.nested = !column.regions.empty();

    double previous = 0;
    double size = kNoSizeRows;
    int longest = 0;
    for (const TextLine* line : column.lines) {
        size = line->words != nullptr ? line->getAvgFontSize() : 0;
        if (!(size > 0))
            size = kNoSizeRows;
        if (kRowStepFactor * size + line->base < previous)
            shape.disorder = true;
        if (previous + kRowStepFactor * size < line->base)
            ++shape.rows;
        longest = std::max(longest, line->len);
        previous = line->base;
    }
    shape.narrow = shape.lines == 0 || (longest < kNarrowMaxChars && size < kNarrowMaxSize);
    return shape;
}

bool isProseColumn(const TextColumn& column)
{
    const double width = column.xMax - column.xMin;
    if (column.lines.empty() || !(width > 0))
        return false;
    std::size_t prose = 0;
    for (const TextLine* line : column.lines)
        if (line->len >= kProseMinChars && line->xMax - line->xMin >= kProseSpan * width)
            ++prose;
    return prose * 100 >= static_cast<std::size_t>(kProsePercent) * column.lines.size();
}

double sizeOf(const TextLine& line)
{
    const double size = line.words != nullptr ? line.getAvgFontSize() : 0;
    return size > 0 ? size : kNoSizeRows;
}

// A line of the column on the line's baseline (within kSharedBaseFactor x
// its size).
bool hasLineOnBaseline(const TextColumn& column, const TextLine& line)
{
    const double slack = kSharedBaseFactor * sizeOf(line);
    return std::any_of(column.lines.begin(), column.lines.end(),
                       [&](const TextLine* peer) { return std::abs(peer->base - line.base) <= slack; });
}

// Columns of running text set side by side: every column prose, and
// fewer than kSharedBasePercent of the lines on a baseline of another
// column.
bool isProseRegion(const TextRegion& region)
{
    if (region.columns.size() < 2)
        return false;
    for (const auto& column : region.columns)
        if (!isProseColumn(*column))
            return false;
    std::size_t lines = 0;
    std::size_t shared = 0;
    for (const auto& column : region.columns) {
        for (const TextLine* line : column->lines) {
            ++lines;
            if (std::any_of(region.columns.begin(), region.columns.end(), [&](const auto& other) {
                    return other != column && hasLineOnBaseline(*other, *line);
                }))
                ++shared;
        }
    }
    return shared * 100 < static_cast<std::size_t>(kSharedBasePercent) * lines;
}

// Two columns of numbers whose lines share their baselines (within
// kSharedBaseFactor x their size) on kSharedBasePercent of their lines or
// more: the rows of a table. Lines of another column set off their
// baselines (a row label centred beside a row of counts and the row of
// shares under it, a label wrapped around its row's amounts) do not make
// such a region running text.
constexpr int kNumberLinePercent = 70;  // lines of numbers in a column of numbers

bool isNumberLine(const TextLine& line)
{
    bool digit = false;
    for (int i = 0; i < std::min(line.len, static_cast<int>(line.text.size())); ++i) {
        const Unicode u = line.text[static_cast<std::size_t>(i)];
        if (u >= '0' && u <= '9')
            digit = true;
        else if (u != '.' && u != ',' && u != '-' && u != '+' && u != '%' && u != '(' && u != ')' && u != ' ' &&
                 u != '$')
            return false;
    }
    return digit;
}

bool isNumberColumn(const TextColumn& column)
{
    const auto numbers = std::count_if(column.lines.begin(), column.lines.end(),
                                       [](const TextLine* line) { return isNumberLine(*line); });
    return !column.lines.empty() &&
           numbers * 100 >= static_cast<std::ptrdiff_t>(kNumberLinePercent * column.lines.size());
}

bool sharesBaselines(const TextColumn& a, const TextColumn& b)
{
    const auto shared = static_cast<std::size_t>(
        std::count_if(a.lines.begin(), a.lines.end(), [&](const TextLine* line) { return hasLineOnBaseline(b, *line); }));
    return shared * 100 >= static_cast<std::size_t>(kSharedBasePercent) * a.lines.size();
}

bool hasAlignedNumberColumns(const TextRegion& region)
{
    for (std::size_t a = 0; a < region.columns.size(); ++a) {
        if (!isNumberColumn(*region.columns[a]))
            continue;
        for (std::size_t b = a + 1; b < region.columns.size(); ++b)
            if (isNumberColumn(*region.columns[b]) && sharesBaselines(*region.columns[a], *region.columns[b]) &&
                sharesBaselines(*region.columns[b], *region.columns[a]))
                return true;
    }
    return false;
}

}  // namespace

std::vector<subcolumn> printed_columns(const TextColumn& column)
{
    // Rows of the column's lines: lines on one baseline. The lines of rows
    // that hold lines side by side are the ones that show columns.
    std::vector<const TextLine*> lines(column.lines.begin(), column.lines.end());
    std::stable_sort(lines.begin(), lines.end(), [](const TextLine* a, const TextLine* b) { return a->base < b->base; });
    std::vector<const TextLine*> side;
    std::vector<std::vector<const TextLine*>> side_rows;
    std::size_t first = 0;
    while (first < lines.size()) {
        std::size_t end = first + 1;
        const double size = lines[first]->getAvgFontSize() > 0 ? lines[first]->getAvgFontSize() : kNoSizeRows;
        while (end < lines.size() && lines[end]->base - lines[first]->base <= kSubcolumnBase * size)
            ++end;
        std::vector<const TextLine*> row(lines.begin() + static_cast<std::ptrdiff_t>(first),
                                         lines.begin() + static_cast<std::ptrdiff_t>(end));
        std::sort(row.begin(), row.end(), [](const TextLine* a, const TextLine* b) { return a->xMin < b->xMin; });
        bool apart = false;
        for (std::size_t k = 1; k < row.size(); ++k)
            apart = apart || row[k]->xMin >= row[k - 1]->xMax;
        if (apart) {
            side.insert(side.end(), row.begin(), row.end());
            side_rows.push_back(row);
        }
        first = end;
    }

    // Cores: where kSubcolumnRows of those lines or more lie one over the
    // other (an end before a start at the same x: lines that only touch do
    // not overlap).
    std::vector<std::pair<double, int>> events;
    for (const TextLine* line : side) {
        events.emplace_back(line->xMin, 1);
        events.emplace_back(line->xMax, -1);
    }
    std::sort(events.begin(), events.end());
    std::vector<subcolumn> cores;
    int depth = 0;
    for (const auto& [x, step] : events) {
        const int before = depth;
        depth += step;
        if (before < static_cast<int>(kSubcolumnRows) && depth >= static_cast<int>(kSubcolumnRows))
            cores.push_back({x, x});
        else if (before >= static_cast<int>(kSubcolumnRows) && depth < static_cast<int>(kSubcolumnRows))
            cores.back().xMax = x;
    }

    // Each line over one core only widens it; a core is a printed column
    // when kSubcolumnRows of its lines share their left or their right edge.
    std::vector<std::vector<const TextLine*>> members(cores.size());
    for (const TextLine* line : side) {
        int found = -1;
        int over = 0;
        for (std::size_t c = 0; c < cores.size(); ++c)
            if (line->xMin < cores[c].xMax && cores[c].xMin < line->xMax) {
                found = static_cast<int>(c);
                ++over;
            }
        if (over == 1)
            members[static_cast<std::size_t>(found)].push_back(line);
    }
    const auto aligned = [](std::vector<double> edges) {
        std::sort(edges.begin(), edges.end());
        for (std::size_t k = 0; k + kSubcolumnRows <= edges.size(); ++k)
            if (edges[k + kSubcolumnRows - 1] - edges[k] <= kSubcolumnSlack)
                return true;
        return false;
    };
    std::vector<subcolumn> kept;
    for (const auto& group : members) {
        std::vector<double> lefts;
        std::vector<double> rights;
        for (const TextLine* line : group) {
            lefts.push_back(line->xMin);
            rights.push_back(line->xMax);
        }
        if (group.size() < kSubcolumnRows || !(aligned(lefts) || aligned(rights)))
            continue;
        kept.push_back({*std::min_element(lefts.begin(), lefts.end()), *std::max_element(rights.begin(), rights.end())});
    }
    if (kept.size() >= 2)
        return kept;
    // Too few rows for cores (a column filled only in its head and its
    // total, whose heads do not lie over their amounts): rows of as many
    // lines each, the k-th lines of all rows clear of the (k+1)-th.
    if (side_rows.size() < kSubcolumnRows)
        return kept;
    const std::size_t count = side_rows.front().size();
    std::vector<subcolumn> ranked(count, {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()});
    for (const auto& row : side_rows) {
        if (row.size() != count)
            return kept;
        for (std::size_t k = 0; k < count; ++k) {
            ranked[k].xMin = std::min(ranked[k].xMin, row[k]->xMin);
            ranked[k].xMax = std::max(ranked[k].xMax, row[k]->xMax);
        }
    }
    for (std::size_t k = 1; k < count; ++k)
        if (ranked[k - 1].xMax > ranked[k].xMin)
            return kept;
    return ranked;
}

std::vector<double> subcolumn_starts(const TextColumn& column)
{
    std::vector<double> starts;
    const std::vector<subcolumn> printed = printed_columns(column);
    for (std::size_t k = 1; k < printed.size(); ++k)
        starts.push_back(printed[k].xMin);
    return starts;
}

namespace {

// What getRegionKind reads off the columns.
struct RegionShape {
    int totalLines = 0;
    int totalRows = 0;
    int maxRows = 0;
    bool misaligned = false;
    bool nested = false;
    bool disorder = false;
    bool narrow = false;
    double ratio = 0;       // rows against columns x the fullest column's rows
    bool wellFilled = false;
    bool strong = false;    // a strong grid
};

RegionShape shapeOf(const TextRegion& region)
{
    RegionShape shape;
    for (const auto& column : region.columns) {
        const ColumnShape c = shapeOf(*column);
        shape.totalLines += c.lines;
        shape.totalRows += c.rows;
        shape.maxRows = std::max(shape.maxRows, c.rows);
        shape.misaligned = shape.misaligned || c.misaligned;
        shape.nested = shape.nested || c.nested;
        shape.disorder = shape.disorder || c.disorder;
        shape.narrow = shape.narrow || c.narrow;
    }
    const int columns = region.nColumns;
    shape.ratio = shape.maxRows > 0 ? static_cast<double>(shape.totalRows) / (columns * shape.maxRows) : 0;
    shape.wellFilled = shape.maxRows > 0 && shape.ratio > kFillRatio;
    shape.strong = region.ruleWidth20 != 0 ||
                   (columns >= kStrongGridColumns && shape.wellFilled && shape.ratio * shape.maxRows >= kStrongGridRows &&
                    shape.ratio * columns > kStrongGridFill);
    return shape;
}

}  // namespace

bool is_strong_grid(const TextRegion& region)
{
    return shapeOf(region).strong;
}

double TextPage::getRegionKind(const TextRegion& region, const layout_profile& profile)
{
    const RegionShape shape = shapeOf(region);
    const int columns = region.nColumns;
    const bool ruled = region.ruleWidth20 != 0;
    if (!ruled && region.parentColumns <= profile.textMaxParentColumns) {
        const bool plain = !shape.disorder && !shape.narrow && shape.maxRows >= kMinTextRows &&
                           columns >= profile.textMinColumns;
        const bool textColumns = plain && shape.wellFilled && columns <= profile.textMaxColumns;
        const bool proseColumns = plain && isProseRegion(region);
        const bool misaligned =
            shape.misaligned && columns <= profile.misalignedMaxColumns &&
            !(profile.alignedNumbersMakeGrid && hasAlignedNumberColumns(region));
        if (textColumns || proseColumns || misaligned || shape.nested)
            return 0;
    }
    double kind = shape.totalLines;
    if (shape.strong && profile.strongGridMark)
        kind += kStrongGridBonus;
    return kind;
}

// ---- ColumnGrid ----------------------------------------------------------

void ColumnGrid::build(const std::vector<std::unique_ptr<TextRegion>>& pageRegions, const page_context* context)
{
    regions = &pageRegions;
    xMin = 9999;
    xMax = 0;
    int worstColumns = 0;
    for (const auto& region : pageRegions) {
        if (region->id == TextRegion::kRotatedRegionId || region->nColumns == 0)
            continue;
        xMin = std::min(xMin, region->xMin);
        xMax = std::max(xMax, region->xMax);
        for (const auto& column : region->columns) {
            int widest = 1;
            for (const auto& kept : column->regions)
                widest = std::max(widest, kept->nColumns);
            worstColumns += widest;
        }
    }
    subcolumns.clear();
    capacity = 2 * worstColumns + kGridGrowth;
    edges.assign(static_cast<std::size_t>(capacity), 0);
    used.assign(static_cast<std::size_t>(capacity), 0);
    count = 0;

    for (const auto& region : pageRegions) {
        if (context != nullptr)
            context->check_stop();
        if (region->id != TextRegion::kRotatedRegionId)
            addColumnEdges(*region);
    }
    count = std::max(0, count - 1);
}

namespace {

// Where a column's boundaries go: a ruled table's column at its rules,
// where its cells' boxes start and end (a heading set a little across the
// rule leaves it where it is, so the cell before it ends in its own grid
// column), any other column at its lines.
double left_side(const TextColumn& column)
{
    return column.ruleMax >= column.ruleMin ? column.ruleMin : column.xMin;
}

double right_side(const TextColumn& column)
{
    return column.ruleMax >= column.ruleMin ? column.ruleMax : column.xMax;
}

}  // namespace

void ColumnGrid::addColumnEdges(const TextRegion& region)
{
    // A ruled table's row labels: one column from the labels to its frame.
    if (!region.rowLabels.empty() && region.nColumns > 0)
        addEdge(region.xMin, left_side(*region.columns.front()));
    for (int j = 0; j < region.nColumns; ++j) {
        const TextColumn& column = *region.columns[static_cast<std::size_t>(j)];
        if (!column.regions.empty()) {
            for (const auto& kept : column.regions)
                addNestedEdges(column, *kept);
            continue;
        }
        const bool last = j + 1 == region.nColumns;
        const double end = last ? right_side(column) : left_side(*region.columns[static_cast<std::size_t>(j) + 1]);
        const std::vector<subcolumn> printed =
            region.ruleWidth20 != 0 ? printed_columns(column) : std::vector<subcolumn>{};
        // Around printed columns each pair keeps both its boundaries: a
        // narrow last printed column close to the column's end keeps its
        // start.
        const double most = printed.empty() ? std::numeric_limits<double>::infinity() : kPrintedTolerance;
        double from = left_side(column);
        for (std::size_t k = 0; k < printed.size(); ++k) {
            if (k == 0 && printed[k].xMin - from <= kSeparateGap)
                continue;
            addEdge(from, printed[k].xMin, most * (printed[k].xMin - from));
            from = printed[k].xMin;
        }
        addEdge(from, end, most * (end - from));
        if (printed.size() >= 2)
            subcolumns[&column] = printed;
    }
}

void ColumnGrid::addNestedEdges(const TextColumn& column, const TextRegion& nested)
{
    if (nested.nColumns == 0)
        return;
    const TextColumn& first = *nested.columns.front();
    const TextColumn& last = *nested.columns.back();
    if (left_side(first) - column.xMin > kSeparateGap)
        addEdge(column.xMin, left_side(first));
    if (!nested.rowLabels.empty())
        addEdge(nested.xMin, left_side(first));
    for (int j = 0; j < nested.nColumns; ++j) {
        const TextColumn& inner = *nested.columns[static_cast<std::size_t>(j)];
        const bool isLast = j + 1 == nested.nColumns;
        addEdge(left_side(inner), isLast ? right_side(inner) : left_side(*nested.columns[static_cast<std::size_t>(j) + 1]));
    }
    if (column.xMax - right_side(last) > kSeparateGap)
        addEdge(right_side(last), column.xMax);
}

void ColumnGrid::addEdge(double a, double b, double most)
{
    if (!(b >= a))  // reversed, or not a number
        return;
    const double width = b - a;
    int k = 1;
    if (width < kWideColumn) {
        // A pair too narrow for any k up to kMaxDivisions (a zero-width
        // pair has none at all) adds nothing.
        k = 0;
        for (int divisions = 2; divisions <= kMaxDivisions && k == 0; ++divisions)
            if (width >= kWideColumn / divisions)
                k = divisions;
        if (k == 0)
            return;
    }
    const double tolerance = std::min(kToleranceUnit / k, most);

    if (count == 0) {
        insertBoundary(count, xMin);
        if (a - xMin > kSeparateGap)
            insertBoundary(count, a);
        insertBoundary(count, b);
        return;
    }
    placeBoundary(a, tolerance);
    placeBoundary(b, tolerance);
}

void ColumnGrid::placeBoundary(double v, double tolerance)
{
    int j = 0;
    while (j < count && edges[static_cast<std::size_t>(j)] <= v)
        ++j;
    if (j == count) {
        double& lastEdge = edges[static_cast<std::size_t>(count) - 1];
        if (v > lastEdge + tolerance)
            insertBoundary(count, v);
        else if (v > lastEdge)
            lastEdge = v;
        return;
    }
    // Left of the first boundary, the left edge of all regions: nothing
    // of the page lies there.
    if (j == 0)
        return;
    if (v > edges[static_cast<std::size_t>(j) - 1] + tolerance && v + tolerance < edges[static_cast<std::size_t>(j)])
        insertBoundary(j, v);
}

void ColumnGrid::insertBoundary(int j, double v)
{
    if (count >= static_cast<int>(edges.size())) {
        capacity = static_cast<int>(edges.size()) * 2 + kGridGrowth;
        edges.resize(static_cast<std::size_t>(capacity), 0);
        used.resize(static_cast<std::size_t>(capacity), 0);
    }
    const auto at = edges.begin() + j;
    std::move_backward(at, edges.begin() + count, edges.begin() + count + 1);
    *at = v;
    ++count;
}

double ColumnGrid::printedStart(const TextColumn* column, const TextLine& line) const
{
    const auto found = column != nullptr ? subcolumns.find(column) : subcolumns.end();
    if (found == subcolumns.end())
        return line.xMin;
    const std::vector<subcolumn>& printed = found->second;
    const subcolumn* host = nullptr;
    for (const subcolumn& column_part : printed)
        if (line.xMin < column_part.xMax && column_part.xMin < line.xMax) {
            if (host != nullptr)
                return line.xMin;  // over two printed columns
            host = &column_part;
        }
    if (host != nullptr)
        return host->xMin;
    // A line in the gap between two printed columns that would start in
    // the grid column of the one on its left (the head of a column of
    // right-aligned amounts, wider than they are and set flush right a
    // little left of them) belongs to the nearer one; a line that starts a
    // grid column of its own keeps it.
    for (std::size_t k = 0; k + 1 < printed.size(); ++k)
        if (printed[k].xMax <= line.xMin && line.xMax <= printed[k + 1].xMin) {
            if (findColumnStart(line.xMin) != findColumnStart(printed[k].xMin))
                return line.xMin;
            return line.xMin - printed[k].xMax < printed[k + 1].xMin - line.xMax ? printed[k].xMin
                                                                                 : printed[k + 1].xMin;
        }
    return line.xMin;
}

int ColumnGrid::ownSpanEnd(int start, int end, const std::vector<double>& own) const
{
    int last = start;
    for (int c = start + 1; c <= end && c < count && c < static_cast<int>(edges.size()); ++c) {
        const double edge = edges[static_cast<std::size_t>(c)];
        if (std::any_of(own.begin(), own.end(), [&](double x) { return std::fabs(x - edge) <= kToleranceUnit; }))
            last = c;
    }
    return last;
}

int ColumnGrid::findColumnStart(double x) const
{
    int column = 0;
    for (int c = 0; c < count && c < static_cast<int>(edges.size()); ++c)
        if (edges[static_cast<std::size_t>(c)] < x + kStartSlack)
            column = c;
    return column;
}

int ColumnGrid::findColumnEnd(double x) const
{
    int column = 0;
    for (int c = 0; c < count && c < static_cast<int>(edges.size()); ++c)
        if (edges[static_cast<std::size_t>(c)] < x - kEndSlack)
            column = c;
    return column;
}

}  // namespace pdfr
