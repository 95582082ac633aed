// Pages whose drawing covers some of their text, for the products that
// leave out what the page does not show (the word processor's and the
// HTML pages):
//   1  a running head drawn twice over its banner: a grey banner, a white
//      head, the banner again over it and another white head; the second
//      head alone shows
//   2  a word a fill drawn later covers only in part, text under a
//      translucent fill, text drawn on a fill painted before it: all shows
//   3  a scanned page: its text layer drawn first, the scan (a picture)
//      over the whole page; the text layer stays whole
#pragma once

#include "pdf_fixture.h"

#include <string>
#include <vector>

namespace test_support::cover {

// The words of the head the page covers.
inline const std::vector<std::string> kHidden = {"SUMMARY", "FINDINGS"};

// What each page shows, one text a line.
inline const std::vector<std::vector<std::string>> kShown = {
    {"ANNUAL FIGURES OF THE SURVEY", "ANNEX C", "Counts of the regions taking part"},
    {"Partly covered words stay", "A translucent veil keeps this", "Painted on its band"},
    {"Scanned page text layer line one", "and the second line of the layer"},
};

inline pdf_fixture::document pages()
{
    using namespace pdf_fixture;
    constexpr rgb kGrey{0.55, 0.55, 0.55};
    const text_style head{.face = font::helvetica_bold, .size = 16, .colour = white};
    const text_style banner{.size = 8, .colour = white};
    document doc;

    page& covered = doc.add_page(612, 792);
    covered.rect({54, 744.2, 522, 20.8}, {.fill = kGrey})
        .text(59.8, 750.9, "ANNUAL FIGURES OF THE SURVEY", banner)
        .text(381.776, 749, "SUMMARY OF FINDINGS", head)
        .rect({54, 744.2, 522, 20.8}, {.fill = kGrey})
        .text(59.8, 750.9, "ANNUAL FIGURES OF THE SURVEY", banner)
        .text(500, 749, "ANNEX C", head)
        .text(54, 706, "Counts of the regions taking part", {.size = 10});

    page& edges = doc.add_page(612, 792);
    edges.text(72, 700, "Partly covered words stay", {.size = 12})
        .rect({60, 690, 20, 30}, {.fill = black})
        .text(72, 650, "A translucent veil keeps this", {.size = 12})
        .resource("ExtGState", "Veil", "<< /ca 0.5 >>")
        .raw_content("q /Veil gs 0 g 60 640 300 30 re f Q")
        .rect({60, 590, 300, 30}, {.fill = kGrey})
        .text(72, 600, "Painted on its band", {.size = 12});

    page& scanned = doc.add_page(612, 792);
    scanned.text(72, 700, "Scanned page text layer line one", {.size = 12})
        .text(72, 680, "and the second line of the layer", {.size = 12})
        .image({0, 0, 612, 792}, rgb_image::filled(8, 8, {0.9, 0.9, 0.85}));
    return doc;
}

}  // namespace test_support::cover
