// The links of a page as the devices that lay text out use them: a URI
// link annotation's action and its rectangle in device space, where the
// words' boxes are compared with it (a page drawn under a rotation or any
// other matrix still finds its links). Every product gives a link to the
// same words (pdf_words_taking_link).
#pragma once

#include <array>
#include <optional>
#include <vector>

class AnnotLink;
class LinkURI;

namespace pdfr {

// A box of device space; edges count as inside.
struct pdf_device_box {
    double x_min = 0;
    double x_max = 0;
    double y_min = 0;
    double y_max = 0;

    bool contains(double x, double y) const { return x >= x_min && x <= x_max && y >= y_min && y <= y_max; }
};

// The device-space box of the rectangle (x1, y1)-(x2, y2) of default user
// space under the page's matrix: all four corners count.
pdf_device_box pdf_device_box_of(const std::array<double, 6>& page_ctm, double x1, double y1, double x2, double y2);

// Which of a page's words (their device boxes) take a link over `area`:
// a word more than half of whose box lies in the area, and a word whose
// box reaches into it and holds most of what the area covers of the words
// (a link that leaves out a word's bracket or first letter, or that
// starts a little inside it). True at the words' indexes.
std::vector<bool> pdf_words_taking_link(const pdf_device_box& area, const std::vector<pdf_device_box>& words);

struct pdf_uri_link {
    const LinkURI* uri = nullptr;  // the library's action, owned by the annotation
    pdf_device_box area;
};

// The URI link of an annotation; none for a link the library marks as not
// ok, a link without action (a destination-less link, an action the
// library does not know) and a link of another kind.
std::optional<pdf_uri_link> pdf_read_uri_link(AnnotLink& link, const std::array<double, 6>& page_ctm);

}  // namespace pdfr
