/*
 * Holds one worksheet's cells, row heights, column widths and merged ranges, and turns them into
 * its records one call at a time. Label and number cells go into deques so their addresses stay
 * fixed, and pointers to them go into cells_, which add_cell keeps in key order as long as the
 * cells come in order. sort_cells sorts and removes duplicates only when the order was broken.
 * measure_blocks then splits the sorted cells into blocks of up to 32 rows and sizes each block.
 * next_sheet_record walks a fixed sequence of steps over that data, so cells should not be added
 * while a sheet is being written out.
 */
#include "vnl_sheet.h"

#include "vnl_cp.h"
#include "vnl_fmt.h"
#include "vnl_glob.h"
#include "vnl_rcod.h"
#include "tk_trace.h"

#include <algorithm>
#include <cstring>

namespace {

// Text blocks start small (most pages hold a few kilobytes of text) and
// double up to the largest size.
constexpr std::size_t kFirstTextBlock = 2 * 1024;  // bytes
// The block sizes run 2, 4, 8, 16, 32, 64 KiB and then stay at 64 KiB.
constexpr std::size_t kLargestTextBlock = 64 * 1024;
constexpr std::uint32_t kBofSize = 12;        // bytes, header included
constexpr std::uint32_t kIndexFixedData = 12; // bytes before the DBCELL positions
constexpr std::uint32_t kWindow2Size = 14;
constexpr std::uint32_t kEofSize = 4;
// rowheight multiplies points by this, so a height of 12 points is stored as 240 twips.
constexpr std::uint16_t kTwipsPerPoint = 20;
// colwidth multiplies characters by this, so the largest width, 255, becomes 65280, which still
// fits the 16-bit field.
constexpr std::uint16_t kColumnWidthUnit = 256; // 1/256 of a character

// Both bounds are inclusive, so the largest row and column are still inside the sheet.
bool inside_sheet(int row, int column)
{
    return row >= 0 && row <= biff::kLastRow && column >= 0 && column <= biff::kLastColumn;
}

} // namespace

// Copies the text into the current block and returns its address, which stays valid until the pool
// goes, because blocks are never reallocated. No terminating null byte is written, so the caller
// must carry the length separately, as label does.
const char* worksheet::text_pool::store(std::string_view text)
{
    // An empty text takes no pool space and gets a string literal instead.
    if (text.empty())
        return "";
    // Whatever is left unused in the old block is abandoned, and later texts go into the new one.
    if (capacity_ - used_ < text.size()) {
        const std::size_t next = capacity_ == 0 ? kFirstTextBlock : std::min(2 * capacity_, kLargestTextBlock);
        // A text longer than the next block size gets a block of exactly its own size, so one 100
        // KiB text gets a 100 KiB block.
        const std::size_t size = std::max(next, text.size());
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
        used_ = 0;
        capacity_ = size;
    }
    char* place = blocks_.back().get() + used_;
    std::memcpy(place, text.data(), text.size());
    used_ += text.size();
    return place;
}

worksheet::worksheet(workbook_globals& globals, bool selected) : globals_(&globals), selected_(selected) {}

worksheet::~worksheet() = default;

// The order of steps matters: the text is converted and cut before it is stored, so the pool and
// the stored length both see the final bytes. The length fits in 8 bits because kMaxLabel is 255.
label_cell* worksheet::label(int row, int column, std::string_view utf8, xf_entry* xf)
{
    if (!inside_sheet(row, column)) {
        tk_trace(3, "worksheet::label(%d, %d): outside the sheet, not stored", row, column);
        return nullptr;
    }
    // scratch_ is reused on every call to avoid allocating, so it must be emptied before the
    // conversion writes into it.
    scratch_.clear();
    utf8_to_cp1252(utf8, scratch_);
    cut_with_ellipsis(scratch_, kMaxLabel);
    // The XF's use count goes up before the cell is created and is never taken back, even if a
    // later cell replaces this one.
    if (xf != nullptr)
        xf->add_use();
    // emplace_back on a deque does not move the existing elements, so the pointers already held in
    // cells_ and by callers stay valid.
    label_cell& c = labels_.emplace_back(static_cast<std::uint16_t>(row), static_cast<std::uint16_t>(column), xf,
                                         *globals_, texts_.store(scratch_),
                                         static_cast<std::uint8_t>(scratch_.size()));
    add_cell(&c);
    return &c;
}

number_cell* worksheet::number(int row, int column, double value, int format_code, xf_entry* xf)
{
    // Both checks run before anything is counted or stored, so a rejected call leaves the XF's use
    // count unchanged.
    if (!inside_sheet(row, column) || !number_format_valid(format_code)) {
        tk_trace(3, "worksheet::number(%d, %d, format %d): outside the sheet or the formats, not stored", row,
                 column, format_code);
        return nullptr;
    }
    if (xf != nullptr)
        xf->add_use();
    number_cell& c =
        numbers_.emplace_back(static_cast<std::uint16_t>(row), static_cast<std::uint16_t>(column), xf, *globals_, value);
    add_cell(&c);
    // The format is applied after the cell is in cells_, and only to a code that
    // number_format_valid accepted.
    c.set_number_format(format_code);
    return &c;
}

// A cell at the position of the last one replaces it at once; one that
// comes before it marks the order for sorting, where a later cell of the
// same position replaces an earlier one. A replaced cell keeps its place
// in the arena until the sheet goes, and its XF keeps its use count.
void worksheet::add_cell(cell* c)
{
    // Once the order is broken, no comparison is made and every cell is appended; sort_cells
    // removes the duplicates later.
    if (!cells_.empty() && cells_sorted_) {
        const std::uint32_t last = cells_.back()->key();
        if (c->key() == last) {
            cells_.back() = c;
            // Any change to cells_ makes the stored block sizes stale, so the next measure_blocks
            // must start again.
            blocks_measured_ = false;
            return;
        }
        if (c->key() < last)
            cells_sorted_ = false;
    }
    cells_.push_back(c);
    blocks_measured_ = false;
}

void worksheet::sort_cells()
{
    if (cells_sorted_)
        return;
    // A stable sort keeps cells with the same key in the order they were added, which is what lets
    // the loop below keep the last one added.
    std::stable_sort(cells_.begin(), cells_.end(), [](const cell* a, const cell* b) { return a->key() < b->key(); });
    // Of the cells of one position, the last added stays.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        // Only the last element of a run of equal keys is copied forward, so keys 5, 7a, 7b, 9
        // become 5, 7b, 9.
        if (i + 1 < cells_.size() && cells_[i + 1]->key() == cells_[i]->key())
            continue;
        cells_[kept++] = cells_[i];
    }
    cells_.resize(kept);
    cells_sorted_ = true;
}

std::size_t worksheet::cell_count()
{
    sort_cells();
    return cells_.size();
}

cell* worksheet::find(int row, int column)
{
    if (!inside_sheet(row, column))
        return nullptr;
    sort_cells();
    // This must match the cell key: the row shifted up 8 bits, with the column in the low byte.
    // Row 3, column 2 gives 770.
    const std::uint32_t key = static_cast<std::uint32_t>(row) << 8 | static_cast<std::uint32_t>(column);
    const auto it = std::lower_bound(cells_.begin(), cells_.end(), key,
                                     [](const cell* c, std::uint32_t k) { return c->key() < k; });
    return it != cells_.end() && (*it)->key() == key ? *it : nullptr;
}

const merged_range* worksheet::merge_at(int row, int column) const
{
    // This is a linear search in the order the ranges were added. When ranges overlap, the first
    // one added wins.
    for (const merged_range& range : merges_)
        if (row >= range.first_row && row <= range.last_row && column >= range.first_column &&
            column <= range.last_column)
            return &range;
    return nullptr;
}

int worksheet::colwidth(int column, int width)
{
    // An out-of-range call returns before the width is clamped, so nothing is traced or stored
    // apart from the rejection.
    if (column < 0 || column > biff::kLastColumn || width < 0) {
        tk_trace(3, "worksheet::colwidth(%d, %d): outside the sheet, not stored", column, width);
        return wb_out_of_range;
    }
    int result = wb_ok;
    if (width > kMaxColumnWidth) {
        tk_trace(2, "worksheet::colwidth(%d, %d): width set to %d", column, width, kMaxColumnWidth);
        width = kMaxColumnWidth;
        result = wb_clamped;
    }
    column_info info;
    info.first_column = static_cast<std::uint16_t>(column);
    info.last_column = info.first_column;
    info.width = static_cast<std::uint16_t>(width * kColumnWidthUnit);
    // Keying the map by column means a second call for the same column replaces the first. It also
    // makes COLINFO come out in column order.
    column_widths_[info.first_column] = info;
    return result;
}

int worksheet::rowheight(int row, int height)
{
    if (row < 0 || row > biff::kLastRow) {
        tk_trace(3, "worksheet::rowheight(%d, %d): outside the sheet, not stored", row, height);
        return wb_out_of_range;
    }
    // With this clamp the largest stored value is 409 × 20 = 8180 twips. A height of 0 is stored
    // as 1 point and reported as wb_clamped.
    const int clamped = std::clamp(height, kMinRowHeight, kMaxRowHeight);
    if (clamped != height)
        tk_trace(2, "worksheet::rowheight(%d, %d): height set to %d", row, height, clamped);
    row_heights_[static_cast<std::uint16_t>(row)] = static_cast<std::uint16_t>(clamped * kTwipsPerPoint);
    return clamped != height ? wb_clamped : wb_ok;
}

int worksheet::merge(int row1, int col1, int row2, int col2)
{
    tk_trace(2, "worksheet::merge(row1=%d, col1=%d, row2=%d, col2=%d", row1, col1, row2, col2);
    if (!inside_sheet(row1, col1) || !inside_sheet(row2, col2)) {
        tk_trace(3, "worksheet::merge: outside the sheet, not stored");
        return wb_out_of_range;
    }
    // Each corner is normalized, so merging (5,3) with (2,1) stores rows 2 to 5 and columns 1 to
    // 3. Duplicate or overlapping ranges are kept as given.
    merges_.push_back({static_cast<std::uint16_t>(std::min(row1, row2)), static_cast<std::uint16_t>(std::max(row1, row2)),
                       static_cast<std::uint16_t>(std::min(col1, col2)), static_cast<std::uint16_t>(std::max(col1, col2))});
    return wb_ok;
}

// One pass over the cells in key order: every 32 distinct rows close a
// block, whose ROW and cell records and DBCELL are measured as written.
void worksheet::measure_blocks()
{
    if (blocks_measured_)
        return;
    sort_cells();
    blocks_.clear();
    block_size block;
    // The ROW records are added only when a block closes, once its number of rows is known. The
    // DBCELL body is 4 bytes for the offset plus 2 bytes per cell.
    auto close_block = [&](std::size_t end) {
        block.cells = end - block.first_cell;
        block.records += biff::kRowSize * block.rows;
        block.dbcell = static_cast<std::uint32_t>(written_record_size(4 + 2 * std::uint64_t{block.cells}));
        blocks_.push_back(block);
        block = block_size{};
        block.first_cell = end;
    };
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        const bool new_row = i == 0 || cells_[i]->row() != cells_[i - 1]->row();
        if (new_row) {
            // A block closes only when a 33rd distinct row starts, so a block always ends on a row
            // boundary, never in the middle of a row's cells.
            if (block.rows == kRowsPerBlock)
                close_block(i);
            ++block.rows;
        }
        block.records += cells_[i]->record_size();
    }
    // An empty sheet yields no blocks at all, and the INDEX then lists no DBCELL positions.
    if (block.rows > 0)
        close_block(cells_.size());
    blocks_measured_ = true;
}

std::size_t worksheet::block_count()
{
    measure_blocks();
    return blocks_.size();
}

// BOF and INDEX.
std::uint64_t worksheet::head_size()
{
    // block_count measures the blocks first, so sheet_size can read blocks_ right after calling
    // this. With 3 blocks, the INDEX body is 12 + 12 = 24 bytes.
    return kBofSize + written_record_size(kIndexFixedData + 4 * std::uint64_t{block_count()});
}

std::uint64_t worksheet::sheet_size()
{
    std::uint64_t size = head_size();
    for (const block_size& block : blocks_)
        size += std::uint64_t{block.records} + block.dbcell;
    // The number of MERGEDCELLS records is the number of ranges divided by kMergesPerRecord,
    // rounded up. Each record has a 2-byte count plus 8 bytes per range.
    for (std::size_t first = 0; first < merges_.size(); first += biff::kMergesPerRecord) {
        const std::size_t count = std::min<std::size_t>(biff::kMergesPerRecord, merges_.size() - first);
        size += written_record_size(2 + 8 * std::uint64_t{count});
    }
    size += std::uint64_t{biff::kColinfoSize} * column_widths_.size();
    return size + kWindow2Size + kEofSize;
}

std::uint16_t worksheet::height_of(std::uint16_t row) const
{
    const auto found = row_heights_.find(row);
    // A row without its own height gets biff::kDefaultRowHeight in its ROW record.
    return found != row_heights_.end() ? found->second : biff::kDefaultRowHeight;
}

// blocks_ is not measured here; the caller must have run measure_blocks, which the bof step does.
std::unique_ptr<biff_record> worksheet::index_record(std::uint32_t position)
{
    std::vector<std::uint32_t> positions;
    positions.reserve(blocks_.size());
    // The first block starts right after BOF and INDEX. Each block's DBCELL follows its ROW and
    // cell records, so its position is the block start plus block.records.
    std::uint64_t at = position + head_size();
    for (const block_size& block : blocks_) {
        positions.push_back(static_cast<std::uint32_t>(at + block.records));
        at += std::uint64_t{block.records} + block.dbcell;
    }
    const std::uint16_t first_row = cells_.empty() ? 0 : cells_.front()->row();
    // An empty sheet gives first row 0 and last row + 1 of 1.
    const std::uint16_t last_row_plus_1 = cells_.empty() ? 1 : static_cast<std::uint16_t>(cells_.back()->row() + 1);
    return make_index(first_row, last_row_plus_1, positions);
}

std::unique_ptr<biff_record> worksheet::dbcell_record() const
{
    const block_size& block = blocks_[block_];
    std::vector<std::uint16_t> entries;
    entries.reserve(block.cells);
    for (std::size_t i = 0; i < block.cells; ++i) {
        const std::uint32_t size = cells_[block.first_cell + i]->record_size();
        // The first cell's entry also covers the ROW records that follow the first one. For a
        // block of 3 rows whose first cell record is 20 bytes, the entry is 2 × kRowSize + 20.
        entries.push_back(static_cast<std::uint16_t>(i == 0 ? biff::kRowSize * (block.rows - 1) + size : size));
    }
    // The DBCELL comes right after the block's records, so block.records is also its distance back
    // to the first ROW.
    return make_dbcell(block.records, entries);
}

void worksheet::restart()
{
    step_ = step::bof;
    block_ = 0;
    row_cursor_ = 0;
    cell_cursor_ = 0;
    merge_cursor_ = 0;
}

std::unique_ptr<biff_record> worksheet::next_sheet_record(std::uint32_t position)
{
    // Steps that produce no record of their own move to the next step and loop again, so each call
    // returns exactly one record, or null after EOF.
    for (;;) {
        switch (step_) {
        case step::bof:
            measure_blocks();
            step_ = step::index;
            return make_bof(biff::kBofWorksheet);
        case step::index:
            block_ = 0;
            // With no blocks, the generator goes straight from INDEX to the merged ranges.
            step_ = blocks_.empty() ? step::merged : step::block_start;
            merge_cursor_ = 0;
            // position is used only here, to turn block sizes into stream positions for INDEX.
            return index_record(position);
        case step::block_start: {
            const block_size& block = blocks_[block_];
            block_rows_.clear();
            // The cells are in key order, so the first cell of a row sets the row's first column
            // and the last cell sets last column + 1.
            for (std::size_t i = block.first_cell; i < block.first_cell + block.cells; ++i) {
                const cell& c = *cells_[i];
                if (block_rows_.empty() || block_rows_.back().row != c.row())
                    block_rows_.push_back({c.row(), c.column(), 0});
                block_rows_.back().last_column_plus_1 = static_cast<std::uint16_t>(c.column() + 1);
            }
            row_cursor_ = 0;
            cell_cursor_ = block.first_cell;
            step_ = step::block_rows;
            continue;
        }
        case step::block_rows:
            if (row_cursor_ < block_rows_.size()) {
                const row_span& span = block_rows_[row_cursor_++];
                return make_row(span.row, span.first_column, span.last_column_plus_1, height_of(span.row));
            }
            step_ = step::block_cells;
            continue;
        case step::block_cells: {
            const block_size& block = blocks_[block_];
            if (cell_cursor_ < block.first_cell + block.cells)
                return cells_[cell_cursor_++]->make_record();
            step_ = step::block_dbcell;
            continue;
        }
        case step::block_dbcell: {
            auto record = dbcell_record();
            ++block_;
            step_ = block_ < blocks_.size() ? step::block_start : step::merged;
            return record;
        }
        case step::merged:
            if (merge_cursor_ < merges_.size()) {
                const std::size_t count = std::min<std::size_t>(biff::kMergesPerRecord, merges_.size() - merge_cursor_);
                auto record = make_mergedcells(std::span(merges_).subspan(merge_cursor_, count));
                merge_cursor_ += count;
                return record;
            }
            // The iterator is set only when this step is reached, so it always points into the
            // current map.
            column_cursor_ = column_widths_.begin();
            step_ = step::colinfo;
            continue;
        case step::colinfo:
            if (column_cursor_ != column_widths_.end())
                return make_colinfo((column_cursor_++)->second);
            step_ = step::window2;
            continue;
        case step::window2:
            step_ = step::eof;
            return make_window2(selected_);
        case step::eof:
            step_ = step::end;
            return make_eof();
        case step::end:
            // The generator resets itself before returning null, so the call after that starts
            // again at BOF.
            restart();
            return nullptr;
        }
    }
}
