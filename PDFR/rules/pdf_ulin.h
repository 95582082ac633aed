// pdf_uline_processor: the thin straight rules of a page.
//
// The raster pass (150 dpi) does not paint a thin rule drawn by a path of
// its own: the raster device hands it to set_line with a deferred stroke.
// The layout pass (72 dpi) then uses the rules three ways:
//   - a rule under a word, in the word's colour, becomes its underline
//     (process_as_underline, asked for every character added to a word),
//     unless it is a row rule of a table: it crosses an upright rule, or
//     runs far beyond a word set in from its start;
//   - rules that frame a grid become ruled tables cut into cells
//     (tableBuilding at the page start, process_is_inCell for every word);
//   - the rules that served neither are painted back into the page raster
//     (undo_lines), then everything is forgotten (flush).
//
// Candidates are in whole raster pixels (origin top left, y down);
// underlines, tables and cells in points. One raster pixel is
// kPixelToPoint points.
#pragma once


#include <cstdint>
#include <memory>
#include <vector>

class SplashBitmap;

namespace pdfr {

class page_context;

// One raster pixel at 150 dpi in points of the 72-dpi pass.
inline constexpr double kPixelToPoint = 0.48000076800122876;
// Half of it: turns the sum of two pixel coordinates into their midpoint.
inline constexpr double kHalfPixelToPoint = 0.24000038400061438;

struct line_item {
    std::int32_t group = 0;  // 0: free; 1000 x n: a rule of ruled table n
    double x_min = 0;
    double x_max = 0;
    double y_min = 0;
    double y_max = 0;
};

// What the raster device would have painted for one deferred rule: its
// colour and opacity, and the clip box in force when it was drawn.
struct pending_stroke {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    double alpha = 1;
    bool no_clip = false;  // the rule lay wholly inside the clip
    int clip_x_min = 0;    // clip box in whole pixels, bounds included
    int clip_y_min = 0;
    int clip_x_max = -1;
    int clip_y_max = -1;
};

struct reg_cell {
    double x_min = 0;
    double x_max = 0;
    double y_min = 0;
    double y_max = 0;
};

// A rule under a group head inside a ruled row (points): it runs from one
// column edge to another over two columns or more, not across the table,
// and the upright rules between those columns start at it.
struct reg_head_rule {
    double y = 0;
    double x_min = 0;
    double x_max = 0;
};

// One ruled table of the page.
struct reg_item {
    std::int32_t number = 0;        // 1, 2, ... in creation order; 0: no cells
    std::int32_t row_edges = 0;     // rows + 1
    std::int32_t column_edges = 0;  // columns + 1
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    double x_min = 0;  // pixels while built, points once cut into cells
    double x_max = 0;
    double y_min = 0;
    double y_max = 0;
    double border_width = 0.3;  // points
    std::vector<reg_cell> cells;  // row by row, top row first
    // Where the upright rule of each column edge starts, left to right
    // (points): the table's top where it runs from the top.
    std::vector<double> column_tops;
    std::vector<reg_head_rule> head_rules;  // top to bottom

    // Cuts the table at its edges (pixels, ascending) into cells in points,
    // at most kMaxCellsPerTable + 1 of them, and turns the box into points.
    void cellsBuilding(const std::vector<double>& horizontal_edges, const std::vector<double>& vertical_edges);
    // Index of the first cell that holds the box (points) with a margin of
    // kCellMargin; a box across a cell's rule takes the cell of its row
    // holding most of its width; -1 when the box lies outside the table or
    // its rows.
    int is_inCell(double x_min, double x_max, double y_min, double y_max) const;
};

// The processor's three builds: the spreadsheet and XML programs have all
// of it; the word processor's builds no tables and skips duplicates and
// narrow tall rules; the HTML program's only collects and forgets.
enum class uline_build { full, word_processor, html };

// The ruled-cell identifier that words and lines carry in their int
// cellId: the table's number (from 1) x kFactor + the cell's index, row by
// row; 0 outside any ruled cell. A line that a ruled-table region has
// taken carries its identifier negated.
//
//     table 1: 10000 10001 10002 ...     table 2: 20000 20001 ...
namespace cell_id {

inline constexpr int kFactor = 10000;

// The identifier of cell `index` of table `table`.
constexpr int make(int table, int index)
{
    return table * kFactor + index;
}

// The identifier names a cell of a table (number 1 or more) and its line
// is not taken.
constexpr bool names_cell(int id)
{
    return id >= kFactor;
}

// The line carrying it was taken by a ruled-table region.
constexpr bool is_taken(int id)
{
    return id < 0;
}

// What a line carries once a ruled-table region took it.
constexpr int taken(int id)
{
    return -id;
}

// The table number and the cell index of an identifier that names a cell.
constexpr int table_of(int id)
{
    return id / kFactor;
}

constexpr int index_of(int id)
{
    return id - table_of(id) * kFactor;
}

}  // namespace cell_id

// Largest cell index a ruled-cell identifier can carry (four digits).
inline constexpr int kMaxCellsPerTable = cell_id::kFactor - 1;
// A word is in a table or cell when it reaches less than this (points)
// beyond each of its sides.
inline constexpr double kCellMargin = 2.5;
// Points between an upright rule and the x that is asked about.
inline constexpr double kRuleHitSlack = 1.5;

class pdf_uline_processor {
public:
    explicit pdf_uline_processor(bool with_tables, uline_build build = uline_build::full);
    ~pdf_uline_processor();
    pdf_uline_processor(const pdf_uline_processor&) = delete;
    pdf_uline_processor& operator=(const pdf_uline_processor&) = delete;

    bool with_tables() const { return with_tables_; }
    uline_build build() const { return build_; }

    // The raster device arms the processor for a path of one subpath (a
    // stroke: of two points) and disarms it once a piece was deferred; an
    // unarmed processor takes no flat area without tables and no
    // hairline.
    void arm(bool one_piece) { armed_ = one_piece; }
    void disarm() { armed_ = false; }
    bool armed() const { return armed_; }

    // Raster hooks: a deferred rule, in pixels.
    void set_line(double x0, double x1, double y0, double y1, std::unique_ptr<pending_stroke> stroke);

    // Text collection: is there a rule under the word so far? Points; the
    // colour components run from 0 to 257.
    bool process_as_underline(double x_left, double x_right, double baseline, int r, int g, int b);

    // Paints the rules nobody took into the page raster (RGB8).
    void undo_lines(SplashBitmap* raster);

    // Forgets the page: candidates, deferred strokes, underlines, tables.
    void flush();

    // Ruled tables from the page's candidates (layout pass, page start);
    // the stop test of the context, when given, is asked for each table.
    void tableBuilding(const page_context* context = nullptr);
    // Ruled-cell identifier of a word's box (points): cell_id::make(table
    // number, cell index), or 0.
    int process_is_inCell(double x_min, double x_max, double y_min, double y_max) const;
    // An upright rule of the page is drawn between x_min and x_max (points,
    // widened by kRuleHitSlack) across part of y_min to y_max: an edge of a
    // ruled cell there is a real one, not one a spanning cell lies across.
    bool upright_rule_within(double x_min, double x_max, double y_min, double y_max) const;

    const std::vector<line_item>& candidates() const { return candidates_; }
    const std::vector<line_item>& underlines() const { return underlines_; }
    const std::vector<reg_item>& reg_items() const { return reg_items_; }
    std::size_t pending_count() const { return pending_.size(); }

    // Smallest top edge (whole points) of the tables built since the flag
    // was last cleared; kept for the whole process.
    static bool min_table_top_set();
    static double min_table_top();
    static void clear_min_table_top();

private:
    friend struct reg_item;
    // The rule (pixels) crosses or touches an upright rule of the page:
    // a table rule, no underline.
    bool crosses_upright_rule(const line_item& rule) const;
    // The word asked about (points), and the word asked before it.
    struct word_seen {
        bool known = false;
        double left = 0, right = 0, baseline = 0;
    };
    void note_word(double x_left, double x_right, double baseline);
    // The rule starts in the blank after the word before, on its line.
    bool starts_after_word_before(double rule_left, double baseline) const;
    // Lowers min_table_top to a new table's top (points).
    static void note_table_top(double y_min_points);

    bool with_tables_;
    uline_build build_;
    bool armed_ = false;
    std::vector<line_item> candidates_;
    std::vector<line_item> underlines_;
    std::vector<std::unique_ptr<pending_stroke>> pending_;
    std::vector<reg_item> reg_items_;
    std::vector<line_item> table_rules_;  // the rules the page's tables were built of, pixels
    word_seen current_;
    word_seen before_;
};

}  // namespace pdfr
