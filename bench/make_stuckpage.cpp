// Writes the page of the stop benchmark on which the PDF library is stuck
// inside one call (tests/support/stuck_page.h): make_stuckpage OUTPUT.pdf.
#include "stuck_page.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_stuckpage OUTPUT.pdf\n");
        return 2;
    }
    try {
        pdf_fixture::write_file(argv[1], test_support::stuck_page_bytes());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_stuckpage: %s\n", e.what());
        return 1;
    }
    return 0;
}
