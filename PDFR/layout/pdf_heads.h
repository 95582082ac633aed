// Heads of two levels inside one ruled row of a table. The rule under a
// group head (reg_item::head_rules) runs over the columns the group holds,
// and the uprights between those columns start at it; the ruled row is no
// row edge there, so the group head and the heads of its columns share
// one ruled row:
//
//     +--------+------------------+      level 0: "Region", "Sales" over
//     |        |      Sales       |      the two columns of the group
//     | Region +--------+---------+
//     |        |  2019  |  2020   |      level 1: the heads under it
//     +--------+--------+---------+
//
// Such a ruled row is written as one row per level. The rules under the
// group heads split the columns they run over: a line of such a column
// lies in the level its baseline reaches (below as many of the rules over
// its column as lie above its baseline); a column no rule runs over keeps
// its text in the first level, a cell over all the levels. In a level
// above a group's rule, a head whose text runs across an edge between
// the group's columns where no upright is drawn (a line over the edge, or
// two lines on one baseline a word gap apart on either side of it) is one
// cell over those columns; heads that stand each in its own column stay
// apart, also where no upright parts them.
#pragma once

#include "pdf_text.h"
#include "pdf_ulin.h"

#include <utility>
#include <vector>

namespace pdfr {

// A cell of one level: the table columns it covers (more than one where a
// group head spans them), its lines in reading order (none: an empty
// cell), and whether a rule runs along its top and along its bottom.
struct head_cell {
    int first = 0;
    int last = 0;
    std::vector<const TextLine*> lines;
    bool top_edge = true;
    bool bottom_edge = true;
};

struct head_level {
    double height = 0;             // points
    std::vector<head_cell> cells;  // left to right, every table column in one
};

// The levels of ruled row `row` of `table`, of `columns` table columns;
// lines: the row's lines with their table columns. Empty when no rule
// under a group head lies inside the row.
std::vector<head_level> head_levels(const reg_item& table, int columns, int row,
                                    const std::vector<std::pair<const TextLine*, int>>& lines);

}  // namespace pdfr
