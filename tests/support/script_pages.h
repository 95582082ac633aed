// Pages of prose with raised markers and ordinals, on a page the PDF turns
// (/Rotate 0, 90, 180 or 270), drawn to read upright as the page is shown
// or upside down: "Nextcloud,[12][13] and", an ordinal "3rd" at a line's
// end whose paragraph goes on with "grades.", a marker "[21]" right after
// a link, and on a second page a marker after a link that stands apart
// from the rest of its line. Times 10 (the second page 12), markers raised
// 3.5 or 4 points.
#pragma once

#include "pdf_fixture.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace script_pages {

inline constexpr double kWidth = 612;
inline constexpr double kHeight = 792;
inline constexpr char kUri[] = "https://example.org/";

// Draws in the coordinates of the page as shown (y up from its foot) on a
// page of the document turned by `rotate`, the text upside down on the
// shown page where `upsideDown` is set.
class shown_page {
public:
    shown_page(pdf_fixture::page& page, int rotate, bool upsideDown)
        : page_(page), rotate_(rotate), upsideDown_(upsideDown)
    {
        page_.rotate(rotate);
    }

    void text(double x, double y, const std::string& text, double size)
    {
        double px = x, py = y;
        place(px, py);
        page_.text(px, py, text,
                   {.face = pdf_fixture::font::times_roman, .size = size,
                    .angle_degrees = static_cast<double>(rotate_ + (upsideDown_ ? 180 : 0))});
    }

    void link(double x, double y, double width, double height)
    {
        double x0 = x, y0 = y, x1 = x + width, y1 = y + height;
        place(x0, y0);
        place(x1, y1);
        page_.link_uri({std::min(x0, x1), std::min(y0, y1), std::fabs(x1 - x0), std::fabs(y1 - y0)}, kUri);
    }

private:
    // A point of the shown page in the page's own coordinates.
    void place(double& x, double& y) const
    {
        const bool across = rotate_ % 180 != 0;
        const double shownWidth = across ? kHeight : kWidth;
        const double shownHeight = across ? kWidth : kHeight;
        if (upsideDown_) {
            x = shownWidth - x;
            y = shownHeight - y;
        }
        const double sx = x, sy = y;
        switch (rotate_) {
        case 90:
            x = kWidth - sy;
            y = sx;
            break;
        case 180:
            x = kWidth - sx;
            y = kHeight - sy;
            break;
        case 270:
            x = sy;
            y = kHeight - sx;
            break;
        default:
            break;
        }
    }

    pdf_fixture::page& page_;
    int rotate_;
    bool upsideDown_;
};

// The two pages, turned by `rotate`, their text upside down as shown
// where `upsideDown` is set.
inline void add_pages(pdf_fixture::document& doc, int rotate, bool upsideDown)
{
    const bool across = rotate % 180 != 0;
    const double top = (across ? kWidth : kHeight) - 90;
    {
        shown_page p(doc.add_page(kWidth, kHeight), rotate, upsideDown);
        double y = top;
        p.text(72, y, "The sync server Nextcloud,", 10);
        p.text(181.97, y + 3.5, "[12][13]", 6.5);
        p.text(206.2, y, "and others keep the files of the", 10);
        y -= 12;
        p.text(72, y, "school and its teachers, for the pupils and their parents of all 3", 10);
        p.text(320.57, y + 3.5, "rd", 6.5);
        y -= 12;
        p.text(72, y, "grades. Read the manual at", 10);
        p.text(183, y, "example.org", 10);
        p.link(183, y - 2, 49.7, 10);
        p.text(232.71, y + 3.5, "[21]", 6.5);
        p.text(246.1, y, "for the details.", 10);
    }
    {
        // The marker 5 points after the link's word, the rest of the line
        // after it: the layout sets the marker apart.
        shown_page p(doc.add_page(kWidth, kHeight), rotate, upsideDown);
        p.text(72, top, "Read the manual at", 12);
        p.text(170, top, "example.org", 12);
        p.link(170, top - 2, 60, 12);
        p.text(234.6, top + 4, "[21]", 7);
        p.text(248.6, top, "for the details of it.", 12);
    }
}

}  // namespace script_pages
