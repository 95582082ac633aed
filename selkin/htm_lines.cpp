// The HTML device's line builder (TextPage::coalesce): the page's words
// become lines in page order. s is a font size in points.
//
//   doubles      a word drawn twice at one place (bold by overprinting)
//                keeps one copy; a copy that paints nothing never takes
//                the place of one that paints
//   pieces       consecutive strings of one font and baseline that touch
//                become one word (painted or not, both alike)
//   lines        each word joins the best-fitting line made so far (same
//                baseline within 0.12 s, or boxes overlapping by 0.8); a
//                gap wider than the font's minimum space at the smaller
//                of the two words' sizes is a blank; words of clearly
//                different sizes on clearly different baselines are not
//                one line. A word drawn after a glyph that the picture
//                shows (htm_glyph.h) starts a line of its own, placed
//                where the page has it beside the picture's glyph, and no
//                later phase joins it to the line before
//   rows         lines sorted into rows (baselines within 0.6 s) by left
//                edge; each line learns the free space left and right
//   scripts      a one-word line beside a line of its band joins it: a
//                superscript when raised by more than half its size, a
//                subscript when set below the line in a smaller size; it
//                goes where it stands among the line's words, with
//                blanks where the page has gaps
//   blocks       lines below each other that fit together form blocks
//   inner blocks a block wholly inside another gives its lines to it
//   page order   the blocks' lines sorted into rows again
//
// The comparisons with a tolerance are no strict orders, so every sort is
// an insertion into a list, as stated: each line or block goes in front of
// the first one listed that it goes before (at the end when none). The
// lists are insertion_lists (htm_order.h), which find that place without
// scanning every row above it, and the line search passes over the lines
// no later word can join; the order is the one of the plain scans.
//
// Every phase asks the page context's stop test once per word, line or
// block: a stop request leaves the page with pdfr::page_stopped.
#include "htm_order.h"
#include "htm_text.h"

#include "tk_trace.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace selkin {

namespace {

constexpr double kDoubleLeftShare = 0.1;     // x s: a copy starts this close
constexpr double kDoubleVerticalShare = 0.2; // x s: its top and bottom this close
constexpr double kDoubleRightShare = 0.1;    // x s: its right edge this close
constexpr double kPieceSizeTolerance = 0.05; // points
constexpr double kPieceBaseTolerance = 0.05; // points
constexpr double kLineOverlapBack = 0.5;     // x s: a word may start this far left of the line's end
constexpr double kLineBaseShare = 0.12;      // x s: same baseline
constexpr double kLineSizeRatio = 1.4;
constexpr double kLineOverlapShare = 0.8;    // of either height
// Words of clearly different sizes on clearly different baselines are two
// lines however their boxes overlap (small print over a title, two table
// headers): sizes under this ratio, baselines further apart than
// kApartBaseShare x the smaller size.
constexpr double kApartSizeRatio = 0.7;
constexpr double kApartBaseShare = 0.5;
constexpr double kRowBaseShare = 0.6;        // x s: one row
constexpr double kBandShare = 0.8;           // x s: a band below its start's baseline
constexpr double kScriptSizeSum = 2.6;       // s1/s2 + s2/s1 below this
constexpr double kScriptNearShare = 0.5;     // x larger s
constexpr double kSubscriptSizeRatio = 1.1;
constexpr double kScriptBoxShare = 0.05;     // x s1: box widened by this
constexpr double kScriptTallShare = 1.1;     // x s1
constexpr double kBlockReachShare = 2.0;     // x s: a block grows this far down
constexpr double kBlockSizeRatio = 2.0;
constexpr double kBlockRowShare = 0.5;       // x s of a block's first line: blocks that overlap by more share a row
constexpr double kInsideTolerance = 0.05;    // points
constexpr double kFoldRowShare = 0.6;        // x s
constexpr double kFoldBaseShare = 0.4;       // x larger s
constexpr double kFoldGap = 0.1;             // points
constexpr code_point kSpace = 32;

double size_of(const TextWord& word)
{
    return word.getFontSize();
}

// Sizes s1 and s2 on baselines base1 and base2 are of two lines.
bool apart(double s1, double base1, double s2, double base2)
{
    const double smaller = std::min(s1, s2);
    return smaller < kApartSizeRatio * std::max(s1, s2) && std::fabs(base1 - base2) > kApartBaseShare * smaller;
}

double max_space_of(const TextWord& word)
{
    return word.font != nullptr ? word.font->maxSpaceWidth : 1.5;
}

double min_space_of(const TextFontInfo* font)
{
    return font != nullptr ? font->minSpaceWidth : 0.15;
}

constexpr double kNoValue = -std::numeric_limits<double>::infinity();

bool finite(double a, double b, double c)
{
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c);
}

// What a chunk of the row list holds, for line_goes_before_row: its
// largest baseline and left edge. A value that is no finite number makes
// the chunk one that may take any line.
struct row_summary {
    double maxBase = kNoValue;
    double maxLeft = kNoValue;
    bool unbounded = false;

    void add(const TextLine* line)
    {
        unbounded = unbounded || !std::isfinite(line->yBase) || !std::isfinite(line->xMin);
        maxBase = std::max(maxBase, line->yBase);
        maxLeft = std::max(maxLeft, line->xMin);
    }
};

// Line n goes before a line of the chunk only when one lies more than the
// band below n's baseline, or inside the band and right of n: then the
// chunk's largest baseline is past the band's far edge, or inside it with
// the largest left edge right of n's. Rounding is monotone, so the bounds
// err only towards "may".
bool row_may_follow(const row_summary& rows, const TextLine* n)
{
    const double band = kRowBaseShare * n->getFontSize();
    if (rows.unbounded || !finite(n->yBase, n->xMin, band))
        return true;
    return rows.maxBase > n->yBase + band || (rows.maxBase - n->yBase > -band && n->xMin < rows.maxLeft);
}

// The rows' list of a phase.
class row_list {
public:
    void insert(TextLine* line)
    {
        list_.insert(
            line, [](const TextLine* n, const TextLine* r) { return line_goes_before_row(*n, *r); }, row_may_follow);
    }
    std::vector<TextLine*> rows() const { return list_.items(); }

private:
    insertion_list<TextLine*, row_summary> list_;
};

// What a chunk of the block list holds, for block_goes_before: the largest
// top, bottom and left edge of its blocks.
struct block_summary {
    double maxTop = kNoValue;
    double maxBottom = kNoValue;
    double maxLeft = kNoValue;
    bool unbounded = false;

    void add(const TextBlock* block)
    {
        unbounded = unbounded || !finite(block->yMin, block->yMax, block->xMin);
        maxTop = std::max(maxTop, block->yMin);
        maxBottom = std::max(maxBottom, block->yMax);
        maxLeft = std::max(maxLeft, block->xMin);
    }
};

// Half the size of the block's first line: how far two blocks must
// overlap to share a row.
double row_overlap_of(const TextBlock& block)
{
    return kBlockRowShare * block.lines.front()->getFontSize();
}

// Block b goes before block j of another row only when j's top is not
// above b's, and before one of its own row only when j's bottom reaches
// b's top and j lies right of b.
bool block_may_follow(const block_summary& blocks, const TextBlock* b)
{
    const double h = row_overlap_of(*b);
    if (blocks.unbounded || !finite(b->yMin, b->yMax, b->xMin) || !std::isfinite(h))
        return true;
    return blocks.maxTop >= b->yMin || (blocks.maxBottom >= b->yMin + h && b->xMin < blocks.maxLeft);
}

}  // namespace

bool line_goes_before_row(const TextLine& n, const TextLine& r)
{
    const double s = n.getFontSize();
    return (std::fabs(r.yBase - n.yBase) < kRowBaseShare * s && n.xMin < r.xMin) ||
           r.yBase > n.yBase + kRowBaseShare * s;
}

std::vector<TextLine*> sort_into_rows(const std::vector<TextLine*>& lines, const pdfr::page_context* context)
{
    row_list rows;
    for (TextLine* line : lines) {
        if (context != nullptr)
            context->check_stop();
        rows.insert(line);
    }
    return rows.rows();
}

std::vector<TextBlock*> order_blocks(const std::vector<TextBlock*>& blocks, const pdfr::page_context* context)
{
    insertion_list<TextBlock*, block_summary> placed;
    for (TextBlock* block : blocks) {
        if (context != nullptr)
            context->check_stop();
        placed.insert(
            block, [](const TextBlock* b, const TextBlock* j) { return block_goes_before(*b, *j); },
            block_may_follow);
    }
    return placed.items();
}

bool block_goes_before(const TextBlock& b, const TextBlock& j)
{
    const double h = row_overlap_of(b);
    if (b.yMax - h < j.yMin || b.yMin + h > j.yMax)
        return b.yMin < j.yMin || (b.yMin == j.yMin && b.xMin < j.xMin);
    return b.xMin < j.xMin;
}

// ---- TextLine ---------------------------------------------------------------

void TextLine::buildText()
{
    text.clear();
    xRight.clear();
    for (std::size_t i = 0; i < words.size(); ++i) {
        const TextWord& word = *words[i];
        text.insert(text.end(), word.text.begin(), word.text.end());
        xRight.insert(xRight.end(), word.xRight.begin(), word.xRight.end());
        if (word.spaceAfter && i + 1 < words.size()) {
            text.push_back(kSpace);
            xRight.push_back(words[i + 1]->xMin);
        }
    }
    len = static_cast<int>(text.size());
}

void TextLine::merge(TextLine& other)
{
    if (!words.empty())
        words.back()->spaceAfter = true;
    words.insert(words.end(), other.words.begin(), other.words.end());
    xMax = other.xMax;
    xSpaceR = other.xSpaceR;
    yMin = std::min(yMin, other.yMin);
    yMax = std::max(yMax, other.yMax);
    text.push_back(kSpace);
    xRight.push_back(other.xMin);
    text.insert(text.end(), other.text.begin(), other.text.end());
    xRight.insert(xRight.end(), other.xRight.begin(), other.xRight.end());
    len += other.len + 1;
    other.words.clear();
}

// ---- the phases ---------------------------------------------------------------

void TextPage::removeDoubles()
{
    for (std::size_t a = 0; a < words_.size(); ++a) {
        context_.check_stop();
        const TextWord& first = *words_[a];
        const double s = size_of(first);
        for (std::size_t b = a + 1; b < words_.size() && words_[b]->xMin < first.xMin + kDoubleLeftShare * s;) {
            const TextWord& copy = *words_[b];
            if (copy.text == first.text && copy.invisible == first.invisible &&
                std::fabs(copy.yMin - first.yMin) < kDoubleVerticalShare * s &&
                std::fabs(copy.yMax - first.yMax) < kDoubleVerticalShare * s &&
                std::fabs(copy.xMax - first.xMax) < kDoubleRightShare * s) {
                words_.erase(words_.begin() + static_cast<std::ptrdiff_t>(b));
                b = a + 1;
            } else {
                ++b;
            }
        }
    }
}

void TextPage::joinPieces()
{
    for (std::size_t a = 0; a < words_.size(); ++a) {
        context_.check_stop();
        TextWord& first = *words_[a];
        if (first.vertical())
            continue;
        bool merged = true;
        while (merged) {
            merged = false;
            const double s = size_of(first);
            for (std::size_t b = a + 1;
                 b < words_.size() && words_[b]->xMin < first.xMax + min_space_of(first.font) * s; ++b) {
                const TextWord& piece = *words_[b];
                if (!piece.vertical() && piece.font == first.font && piece.invisible == first.invisible &&
                    std::fabs(size_of(piece) - s) < kPieceSizeTolerance &&
                    std::fabs(piece.yBase - first.yBase) < kPieceBaseTolerance &&
                    piece.charPos == first.charPos + first.charLen) {
                    first.merge(piece);
                    words_.erase(words_.begin() + static_cast<std::ptrdiff_t>(b));
                    merged = true;
                    break;
                }
            }
        }
    }
}

bool TextPage::linePassed(const TextLine& line, const TextWord& word)
{
    const TextWord& last = *line.words.back();
    return word.xMin - last.xMax > line.getFontSize() * max_space_of(last);
}

double TextPage::lineFit(const TextLine& line, const TextWord& word, double& space)
{
    const TextWord& last = *line.words.back();
    const double s = line.getFontSize();
    const double dx = word.xMin - last.xMax;
    if (dx < -kLineOverlapBack * s || linePassed(line, word) || word.vertical() || line.vertical() ||
        word.afterPicture)
        return -1;
    const double sw = size_of(word);
    if (apart(s, line.yBase, sw, word.yBase))
        return -1;
    const bool sameBase = std::fabs(line.yBase - word.yBase) < kLineBaseShare * s && s < kLineSizeRatio * sw &&
                          sw < kLineSizeRatio * s;
    if (!sameBase) {
        const double overlap = std::min(word.yMax, line.yMax) - std::max(word.yMin, line.yMin);
        const double share = std::max(overlap / (line.yMax - line.yMin), overlap / (word.yMax - word.yMin));
        if (!(share > kLineOverlapShare))
            return -1;
    }
    space = dx;
    return std::fabs(word.yBase - line.yBase);
}

TextLine* TextPage::newLine(TextWord* word)
{
    lineArena_.push_back(std::make_unique<TextLine>());
    TextLine* line = lineArena_.back().get();
    line->context = &context_;
    line->xMin = word->xMin;
    line->xMax = word->xMax;
    line->yMin = word->yMin;
    line->yMax = word->yMax;
    line->yBase = word->yBase;
    line->font = word->font;
    line->fontSize = word->fontSize;
    line->len = word->len();
    line->rotation = word->rotation;
    line->words.push_back(word);
    return line;
}

// The words come by left edge. A line whose last word ends further left
// of a word than its largest space is passed for good: every later word
// starts at least as far right, and the line takes no word meanwhile, so
// nothing about it changes. Only the open lines, those not passed yet, in
// the order they were made, are searched for the best fit (the first of
// the closest baselines, as among all lines). Words out of order (a left
// edge that is no number) keep every line open.
void TextPage::buildLines()
{
    const bool ordered = std::all_of(words_.begin(), words_.end(), [](const TextWord* w) { return !std::isnan(w->xMin); }) &&
                         std::is_sorted(words_.begin(), words_.end(),
                                        [](const TextWord* a, const TextWord* b) { return a->xMin < b->xMin; });
    std::vector<TextLine*> open;
    for (TextWord* word : words_) {
        context_.check_stop();
        TextLine* best = nullptr;
        double bestFit = 0;
        double bestSpace = 0;
        std::size_t kept = 0;
        for (TextLine* line : open) {
            // Vertical lines take no word at all.
            if (line->vertical() || (ordered && linePassed(*line, *word)))
                continue;
            open[kept++] = line;
            double space = 0;
            const double fit = lineFit(*line, *word, space);
            if (fit >= 0 && (best == nullptr || fit < bestFit)) {
                best = line;
                bestFit = fit;
                bestSpace = space;
            }
        }
        open.resize(kept);
        if (best == nullptr) {
            lines_.push_back(newLine(word));
            open.push_back(lines_.back());
            continue;
        }
        TextWord* previous = best->words.back();
        best->words.push_back(word);
        best->xMax = std::max(best->xMax, word->xMax);
        best->yMin = std::min(best->yMin, word->yMin);
        best->yMax = std::max(best->yMax, word->yMax);
        best->fontSize = std::max(best->fontSize, word->fontSize);
        best->len += word->len();
        // A word gap for the smaller of the two words' sizes is a blank
        // (a footnote number before its word, a heading's words in two
        // sizes); the pieces of one word touch or overlap.
        const double gap = std::min(min_space_of(previous->font) * previous->fontSize,
                                    min_space_of(word->font) * word->fontSize);
        if (bestSpace > gap) {
            previous->spaceAfter = true;
            ++best->len;
        }
    }
    words_.clear();
    for (TextLine* line : lines_)
        line->buildText();
}


void TextPage::findFreeSpace(std::vector<TextLine*>& rows) const
{
    std::size_t start = 0;
    for (TextLine* line : rows) {
        context_.check_stop();
        line->xSpaceL = 0;
        line->xSpaceR = pageWidth;
        while (start < rows.size() && rows[start]->yMax < line->yMin)
            ++start;
        for (std::size_t r = start; r < rows.size() && rows[r]->yMin < line->yMax; ++r) {
            const TextLine& other = *rows[r];
            if (!(other.yMax > line->yMin))
                continue;
            if (other.xMax < line->xMin)
                line->xSpaceL = std::max(line->xSpaceL, other.xMax);
            if (other.xMin > line->xMax)
                line->xSpaceR = std::min(line->xSpaceR, other.xMin);
        }
    }
}

namespace {

// The gap from word a to word b (a before b) is a blank: wider than the
// minimum space of the smaller of the two sizes (a footnote number before
// its word, a heading's words in two sizes); the pieces of one word touch
// or overlap.
bool is_blank(const TextWord& a, const TextWord& b)
{
    const double gap = std::min(min_space_of(a.font) * a.fontSize, min_space_of(b.font) * b.fontSize);
    return b.xMin - a.xMax > gap;
}

// Places the single word of line s among the words of line c; false when
// it finds no place. Sets the word's script flags on the way.
bool place_script(TextLine& s, TextLine& c)
{
    TextWord* word = s.words.front();
    const double s1 = s.getFontSize();
    const double s2 = c.getFontSize();
    const double m = std::max(s1, s2);
    for (std::size_t k = 0; k < c.words.size(); ++k) {
        word->superscript = s.yBase + kScriptNearShare * s1 < c.yBase;
        // A word raised by less than half its size (a footnote marker)
        // is neither: only a word set below the line is a subscript.
        word->subscript = s.yBase > c.yBase && s2 > kSubscriptSizeRatio * s1;
        if (word->superscript && (s.yMax - s.yMin) < kScriptTallShare * s1 && s.yMin >= kScriptBoxShare * s1)
            s.yMin -= kScriptBoxShare * s1;
        if (word->subscript)
            s.yMax += kScriptBoxShare * s1;
        const TextWord& w = *c.words[k];
        // The word goes where it stands: before w when it ends at w's
        // start, after w when it starts at w's end and no later word starts
        // before it (a marker after "word," where the comma is a word of
        // its own follows the comma).
        const bool before = std::fabs(s.xMax - w.xMin) < kScriptNearShare * m && s.xMin < w.xMin;
        const bool after = !before && std::fabs(s.xMin - w.xMax) < kScriptNearShare * m &&
                           !(k + 1 < c.words.size() && c.words[k + 1]->xMin < s.xMin);
        if (!before && !after)
            continue;
        const std::size_t at = before ? k : k + 1;
        c.words.insert(c.words.begin() + static_cast<std::ptrdiff_t>(at), word);
        if (at + 1 == c.words.size())
            c.xMax = std::max(c.xMax, s.xMax);
        // The blanks around it are the page's gaps, as between any words.
        if (at > 0)
            c.words[at - 1]->spaceAfter = is_blank(*c.words[at - 1], *word);
        word->spaceAfter = at + 1 < c.words.size() && is_blank(*word, *c.words[at + 1]);
        return true;
    }
    return false;
}

bool takes_script(const TextLine& s, const TextLine& c)
{
    if (&s == &c || c.vertical() || s.words.front()->afterPicture || c.words.front()->afterPicture)
        return false;
    const double s1 = s.getFontSize();
    const double s2 = c.getFontSize();
    if (!(s1 > 0 && s2 > 0) || !(s1 / s2 + s2 / s1 < kScriptSizeSum))
        return false;
    const double m = std::max(s1, s2);
    if (!(std::fabs(s.yBase - c.yBase) < kScriptNearShare * m))
        return false;
    return std::fabs(s.xMax - c.xMin) < kScriptNearShare * m || (s.xMin > c.xMin && s.xMax < c.xMax) ||
           std::fabs(s.xMin - c.xMax) < kScriptNearShare * m;
}

}  // namespace

void TextPage::joinScripts(std::vector<TextLine*>& rows)
{
    for (TextLine* line : rows)
        for (TextWord* word : line->words)
            word->superscript = word->subscript = false;
    if (rows.empty())
        return;

    std::size_t band = 0;
    double limit = rows[0]->yBase + kBandShare * rows[0]->getFontSize();
    auto startBand = [&](std::size_t at) {
        band = at;
        limit = rows[at]->yBase + kBandShare * rows[at]->getFontSize();
    };
    std::size_t i = 0;
    while (i < rows.size()) {
        context_.check_stop();
        TextLine* l = rows[i];
        if (l->vertical()) {
            ++i;
            continue;
        }
        if (l->yBase >= limit) {
            startBand(i);
            ++i;
            continue;
        }
        TextLine* b = rows[band];
        if (l->words.size() != 1 && b->words.size() != 1) {
            ++i;
            continue;
        }
        const std::size_t si = l->words.size() == 1 ? i : band;
        TextLine* s = rows[si];
        TextLine* c = nullptr;
        if (!s->vertical()) {
            for (std::size_t k = band; k < rows.size() && rows[k]->yBase < limit; ++k) {
                if (takes_script(*s, *rows[k])) {
                    c = rows[k];
                    break;
                }
            }
        }
        if (c == nullptr) {
            if (si == band) {
                // No line after the band start: the scan is over.
                if (si + 1 >= rows.size())
                    break;
                band = si + 1;
            }
            i = si + 1;
            continue;
        }
        if (!place_script(*s, *c)) {
            if (si + 1 >= rows.size())
                break;
            startBand(si + 1);
            i = si + 2;
            continue;
        }
        c->xMin = std::min(c->xMin, s->xMin);
        c->yMin = std::min(c->yMin, s->yMin);
        c->xSpaceL = std::min(c->xSpaceL, s->xSpaceL);
        c->xMax = std::max(c->xMax, s->xMax);
        c->yMax = std::max(c->yMax, s->yMax);
        c->yBase = std::max(c->yBase, s->yBase);
        c->xSpaceR = std::max(c->xSpaceR, s->xSpaceR);
        c->fontSize = std::max(c->fontSize, s->fontSize);
        c->buildText();
        rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(si));
        startBand(si > 0 ? si - 1 : 0);
        i = band + 1;
    }
}

bool TextPage::blockFit(const TextBlock& block, const TextLine& line)
{
    if (line.xMin < block.xSpaceL || line.xMax > block.xSpaceR || block.xMin < line.xSpaceL ||
        block.xMax > line.xSpaceR || block.yMax > line.yMax || line.vertical() || block.rotation != 0)
        return false;
    const double first = block.lines.front()->getFontSize();
    const double size = line.getFontSize();
    return !(first > kBlockSizeRatio * size || size > kBlockSizeRatio * first);
}

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The rows no block took yet, for the block builder, which asks for the
// first row left (a block's first line) and, below a block, for the first
// row left that starts at or below a depth and the first one before it
// that overlaps the block's x range. Scanned in row order, both searches
// would pass every row left above the block, for each line the block
// takes. A segment tree over the rows' places keeps, for each span of
// places, the largest top and the smallest left and largest right edge of
// the rows left in it; a search passes over a span that cannot hold what
// it looks for and so finds the same row as the scan. A row taken, a
// vertical row and a row whose x range is no pair of numbers never
// overlap; a top that is no number is as deep as can be (the scan stops at
// it).
class rows_left {
public:
    explicit rows_left(const std::vector<TextLine*>& rows) : rows_(rows), taken_(rows.size(), false)
    {
        while (leaves_ < rows.size())
            leaves_ *= 2;
        top_.assign(2 * leaves_, -kInfinity);
        left_.assign(2 * leaves_, kInfinity);
        right_.assign(2 * leaves_, -kInfinity);
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const TextLine& line = *rows[r];
            top_[leaves_ + r] = std::isnan(line.yMin) ? kInfinity : line.yMin;
            if (!line.vertical() && !std::isnan(line.xMin) && !std::isnan(line.xMax)) {
                left_[leaves_ + r] = line.xMin;
                right_[leaves_ + r] = line.xMax;
            }
        }
        for (std::size_t node = leaves_ - 1; node > 0; --node)
            update(node);
    }

    std::size_t end() const { return rows_.size(); }
    TextLine* operator[](std::size_t r) const { return rows_[r]; }

    // The first row left, or end().
    std::size_t first()
    {
        while (first_ < rows_.size() && taken_[first_])
            ++first_;
        return first_;
    }

    void take(std::size_t r)
    {
        taken_[r] = true;
        std::size_t node = leaves_ + r;
        top_[node] = -kInfinity;
        left_[node] = kInfinity;
        right_[node] = -kInfinity;
        for (node /= 2; node > 0; node /= 2)
            update(node);
    }

    // The first row left whose top is not above `reach` (!(yMin < reach)),
    // or end().
    std::size_t first_reaching(double reach)
    {
        // Every row is as low as a reach that is no number or minus
        // infinity, a taken one too: the first one left then.
        if (!(reach > -kInfinity))
            return first();
        return leftmost([&](std::size_t node) { return top_[node] >= reach; }, end());
    }

    // The first row left before `before` that is horizontal and overlaps
    // xMin..xMax (both strict), or end().
    std::size_t first_overlapping(double xMin, double xMax, std::size_t before) const
    {
        const std::size_t found =
            leftmost([&](std::size_t node) { return left_[node] < xMax && xMin < right_[node]; }, before);
        return found < before ? found : end();
    }

private:
    void update(std::size_t node)
    {
        top_[node] = std::max(top_[2 * node], top_[2 * node + 1]);
        left_[node] = std::min(left_[2 * node], left_[2 * node + 1]);
        right_[node] = std::max(right_[2 * node], right_[2 * node + 1]);
    }

    // The first place before `before` that `holds`, or end(): searched
    // from the root, whose span is every leaf. A span whose bounds fail
    // `holds` holds none.
    template <class Holds>
    std::size_t leftmost(const Holds& holds, std::size_t before) const
    {
        return leftmost(1, 0, leaves_, holds, before);
    }

    // The same under `node`, whose span of `span` places starts at `from`.
    template <class Holds>
    std::size_t leftmost(std::size_t node, std::size_t from, std::size_t span, const Holds& holds,
                         std::size_t before) const
    {
        if (from >= before || from >= rows_.size() || !holds(node))
            return end();
        if (span == 1)
            return from;
        const std::size_t found = leftmost(2 * node, from, span / 2, holds, before);
        return found != end() ? found : leftmost(2 * node + 1, from + span / 2, span / 2, holds, before);
    }

    const std::vector<TextLine*>& rows_;
    std::vector<bool> taken_;
    std::size_t leaves_ = 1;
    std::size_t first_ = 0;
    std::vector<double> top_;
    std::vector<double> left_;
    std::vector<double> right_;
};

}  // namespace

void TextPage::buildBlocks(std::vector<TextLine*>& rows)
{
    rows_left left(rows);
    std::vector<TextBlock*> built;
    while (left.first() != left.end()) {
        context_.check_stop();
        TextLine* line = left[left.first()];
        left.take(left.first());
        blockArena_.push_back(std::make_unique<TextBlock>());
        TextBlock* block = blockArena_.back().get();
        block->xMin = line->xMin;
        block->xMax = line->xMax;
        block->yMin = line->yMin;
        block->yMax = line->yMax;
        block->xSpaceL = line->xSpaceL;
        block->xSpaceR = line->xSpaceR;
        block->fontSize = line->fontSize;
        block->rotation = line->rotation;
        block->lines.push_back(line);

        for (;;) {
            const TextLine& last = *block->lines.back();
            const double reach = last.yMax + kBlockReachShare * last.getFontSize();
            // The first row left that overlaps the block, among those
            // above the first that starts out of its reach.
            const std::size_t found = block->rotation != 0 ? left.end()
                                                           : left.first_overlapping(block->xMin, block->xMax,
                                                                                    left.first_reaching(reach));
            if (found == left.end() || !blockFit(*block, *left[found]))
                break;
            TextLine* joining = left[found];
            left.take(found);
            block->lines.push_back(joining);
            block->xMin = std::min(block->xMin, joining->xMin);
            block->xMax = std::max(block->xMax, joining->xMax);
            block->yMax = std::max(block->yMax, joining->yMax);
            block->xSpaceL = std::max(block->xSpaceL, joining->xSpaceL);
            block->xSpaceR = std::min(block->xSpaceR, joining->xSpaceR);
            block->fontSize = std::max(block->fontSize, joining->fontSize);
        }

        built.push_back(block);
    }
    blocks_ = order_blocks(built, &context_);
}

void TextPage::foldInnerBlocks()
{
    for (std::size_t k1 = 0; k1 < blocks_.size(); ++k1) {
        context_.check_stop();
        TextBlock& outer = *blocks_[k1];
        for (std::size_t k2 = k1 + 1; k2 < blocks_.size();) {
            TextBlock& inner = *blocks_[k2];
            const bool inside = outer.rotation == 0 && inner.rotation == 0 &&
                                outer.xMin < inner.xMin + kInsideTolerance &&
                                inner.xMax < outer.xMax + kInsideTolerance &&
                                outer.yMin < inner.yMin + kInsideTolerance && inner.yMax < outer.yMax + kInsideTolerance;
            if (!inside) {
                ++k2;
                continue;
            }
            std::size_t x = 0;
            while (x < inner.lines.size()) {
                TextLine* line = inner.lines[x];
                bool moved = false;
                for (std::size_t p = 0; p + 1 < outer.lines.size(); ++p) {
                    TextLine* prev = outer.lines[p];
                    const TextLine* following = outer.lines[p + 1];
                    if (line->yBase > prev->yBase + kFoldRowShare * line->getFontSize() &&
                        following->yBase > line->yBase + kFoldRowShare * following->getFontSize()) {
                        outer.lines.insert(outer.lines.begin() + static_cast<std::ptrdiff_t>(p) + 1, line);
                        moved = true;
                        break;
                    }
                    const double m = std::max(line->getFontSize(), prev->getFontSize());
                    if (std::fabs(line->yBase - prev->yBase) < kFoldBaseShare * m && line->xMin + kFoldGap > prev->xMax &&
                        !line->words.front()->afterPicture &&
                        !apart(line->getFontSize(), line->yBase, prev->getFontSize(), prev->yBase)) {
                        prev->fontSize = std::max(line->fontSize, prev->fontSize);
                        prev->merge(*line);
                        moved = true;
                        break;
                    }
                }
                if (moved) {
                    inner.lines.erase(inner.lines.begin() + static_cast<std::ptrdiff_t>(x));
                    x = 0;
                } else {
                    ++x;
                }
            }
            if (inner.lines.empty())
                blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(k2));
            else
                ++k2;
        }
    }
}

void TextPage::coalesce()
{
    tk_trace(2, "TextPage::coalesce");
    std::stable_sort(words_.begin(), words_.end(), [](const TextWord* a, const TextWord* b) {
        return a->xMin < b->xMin || (a->xMin == b->xMin && a->yMin < b->yMin);
    });
    removeDoubles();
    joinPieces();
    lines_.clear();
    blocks_.clear();
    buildLines();
    std::vector<TextLine*> rows = sort_into_rows(lines_, &context_);
    findFreeSpace(rows);
    joinScripts(rows);
    buildBlocks(rows);
    foldInnerBlocks();
    std::vector<TextLine*> byBlock;
    for (const TextBlock* block : blocks_)
        byBlock.insert(byBlock.end(), block->lines.begin(), block->lines.end());
    lines_ = sort_into_rows(byBlock, &context_);
}

}  // namespace selkin
