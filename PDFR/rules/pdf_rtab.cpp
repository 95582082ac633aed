// Ruled tables: grids of thin rules cut into cells.
//
// tableBuilding runs at the start of the layout pass over the page's
// candidate rules (raster pixels, y down). A rule is tiny when both sides
// are shorter than kShortSide, horizontal when its height is, upright when
// its width is, and long when one side reaches kLongSide.
//
//   1. Group. The first rule that is not tiny starts table 1. Long free rules
//      of the table's colour that come within kGrowMargin of its box join
//      it, pass after pass, and the box grows with them. When a pass joins
//      nothing, the last long free rule starts the next table. A rule's
//      group is 1000 x its table's number. A long horizontal rule of
//      another colour joins the table when it crosses two of its upright
//      rules and runs along the table, within its sides: it runs along a
//      row (row rules in black across a frame in grey).
//   2. Order. Free rules first, then table by table: the horizontal rules
//      band by band from the top (a band holds rules whose vertical ranges
//      come within kSameLine of each other), each band line by line (a
//      double rule is two lines of one band), each line from the left;
//      then the upright rules likewise with x and y exchanged. The keys
//      are total, so the sort is a valid strict weak order.
//   3. Edges. Upright runs that reach the table's bottom and span half its
//      height give column edges. Where the row rules end at the outermost
//      column edges, those are the table's sides, whatever rule runs on
//      past them. Consecutive horizontal rules on one line form a run; a
//      run that spans most of the table between its sides (kRowCoverage)
//      and lies more than kSameLine below the previous row gives a row edge
//      at its middle. A table side further than kBorderGap from the
//      outermost edge becomes an edge too. Rules of rejected runs are freed.
//   4. Cut. With at least kMinEdges edges each way the table is cut into
//      cells, row by row, and keeps where each column edge's upright
//      starts and the rules under group heads (head_rules); otherwise its
//      rules are freed and its number becomes 0.
//   5. The rules that became table borders leave the candidates for good.
//
//        x0      x1      x2
//    y0  +-------+-------+      cell identifier of a word:
//        |   0   |   1   |        cell_id::make(table number, index)
//    y1  +-------+-------+
//        |   2   |   3   |      so the first table's cells are
//    y2  +-------+-------+      10000, 10001, 10002, 10003
#include "pdf_ulin.h"

#include "pdf_pctx.h"
#include "tk_excep.h"
#include "tk_trace.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <optional>
#include <tuple>

namespace pdfr {

namespace {

constexpr std::size_t kMinCandidates = 4;   // fewer rules never make a table
constexpr double kShortSide = 7;            // pixels: tiny, horizontal, upright
constexpr double kLongSide = 15;            // pixels: long rules may join a table
constexpr double kGrowMargin = 4;           // pixels around a table's box
constexpr int kColourDifference = 2;        // a joining rule's channels differ by less
constexpr std::int32_t kGroupStep = 1000;   // group id of table n: n x kGroupStep
constexpr double kSameLine = 7;             // pixels: bands, runs, breaks, distinct edges
constexpr double kRowCoverage = 0.8;        // x the table's width
constexpr double kColumnCoverage = 0.5;     // x the table's height
constexpr double kColumnBottomReach = 10;   // pixels from the table's bottom
constexpr double kBorderGap = 10;           // pixels: a table side this far out is an edge
constexpr std::size_t kMinEdges = 3;        // each way, for two rows and two columns
constexpr double kMinBorderWidth = 0.3;     // points
constexpr std::size_t kMinCrossedUprights = 2;  // a rule of another colour crossing as many joins

double width(const line_item& c)
{
    return c.x_max - c.x_min;
}

double height(const line_item& c)
{
    return c.y_max - c.y_min;
}

bool is_tiny(const line_item& c)
{
    return width(c) < kShortSide && height(c) < kShortSide;
}

bool is_long(const line_item& c)
{
    return width(c) >= kLongSide || height(c) >= kLongSide;
}

// 0 horizontal, 1 upright, 2 neither (a short fat box).
int kind_of(const line_item& c)
{
    if (height(c) < kShortSide)
        return 0;
    if (width(c) < kShortSide)
        return 1;
    return 2;
}

double overlap_amount(double lo, double hi, double c_lo, double c_hi)
{
    return std::min(hi, c_hi) - std::max(lo, c_lo);
}

// A candidate range that is a single point overlaps when it lies inside.
bool overlaps(double lo, double hi, double c_lo, double c_hi)
{
    if (c_lo == c_hi)
        return lo <= c_lo && c_lo <= hi;
    return overlap_amount(lo, hi, c_lo, c_hi) > 0;
}

bool same_colour(const reg_item& table, const pending_stroke& paint)
{
    return std::abs(table.r - paint.r) < kColourDifference && std::abs(table.g - paint.g) < kColourDifference &&
           std::abs(table.b - paint.b) < kColourDifference;
}

// Box, colour and border of a new table started by rule `c`.
reg_item start_table(const line_item& c, const pending_stroke& paint, std::int32_t number)
{
    reg_item table;
    table.number = number;
    table.r = paint.r;
    table.g = paint.g;
    table.b = paint.b;
    table.x_min = c.x_min;
    table.x_max = c.x_max;
    table.y_min = c.y_min;
    table.y_max = c.y_max;
    const double thickness = width(c) >= kShortSide ? height(c) : width(c);
    table.border_width = std::max(thickness * kPixelToPoint, kMinBorderWidth);
    return table;
}

// The horizontal rule `c` crosses or touches the upright rule `u`.
bool crosses(const line_item& c, const line_item& u)
{
    return u.x_max >= c.x_min - kGrowMargin && u.x_min <= c.x_max + kGrowMargin && u.y_min <= c.y_max &&
           u.y_max >= c.y_min;
}

// A long horizontal rule of another colour that crosses or touches
// kMinCrossedUprights upright rules of a table runs along one of its rows
// (a black rule under each row of a table ruled in grey): it joins the
// table, as a rule of its colour would. Only a rule whose own group has no
// upright rule is taken, for such a group can never be a table of its own;
// a rule of a group with uprights stays with it: the rows of a table ruled
// in grey cross the uprights of a black frame drawn around it, or of an
// inner grid in green over some of its cells, and are still the grey
// table's rows. And the rule runs along the table as a row edge does,
// across most of its width and not beyond its sides.
//
//     +====+====+====+====+    black: a frame (its uprights)
//     |    |####|####|    |    grey: the whole table
//     +----+####+####+----+    green: an inner grid over four cells;
//     |    |####|####|    |    the grey rows cross both, and stay
//     +====+====+====+====+    with the grey table
bool runs_along(const line_item& c, const reg_item& table)
{
    const double table_width = table.x_max - table.x_min;
    return c.x_min >= table.x_min - kGrowMargin && c.x_max <= table.x_max + kGrowMargin &&
           width(c) > kRowCoverage * table_width;
}

// The groups of `rules` that hold an upright rule.
std::vector<std::int32_t> groups_with_uprights(const std::vector<line_item>& rules)
{
    std::vector<std::int32_t> groups;
    for (const line_item& u : rules)
        if (u.group != 0 && kind_of(u) == 1 && std::find(groups.begin(), groups.end(), u.group) == groups.end())
            groups.push_back(u.group);
    return groups;
}

// The context's stop test, when there is a context.
void check_stop(const page_context* context)
{
    if (context != nullptr)
        context->check_stop();
}

// Row rules of other colours join the tables from `first` on; a table whose
// rules all went elsewhere is none.
void join_row_rules(std::vector<line_item>& rules, std::vector<reg_item>& tables, std::size_t first,
                    const page_context* context)
{
    const std::vector<std::int32_t> upright_groups = groups_with_uprights(rules);
    const auto has_uprights = [&upright_groups](std::int32_t group) {
        return group != 0 && std::find(upright_groups.begin(), upright_groups.end(), group) != upright_groups.end();
    };
    for (std::size_t t = first; t < tables.size(); ++t) {
        check_stop(context);
        reg_item& table = tables[t];
        const std::int32_t group = table.number * kGroupStep;
        std::vector<line_item> uprights;
        for (const line_item& u : rules)
            if (u.group == group && kind_of(u) == 1)
                uprights.push_back(u);
        if (uprights.size() < kMinCrossedUprights)
            continue;
        for (line_item& c : rules) {
            if (c.group == group || has_uprights(c.group) || !is_long(c) || kind_of(c) != 0 ||
                !runs_along(c, table))
                continue;
            const auto crossed =
                std::count_if(uprights.begin(), uprights.end(), [&c](const line_item& u) { return crosses(c, u); });
            if (static_cast<std::size_t>(crossed) < kMinCrossedUprights)
                continue;
            c.group = group;
            table.x_min = std::min(table.x_min, c.x_min);
            table.x_max = std::max(table.x_max, c.x_max);
        }
    }
    for (std::size_t t = first; t < tables.size(); ++t) {
        const std::int32_t group = tables[t].number * kGroupStep;
        if (std::none_of(rules.begin(), rules.end(), [group](const line_item& c) { return c.group == group; }))
            tables[t].number = 0;
    }
}

// Step 1: tables grown from their starting rules.
void group_rules(std::vector<line_item>& rules, const std::vector<std::unique_ptr<pending_stroke>>& paints,
                 std::vector<reg_item>& tables, const page_context* context)
{
    const auto first = std::find_if(rules.begin(), rules.end(), [](const line_item& c) { return !is_tiny(c); });
    if (first == rules.end())
        return;
    const std::size_t first_table = tables.size();
    std::optional<std::size_t> start = static_cast<std::size_t>(first - rules.begin());
    while (start) {
        const auto number = static_cast<std::int32_t>(tables.size() + 1);
        const std::int32_t group = number * kGroupStep;
        reg_item table = start_table(rules[*start], *paints[*start], number);
        rules[*start].group = group;
        for (bool joined = true; joined;) {
            check_stop(context);
            joined = false;
            for (std::size_t i = 0; i < rules.size(); ++i) {
                line_item& c = rules[i];
                if (c.group != 0 || !is_long(c))
                    continue;
                if (!overlaps(table.y_min - kGrowMargin, table.y_max + kGrowMargin, c.y_min, c.y_max) ||
                    !overlaps(table.x_min - kGrowMargin, table.x_max + kGrowMargin, c.x_min, c.x_max) ||
                    !same_colour(table, *paints[i]))
                    continue;
                c.group = group;
                table.x_min = std::min(table.x_min, c.x_min);
                table.x_max = std::max(table.x_max, c.x_max);
                table.y_min = std::min(table.y_min, c.y_min);
                table.y_max = std::max(table.y_max, c.y_max);
                joined = true;
            }
        }
        tables.push_back(std::move(table));
        start.reset();
        for (std::size_t i = rules.size(); i-- > 0;) {
            if (rules[i].group == 0 && is_long(rules[i])) {
                start = i;
                break;
            }
        }
    }
    join_row_rules(rules, tables, first_table, context);
}

// A rule seen along its run direction: `along` for a horizontal rule is x,
// `across` is y; for an upright rule the other way round.
struct axis_view {
    double along_lo, along_hi, across_lo, across_hi;
};

axis_view view_of(const line_item& c, bool horizontal)
{
    if (horizontal)
        return {c.x_min, c.x_max, c.y_min, c.y_max};
    return {c.y_min, c.y_max, c.x_min, c.x_max};
}

// The lines of one band (indices into rules), numbered in line_of: a rule
// whose middle lies kSameLine / 2 or more below the middle of its line's
// first (topmost) rule starts the next line, so the rules of one line are
// those a run joins (cut_runs). A double rule drawn in pieces, one piece
// per cell (the boxes of cells set a little apart: the rule under one
// row's boxes, and a few pixels lower the rule over the next row's), is
// two lines of one band:
//
//     +------+ +------+     line 1: the bottoms of the upper boxes
//     +------+ +------+     line 2: the tops of the lower boxes
//
// Taken line by line, each line's pieces follow each other and make one
// run across the table; taken by their left ends, the pieces of the two
// lines alternate and every run stops at its first piece.
void number_band_lines(const std::vector<line_item>& rules, std::vector<std::size_t> band,
                       std::vector<std::size_t>& line_of)
{
    const auto middle = [&rules](std::size_t i) {
        const axis_view v = view_of(rules[i], kind_of(rules[i]) != 1);
        return v.across_lo + v.across_hi;  // twice the middle
    };
    std::sort(band.begin(), band.end(), [&](std::size_t a, std::size_t b) {
        return std::make_pair(middle(a), a) < std::make_pair(middle(b), b);
    });
    std::size_t line = 0;
    double line_middle = 0;
    for (std::size_t k = 0; k < band.size(); ++k) {
        if (k == 0 || middle(band[k]) - line_middle >= kSameLine) {
            line = k;
            line_middle = middle(band[k]);
        }
        line_of[band[k]] = line;
    }
}

// Step 2: free rules first, then each table's horizontal rules by bands
// from the top, each band line by line (number_band_lines), each line
// from the left, then its upright rules likewise.
void order_rules(std::vector<line_item>& rules, std::vector<std::unique_ptr<pending_stroke>>& paints)
{
    using key = std::tuple<std::int32_t, int, std::size_t, std::size_t, double, double, std::size_t>;
    const std::size_t n = rules.size();
    std::vector<std::size_t> by_across(n);
    std::iota(by_across.begin(), by_across.end(), std::size_t{0});
    auto across_key = [&rules](std::size_t i) {
        const line_item& c = rules[i];
        const axis_view v = view_of(c, kind_of(c) != 1);
        return std::make_tuple(c.group, kind_of(c), v.across_lo, v.along_lo, i);
    };
    std::sort(by_across.begin(), by_across.end(),
              [&](std::size_t a, std::size_t b) { return across_key(a) < across_key(b); });

    // Bands: within one group and kind, a rule that starts more than
    // kSameLine beyond the reach of the band so far opens the next band.
    std::vector<std::size_t> band_of(n, 0);
    std::vector<std::vector<std::size_t>> bands;
    double band_reach = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = by_across[k];
        const line_item& c = rules[i];
        const int kind = kind_of(c);
        const axis_view v = view_of(c, kind != 1);
        const bool same_set = k > 0 && rules[by_across[k - 1]].group == c.group && kind_of(rules[by_across[k - 1]]) == kind;
        if (!same_set || band_reach + kSameLine < v.across_lo) {
            bands.emplace_back();
            band_reach = v.across_hi;
        } else {
            band_reach = std::max(band_reach, v.across_hi);
        }
        bands.back().push_back(i);
        band_of[i] = bands.size() - 1;
    }
    std::vector<std::size_t> line_of(n, 0);
    for (const std::vector<std::size_t>& band : bands)
        number_band_lines(rules, band, line_of);
    std::vector<key> keys(n);
    for (std::size_t i = 0; i < n; ++i) {
        const line_item& c = rules[i];
        const int kind = kind_of(c);
        const axis_view v = view_of(c, kind != 1);
        keys[i] = key{c.group, kind, band_of[i], line_of[i], v.along_lo, v.across_lo, i};
    }

    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&keys](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<line_item> sorted_rules;
    std::vector<std::unique_ptr<pending_stroke>> sorted_paints;
    sorted_rules.reserve(n);
    sorted_paints.reserve(n);
    for (std::size_t i : order) {
        sorted_rules.push_back(rules[i]);
        sorted_paints.push_back(std::move(paints[i]));
    }
    rules = std::move(sorted_rules);
    paints = std::move(sorted_paints);
}

// Consecutive rules of one line.
struct run {
    std::size_t first = 0;
    std::size_t end = 0;
    double start = 0;   // along: left end of a row, top of a column
    double finish = 0;  // along: right end of a row, bottom of a column
    double near = 0;    // across, from the run's first rule
    double far = 0;
    bool broken = false;

    double middle() const { return (near + far) / 2; }
};

std::vector<run> cut_runs(const std::vector<line_item>& rules, std::size_t begin, std::size_t end, bool horizontal)
{
    std::vector<run> runs;
    for (std::size_t i = begin; i < end;) {
        const axis_view first = view_of(rules[i], horizontal);
        run r{i, i + 1, first.along_lo, first.along_hi, first.across_lo, first.across_hi, false};
        std::size_t j = i + 1;
        for (; j < end; ++j) {
            const axis_view v = view_of(rules[j], horizontal);
            if (!(std::abs((v.across_lo + v.across_hi) - (r.near + r.far)) < kSameLine))
                break;
            if (std::abs(v.along_lo - r.finish) > kSameLine && overlap_amount(r.start, r.finish, v.along_lo, v.along_hi) < 0)
                r.broken = true;
            else
                r.finish = std::max(r.finish, v.along_hi);
        }
        r.end = j;
        runs.push_back(r);
        i = j;
    }
    return runs;
}

void free_rules(std::vector<line_item>& rules, std::size_t begin, std::size_t end)
{
    for (std::size_t i = begin; i < end; ++i)
        rules[i].group = 0;
}

// The runs of one direction that give edges, and the others.
struct edge_runs {
    std::vector<double> edges;  // the middles of the accepted runs
    std::vector<run> kept;      // the accepted runs
    std::vector<run> rejected;  // the other runs, their rules freed
};

template <class Accept>
edge_runs accepted_edges(std::vector<line_item>& rules, std::size_t begin, std::size_t end, bool horizontal,
                         Accept accept)
{
    edge_runs found;
    for (const run& r : cut_runs(rules, begin, end, horizontal)) {
        const bool distinct = found.edges.empty() || std::abs(r.middle() - found.edges.back()) > kSameLine;
        if (!r.broken && distinct && accept(r)) {
            found.edges.push_back(r.middle());
            found.kept.push_back(r);
        } else {
            free_rules(rules, r.first, r.end);
            found.rejected.push_back(r);
        }
    }
    return found;
}

// A table side well outside the outermost edge is an edge of its own.
void add_borders(std::vector<double>& edges, double low, double high)
{
    if (edges.empty())
        return;
    if (low + kBorderGap < edges.front())
        edges.insert(edges.begin(), low);
    if (edges.back() + kBorderGap < high)
        edges.push_back(high);
}

// The outer edge of the upright rules [begin, end) whose middle lies at
// `edge`: their least x_min (`low`), else their largest x_max.
double frame_side(const std::vector<line_item>& rules, std::size_t begin, std::size_t end, double edge, bool low)
{
    double side = edge;
    for (std::size_t i = begin; i < end; ++i) {
        const line_item& u = rules[i];
        if (std::abs((u.x_min + u.x_max) / 2 - edge) > kSameLine)
            continue;
        side = low ? std::min(side, u.x_min) : std::max(side, u.x_max);
    }
    return side;
}

// A grid framed by uprights: where most of the row runs that reach a side
// of the table end at its outermost column edge, that upright is the
// table's side. A horizontal rule that runs on past it (the rule under a
// header drawn on beneath the row labels left of the frame) widens the
// table no further, so the rows, measured between the sides, still span
// it, and no column of the labels is made:
//
//                 +------+------+
//                 | Cost | Kept |        the header's rule runs on to the
//     ------------+------+------+        left; the grid is still the
//     Ames        |  101 |  201 |        frame's two columns and its rows
//                 +------+------+
//     Brook       |  102 |  202 |
//                 +------+------+
//
// Without a run past a side the table keeps its box. The upright rules
// lie in [uprights, others), the horizontal ones in [begin, uprights).
void fit_to_frame(const std::vector<line_item>& rules, std::size_t begin, std::size_t uprights, std::size_t others,
                  const std::vector<double>& columns, reg_item& table)
{
    if (columns.size() < 2)
        return;
    const double left = columns.front();
    const double right = columns.back();
    std::size_t at_left = 0, past_left = 0, at_right = 0, past_right = 0;
    for (const run& r : cut_runs(rules, begin, uprights, true)) {
        if (std::abs(r.start - left) <= kSameLine)
            ++at_left;
        else if (r.start < left)
            ++past_left;
        if (std::abs(r.finish - right) <= kSameLine)
            ++at_right;
        else if (r.finish > right)
            ++past_right;
    }
    if (past_left > 0 && at_left > past_left)
        table.x_min = frame_side(rules, uprights, others, left, true);
    if (past_right > 0 && at_right > past_right)
        table.x_max = frame_side(rules, uprights, others, right, false);
}

// Where each column edge's upright starts (pixels): the start of its run,
// the table's top for a side added without one.
std::vector<double> column_tops(const std::vector<double>& columns, const std::vector<run>& uprights, double top)
{
    std::vector<double> tops;
    for (const double edge : columns) {
        double start = top;
        for (const run& r : uprights)
            if (r.middle() == edge)
                start = r.start;
        tops.push_back(start);
    }
    return tops;
}

// The index of the edge within kSameLine of x; -1 when none is.
int edge_at(const std::vector<double>& edges, double x)
{
    for (std::size_t k = 0; k < edges.size(); ++k)
        if (std::abs(edges[k] - x) <= kSameLine)
            return static_cast<int>(k);
    return -1;
}

// Rules under group heads: a head of two levels in one ruled row has a
// rule under each group head, from the column edge where its first column
// starts to the edge where its last one ends, too short to be a row edge;
// the uprights between its columns start at that rule:
//
//     +--------+------------------+      the rule under "Sales" runs
//     |        |      Sales       |      from edge 1 to edge 3 and the
//     | Region +--------+---------+      upright at edge 2 starts at it
//     |        |  2019  |  2020   |
//     +--------+--------+---------+
//
// Runs that are no row edge, lie between the first and the last row edge
// and further than kSameLine from every row edge, end at column edges
// over two columns or more, and have an upright start within kSameLine
// of them (pixels).
std::vector<reg_head_rule> head_rules(const std::vector<run>& rejected, const std::vector<double>& rows,
                                      const std::vector<double>& columns, const std::vector<double>& tops)
{
    std::vector<reg_head_rule> found;
    if (rows.size() < 2)
        return found;
    for (const run& r : rejected) {
        const double y = r.middle();
        if (r.broken || y <= rows.front() || y >= rows.back() ||
            std::any_of(rows.begin(), rows.end(), [y](double row) { return std::abs(row - y) <= kSameLine; }) ||
            std::any_of(found.begin(), found.end(), [y](const reg_head_rule& h) { return std::abs(h.y - y) <= kSameLine; }))
            continue;
        const int first = edge_at(columns, r.start);
        const int last = edge_at(columns, r.finish);
        if (first < 0 || last < first + 2)
            continue;
        bool hangs = false;
        for (int k = first + 1; k < last; ++k)
            hangs = hangs || std::abs(tops[static_cast<std::size_t>(k)] - y) <= kSameLine;
        if (hangs)
            found.push_back({y, columns[static_cast<std::size_t>(first)], columns[static_cast<std::size_t>(last)]});
    }
    std::sort(found.begin(), found.end(), [](const reg_head_rule& a, const reg_head_rule& b) { return a.y < b.y; });
    return found;
}

// Step 3 and 4 for one table, whose rules lie in [begin, end) in order.
void edges_and_cells(std::vector<line_item>& rules, std::size_t begin, std::size_t end, reg_item& table)
{
    std::size_t uprights = begin;
    while (uprights < end && kind_of(rules[uprights]) == 0)
        ++uprights;
    std::size_t others = uprights;
    while (others < end && kind_of(rules[others]) == 1)
        ++others;

    const double table_height = table.y_max - table.y_min;
    const edge_runs upright_runs = accepted_edges(rules, uprights, others, false, [&](const run& r) {
        return std::abs(table.y_max - r.finish) < kColumnBottomReach && r.finish - r.start > kColumnCoverage * table_height;
    });
    std::vector<double> columns = upright_runs.edges;
    fit_to_frame(rules, begin, uprights, others, columns, table);
    // A row's coverage counts between the table's sides only.
    const double table_width = table.x_max - table.x_min;
    const edge_runs row_runs = accepted_edges(rules, begin, uprights, true, [&](const run& r) {
        return std::min(r.finish, table.x_max) - std::max(r.start, table.x_min) > kRowCoverage * table_width;
    });
    std::vector<double> rows = row_runs.edges;
    add_borders(columns, table.x_min, table.x_max);
    add_borders(rows, table.y_min, table.y_max);

    table.row_edges = static_cast<std::int32_t>(rows.size());
    table.column_edges = static_cast<std::int32_t>(columns.size());
    if (rows.size() >= kMinEdges && columns.size() >= kMinEdges) {
        const std::vector<double> tops = column_tops(columns, upright_runs.kept, table.y_min);
        for (const double top : tops)
            table.column_tops.push_back(top * kPixelToPoint);
        for (const reg_head_rule& head : head_rules(row_runs.rejected, rows, columns, tops))
            table.head_rules.push_back({head.y * kPixelToPoint, head.x_min * kPixelToPoint, head.x_max * kPixelToPoint});
        table.cellsBuilding(rows, columns);
    } else {
        free_rules(rules, begin, end);
        table.number = 0;
    }
}

bool inside_with_margin(double x_min, double x_max, double y_min, double y_max, double box_x_min, double box_x_max,
                        double box_y_min, double box_y_max)
{
    return x_min > box_x_min - kCellMargin && x_max < box_x_max + kCellMargin && y_min > box_y_min - kCellMargin &&
           y_max < box_y_max + kCellMargin;
}

} // namespace

void reg_item::cellsBuilding(const std::vector<double>& horizontal_edges, const std::vector<double>& vertical_edges)
{
    tk_trace(1, "pdf_uline_processor::reg_item::cellsBuilding");
    const std::size_t most = static_cast<std::size_t>(kMaxCellsPerTable) + 1;
    bool capped = false;
    for (std::size_t i = 0; i + 1 < horizontal_edges.size() && !capped; ++i) {
        for (std::size_t j = 0; j + 1 < vertical_edges.size(); ++j) {
            if (cells.size() == most) {
                capped = true;
                break;
            }
            const double x0 = vertical_edges[j];
            const double x1 = vertical_edges[j + 1];
            const double y0 = horizontal_edges[i];
            const double y1 = horizontal_edges[i + 1];
            cells.push_back({x0 * kPixelToPoint, x1 * kPixelToPoint, y0 * kPixelToPoint, y1 * kPixelToPoint});
            tk_trace(1, "Cell%d_%d: xMin=%.2f,yMin=%.2f xMax=%.2f,yMax%.2f \n", static_cast<int>(i),
                     static_cast<int>(j), x0, y0, x1, y1);
        }
    }
    if (capped)
        tk_trace(1, "Table %d keeps only its first %zu cells", static_cast<int>(number), most);
    x_min *= kPixelToPoint;
    x_max *= kPixelToPoint;
    y_min *= kPixelToPoint;
    y_max *= kPixelToPoint;
    pdf_uline_processor::note_table_top(y_min);
}

int reg_item::is_inCell(double word_x_min, double word_x_max, double word_y_min, double word_y_max) const
{
    if (!inside_with_margin(word_x_min, word_x_max, word_y_min, word_y_max, x_min, x_max, y_min, y_max))
        return -1;
    for (std::size_t index = 0; index < cells.size(); ++index) {
        const reg_cell& cell = cells[index];
        if (inside_with_margin(word_x_min, word_x_max, word_y_min, word_y_max, cell.x_min, cell.x_max, cell.y_min,
                               cell.y_max))
            return static_cast<int>(index);
    }
    // A word drawn across a cell's rule is not cut there: it goes whole
    // into the cell of its row that holds most of its width.
    int widest = -1;
    double widest_overlap = 0;
    for (std::size_t index = 0; index < cells.size(); ++index) {
        const reg_cell& cell = cells[index];
        if (!(word_y_min > cell.y_min - kCellMargin && word_y_max < cell.y_max + kCellMargin))
            continue;
        const double overlap = std::min(word_x_max, cell.x_max) - std::max(word_x_min, cell.x_min);
        if (overlap > widest_overlap) {
            widest_overlap = overlap;
            widest = static_cast<int>(index);
        }
    }
    return widest;
}

void pdf_uline_processor::tableBuilding(const page_context* context)
{
    tk_trace(2, "tableBuilding");
    if (build_ == uline_build::word_processor) {
        tk_trace(1, "candidates: %zu, deferred strokes: %zu", candidates_.size(), pending_.size());
        return;
    }
    if (build_ == uline_build::html || candidates_.size() < kMinCandidates)
        return;
    TK_CHECK(candidates_.size() == pending_.size());

    const std::size_t first_table = reg_items_.size();
    group_rules(candidates_, pending_, reg_items_, context);
    order_rules(candidates_, pending_);
    std::size_t begin = 0;
    while (begin < candidates_.size() && candidates_[begin].group == 0)
        ++begin;
    while (begin < candidates_.size()) {
        check_stop(context);
        const std::int32_t group = candidates_[begin].group;
        std::size_t end = begin;
        while (end < candidates_.size() && candidates_[end].group == group)
            ++end;
        const auto table = static_cast<std::size_t>(group / kGroupStep - 1);
        TK_CHECK(table >= first_table && table < reg_items_.size());
        edges_and_cells(candidates_, begin, end, reg_items_[table]);
        begin = end;
    }

    std::size_t kept = 0;
    for (std::size_t i = 0; i < candidates_.size(); ++i) {
        if (candidates_[i].group != 0) {
            table_rules_.push_back(candidates_[i]);
            continue;
        }
        candidates_[kept] = candidates_[i];
        pending_[kept] = std::move(pending_[i]);
        ++kept;
    }
    candidates_.resize(kept);
    pending_.resize(kept);
    tk_trace(1, "candidates: %zu, deferred strokes: %zu", candidates_.size(), pending_.size());
}

int pdf_uline_processor::process_is_inCell(double x_min, double x_max, double y_min, double y_max) const
{
    tk_trace(1, "pdf_uline_processor::process_is_inCell");
    tk_trace(1, "Text coordinates: %lg,%lg,%lg,%lg", x_min, x_max, y_min, y_max);
    for (const reg_item& table : reg_items_) {
        tk_trace(1, "Compare with region(%f,%f,%f,%f,%d)", table.x_min, table.x_max, table.y_min, table.y_max,
                 static_cast<int>(table.number));
        const int index = table.is_inCell(x_min, x_max, y_min, y_max);
        if (index >= 0)
            return cell_id::make(table.number, index);
    }
    return 0;
}

bool pdf_uline_processor::upright_rule_within(double x_min, double x_max, double y_min, double y_max) const
{
    for (const std::vector<line_item>* rules : {&table_rules_, &candidates_})
        for (const line_item& rule : *rules) {
            const double left = rule.x_min * kPixelToPoint;
            const double right = rule.x_max * kPixelToPoint;
            const double top = rule.y_min * kPixelToPoint;
            const double bottom = rule.y_max * kPixelToPoint;
            const bool upright = bottom - top > right - left;
            if (upright && right >= x_min - kRuleHitSlack && left <= x_max + kRuleHitSlack && top < y_max &&
                bottom > y_min)
                return true;
        }
    return false;
}

} // namespace pdfr
