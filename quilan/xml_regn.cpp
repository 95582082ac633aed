#include "xml_regn.h"

#include "xml_tags.h"
#include "xml_text.h"

#include "tk_trace.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using pdfr::TextColumn;
using pdfr::TextLine;
using pdfr::TextRegion;

namespace {

constexpr int kCellIdFactor = 10000;  // ruled-cell identifier: table x 10000 + cell

// Orders lines by a comparator with a tolerance: stable_sort only.
void sort_lines(std::vector<TextLine*>& lines, int (*cmp)(const TextLine*, const TextLine*))
{
    std::stable_sort(lines.begin(), lines.end(), [cmp](const TextLine* a, const TextLine* b) { return cmp(a, b) < 0; });
}

bool has_words(const TextLine& line)
{
    return line.words != nullptr && line.len > 0;
}

}  // namespace

xml_region_writer::xml_region_writer(std::string& out, const xml_tags& tags, const pdfr::ColumnGrid& grid,
                                     const std::vector<pdfr::reg_item>& tables, double font_size)
    : out_(out), tags_(tags), grid_(grid), tables_(tables), font_size_(font_size)
{
}

void xml_region_writer::append_line_text(std::string& text, const TextLine& line) const
{
    const std::size_t n = std::min(static_cast<std::size_t>(std::max(line.len, 0)), line.text.size());
    xml_append_text(text, line.text.data(), n);
}

void xml_region_writer::write_region(const TextRegion& region)
{
    tk_trace(1, "TextPage::dumpRegion");
    xml_put(out_, tags_.open_par());
    if (pdfr::TextPage::getRegionKind(region) == 0)
        write_columns(region);
    else
        write_grid(region);
    xml_put(out_, tags_.close_par());
}

// ---- grid layout ----------------------------------------------------------

std::vector<xml_region_writer::cell_place> xml_region_writer::ruled_places(std::vector<TextLine*>& lines,
                                                                         const pdfr::reg_item*& table) const
{
    table = nullptr;
    if (lines.empty())
        return {};
    sort_lines(lines, &TextLine::cmpCellYX);
    const int number = std::abs(lines.front()->cellId) / kCellIdFactor;
    for (const pdfr::reg_item& item : tables_)
        if (item.number == number && number != 0)
            table = &item;
    if (table == nullptr)
        return {};
    std::vector<cell_place> places;
    for (const TextLine* line : lines) {
        const int index = std::abs(line->cellId) - number * kCellIdFactor;
        // A line of another table, or past this one's cells, leaves the
        // region to the unruled numbering.
        if (index < 0 || index >= static_cast<int>(table->cells.size())) {
            table = nullptr;
            return {};
        }
        places.push_back({line, index});
    }
    return places;
}

std::vector<xml_region_writer::cell_place> xml_region_writer::grid_places(const TextRegion& region,
                                                                        std::vector<TextLine*>& lines)
{
    sort_lines(lines, &TextLine::cmpYX);
    std::vector<cell_place> places;
    int counter = 0;
    const TextLine* previous = nullptr;
    for (const TextLine* line : lines) {
        const int d = line->rowOffset - (previous != nullptr ? previous->rowOffset : 0);
        if (d < 0)
            counter += region.nColumns + d;
        else if (d > 0)
            counter += d;
        else if (previous != nullptr &&
                 std::fabs(line->yMax - previous->yMax) > kRowStepFactor * line->getAvgFontSize())
            counter += region.nColumns;
        places.push_back({line, counter});
        previous = line;
    }
    return places;
}

xml_region_writer::column_span xml_region_writer::span_of(double x_min, double x_max, int previous_end,
                                                          bool past_first) const
{
    column_span span{grid_.findColumnStart(x_min), grid_.findColumnEnd(x_max)};
    if (past_first && previous_end >= 0 && previous_end >= span.start && span.end > span.start)
        ++span.start;
    return span;
}

double xml_region_writer::grid_column_overlap(int column, double x_min, double x_max) const
{
    const auto k = static_cast<std::size_t>(column);
    if (k >= grid_.edges.size())
        return 1;
    const double left = grid_.edges[k];
    const double right = k + 1 < grid_.edges.size() ? grid_.edges[k + 1] : grid_.xMax;
    return pdfr::interval_overlap(left, right, x_min, x_max);
}

void xml_region_writer::write_empty_cell(int count)
{
    for (int i = 0; i < count; ++i) {
        xml_put(out_, tags_.open_line());
        xml_put(out_, tags_.close_line());
    }
}

void xml_region_writer::write_grid(const TextRegion& region)
{
    tk_trace(1, "*** PROCESS TABLES ***");
    std::vector<TextLine*> lines;
    for (std::size_t c = 0; c < region.columns.size(); ++c) {
        for (TextLine* line : region.columns[c]->lines) {
            line->rowOffset = static_cast<int>(c);
            lines.push_back(line);
        }
    }
    if (lines.empty())
        return;

    const pdfr::reg_item* table = nullptr;
    std::vector<cell_place> places;
    if (region.ruleWidth20 != 0)
        places = ruled_places(lines, table);
    if (table == nullptr)
        places = grid_places(region, lines);

    const int columns = std::max(region.nColumns, 1);
    auto column_box = [&](const TextLine& line, double& x_min, double& x_max) {
        const auto k = static_cast<std::size_t>(line.rowOffset);
        if (k < region.columns.size()) {
            x_min = region.columns[k]->xMin;
            x_max = region.columns[k]->xMax;
        } else {
            x_min = line.xMin;
            x_max = line.xMax;
        }
    };

    int last = -1;
    int previous_end = -1;
    int max_row = -1;
    std::size_t i = 0;
    while (i < places.size()) {
        const int index = places[i].index;
        const int row = index / columns;
        const int column = index % columns;

        if (table != nullptr) {
            for (int e = last + 1; e < index; ++e) {
                const pdfr::reg_cell& box = table->cells[static_cast<std::size_t>(e)];
                const int end_before = e % columns == 0 ? -1 : previous_end;
                const column_span span = span_of(box.x_min, box.x_max, end_before, i > 0);
                write_empty_cell(1 + std::max(span.end - span.start, 0));
                previous_end = span.end;
            }
        }
        if (row > max_row) {
            max_row = row;
            previous_end = -1;
        }

        double x_min = 0;
        double x_max = 0;
        if (table != nullptr) {
            const pdfr::reg_cell& box = table->cells[static_cast<std::size_t>(index)];
            x_min = box.x_min;
            x_max = box.x_max;
        } else {
            column_box(*places[i].line, x_min, x_max);
        }
        column_span span = span_of(x_min, x_max, previous_end, i > 0);

        // The run of lines of this cell, and narrow columns that lie within it.
        std::size_t j = i + 1;
        while (j < places.size() && places[j].index == index)
            ++j;
        while (j < places.size()) {
            const TextLine& next = *places[j].line;
            const auto k = static_cast<std::size_t>(next.rowOffset);
            if (next.rowOffset <= column || k >= region.columns.size())
                break;
            const TextColumn& host = *region.columns[k];
            if (grid_.findColumnStart(host.xMin) > span.end)
                break;
            if (host.xMax - host.xMin < kNarrowColumn) {
                ++j;
                continue;
            }
            if (span.end > span.start && grid_column_overlap(span.end, x_min, x_max) < kLastColumnOverlap)
                --span.end;
            break;
        }

        if (column == 0 && last != -1 && region.nColumns > 1) {
            xml_put(out_, tags_.close_par());
            xml_put(out_, tags_.open_par());
        }
        std::string text;
        append_line_text(text, *places[i].line);
        if (j - i > 1) {
            text += ' ';
            for (std::size_t k = i + 1; k < j; ++k) {
                text += ' ';
                append_line_text(text, *places[k].line);
                text += ' ';
            }
        }
        xml_put(out_, tags_.open_line());
        xml_put(out_, text);
        xml_put(out_, tags_.close_line());

        last = index;
        previous_end = span.end;
        i = j;
    }

    if (table != nullptr)
        for (int e = last + 1; e < static_cast<int>(table->cells.size()); ++e)
            write_empty_cell(1);
}

// ---- column layout --------------------------------------------------------

void xml_region_writer::write_columns(const TextRegion& region)
{
    tk_trace(1, "*** PROCESS COLUMNS ***");
    xml_put(out_, tags_.open_table());
    for (const auto& column : region.columns)
        write_column(region, *column);
    xml_put(out_, tags_.close_table());
}

void xml_region_writer::write_column(const TextRegion& region, const TextColumn& column)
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
        write_lines(run);

        if (ni < nested.size() && limit - kLimitSlack < column.yMax) {
            write_region(*nested[ni]);
            ++ni;
            limit = ni < nested.size() ? nested[ni]->yMin : column.yMax;
        }
        if (li == li_before && ni == ni_before) {
            // Nothing fits the limit any more (lines below the column's
            // box): the rest is written as it stands, so no text is lost.
            run.assign(lines.begin() + static_cast<std::ptrdiff_t>(li), lines.end());
            li = lines.size();
            sort_lines(run, &TextLine::cmpYX);
            write_lines(run);
            for (; ni < nested.size(); ++ni)
                write_region(*nested[ni]);
        }
    }
}

void xml_region_writer::write_lines(const std::vector<TextLine*>& lines)
{
    tk_trace(1, "TextPage::dumpLines(%d)", static_cast<int>(lines.size()));
    if (lines.empty())
        return;
    xml_put(out_, tags_.open_column());
    std::size_t k = 0;
    while (k < lines.size()) {
        const TextLine& first = *lines[k++];
        if (!has_words(first) || (first.len == 1 && first.xMax - first.xMin < kTinyCharWidth))
            continue;
        std::string text;
        append_line_text(text, first);
        text += ' ';
        while (k < lines.size()) {
            const TextLine& candidate = *lines[k];
            const double overlap = pdfr::interval_overlap(first.xMin, first.xMax, candidate.xMin, candidate.xMax);
            const double vertical = pdfr::interval_overlap(first.yMin, first.yMax, candidate.yMin, candidate.yMax);
            const double base_gap = std::fabs(candidate.base - first.base);
            double size = candidate.getAvgFontSize();
            if (size == 0)
                size = font_size_;
            const bool side_by_side = overlap < kSideBySideOverlap && candidate.xMin > first.xMin &&
                                      (base_gap < kSideBySideBase * size || vertical > kSideBySideVertical);
            const bool same_line = base_gap < kSameBase || vertical > kSameVertical;
            if (!side_by_side && !same_line)
                break;
            append_line_text(text, candidate);
            text += ' ';
            ++k;
        }
        tk_trace(1, "GOT STRING1: %s", text.c_str());
        xml_put(out_, tags_.open_row());
        xml_put(out_, text);
        xml_put(out_, tags_.close_row());
    }
    xml_put(out_, tags_.close_column());
}
