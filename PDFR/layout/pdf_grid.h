// The spreadsheet page's column boundaries (pdf_grid.cpp): the starts of
// the columns inside a ruled table's column, and one grid for the page.
#pragma once

#include "pdf_regn.h"

namespace pdfr {

// A strong grid (pdf_grid.cpp): ruled, or at least three columns, well
// filled, in several rows; getRegionKind adds its mark to such a region.
bool is_strong_grid(const TextRegion& region);

// The starts of the columns inside a column of a ruled table: where lines
// side by side on one baseline begin, in two rows or more (pdf_grid.cpp).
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
    // new column where they lie far enough from those already there.
    // A building step: count holds boundaries until build ends.
    void addEdge(double a, double b);
    // The grid column a cell starting (ending) at x falls in.
    int findColumnStart(double x) const;
    int findColumnEnd(double x) const;

    std::vector<double> edges;         // ascending x boundaries
    std::vector<unsigned char> used;   // per grid column: a cell starts there
    double xMin = 9999;
    double xMax = 0;
    int capacity = 0;
    int count = 0;                     // boundaries while built, then columns
    const std::vector<std::unique_ptr<TextRegion>>* regions = nullptr;  // not owned

private:
    void placeBoundary(double v, double tolerance);
    void insertBoundary(int j, double v);
    void addColumnEdges(const TextRegion& region);
    void addNestedEdges(const TextColumn& column, const TextRegion& nested);
};

}  // namespace pdfr
