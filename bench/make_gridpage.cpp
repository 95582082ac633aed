// Writes the ruled grid page of the stop benchmark and tests
// (tests/support/grid_page.h): make_gridpage OUTPUT.pdf [CELLS [SIZE]],
// CELLS a side (300 by default), the digits SIZE points high (3 by
// default: each digit a line of its own; from 4 on they join their
// neighbours).
#include "grid_page.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: make_gridpage OUTPUT.pdf [CELLS [SIZE]]\n");
        return 2;
    }
    const int cells = argc >= 3 ? std::atoi(argv[2]) : test_support::kGridCells;
    const double size = argc == 4 ? std::atof(argv[3]) : test_support::kGridTextSize;
    if (cells < 1 || cells > test_support::kGridCells || !(size > 0 && size <= test_support::kGridStep)) {
        std::fprintf(stderr, "CELLS runs from 1 to %d, SIZE above 0 up to %g\n", test_support::kGridCells,
                     test_support::kGridStep);
        return 2;
    }
    test_support::ruled_grid_document(cells, size).save(argv[1]);
    return 0;
}
