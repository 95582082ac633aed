#include "htm_rule.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace selkin {
namespace {

constexpr double kAxisSlack = 0.01;  // device units: corners this close share a side
// An edge goes to the nearest pixel boundary, half a pixel to the next.
constexpr double kPixelRounding = 0.5;

struct point {
    double x, y;
};

// The subpath's corners in device space when it is an axis-aligned
// rectangle (four points, or five closing on the first); otherwise none.
// The caller has left out paths with curves.
bool device_rectangle(const GfxSubpath& sub, const double* ctm, std::array<point, 4>& corners)
{
    const int count = sub.getNumPoints();
    if (count < 4 || count > 5)
        return false;
    std::array<point, 5> p{};
    for (int i = 0; i < count; ++i) {
        const double x = sub.getX(i), y = sub.getY(i);
        p[static_cast<std::size_t>(i)] = {ctm[0] * x + ctm[2] * y + ctm[4], ctm[1] * x + ctm[3] * y + ctm[5]};
    }
    if (count == 5 && (std::fabs(p[4].x - p[0].x) > kAxisSlack || std::fabs(p[4].y - p[0].y) > kAxisSlack))
        return false;
    for (std::size_t i = 0; i < 4; ++i) {
        const point& a = p[i];
        const point& b = p[(i + 1) % 4];
        if (std::fabs(a.x - b.x) > kAxisSlack && std::fabs(a.y - b.y) > kAxisSlack)
            return false;
    }
    std::copy_n(p.begin(), 4, corners.begin());
    return true;
}

// The pixels a viewer drawing the page at 72 dpi fills for an edge pair
// lo..hi (in points along one axis of device space): each edge rounded to
// the nearest pixel boundary, one pixel when both round alike; given back
// laid on the pixels of the page as shown (shown device units a pixel).
bool snapped_to_pixels(double& lo, double& hi, double per_point, double shown)
{
    const double first = std::floor(lo / per_point + kPixelRounding);
    double last = std::floor(hi / per_point + kPixelRounding);
    if (!std::isfinite(first) || !std::isfinite(last))
        return false;
    if (last <= first)
        last = first + 1;
    lo = first * shown;
    hi = last * shown;
    return true;
}

}  // namespace

std::unique_ptr<GfxPath> htm_thickened_rules(const GfxPath& path, const double* ctm, const htm_pixel_grid& grid)
{
    const double det = ctm[0] * ctm[3] - ctm[1] * ctm[2];
    if (!(std::fabs(det) > 0) || !std::isfinite(det) || !(grid.point > 0) || !(grid.shown_x > 0) ||
        !(grid.shown_y > 0))
        return nullptr;
    // Only a rectangle alone is a rule to the viewer.
    if (path.getNumSubpaths() != 1)
        return nullptr;
    const GfxSubpath& sub = *path.getSubpath(0);
    for (int i = 0; i < sub.getNumPoints(); ++i)
        if (sub.getCurve(i))
            return nullptr;
    std::array<point, 4> c{};
    if (!device_rectangle(sub, ctm, c))
        return nullptr;
    double x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (const point& q : c) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    // A side of no width paints nothing: it stays so.
    if (!(x1 - x0 > 0) || !(y1 - y0 > 0) || (x1 - x0 >= grid.point && y1 - y0 >= grid.point))
        return nullptr;
    if (!snapped_to_pixels(x0, x1, grid.point, grid.shown_x) || !snapped_to_pixels(y0, y1, grid.point, grid.shown_y))
        return nullptr;

    // Device space back to the path's own.
    const auto to_user = [&](double dx, double dy) {
        const double x = dx - ctm[4], y = dy - ctm[5];
        return point{(ctm[3] * x - ctm[2] * y) / det, (ctm[0] * y - ctm[1] * x) / det};
    };
    const point a = to_user(x0, y0), b = to_user(x1, y0), d = to_user(x1, y1), e = to_user(x0, y1);
    auto result = std::make_unique<GfxPath>();
    result->moveTo(a.x, a.y);
    result->lineTo(b.x, b.y);
    result->lineTo(d.x, d.y);
    result->lineTo(e.x, e.y);
    result->close();
    return result;
}

}  // namespace selkin
