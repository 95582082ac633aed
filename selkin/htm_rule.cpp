#include "htm_rule.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace selkin {
namespace {

constexpr double kAxisSlack = 0.01;  // device units: corners this close share a side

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

}  // namespace

std::unique_ptr<GfxPath> htm_thickened_rules(const GfxPath& path, const double* ctm, double min_side)
{
    const double det = ctm[0] * ctm[3] - ctm[1] * ctm[2];
    if (!(std::fabs(det) > 0) || !std::isfinite(det) || !(min_side > 0))
        return nullptr;
    // Device space back to the path's own.
    const auto to_user = [&](double dx, double dy) {
        const double x = dx - ctm[4], y = dy - ctm[5];
        return point{(ctm[3] * x - ctm[2] * y) / det, (ctm[0] * y - ctm[1] * x) / det};
    };

    auto result = std::make_unique<GfxPath>();
    bool widened = false;
    for (int s = 0; s < path.getNumSubpaths(); ++s) {
        const GfxSubpath& sub = *path.getSubpath(s);
        for (int i = 0; i < sub.getNumPoints(); ++i)
            if (sub.getCurve(i))
                return nullptr;
        std::array<point, 4> c{};
        if (device_rectangle(sub, ctm, c)) {
            double x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
            for (const point& q : c) {
                x0 = std::min(x0, q.x);
                x1 = std::max(x1, q.x);
                y0 = std::min(y0, q.y);
                y1 = std::max(y1, q.y);
            }
            // A side of no width paints nothing: it stays so.
            const bool thin_x = x1 - x0 > 0 && x1 - x0 < min_side;
            const bool thin_y = y1 - y0 > 0 && y1 - y0 < min_side;
            if (thin_x || thin_y) {
                if (thin_x) {
                    const double mid = (x0 + x1) / 2;
                    x0 = mid - min_side / 2;
                    x1 = mid + min_side / 2;
                }
                if (thin_y) {
                    const double mid = (y0 + y1) / 2;
                    y0 = mid - min_side / 2;
                    y1 = mid + min_side / 2;
                }
                const point a = to_user(x0, y0), b = to_user(x1, y0), d = to_user(x1, y1), e = to_user(x0, y1);
                result->moveTo(a.x, a.y);
                result->lineTo(b.x, b.y);
                result->lineTo(d.x, d.y);
                result->lineTo(e.x, e.y);
                result->close();
                widened = true;
                continue;
            }
        }
        const int count = sub.getNumPoints();
        if (count == 0)
            continue;
        result->moveTo(sub.getX(0), sub.getY(0));
        for (int i = 1; i < count; ++i)
            result->lineTo(sub.getX(i), sub.getY(i));
        if (sub.isClosed())
            result->close();
    }
    return widened ? std::move(result) : nullptr;
}

}  // namespace selkin
