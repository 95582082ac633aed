// Regions and columns: the page's lines regrouped into rectangles.
//
// The spreadsheet and XML page writers do not write flows. They want the
// page as rectangular regions, each a row of columns of lines, with every
// ruled table a region of its own and a table inside a column kept as a
// region nested in that column:
//
//     +-------------------------------+   region 0: one column
//     | heading across the page       |
//     +---------------+---------------+   region 1: two columns
//     | text text     | text text     |
//     | +---+---+---+ | text text     |   a ruled table nested in the
//     | |   |   |   | | text text     |   left column
//     | +---+---+---+ | text text     |
//     +---------------+---------------+
//
// PageRegionsBuilding makes them from the block array of the layout:
//
//   1. rotated text  every block of rotation 1 or 3 becomes one column of
//                    the region TextRegion::kRotatedRegionId, which comes
//                    first in the list;
//   2. line order    the lines of the other blocks, sorted top to bottom,
//                    then left to right (TextLine::cmpYX);
//   3. placement     each line in turn, into the open region:
//        ruled cell  a line in a ruled cell brings its whole table, a
//                    region of one column per table column, nested in the
//                    open region's column that holds it horizontally,
//                    else a top-level region of its own;
//        new region  a line that spans two columns, starts a row of a
//                    different table-like stack, or lies apart from the
//                    open region closes it and opens the next;
//        column      else the line joins the first column that accepts it
//                    (or a region nested there, when the line's row holds
//                    several lines over that column), or starts a column;
//   4. the last open region is closed;
//   5. bands        (word processor's layout) consecutive regions whose
//                    columns stand in the same places, one above the
//                    other, become one when the result is running text.
// Closing a region sorts its columns left to right and settles the
// regions nested in its columns: kept when they look like a table, else
// folded back into their column.
//
// Units: points of the 72-dpi pass, y down. "Size" of a line is its
// average font size, kNoWordsSize for a line without words. x-overlap
// (A, B) is interval_overlap of A's and B's x ranges, A's first; y-overlap
// likewise with the y ranges.
#include "pdf_regn.h"
#include "pdf_grid.h"
#include "pdf_ulin.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

namespace pdfr {

namespace {

// ---- Sizes, offsets ------------------------------------------------------

constexpr double kNoWordsSize = 7;          // points: size of a line without words
constexpr int kNewColumnOffsetMin = 3;      // points: smallest row offset a new column counts
constexpr int kAddedLineOffsetMin = 2;      // points: smallest row offset addLine counts
constexpr int kOffsetMax = 99;              // points: largest row offset counted
constexpr double kOffsetRounding = 0.45;    // points added to a baseline difference before truncating
constexpr double kTinyLineWidth = 0.3;      // points: a one-character line narrower is skipped
constexpr std::size_t kColumnsGrowth = 5;   // columns added to a full column array
constexpr std::size_t kAlignedMinLines = 3;  // lines before a column can count as aligned
constexpr double kAlignTolerance = 0.1;     // points between edges that count as aligned
constexpr double kColumnOrderTolerance = 1.1;  // points between column starts that compare equal

// ---- Row scan (spansTwoColumns, countColumnHits) -------------------------

constexpr double kScanBaseFactor = 0.7;     // x size: baseline distance still in the row
constexpr double kScanNoWordsBase = 7;      // points: the same for a line without words
constexpr double kScanMinYOverlap = 0.4;    // y-overlap that keeps a farther line in the row
constexpr double kScanLeftSlack = 0.5;      // points a line may start left of the row's first
constexpr double kHitOverlap = 0.01;        // x-overlap of a line with a column that counts

// ---- acceptsLine ---------------------------------------------------------

constexpr double kAcceptOverlap = 0.45;        // x-overlap enough on its own
constexpr double kAcceptSameRows = 0.98;       // y-overlap with the region: the line is beside it
constexpr double kAcceptLastColumnGap = -0.03;  // interval_overlap_min: a gap this small still joins
constexpr double kAcceptLooseOverlap = 0.25;   // x-overlap and y-overlap together enough

// ---- startsNewRegion -----------------------------------------------------

constexpr double kSameRowFactor = 0.4;         // x size: baseline distance to the previous line of a row
constexpr double kSameRowNoWords = 4;          // points: the same for a line without words
constexpr double kColumnEdgeFactor = 8;        // x size: how far below the region a column edge still binds
constexpr double kRowBaseFactor = 0.95;        // x size: baseline distance within the counted row
constexpr double kRowNoWordsBase = 7;          // points: the same for a line without words
constexpr double kRowMinYOverlap = 0.05;       // y-overlap within the counted row
constexpr double kRowCountRatio = 0.5;         // row length against column count: a different grid
constexpr int kGridMinMaxLines = 5;            // maxLines above this: the region is a grid
constexpr int kGridMinColumns = 3;             // columns above this: the region is a grid
constexpr double kSizeJumpLow = 0.5;           // size ratio of previous line to this one
constexpr double kSizeJumpHigh = 2;
constexpr int kBelowMinLines = 2;              // maxLines above this: a line beside and below splits
constexpr double kBelowSlack = 0.1;            // points
constexpr double kGapFactor = 4;               // x size: gap below the region that splits
constexpr int kSplitMinRow = 3;                // lines in the row before a split of stacks counts

// ---- Bands of columns ------------------------------------------------------

constexpr double kBandOverlap = 0.5;           // x-overlap of a column with the band it belongs to
constexpr double kBandGapFactor = 2;           // x size: the most a band may start below the one above
constexpr int kBandProseChars = 20;            // characters of a line of running text
constexpr std::size_t kBandProseShare = 3;     // 1 / the share of such lines in a band of running text

// ---- Nested regions ------------------------------------------------------

constexpr double kNestedNear = 10;             // points from the nested region's bottom: joins it
constexpr double kNestedFar = 40;              // points: never joins it beyond this
constexpr int kFoldAboveColumns = 3;           // an enclosing region wider folds its nested ones

// ---- Row labels of a ruled table -----------------------------------------
constexpr double kLabelSlack = 1;              // points a label may reach into the frame
constexpr double kLabelBase = 0.3;             // x size: a label's baseline on a table line's
constexpr std::size_t kMinLabelRows = 2;       // labels on table baselines that make a label column
// Running text beside a table: lines of kBandProseChars characters or
// more across kLabelProseSpan of the widest one's width, kLabelProseShare
// of the lines or more.
constexpr double kLabelProseSpan = 0.85;
constexpr double kLabelProseShare = 2.0 / 3;

// ---- Small measures ------------------------------------------------------

template <class A, class B>
double xOverlap(const A& a, const B& b)
{
    return interval_overlap(a.xMin, a.xMax, b.xMin, b.xMax);
}

template <class A, class B>
double yOverlap(const A& a, const B& b)
{
    return interval_overlap(a.yMin, a.yMax, b.yMin, b.yMax);
}

// An x range as the hit tests see it: low and high end, and whether it
// is finite and of some length.
struct x_span {
    double lo;
    double hi;
    bool plain;
};

template <class A>
x_span xSpanOf(const A& a)
{
    return {std::min(a.xMin, a.xMax), std::max(a.xMin, a.xMax),
            a.xMin != a.xMax && std::isfinite(a.xMin) && std::isfinite(a.xMax)};
}

// The x ranges of lines[first..end).
std::vector<x_span> xSpansOf(const std::vector<TextLine*>& lines, int first, int end)
{
    std::vector<x_span> spans;
    spans.reserve(static_cast<std::size_t>(end - first));
    for (int m = first; m < end; ++m)
        spans.push_back(xSpanOf(*lines[static_cast<std::size_t>(m)]));
    return spans;
}

// Two plain ranges that do not overlap: their x-overlap is then no more
// than 0, which no hit test accepts, so the hit tests skip the division.
bool xApart(const x_span& a, const x_span& b)
{
    return a.plain && b.plain && std::min(a.hi, b.hi) - std::max(a.lo, b.lo) <= 0;
}

template <class A, class B>
bool xApart(const A& a, const B& b)
{
    return xApart(xSpanOf(a), xSpanOf(b));
}

// All the spans are plain and both their ends ascend: then the spans that
// are not apart from a plain span form one run of them.
bool ascending(const std::vector<x_span>& spans)
{
    for (std::size_t n = 0; n < spans.size(); ++n) {
        if (!spans[n].plain)
            return false;
        if (n > 0 && !(spans[n - 1].lo <= spans[n].lo && spans[n - 1].hi <= spans[n].hi))
            return false;
    }
    return true;
}

// The run of ascending spans not apart from the plain span q: every span
// outside it lies wholly on one side of q. (Plain ranges are not apart
// exactly when each starts before the other ends.)
std::pair<std::size_t, std::size_t> unapartRun(const std::vector<x_span>& spans, const x_span& q)
{
    const auto first =
        std::partition_point(spans.begin(), spans.end(), [&q](const x_span& s) { return s.hi <= q.lo; });
    const auto last = std::partition_point(first, spans.end(), [&q](const x_span& s) { return s.lo < q.hi; });
    return {static_cast<std::size_t>(first - spans.begin()), static_cast<std::size_t>(last - spans.begin())};
}

// PageRegionsBuilding::countColumnHits with the x ranges of the row's
// lines from i on.
int countHits(const std::vector<TextLine*>& lines, const TextColumn& column, int i,
              const std::vector<x_span>& lineSpans, bool linesAscending)
{
    const x_span columnSpan = xSpanOf(column);
    std::pair<std::size_t, std::size_t> run{0, lineSpans.size()};
    if (linesAscending && columnSpan.plain)
        run = unapartRun(lineSpans, columnSpan);
    int hits = 0;
    int firstMark = 0;
    for (std::size_t n = run.first; n < run.second; ++n) {
        if (xApart(columnSpan, lineSpans[n]))
            continue;
        const TextLine& line = *lines[static_cast<std::size_t>(i) + n];
        if (xOverlap(column, line) < kHitOverlap)
            continue;
        if (firstMark == 0)
            firstMark = line.groupMark;
        if (++hits == 2)
            return line.groupMark != 0 && firstMark != 0 && line.groupMark != firstMark ? 2 : 1;
    }
    return 0;
}

bool withinAlign(double a, double b)
{
    return std::abs(a - b) <= kAlignTolerance;
}

bool inOffsetRange(int offset, int low)
{
    return offset >= low && offset <= kOffsetMax;
}

// factor x the line's size, or `fallback` for a line without words (or
// with a size that is not positive, which would make every ratio below
// meaningless).
double scaledSize(const TextLine& line, double factor, double fallback)
{
    if (line.words == nullptr)
        return fallback;
    const double size = line.getAvgFontSize();
    return size > 0 ? factor * size : fallback;
}

double lineSize(const TextLine& line)
{
    return scaledSize(line, 1, kNoWordsSize);
}

// A baseline difference as a row offset: rounded as the layout rounds it,
// held just above the counted range so no huge distance overflows an int.
int rowOffsetOf(double difference)
{
    return static_cast<int>(std::min(difference + kOffsetRounding, static_cast<double>(kOffsetMax + 1)));
}

const std::vector<reg_item>& tablesOrNone(const std::vector<reg_item>* tables)
{
    static const std::vector<reg_item> kNoTables;
    return tables != nullptr ? *tables : kNoTables;
}

// Columns of a table that a region can be made of: one per cell of its
// first row; 0 when the table has no complete first row.
int tableColumns(const reg_item& table)
{
    const int columns = table.column_edges - 1;
    if (columns < 1 || columns > static_cast<int>(table.cells.size()))
        return 0;
    return columns;
}

// The table a cell identifier names, or null when it names no cell of
// `tables`: the number must be that of a table, the index that of one of
// its cells, and the table must have a first row to make columns of.
const reg_item* namedTable(const std::vector<reg_item>& tables, int cellId)
{
    if (!cell_id::names_cell(cellId))
        return nullptr;
    const int number = cell_id::table_of(cellId);
    if (number > static_cast<int>(tables.size()))
        return nullptr;
    const reg_item& table = tables[static_cast<std::size_t>(number - 1)];
    const int index = cell_id::index_of(cellId);
    if (index >= static_cast<int>(table.cells.size()) || tableColumns(table) == 0)
        return nullptr;
    return &table;
}

const reg_cell* namedCell(const std::vector<reg_item>& tables, int cellId)
{
    const reg_item* table = namedTable(tables, cellId);
    if (table == nullptr)
        return nullptr;
    return &table->cells[static_cast<std::size_t>(cell_id::index_of(cellId))];
}

// Every line of a region, those of regions kept in its columns included.
void collectLines(const TextRegion& region, std::vector<TextLine*>& out)
{
    for (const auto& column : region.columns) {
        out.insert(out.end(), column->lines.begin(), column->lines.end());
        for (const auto& kept : column->regions)
            collectLines(*kept, out);
        if (column->nested)
            collectLines(*column->nested, out);
    }
}

// A nested region that is kept rather than folded back: a ruled table, or
// at least two columns of which one holds two lines or more.
bool worthKeeping(const TextRegion& region)
{
    if (region.ruleWidth20 != 0)
        return true;
    if (region.nColumns < 2)
        return false;
    return std::any_of(region.columns.begin(), region.columns.end(),
                       [](const auto& column) { return column->lines.size() >= 2; });
}

// Appends the lines of `part` to `into` and widens it over them; the
// lines are left in that order.
void takeLinesOf(TextColumn& into, const TextColumn& part)
{
    into.xMin = std::min(into.xMin, part.xMin);
    into.xMax = std::max(into.xMax, part.xMax);
    into.yMin = std::min(into.yMin, part.yMin);
    into.yMax = std::max(into.yMax, part.yMax);
    into.baseMin = std::min(into.baseMin, part.baseMin);
    into.baseMax = std::max(into.baseMax, part.baseMax);
    into.offsetLines += part.offsetLines;
    if (into.groupMark == 0)
        into.groupMark = part.groupMark;
    into.lines.insert(into.lines.end(), part.lines.begin(), part.lines.end());
}

// A region that may be joined to the band above or below it: top-level
// columns of running text (a third of its lines or more kBandProseChars
// characters long, where a table has short cells), keeping no nested
// region, and no strong grid unless the profile reads it as running text.
bool joinableBand(const TextRegion& region, const layout_profile& profile)
{
    if (region.id == TextRegion::kRotatedRegionId || region.parentColumns != 0 || region.nColumns < 1 ||
        (is_strong_grid(region) && TextPage::getRegionKind(region, profile) != 0))
        return false;
    std::size_t lines = 0;
    std::size_t longLines = 0;
    for (const auto& column : region.columns) {
        if (!column->regions.empty() || column->nested)
            return false;
        lines += column->lines.size();
        longLines += static_cast<std::size_t>(std::count_if(
            column->lines.begin(), column->lines.end(), [](const TextLine* line) { return line->len >= kBandProseChars; }));
    }
    return lines > 0 && kBandProseShare * longLines >= lines;
}

// The columns of two regions grouped by the column of `base` each column
// of `other` belongs to: every column of `other` lies mostly over one
// column of `base` and apart from the others. Empty when one does not.
std::vector<std::vector<const TextColumn*>> bandsOver(const TextRegion& base, const TextRegion& other)
{
    std::vector<std::vector<const TextColumn*>> bands;
    for (const auto& column : base.columns)
        bands.push_back({column.get()});
    for (const auto& column : other.columns) {
        int home = -1;
        for (std::size_t k = 0; k < base.columns.size(); ++k) {
            const TextColumn& candidate = *base.columns[k];
            if (xApart(*column, candidate))
                continue;
            if (home >= 0 || xOverlap(*column, candidate) <= kBandOverlap)
                return {};
            home = static_cast<int>(k);
        }
        if (home < 0)
            return {};
        bands[static_cast<std::size_t>(home)].push_back(column.get());
    }
    return bands;
}

// The bands two regions one above the other share: the columns of the
// lower one grouped under those of the upper one, or the other way round
// (a column cut in two by a bulleted line on one side or the other).
std::vector<std::vector<const TextColumn*>> bandsOf(const TextRegion& upper, const TextRegion& lower)
{
    auto bands = bandsOver(upper, lower);
    if (bands.empty())
        bands = bandsOver(lower, upper);
    return bands;
}

// A region of one column per band, holding the lines of the band's
// columns top to bottom.
std::unique_ptr<TextRegion> joinedBands(const TextRegion& upper,
                                        const std::vector<std::vector<const TextColumn*>>& bands)
{
    auto joined = std::make_unique<TextRegion>(upper.id);
    for (const auto& band : bands) {
        auto column = std::make_unique<TextColumn>();
        const TextColumn& first = *band.front();
        column->xMin = first.xMin;
        column->xMax = first.xMax;
        column->yMin = first.yMin;
        column->yMax = first.yMax;
        column->baseMin = first.baseMin;
        column->baseMax = first.baseMax;
        column->rot = first.rot;
        column->lastBlock = first.lastBlock;
        for (const TextColumn* part : band)
            takeLinesOf(*column, *part);
        std::stable_sort(column->lines.begin(), column->lines.end(),
                         [](const TextLine* a, const TextLine* b) { return TextLine::cmpYX(a, b) < 0; });
        joined->addColumn(std::move(column));
    }
    return joined;
}

}  // namespace

// ---- TextColumn ----------------------------------------------------------

TextColumn::TextColumn(TextLine* line)
    : xMin(line->xMin), xMax(line->xMax), baseMin(line->base), baseMax(line->base), yMin(line->yMin),
      yMax(line->yMax), groupMark(line->groupMark),
      offsetLines(inOffsetRange(line->rowOffset, kNewColumnOffsetMin) ? 1 : 0), rot(line->rot),
      lastBlock(line->blk)
{
    line->rowOffset = 0;
    lines.push_back(line);
}

std::unique_ptr<TextColumn> TextColumn::fromCell(double x0, double x1, double y0, double y1)
{
    auto column = std::make_unique<TextColumn>();
    column->xMin = x0;
    column->xMax = x1;
    column->ruleMin = x0;
    column->ruleMax = x1;
    column->yMin = y0;
    column->yMax = y1;
    column->baseMin = y0;
    column->baseMax = 0;
    return column;
}

void TextColumn::addLine(TextLine* line, const std::vector<reg_item>* tables)
{
    if (inOffsetRange(line->rowOffset, kAddedLineOffsetMin))
        ++offsetLines;
    line->rowOffset = 0;
    lines.push_back(line);
    xMin = std::min(xMin, line->xMin);
    xMax = std::max(xMax, line->xMax);
    yMin = std::min(yMin, line->yMin);
    yMax = std::max(yMax, line->yMax);
    baseMin = std::min(baseMin, line->base);
    baseMax = std::max(baseMax, line->base);
    lastBlock = line->blk;
    if (groupMark == 0)
        groupMark = line->groupMark;

    if (cell_id::names_cell(line->cellId)) {
        if (const reg_cell* cell = namedCell(tablesOrNone(tables), line->cellId)) {
            xMin = std::min(xMin, cell->x_min);
            xMax = std::max(xMax, cell->x_max);
            yMin = std::min(yMin, cell->y_min);
            yMax = std::max(yMax, cell->y_max);
            line->cellId = cell_id::taken(line->cellId);
        }
    }
}

void TextColumn::joinColumn(TextColumn&& other)
{
    takeLinesOf(*this, other);
    std::stable_sort(lines.begin(), lines.end(),
                     [](const TextLine* a, const TextLine* b) { return TextLine::cmpYX(a, b) < 0; });
    for (auto& kept : other.regions)
        regions.push_back(std::move(kept));
    other.lines.clear();
    other.regions.clear();
}

void TextColumn::updateAlignment()
{
    leftAligned = 0;
    rightAligned = 0;
    if (lines.size() < kAlignedMinLines)
        return;
    const TextLine& first = *lines.front();
    const bool left = std::all_of(lines.begin(), lines.end(),
                                  [&first](const TextLine* line) { return withinAlign(line->xMin, first.xMin); });
    const bool right = std::all_of(lines.begin(), lines.end(),
                                   [&first](const TextLine* line) { return withinAlign(line->xMax, first.xMax); });
    leftAligned = left ? 1 : 0;
    rightAligned = right ? 1 : 0;
}

void TextColumn::updateFromSubRegion()
{
    if (nested)
        updateFromSubRegion(*nested);
    else if (!regions.empty())
        updateFromSubRegion(*regions.back());
}

void TextColumn::updateFromSubRegion(const TextRegion& sub)
{
    xMin = std::min(xMin, sub.xMin);
    xMax = std::max(xMax, sub.xMax);
    yMin = std::min(yMin, sub.yMin);
    yMax = std::max(yMax, sub.yMax);
    if (sub.nColumns > 0) {
        baseMin = std::min(baseMin, sub.baseMin);
        baseMax = std::max(baseMax, sub.baseMax);
    }
}

void TextColumn::mergeSubRegion(bool fold, const std::vector<reg_item>* tables)
{
    if (!nested)
        return;
    if (!fold && worthKeeping(*nested)) {
        regions.push_back(std::move(nested));
        updateFromSubRegion(*regions.back());
        return;
    }
    std::vector<TextLine*> moved;
    collectLines(*nested, moved);
    nested.reset();
    for (TextLine* line : moved)
        addLine(line, tables);
    // A total key: baseline, then left edge.
    std::stable_sort(lines.begin(), lines.end(), [](const TextLine* a, const TextLine* b) {
        if (a->base != b->base)
            return a->base < b->base;
        return a->xMin < b->xMin;
    });
}

int compare_columns_x(const TextColumn& a, const TextColumn& b)
{
    const double difference = primary_box_difference(a.rot, a, b);
    if (std::abs(difference) <= kColumnOrderTolerance)
        return 0;
    return difference < 0 ? -1 : 1;
}

// ---- TextRegion ----------------------------------------------------------

void TextRegion::addColumn(std::unique_ptr<TextColumn> column)
{
    if (columns.size() == columns.capacity())
        columns.reserve(columns.capacity() + kColumnsGrowth);
    // A ruled region's box is preset from its table: its columns only widen it.
    const bool first = columns.empty() && ruleWidth20 == 0;
    columns.push_back(std::move(column));
    nColumns = static_cast<int>(columns.size());
    const TextColumn& added = *columns.back();
    if (!first) {
        updateFromColumn(nColumns - 1);
        return;
    }
    rot = added.rot;
    xMin = added.xMin;
    xMax = added.xMax;
    yMin = added.yMin;
    yMax = added.yMax;
    baseMin = added.baseMin;
    baseMax = added.baseMax;
    maxLines = static_cast<int>(added.lines.size());
}

void TextRegion::updateFromColumn(int i)
{
    const TextColumn& column = *columns[static_cast<std::size_t>(i)];
    xMin = std::min(xMin, column.xMin);
    xMax = std::max(xMax, column.xMax);
    yMin = std::min(yMin, column.yMin);
    yMax = std::max(yMax, column.yMax);
    baseMin = std::min(baseMin, column.baseMin);
    baseMax = std::max(baseMax, column.baseMax);
    maxLines = std::max(maxLines, static_cast<int>(column.lines.size()));
}

int TextRegion::getMaxLines()
{
    for (const auto& column : columns)
        maxLines = std::max(maxLines, static_cast<int>(column->lines.size()));
    return maxLines;
}

bool TextRegion::overlapsColumn(const TextLine& line) const
{
    return std::any_of(columns.begin(), columns.end(),
                       [&line](const auto& column) {
                           return !xApart(line, *column) && xOverlap(line, *column) > kHitOverlap;
                       });
}

void TextRegion::sortColumns()
{
    // compare_columns_x has a tolerance, so it is no strict weak order:
    // only a stable merge sort may use it.
    std::stable_sort(columns.begin(), columns.end(),
                     [](const auto& a, const auto& b) { return compare_columns_x(*a, *b) < 0; });
    for (int i = 0; i < nColumns; ++i) {
        updateFromColumn(i);
        columns[static_cast<std::size_t>(i)]->updateAlignment();
    }
}

void TextRegion::sortAndMergeColumns(double overlap)
{
    std::stable_sort(columns.begin(), columns.end(),
                     [](const auto& a, const auto& b) { return compare_columns_x(*a, *b) < 0; });
    std::vector<std::unique_ptr<TextColumn>> kept;
    kept.reserve(columns.capacity());
    for (auto& column : columns) {
        if (!kept.empty()) {
            TextColumn& previous = *kept.back();
            if (!previous.nested && !column->nested &&
                xOverlap(previous, *column) > overlap) {
                previous.joinColumn(std::move(*column));
                continue;
            }
        }
        kept.push_back(std::move(column));
    }
    columns = std::move(kept);
    nColumns = static_cast<int>(columns.size());
    for (int i = 0; i < nColumns; ++i)
        updateFromColumn(i);
}

bool TextRegion::acceptsLine(const TextLine& line, int k, bool takesUnmarked)
{
    const TextColumn& column = *columns[static_cast<std::size_t>(k)];
    const double xo = xOverlap(line, column);
    const double yo = yOverlap(line, *this);
    const bool accepts =
        xo > kAcceptOverlap || (xo > kHitOverlap && yo > kAcceptSameRows) ||
        (interval_overlap_min(line.xMin, line.xMax, column.xMin, column.xMax) > kAcceptLastColumnGap &&
         yo > kAcceptSameRows && getMaxLines() == 1 && k == nColumns - 1) ||
        (xo > kAcceptLooseOverlap && yo > kAcceptLooseOverlap);
    if (!accepts)
        return false;
    // A column of one stack of aligned words takes no line of another.
    return column.groupMark == 0 || column.groupMark == line.groupMark || column.nested != nullptr ||
           (takesUnmarked && line.groupMark == 0);
}

// ---- PageRegionsBuilding: the steps --------------------------------------

int PageRegionsBuilding::rowScanEnd(int i) const
{
    // While placeLines runs the lines do not move: each row's end is
    // found once.
    if (rowEnds_.empty())
        return scanRowEnd(i);
    int& cached = rowEnds_[static_cast<std::size_t>(i)];
    if (cached < 0)
        cached = scanRowEnd(i);
    return cached;
}

int PageRegionsBuilding::scanRowEnd(int i) const
{
    const TextLine& start = *lines[static_cast<std::size_t>(i)];
    int m = i;
    for (; m < nLines; ++m) {
        const TextLine& line = *lines[static_cast<std::size_t>(m)];
        const double reach = scaledSize(line, kScanBaseFactor, kScanNoWordsBase);
        const bool otherRow = std::abs(line.base - start.base) > reach && yOverlap(line, start) < kScanMinYOverlap;
        if (otherRow || line.xMin + kScanLeftSlack < start.xMin)
            break;
    }
    return m;
}

bool PageRegionsBuilding::spansTwoColumns(const TextRegion& region, int i)
{
    TextLine& start = *lines[static_cast<std::size_t>(i)];
    const int end = rowScanEnd(i);
    std::vector<x_span> columnSpans;
    columnSpans.reserve(region.columns.size());
    for (const auto& column : region.columns)
        columnSpans.push_back(xSpanOf(*column));
    const bool columnsAscending = ascending(columnSpans);
    for (int m = i; m < end; ++m) {
        TextLine& line = *lines[static_cast<std::size_t>(m)];
        const int offset = rowOffsetOf(std::abs(line.base - start.base));
        start.rowOffset = std::max(start.rowOffset, offset);
        line.rowOffset = std::max(line.rowOffset, offset);
        // Two hits decide.
        const x_span lineSpan = xSpanOf(line);
        std::pair<std::size_t, std::size_t> run{0, columnSpans.size()};
        if (columnsAscending && lineSpan.plain)
            run = unapartRun(columnSpans, lineSpan);
        int hit = 0;
        for (std::size_t k = run.first; k < run.second; ++k)
            if (!xApart(lineSpan, columnSpans[k]) && xOverlap(line, *region.columns[k]) > kHitOverlap && ++hit == 2)
                return true;
    }
    return false;
}

int PageRegionsBuilding::countColumnHits(const TextColumn& column, int i) const
{
    const std::vector<x_span> lineSpans = xSpansOf(lines, i, rowScanEnd(i));
    return countHits(lines, column, i, lineSpans, ascending(lineSpans));
}

int PageRegionsBuilding::regionSplitKind(const TextRegion& region, int i) const
{
    const std::vector<x_span> lineSpans = xSpansOf(lines, i, rowScanEnd(i));
    const bool linesAscending = ascending(lineSpans);
    for (const auto& column : region.columns) {
        const int kind = countHits(lines, *column, i, lineSpans, linesAscending);
        if (kind != 0)
            return kind;
    }
    return 0;
}

bool PageRegionsBuilding::overlapsRegion(const TextRegion& region, const TextColumn& column)
{
    return std::any_of(region.columns.begin(), region.columns.end(),
                       [&column](const auto& other) {
                           return !xApart(column, *other) && xOverlap(column, *other) >= kHitOverlap;
                       });
}

bool PageRegionsBuilding::bindsToColumnEdge(const TextRegion& region, const TextLine& line)
{
    const double size = lineSize(line);
    for (int j = 0; j < region.nColumns; ++j) {
        const TextColumn& column = *region.columns[static_cast<std::size_t>(j)];
        if (j > 0 && (withinAlign(column.xMin, line.xMin) || withinAlign(column.xMax, line.xMax)) &&
            kColumnEdgeFactor * size > line.yMin - region.yMax)
            return true;
        const bool contains =
            column.xMin - kAlignTolerance <= line.xMin && line.xMax <= column.xMax + kAlignTolerance;
        if (contains && std::any_of(column.lines.begin(), column.lines.end(), [&line](const TextLine* other) {
                return withinAlign(other->xMin, line.xMin) || withinAlign(other->xMax, line.xMax);
            }))
            return true;
    }
    return false;
}

bool PageRegionsBuilding::startsNewRegion(const TextRegion& region, int i)
{
    const TextLine& line = *lines[static_cast<std::size_t>(i)];
    const double size = lineSize(line);
    if (yOverlap(line, region) > profile_->insideRegionOverlap)
        return false;

    double previousSize = size;
    if (i > 0) {
        const TextLine& previous = *lines[static_cast<std::size_t>(i - 1)];
        if (std::abs(previous.base - line.base) < scaledSize(line, kSameRowFactor, kSameRowNoWords))
            return false;
        previousSize = lineSize(previous);
    }

    // The line's row: its length, and whether it lines up with a column.
    int inRow = 0;
    for (int m = i; m < nLines; ++m) {
        const TextLine& other = *lines[static_cast<std::size_t>(m)];
        const bool sameRow = std::abs(other.base - line.base) <= scaledSize(other, kRowBaseFactor, kRowNoWordsBase) &&
                             yOverlap(line, other) >= kRowMinYOverlap;
        if (!sameRow)
            break;
        if (region.nColumns > 2 && bindsToColumnEdge(region, other))
            return false;
        ++inRow;
    }

    // A row of a different grid: fewer than half or more than twice as
    // many lines as the region has columns (a fraction, not a quotient).
    const double rowToColumns = static_cast<double>(inRow) / region.nColumns;
    const double columnsToRow = static_cast<double>(region.nColumns) / inRow;
    if ((rowToColumns < kRowCountRatio || columnsToRow < kRowCountRatio) && region.maxLines > kGridMinMaxLines &&
        region.nColumns > kGridMinColumns)
        return true;

    if (profile_->minColumnsToRowRatio > 0 && columnsToRow < profile_->minColumnsToRowRatio)
        return true;

    const double sizeRatio = previousSize / size;
    if (sizeRatio < kSizeJumpLow || sizeRatio > kSizeJumpHigh)
        return true;
    if (region.maxLines > kBelowMinLines && line.yMax - kBelowSlack > region.yMax && xOverlap(region, line) < 0)
        return true;
    if (line.yMin - region.yMax > kGapFactor * size)
        return true;
    return profile_->splitOfStacks && inRow >= kSplitMinRow && regionSplitKind(region, i) != 0;
}

void PageRegionsBuilding::sortColumns(TextRegion& region) const
{
    if (profile_->mergeOverlappingColumns)
        region.sortAndMergeColumns(profile_->columnMergeOverlap);
    else
        region.sortColumns();
}

void PageRegionsBuilding::settleNested(TextRegion& region, int k)
{
    TextColumn& column = *region.columns[static_cast<std::size_t>(k)];
    if (!column.nested)
        return;
    if (column.nested->nColumns == 0) {
        column.nested.reset();
        return;
    }
    sortColumns(*column.nested);
    column.nested->id = static_cast<int>(column.regions.size());
    column.mergeSubRegion(region.nColumns > kFoldAboveColumns, tables_);
    region.updateFromColumn(k);
}

void PageRegionsBuilding::closeRegion(std::unique_ptr<TextRegion> region)
{
    for (int k = 0; k < region->nColumns; ++k) {
        checkStop();
        settleNested(*region, k);
    }
    regions.push_back(std::move(region));
}

// ---- PageRegionsBuilding: the phases -------------------------------------

PageRegionsBuilding::PageRegionsBuilding(TextBlock* const* blocks, int nBlocks, const std::vector<reg_item>* tables,
                                         const layout_profile& profile, const page_context* context)
    : tables_(&tablesOrNone(tables)), profile_(&profile), context_(context)
{
    collectRotatedText(blocks, nBlocks);
    collectPageLines(blocks, nBlocks);
    placeLines();
    closeLastRegion();
    if (profile_->joinColumnBands)
        joinColumnBands();
}

void PageRegionsBuilding::collectRotatedText(TextBlock* const* blocks, int nBlocks)
{
    std::unique_ptr<TextRegion> rotated;
    for (int b = 0; b < nBlocks; ++b) {
        const TextBlock* block = blocks[b];
        if (block == nullptr || (block->rot != 1 && block->rot != 3) || block->lines == nullptr)
            continue;
        if (!rotated)
            rotated = std::make_unique<TextRegion>(TextRegion::kRotatedRegionId);
        auto column = std::make_unique<TextColumn>(block->lines);
        for (TextLine* line = block->lines->next; line != nullptr; line = line->next)
            column->addLine(line, tables_);
        rotated->addColumn(std::move(column));
    }
    if (rotated)
        regions.push_back(std::move(rotated));
}

void PageRegionsBuilding::collectPageLines(TextBlock* const* blocks, int nBlocks)
{
    for (int b = 0; b < nBlocks; ++b) {
        const TextBlock* block = blocks[b];
        if (block == nullptr || block->rot == 1 || block->rot == 3)
            continue;
        for (TextLine* line = block->lines; line != nullptr; line = line->next)
            lines.push_back(line);
    }
    // cmpYX has tolerances, so it is no strict weak order: only a stable
    // merge sort may use it.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const TextLine* a, const TextLine* b) { return TextLine::cmpYX(a, b) < 0; });
    nLines = static_cast<int>(lines.size());
}

void PageRegionsBuilding::placeLines()
{
    if (nLines == 0)
        return;
    if (!cell_id::names_cell(lines.front()->cellId))
        openRegion();
    rowEnds_.assign(static_cast<std::size_t>(nLines), -1);
    rowLabel_.assign(static_cast<std::size_t>(nLines), false);
    for (int i = 0; i < nLines; ++i) {
        checkStop();
        const TextLine& line = *lines[static_cast<std::size_t>(i)];
        const bool tiny = line.len == 1 && line.xMax - line.xMin < kTinyLineWidth;
        if (tiny || cell_id::is_taken(line.cellId) || rowLabel_[static_cast<std::size_t>(i)])
            continue;
        if (const reg_item* table = namedTable(*tables_, line.cellId))
            placeRuledTable(i, *table);
        else
            placeLine(i);
    }
    rowEnds_.clear();
}

void PageRegionsBuilding::closeLastRegion()
{
    if (open_ && open_->nColumns > 0) {
        sortColumns(*open_);
        closeRegion(std::move(open_));
    }
    open_.reset();
}

void PageRegionsBuilding::joinColumnBands()
{
    std::vector<std::unique_ptr<TextRegion>> kept;
    kept.reserve(regions.size());
    // Each region is judged once; a joined region is running text made of
    // two joinable bands, and so joinable itself.
    bool upperJoinable = false;
    for (auto& region : regions) {
        checkStop();
        const bool joinable = joinableBand(*region, *profile_);
        if (!kept.empty() && upperJoinable && joinable) {
            const TextRegion& upper = *kept.back();
            const auto& topLines = region->columns.front()->lines;
            const bool near =
                !topLines.empty() && region->yMin - upper.yMax <= kBandGapFactor * lineSize(*topLines.front());
            const auto bands = near ? bandsOf(upper, *region) : std::vector<std::vector<const TextColumn*>>{};
            if (bands.size() >= 2) {
                auto joined = joinedBands(upper, bands);
                if (TextPage::getRegionKind(*joined, *profile_) == 0) {
                    kept.back() = std::move(joined);
                    continue;
                }
            }
        }
        kept.push_back(std::move(region));
        upperJoinable = joinable;
    }
    regions = std::move(kept);
}

void PageRegionsBuilding::openRegion()
{
    open_ = std::make_unique<TextRegion>(nextId_++);
}

void PageRegionsBuilding::closeAndOpen()
{
    sortColumns(*open_);
    closeRegion(std::move(open_));
    openRegion();
}

// ---- Ruled tables --------------------------------------------------------

std::unique_ptr<TextRegion> PageRegionsBuilding::makeTableRegion(const reg_item& table)
{
    auto region = std::make_unique<TextRegion>(0);
    // Every table has a rule of at least 0.3 points; a region made of one
    // must be marked ruled whatever the processor reported.
    region->ruleWidth20 = std::max(1, static_cast<int>(20 * table.border_width));
    region->xMin = table.x_min;
    region->xMax = table.x_max;
    region->yMin = table.y_min;
    region->yMax = table.y_max;
    region->baseMin = table.y_min;
    region->baseMax = table.y_max;
    const int columnCount = tableColumns(table);
    for (int j = 0; j < columnCount; ++j) {
        const reg_cell& cell = table.cells[static_cast<std::size_t>(j)];
        region->addColumn(TextColumn::fromCell(cell.x_min, cell.x_max, table.y_min, table.y_max));
    }
    return region;
}

int PageRegionsBuilding::hostColumn(const TextRegion& table) const
{
    if (!open_)
        return -1;
    for (int k = 0; k < open_->nColumns; ++k) {
        const TextColumn& column = *open_->columns[static_cast<std::size_t>(k)];
        if (column.xMin <= table.xMin && column.xMax >= table.xMax)
            return k;
    }
    return -1;
}

void PageRegionsBuilding::placeRuledTable(int i, const reg_item& table)
{
    const int number = cell_id::table_of(lines[static_cast<std::size_t>(i)]->cellId);
    std::unique_ptr<TextRegion> owned = makeTableRegion(table);
    TextRegion& region = *owned;

    const int host = hostColumn(region);
    if (host >= 0) {
        // Nested: kept by its column from the start, filled in place.
        settleNested(*open_, host);
        TextColumn& column = *open_->columns[static_cast<std::size_t>(host)];
        region.parentColumns = open_->nColumns;
        region.id = static_cast<int>(column.regions.size());
        column.nested = std::move(owned);
        column.mergeSubRegion(false, tables_);
    } else if (open_ && open_->nColumns > 0) {
        sortColumns(*open_);
        closeRegion(std::move(open_));
        region.id = nextId_++;
    } else if (open_) {
        region.id = open_->id;
        open_.reset();
    } else {
        region.id = nextId_++;
    }

    fillTable(region, number, i);
    takeRowLabels(region, table, i);

    if (host >= 0) {
        finishNestedTable(region);
        return;
    }
    regions.push_back(std::move(owned));
    openRegion();
}

void PageRegionsBuilding::fillTable(TextRegion& region, int number, int i)
{
    for (int m = i; m < nLines; ++m) {
        TextLine* line = lines[static_cast<std::size_t>(m)];
        if (!cell_id::names_cell(line->cellId) || cell_id::table_of(line->cellId) != number ||
            namedTable(*tables_, line->cellId) == nullptr)
            continue;
        const int k = cell_id::index_of(line->cellId) % region.nColumns;
        region.columns[static_cast<std::size_t>(k)]->addLine(line, tables_);
        region.updateFromColumn(k);
    }
}

// The row labels of a table whose labels stand left of its frame, each
// on the baseline of its row's amounts:
//
//              +-------+-------+
//              | Sales | Costs |
//              +-------+-------+
//     Ames     | 1,101 | 1,201 |     the labels Ames and Brook belong
//     Brook    | 2,102 | 2,202 |     to the table's rows, not to a
//              +-------+-------+     region of their own after it
//
// The lines not yet placed that lie left of the frame (by no more than
// the frame is wide) and within its height; they are taken when
// kMinLabelRows of them and half of them at least sit on the baseline of
// a line of the table, and they are no running text that only now and
// then falls on the table's baselines (isRunningTextBeside).
void PageRegionsBuilding::takeRowLabels(TextRegion& region, const reg_item& table, int i)
{
    std::vector<double> bases;
    for (const auto& column : region.columns)
        for (const TextLine* line : column->lines)
            bases.push_back(line->base);
    const double reach = table.x_max - table.x_min;
    std::vector<int> left;
    std::size_t aligned = 0;
    for (int m = i + 1; m < nLines; ++m) {
        const TextLine& line = *lines[static_cast<std::size_t>(m)];
        if (line.yMin > table.y_max)
            break;
        if (cell_id::names_cell(line.cellId) || cell_id::is_taken(line.cellId) ||
            rowLabel_[static_cast<std::size_t>(m)] || line.base <= table.y_min || line.base >= table.y_max ||
            line.xMax > table.x_min + kLabelSlack || table.x_min - line.xMax > reach)
            continue;
        left.push_back(m);
        const double size = lineSize(line);
        if (std::any_of(bases.begin(), bases.end(),
                        [&](double base) { return std::abs(base - line.base) <= kLabelBase * size; }))
            ++aligned;
    }
    if (aligned < kMinLabelRows || 2 * aligned < left.size() || isRunningTextBeside(left, aligned))
        return;
    for (const int m : left) {
        TextLine* line = lines[static_cast<std::size_t>(m)];
        rowLabel_[static_cast<std::size_t>(m)] = true;
        region.rowLabels.push_back(line);
        region.xMin = std::min(region.xMin, line->xMin);
    }
}

// A paragraph set in a column beside a table, its lines at their own
// pitch, falls on some of the table's baselines; its lines are full lines
// of text, as wide as the column:
//
//     The survey asked each of the      +-------+-----+
//     households how often they had     | Ames  | 101 |   three of the
//     moved in the past ten years and   | Brook | 102 |   paragraph's lines
//     why; the answers are set out in   | Carr  | 103 |   share a baseline
//     the table beside this text, by    +-------+-----+   with a row
//
// The lines (indexes into lines, `aligned` of them on the table's
// baselines) are such running text when some lie off those baselines and
// kLabelProseShare of them are long lines across the width of the widest
// (row labels, however long some are, are of varied widths).
bool PageRegionsBuilding::isRunningTextBeside(const std::vector<int>& left, std::size_t aligned) const
{
    if (aligned >= left.size())
        return false;
    double widest = 0;
    for (const int m : left) {
        const TextLine& line = *lines[static_cast<std::size_t>(m)];
        widest = std::max(widest, line.xMax - line.xMin);
    }
    const auto full = std::count_if(left.begin(), left.end(), [&](int m) {
        const TextLine& line = *lines[static_cast<std::size_t>(m)];
        return line.len >= kBandProseChars && line.xMax - line.xMin >= kLabelProseSpan * widest;
    });
    return static_cast<double>(full) >= kLabelProseShare * static_cast<double>(left.size());
}

void PageRegionsBuilding::finishNestedTable(const TextRegion& table)
{
    for (int k = 0; k < open_->nColumns; ++k) {
        TextColumn& column = *open_->columns[static_cast<std::size_t>(k)];
        const bool keeps = std::any_of(column.regions.begin(), column.regions.end(),
                                       [&table](const auto& kept) { return kept.get() == &table; });
        if (keeps) {
            column.updateFromSubRegion(table);
            open_->updateFromColumn(k);
            return;
        }
    }
    // The table stays with whichever column keeps it; only its widening
    // of the enclosing region is lost.
    std::fputs("error in PageRegionsBuilding\n", stdout);
}

// ---- Ordinary lines ------------------------------------------------------

int PageRegionsBuilding::firstAcceptingColumn(TextRegion& region, const TextLine& line) const
{
    for (int k = 0; k < region.nColumns; ++k)
        if (region.acceptsLine(line, k, profile_->stacksTakeUnmarkedLines))
            return k;
    return -1;
}

void PageRegionsBuilding::placeLine(int i)
{
    if (!open_)
        openRegion();
    if (open_->nColumns > 0) {
        const auto splitKind = [&] { return regionSplitKind(*open_, i); };
        if (spansTwoColumns(*open_, i) || splitKind() == 2 || (profile_->splitKindOneCloses && splitKind() == 1) ||
            startsNewRegion(*open_, i))
            closeAndOpen();
    }

    TextRegion& region = *open_;
    TextLine* line = lines[static_cast<std::size_t>(i)];
    const int k = firstAcceptingColumn(region, *line);
    if (k < 0) {
        placeInNewColumn(i);
        return;
    }
    TextColumn& column = *region.columns[static_cast<std::size_t>(k)];
    if (column.nested) {
        if (joinNested(region, k, i))
            return;
        settleNested(region, k);
    }
    if (profile_->nestedRegions && countColumnHits(column, i) != 0) {
        // The row holds several lines over this column: a table inside it.
        auto nested = std::make_unique<TextRegion>(0);
        nested->parentColumns = region.nColumns;
        nested->addColumn(std::make_unique<TextColumn>(line));
        column.nested = std::move(nested);
        column.updateFromSubRegion();
    } else {
        column.addLine(line, tables_);
    }
    region.updateFromColumn(k);
}

bool PageRegionsBuilding::joinNested(TextRegion& region, int k, int i)
{
    TextColumn& column = *region.columns[static_cast<std::size_t>(k)];
    TextRegion& nested = *column.nested;
    TextLine* line = lines[static_cast<std::size_t>(i)];
    if (nested.nColumns == 0 || spansTwoColumns(nested, i) || regionSplitKind(nested, i) != 0)
        return false;
    const double distance = std::abs(nested.yMax - line->base);
    if (!((distance <= kNestedNear || nested.overlapsColumn(*line)) && distance <= kNestedFar))
        return false;

    const int j = firstAcceptingColumn(nested, *line);
    if (j >= 0) {
        nested.columns[static_cast<std::size_t>(j)]->addLine(line, tables_);
        nested.updateFromColumn(j);
    } else {
        nested.addColumn(std::make_unique<TextColumn>(line));
    }
    column.updateFromSubRegion();
    region.updateFromColumn(k);
    return true;
}

void PageRegionsBuilding::placeInNewColumn(int i)
{
    auto column = std::make_unique<TextColumn>(lines[static_cast<std::size_t>(i)]);
    if (overlapsRegion(*open_, *column) && yOverlap(*open_, *column) < kHitOverlap)
        closeAndOpen();
    open_->addColumn(std::move(column));
}

}  // namespace pdfr
