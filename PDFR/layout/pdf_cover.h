// What a page paints over its text. A page is drawn in order, and text on
// which an opaque area is filled later does not show on the page; the word
// processor and HTML products leave such text out. page_cover keeps, for
// the text pass of one page, the areas that surely hide what lies under
// them (covers), each with the time it was painted (the count of covers
// before it), and tells at the page's end whether a word's ink lies wholly
// under one cover painted after the word's last glyph.
//
// A fill is a cover only when nothing lets what lies under it show:
//   shape   one subpath of four corners, a rectangle along the page's axes
//           (curves, several subpaths and turned rectangles are passed over)
//   paint   opaque: fill opacity 1, normal blend mode, no soft mask, no
//           overprint, a colour that marks (not the separation None), no
//           pattern. Shadings never reach the text pass as fills: the
//           device takes them as painted and draws nothing
//   clip    known: the page's box narrowed by such rectangles only. A clip
//           to any other path, to a stroke or to text leaves every fill
//           under it uncertain until the state that made it is restored
//   group   a fill inside a transparency group waits for the group to be
//           painted and counts only when the group is painted opaque as
//           above; a group drawn as a soft mask paints nothing
// The cover is the rectangle within the clip's box.
//
// A glyph's ink lies within its font's bounding box set at its origin (up
// and down also within its font's ascent and descent). The glyphs of an
// upright face also stay within 0.2 em of their advance along the line,
// which the font's box, as wide as its widest glyph, may pass:
//
//          box left          advance          box right
//        +--|-----------------|-------|----------|--+  max(box top, ascent)
//        |  |     ___         |       |          |  |
//        |  |    |   |        |       |          |  |
//   origin  *----|---|--------*       |          |     baseline
//        +--|-----------------|-------|----------|--+  min(box bottom, descent)
//                             |<----->|
//                              0.2 em: an upright glyph's ink ends here
//
// taken through the text and page matrices. A glyph of a Type 3 font, of
// vertical writing, or of a font without a bounding box cannot be bounded
// and is never covered; nor is a word one of whose glyphs is such. Text
// that paints nothing (render modes 3 and 7, a scanned page's text layer
// that is there to be read) is never covered either. A word
// is covered when one cover holds the box of all its glyphs: text partly
// covered, or covered piece by piece by several areas, stays.
//
// Pictures are no covers: text under an image drawn later stays (a scanned
// page draws its text layer under its scan), and the text pass is never
// given the page's images.
//
// Units: device space of the 72-dpi pass, points, y downwards.
#pragma once

#include "pdf_link.h"

#include <limits>
#include <optional>
#include <vector>

class GfxFont;
class GfxState;

namespace pdfr {

// The ink of a word's glyphs and when its last glyph was drawn.
struct ink_mark {
    static constexpr double kNone = std::numeric_limits<double>::infinity();

    pdf_device_box box{kNone, -kNone, kNone, -kNone};  // empty until a glyph is added
    long drawn = 0;        // covers painted before the last glyph
    bool bounded = true;   // every glyph's ink could be bounded
};

class page_cover {
public:
    // A new page, `height` points tall: no covers, the clip is the page's
    // box.
    void start_page(double height);

    // Covers painted so far on the page.
    long clock() const { return clock_; }

    // The library's graphics state stack.
    void save_state();
    void restore_state();
    // A clip to the state's path (W, W*, the box of a form or a shading):
    // the clip stays known when the path is a rectangle along the axes.
    void clip(GfxState* state);
    // A clip to a stroke or to text.
    void clip_unknown();
    void set_soft_mask(bool on);
    void begin_group(bool for_soft_mask);
    void end_group();
    // The group ended last is painted with the state's opacity and blend
    // mode.
    void paint_group(GfxState* state);
    // A fill of the state's path.
    void fill(GfxState* state);

    // Adds the ink of the glyph drawn at (x, y) of user space with advance
    // (dx, dy) in the state's font to the mark.
    void add_glyph(ink_mark& mark, GfxState* state, double x, double y, double dx, double dy) const;
    // The ink of such a glyph, or none when it cannot be bounded.
    std::optional<pdf_device_box> glyph_ink(GfxState* state, double x, double y, double dx, double dy) const;

    // The mark's ink lies wholly under one cover painted after its last
    // glyph.
    bool covers(const ink_mark& mark) const;
    // A cover painted at clock `since` or later holds the box.
    bool covered_since(long since, const pdf_device_box& box) const;

private:
    struct cover {
        pdf_device_box box;
        long painted = 0;  // the clock when it was painted
    };
    struct level {
        bool clip_known = true;
        bool soft_mask = false;
    };
    struct group {
        bool for_soft_mask = false;
        std::vector<cover> pending;
    };

    // How far a font's glyphs reach from their origin, in ems: the font's
    // box, and up and down also its ascent and descent; none for a font
    // whose glyphs cannot be bounded. An upright face (no italic, slanted
    // or script face by its flags and names) also keeps within a little
    // of each glyph's advance along the line.
    struct glyph_reach {
        const GfxFont* font = nullptr;
        bool bounded = false;
        bool upright = false;
        double left = 0, right = 0, bottom = 0, top = 0;
    };
    const glyph_reach& reach_of(const GfxFont* font) const;

    void commit(const cover& c);
    // The current state paints opaque, with a clip of known box.
    bool paints_opaque(GfxState* state) const;

    std::vector<cover> covers_;                  // in the order painted
    std::vector<std::vector<std::size_t>> bands_;  // covers_ by the bands of the page they reach
    double band_height_ = 1;
    std::vector<level> levels_{level{}};
    std::vector<group> groups_;
    std::optional<group> ended_;  // a group ended and not painted yet
    long clock_ = 0;
    bool lost_ = false;           // a cover could not be kept: nothing counts as covered
    mutable glyph_reach reach_;   // of the font met last
};

// The glyph a text collection is collecting, as the library drew it, and
// the covers of its page (none: the collection keeps none): the words that
// take the glyph take its ink.
class collected_glyph {
public:
    void keep_covers(const page_cover* covers) { covers_ = covers; }
    const page_cover* covers() const { return covers_; }
    // The glyph drawn at (x, y) of user space with advance (dx, dy).
    void drawn(GfxState* state, double x, double y, double dx, double dy) { glyph_ = {state, x, y, dx, dy}; }
    // Its ink goes into the mark, while covers are kept.
    void ink_into(ink_mark& mark) const
    {
        if (covers_ != nullptr)
            covers_->add_glyph(mark, glyph_.state, glyph_.x, glyph_.y, glyph_.dx, glyph_.dy);
    }
    // Its ink, or none (no covers, or a glyph that cannot be bounded).
    std::optional<pdf_device_box> ink() const
    {
        if (covers_ == nullptr)
            return std::nullopt;
        return covers_->glyph_ink(glyph_.state, glyph_.x, glyph_.y, glyph_.dx, glyph_.dy);
    }
    // The mark's word is hidden by the covers.
    bool covered(const ink_mark& mark) const { return covers_ != nullptr && covers_->covers(mark); }

private:
    const page_cover* covers_ = nullptr;
    struct {
        GfxState* state = nullptr;
        double x = 0, y = 0, dx = 0, dy = 0;
    } glyph_;
};

}  // namespace pdfr
