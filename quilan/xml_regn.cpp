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
    const pdfr::reg_item* table = nullptr;
    const std::vector<pdfr::cell_line> cells = pdfr::region_cell_lines(region, tables_, table);
    const int columns = std::max(region.nColumns, 1);

    int last = -1;
    int previous_end = -1;
    int max_row = -1;
    // Each row of a grid of several columns is a par of its own, also a
    // row that has nothing in its first column.
    int par_row = -1;
    auto enter_row = [&](int row) {
        if (region.nColumns > 1 && par_row >= 0 && row > par_row) {
            xml_put(out_, tags_.close_par());
            xml_put(out_, tags_.open_par());
        }
        par_row = std::max(par_row, row);
    };
    std::size_t i = 0;
    while (i < cells.size()) {
        const int index = cells[i].index;
        const int row = index / columns;

        if (table != nullptr) {
            for (int e = last + 1; e < index; ++e) {
                const pdfr::reg_cell& box = table->cells[static_cast<std::size_t>(e)];
                const int end_before = e % columns == 0 ? -1 : previous_end;
                const pdfr::column_span span = pdfr::grid_span(grid_, box.x_min, box.x_max, end_before, i > 0);
                enter_row(e / columns);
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
            pdfr::region_column_box(region, *cells[i].line, x_min, x_max);
        }
        pdfr::column_span span = pdfr::grid_span(grid_, x_min, x_max, previous_end, i > 0);
        const std::size_t j = pdfr::cell_run_end(region, grid_, cells, i, x_min, x_max, span);

        enter_row(row);
        std::string text;
        append_line_text(text, *cells[i].line);
        if (j - i > 1) {
            text += ' ';
            for (std::size_t k = i + 1; k < j; ++k) {
                text += ' ';
                append_line_text(text, *cells[k].line);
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

    if (table != nullptr) {
        for (int e = last + 1; e < static_cast<int>(table->cells.size()); ++e) {
            enter_row(e / columns);
            write_empty_cell(1);
        }
    }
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
    pdfr::walk_column(
        region, column, [this](std::vector<TextLine*>& run) { write_lines(run); },
        [this](const TextRegion& nested) { write_region(nested); });
}

void xml_region_writer::write_lines(const std::vector<TextLine*>& lines)
{
    tk_trace(1, "TextPage::dumpLines(%d)", static_cast<int>(lines.size()));
    if (lines.empty())
        return;
    xml_put(out_, tags_.open_column());
    for (const pdfr::visual_line& visual : pdfr::visual_lines(lines, font_size_)) {
        std::string text;
        for (std::size_t m = visual.first; m < visual.end; ++m) {
            append_line_text(text, *lines[m]);
            text += ' ';
        }
        tk_trace(1, "GOT STRING1: %s", text.c_str());
        xml_put(out_, tags_.open_row());
        xml_put(out_, text);
        xml_put(out_, tags_.close_row());
    }
    xml_put(out_, tags_.close_column());
}
