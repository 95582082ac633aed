#include "pdf_heads.h"

#include "pdf_cells.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace pdfr {

namespace {

// An upright that starts less than this above a rule under a group head
// (points) starts at it: the rule's ends and the uprights were found
// within the same tolerance.
constexpr double kRuleReach = 3.5;
// The ends of a rule and the edges of the columns it runs over are the
// same numbers; this only absorbs rounding (points).
constexpr double kEdgeSlack = 0.01;
// A line runs across an edge when it reaches more than this past it on
// both sides (points).
constexpr double kCrossSlack = 1;
// Two lines on one baseline, either side of an edge, at most this far
// apart (x their size) are one text: a word gap.
constexpr double kSpanWordGap = 1;

double size_of(const TextLine& line)
{
    const double size = line.getAvgFontSize();
    return size > 0 ? size : kNoSizeLine;
}

bool covers(const reg_head_rule& rule, const reg_cell& box)
{
    return box.x_min >= rule.x_min - kEdgeSlack && box.x_max <= rule.x_max + kEdgeSlack;
}

// Text of the level runs across the edge at x between the lines of the
// column left of it and those of the column right of it.
bool text_across(const std::vector<const TextLine*>& left, const std::vector<const TextLine*>& right, double x)
{
    const auto over = [x](const TextLine* line) {
        return line->xMin < x - kCrossSlack && line->xMax > x + kCrossSlack;
    };
    if (std::any_of(left.begin(), left.end(), over) || std::any_of(right.begin(), right.end(), over))
        return true;
    for (const TextLine* a : left)
        for (const TextLine* b : right) {
            const double size = std::max(size_of(*a), size_of(*b));
            const double gap = b->xMin - a->xMax;
            if (std::fabs(a->base - b->base) <= kSharedBase * size && gap >= -kCrossSlack &&
                gap <= kSpanWordGap * size)
                return true;
        }
    return false;
}

}  // namespace

std::vector<head_level> head_levels(const reg_item& table, int columns, int row,
                                    const std::vector<std::pair<const TextLine*, int>>& lines)
{
    const auto first_cell = static_cast<std::size_t>(row) * static_cast<std::size_t>(columns);
    if (columns < 1 || first_cell + static_cast<std::size_t>(columns) > table.cells.size() ||
        table.column_tops.size() != static_cast<std::size_t>(columns) + 1)
        return {};
    const auto box = [&](int column) -> const reg_cell& { return table.cells[first_cell + static_cast<std::size_t>(column)]; };
    std::vector<reg_head_rule> rules;
    for (const reg_head_rule& rule : table.head_rules)
        if (rule.y > box(0).y_min && rule.y < box(0).y_max)
            rules.push_back(rule);
    if (rules.empty())
        return {};

    // Each line in the level its baseline reaches in its column.
    const std::size_t count = rules.size() + 1;
    std::vector<std::vector<std::vector<const TextLine*>>> at(
        count, std::vector<std::vector<const TextLine*>>(static_cast<std::size_t>(columns)));
    for (const auto& [line, column] : lines) {
        if (column < 0 || column >= columns)
            continue;
        std::size_t level = 0;
        for (const reg_head_rule& rule : rules)
            if (covers(rule, box(column)) && rule.y < line->base)
                ++level;
        at[level][static_cast<std::size_t>(column)].push_back(line);
    }

    std::vector<head_level> levels(count);
    for (std::size_t k = 0; k < count; ++k) {
        const double top = k == 0 ? box(0).y_min : rules[k - 1].y;
        const double bottom = k + 1 < count ? rules[k].y : box(0).y_max;
        levels[k].height = bottom - top;
        for (int column = 0; column < columns; ++column) {
            head_cell cell;
            cell.first = cell.last = column;
            // Join the next column while a group's rule below this level
            // runs over both, no upright parts them above it, and text
            // runs across their edge.
            while (cell.last + 1 < columns) {
                const int next = cell.last + 1;
                const double top_of_upright = table.column_tops[static_cast<std::size_t>(next)];
                const bool grouped = std::any_of(rules.begin() + static_cast<std::ptrdiff_t>(k), rules.end(),
                                                 [&](const reg_head_rule& rule) {
                                                     return covers(rule, box(cell.last)) && covers(rule, box(next)) &&
                                                            top_of_upright >= rule.y - kRuleReach;
                                                 });
                if (!grouped || !text_across(at[k][static_cast<std::size_t>(cell.last)],
                                             at[k][static_cast<std::size_t>(next)], box(cell.last).x_max))
                    break;
                cell.last = next;
            }
            for (int c = cell.first; c <= cell.last; ++c) {
                const auto& part = at[k][static_cast<std::size_t>(c)];
                cell.lines.insert(cell.lines.end(), part.begin(), part.end());
            }
            std::stable_sort(cell.lines.begin(), cell.lines.end(),
                             [](const TextLine* a, const TextLine* b) { return TextLine::cmpYX(a, b) < 0; });
            cell.top_edge = k == 0 || covers(rules[k - 1], box(column));
            cell.bottom_edge = k + 1 == count || covers(rules[k], box(column));
            column = cell.last;
            levels[k].cells.push_back(std::move(cell));
        }
    }
    return levels;
}

}  // namespace pdfr
