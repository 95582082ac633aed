#include "htm_rule.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace selkin {
namespace {

constexpr double kAxisSlack = 0.01;  // device units: corners this close share a side
constexpr double kPointSlack = 1e-6;  // share of a point: a line this much over a point is a point wide
// An edge goes to the nearest pixel boundary, half a pixel to the next;
// a pixel's middle is half a pixel from its edge.
constexpr double kPixelRounding = 0.5;
// Pixels of the picture a rule of one page pixel fills across: the
// picture has some two a page pixel.
constexpr int kBandPixels = 2;
// Most a rule's neighbouring page pixels may be filled, as shown: under
// this even a black rule leaves them lighter than ink (grey 160 of 255).
constexpr double kNeighbourShare = 0.35;
// The viewer's anti-aliasing samples this many rows (and columns) a pixel.
constexpr double kViewerSamples = 4;

struct point {
    double x, y;
};

// The path's point through the path's transformation to device space.
point to_device(const double* ctm, double x, double y)
{
    return {ctm[0] * x + ctm[2] * y + ctm[4], ctm[1] * x + ctm[3] * y + ctm[5]};
}

// The subpath's corners in device space when it is an axis-aligned
// rectangle (four points, or five closing on the first); otherwise none.
// The caller has left out paths with curves.
bool device_rectangle(const GfxSubpath& sub, const double* ctm, std::array<point, 4>& corners)
{
    const int count = sub.getNumPoints();
    if (count < 4 || count > 5)
        return false;
    std::array<point, 5> p{};
    for (int i = 0; i < count; ++i)
        p[static_cast<std::size_t>(i)] = to_device(ctm, sub.getX(i), sub.getY(i));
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

// One axis of the picture as the browser shows it: `picture` pixels of the
// picture over `shown` pixels of the page. The browser halves a picture it
// shows at under half its size (each two pixels of it one, their mean),
// then sets each pixel of the page from the two halved pixels about its
// middle, by their distance.
struct shown_axis {
    double picture = 0;
    double shown = 0;

    // How much of page pixel `page` the picture's pixels [from, from + count)
    // fill, as the browser shows them (0 to 1).
    double share(double page, double from, int count) const
    {
        const double halved = std::floor(picture / 2);
        const double middle = (page + kPixelRounding) * halved / shown - kPixelRounding;
        const double below = std::floor(middle);
        const double weight = middle - below;
        const auto filled = [&](double half) {
            // The halved pixel's two pixels of the picture that the band fills.
            double count_in = 0;
            for (const double row : {2 * half, 2 * half + 1})
                count_in += row >= from && row < from + count ? 1 : 0;
            return count_in / 2;
        };
        return (1 - weight) * filled(below) + weight * filled(below + 1);
    }
};

// The first pixel of the picture of the kBandPixels that, filled, show the
// darkest on page pixel `page` while its neighbours stay under
// kNeighbourShare (the darkest on it at all when no band leaves them so).
double band_for(const shown_axis& axis, double page)
{
    const double halved = std::floor(axis.picture / 2);
    const double middle = 2 * ((page + kPixelRounding) * halved / axis.shown - kPixelRounding) + 1;
    double best = std::floor(middle) - 1;
    double bestShare = -1;
    bool bestClean = false;
    for (double from = std::floor(middle) - kBandPixels; from <= std::floor(middle) + 1; ++from) {
        const double own = axis.share(page, from, kBandPixels);
        const bool clean = std::max(axis.share(page - 1, from, kBandPixels), axis.share(page + 1, from, kBandPixels)) <
                           kNeighbourShare;
        if ((clean && !bestClean) || (clean == bestClean && own > bestShare)) {
            best = from;
            bestShare = own;
            bestClean = clean;
        }
    }
    return best;
}

// The most of one pixel of the page at 72 dpi that the viewer counts the
// edges lo..hi (device units, per_point a point) as covering along their
// axis: it samples kViewerSamples rows a pixel and counts every row from
// the one holding lo to the one holding hi. 1 for a side a pixel or wider.
double viewer_share(double lo, double hi, double per_point)
{
    const double a = lo / per_point, b = hi / per_point;
    if (b - a >= 1)
        return 1;
    const double first = std::floor(a * kViewerSamples), last = std::floor(b * kViewerSamples);
    double most = 0;
    for (double pixel = std::floor(a); pixel <= std::floor(b); ++pixel) {
        const double from = std::max(first, pixel * kViewerSamples);
        const double to = std::min(last, (pixel + 1) * kViewerSamples - 1);
        most = std::max(most, (to - from + 1) / kViewerSamples);
    }
    return std::min(most, 1.0);
}

// The pixels a viewer drawing the page at 72 dpi fills for an edge pair
// lo..hi (in points along one axis of device space): each edge rounded to
// the nearest pixel boundary, one pixel when both round alike. Given back
// in the picture's pixels: from the band of the first pixel of the page
// to that of the last, as band_for lays them.
bool snapped_to_pixels(double& lo, double& hi, double per_point, const shown_axis& axis)
{
    const double first = std::floor(lo / per_point + kPixelRounding);
    double last = std::floor(hi / per_point + kPixelRounding);
    if (!std::isfinite(first) || !std::isfinite(last) || !(axis.shown > 0) || !(axis.picture >= 2 * kBandPixels))
        return false;
    if (last <= first)
        last = first + 1;
    lo = band_for(axis, first);
    hi = band_for(axis, last - 1) + kBandPixels;
    return true;
}

// Device space back to the path's own, through a transformation with an
// inverse (det its determinant).
point to_user(const double* ctm, double det, double dx, double dy)
{
    const double x = dx - ctm[4], y = dy - ctm[5];
    return point{(ctm[3] * x - ctm[2] * y) / det, (ctm[0] * y - ctm[1] * x) / det};
}

// Both axes of the rectangle x0..x1, y0..y1 (device units) snapped as
// snapped_to_pixels lays them on the grid's picture.
bool snapped_rectangle(double& x0, double& x1, double& y0, double& y1, const htm_pixel_grid& grid)
{
    return snapped_to_pixels(x0, x1, grid.point, {grid.picture_width, grid.shown_width}) &&
           snapped_to_pixels(y0, y1, grid.point, {grid.picture_height, grid.shown_height});
}

void add_rectangle(GfxPath& result, const double* ctm, double det, double x0, double x1, double y0, double y1)
{
    const point a = to_user(ctm, det, x0, y0), b = to_user(ctm, det, x1, y0), d = to_user(ctm, det, x1, y1),
                e = to_user(ctm, det, x0, y1);
    result.moveTo(a.x, a.y);
    result.lineTo(b.x, b.y);
    result.lineTo(d.x, d.y);
    result.lineTo(e.x, e.y);
    result.close();
}

bool has_curves(const GfxPath& path)
{
    for (int s = 0; s < path.getNumSubpaths(); ++s) {
        const GfxSubpath& sub = *path.getSubpath(s);
        for (int i = 0; i < sub.getNumPoints(); ++i)
            if (sub.getCurve(i))
                return true;
    }
    return false;
}

}  // namespace

std::unique_ptr<GfxPath> htm_thickened_rules(const GfxPath& path, const double* ctm, const htm_pixel_grid& grid,
                                             double ink_share)
{
    const double det = ctm[0] * ctm[3] - ctm[1] * ctm[2];
    if (!(std::fabs(det) > 0) || !std::isfinite(det) || !(grid.point > 0))
        return nullptr;
    if (has_curves(path))
        return nullptr;
    // The viewer rounds a rectangle alone to its pixels; one of several it
    // draws as thin as it is, which shows as ink only where it fills
    // enough of a pixel.
    const bool alone = path.getNumSubpaths() == 1;
    auto result = std::make_unique<GfxPath>();
    bool widened = false;
    for (int s = 0; s < path.getNumSubpaths(); ++s) {
        const GfxSubpath& sub = *path.getSubpath(s);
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
            const bool thin = x1 - x0 > 0 && y1 - y0 > 0 && (x1 - x0 < grid.point || y1 - y0 < grid.point);
            const bool shows = alone || viewer_share(x0, x1, grid.point) * viewer_share(y0, y1, grid.point) >= ink_share;
            if (thin && shows && snapped_rectangle(x0, x1, y0, y1, grid)) {
                add_rectangle(*result, ctm, det, x0, x1, y0, y1);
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

std::unique_ptr<GfxPath> htm_stroked_rules(const GfxPath& path, const double* ctm, double line_width,
                                           bool butt_ends, const htm_pixel_grid& grid)
{
    const double det = ctm[0] * ctm[3] - ctm[1] * ctm[2];
    if (!(std::fabs(det) > 0) || !std::isfinite(det) || !(grid.point > 0) || !(line_width >= 0) ||
        line_width > grid.point * (1 + kPointSlack) || has_curves(path))
        return nullptr;
    const double half = line_width / 2;
    auto result = std::make_unique<GfxPath>();
    bool painted = false;
    for (int s = 0; s < path.getNumSubpaths(); ++s) {
        const GfxSubpath& sub = *path.getSubpath(s);
        const int count = sub.getNumPoints();
        // The closing segment of a closed subpath is stroked too.
        const int segments = sub.isClosed() ? count : count - 1;
        for (int i = 0; i < segments; ++i) {
            const int j = (i + 1) % count;
            const auto [ax, ay] = to_device(ctm, sub.getX(i), sub.getY(i));
            const auto [bx, by] = to_device(ctm, sub.getX(j), sub.getY(j));
            const bool across = std::fabs(ay - by) <= kAxisSlack, down = std::fabs(ax - bx) <= kAxisSlack;
            if (across && down)
                continue;  // no length: a butt-ended line of none paints nothing
            if (!across && !down)
                return nullptr;
            // Along the line, a butt end stops where the line does; a join
            // or another end reaches half the width further.
            const bool open = !sub.isClosed();
            const double reach_a = open && butt_ends && i == 0 ? 0 : half;
            const double reach_b = open && butt_ends && i == segments - 1 ? 0 : half;
            double x0 = across ? std::min(ax - reach_a, bx - reach_b) : std::min(ax, bx) - half;
            double x1 = across ? std::max(ax + reach_a, bx + reach_b) : std::max(ax, bx) + half;
            double y0 = down ? std::min(ay - reach_a, by - reach_b) : std::min(ay, by) - half;
            double y1 = down ? std::max(ay + reach_a, by + reach_b) : std::max(ay, by) + half;
            // The thinnest line is drawn on the pixel that holds it.
            if (!(line_width > 0)) {
                double& lo = across ? y0 : x0;
                double& hi = across ? y1 : x1;
                lo = std::floor(lo / grid.point) * grid.point;
                hi = lo + grid.point;
            }
            if (!snapped_rectangle(x0, x1, y0, y1, grid))
                return nullptr;
            add_rectangle(*result, ctm, det, x0, x1, y0, y1);
            painted = true;
        }
    }
    return painted ? std::move(result) : nullptr;
}

}  // namespace selkin
