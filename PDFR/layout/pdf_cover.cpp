#include "pdf_cover.h"

#include "pdf_face.h"

#include <poppler/GfxFont.h>
#include <poppler/GfxState.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <string_view>

namespace pdfr {

namespace {

// Corners this close (points) lie on one line along an axis; the
// rectangle taken is narrowed by as much on every side.
constexpr double kAxisTolerance = 0.01;
// An upright glyph's ink reaches no further than this beyond its advance,
// either way (ems): the letters, digits and signs of upright faces stay
// within a tenth, fraction slashes and arrows within 0.17.
constexpr double kUprightOverhang = 0.2;
// The descriptor's flag of a script face, and the face table's row of
// script and cursive faces: their glyphs sweep far beyond their advance.
constexpr int kScriptFlag = 1 << 3;
constexpr std::string_view kScriptFaceId = "f50";
// Render modes 3 and 7: the glyphs paint nothing.
constexpr int kPaintlessRender = 3;
// The covers are filed by bands of the page this tall (points), at most
// kMaxBands of them.
constexpr double kBandHeight = 16;
constexpr double kMaxBands = 128;

bool finite_box(const pdf_device_box& b)
{
    return std::isfinite(b.x_min) && std::isfinite(b.x_max) && std::isfinite(b.y_min) && std::isfinite(b.y_max);
}

bool holds(const pdf_device_box& outer, const pdf_device_box& inner)
{
    return inner.x_min >= outer.x_min && inner.x_max <= outer.x_max && inner.y_min >= outer.y_min &&
           inner.y_max <= outer.y_max;
}

void grow(pdf_device_box& box, double x, double y)
{
    box.x_min = std::min(box.x_min, x);
    box.x_max = std::max(box.x_max, x);
    box.y_min = std::min(box.y_min, y);
    box.y_max = std::max(box.y_max, y);
}

// The state's path in device space when it is one rectangle along the
// axes (four corners, the closing point again or not), narrowed by the
// tolerance; none otherwise.
std::optional<pdf_device_box> device_rectangle(GfxState* state)
{
    const GfxPath* path = state->getPath();
    if (path == nullptr || path->getNumSubpaths() != 1)
        return std::nullopt;
    const GfxSubpath* sub = path->getSubpath(0);
    std::array<std::pair<double, double>, 4> corners;
    std::size_t count = 0;
    const auto same = [](std::pair<double, double> a, std::pair<double, double> b) {
        return std::fabs(a.first - b.first) < kAxisTolerance && std::fabs(a.second - b.second) < kAxisTolerance;
    };
    for (int i = 0; i < sub->getNumPoints(); ++i) {
        if (sub->getCurve(i))
            return std::nullopt;
        std::pair<double, double> p;
        state->transform(sub->getX(i), sub->getY(i), &p.first, &p.second);
        if (!std::isfinite(p.first) || !std::isfinite(p.second))
            return std::nullopt;
        if (count > 0 && same(corners[count - 1], p))
            continue;
        if (count == 4) {
            if (same(corners[0], p))
                continue;
            return std::nullopt;
        }
        corners[count++] = p;
    }
    if (count != 4)
        return std::nullopt;
    // Sides along the axes, turning at every corner.
    const bool firstFlat = std::fabs(corners[0].second - corners[1].second) < kAxisTolerance;
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& a = corners[i];
        const auto& b = corners[(i + 1) % 4];
        const bool flat = std::fabs(a.second - b.second) < kAxisTolerance;
        const bool upright = std::fabs(a.first - b.first) < kAxisTolerance;
        if (flat == upright || flat != (firstFlat == (i % 2 == 0)))
            return std::nullopt;
    }
    pdf_device_box box{ink_mark::kNone, -ink_mark::kNone, ink_mark::kNone, -ink_mark::kNone};
    for (const auto& [x, y] : corners)
        grow(box, x, y);
    box.x_min += kAxisTolerance;
    box.x_max -= kAxisTolerance;
    box.y_min += kAxisTolerance;
    box.y_max -= kAxisTolerance;
    if (!(box.x_min < box.x_max && box.y_min < box.y_max))
        return std::nullopt;
    return box;
}

// The fill colour marks the page: no pattern, no separation None. An
// indexed space is not taken for a cover: what its base paints would take
// a cast to the library's indexed space, whose type information the
// library does not export (the sanitizer's dynamic type check looks it
// up), and a fill in an indexed colour is rare enough to be left alone.
bool colour_marks(GfxState* state)
{
    const GfxColorSpace* space = state->getFillColorSpace();
    return space != nullptr && space->getMode() != csPattern && space->getMode() != csIndexed &&
           !space->isNonMarking();
}

}  // namespace

// ---- page_cover ------------------------------------------------------------

void page_cover::start_page(double height)
{
    covers_.clear();
    levels_.assign(1, level{});
    groups_.clear();
    ended_.reset();
    clock_ = 0;
    lost_ = false;
    reach_ = glyph_reach{};
    const double tall = std::isfinite(height) && height > 0 ? height : 0;
    band_height_ = std::max(kBandHeight, tall / kMaxBands);
    bands_.clear();
    bands_.resize(static_cast<std::size_t>(std::ceil(tall / band_height_)) + 1);
}

void page_cover::save_state()
{
    try {
        levels_.push_back(levels_.back());
    } catch (const std::bad_alloc&) {
        lost_ = true;
    }
}

void page_cover::restore_state()
{
    if (levels_.size() > 1)
        levels_.pop_back();
}

void page_cover::clip(GfxState* state)
{
    if (levels_.back().clip_known && !device_rectangle(state))
        levels_.back().clip_known = false;
}

void page_cover::clip_unknown()
{
    levels_.back().clip_known = false;
}

void page_cover::set_soft_mask(bool on)
{
    levels_.back().soft_mask = on;
}

void page_cover::begin_group(bool for_soft_mask)
{
    ended_.reset();
    try {
        groups_.push_back(group{for_soft_mask, {}});
    } catch (const std::bad_alloc&) {
        lost_ = true;
    }
}

void page_cover::end_group()
{
    if (groups_.empty())
        return;
    group ended = std::move(groups_.back());
    groups_.pop_back();
    // A soft mask's group paints nothing on the page.
    if (!ended.for_soft_mask)
        ended_ = std::move(ended);
}

void page_cover::paint_group(GfxState* state)
{
    if (!ended_)
        return;
    const group painted = std::move(*ended_);
    ended_.reset();
    if (!paints_opaque(state))
        return;
    for (const cover& c : painted.pending)
        commit(c);
}

bool page_cover::paints_opaque(GfxState* state) const
{
    const level& now = levels_.back();
    return !lost_ && now.clip_known && !now.soft_mask && state->getFillOpacity() >= 1 &&
           state->getBlendMode() == gfxBlendNormal && !state->getFillOverprint();
}

void page_cover::fill(GfxState* state)
{
    if (!paints_opaque(state) || !colour_marks(state))
        return;
    const std::optional<pdf_device_box> shape = device_rectangle(state);
    if (!shape)
        return;
    pdf_device_box clip;
    state->getClipBBox(&clip.x_min, &clip.y_min, &clip.x_max, &clip.y_max);
    const pdf_device_box area{std::max(shape->x_min, clip.x_min), std::min(shape->x_max, clip.x_max),
                              std::max(shape->y_min, clip.y_min), std::min(shape->y_max, clip.y_max)};
    if (!finite_box(area) || !(area.x_min < area.x_max && area.y_min < area.y_max))
        return;
    const cover painted{area, clock_++};
    if (groups_.empty()) {
        commit(painted);
        return;
    }
    try {
        groups_.back().pending.push_back(painted);
    } catch (const std::bad_alloc&) {
        lost_ = true;
    }
}

void page_cover::commit(const cover& c)
{
    if (groups_.empty()) {
        try {
            covers_.push_back(c);
            const auto band = [this](double y) {
                const double at = std::clamp(std::floor(y / band_height_), 0.0, static_cast<double>(bands_.size() - 1));
                return static_cast<std::size_t>(at);
            };
            for (std::size_t b = band(c.box.y_min); b <= band(c.box.y_max); ++b)
                bands_[b].push_back(covers_.size() - 1);
        } catch (const std::bad_alloc&) {
            lost_ = true;
        }
        return;
    }
    // A group inside a group hands its covers to the outer one.
    try {
        groups_.back().pending.push_back(c);
    } catch (const std::bad_alloc&) {
        lost_ = true;
    }
}

const page_cover::glyph_reach& page_cover::reach_of(const GfxFont* font) const
{
    if (reach_.font == font && font != nullptr)
        return reach_;
    reach_ = glyph_reach{};
    reach_.font = font;
    if (font == nullptr || font->getType() == fontType3 || font->getWMode() != 0)
        return reach_;
    const double* bbox = font->getFontBBox();
    if (!(std::isfinite(bbox[0]) && std::isfinite(bbox[1]) && std::isfinite(bbox[2]) && std::isfinite(bbox[3]) &&
          bbox[0] < bbox[2] && bbox[1] < bbox[3]))
        return reach_;
    reach_.bounded = true;
    reach_.left = std::min(0.0, bbox[0]);
    reach_.right = bbox[2];
    reach_.bottom = std::min({0.0, bbox[1], font->getDescent()});
    reach_.top = std::max({0.0, bbox[3], font->getAscent()});
    const face_choice face = classify_face(font, shared_face_table());
    reach_.upright = face.italic == 0 && (font->getFlags() & kScriptFlag) == 0 && face.row != nullptr &&
                     face.row->fontId != kScriptFaceId;
    return reach_;
}

std::optional<pdf_device_box> page_cover::glyph_ink(GfxState* state, double x, double y, double dx, double dy) const
{
    const glyph_reach& reach = reach_of(state->getFont().get());
    if (!reach.bounded)
        return std::nullopt;
    // Text space (ems along the glyph's advance and up it) to user space,
    // from the glyph's origin.
    const double* tm = state->getTextMat();
    const double size = state->getFontSize();
    const double along = size * state->getHorizScaling();
    const double alongX = along * tm[0];
    const double alongY = along * tm[1];
    const double em2 = alongX * alongX + alongY * alongY;
    if (!(em2 > 0) || !std::isfinite(em2))
        return std::nullopt;
    // The glyph's advance in ems; an upright glyph's ink stays within
    // kUprightOverhang of it, whatever the font's widest glyph reaches.
    const double advance = (dx * alongX + dy * alongY) / em2;
    double left = reach.left;
    double right = reach.right;
    if (reach.upright) {
        left = std::max(left, std::min(0.0, advance) - kUprightOverhang);
        right = std::min(right, std::max(0.0, advance) + kUprightOverhang);
    }
    left = std::min({left, 0.0, advance});
    right = std::max({right, 0.0, advance});

    pdf_device_box box{ink_mark::kNone, -ink_mark::kNone, ink_mark::kNone, -ink_mark::kNone};
    for (const double ex : {left, right})
        for (const double ey : {reach.bottom, reach.top}) {
            double devX = 0;
            double devY = 0;
            state->transform(x + ex * alongX + ey * size * tm[2], y + ex * alongY + ey * size * tm[3], &devX, &devY);
            grow(box, devX, devY);
        }
    if (!finite_box(box))
        return std::nullopt;
    return box;
}

void page_cover::add_glyph(ink_mark& mark, GfxState* state, double x, double y, double dx, double dy) const
{
    mark.drawn = clock_;
    // Text that paints nothing is there to be read, never to be seen.
    if ((state->getRender() & kPaintlessRender) == kPaintlessRender) {
        mark.bounded = false;
        return;
    }
    const std::optional<pdf_device_box> ink = glyph_ink(state, x, y, dx, dy);
    if (!ink) {
        mark.bounded = false;
        return;
    }
    grow(mark.box, ink->x_min, ink->y_min);
    grow(mark.box, ink->x_max, ink->y_max);
}

bool page_cover::covered_since(long since, const pdf_device_box& box) const
{
    if (lost_ || covers_.empty() || bands_.empty() || !finite_box(box) || since >= clock_)
        return false;
    // A cover that holds the box holds its middle, and is filed in the
    // middle's band.
    const double middle = (box.y_min + box.y_max) / 2;
    const double at = std::clamp(std::floor(middle / band_height_), 0.0, static_cast<double>(bands_.size() - 1));
    for (const std::size_t index : bands_[static_cast<std::size_t>(at)]) {
        const cover& c = covers_[index];
        if (c.painted >= since && holds(c.box, box))
            return true;
    }
    return false;
}

bool page_cover::covers(const ink_mark& mark) const
{
    return mark.bounded && covered_since(mark.drawn, mark.box);
}

}  // namespace pdfr
