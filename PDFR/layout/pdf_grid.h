// The spreadsheet page's column boundaries (pdf_grid.cpp): the starts of
// the columns inside a ruled table's column, and one grid for the page.
#pragma once

#include "pdf_regn.h"

#include <limits>
#include <map>

namespace pdfr {

// A strong grid (pdf_grid.cpp): ruled, or at least three columns, well
// filled, in several rows; getRegionKind adds its mark to such a region.
bool is_strong_grid(const TextRegion& region);

// A printed column inside a column of a ruled table: from the left edge of
// its widest line to the right edge of its widest.
struct subcolumn {
    double xMin = 0;
    double xMax = 0;
};

// The printed columns inside a column of a ruled table, left to right:
// lines side by side on one baseline, one over the other in two rows or
// more, aligned at the left or the right (pdf_grid.cpp).
std::vector<subcolumn> printed_columns(const TextColumn& column);

// The starts of the printed columns after the first (pdf_grid.cpp).
std::vector<double> subcolumn_starts(const TextColumn& column);

// The page-wide column boundaries of the spreadsheet page.
class ColumnGrid {
public:
    ColumnGrid();
    ~ColumnGrid();
    ColumnGrid(const ColumnGrid&) = delete;
    ColumnGrid& operator=(const ColumnGrid&) = delete;

    // The boundaries of all regions but the rotated one (pdf_grid.cpp);
    // the stop test of the context, when given, is asked for each region.
    void build(const std::vector<std::unique_ptr<TextRegion>>& pageRegions, const page_context* context = nullptr);
    // Adds the boundaries a and b (a <= b, both at or right of xMin) of a
    // new column where they lie far enough from those already there (the
    // tolerance at most `most`).
    // A building step: count holds boundaries until build ends.
    void addEdge(double a, double b, double most = std::numeric_limits<double>::infinity());
    // The grid column a cell starting (ending) at x falls in.
    int findColumnStart(double x) const;
    int findColumnEnd(double x) const;
    // The end of a span start..end of a ruled table's cell without the
    // grid columns at its right end whose left boundary lies near none of
    // `own` (where its table's rules and printed columns are).
    int ownSpanEnd(int start, int end, const std::vector<double>& own) const;
    // Where the printed column of a ruled column that the line lies in
    // starts: one place for all its lines, however wide each is. The
    // line's own left edge when it lies in none, or over two.
    double printedStart(const TextColumn* column, const TextLine& line) const;

    std::vector<double> edges;         // ascending x boundaries
    std::vector<unsigned char> used;   // per grid column: a cell starts there
    double xMin = 9999;
    double xMax = 0;
    int capacity = 0;
    int count = 0;                     // boundaries while built, then columns
    const std::vector<std::unique_ptr<TextRegion>>* regions = nullptr;  // not owned
    // The printed columns of the ruled columns that hold two or more.
    std::map<const TextColumn*, std::vector<subcolumn>> subcolumns;

private:
    void placeBoundary(double v, double tolerance);
    void insertBoundary(int j, double v);
    void addColumnEdges(const TextRegion& region);
    void addNestedEdges(const TextColumn& column, const TextRegion& nested);
};

}  // namespace pdfr
