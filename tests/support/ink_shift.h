// How far the text of one rendering of a page lies from another's: the
// shift that lays the ink of the one best on the ink of the other, in an
// area of the page. Both are grey pictures of the same page at one
// resolution (pdftoppm -gray -r DPI writes them as binary PGM).
//
//   const auto pdf = test_support::read_pgm(folder / "pdf-1.pgm");
//   const auto office = test_support::read_pgm(folder / "office-1.pgm");
//   const test_support::ink_shift s = test_support::best_ink_shift(*pdf, *office, 288, {72, 90, 400, 30}, 6);
//   // s.dy > 0: the office page's ink in the area lies s.dy points lower
//
// The search tries every shift of whole pixels up to `range` points each
// way: first on pictures made coarser (a pixel holds ink where any of the
// block of pixels it stands for does), so that strokes a few pixels wide
// meet under a shift near the best one, then pixel by pixel around the
// best coarse shift. The score of a shift is the number of the moved
// picture's ink pixels in the area that land on ink of the reference;
// among equal scores the smallest shift wins.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

// A grey picture: a byte a pixel, 0 black, row by row from the top.
struct gray_page {
    static constexpr unsigned char kInkLevel = 128;

    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
    unsigned char inkLevel = kInkLevel;  // darker than this is ink

    bool ink(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < width && y < height &&
               pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] <
                   inkLevel;
    }
};

// A binary PGM file (P5) of 8-bit pixels; none when it is not one.
inline std::optional<gray_page> read_pgm(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int width = 0;
    int height = 0;
    int maxval = 0;
    if (!(in >> magic) || magic != "P5")
        return std::nullopt;
    // Fields are apart by white space; a comment runs to its line's end.
    const auto field = [&in](int& value) {
        in >> std::ws;
        while (in.peek() == '#') {
            std::string comment;
            std::getline(in, comment);
            in >> std::ws;
        }
        return static_cast<bool>(in >> value);
    };
    if (!field(width) || !field(height) || !field(maxval) || width <= 0 || height <= 0 || maxval != 255)
        return std::nullopt;
    in.get();  // the one white-space byte before the pixels
    gray_page page;
    page.width = width;
    page.height = height;
    page.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    if (!in.read(reinterpret_cast<char*>(page.pixels.data()), static_cast<std::streamsize>(page.pixels.size())))
        return std::nullopt;
    return page;
}

// An area of the page in points, from its top left corner.
struct ink_area {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};

struct ink_shift {
    double dx = 0;     // points the moved picture's ink lies right of the reference's
    double dy = 0;     // points it lies below
    int ink = 0;       // the moved picture's ink pixels in the area
    double share = 0;  // of them, the share on the reference's ink at the best shift
};

namespace ink_detail {

// Ink where any pixel of the factor x factor block holds ink.
inline gray_page coarser(const gray_page& page, int factor)
{
    gray_page out;
    out.width = (page.width + factor - 1) / factor;
    out.height = (page.height + factor - 1) / factor;
    out.pixels.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height), 255);
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
            if (page.ink(x, y))
                out.pixels[static_cast<std::size_t>(y / factor) * static_cast<std::size_t>(out.width) +
                           static_cast<std::size_t>(x / factor)] = 0;
    return out;
}

struct pixel {
    int x = 0;
    int y = 0;
};

// The ink pixels of the page within [x0, x1) x [y0, y1).
inline std::vector<pixel> ink_in(const gray_page& page, int x0, int y0, int x1, int y1)
{
    std::vector<pixel> ink;
    for (int y = std::max(0, y0); y < std::min(page.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(page.width, x1); ++x)
            if (page.ink(x, y))
                ink.push_back({x, y});
    return ink;
}

// The best shift within cx +- reach, cy +- reach (pixels) and its score.
inline pixel best_of(const gray_page& reference, const std::vector<pixel>& ink, int cx, int cy, int reach,
                     int& score)
{
    pixel best{cx, cy};
    score = -1;
    for (int dy = cy - reach; dy <= cy + reach; ++dy) {
        for (int dx = cx - reach; dx <= cx + reach; ++dx) {
            int hits = 0;
            for (const pixel& p : ink)
                hits += reference.ink(p.x - dx, p.y - dy) ? 1 : 0;
            const bool nearer = std::abs(dx) + std::abs(dy) < std::abs(best.x) + std::abs(best.y);
            if (hits > score || (hits == score && nearer)) {
                score = hits;
                best = {dx, dy};
            }
        }
    }
    return best;
}

}  // namespace ink_detail

// The shift of `moved`'s ink in `area` onto `reference`'s (pictures at
// `dpi`), tried up to `range` points each way.
inline ink_shift best_ink_shift(const gray_page& reference, const gray_page& moved, double dpi, const ink_area& area,
                                double range)
{
    using namespace ink_detail;
    constexpr int kCoarse = 4;  // pixels a coarse pixel stands for
    const double scale = dpi / 72;
    const int x0 = static_cast<int>(std::floor(area.left * scale));
    const int y0 = static_cast<int>(std::floor(area.top * scale));
    const int x1 = static_cast<int>(std::ceil((area.left + area.width) * scale));
    const int y1 = static_cast<int>(std::ceil((area.top + area.height) * scale));
    const int reach = static_cast<int>(std::ceil(range * scale));

    const gray_page coarseReference = coarser(reference, kCoarse);
    const gray_page coarseMoved = coarser(moved, kCoarse);
    const std::vector<pixel> coarseInk = ink_in(coarseMoved, x0 / kCoarse, y0 / kCoarse, (x1 + kCoarse - 1) / kCoarse,
                                                (y1 + kCoarse - 1) / kCoarse);
    int score = 0;
    const pixel rough = best_of(coarseReference, coarseInk, 0, 0, (reach + kCoarse - 1) / kCoarse, score);

    const std::vector<pixel> ink = ink_in(moved, x0, y0, x1, y1);
    const pixel best = best_of(reference, ink, rough.x * kCoarse, rough.y * kCoarse, kCoarse, score);
    ink_shift shift;
    shift.dx = best.x / scale;
    shift.dy = best.y / scale;
    shift.ink = static_cast<int>(ink.size());
    shift.share = ink.empty() ? 0 : static_cast<double>(score) / static_cast<double>(ink.size());
    return shift;
}

}  // namespace test_support
