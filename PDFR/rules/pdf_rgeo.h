// The PDF library's raster geometry, rebuilt for the raster hooks.
//
// The library's rasterizer (Splash) keeps the classes that turn a path into
// pixels to itself (SplashXPath and its scanner, SplashClip::testRect). The
// raster device must decide from the very numbers the library paints with,
// so these functions rebuild them from what the library exports: paths
// point for point, stroke-adjust hints, the transform to device pixels,
// curve flattening, the scan converter's box, the clip's rectangle test
// and line dashing. Device pixels: origin top left, y down.
#pragma once

#include <splash/SplashPath.h>
#include <splash/SplashTypes.h>

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

class GfxPath;
class SplashClip;

namespace pdfr::splash_geometry {

// No decision is made on coordinates that are not finite or lie further
// out than this (pixels): the library's integer conversions would overflow.
inline constexpr double kCoordinateLimit = 1e8;

struct device_point {
    SplashCoord x;
    SplashCoord y;
};

// User space to device pixels, with the library's arithmetic.
device_point to_device(const SplashCoord* matrix, SplashCoord x, SplashCoord y);
bool decidable(device_point p);

// SplashClip::testRect for the whole-pixel rectangle x0..x1, y0..y1
// (bounds included): wholly outside, or wholly inside (which a clip made
// of paths never is).
bool rect_outside(SplashClip& clip, int x0, int y0, int x1, int y1);
bool rect_inside(SplashClip& clip, int x0, int y0, int x1, int y1);

struct path_point {
    SplashCoord x;
    SplashCoord y;
    unsigned char flags;  // splashPathFirst, splashPathLast, splashPathClosed, splashPathCurve
};

// GfxPath to SplashPath, point for point as SplashOutputDev converts it for
// a fill (`drop_empty_subpaths`) or a stroke.
SplashPath splash_path_of(const GfxPath* path, bool drop_empty_subpaths);
std::vector<path_point> points_of(SplashPath& path);
// The stroke-adjust hints a path carries (a stroke outline has them).
std::vector<SplashPathHint> hints_of(SplashPath& path);
// The hints the library gives a filled path of one subpath of four or five
// points (a rectangle, as a rule); a path of four points is closed first,
// as the library closes it.
std::vector<SplashPathHint> rectangle_hints(std::vector<path_point>& points);
// [first, end) point ranges of the subpaths.
std::vector<std::pair<std::size_t, std::size_t>> subpaths_of(const std::vector<path_point>& points);
// The subpaths whose first point is not `dropped`, with the hints that lie
// wholly within them, renumbered.
SplashPath kept_subpaths(const std::vector<path_point>& points, const std::vector<bool>& dropped,
                         const std::vector<SplashPathHint>& hints);

// The scan converter's box of an area, whole pixels.
struct pixel_box {
    int x_min = 1;
    int y_min = 1;
    int x_max = 0;
    int y_max = 0;
    bool empty = true;      // no segment at all
    bool rows_cut = false;  // the clip's rows cut the area
};

// A path's device points with its stroke-adjust hints applied, as the
// scan converter prepares them. Keeps a reference to `points`.
class device_area {
public:
    // Nothing when a point cannot be decided on.
    static std::optional<device_area> make(const std::vector<path_point>& points,
                                           const std::vector<SplashPathHint>& hints, const SplashCoord* matrix);

    // The box of the subpaths whose points lie in [first, end): curves
    // flattened to `flatness`, anti-aliased coordinates (x splashAASize)
    // floored and divided back, rows limited to the clip's.
    pixel_box box(std::size_t first, std::size_t end, SplashCoord flatness, bool antialias, SplashClip& clip) const;

private:
    explicit device_area(const std::vector<path_point>& points) : points_(points) {}

    const std::vector<path_point>& points_;
    std::vector<device_point> device_;
};

struct user_segment {
    SplashCoord x0, y0, x1, y1;
};

// The visible pieces of one straight segment (user space) under a dash
// pattern, cut as the library cuts them; none when the pattern shows
// nothing; nothing at all when there would be more than kMaxDashPieces.
inline constexpr std::size_t kMaxDashPieces = 100000;
std::optional<std::vector<user_segment>> dash_pieces(const user_segment& segment, const std::vector<SplashCoord>& dash,
                                                     SplashCoord phase);

} // namespace pdfr::splash_geometry
