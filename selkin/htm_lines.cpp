// The HTML device's line builder (TextPage::coalesce): the page's words
// become lines in page order. s is a font size in points.
//
//   doubles      a word drawn twice at one place (bold by overprinting)
//                keeps one copy
//   pieces       consecutive strings of one font and baseline that touch
//                become one word
//   lines        each word joins the best-fitting line made so far (same
//                baseline within 0.12 s, or boxes overlapping by 0.8); a
//                gap wider than the font's minimum space at the smaller
//                of the two words' sizes is a blank
//   rows         lines sorted into rows (baselines within 0.6 s) by left
//                edge; each line learns the free space left and right
//   scripts      a one-word line beside a line of its band joins it: a
//                superscript when raised by more than half its size, a
//                subscript when set below the line in a smaller size
//   blocks       lines below each other that fit together form blocks
//   inner blocks a block wholly inside another gives its lines to it
//   page order   the blocks' lines sorted into rows again
//
// The comparisons with a tolerance are no strict orders, so every sort is
// an insertion into a list, as stated.
#include "htm_text.h"

#include "tk_trace.h"

#include <algorithm>
#include <cmath>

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
constexpr double kRowBaseShare = 0.6;        // x s: one row
constexpr double kBandShare = 0.8;           // x s: a band below its start's baseline
constexpr double kScriptSizeSum = 2.6;       // s1/s2 + s2/s1 below this
constexpr double kScriptNearShare = 0.5;     // x larger s
constexpr double kSubscriptSizeRatio = 1.1;
constexpr double kScriptBoxShare = 0.05;     // x s1: box widened by this
constexpr double kScriptTallShare = 1.1;     // x s1
constexpr double kBlockReachShare = 2.0;     // x s: a block grows this far down
constexpr double kBlockSizeRatio = 2.0;
constexpr double kInsideTolerance = 0.05;    // points
constexpr double kFoldRowShare = 0.6;        // x s
constexpr double kFoldBaseShare = 0.4;       // x larger s
constexpr double kFoldGap = 0.1;             // points
constexpr code_point kSpace = 32;

double size_of(const TextWord& word)
{
    return word.getFontSize();
}

double max_space_of(const TextWord& word)
{
    return word.font != nullptr ? word.font->maxSpaceWidth : 1.5;
}

double min_space_of(const TextFontInfo* font)
{
    return font != nullptr ? font->minSpaceWidth : 0.15;
}

// Line N goes before row line R.
bool row_before(const TextLine& n, const TextLine& r)
{
    const double s = n.getFontSize();
    return (std::fabs(r.yBase - n.yBase) < kRowBaseShare * s && n.xMin < r.xMin) ||
           r.yBase > n.yBase + kRowBaseShare * s;
}

void insert_row(std::vector<TextLine*>& rows, TextLine* line)
{
    const auto at =
        std::find_if(rows.begin(), rows.end(), [line](const TextLine* r) { return row_before(*line, *r); });
    rows.insert(at, line);
}

}  // namespace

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
        const TextWord& first = *words_[a];
        const double s = size_of(first);
        for (std::size_t b = a + 1; b < words_.size() && words_[b]->xMin < first.xMin + kDoubleLeftShare * s;) {
            const TextWord& copy = *words_[b];
            if (copy.text == first.text && std::fabs(copy.yMin - first.yMin) < kDoubleVerticalShare * s &&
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
                if (!piece.vertical() && piece.font == first.font && std::fabs(size_of(piece) - s) < kPieceSizeTolerance &&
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

double TextPage::lineFit(const TextLine& line, const TextWord& word, double& space)
{
    const TextWord& last = *line.words.back();
    const double s = line.getFontSize();
    const double dx = word.xMin - last.xMax;
    if (dx < -kLineOverlapBack * s || dx > s * max_space_of(last) || word.vertical() || line.vertical())
        return -1;
    const double sw = size_of(word);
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

void TextPage::buildLines()
{
    for (TextWord* word : words_) {
        TextLine* best = nullptr;
        double bestFit = 0;
        double bestSpace = 0;
        for (TextLine* line : lines_) {
            double space = 0;
            const double fit = lineFit(*line, *word, space);
            if (fit >= 0 && (best == nullptr || fit < bestFit)) {
                best = line;
                bestFit = fit;
                bestSpace = space;
            }
        }
        if (best == nullptr) {
            lines_.push_back(newLine(word));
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

std::vector<TextLine*> TextPage::sortRows(const std::vector<TextLine*>& lines) const
{
    std::vector<TextLine*> rows;
    rows.reserve(lines.size());
    for (TextLine* line : lines)
        insert_row(rows, line);
    return rows;
}

void TextPage::findFreeSpace(std::vector<TextLine*>& rows) const
{
    std::size_t start = 0;
    for (TextLine* line : rows) {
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
        if (std::fabs(s.xMax - w.xMin) < kScriptNearShare * m) {
            c.words.insert(c.words.begin() + static_cast<std::ptrdiff_t>(k), word);
            return true;
        }
        if (std::fabs(s.xMin - w.xMax) < kScriptNearShare * m) {
            c.words.insert(c.words.begin() + static_cast<std::ptrdiff_t>(k) + 1, word);
            if (k + 1 == c.words.size() - 1)
                c.xMax = std::max(c.xMax, s.xMax);
            return true;
        }
    }
    return false;
}

bool takes_script(const TextLine& s, const TextLine& c)
{
    if (&s == &c || c.vertical())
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

void TextPage::buildBlocks(std::vector<TextLine*>& rows)
{
    std::size_t next = 0;
    std::vector<TextLine*> left(rows.begin(), rows.end());
    while (next < left.size()) {
        TextLine* line = left[next];
        left.erase(left.begin() + static_cast<std::ptrdiff_t>(next));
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
            std::size_t found = left.size();
            for (std::size_t r = 0; r < left.size() && left[r]->yMin < reach; ++r) {
                const TextLine& cand = *left[r];
                if (block->rotation == 0 && !cand.vertical() && block->xMin < cand.xMax && cand.xMin < block->xMax) {
                    found = r;
                    break;
                }
            }
            if (found == left.size() || !blockFit(*block, *left[found]))
                break;
            TextLine* joining = left[found];
            left.erase(left.begin() + static_cast<std::ptrdiff_t>(found));
            block->lines.push_back(joining);
            block->xMin = std::min(block->xMin, joining->xMin);
            block->xMax = std::max(block->xMax, joining->xMax);
            block->yMax = std::max(block->yMax, joining->yMax);
            block->xSpaceL = std::max(block->xSpaceL, joining->xSpaceL);
            block->xSpaceR = std::min(block->xSpaceR, joining->xSpaceR);
            block->fontSize = std::max(block->fontSize, joining->fontSize);
        }

        const double h = 0.5 * block->lines.front()->getFontSize();
        const auto at = std::find_if(blocks_.begin(), blocks_.end(), [block, h](const TextBlock* j) {
            if (block->yMax - h < j->yMin || block->yMin + h > j->yMax)
                return block->yMin < j->yMin || (block->yMin == j->yMin && block->xMin < j->xMin);
            return block->xMin < j->xMin;
        });
        blocks_.insert(at, block);
    }
}

void TextPage::foldInnerBlocks()
{
    for (std::size_t k1 = 0; k1 < blocks_.size(); ++k1) {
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
                    if (std::fabs(line->yBase - prev->yBase) < kFoldBaseShare * m && line->xMin + kFoldGap > prev->xMax) {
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
    std::vector<TextLine*> rows = sortRows(lines_);
    findFreeSpace(rows);
    joinScripts(rows);
    buildBlocks(rows);
    foldInnerBlocks();
    lines_.clear();
    for (const TextBlock* block : blocks_)
        for (TextLine* line : block->lines)
            insert_row(lines_, line);
}

}  // namespace selkin
