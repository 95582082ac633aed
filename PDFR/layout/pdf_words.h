// The records of text collection (pdf_text.cpp, pdf_face.cpp): a page's
// fonts, its words and the pools that file them by rotation and baseline,
// and the small helpers every later stage of the layout uses. Units and
// ownership as pdf_text.h tells.
#pragma once

#include "pdf_cover.h"
#include "pdf_pctx.h"
#include "pdf_prof.h"

#include <poppler/CharTypes.h>

#include <array>
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class GfxFont;
class GfxState;
class LinkURI;
class UnicodeMap;

namespace pdfr {

class TextArena;
class TextBlock;
class TextFlow;
class TextLine;
class TextPage;
class TextRegion;
struct reg_item;  // one ruled table (pdf_ulin.h)

// Codes and code points drawn as list bullets: a word whose first
// character is one of them, by its code and its code point, is a list
// marker (TextWord::bullet).
inline constexpr unsigned kBulletCodes[] = {1, 2, 3, 4, 128, 149, 150, 165, 183, 216, 8226};
bool is_bullet(unsigned code);

// How much the interval a..b covers the interval c..d: the overlap relative
// to the shorter interval, or, for disjoint intervals, the gap relative to
// the shorter interval as a negative number. The ends may come in either
// order, except that a point interval is tested against the other one
// given low end first: inside (bounds included) gives 1, outside 0.
double interval_overlap(double a, double b, double c, double d);
// The same, relative to the longer interval: the smaller ratio for an
// overlap, the one closer to zero for a gap.
double interval_overlap_min(double a, double b, double c, double d);

// How far box a's near edge lies before b's along rotation rot's primary
// axis (xMin, yMin, then the far edges reversed for rotations 2 and 3);
// negative when a comes first.
template <class Box>
double primary_box_difference(int rot, const Box& a, const Box& b)
{
    switch (rot) {
    case 0:
        return a.xMin - b.xMin;
    case 1:
        return a.yMin - b.yMin;
    case 2:
        return b.xMax - a.xMax;
    default:
        return b.yMax - a.yMax;
    }
}

// -1, 0, 1 by primary_box_difference: the order of words in a pool and of
// blocks of one rotation.
template <class Box>
int primary_box_cmp(int rot, const Box& a, const Box& b)
{
    const double difference = primary_box_difference(rot, a, b);
    return difference < 0 ? -1 : (difference > 0 ? 1 : 0);
}

// One record per distinct font object met on a page. The record keeps the
// library's font alive, so a later font can never take over its address.
class TextFontInfo {
public:
    explicit TextFontInfo(GfxState* state);

    // The state's current font is this very object.
    bool matches(const GfxState* state) const;

    std::shared_ptr<GfxFont> font;  // null for text drawn without a font
};

class TextWord {
public:
    // A word begun at text position (x, y) of user space; rot 0 to 3,
    // charPos the page's running content byte count, fontSize in points;
    // its face comes from the context's profile's face table, its space
    // width (and later its width) from the context's measurer.
    TextWord(GfxState* state, int rot, double x, double y, int charPos, TextFontInfo* font, double fontSize,
             const page_context& context);
    TextWord(const TextWord&) = delete;
    TextWord& operator=(const TextWord&) = delete;
    ~TextWord() = default;

    // Appends code point u at device position (x, y) with advance (dx, dy).
    void addChar(double x, double y, double dx, double dy, Unicode u);
    // Appends the characters of `other` (which stays as it is) and widens
    // the box over it. takeStyle: the family, weight, slant and underline
    // flags of the longer word and the colour of a coloured one over black
    // are kept (the word processor's merge).
    void merge(const TextWord& other, bool takeStyle = false);

    // The word's width in points set in its face (pdf_face.cpp): measured
    // at 192 points with its weight and slant and scaled to its size; a
    // word mostly of characters beyond 255 takes 1.05 x its box. A size
    // that is not a positive number, or no measurer, gives 0.
    double getWidth() const;

    // The context the word was collected in.
    const page_context& context() const { return *context_; }

    // -1, 0, 1 by the near edges along the rotation's primary axis.
    int primaryCmp(const TextWord* word) const;
    // Gap from this word to the following `word` along the primary axis.
    double primaryDelta(const TextWord* word) const;

    int rot;
    double xMin = 0, xMax = 0;  // bounding box
    double yMin = 0, yMax = 0;
    double base = 0;            // baseline: y for rotations 0 and 2, x for 1 and 3
    double startX, startY;      // text position at the start, user space of that moment
    double startDevX = 0;       // the same position in device space
    double startDevY = 0;
    const LinkURI* uriAction = nullptr;  // link over the word (pdf_words_taking_link); not owned
    std::vector<Unicode> text;  // size entries, len used
    std::vector<double> edge;   // size + 1 entries, len + 1 used
    int len = 0;
    int size = 0;
    int charPos;                // index of the first content byte on the page
    int charLen = 0;            // content bytes consumed, a closing space included
    TextFontInfo* font;         // not owned
    double fontSize;
    double spaceWidth = 0;      // one space in faceName, as a fraction of fontSize
    bool spaceAfter = false;
    bool readingOrder = false;  // text put in reading order (a line's coalesce)
    TextWord* next = nullptr;   // in a pool bucket, a line or a list
    unsigned char sansSerif = 0;
    unsigned char serif = 0;
    unsigned char bold = 0;
    unsigned char italic = 0;
    unsigned char decorative = 0;
    unsigned char bullet = 0;
    unsigned char ruleUnderlined = 0;
    // Points the word's baseline lies above (supOffset) or below
    // (subOffset) its larger neighbour's in the line, the way its text
    // stands: a super- or subscript.
    double supOffset = 0;
    double subOffset = 0;
    std::string fontId;         // "f10" to "f60"
    std::string faceName;       // "Arial", ...
    int groupMark = 0;          // stack of vertically aligned words, 0: none
    int vertKind = 0;           // 3 for rotation 1, 2 for rotation 3
    int cellId = 0;             // ruled cell (cell_id in pdf_ulin.h), 0: none
    int colorR = 0;             // fill colour at the start, 0 to 257
    int colorG = 0;
    int colorB = 0;
    ink_mark ink;               // its glyphs' ink, while the page keeps covers

private:
    const page_context* context_;

    // The face table and the space measurement (pdf_face.cpp).
    void classifyFace(const GfxFont* gfxFont, face_table faces, const face_matching& matching);
    void measureSpace();
    void setVerticalExtent(const GfxFont* gfxFont, double tx, double ty);
};

// The words of one rotation, in buckets of 4 points of baseline; inside a
// bucket sorted by TextWord::primaryCmp. The buckets link words of the
// page's arena; a word leaves its bucket when a block or a line takes it.
// A stack of aligned words of a page (a column of numbers) as the line
// builder sees it: the x range of its words, which of its edges its words share
// (a column set flush left, flush right, or both), and the baseline of
// its top word.
struct word_stack {
    double xMin = 0;
    double xMax = 0;
    bool leftEdge = false;
    bool rightEdge = false;
    double top = 0;
};

class TextPool {
public:
    static constexpr int kBucketStep = 4;       // points of baseline per bucket
    static constexpr int kBucketMargin = 128;   // buckets made beyond a new word's

    TextPool();
    ~TextPool();
    TextPool(const TextPool&) = delete;
    TextPool& operator=(const TextPool&) = delete;

    // Bucket of a baseline: base / 4 truncated toward zero (bases far off
    // any page are held to the outermost bucket of a 1583-point page's
    // neighbourhood, so no index overflows).
    static int getBaseIdx(double base);

    // Files the word (it must not be in a list).
    void addWord(TextWord* word);
    // Unlinks `word`, which follows `prev` in bucket baseIdx (prev null:
    // the word heads the bucket).
    void removeWord(int baseIdx, TextWord* prev, TextWord* word);
    // The bucket whose first word starts the next line or block: among the
    // first non-empty bucket at or after firstIdx and the kStartBuckets - 1
    // after it, the one whose first word comes first along the primary
    // axis. firstIdx moves to that first non-empty bucket; maxBaseIdx + 1
    // when the pool is empty.
    int startBucket(int& firstIdx) const;
    static constexpr int kStartBuckets = 4;

    // The list of bucket baseIdx, minBaseIdx <= baseIdx <= maxBaseIdx.
    TextWord* getPool(int baseIdx) const { return pool[static_cast<std::size_t>(baseIdx - minBaseIdx)]; }
    void setPool(int baseIdx, TextWord* p) { pool[static_cast<std::size_t>(baseIdx - minBaseIdx)] = p; }

    int minBaseIdx = 0;          // empty pool: minBaseIdx > maxBaseIdx
    int maxBaseIdx = -1;
    std::vector<TextWord*> pool;  // list heads, one per bucket
    TextWord* cursor = nullptr;  // last inserted word
    int cursorBaseIdx = 0;
};

}  // namespace pdfr
