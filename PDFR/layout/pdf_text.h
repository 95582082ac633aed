// The records of the text layout: the words the 72-dpi pass collects and
// the lines, blocks, flows, regions and columns the layout makes of them.
//
// The names follow the PDF library's own text layer, from which the layout
// grew, but these are our types: they live in namespace pdfr, and the
// library's TextOutputDev.h (which defines classes of the same names in the
// global namespace) must never be included beside this header.
//
// Units: device space of the 72-dpi pass, that is points with the origin at
// the top left of the page and y growing downwards. A rotation `rot` is 0
// to 3 (multiples of 90 degrees clockwise); rotations 0 and 2 have x as
// their primary axis and y as the secondary one, 1 and 3 the reverse.
//
// Ownership: growable arrays are std::vector, owned single objects
// std::unique_ptr. Words, lines, blocks and flows all belong to one
// TextArena per page, which the page empties when a page starts or is
// cleared. They are chained through their `next` links as the layout moves
// them from pool to block to line; a link owns nothing, so a record taken
// out of a chain (a duplicate, a merged word, a line without words) simply
// leaves it and stays in the arena until the page is cleared.
//
// One header per stage, in the order the stages run; this one includes
// them all:
//   pdf_words.h   collection: fonts, words, pools
//   pdf_lines.h   lines and blocks
//   pdf_flows.h   flows, the arena, the page
//   pdf_regn.h    regions, columns, the region builder
//   pdf_grid.h    the page's column grid
#pragma once

#include "pdf_flows.h"
#include "pdf_grid.h"
#include "pdf_lines.h"
#include "pdf_regn.h"
#include "pdf_words.h"
