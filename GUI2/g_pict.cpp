#include "g_pict.h"

// Drawing the motif
//
// The motif is laid out on a square grid of units: 48 units for the large
// drawing (the 32- and 48-pixel icons, the header, the watermark) and 16
// units for the 16-pixel icon, where a unit is a pixel and the arrow is
// left out. Every edge is rounded to whole pixels after scaling and every
// outline is a band filled inside its edge, so that lines cover whole
// pixels and stay sharp at small sizes; only the folds' diagonals and the
// arrow are smoothed.
//
// Order of painting: the source page (the PDF: a red band, grey lines),
// then the result page over its lower right part (blue lines), then the
// arrow in the free corner above the result page.

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// ---- Colours -------------------------------------------------------------

const QColor kPaper(0xff, 0xff, 0xff);
const QColor kSourceOutline(0x5b, 0x66, 0x70);
const QColor kSourceFold(0xe1, 0xe6, 0xeb);
const QColor kSourceBand(0xc8, 0x30, 0x2c);   // the PDF red
const QColor kSourceLines(0xa3, 0xab, 0xb3);
const QColor kResultOutline(0x2b, 0x5f, 0x95);
const QColor kResultFold(0xd6, 0xe4, 0xf3);
const QColor kResultTitle(0x2b, 0x5f, 0x95);
const QColor kResultLines(0x5b, 0x92, 0xcc);
const QColor kArrow(0x2e, 0x8b, 0x57);
const QColor kShadow(0x10, 0x28, 0x40, 0x38);

// The watermark's gradient, top to bottom.
const QColor kBandTop(0xea, 0xf2, 0xfa);
const QColor kBandMiddle(0xc3, 0xd8, 0xee);
const QColor kBandBottom(0x3e, 0x78, 0xb2);
constexpr double kBandMiddleStop = 0.55;  // share of the height

// ---- Layout in units -----------------------------------------------------

// A page: its box and the side of its folded corner (0: none).
struct sheet_layout {
    double left, top, right, bottom;
    double fold;
};

// A line of text on a page, drawn as a bar.
struct bar_layout {
    double left, top, length, thickness;
};

struct motif_layout {
    double grid;             // units across the motif's square
    double outline;          // page outline, units
    sheet_layout source;
    double band;             // height of the source page's red band, units
    std::array<bar_layout, 4> source_lines;
    sheet_layout result;
    std::array<bar_layout, 4> result_lines;  // the first one is the title
    bool arrow;
    bool shadow;             // under the result page
};

// 32 pixels and more. Lines lie 6 units apart, so that at 32 pixels
// (2/3 of a pixel a unit) they round to even steps.
constexpr motif_layout kLargeMotif = {
    48, 1.25,
    {4, 2, 28, 36, 7},
    7,
    {{{8, 13, 9, 2}, {8, 19, 7, 2}, {8, 25, 9, 2}, {8, 31, 6, 2}}},
    {19, 12, 43, 46, 7},
    {{{23, 18, 11, 3}, {23, 26, 16, 2}, {23, 32, 16, 2}, {23, 38, 10, 2}}},
    true,
    true,
};

// 16 pixels: one unit is one pixel. The PDF page shows its band and the
// ends of its lines; its corner would hide under the result page.
constexpr motif_layout kSmallMotif = {
    16, 1,
    {0, 0, 11, 14, 0},
    3,
    {{{2, 5, 2, 1}, {2, 7, 2, 1}, {2, 9, 2, 1}, {2, 11, 2, 1}}},
    {5, 3, 16, 16, 4},
    {{{7, 7, 5, 1}, {7, 9, 7, 1}, {7, 11, 7, 1}, {7, 13, 4, 1}}},
    false,
    false,
};

// Below this side in pixels the small layout is used.
constexpr int kSmallMotifLimit = 24;

// The arrow on the large grid: a curve from the source page's right edge
// over to the result page's top, ending in a head that points down.
constexpr double kArrowWidth = 3.0;            // units
constexpr QPointF kArrowStart(29.5, 6.5);
constexpr QPointF kArrowControl1(34.0, 3.5);
constexpr QPointF kArrowControl2(39.0, 4.0);
constexpr QPointF kArrowEnd(39.0, 8.0);
constexpr double kArrowHeadHalfWidth = 4.0;    // units
constexpr double kArrowHeadLength = 4.5;       // units, beyond the curve's end

// ---- Painting in pixels --------------------------------------------------

// Maps the motif's units to pixels in a square of side pixels at origin.
class motif_painter {
public:
    motif_painter(QPainter& painter, const motif_layout& layout, QPointF origin, double side)
        : painter_(painter), layout_(layout), origin_(origin), unit_(side / layout.grid)
    {
    }

    void paint()
    {
        paint_sheet(layout_.source, kSourceOutline, kSourceFold, [this](const QRectF& box) {
            paint_band(box);
            for (const bar_layout& line : layout_.source_lines)
                paint_bar(line, kSourceLines);
        });
        if (layout_.shadow)
            paint_shadow(layout_.result);
        paint_sheet(layout_.result, kResultOutline, kResultFold, [this](const QRectF&) {
            for (std::size_t i = 0; i < layout_.result_lines.size(); ++i)
                paint_bar(layout_.result_lines[i], i == 0 ? kResultTitle : kResultLines);
        });
        if (layout_.arrow)
            paint_arrow();
    }

private:
    double x(double units) const { return std::round(origin_.x() + units * unit_); }
    double y(double units) const { return std::round(origin_.y() + units * unit_); }
    // A length in whole pixels, at least one.
    double pixels(double units) const { return std::max(1.0, std::round(units * unit_)); }
    QPointF point(const QPointF& units) const
    {
        return {origin_.x() + units.x() * unit_, origin_.y() + units.y() * unit_};
    }

    QRectF box(const sheet_layout& sheet) const
    {
        return QRectF(QPointF(x(sheet.left), y(sheet.top)), QPointF(x(sheet.right), y(sheet.bottom)));
    }

    // The page's shape with its corner cut off, shrunk by inset pixels
    // on every side (the cut moves in by the same distance).
    static QPainterPath sheet_path(const QRectF& box, double fold, double inset)
    {
        const QRectF r = box.adjusted(inset, inset, -inset, -inset);
        const double cut = fold > 0 ? fold - inset * (2.0 - std::sqrt(2.0)) : 0.0;
        QPainterPath path;
        path.moveTo(r.left(), r.top());
        path.lineTo(r.right() - cut, r.top());
        if (cut > 0)
            path.lineTo(r.right(), r.top() + cut);
        path.lineTo(r.right(), r.bottom());
        path.lineTo(r.left(), r.bottom());
        path.closeSubpath();
        return path;
    }

    static QPainterPath triangle(QPointF a, QPointF b, QPointF c)
    {
        QPainterPath path;
        path.moveTo(a);
        path.lineTo(b);
        path.lineTo(c);
        path.closeSubpath();
        return path;
    }

    // Outlines are filled, not stroked: the outline colour over the whole
    // shape, then the inside over it, so that straight edges cover whole
    // pixels.
    template <class Content>
    void paint_sheet(const sheet_layout& sheet, const QColor& outline, const QColor& fold_fill,
                     Content content)
    {
        const QRectF page = box(sheet);
        const double fold = std::round(sheet.fold * unit_);
        const double pen = pixels(layout_.outline);

        painter_.setPen(Qt::NoPen);
        painter_.setBrush(outline);
        painter_.drawPath(sheet_path(page, fold, 0));
        const QPainterPath inside = sheet_path(page, fold, pen);
        painter_.setBrush(kPaper);
        painter_.drawPath(inside);
        painter_.save();
        painter_.setClipPath(inside);
        content(page);
        painter_.restore();
        if (fold > 0)
            paint_fold(page, fold, pen, outline, fold_fill);
    }

    // The turned-down corner: a triangle below the cut, its two legs
    // outlined (the cut is the page's own edge).
    void paint_fold(const QRectF& page, double fold, double pen, const QColor& outline,
                    const QColor& fill)
    {
        const double leg_x = page.right() - fold;
        const double leg_y = page.top() + fold;
        painter_.setBrush(outline);
        painter_.drawPath(triangle({leg_x, page.top()}, {leg_x, leg_y}, {page.right(), leg_y}));
        // The inside: legs moved in by the pen, the cut by the pen across.
        const double across = pen * std::sqrt(2.0);
        const QPointF upper(leg_x + pen, page.top() + pen + across);
        const QPointF lower(page.right() - pen - across, leg_y - pen);
        if (upper.y() >= lower.y())
            return;  // too small for an inside
        painter_.setBrush(fill);
        painter_.drawPath(triangle(upper, {leg_x + pen, leg_y - pen}, lower));
    }

    // The red band across the top of the PDF page (clipped to the page).
    void paint_band(const QRectF& page)
    {
        painter_.fillRect(QRectF(page.left(), page.top(), page.width(), y(layout_.source.top + layout_.band) - page.top()),
                          kSourceBand);
    }

    void paint_bar(const bar_layout& bar, const QColor& colour)
    {
        if (bar.length <= 0)
            return;
        const double left = x(bar.left);
        const double top = y(bar.top);
        painter_.fillRect(QRectF(left, top, x(bar.left + bar.length) - left, pixels(bar.thickness)), colour);
    }

    // A soft shadow to the lower right of the page: two layers, the wider
    // one fainter.
    void paint_shadow(const sheet_layout& sheet)
    {
        const QRectF page = box(sheet);
        const double fold = std::round(sheet.fold * unit_);
        const double offset = pixels(0.75);
        painter_.setPen(Qt::NoPen);
        for (int layer = 2; layer >= 1; --layer) {
            QColor colour = kShadow;
            colour.setAlpha(kShadow.alpha() / layer);
            painter_.setBrush(colour);
            painter_.drawPath(sheet_path(page.translated(offset * layer, offset * layer), fold, 0));
        }
    }

    void paint_arrow()
    {
        QPainterPath curve;
        curve.moveTo(point(kArrowStart));
        curve.cubicTo(point(kArrowControl1), point(kArrowControl2), point(kArrowEnd));
        painter_.setBrush(Qt::NoBrush);
        painter_.setPen(QPen(kArrow, kArrowWidth * unit_, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter_.drawPath(curve);

        const QPointF end = kArrowEnd;
        QPainterPath head;
        head.moveTo(point({end.x() - kArrowHeadHalfWidth, end.y()}));
        head.lineTo(point({end.x() + kArrowHeadHalfWidth, end.y()}));
        head.lineTo(point({end.x(), end.y() + kArrowHeadLength}));
        head.closeSubpath();
        painter_.setPen(Qt::NoPen);
        painter_.setBrush(kArrow);
        painter_.drawPath(head);
    }

    QPainter& painter_;
    const motif_layout& layout_;
    QPointF origin_;
    double unit_;
};

// The motif in a square of side pixels at origin.
void paint_motif(QPainter& painter, QPointF origin, int side)
{
    const motif_layout& layout = side < kSmallMotifLimit ? kSmallMotif : kLargeMotif;
    motif_painter(painter, layout, origin, side).paint();
}

QImage blank_image(int width, int height, const QColor& ground)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(1.0);
    image.fill(ground);
    return image;
}

// The motif alone on a transparent square.
QPixmap motif_pixmap(int canvas, int side, QPointF origin)
{
    QImage image = blank_image(canvas, canvas, Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paint_motif(painter, origin, side);
    painter.end();
    return QPixmap::fromImage(image);
}

// The watermark's motif: its side and its place from the top (pixels).
constexpr int kWatermarkMotifSide = 138;
constexpr int kWatermarkMotifTop = 30;
// The header's motif: drawn at 48 pixels, a unit a pixel, one pixel in
// from the top left (the motif's own margins then balance).
constexpr int kHeaderMotifSide = 48;
constexpr int kHeaderMotifOffset = 1;

} // namespace

QIcon wizard_icon()
{
    QIcon icon;
    for (int side : kWizardIconSizes)
        icon.addPixmap(motif_pixmap(side, side, QPointF(0, 0)));
    return icon;
}

QPixmap wizard_watermark()
{
    QImage image = blank_image(kWizardWatermarkWidth, kWizardWatermarkHeight, kBandBottom);
    QPainter painter(&image);
    QLinearGradient band(0, 0, 0, kWizardWatermarkHeight);
    band.setColorAt(0.0, kBandTop);
    band.setColorAt(kBandMiddleStop, kBandMiddle);
    band.setColorAt(1.0, kBandBottom);
    painter.fillRect(image.rect(), band);
    painter.setRenderHint(QPainter::Antialiasing);
    const double left = (kWizardWatermarkWidth - kWatermarkMotifSide) / 2.0;
    paint_motif(painter, QPointF(std::round(left), kWatermarkMotifTop), kWatermarkMotifSide);
    painter.end();
    return QPixmap::fromImage(image);
}

QPixmap wizard_header()
{
    return motif_pixmap(kWizardHeaderSize, kHeaderMotifSide, QPointF(kHeaderMotifOffset, kHeaderMotifOffset));
}
