// Helpers shared by the ruling-line tests: rules with a paint, a raster page
// to repaint, and one-page PDF files with resources the fixture writer does
// not offer (form XObjects, graphics states, patterns, Type 3 fonts).
#pragma once

#include "pdf_ulin.h"

#include <splash/SplashBitmap.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace ulin_test {

struct colour {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
};

inline constexpr colour kBlack{0, 0, 0};
inline constexpr colour kWhite{255, 255, 255};
inline constexpr colour kRed{255, 0, 0};
inline constexpr colour kBlue{0, 0, 255};

// What a rule deferred by the raster device carries: its colour, opacity,
// and the clip box in force (whole pixels, bounds included).
struct paint {
    colour ink = kBlack;
    double alpha = 1;
    bool no_clip = true;
    std::array<int, 4> clip{0, 0, 10000, 10000};  // x_min, y_min, x_max, y_max
};

inline std::unique_ptr<pdfr::pending_stroke> stroke_of(const paint& p)
{
    auto stroke = std::make_unique<pdfr::pending_stroke>();
    stroke->r = p.ink.r;
    stroke->g = p.ink.g;
    stroke->b = p.ink.b;
    stroke->alpha = p.alpha;
    stroke->no_clip = p.no_clip;
    stroke->clip_x_min = p.clip[0];
    stroke->clip_y_min = p.clip[1];
    stroke->clip_x_max = p.clip[2];
    stroke->clip_y_max = p.clip[3];
    return stroke;
}

// A rule in raster pixels, as the raster device hands it over.
inline void add_rule(pdfr::pdf_uline_processor& lines, double x0, double x1, double y0, double y1,
                     const paint& p = {})
{
    lines.set_line(x0, x1, y0, y1, stroke_of(p));
}

// A white RGB raster page.
inline std::unique_ptr<SplashBitmap> white_page(int width, int height)
{
    auto page = std::make_unique<SplashBitmap>(width, height, 1, splashModeRGB8, false, true);
    for (int y = 0; y < height; ++y) {
        unsigned char* row = page->getDataPtr() + y * page->getRowSize();
        std::fill(row, row + 3 * width, 255);
    }
    return page;
}

inline colour pixel(const SplashBitmap& page, int x, int y)
{
    const unsigned char* p = page.getDataPtr() + y * page.getRowSize() + 3 * x;
    return {p[0], p[1], p[2]};
}

inline bool operator==(colour a, colour b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

inline std::ostream& operator<<(std::ostream& os, colour c)
{
    return os << '(' << int(c.r) << ',' << int(c.g) << ',' << int(c.b) << ')';
}

// A one-page PDF whose page has `content`, the resource dictionary
// `resources` and the objects `extra`, numbered from 5 on (1 catalog,
// 2 pages, 3 page, 4 content).
inline std::string one_page_pdf(double width, double height, const std::string& content,
                                const std::string& resources = "<< >>", const std::vector<std::string>& extra = {})
{
    std::vector<std::string> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(width) + " " + std::to_string(height) +
            "] /Resources " + resources + " /Contents 4 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
    };
    objects.insert(objects.end(), extra.begin(), extra.end());
    std::string out = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        std::string number = std::to_string(offset);
        out += std::string(10 - number.size(), '0') + number + " 00000 n \n";
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

// A stream object with the dictionary entries `entries`.
inline std::string stream_object(const std::string& entries, const std::string& data)
{
    return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

} // namespace ulin_test
