// Writes the sample document that the README converts: two pages of text,
// a small ruled table, a coloured box and a link.
#include "pdf_fixture.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    // Exactly one argument is taken, the output path; any other count prints the usage line and
    // exits with status 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample OUTPUT.pdf\n");
        return 2;
    }
    using namespace pdf_fixture;
    document doc;
    doc.info("Title", "Tessaly sample");

    page& first = doc.add_page(612, 792);
    first.text(72, 720, "Quarterly figures", {.face = font::helvetica_bold, .size = 20});
    first.text(72, 690, "A small document for trying the converters.", {.size = 12});
    // The table's top rule is at y 650 and each row is 20 points, so the five rules fall at 650,
    // 630, 610, 590 and 570; columns holds the three columns' left edges plus the right edge at
    // 422.
    const double left = 72, top = 650, row = 20;
    const double columns[] = {72, 222, 322, 422};
    const char* cells[4][3] = {{"Region", "Q1", "Q2"},
                               {"North", "1,200", "1,350"},
                               {"South", "980", "1,010"},
                               {"West", "1,500", "1,620"}};
    for (int r = 0; r <= 4; ++r)
        first.line(left, top - r * row, columns[3], top - r * row, 0.5);
    for (const double x : columns)
        first.line(x, top, x, top - 4 * row, 0.5);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            first.text(columns[c] + 4, top - (r + 1) * row + 6, cells[r][c],
                       {.face = r == 0 ? font::helvetica_bold : font::helvetica, .size = 10});
    first.rect({72, 420, 200, 80}, {.fill = rgb{0.85, 0.9, 1.0}, .stroke = blue});
    first.text(82, 455, "Shaded note", {.face = font::times_italic, .size = 14});
    first.text(72, 380, "Continued on the next page.", {.size = 12, .colour = blue});
    // Target index 1 is the second page, added below; the box from y 376 to 392 covers the blue
    // line drawn at baseline 380.
    first.link_page({72, 376, 170, 16}, 1);

    page& second = doc.add_page(612, 792);
    second.text(72, 720, "Notes", {.face = font::helvetica_bold, .size = 16});
    const char* lines[] = {"Figures are in thousands.", "The West region opened in Q1.",
                           "See the project site for details."};
    double y = 690;
    for (const char* line : lines) {
        second.text(72, y, line, {.face = font::times_roman, .size = 12});
        y -= 16;
    }
    // After the loop y is 642, 16 below the last line's baseline at 658, so this box from 654 to
    // 670 covers that last line.
    second.link_uri({72, y + 12, 200, 16}, "https://example.org/");
    doc.save(argv[1]);
    return 0;
}
