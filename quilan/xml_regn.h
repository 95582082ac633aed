// xml_region_writer: the regions of one page as XML.
//
// A region is one par element. Its content takes one of two forms, as the
// layout's TextPage::getRegionKind decides:
//
//   grid (kind != 0)                 columns (kind 0)
//   <par>                            <par>
//   <line>cell 0</line>              <table>
//   <line>cell 1</line>              <column>          one run of lines
//   </par>   (a new row of a grid    <row>text</row>   one visual line
//   <par>     of several columns)    </column>
//   <line>cell 2</line>              <par>...</par>    a nested region
//   </par>                           </table>
//                                    </par>
//
// The cells of a ruled table are numbered by the table's own cells, and
// the cells nothing was written into come out as empty line elements; the
// cells of other grids are numbered row by row from the lines' positions.
// Element names come from xml_tags; an element whose name is empty is left
// out and its content written in its place.
#pragma once

#include "pdf_text.h"
#include "pdf_ulin.h"

#include <string>
#include <vector>

class xml_tags;

class xml_region_writer {
public:
    // Thresholds of the cell walk and the column rows.
    static constexpr double kRowStepFactor = 0.5;          // x average font size: a new grid row
    static constexpr double kNarrowColumn = 10;            // points: a column that joins its cell
    static constexpr double kLastColumnOverlap = 0.55;     // below: the cell ends one grid column earlier
    static constexpr double kTinyCharWidth = 0.3;          // points: a one-character line skipped
    static constexpr double kSideBySideOverlap = 0.3;      // below: lines side by side
    static constexpr double kSideBySideBase = 0.6;         // x font size of baseline difference
    static constexpr double kSideBySideVertical = 0.6;     // vertical overlap of side-by-side lines
    static constexpr double kSameBase = 0.1;               // points: the same baseline
    static constexpr double kSameVertical = 0.9;           // vertical overlap of one visual line
    static constexpr double kLimitSlack = 0.1;             // points

    // tables: the page's ruled tables; font_size: the page's current font
    // size, for lines that have none of their own.
    xml_region_writer(std::string& out, const xml_tags& tags, const pdfr::ColumnGrid& grid,
                      const std::vector<pdfr::reg_item>& tables, double font_size);

    void write_region(const pdfr::TextRegion& region);
    // One run of lines of a column: one row element per visual line.
    void write_lines(const std::vector<pdfr::TextLine*>& lines);

private:
    struct cell_place {
        const pdfr::TextLine* line = nullptr;
        int index = 0;  // row x columns + column
    };
    struct column_span {
        int start = 0;
        int end = 0;
    };

    void write_grid(const pdfr::TextRegion& region);
    void write_columns(const pdfr::TextRegion& region);
    void write_column(const pdfr::TextRegion& region, const pdfr::TextColumn& column);

    // Cell places of a ruled table; empty when the lines do not name one
    // table's existing cells.
    std::vector<cell_place> ruled_places(std::vector<pdfr::TextLine*>& lines, const pdfr::reg_item*& table) const;
    static std::vector<cell_place> grid_places(const pdfr::TextRegion& region, std::vector<pdfr::TextLine*>& lines);
    column_span span_of(double x_min, double x_max, int previous_end, bool past_first) const;
    double grid_column_overlap(int column, double x_min, double x_max) const;
    void write_empty_cell(int count);
    void append_line_text(std::string& text, const pdfr::TextLine& line) const;

    std::string& out_;
    const xml_tags& tags_;
    const pdfr::ColumnGrid& grid_;
    const std::vector<pdfr::reg_item>& tables_;
    double font_size_;
};
