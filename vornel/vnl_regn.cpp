/*
 * Turns the laid-out regions of a page into worksheet cells. vnl_region_writer picks the column or
 * grid path by region kind and walks the region through pdfr callbacks. It builds each cell's text
 * from its lines, hands it to sheet_cells, then sets alignment, font, wrap and borders on the cell
 * that comes back. sheet_cells records each placed cell in a map keyed by row and column, with its
 * text and its place in merged ranges. It decides where text may go: text moves past taken
 * columns, merges grow only over free columns, and empty cells go only where no text stands.
 */
#include "vnl_regn.h"

#include "vnl_fmt.h"
#include "vnl_sheet.h"
#include "vnl_text.h"

#include "tk_trace.h"

#include <algorithm>
#include <cstdio>

using pdfr::TextColumn;
using pdfr::TextLine;
using pdfr::TextRegion;

namespace {

// Cell formats of the page writer.
constexpr int kAlignLeft = 1;
constexpr int kAlignTop = 0;
constexpr int kBoldWeightEntry = 0;  // entry of the cell's weight table: 700
constexpr int kBorderColour = 0;
constexpr double kTwipsPerPoint = 20;
constexpr int kRuleTwentieths = 20;  // ruleWidth20 per point

// The workbook font of a layout face.
struct face_font {
    const char* font_id;
    const char* name;
};
constexpr face_font kFaceFonts[] = {
    {"f10", "Arial"},    {"f20", "Times New Roman"}, {"f30", "Courier New"}, {"f21", "Garamond"},
    {"f60", "Impact"},   {"f31", "Lucida Console"},  {"f40", "Symbol"},
};

// A number cell shows as many decimals as its text ("100.0", "86.70").
void show_decimals(cell& target, std::string_view text)
{
    // Zero decimals leaves the cell's number format as it is; counts above kMaxDecimals are
    // capped.
    const int decimals = cell_number_decimals(text);
    if (decimals > 0)
        target.set_decimals(std::min(decimals, kMaxDecimals));
}

bool single_word(const TextLine& line)
{
    // True only for exactly one word; a line with no word list is false.
    return line.words != nullptr && line.words->next == nullptr;
}

}  // namespace

// ---- the no-overwrite rule -------------------------------------------------

const sheet_cells::slot* sheet_cells::find(int row, int column) const
{
    // The returned pointer stays valid while other slots are added, since std::map insertions move
    // no existing nodes.
    const auto it = slots_.find({row, column});
    return it == slots_.end() ? nullptr : &it->second;
}

bool sheet_cells::holds_text(int row, int column) const
{
    const slot* s = find(row, column);
    return s != nullptr && s->has_text;
}

bool sheet_cells::free_for_text(int row, int column) const
{
    const slot* s = find(row, column);
    // The first cell of an empty merged range counts as free, because only the columns after the
    // first carry merged_into.
    return s == nullptr || (!s->has_text && s->merged_into < 0);
}

bool sheet_cells::merge(int row, int first, int last)
{
    // A range needs at least two columns inside the sheet; first equal to last is refused.
    if (first >= last || first < 0 || last > kLastColumn)
        return false;
    for (int c = first; c <= last; ++c) {
        const slot* s = find(row, c);
        if (s == nullptr)
            continue;
        // Text may stand in the first column, which becomes the range's shown cell, but not in the
        // others. Any overlap with another range refuses the whole merge.
        if (s->merged_into >= 0 || s->merge_last >= 0 || (c > first && s->has_text))
            return false;
    }
    // Slots are marked only after the sheet accepted the merge, so a refused merge changes nothing
    // here. Indexing with [] creates slots for columns not yet written.
    if (sheet_.merge(row, first, row, last) != 0)
        return false;
    slots_[{row, first}].merge_last = last;
    for (int c = first + 1; c <= last; ++c)
        slots_[{row, c}].merged_into = first;
    return true;
}

sheet_cells::placed sheet_cells::put_text(int row, int first, int last, const std::string& text,
                                          std::optional<double> number)
{
    first = std::clamp(first, 0, kLastColumn);
    last = std::clamp(last, first, kLastColumn);
    int column = first;
    // Example: with text in columns 3 and 4, text asked for at column 3 lands at column 5, the
    // first one that holds no text and lies in no merged range.
    while (column <= kLastColumn && !free_for_text(row, column))
        ++column;

    if (column > kLastColumn) {
        // No room left in the row: the text joins the cell it would have
        // replaced (the first cell of its range, when it lies in one).
        const slot* taken = find(row, first);
        // When the first column lies inside a range, the text goes to the range's first column,
        // where the range's own text stands.
        const int owner_column = taken != nullptr && taken->merged_into >= 0 ? taken->merged_into : first;
        slot& owner = slots_[{row, owner_column}];
        // A blank separates old and new text unless the old text already ends in one.
        if (!owner.text.empty() && owner.text.back() != ' ')
            owner.text += ' ';
        owner.text += text;
        // The label is written again with the joined text, passing the existing cell's format when
        // there is a cell.
        owner.target = sheet_.label(row, owner_column, owner.text,
                                    owner.target != nullptr ? owner.target->xf() : nullptr);
        owner.has_text = true;
        tk_trace(2, "sheet_cells: (%d, %d) taken, the text joins column %d", row, first, owner_column);
        return {owner.target, owner_column, owner_column};
    }

    // When the text moved past its requested range, end equals column and no merge is tried below.
    int end = std::max(last, column);
    if (const slot* here = find(row, column); here != nullptr && here->merge_last >= 0) {
        // An empty merged range starts here: the text takes it as it is.
        end = here->merge_last;
    } else {
        // Example: text at column 5 asked to span to 8, with text in column 7, covers columns 5
        // and 6 and merges only those. If that merge is refused, the text keeps column 5 alone.
        int covered = column;
        while (covered < end) {
            const slot* next = find(row, covered + 1);
            if (next != nullptr && (next->has_text || next->merged_into >= 0 || next->merge_last >= 0))
                break;
            ++covered;
        }
        end = covered;
        if (end > column && !merge(row, column, end))
            end = column;
    }

    slot& s = slots_[{row, column}];
    s.target = number.has_value() ? static_cast<cell*>(sheet_.number(row, column, *number))
                                  : static_cast<cell*>(sheet_.label(row, column, text));
    s.text = text;
    s.has_text = true;
    return {s.target, column, end};
}

cell* sheet_cells::put_empty(int row, int column)
{
    // Empty cells may go inside merged ranges, where they carry borders, but never over text. An
    // earlier empty cell at the same place is written again.
    if (column < 0 || column > kLastColumn || holds_text(row, column))
        return nullptr;
    slot& s = slots_[{row, column}];
    s.target = sheet_.label(row, column, "");
    return s.target;
}

// ---- the page writer ------------------------------------------------------

vnl_region_writer::vnl_region_writer(worksheet& sheet, pdfr::ColumnGrid& grid,
                                     const std::vector<pdfr::reg_item>& tables, double font_size)
    : cells_(sheet), grid_(grid), tables_(tables), font_size_(font_size)
{
}

int vnl_region_writer::column_width(double d)
{
    // Columns narrower than 10 points are widened to 10, then the width is rounded: 5 points give
    // 3 characters, and 50 points give 15.
    return static_cast<int>(std::max(kColumnWidthMin, d) * kPointsToCharacters + 0.5);
}

int vnl_region_writer::border_style(int ruleWidth20)
{
    // Rounds twentieths to whole points: 30 gives 2, 0 becomes 1 after clamping, and 100 is capped
    // at 3.
    return std::clamp((ruleWidth20 + kRuleTwentieths / 2) / kRuleTwentieths, 1, kMaxBorderStyle);
}

void vnl_region_writer::append_line_text(std::string& text, const TextLine& line)
{
    // A negative len counts as 0, and a len past the stored characters is cut to the text's size.
    const std::size_t n = std::min(static_cast<std::size_t>(std::max(line.len, 0)), line.text.size());
    for (std::size_t i = 0; i < n; ++i)
        appendCellText(text, line.text[i]);
}

void vnl_region_writer::set_borders(cell& target, int border, const pdfr::grid_cell& edges)
{
    // Each of the four rules is set only where the grid cell has that edge.
    if (edges.bottom_edge)
        target.set_border(xf_bottom, border, kBorderColour);
    if (edges.top_edge)
        target.set_border(xf_top, border, kBorderColour);
    if (edges.left_edge)
        target.set_border(xf_left, border, kBorderColour);
    if (edges.right_edge)
        target.set_border(xf_right, border, kBorderColour);
}

void vnl_region_writer::setCellFormat(const TextLine& line, cell& target)
{
    const pdfr::TextWord* first = line.words;
    // A line without words, or whose first word is empty, leaves the cell's format untouched.
    if (first == nullptr || first->len <= 0)
        return;
    // Font heights are in twentieths of a point: an average of 11.5 points becomes 230.
    target.set_font_height(static_cast<int>(line.getAvgFontSize() * kTwipsPerPoint));
    // A first word whose font id is not in the table leaves the cell's font name as it was.
    for (const face_font& face : kFaceFonts) {
        if (first->fontId == face.font_id) {
            target.set_font_name(face.name);
            break;
        }
    }
    if (first->bold != 0)
        target.set_font_weight(kBoldWeightEntry);
    if (first->italic != 0)
        target.set_italic(true);
    target.set_vertical_alignment(kAlignTop);
}

int vnl_region_writer::dumpRegion(const TextRegion& region, int rowOffset)
{
    tk_trace(1, "TextPage::dumpRegion(%d)", rowOffset);
    // Kind 0 is the column layout; every other kind goes through the grid path.
    if (pdfr::TextPage::getRegionKind(region) == 0)
        return dump_columns(region, rowOffset);
    return dump_grid(region, rowOffset);
}

void vnl_region_writer::put_empty_cell(int row, const pdfr::grid_cell& found, int border)
{
    // Example: span 2 to 3 in a box reaching column 5 loses its right rule here. Columns 4 and 5
    // come from put_box_rest, with the right rule only on 5.
    const pdfr::grid_cell empty = own_part(found);
    const pdfr::column_span& span = empty.span;
    // The merge's result is not checked; the cells below are written either way.
    if (span.start < span.end)
        cells_.merge(row, span.start, span.end);
    // Only the first cell wraps, since it is the cell a merged range shows.
    if (cell* c = cells_.put_empty(row, span.start)) {
        c->set_wrap(true);
        set_borders(*c, border, empty);
    }
    for (int k = span.start + 1; k <= span.end; ++k)
        if (cell* c = cells_.put_empty(row, k))
            set_borders(*c, border, empty);
    put_box_rest(row, found, border);
}

pdfr::grid_cell vnl_region_writer::own_part(const pdfr::grid_cell& found)
{
    pdfr::grid_cell part = found;
    if (found.box_end > found.span.end)
        part.right_edge = false;
    return part;
}

// The grid columns of a ruled box past its span (another table's): empty
// cells that carry the box's rules along its top and bottom, its right
// rule on the last.
void vnl_region_writer::put_box_rest(int row, const pdfr::grid_cell& found, int border)
{
    // Nothing is written when the box ends at the span. A column holding text gets no empty cell,
    // and so none of the box's rules.
    for (int k = found.span.end + 1; k <= found.box_end; ++k) {
        pdfr::grid_cell rest = found;
        rest.left_edge = false;
        rest.right_edge = found.right_edge && k == found.box_end;
        if (cell* c = cells_.put_empty(row, k))
            set_borders(*c, border, rest);
    }
}

int vnl_region_writer::dump_grid(const TextRegion& region, int rowOffset)
{
    tk_trace(1, "*** PROCESS TABLES ***");
    // One border style serves every cell of the region.
    const int border = border_style(region.ruleWidth20);

    auto on_empty = [&](const pdfr::grid_cell& found) { put_empty_cell(rowOffset + found.row, found, border); };
    auto on_cell = [&](const pdfr::grid_cell& found) {
        const int row = rowOffset + found.row;
        // Only cells in ruled boxes set a row height.
        if (found.box != nullptr)
            cells_.sheet().rowheight(row, static_cast<int>(found.height));
        const TextLine& line = *found.lines.front();
        std::string text;
        pdfr::join_cell_lines(text, found.lines, append_line_text);
        std::optional<double> number;
        // A number is looked for only in a single line of one word; any other text stays a label
        // even when it reads as a number.
        if (found.lines.size() == 1 && single_word(line))
            number = parse_cell_number(text);

        const sheet_cells::placed put = cells_.put_text(row, found.span.start, found.span.end, text, number);
        // No cell came back, so nothing is formatted.
        if (put.target == nullptr)
            return;
        if (number)
            show_decimals(*put.target, text);
        put.target->set_horizontal_alignment(kAlignLeft);
        setCellFormat(line, *put.target);
        if (found.box != nullptr) {
            const pdfr::grid_cell own = own_part(found);
            put.target->set_wrap(true);
            set_borders(*put.target, border, own);
            // The borders follow the columns the text actually got, which differ from the grid
            // span when the text moved or its merge shrank.
            for (int k = put.first + 1; k <= put.last; ++k)
                if (::cell* c = cells_.put_empty(row, k))
                    set_borders(*c, border, own);
            // The box's columns past the span are drawn only when the text still ends at the
            // span's last column.
            if (put.last == found.span.end)
                put_box_rest(row, found, border);
        }
    };
    return pdfr::walk_grid(region, grid_, tables_, on_empty, on_cell, true);
}

int vnl_region_writer::dump_columns(const TextRegion& region, int rowOffset)
{
    tk_trace(1, "*** PROCESS COLUMNS ***");
    int used = 0;
    // Every column starts at rowOffset. r counts the rows that column used, lines and nested
    // regions alike, and the region uses as many rows as its tallest column.
    for (const auto& column : region.columns) {
        int r = 0;
        pdfr::walk_column(
            region, *column,
            [&](std::vector<TextLine*>& run) { r += dumpLines(rowOffset + r, column->xMin, column->xMax, run); },
            [&](const TextRegion& nested) { r += dumpRegion(nested, rowOffset + r); });
        used = std::max(used, r);
    }
    return used;
}

int vnl_region_writer::dumpLines(int row, double x0, double x1, const std::vector<TextLine*>& lines)
{
    tk_trace(1, "TextPage::dumpLines(%d)", static_cast<int>(lines.size()));
    // The run spans the grid columns from the one found for x0 to the one found for x1.
    const int s = grid_.findColumnStart(x0);
    const int e = grid_.findColumnEnd(x1);
    int written = 0;
    for (const pdfr::visual_line& visual : pdfr::visual_lines(lines, font_size_)) {
        std::string text;
        // The parts of one visual line, a blank between them and none after.
        for (std::size_t m = visual.first; m < visual.end; ++m) {
            if (m > visual.first)
                text += ' ';
            append_line_text(text, *lines[m]);
        }
        // Text over kLongCellText characters is reported on standard output and still written
        // whole.
        if (text.size() > kLongCellText)
            std::fputs("error in TextPage::dumpLines(...)\n", stdout);
        // The whole joined line is tried as a number, unlike the grid path's single-word check.
        const std::optional<double> number = parse_cell_number(text);
        const sheet_cells::placed put = cells_.put_text(row + written, s, e, text, number);
        if (put.target != nullptr) {
            if (number)
                show_decimals(*put.target, text);
            put.target->set_horizontal_alignment(kAlignLeft);
            setCellFormat(*lines[visual.first], *put.target);
        }
        // The row advances for every visual line whether or not a cell came back, so the result
        // equals the number of visual lines.
        ++written;
    }
    return written;
}
