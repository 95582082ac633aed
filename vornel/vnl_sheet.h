// A worksheet: its cells, row heights, column widths and merged ranges, and
// the generator of its records in the Book stream.
//
// The sheet's records, one per call of next_sheet_record:
//   BOF (worksheet)
//   INDEX               first row, last row + 1, the position of each DBCELL
//   per row block       up to 32 consecutive rows that have cells:
//     ROW per row, the cells' LABEL/NUMBER records in key order,
//     DBCELL            the distance back to the block's first ROW, then per
//                       cell: for the first 20 x (rows - 1) + its record's
//                       size, for the others their record's size
//   MERGEDCELLS         at most 249 ranges each, so that none is cut
//   COLINFO per column width, in column order
//   WINDOW2, EOF
// The positions in INDEX need every record's size before the first one is
// handed out: sheet_size() measures the row blocks once and keeps them
// until a cell is added.
//
// Cells are kept in arenas that do not move them (the caller holds their
// addresses), their texts in a shared pool, and their order in a vector of
// addresses that is sorted only when cells came out of order.
#pragma once

#include "vnl_biff.h"
#include "vnl_cell.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class workbook_globals;

class worksheet {
public:
    // The largest label as written; a longer text keeps 252 characters and
    // three full stops.
    static constexpr std::size_t kMaxLabel = 255;   // characters
    static constexpr int kMaxColumnWidth = 255;     // characters
    static constexpr int kMinRowHeight = 1;         // points
    static constexpr int kMaxRowHeight = 409;       // points
    static constexpr std::uint32_t kRowsPerBlock = 32;

    // selected: the sheet shown when the workbook opens (the first one).
    worksheet(workbook_globals& globals, bool selected);
    ~worksheet();
    worksheet(const worksheet&) = delete;
    worksheet& operator=(const worksheet&) = delete;

    // A text cell at (row, column), replacing any cell there. The text is
    // UTF-8, written in Windows-1252. With an XF the cell shares it. None,
    // and nothing stored, when the position lies beyond row 16383 or
    // column 255 (traced). The sheet owns the cell.
    label_cell* label(int row, int column, std::string_view utf8, xf_entry* xf = nullptr);
    // A number cell, given its own XF with the number format code (0 to
    // 35). None, and nothing stored, for a position beyond the sheet or a
    // code outside 0 to 35 (traced).
    number_cell* number(int row, int column, double value, int format_code = 0, xf_entry* xf = nullptr);

    // Width of one column in whole characters, replacing an earlier one.
    // 0; wb_clamped when the width was above 255 (255 stored); or
    // wb_out_of_range for a column beyond 255 or a negative width (nothing
    // stored).
    int colwidth(int column, int width);
    // Height of one row in whole points, replacing an earlier one. 0;
    // wb_clamped when the height was brought to 1 or 409; wb_out_of_range
    // for a row beyond 16383 (nothing stored).
    int rowheight(int row, int height);
    // Appends a merged range; the corners may come in either order. 0, or
    // wb_out_of_range when a corner lies beyond the sheet (nothing stored).
    int merge(int row1, int col1, int row2, int col2);

    // The next record of the sheet whose BOF lies at position in the Book
    // stream, or none after EOF (the next call starts over).
    std::unique_ptr<biff_record> next_sheet_record(std::uint32_t position);
    // Bytes of all the sheet's records as written (CONTINUE pieces included).
    std::uint64_t sheet_size();
    std::size_t block_count();
    // Puts the generator back at its start.
    void restart();

    std::size_t cell_count();
    // The cell at (row, column), or none.
    cell* find(int row, int column);
    // The merged range that holds (row, column), or none.
    const merged_range* merge_at(int row, int column) const;
    std::size_t merge_count() const { return merges_.size(); }

private:
    enum class step { bof, index, block_start, block_rows, block_cells, block_dbcell, merged, colinfo, window2, eof, end };

    struct block_size {
        std::uint32_t records = 0;     // ROW and cell records
        std::uint32_t dbcell = 0;      // its DBCELL as written
        std::size_t first_cell = 0;    // into cells_
        std::size_t cells = 0;
        std::uint32_t rows = 0;
    };
    struct row_span {
        std::uint16_t row, first_column, last_column_plus_1;
    };

    // Texts of the label cells, in large blocks; never freed before the sheet.
    class text_pool {
    public:
        const char* store(std::string_view text);

    private:
        std::vector<std::unique_ptr<char[]>> blocks_;
        std::size_t used_ = 0;
        std::size_t capacity_ = 0;
    };

    void add_cell(cell* c);
    void sort_cells();
    void measure_blocks();
    std::uint64_t head_size();
    std::uint16_t height_of(std::uint16_t row) const;
    std::unique_ptr<biff_record> index_record(std::uint32_t position);
    std::unique_ptr<biff_record> dbcell_record() const;

    workbook_globals* globals_;
    bool selected_;

    std::deque<label_cell> labels_;
    std::deque<number_cell> numbers_;
    text_pool texts_;
    std::string scratch_;
    std::vector<cell*> cells_; // in key order once sort_cells() ran
    bool cells_sorted_ = true;

    std::map<std::uint16_t, std::uint16_t> row_heights_;  // row to twips
    std::map<std::uint16_t, column_info> column_widths_;
    std::vector<merged_range> merges_;

    std::vector<block_size> blocks_;
    bool blocks_measured_ = false;

    step step_ = step::bof;
    std::size_t block_ = 0;
    std::vector<row_span> block_rows_;
    std::size_t row_cursor_ = 0;
    std::size_t cell_cursor_ = 0;
    std::size_t merge_cursor_ = 0;
    std::map<std::uint16_t, column_info>::const_iterator column_cursor_;
};
