// Page text collection: characters drawn by the page interpreter become
// words, and finished words are filed by rotation and baseline.
//
//   updateFont   the current font record (one per library font object) and
//                the size words will carry
//   beginWord    a word starts at the text position; its rotation comes from
//                the font transform (0 left to right, 1 top to bottom, 2
//                upside down, 3 bottom to top)
//   addChar      the character is moved to device space and either dropped
//                (off the page, or a tiny one past the limit), ends the word
//                (a space), or joins the current word, which ends first when
//                the character does not continue it:
//
//                    word ......|        new character
//                    xMax       |<-sp->| x1        sp < -0.2 or > 0.1 x size
//                    last edge  |<---delta--->|    |delta| < 0.1 x size and
//                                                  the same baseline: a
//                                                  duplicate (fake bold)
//                    baseline moved by more than 0.5 pt, or a new font size
//
//                a diacritic drawn as a glyph of its own (pdf_accent.h)
//                goes into the letter it stands over instead: the last
//                letter of the word when it comes after its letter, or
//                the letter drawn next under it when it comes first (it
//                stands in the word meanwhile; a word it made alone
//                leaves the page then). Only a diacritic over no letter,
//                or a letter under none, meets the rules above.
//   endWord      the page's arena takes the word, and the pool of its
//                rotation files it: buckets of 4 points of baseline, each
//                sorted along the primary axis
//
// A new word also classifies its face (pdf_face.cpp) and measures a space
// in it, and asks the ruling-line processor, character by character,
// whether a rule lies under it. While the page keeps covers (the word
// processor's), each word also gathers the ink of its glyphs, and
// dropCovered takes the words that an opaque fill drawn later hides off
// the page before it is laid out (pdf_cover.h). All positions are device space of the
// 72-dpi pass, in points.
#include "pdf_text.h"

#include "pdf_accent.h"
#include "pdf_type3.h"
#include "pdf_ulin.h"
#include "tk_excep.h"
#include "tk_trace.h"

#include <poppler/GfxFont.h>
#include <poppler/GfxState.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace pdfr {

namespace {

// Word breaks, in units of the current word's font size.
constexpr double kDupMaxPriDelta = 0.1;       // a duplicate starts this close to the last character
constexpr double kDupMaxSecDelta = 0.2;       // ... on a baseline this close
constexpr double kMinDupBreakOverlap = 0.2;   // an overlap this deep ends the word
constexpr double kMinWordBreakSpace = 0.1;    // a gap this wide ends the word
constexpr double kMaxBaseShift = 0.5;         // points of baseline a word may drift

// Vertical extent of a word without a font, x font size.
constexpr double kDefaultAscent = 0.95;
constexpr double kDefaultDescent = -0.35;

// A position's coordinate along rotation rot's lines, and across them.
double along_line(int rot, double x, double y)
{
    return rot == 0 || rot == 2 ? x : y;
}

double across_line(int rot, double x, double y)
{
    return rot == 0 || rot == 2 ? y : x;
}

// How far baseline `accent` lies above baseline `letter`, up the glyphs of
// rotation rot.
double rise_over(int rot, double accent, double letter)
{
    return rot == 0 || rot == 3 ? letter - accent : accent - letter;
}

// The word's last character (a letter) takes the combining mark: composed
// into it, or else the mark follows it with no width of its own.
void mark_last_letter(TextWord& word, std::uint32_t mark)
{
    Unicode& letter = word.text[static_cast<std::size_t>(word.len - 1)];
    if (const std::uint32_t composed = compose_accent(letter, mark); composed != 0) {
        letter = composed;
        return;
    }
    const double end = word.edge[static_cast<std::size_t>(word.len)];
    if (word.rot == 0 || word.rot == 2)
        word.addChar(end, word.base, 0, 0, mark);
    else
        word.addChar(word.base, end, 0, 0, mark);
}

// The word's last character becomes the letter u drawn at (x, y) with
// advance (dx, dy), device space; the word keeps at least one other.
void replace_last(TextWord& word, double x, double y, double dx, double dy, Unicode u)
{
    const auto at = static_cast<std::size_t>(word.len - 1);
    word.text[at] = u;
    switch (word.rot) {
    case 0:
        word.edge[at] = x;
        word.xMax = word.edge[at + 1] = x + dx;
        break;
    case 1:
        word.edge[at] = y;
        word.yMax = word.edge[at + 1] = y + dy;
        break;
    case 2:
        word.edge[at] = x;
        word.xMin = word.edge[at + 1] = x + dx;
        break;
    default:
        word.edge[at] = y;
        word.yMin = word.edge[at + 1] = y + dy;
        break;
    }
}

}  // namespace

// ---- bullets --------------------------------------------------------------

bool is_bullet(unsigned code)
{
    return std::find(std::begin(kBulletCodes), std::end(kBulletCodes), code) != std::end(kBulletCodes);
}

// ---- interval measures --------------------------------------------------

namespace {

double interval_ratio(double a, double b, double c, double d, bool larger_for_overlap)
{
    if ((a == b && c <= a && a <= d) || (c == d && a <= c && c <= b))
        return 1;
    if (a == b || c == d)
        return 0;
    const double overlap = std::min(std::max(a, b), std::max(c, d)) - std::max(std::min(a, b), std::min(c, d));
    const double r1 = overlap / (std::max(a, b) - std::min(a, b));
    const double r2 = overlap / (std::max(c, d) - std::min(c, d));
    const bool larger = (overlap >= 0) == larger_for_overlap;
    return larger ? std::max(r1, r2) : std::min(r1, r2);
}

}  // namespace

double interval_overlap(double a, double b, double c, double d)
{
    return interval_ratio(a, b, c, d, true);
}

double interval_overlap_min(double a, double b, double c, double d)
{
    return interval_ratio(a, b, c, d, false);
}

// ---- TextFontInfo -------------------------------------------------------

TextFontInfo::TextFontInfo(GfxState* state) : font(state->getFont()) {}

bool TextFontInfo::matches(const GfxState* state) const
{
    return state->getFont() == font;
}

// ---- TextWord -----------------------------------------------------------

TextWord::TextWord(GfxState* state, int rotA, double x, double y, int charPosA, TextFontInfo* fontA,
                   double fontSizeA, const page_context& context)
    : rot(rotA), startX(x), startY(y), edge(1, 0.0), charPos(charPosA), font(fontA), fontSize(fontSizeA),
      context_(&context)
{
    const layout_profile& profile = context.profile();
    double tx = 0;
    double ty = 0;
    state->transform(x, y, &tx, &ty);
    startDevX = tx;
    startDevY = ty;

    // The library's colour components are fixed point, 65536 for full
    // intensity: divided by 255 they run from 0 to 257.
    GfxRGB rgb;
    state->getFillRGB(&rgb);
    colorR = std::clamp(rgb.r, 0, 65536) / 255;
    colorG = std::clamp(rgb.g, 0, 65536) / 255;
    colorB = std::clamp(rgb.b, 0, 65536) / 255;

    const GfxFont* gfxFont = font != nullptr ? font->font.get() : nullptr;
    classifyFace(gfxFont, profile.faces, profile.faceMatching);
    if (profile.faceSpaceFactor) {
        for (const face_row& row : profile.faces)
            if (row.faceName == faceName && row.fontId == fontId)
                spaceWidth = row.spaceFactor;
    }
    measureSpace();
    setVerticalExtent(gfxFont, tx, ty);
    // A character of vertical writing stands centred on its text position
    // across the line.
    if (profile.verticalWritingTurns && gfxFont != nullptr && gfxFont->getWMode() != 0 && (rot == 1 || rot == 3) &&
        std::isfinite(fontSize) && fontSize > 0) {
        xMin = tx - fontSize / 2;
        xMax = tx + fontSize / 2;
    }
    vertKind = rot == 1 ? 3 : (rot == 3 ? 2 : 0);
}

void TextWord::setVerticalExtent(const GfxFont* gfxFont, double tx, double ty)
{
    double ascent = kDefaultAscent * fontSize;
    double descent = kDefaultDescent * fontSize;
    if (gfxFont != nullptr) {
        ascent = gfxFont->getAscent() * fontSize;
        descent = gfxFont->getDescent() * fontSize;
    }
    xMin = xMax = tx;
    yMin = yMax = ty;
    switch (rot) {
    case 0:
        yMin = ty - ascent;
        yMax = ty - descent;
        base = ty;
        break;
    case 1:
        xMin = tx + descent;
        xMax = tx + ascent;
        base = tx;
        break;
    case 2:
        yMin = ty + descent;
        yMax = ty + ascent;
        base = ty;
        break;
    default:
        xMin = tx - ascent;
        xMax = tx - descent;
        base = tx;
        break;
    }
    // A font without extent still gets a box one point deep, so nothing
    // later divides by its height.
    if (rot == 0 || rot == 2) {
        if (yMin == yMax) {
            yMin = ty;
            yMax = ty + 1;
        }
    } else if (xMin == xMax) {
        xMin = tx;
        xMax = tx + 1;
    }
}

void TextWord::addChar(double x, double y, double dx, double dy, Unicode u)
{
    if (len == size) {
        size += 16;
        text.resize(static_cast<std::size_t>(size));
        edge.resize(static_cast<std::size_t>(size) + 1);
    }
    const auto at = static_cast<std::size_t>(len);
    text[at] = u;
    switch (rot) {
    case 0:
        if (len == 0)
            xMin = x;
        edge[at] = x;
        xMax = edge[at + 1] = x + dx;
        break;
    case 1:
        if (len == 0)
            yMin = y;
        edge[at] = y;
        yMax = edge[at + 1] = y + dy;
        break;
    case 2:
        if (len == 0)
            xMax = x;
        edge[at] = x;
        xMin = edge[at + 1] = x + dx;
        break;
    default:
        if (len == 0)
            yMax = y;
        edge[at] = y;
        yMin = edge[at + 1] = y + dy;
        break;
    }
    ++len;

    if (pdf_uline_processor* rules = context_->rules();
        rules != nullptr && rules->process_as_underline(std::min(x, xMin), x + dx, y, colorR, colorG, colorB))
        ruleUnderlined = 1;
}

void TextWord::merge(const TextWord& other, bool takeStyle)
{
    tk_trace(1, "TextWord::merge");
    if (takeStyle) {
        if (other.len > len) {
            sansSerif = other.sansSerif;
            serif = other.serif;
            decorative = other.decorative;
            bold = other.bold;
            italic = other.italic;
            ruleUnderlined = other.ruleUnderlined;
        }
        const bool black = colorR == 0 && colorG == 0 && colorB == 0;
        if (black && (other.colorR != 0 || other.colorG != 0 || other.colorB != 0)) {
            colorR = other.colorR;
            colorG = other.colorG;
            colorB = other.colorB;
        }
    }
    xMin = std::min(xMin, other.xMin);
    yMin = std::min(yMin, other.yMin);
    xMax = std::max(xMax, other.xMax);
    yMax = std::max(yMax, other.yMax);
    if (other.len > 0) {
        const int total = len + other.len;
        if (total > size) {
            size = total;
            text.resize(static_cast<std::size_t>(size));
            edge.resize(static_cast<std::size_t>(size) + 1);
        }
        const auto from = static_cast<std::size_t>(len);
        const auto count = static_cast<std::size_t>(other.len);
        std::copy_n(other.text.begin(), count, text.begin() + static_cast<std::ptrdiff_t>(from));
        std::copy_n(other.edge.begin(), count + 1, edge.begin() + static_cast<std::ptrdiff_t>(from));
        len = total;
    }
    charLen += other.charLen;
}

int TextWord::primaryCmp(const TextWord* word) const
{
    return primary_box_cmp(rot, *this, *word);
}

double TextWord::primaryDelta(const TextWord* word) const
{
    switch (rot) {
    case 0:
        return word->xMin - xMax;
    case 1:
        return word->yMin - yMax;
    case 2:
        return xMin - word->xMax;
    default:
        return yMin - word->yMax;
    }
}

// ---- TextPool -----------------------------------------------------------

TextPool::TextPool() = default;
TextPool::~TextPool() = default;

int TextPool::getBaseIdx(double base)
{
    // Bases of kept characters lie within a page's width or height of the
    // page; this bound leaves room for that and keeps the bucket array
    // small whatever a damaged file says.
    constexpr double kBaseLimit = 4 * TextPage::kMaxPageSize;
    if (!(base > -kBaseLimit))
        base = -kBaseLimit;
    else if (base > kBaseLimit)
        base = kBaseLimit;
    return static_cast<int>(base / kBucketStep);
}

void TextPool::addWord(TextWord* word)
{
    const int wordBaseIdx = getBaseIdx(word->base);
    if (minBaseIdx > maxBaseIdx) {
        minBaseIdx = wordBaseIdx - kBucketMargin;
        maxBaseIdx = wordBaseIdx + kBucketMargin;
        pool.assign(static_cast<std::size_t>(maxBaseIdx - minBaseIdx + 1), nullptr);
    } else if (wordBaseIdx < minBaseIdx) {
        const int newMinBaseIdx = wordBaseIdx - kBucketMargin;
        pool.insert(pool.begin(), static_cast<std::size_t>(minBaseIdx - newMinBaseIdx), nullptr);
        minBaseIdx = newMinBaseIdx;
    } else if (wordBaseIdx > maxBaseIdx) {
        maxBaseIdx = wordBaseIdx + kBucketMargin;
        pool.resize(static_cast<std::size_t>(maxBaseIdx - minBaseIdx + 1), nullptr);
    }

    // Runs of words in content order mostly land right after the previous
    // one: start there when that is allowed.
    TextWord* w0 = nullptr;
    TextWord* w1 = getPool(wordBaseIdx);
    if (cursor != nullptr && wordBaseIdx == cursorBaseIdx && word->primaryCmp(cursor) > 0) {
        w0 = cursor;
        w1 = cursor->next;
    }
    while (w1 != nullptr && word->primaryCmp(w1) > 0) {
        w0 = w1;
        w1 = w1->next;
    }
    word->next = w1;
    if (w0 != nullptr)
        w0->next = word;
    else
        setPool(wordBaseIdx, word);
    cursor = word;
    cursorBaseIdx = wordBaseIdx;
}

// ---- TextLine, TextBlock, TextFlow, TextArena ---------------------------

TextLine::TextLine(TextBlock* blkA, int rotA, double baseA) : base(baseA), blk(blkA), rot(rotA) {}

TextBlock::TextBlock(TextPage* pageA, int rotA)
    : page(pageA), rot(rotA), priMax(pageA != nullptr ? pageA->pageWidth : 0), pool(std::make_unique<TextPool>())
{
}

TextFlow::TextFlow(TextPage* pageA, TextBlock* blk)
    : page(pageA), xMin(blk->xMin), xMax(blk->xMax), yMin(blk->yMin), yMax(blk->yMax), priMin(blk->priMin),
      priMax(blk->priMax), blocks(blk), lastBlk(blk)
{
    // The block leaves whatever list it was in.
    blk->next = nullptr;
}

TextArena::TextArena() = default;
TextArena::~TextArena() = default;

void TextArena::clear()
{
    flows_.clear();
    blocks_.clear();
    lines_.clear();
    words_.clear();
}

std::size_t TextArena::size() const
{
    return words_.size() + lines_.size() + blocks_.size() + flows_.size();
}

// ---- TextColumn, TextRegion, ColumnGrid, PageRegionsBuilding ---------------

TextColumn::TextColumn() = default;
TextColumn::~TextColumn() = default;

TextRegion::TextRegion(int idA) : id(idA)
{
    columns.reserve(kInitialColumns);
}
TextRegion::~TextRegion() = default;

ColumnGrid::ColumnGrid() = default;
ColumnGrid::~ColumnGrid() = default;

PageRegionsBuilding::PageRegionsBuilding() = default;
PageRegionsBuilding::~PageRegionsBuilding() = default;

// ---- TextPage -----------------------------------------------------------

TextPage::TextPage(bool rawOrderA, const page_context& context)
    : rawOrder(rawOrderA), context_(&context), profile_(&context.profile())
{
    makePools();
}

TextPage::~TextPage() = default;

void TextPage::makePools()
{
    for (auto& p : collector_.pools)
        p = rawOrder ? nullptr : std::make_unique<TextPool>();
}

void TextPage::startPage(GfxState* state)
{
    clear();
    if (state != nullptr) {
        pageWidth = std::min(state->getPageWidth(), kMaxPageSize);
        pageHeight = std::min(state->getPageHeight(), kMaxPageSize);
    } else {
        pageWidth = 0;
        pageHeight = 0;
    }
}

void TextPage::clear()
{
    layout_ = TextLayout{};
    // Words point at the collector's font records: those go last.
    arena_.clear();
    collector_ = TextCollector{};
    makePools();
}

void TextPage::updateFont(GfxState* state)
{
    collector_.curFont = nullptr;
    for (const auto& info : collector_.fonts) {
        if (info->matches(state)) {
            collector_.curFont = info.get();
            break;
        }
    }
    if (collector_.curFont == nullptr) {
        collector_.fonts.push_back(std::make_unique<TextFontInfo>(state));
        collector_.curFont = collector_.fonts.back().get();
    }

    collector_.curFontSize = state->getTransformedFontSize();
    const GfxFont* gfxFont = state->getFont().get();
    if (gfxFont != nullptr && gfxFont->getType() == fontType3)
        collector_.curFontSize = pdf_type3_size(*gfxFont, collector_.curFontSize);
}

void TextPage::beginWord(GfxState* state, double x, double y)
{
    // A word begun while one is in progress (a Type 3 glyph that draws
    // text) only nests.
    if (collector_.curWord) {
        ++collector_.nest;
        return;
    }

    double m[4];
    state->getFontTransMat(&m[0], &m[1], &m[2], &m[3]);
    const GfxFont* gfxFont = state->getFont().get();
    if (gfxFont != nullptr && gfxFont->getType() == fontType3) {
        const double* fm = gfxFont->getFontMatrix();
        const double m0 = fm[0] * m[0] + fm[1] * m[2];
        const double m1 = fm[0] * m[1] + fm[1] * m[3];
        const double m2 = fm[2] * m[0] + fm[3] * m[2];
        const double m3 = fm[2] * m[1] + fm[3] * m[3];
        m[0] = m0;
        m[1] = m1;
        m[2] = m2;
        m[3] = m3;
    }
    int rot = 0;
    if (std::fabs(m[0] * m[3]) > std::fabs(m[1] * m[2]))
        rot = m[3] < 0 ? 0 : 2;
    else
        rot = m[2] > 0 ? 1 : 3;
    if (profile_->verticalWritingTurns && gfxFont != nullptr && gfxFont->getWMode() != 0)
        rot = (rot + 1) & 3;

    collector_.curWord =
        std::make_unique<TextWord>(state, rot, x, y, collector_.charPos, collector_.curFont, collector_.curFontSize,
                                   *context_);
}

void TextPage::addChar(GfxState* state, double x, double y, double dx, double dy, CharCode c, int nBytes,
                       const Unicode* u, int uLen)
{
    // The advance without character and word spacing, then device space.
    double sp = state->getCharSpace();
    if (c == 0x20)
        sp += state->getWordSpace();
    double sdx = 0;
    double sdy = 0;
    state->textTransformDelta(sp * state->getHorizScaling(), 0, &sdx, &sdy);
    dx -= sdx;
    dy -= sdy;
    glyph_.drawn(state, x, y, dx, dy);
    double w1 = 0;
    double h1 = 0;
    double x1 = 0;
    double y1 = 0;
    state->transformDelta(dx, dy, &w1, &h1);
    state->transform(x, y, &x1, &y1);

    // Off the page (or not a position at all): by the character's position
    // and advance, or by its position only.
    const bool unplaced = !std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(w1) || !std::isfinite(h1);
    const bool off_page = profile_->dropByPositionOnly
                              ? x1 < 0 || x1 > pageWidth || y1 < 0 || y1 > pageHeight
                              : x1 + w1 < 0 || x1 > pageWidth || y1 + h1 < 0 || y1 > pageHeight || w1 > pageWidth ||
                                    h1 > pageHeight;
    if (unplaced || off_page) {
        collector_.charPos += nBytes;
        return;
    }

    // Tiny characters are kept up to a limit. The library has no setting
    // to keep them all, so the limit always applies.
    if (std::fabs(w1) < kTinyCharSize && std::fabs(h1) < kTinyCharSize) {
        if (++collector_.nTinyChars > kMaxTinyChars) {
            collector_.charPos += nBytes;
            return;
        }
    }

    // A space ends the word and belongs to it.
    if (uLen == 1 && u[0] == 0x20) {
        collector_.accentWord = nullptr;
        if (collector_.curWord)
            ++collector_.curWord->charLen;
        collector_.charPos += nBytes;
        endWord();
        return;
    }

    // A diacritic over the letter before it, or a letter under the
    // diacritic before it.
    accent_take take;
    if (uLen == 1 && accent_mark(u[0]) != 0 && accentOnLetterBefore(x1, y1, w1, h1, u[0], nBytes)) {
        collector_.accentWord = nullptr;
        collector_.charPos += nBytes;
        return;
    }
    if (uLen == 1 && collector_.accentWord != nullptr && accent_base(u[0])) {
        take = letterUnderAccent(x1, y1, w1, h1, u[0], nBytes);
        if (take.collected) {
            collector_.accentWord = nullptr;
            collector_.lastCharOverlap = false;
            collector_.charPos += nBytes;
            return;
        }
        if (take.wordLeft) {
            u = take.text;
            uLen = take.len;
        }
    }
    collector_.accentWord = nullptr;

    if (collector_.curWord && collector_.curWord->len > 0) {
        const TextWord& word = *collector_.curWord;
        const auto last = static_cast<std::size_t>(word.len - 1);
        double base = 0;
        double gap = 0;
        double delta = 0;
        switch (word.rot) {
        case 0:
            base = y1;
            gap = x1 - word.xMax;
            delta = x1 - word.edge[last];
            break;
        case 1:
            base = x1;
            gap = y1 - word.yMax;
            delta = y1 - word.edge[last];
            break;
        case 2:
            base = y1;
            gap = word.xMin - x1;
            delta = word.edge[last] - x1;
            break;
        default:
            base = x1;
            gap = word.yMin - y1;
            delta = word.edge[last] - y1;
            break;
        }
        const double size = word.fontSize;
        const double baseDiff = std::fabs(base - word.base);
        if (std::fabs(delta) < kDupMaxPriDelta * size && baseDiff < kDupMaxSecDelta * size) {
            endWord();
            collector_.lastCharOverlap = true;
        } else if (collector_.lastCharOverlap || gap < -kMinDupBreakOverlap * size ||
                   gap > kMinWordBreakSpace * size || baseDiff > kMaxBaseShift) {
            endWord();
            collector_.lastCharOverlap = false;
        } else {
            if (profile_->fontSizeEndsWord && collector_.curFontSize != size)
                endWord();
            collector_.lastCharOverlap = false;
        }
    } else {
        collector_.lastCharOverlap = false;
    }

    if (uLen > 0) {
        if (!collector_.curWord)
            beginWord(state, x, y);
        // A character drawn against the word's direction starts a word of
        // its own at its far end.
        const int rot = collector_.curWord->rot;
        if ((rot == 0 && w1 < 0) || (rot == 1 && h1 < 0) || (rot == 2 && w1 > 0) || (rot == 3 && h1 > 0)) {
            endWord();
            beginWord(state, x + dx, y + dy);
            x1 += w1;
            y1 += h1;
            w1 = -w1;
            h1 = -h1;
        }
        TextWord& word = *collector_.curWord;
        if (word.len == 0 && is_bullet(c) && is_bullet(u[0]))
            word.bullet = 1;
        const double w = w1 / uLen;
        const double h = h1 / uLen;
        for (int i = 0; i < uLen; ++i)
            word.addChar(x1 + i * w, y1 + i * h, w, h, u[i]);
        glyph_.ink_into(word.ink);
        // A diacritic with no letter under it yet: the next letter may
        // come under it.
        if (uLen == 1 && accent_mark(u[0]) != 0) {
            collector_.accentWord = &word;
            collector_.accentMiddle = along_line(word.rot, x1 + w1 / 2, y1 + h1 / 2);
            collector_.accentBase = across_line(word.rot, x1, y1);
        }
    }
    if (collector_.curWord)
        collector_.curWord->charLen += nBytes;
    collector_.charPos += nBytes;
    // The letter that took the place of a diacritic's own word starts its
    // word and takes over the bytes of the word that left, so the words
    // before and after stay adjacent in the content.
    if (take.wordLeft && collector_.curWord && collector_.curWord->len == take.len) {
        collector_.curWord->charPos = take.charPos;
        collector_.curWord->charLen += take.charLen;
    }
}

bool TextPage::accentOnLetterBefore(double x1, double y1, double w1, double h1, Unicode accent, int nBytes)
{
    TextWord* current = collector_.curWord.get();
    TextWord* word = current != nullptr && current->len > 0 ? current : collector_.lastFiled;
    if (word == nullptr || word->len == 0)
        return false;
    const auto last = static_cast<std::size_t>(word->len - 1);
    if (!accent_base(word->text[last]))
        return false;
    const int rot = word->rot;
    const accent_fit fit{along_line(rot, x1 + w1 / 2, y1 + h1 / 2), word->edge[last], word->edge[last + 1],
                         rise_over(rot, across_line(rot, x1, y1), word->base), word->fontSize};
    if (!accent_over_letter(fit))
        return false;
    // The same accent drawn again over its letter (fake bold) leaves it as
    // it is.
    if (!accent_carried(word->text[last], accent_mark(accent)))
        mark_last_letter(*word, accent_mark(accent));
    glyph_.ink_into(word->ink);
    word->charLen += nBytes;
    // An empty current word starts after the diacritic's bytes.
    if (word != current && current != nullptr)
        current->charPos = collector_.charPos + nBytes;
    return true;
}

TextPage::accent_take TextPage::letterUnderAccent(double x1, double y1, double w1, double h1, Unicode letter,
                                                  int nBytes)
{
    accent_take take;
    TextWord* word = collector_.accentWord;
    TextWord* current = collector_.curWord.get();
    const bool filed = word != current;
    // A diacritic in a word filed already meets a letter drawn as the
    // first of a word of the same rotation (the next string).
    if (collector_.nest > 0 || (filed && current != nullptr && (current->len > 0 || current->rot != word->rot)))
        return take;
    const int rot = word->rot;
    const double advance = along_line(rot, w1, h1);
    if (rot <= 1 ? advance < 0 : advance > 0)
        return take;
    const double start = along_line(rot, x1, y1);
    const accent_fit fit{collector_.accentMiddle, start, start + advance,
                         rise_over(rot, collector_.accentBase, across_line(rot, x1, y1)), word->fontSize};
    if (!accent_over_letter(fit))
        return take;

    const std::uint32_t mark = accent_mark(word->text[static_cast<std::size_t>(word->len - 1)]);
    const std::uint32_t composed = compose_accent(letter, mark);
    if (word->len > 1) {
        // The letter takes the diacritic's place at the word's end.
        replace_last(*word, x1, y1, w1, h1, composed != 0 ? composed : letter);
        if (composed == 0)
            mark_last_letter(*word, mark);
        glyph_.ink_into(word->ink);
        word->charLen += nBytes;
        if (filed && current != nullptr)
            current->charPos = collector_.charPos + nBytes;
        take.collected = true;
        return take;
    }
    // The diacritic was a word alone, begun where it was drawn (raised
    // over a capital, or a string of its own): it leaves the page, and the
    // letter is collected as any other.
    if (filed && !unfileLast(word))
        return take;
    take.charPos = word->charPos;
    take.charLen = word->charLen;
    if (!filed)
        collector_.curWord.reset();
    take.wordLeft = true;
    take.text[0] = composed != 0 ? composed : letter;
    take.text[1] = mark;
    take.len = composed != 0 ? 1 : 2;
    return take;
}

bool TextPage::unfileLast(TextWord* word)
{
    if (word != collector_.lastFiled)
        return false;
    if (rawOrder) {
        if (collector_.rawLastWord != word)
            return false;
        TextWord* prev = nullptr;
        for (TextWord* w = collector_.rawWords; w != nullptr && w != word; w = w->next)
            prev = w;
        (prev != nullptr ? prev->next : collector_.rawWords) = nullptr;
        collector_.rawLastWord = prev;
    } else {
        TextPool& pool = *collector_.pools[static_cast<std::size_t>(word->rot)];
        const int idx = TextPool::getBaseIdx(word->base);
        if (idx < pool.minBaseIdx || idx > pool.maxBaseIdx)
            return false;
        TextWord* prev = nullptr;
        TextWord* w = pool.getPool(idx);
        while (w != nullptr && w != word) {
            prev = w;
            w = w->next;
        }
        if (w == nullptr)
            return false;
        pool.removeWord(idx, prev, word);
    }
    collector_.lastFiled = nullptr;
    return true;
}

void TextPage::dropCovered()
{
    if (glyph_.covers() == nullptr)
        return;
    const auto covered = [this](const TextWord* word) { return glyph_.covered(word->ink); };
    if (rawOrder) {
        TextWord* prev = nullptr;
        for (TextWord* word = collector_.rawWords; word != nullptr;) {
            TextWord* next = word->next;
            if (covered(word)) {
                (prev != nullptr ? prev->next : collector_.rawWords) = next;
                word->next = nullptr;
            } else {
                prev = word;
            }
            word = next;
        }
        collector_.rawLastWord = prev;
        return;
    }
    for (const auto& pool : collector_.pools) {
        for (int idx = pool->minBaseIdx; idx <= pool->maxBaseIdx; ++idx) {
            TextWord* prev = nullptr;
            for (TextWord* word = pool->getPool(idx); word != nullptr;) {
                TextWord* next = word->next;
                if (covered(word))
                    pool->removeWord(idx, prev, word);
                else
                    prev = word;
                word = next;
            }
        }
    }
    collector_.lastFiled = nullptr;
}

void TextPage::endWord()
{
    // The end of a nested word start only unnests.
    if (collector_.nest > 0) {
        --collector_.nest;
        return;
    }
    if (collector_.curWord)
        addWord(std::move(collector_.curWord));
}

void TextPage::addWord(std::unique_ptr<TextWord> word)
{
    if (!word || word->len == 0)
        return;
    TK_CHECK(word->rot >= 0 && word->rot <= 3);
    TextWord* filed = arena_.adopt(std::move(word));
    collector_.lastFiled = filed;
    if (rawOrder) {
        if (collector_.rawLastWord != nullptr)
            collector_.rawLastWord->next = filed;
        else
            collector_.rawWords = filed;
        collector_.rawLastWord = filed;
        return;
    }
    collector_.pools[static_cast<std::size_t>(filed->rot)]->addWord(filed);
}

}  // namespace pdfr
