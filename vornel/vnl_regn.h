// The regions of one laid-out page as worksheet cells.
//
// Each region is written below the rows the regions before it used. A grid
// region (TextPage::getRegionKind not 0) becomes one cell per table cell
// (ruled tables, with borders, wrapped text and row heights; cells nothing
// was written into come out empty but bordered) or per column and row
// (aligned text). A column-layout region becomes, column by column, one
// cell per visual line, its nested regions written in place; its columns
// are written side by side from the same row. Every cell spans, through a
// merged range, the page-wide grid columns its text covers.
//
// No text is ever lost to another cell: a text cell whose place is taken
// by text or lies inside a merged range moves to the next free column of
// its row (its text joins the cell there when the row has none left),
// empty bordered cells only go where nothing stands, and a merged range
// never covers text or another range.
#pragma once

#include "pdf_cells.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class cell;
class worksheet;

// The cells placed on one worksheet, for the no-overwrite rule.
class sheet_cells {
public:
    static constexpr int kLastColumn = 255;

    explicit sheet_cells(worksheet& sheet) : sheet_(sheet) {}

    // Where a text cell went: its cell (none beyond the sheet's rows) and
    // the columns it spans.
    struct placed {
        cell* target = nullptr;
        int first = 0;
        int last = 0;
    };

    // A text cell (a number when `number` holds a value) meant to span
    // columns first to last of row; merges the span it gets.
    placed put_text(int row, int first, int last, const std::string& text, std::optional<double> number);
    // An empty cell at (row, column), or none when text stands there.
    cell* put_empty(int row, int column);
    // Merges columns first to last of row unless that would cover text or
    // another merged range; false when nothing was merged.
    bool merge(int row, int first, int last);

    worksheet& sheet() { return sheet_; }

private:
    struct slot {
        cell* target = nullptr;
        std::string text;
        bool has_text = false;
        int merged_into = -1;  // inside a merged range: the column of its first cell
        int merge_last = -1;   // first cell of a merged range: its last column
    };
    using key = std::pair<int, int>;

    const slot* find(int row, int column) const;
    bool holds_text(int row, int column) const;
    bool free_for_text(int row, int column) const;

    worksheet& sheet_;
    std::map<key, slot> slots_;
};

// Writes the regions of one page into a worksheet.
class vnl_region_writer {
public:
    static constexpr double kColumnWidthMin = 10;       // points
    static constexpr double kPointsToCharacters = 0.3;  // column width of a point
    static constexpr int kMaxBorderStyle = 3;
    static constexpr std::size_t kLongCellText = 1024;  // characters: reported, kept

    // tables: the page's ruled tables; font_size: the page's current font
    // size, for lines that have none of their own.
    vnl_region_writer(worksheet& sheet, pdfr::ColumnGrid& grid, const std::vector<pdfr::reg_item>& tables,
                      double font_size);

    // The width in characters of a grid column d points wide.
    static int column_width(double d);
    // The border style of a ruled region: ruleWidth20 rounded to points,
    // 1 to 3.
    static int border_style(int ruleWidth20);

    // Writes a region from worksheet row rowOffset; returns the rows used.
    int dumpRegion(const pdfr::TextRegion& region, int rowOffset);
    // Writes a run of lines of a column (x0 to x1) from row; one cell per
    // visual line; returns the rows written.
    int dumpLines(int row, double x0, double x1, const std::vector<pdfr::TextLine*>& lines);
    // The cell takes the font of the line's first word.
    static void setCellFormat(const pdfr::TextLine& line, cell& target);

private:
    int dump_grid(const pdfr::TextRegion& region, int rowOffset);
    int dump_columns(const pdfr::TextRegion& region, int rowOffset);
    // An empty ruled cell: bordered, merged over its span.
    void put_empty_cell(int row, const pdfr::grid_cell& found, int border);
    // A ruled cell's own grid columns: no right rule where its box goes on
    // past them (pdfr::grid_cell::box_end).
    static pdfr::grid_cell own_part(const pdfr::grid_cell& found);
    void put_box_rest(int row, const pdfr::grid_cell& found, int border);
    // The cell's rules: left and right always, top and bottom where the
    // grid cell has them.
    static void set_borders(cell& target, int border, const pdfr::grid_cell& edges);
    static void append_line_text(std::string& text, const pdfr::TextLine& line);

    sheet_cells cells_;
    pdfr::ColumnGrid& grid_;
    const std::vector<pdfr::reg_item>& tables_;
    double font_size_;
};
