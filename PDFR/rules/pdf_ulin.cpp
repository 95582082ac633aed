// pdf_uline_processor: collection, underline matching and repaint of the
// thin rules of a page.
//
// The raster pass hands every deferred rule to set_line: its box in whole
// raster pixels (150 dpi, y down) becomes a candidate, and what the raster
// device would have painted (colour, opacity, clip box) becomes the
// candidate's pending stroke, kept at the same index.
//
// The layout pass asks process_as_underline after every character added to
// a word (points, 72 dpi):
//
//     word so far   x_left ............ x_right      baseline
//     rule          left - 0.5 ........ right + 0.5  |mid - baseline| <= 2
//
// A rule accepted once is remembered as an underline in points, so the
// following words of the same line match it without a colour test. A
// candidate matches when the word lies within the rule (widened by
// kUnderlineSlack) and the rule's middle lies within kBaselineTolerance of
// the baseline, and when its colour is the word's (each channel within
// kColourTolerance, or both colours have a channel close to full
// intensity). Accepted candidates leave the list and are never painted.
//
// A rule under a table row is no underline, however close it runs under
// the row's baseline:
//   - it crosses or touches an upright rule (a column rule of the table);
//   - or it is more than kUnderlineMaxLengthRatio times as long as the word
//     and the word starts inside it (a cell's text is set in from the
//     table's edge; the first word of an underlined phrase starts where its
//     rule starts, and the phrase's other words then match the remembered
//     underline), unless the rule starts in the blank between the word and
//     the word before it on the line (an underline that takes the blank
//     before the phrase: "convergence, significant differences" with the
//     rule from the comma on). A row rule starts at the table's edge, left
//     of the row's first word, and under later cells' words the word
//     before ends inside the rule.
//
//     |  word     |  word     |  word     |
//     +-----------+-----------+-----------+   row rule: crosses uprights
//
//        word word word                        underline: starts with the
//        --------------                        first word, crosses nothing
//
// undo_lines paints the candidates nobody took back into the page raster,
// one span per pixel row, blended by their opacity and kept within the clip
// box that was in force when they were drawn.
#include "pdf_ulin.h"

#include "tk_excep.h"
#include "tk_trace.h"

#include <splash/SplashBitmap.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace pdfr {

namespace {

// set_line duplicate test (word-processor and HTML builds), pixels.
constexpr double kDuplicateXTolerance = 0.5;
constexpr double kDuplicateYTolerance = 2;

// Word-processor build: a rule this narrow and this tall is never an
// underline (pixels).
constexpr double kNarrowRuleWidth = 1.75;
constexpr double kTallRuleHeight = 11;

// Underline geometry, points.
constexpr double kUnderlineSlack = 0.5;     // the word may start or end this far beyond the rule
constexpr double kBaselineTolerance = 2;    // rule middle against the baseline
// A rule more than this many times as long as the word under which it runs,
// and starting more than kUnderlineSlack before the word, is a table rule.
constexpr double kUnderlineMaxLengthRatio = 3;
// ... unless it starts after the end of the word before on the line, no
// further from it than this (a blank at the largest text sizes), points.
constexpr double kLeadingBlank = 6;
// Baselines this close (points) are one line's.
constexpr double kSameBaseline = 0.5;

// An upright rule (taller than wide, at least this tall, pixels) that a
// candidate crosses or comes within kCrossingSlack of makes the candidate
// a table rule.
constexpr double kMinUprightHeight = 6;
constexpr double kCrossingSlack = 1;

// Underline colour, 8-bit channel values (the word's run to 257).
constexpr int kColourTolerance = 2;
constexpr int kFullIntensity = 255;

// Process-wide smallest table top, see min_table_top().
struct table_top_state {
    bool set = false;
    double value = 0;
};

table_top_state& table_top()
{
    static table_top_state state;
    return state;
}

bool near_full(int channel)
{
    return std::abs(channel - kFullIntensity) <= kColourTolerance;
}

bool colours_match(int text_r, int text_g, int text_b, const pending_stroke& rule)
{
    if (std::abs(text_r - rule.r) <= kColourTolerance && std::abs(text_g - rule.g) <= kColourTolerance &&
        std::abs(text_b - rule.b) <= kColourTolerance)
        return true;
    const bool text_bright = near_full(text_r) || near_full(text_g) || near_full(text_b);
    const bool rule_bright = near_full(rule.r) || near_full(rule.g) || near_full(rule.b);
    return text_bright && rule_bright;
}

bool is_upright(const line_item& c)
{
    const double height = c.y_max - c.y_min;
    return height > c.x_max - c.x_min && height >= kMinUprightHeight;
}

// The horizontal rule `c` crosses or touches the upright rule `u` (pixels).
bool crosses(const line_item& c, const line_item& u)
{
    return u.x_max >= c.x_min - kCrossingSlack && u.x_min <= c.x_max + kCrossingSlack &&
           u.y_max >= c.y_min - kCrossingSlack && u.y_min <= c.y_max + kCrossingSlack;
}

// The word (points) is much shorter than the rule and set in from its start.
bool far_longer_than_word(double left, double right, double x_left, double x_right)
{
    return x_left > left + kUnderlineSlack && right - left > kUnderlineMaxLengthRatio * (x_right - x_left);
}

bool is_duplicate(const line_item& a, const line_item& b)
{
    return std::abs(a.x_max - b.x_max) < kDuplicateXTolerance && std::abs(a.x_min - b.x_min) < kDuplicateXTolerance &&
           std::abs(a.y_max - b.y_max) < kDuplicateYTolerance && std::abs(a.y_min - b.y_min) < kDuplicateYTolerance;
}

// One 8-bit channel of `source` laid over `dest` with opacity `alpha`
// (0..255), rounded like the library's own division by 255.
std::uint8_t blend(std::uint8_t dest, std::uint8_t source, int alpha)
{
    const int mixed = alpha * source + (255 - alpha) * dest;
    return static_cast<std::uint8_t>((mixed + (mixed >> 8) + 0x80) >> 8);
}

// Paints x0..x1 on row y with the stroke, within the bitmap and, unless the
// rule lay wholly inside the clip, within the stroke's clip box.
void paint_span(SplashBitmap& raster, const pending_stroke& stroke, int x0, int x1, int y)
{
    int left = std::max(x0, 0);
    int right = std::min(x1, raster.getWidth() - 1);
    if (y < 0 || y >= raster.getHeight())
        return;
    if (!stroke.no_clip) {
        if (y < stroke.clip_y_min || y > stroke.clip_y_max)
            return;
        left = std::max(left, stroke.clip_x_min);
        right = std::min(right, stroke.clip_x_max);
    }
    if (left > right)
        return;
    const int alpha = static_cast<int>(std::floor(std::clamp(stroke.alpha, 0.0, 1.0) * 255 + 0.5));
    std::uint8_t* row = raster.getDataPtr() + static_cast<std::ptrdiff_t>(y) * raster.getRowSize();
    unsigned char* alpha_row = raster.getAlphaPtr() == nullptr
                                   ? nullptr
                                   : raster.getAlphaPtr() + static_cast<std::ptrdiff_t>(y) * raster.getWidth();
    for (int x = left; x <= right; ++x) {
        std::uint8_t* pixel = row + 3 * x;
        pixel[0] = blend(pixel[0], stroke.r, alpha);
        pixel[1] = blend(pixel[1], stroke.g, alpha);
        pixel[2] = blend(pixel[2], stroke.b, alpha);
        if (alpha_row != nullptr)
            alpha_row[x] = blend(alpha_row[x], 255, alpha);
    }
}

} // namespace

pdf_uline_processor::pdf_uline_processor(bool with_tables, uline_build build)
    : with_tables_(with_tables), build_(build)
{
    tk_trace(2, "pdf_uline_processor::ctor");
}

pdf_uline_processor::~pdf_uline_processor() = default;

void pdf_uline_processor::set_line(double x0, double x1, double y0, double y1, std::unique_ptr<pending_stroke> stroke)
{
    tk_trace(1, "pdf_uline_processor::set_line(%f,%f,%f,%f)", x0, x1, y0, y1);
    TK_CHECK(stroke != nullptr);
    const line_item rule{0, std::min(x0, x1), std::max(x0, x1), std::min(y0, y1), std::max(y0, y1)};
    if (build_ != uline_build::full &&
        std::any_of(candidates_.begin(), candidates_.end(),
                    [&rule](const line_item& known) { return is_duplicate(known, rule); }))
        return;
    pending_.push_back(std::move(stroke));
    candidates_.push_back(rule);
}

bool pdf_uline_processor::process_as_underline(double x_left, double x_right, double baseline, int r, int g, int b)
{
    tk_trace(1, "pdf_uline_processor::process_as_underline");
    tk_trace(1, "Text coordinates: %lg,%lg,%lg", x_left, x_right, baseline);
    if (build_ == uline_build::html)
        return false;
    note_word(x_left, x_right, baseline);

    for (const line_item& u : underlines_) {
        tk_trace(1, "Comparing with: %lg,%lg,%lg", u.x_min, u.x_max, u.y_min);
        if (x_left >= u.x_min - kUnderlineSlack && x_right <= u.x_max + kUnderlineSlack &&
            std::abs((u.y_min + u.y_max) / 2 - baseline) <= kBaselineTolerance) {
            tk_trace(1, "GOT UNDERLINE (%lg,%lg,%lg)", u.x_min, u.x_max, u.y_min);
            return true;
        }
    }

    TK_CHECK(candidates_.size() == pending_.size());
    for (std::size_t i = 0; i < candidates_.size(); ++i) {
        const line_item& c = candidates_[i];
        if (build_ == uline_build::word_processor && c.x_max - c.x_min < kNarrowRuleWidth &&
            c.y_max - c.y_min > kTallRuleHeight)
            continue;
        const double left = c.x_min * kPixelToPoint;
        const double right = c.x_max * kPixelToPoint;
        const double mid = (c.y_min + c.y_max) * kHalfPixelToPoint;
        if (x_left < left - kUnderlineSlack || x_right > right + kUnderlineSlack ||
            std::abs(mid - baseline) > kBaselineTolerance)
            continue;
        if (!colours_match(r, g, b, *pending_[i]))
            continue;
        if ((far_longer_than_word(left, right, x_left, x_right) && !starts_after_word_before(left, baseline)) ||
            crosses_upright_rule(c)) {
            tk_trace(1, "A table rule, no underline");
            continue;
        }
        tk_trace(1, "GOT UNDERLINE");
        underlines_.push_back({0, left, right, baseline, baseline});
        candidates_.erase(candidates_.begin() + static_cast<std::ptrdiff_t>(i));
        pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
    }
    return false;
}

// The words are asked after each character: a word with another start or
// baseline than the one asked last is the next word, and the last becomes
// the word before.
void pdf_uline_processor::note_word(double x_left, double x_right, double baseline)
{
    if (current_.known && (x_left != current_.left || baseline != current_.baseline))
        before_ = current_;
    current_ = {true, x_left, x_right, baseline};
}

bool pdf_uline_processor::starts_after_word_before(double rule_left, double baseline) const
{
    return before_.known && std::abs(before_.baseline - baseline) <= kSameBaseline &&
           before_.right <= rule_left + kUnderlineSlack && rule_left - before_.right <= kLeadingBlank;
}

bool pdf_uline_processor::crosses_upright_rule(const line_item& rule) const
{
    if (is_upright(rule))
        return false;
    for (const std::vector<line_item>* rules : {&table_rules_, &candidates_})
        for (const line_item& other : *rules)
            if (is_upright(other) && crosses(rule, other))
                return true;
    return false;
}

void pdf_uline_processor::undo_lines(SplashBitmap* raster)
{
    tk_trace(1, "pdf_uline_processor::undo_lines");
    TK_CHECK(raster != nullptr);
    if (build_ == uline_build::html || candidates_.size() != pending_.size())
        return;
    if (raster->getMode() != splashModeRGB8)
        return;
    for (std::size_t i = 0; i < candidates_.size(); ++i) {
        const line_item& c = candidates_[i];
        const int x0 = static_cast<int>(std::floor(c.x_min));
        const int x1 = static_cast<int>(std::floor(c.x_max));
        const int y0 = static_cast<int>(std::floor(c.y_min));
        const int y1 = static_cast<int>(std::floor(c.y_max));
        for (int y = y0; y <= y1; ++y)
            paint_span(*raster, *pending_[i], x0, x1, y);
    }
}

void pdf_uline_processor::flush()
{
    tk_trace(2, "pdf_uline_processor::flush");
    pending_.clear();
    candidates_.clear();
    underlines_.clear();
    reg_items_.clear();
    table_rules_.clear();
    current_ = before_ = {};
}

bool pdf_uline_processor::min_table_top_set()
{
    return table_top().set;
}

double pdf_uline_processor::min_table_top()
{
    return table_top().value;
}

void pdf_uline_processor::clear_min_table_top()
{
    table_top().set = false;
}

void pdf_uline_processor::note_table_top(double y_min_points)
{
    table_top_state& top = table_top();
    if (!top.set || y_min_points < top.value) {
        top.value = std::floor(y_min_points);
        top.set = true;
    }
}

} // namespace pdfr
