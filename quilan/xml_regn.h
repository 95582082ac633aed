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

#include "pdf_cells.h"

#include <string>
#include <vector>

class xml_tags;

class xml_region_writer {
public:
    // tables: the page's ruled tables; font_size: the page's current font
    // size, for lines that have none of their own.
    xml_region_writer(std::string& out, const xml_tags& tags, pdfr::ColumnGrid& grid,
                      const std::vector<pdfr::reg_item>& tables, double font_size);

    void write_region(const pdfr::TextRegion& region);
    // One run of lines of a column: one row element per visual line.
    void write_lines(const std::vector<pdfr::TextLine*>& lines);

private:
    void write_grid(const pdfr::TextRegion& region);
    void write_columns(const pdfr::TextRegion& region);
    void write_column(const pdfr::TextRegion& region, const pdfr::TextColumn& column);

    void write_empty_cell(int count);
    void append_line_text(std::string& text, const pdfr::TextLine& line) const;

    std::string& out_;
    const xml_tags& tags_;
    pdfr::ColumnGrid& grid_;
    const std::vector<pdfr::reg_item>& tables_;
    double font_size_;
};
