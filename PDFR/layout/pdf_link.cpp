#include "pdf_link.h"

#include <poppler/Annot.h>
#include <poppler/Link.h>

#include <algorithm>
#include <cstddef>

namespace pdfr {

namespace {

// What a device needs of a link annotation. The library does not export
// AnnotLink's type information, which the undefined-behaviour sanitizer's
// dynamic type check would look up on every call into the object: the few
// calls are gathered here, outside that check.
struct link_facts {
    bool ok = false;
    const LinkAction* action = nullptr;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // default user space
};

__attribute__((no_sanitize("vptr"))) link_facts read_link(AnnotLink& link)
{
    link_facts facts;
    facts.ok = link.isOk();
    facts.action = link.getAction();
    link.getRect(&facts.x1, &facts.y1, &facts.x2, &facts.y2);
    return facts;
}

constexpr double kMostOf = 0.5;  // a share above this is most of a whole

double area_of(const pdf_device_box& box)
{
    return std::max(0.0, box.x_max - box.x_min) * std::max(0.0, box.y_max - box.y_min);
}

// The part of `box` inside `area`, as an area; a box without area (a
// word of blanks, a line of zero height) counts by its middle.
double inside_of(const pdf_device_box& area, const pdf_device_box& box)
{
    if (!(area_of(box) > 0))
        return area.contains(0.5 * (box.x_min + box.x_max), 0.5 * (box.y_min + box.y_max)) ? 1 : 0;
    const pdf_device_box common{std::max(area.x_min, box.x_min), std::min(area.x_max, box.x_max),
                                std::max(area.y_min, box.y_min), std::min(area.y_max, box.y_max)};
    return area_of(common);
}

}  // namespace

std::vector<bool> pdf_words_taking_link(const pdf_device_box& area, const std::vector<pdf_device_box>& words)
{
    std::vector<double> inside(words.size());
    double covered = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        inside[i] = inside_of(area, words[i]);
        covered += inside[i];
    }
    std::vector<bool> taking(words.size(), false);
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (!(inside[i] > 0))
            continue;
        const double whole = area_of(words[i]);
        taking[i] = !(whole > 0) || inside[i] > kMostOf * whole || inside[i] > kMostOf * covered;
    }
    return taking;
}

pdf_device_box pdf_device_box_of(const std::array<double, 6>& m, double x1, double y1, double x2, double y2)
{
    const double xs[] = {x1, x2, x1, x2};
    const double ys[] = {y1, y1, y2, y2};
    pdf_device_box box;
    for (int i = 0; i < 4; ++i) {
        const double dx = m[0] * xs[i] + m[2] * ys[i] + m[4];
        const double dy = m[1] * xs[i] + m[3] * ys[i] + m[5];
        if (i == 0) {
            box = {dx, dx, dy, dy};
            continue;
        }
        box.x_min = std::min(box.x_min, dx);
        box.x_max = std::max(box.x_max, dx);
        box.y_min = std::min(box.y_min, dy);
        box.y_max = std::max(box.y_max, dy);
    }
    return box;
}

std::optional<pdf_uri_link> pdf_read_uri_link(AnnotLink& link, const std::array<double, 6>& page_ctm)
{
    const link_facts facts = read_link(link);
    if (!facts.ok || facts.action == nullptr || facts.action->getKind() != actionURI)
        return std::nullopt;
    return pdf_uri_link{static_cast<const LinkURI*>(facts.action),
                        pdf_device_box_of(page_ctm, facts.x1, facts.y1, facts.x2, facts.y2)};
}

}  // namespace pdfr
