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


xml_region_writer::xml_region_writer(std::string& out, const xml_tags& tags, pdfr::ColumnGrid& grid,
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
    auto on_empty = [&](const pdfr::grid_cell& cell) {
        enter_row(cell.row);
        // An empty cell before a text cell is one line per grid column it
        // covers; after the last text cell, or as the rest of a cell above
        // it, one line.
        write_empty_cell(cell.after_text || cell.continues_above ? 1
                                                                 : 1 + std::max(cell.span.end - cell.span.start, 0));
    };
    auto on_cell = [&](const pdfr::grid_cell& cell) {
        enter_row(cell.row);
        std::string text;
        pdfr::join_cell_lines(text, cell.lines,
                              [this](std::string& out, const TextLine& line) { append_line_text(out, line); });
        xml_put(out_, tags_.open_line());
        xml_put(out_, text);
        xml_put(out_, tags_.close_line());
        // A group head over several table columns: an empty line for each
        // further column, so the cells after it keep their places.
        write_empty_cell(cell.covered);
    };
    pdfr::walk_grid(region, grid_, tables_, on_empty, on_cell);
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
