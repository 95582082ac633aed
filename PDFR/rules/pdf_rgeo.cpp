// The library's raster geometry, rebuilt step by step as the library
// takes it (Splash.cc, SplashXPath.cc, SplashXPathScanner.cc, SplashClip.cc):
//
//   path      GfxPath -> SplashPath, point for point (SplashOutputDev)
//   hints     a filled rectangle gets two stroke-adjust hints; a stroke
//             outline carries its own from Splash::makeStrokePath
//   device    every point through the matrix; each hint snaps the points
//             near its two controlling edges to whole pixels (the far edge
//             to 0.01 short of one) and those near the middle between
//   flatten   curves halved until both control points lie within the
//             flatness of the chord's middle, at most kMaxCurveDepth times
//   box       floor of the extremes; anti-aliased areas are floored at
//             splashAASize x and divided back; rows limited to the clip's
//   dashes    one segment walked along the dash array from its phase
//
// The arithmetic is kept in the library's order, so the floored values
// match the library's.
#include "pdf_rgeo.h"

#include <poppler/GfxState.h>
#include <splash/SplashClip.h>
#include <splash/SplashMath.h>

#include <algorithm>
#include <cmath>

namespace pdfr::splash_geometry {

namespace {

// add_curve starts at depth 0, so a curve splits into at most 2^10 = 1024 straight pieces. Once
// depth reaches this value a piece is taken as straight however far its control points lie from
// the chord.
constexpr int kMaxCurveDepth = 10;        // the library splits a curve at most 2^10 times
constexpr SplashCoord kHintReach = 0.01;  // pixels: the library's hint tolerance

// NaN and infinities fail isfinite, and so do magnitudes at or beyond kCoordinateLimit. The
// device_point overload below needs both coordinates to pass.
bool decidable(SplashCoord v)
{
    return std::isfinite(v) && std::abs(v) < kCoordinateLimit;
}

// A path's stroke-adjust hints are protected members; a pointer to member
// formed through this derived class reads them without touching anything
// else.
struct path_hints : SplashPath {
    // Both pointers name members of SplashPath, so they may be applied to any SplashPath, not only
    // to a path_hints. The result is a copy of the hint array, and it is empty when the path has
    // none.
    static std::vector<SplashPathHint> of(SplashPath& path)
    {
        SplashPathHint* SplashPath::*list = &path_hints::hints;
        int SplashPath::*count = &path_hints::hintsLength;
        if (path.*list == nullptr || path.*count <= 0)
            return {};
        return {path.*list, path.*list + path.*count};
    }
};

// Running extremes of device points. `any` stays false until the first add, so an area with no
// segment is not taken for a box at the origin.
struct float_box {
    SplashCoord x_min = 0;
    SplashCoord y_min = 0;
    SplashCoord x_max = 0;
    SplashCoord y_max = 0;
    bool any = false;

    void add(device_point p)
    {
        if (!any) {
            x_min = x_max = p.x;
            y_min = y_max = p.y;
            any = true;
            return;
        }
        x_min = std::min(x_min, p.x);
        x_max = std::max(x_max, p.x);
        y_min = std::min(y_min, p.y);
        y_max = std::max(y_max, p.y);
    }
};

device_point halfway(device_point a, device_point b)
{
    return {(a.x + b.x) * 0.5, (a.y + b.y) * 0.5};
}

// The end points of the straight pieces the library flattens a curve into:
// split in halves until both control points lie within the flatness of the
// chord's middle.
void add_curve(float_box& box, device_point p0, device_point p1, device_point p2, device_point p3,
               SplashCoord flatness2, int depth)
{
    // flatness2 is the squared flatness, compared with squared distances so no square root is
    // needed. With flatness 0.1, flatness2 is 0.01: control points 0.05 px from the chord's middle
    // give d = 0.0025 and the curve stays one piece.
    const device_point mid = halfway(p0, p3);
    const SplashCoord d1 = (p1.x - mid.x) * (p1.x - mid.x) + (p1.y - mid.y) * (p1.y - mid.y);
    const SplashCoord d2 = (p2.x - mid.x) * (p2.x - mid.x) + (p2.y - mid.y) * (p2.y - mid.y);
    if (depth == kMaxCurveDepth || (d1 <= flatness2 && d2 <= flatness2)) {
        // A straight piece's box is the box of its two end points, so only the ends are added.
        box.add(p0);
        box.add(p3);
        return;
    }
    // Halving at t = 0.5: p0, l1, l2, r0 form the left half and r0, r1, r2, p3 the right half.
    // Both halves share r0, which lies on the curve.
    const device_point l1 = halfway(p0, p1);
    const device_point h = halfway(p1, p2);
    const device_point r2 = halfway(p2, p3);
    const device_point l2 = halfway(l1, h);
    const device_point r1 = halfway(h, r2);
    const device_point r0 = halfway(l2, r1);
    add_curve(box, p0, l1, l2, r0, flatness2, depth + 1);
    add_curve(box, r0, r1, r2, p3, flatness2, depth + 1);
}

// Each window is open and 2 x kHintReach wide; apply moves only points strictly inside one. Points
// first..last (both included) are the ones a hint may move.
struct hint_adjust {
    bool vertical = false;
    SplashCoord x0a, x0b, xma, xmb, x1a, x1b;  // windows around the edges and the middle
    SplashCoord x0, x1, xm;                    // where points in them move to
    std::size_t first, last;
};

// The adjustments of the hints, computed from the points before any moves.
std::vector<hint_adjust> adjusts_of(const std::vector<device_point>& device,
                                    const std::vector<SplashPathHint>& hints)
{
    std::vector<hint_adjust> adjusts;
    const auto n = static_cast<long>(device.size());
    for (const SplashPathHint& hint : hints) {
        // A hint needs points at ctrl0, ctrl0 + 1, ctrl1 and ctrl1 + 1. One bad hint discards
        // every hint of the path, so then no point moves at all.
        if (hint.ctrl0 < 0 || hint.ctrl1 < 0 || hint.ctrl0 + 1 >= n || hint.ctrl1 + 1 >= n || hint.firstPt < 0 ||
            hint.lastPt < hint.firstPt)
            return {};
        const device_point a = device[static_cast<std::size_t>(hint.ctrl0)];
        const device_point b = device[static_cast<std::size_t>(hint.ctrl0) + 1];
        const device_point c = device[static_cast<std::size_t>(hint.ctrl1)];
        const device_point d = device[static_cast<std::size_t>(hint.ctrl1) + 1];
        hint_adjust adjust{};
        SplashCoord lo = 0;
        SplashCoord hi = 0;
        // Both controlling segments must be vertical (equal x, which then snaps) or both
        // horizontal (y snaps). A hint with a slanted segment also discards all hints.
        if (a.x == b.x && c.x == d.x) {
            adjust.vertical = true;
            lo = a.x;
            hi = c.x;
        } else if (a.y == b.y && c.y == d.y) {
            lo = a.y;
            hi = c.y;
        } else {
            return {};
        }
        if (lo > hi)
            std::swap(lo, hi);
        // The windows come from the unmoved points, because make applies the adjusts only after
        // all of them are computed.
        adjust.x0a = lo - kHintReach;
        adjust.x0b = lo + kHintReach;
        adjust.xma = 0.5 * (lo + hi) - kHintReach;
        adjust.xmb = 0.5 * (lo + hi) + kHintReach;
        adjust.x1a = hi - kHintReach;
        adjust.x1b = hi + kHintReach;
        const int edge0 = splashRound(lo);
        int edge1 = splashRound(hi);
        // When both edges round to the same pixel e, the far edge goes to e + 1. Then x0 = e, x1 =
        // e + 0.99 and xm = e + 0.495, so even a thin rule keeps one whole pixel.
        if (edge1 == edge0)
            edge1 = edge1 + 1;
        adjust.x0 = edge0;
        adjust.x1 = edge1 - kHintReach;
        adjust.xm = 0.5 * (adjust.x0 + adjust.x1);
        adjust.first = static_cast<std::size_t>(hint.firstPt);
        adjust.last = static_cast<std::size_t>(hint.lastPt);
        adjusts.push_back(adjust);
    }
    return adjusts;
}

// Moves a point inside one of the hint's windows onto its target.
void apply(const hint_adjust& adjust, device_point& p)
{
    // v refers into the point, so it moves x for a vertical hint and y otherwise. The windows are
    // tried near edge, middle, far edge; when edges lie within 0.02 of each other and windows
    // overlap, the first match wins.
    SplashCoord& v = adjust.vertical ? p.x : p.y;
    if (v > adjust.x0a && v < adjust.x0b)
        v = adjust.x0;
    else if (v > adjust.xma && v < adjust.xmb)
        v = adjust.xm;
    else if (v > adjust.x1a && v < adjust.x1b)
        v = adjust.x1;
}

} // namespace

device_point to_device(const SplashCoord* m, SplashCoord x, SplashCoord y)
{
    // The six matrix entries act as x' = m0 x + m2 y + m4 and y' = m1 x + m3 y + m5. The caller
    // must supply all six.
    return {x * m[0] + y * m[2] + m[4], x * m[1] + y * m[3] + m[5]};
}

bool decidable(device_point p)
{
    return decidable(p.x) && decidable(p.y);
}

bool rect_outside(SplashClip& clip, int x0, int y0, int x1, int y1)
{
    // Pixel columns x0..x1 cover [x0, x1 + 1). With x1 = 9 and a clip x minimum of 10, the test 10
    // <= 10 holds and the rectangle is outside.
    return static_cast<SplashCoord>(x1 + 1) <= clip.getXMin() || static_cast<SplashCoord>(x0) >= clip.getXMax() ||
           static_cast<SplashCoord>(y1 + 1) <= clip.getYMin() || static_cast<SplashCoord>(y0) >= clip.getYMax();
}

bool rect_inside(SplashClip& clip, int x0, int y0, int x1, int y1)
{
    // Inside needs all four sides within the clip's rectangle and no clip paths. With paths, the
    // rectangle alone cannot show coverage.
    return !rect_outside(clip, x0, y0, x1, y1) && static_cast<SplashCoord>(x0) >= clip.getXMin() &&
           static_cast<SplashCoord>(x1 + 1) <= clip.getXMax() && static_cast<SplashCoord>(y0) >= clip.getYMin() &&
           static_cast<SplashCoord>(y1 + 1) <= clip.getYMax() && clip.getNumPaths() == 0;
}

SplashPath splash_path_of(const GfxPath* path, bool drop_empty_subpaths)
{
    SplashPath out;
    // A fill skips subpaths of a single point; a stroke skips only empty ones.
    const int fewest = drop_empty_subpaths ? 1 : 0;
    for (int i = 0; i < path->getNumSubpaths(); ++i) {
        const GfxSubpath* sub = path->getSubpath(i);
        const int n = sub->getNumPoints();
        if (n <= fewest)
            continue;
        // One extra slot leaves room for the closing point that close may add.
        out.reserve(n + 1);
        out.moveTo(sub->getX(0), sub->getY(0));
        for (int j = 1; j < n;) {
            // A curve flag with fewer than three points left in the subpath is taken as a line, so
            // reading never runs past the subpath.
            if (sub->getCurve(j) && j + 2 < n) {
                out.curveTo(sub->getX(j), sub->getY(j), sub->getX(j + 1), sub->getY(j + 1), sub->getX(j + 2),
                            sub->getY(j + 2));
                j += 3;
            } else {
                out.lineTo(sub->getX(j), sub->getY(j));
                ++j;
            }
        }
        if (sub->isClosed())
            out.close();
    }
    return out;
}

std::vector<path_point> points_of(SplashPath& path)
{
    // A negative length is treated as zero points.
    std::vector<path_point> points(static_cast<std::size_t>(std::max(path.getLength(), 0)));
    for (std::size_t i = 0; i < points.size(); ++i) {
        double x = 0;
        double y = 0;
        unsigned char flags = 0;
        path.getPoint(static_cast<int>(i), &x, &y, &flags);
        points[i] = {x, y, flags};
    }
    return points;
}

std::vector<SplashPathHint> rectangle_hints(std::vector<path_point>& points)
{
    const auto flag = [&points](std::size_t i, unsigned char f) { return (points[i].flags & f) != 0; };
    const std::vector<SplashPathHint> hints{{0, 2, 0, 4}, {1, 3, 0, 4}};
    // An open four-point subpath without an earlier last flag is closed in place. Point 3 loses
    // its last flag, point 0 is marked closed, and a copy of point 0 is appended as the closing
    // last point. The caller's vector grows to five points.
    if (points.size() == 4 && !flag(0, splashPathClosed) && !flag(1, splashPathLast) && !flag(2, splashPathLast)) {
        points[3].flags &= static_cast<unsigned char>(~splashPathLast);
        points[0].flags |= splashPathClosed;
        points.push_back({points[0].x, points[0].y, static_cast<unsigned char>(splashPathLast | splashPathClosed)});
        return hints;
    }
    // Hint {0, 2, 0, 4} pairs segments 0-1 and 2-3, and {1, 3, 0, 4} pairs 1-2 and 3-4, the
    // rectangle's opposite sides. Each hint adjusts points 0..4.
    if (points.size() == 5 && flag(0, splashPathClosed) && !flag(1, splashPathLast) && !flag(2, splashPathLast) &&
        !flag(3, splashPathLast))
        return hints;
    return {};
}

std::vector<std::pair<std::size_t, std::size_t>> subpaths_of(const std::vector<path_point>& points)
{
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // The first point opens a range even without the first flag, so every point belongs to a
        // range. Flags F, -, -, F, - give [0, 3) and [3, 5).
        if ((points[i].flags & splashPathFirst) != 0 || ranges.empty())
            ranges.emplace_back(i, i + 1);
        else
            ranges.back().second = i + 1;
    }
    return ranges;
}

SplashPath kept_subpaths(const std::vector<path_point>& points, const std::vector<bool>& dropped,
                         const std::vector<SplashPathHint>& hints)
{
    SplashPath rest;
    // Maps each old index to its index in rest; dropped points keep -1.
    std::vector<long> moved(points.size(), -1);
    for (const auto& [first, end] : subpaths_of(points)) {
        if (dropped[first])
            continue;
        rest.moveTo(points[first].x, points[first].y);
        moved[first] = rest.getLength() - 1;
        for (std::size_t j = first + 1; j < end;) {
            if ((points[j].flags & splashPathCurve) != 0 && j + 2 < end) {
                rest.curveTo(points[j].x, points[j].y, points[j + 1].x, points[j + 1].y, points[j + 2].x,
                             points[j + 2].y);
                for (std::size_t k = 0; k < 3; ++k)
                    moved[j + k] = rest.getLength() - 3 + static_cast<long>(k);
                j += 3;
            } else {
                rest.lineTo(points[j].x, points[j].y);
                moved[j] = rest.getLength() - 1;
                ++j;
            }
        }
        if ((points[end - 1].flags & splashPathClosed) != 0)
            rest.close();
    }
    // True when old points from..to survived with the same spacing in rest. Old 4..8 renumbered
    // 0..4 passes, since 8 - 4 = 4 - 0. A hint reaching into a dropped subpath fails and is not
    // carried over.
    const auto kept_run = [&](long from, long to) {
        if (from < 0 || to < from || static_cast<std::size_t>(to) >= points.size())
            return false;
        const long start = moved[static_cast<std::size_t>(from)];
        return start >= 0 && moved[static_cast<std::size_t>(to)] - start == to - from;
    };
    for (const SplashPathHint& hint : hints) {
        if (kept_run(hint.ctrl0, hint.ctrl0 + 1) && kept_run(hint.ctrl1, hint.ctrl1 + 1) &&
            kept_run(hint.firstPt, hint.lastPt))
            rest.addStrokeAdjustHint(static_cast<int>(moved[static_cast<std::size_t>(hint.ctrl0)]),
                                     static_cast<int>(moved[static_cast<std::size_t>(hint.ctrl1)]),
                                     static_cast<int>(moved[static_cast<std::size_t>(hint.firstPt)]),
                                     static_cast<int>(moved[static_cast<std::size_t>(hint.lastPt)]));
    }
    return rest;
}

std::vector<SplashPathHint> hints_of(SplashPath& path)
{
    return path_hints::of(path);
}

std::optional<device_area> device_area::make(const std::vector<path_point>& points,
                                             const std::vector<SplashPathHint>& hints, const SplashCoord* matrix)
{
    // The area holds a reference to `points`, so that vector must outlive it and stay unchanged
    // while box is used.
    device_area area(points);
    for (const path_point& p : points) {
        area.device_.push_back(to_device(matrix, p.x, p.y));
        // One point that cannot be decided on rejects the whole area.
        if (!decidable(area.device_.back()))
            return std::nullopt;
    }
    for (const hint_adjust& adjust : adjusts_of(area.device_, hints)) {
        // Points past the end of the path are cut from the range. Hints apply in turn, but every
        // window was computed from the unmoved points.
        for (std::size_t j = adjust.first; j <= adjust.last && j < area.device_.size(); ++j)
            apply(adjust, area.device_[j]);
    }
    return area;
}

pixel_box device_area::box(std::size_t first, std::size_t end, SplashCoord flatness, bool antialias,
                           SplashClip& clip) const
{
    float_box fb;
    device_point current{0, 0};
    for (std::size_t i = first; i < end;) {
        const unsigned char flags = points_[i].flags;
        // A subpath's first point only sets the pen, so a subpath of one point adds nothing to the
        // box.
        if ((flags & splashPathFirst) != 0) {
            current = device_[i];
            ++i;
        } else if ((flags & splashPathCurve) != 0 && i + 2 < end) {
            // The pen position is the curve's start; the three following points are its two
            // controls and its end.
            add_curve(fb, current, device_[i], device_[i + 1], device_[i + 2], flatness * flatness, 0);
            current = device_[i + 2];
            i += 3;
        } else {
            fb.add(current);
            fb.add(device_[i]);
            current = device_[i];
            ++i;
        }
    }
    pixel_box box;
    if (!fb.any)
        return box;
    const int scale = antialias ? splashAASize : 1;
    // Flooring the scaled value keeps sub-row precision. For a scale of 4, y_min 10.6 floors to
    // 42.
    box.x_min = splashFloor(fb.x_min * scale);
    box.x_max = splashFloor(fb.x_max * scale);
    box.y_min = splashFloor(fb.y_min * scale);
    box.y_max = splashFloor(fb.y_max * scale);
    const int clip_y_min = clip.getYMinI() * scale;
    // The last sub-row of the clip's last pixel row: for yMaxI 99 and scale 4 this is 399, which
    // divides back to 99.
    const int clip_y_max = (clip.getYMaxI() + 1) * scale - 1;
    if (clip_y_min > box.y_min) {
        box.y_min = clip_y_min;
        box.rows_cut = true;
    }
    if (clip_y_max < box.y_max) {
        box.y_max = clip_y_max;
        box.rows_cut = true;
    }
    // Integer division, as the library divides anti-aliased rows back.
    box.x_min /= scale;
    box.x_max /= scale;
    box.y_min /= scale;
    box.y_max /= scale;
    box.empty = false;
    return box;
}

std::optional<std::vector<user_segment>> dash_pieces(const user_segment& segment, const std::vector<SplashCoord>& dash,
                                                     SplashCoord phase)
{
    if (dash.empty())
        return std::vector<user_segment>{segment};
    SplashCoord total = 0;
    for (SplashCoord d : dash)
        total += d;
    // A zero, negative or non-finite total, or a non-finite phase, gives no pieces at all.
    if (!(total > 0) || !std::isfinite(total) || !std::isfinite(phase))
        return std::vector<user_segment>{};

    SplashCoord start_phase = phase;
    // The phase is reduced into one period. Dash {3, 2} with phase 7 has total 5, so start_phase
    // becomes 2; 2 < 3, so the walk starts on, in entry 0, with 1 left.
    const SplashCoord periods = std::floor(start_phase / total);
    start_phase -= periods * total;
    bool on = true;
    std::size_t index = 0;
    if (start_phase > 0) {
        while (index < dash.size() && start_phase >= dash[index]) {
            on = !on;
            start_phase -= dash[index];
            ++index;
        }
        // Skipping can use up every entry only when the reduced phase is not below the total;
        // nothing is drawn then.
        if (index == dash.size())
            return std::vector<user_segment>{};
    }

    std::vector<user_segment> pieces;
    SplashCoord x0 = segment.x0;
    SplashCoord y0 = segment.y0;
    SplashCoord length = splashDist(segment.x0, segment.y0, segment.x1, segment.y1);
    // left is what remains of the current dash entry.
    SplashCoord left = dash[index] - start_phase;
    // Dash {3, 2}, phase 0, and a segment 7 long from x = 0 give on 0..3, off 3..5 and on 5..7.
    // The pieces are 0..3 and 5..7, with 1 left of entry 0.
    for (std::size_t steps = 0; length > 0; ++steps) {
        // Many tiny entries over a long segment would make unbounded pieces, so the walk gives up
        // and returns nothing at all.
        if (steps > kMaxDashPieces)
            return std::nullopt;
        if (left >= length) {
            if (on)
                pieces.push_back({x0, y0, segment.x1, segment.y1});
            left -= length;
            length = 0;
        } else {
            // left / length is the fraction of what remains of the segment, measured from the
            // current start x0, y0.
            const SplashCoord xa = x0 + (left / length) * (segment.x1 - x0);
            const SplashCoord ya = y0 + (left / length) * (segment.y1 - y0);
            if (on)
                pieces.push_back({x0, y0, xa, ya});
            x0 = xa;
            y0 = ya;
            length -= left;
            left = 0;
        }
        if (left <= 0) {
            on = !on;
            index = (index + 1) % dash.size();
            left = dash[index];
        }
    }
    // A segment of zero length never enters the walk, so it yields one piece that is a single
    // point.
    if (pieces.empty() && segment.x0 == segment.x1 && segment.y0 == segment.y1)
        pieces.push_back({segment.x0, segment.y0, segment.x0, segment.y0});
    return pieces;
}

} // namespace pdfr::splash_geometry
