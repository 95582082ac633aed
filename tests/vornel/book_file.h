// A workbook file read back for the spreadsheet product's tests: its
// sheets with their names, cells (text or number), merged ranges and the
// border of each cell's format.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vnltest {

struct read_cell {
    std::string text;    // a label's characters (Windows-1252), or a number as %g
    bool number = false;
    int top_border = 0;     // line style of the cell format's top border
    int bottom_border = 0;  // and of its bottom border
    std::string format;  // the workbook's own number format ("0.00"), empty for a built-in one
};

struct read_sheet {
    std::string name;
    std::map<std::pair<int, int>, read_cell> cells;
    std::vector<std::vector<int>> merges;  // first row, last row, first column, last column

    // The texts of the sheet's cells in row order, joined by blanks.
    std::string all_text() const;
    const read_cell* at(int row, int column) const;
};

// Empty when the file is not a workbook this product writes.
std::vector<read_sheet> read_book(const std::string& path);

}  // namespace vnltest
