// Lines of a block: the words a block has gathered become lines in reading
// order, each with its text, the edges of its characters and their text
// columns.
//
//   1 duplicates    a word drawn twice at the same place (fake bold) is
//                   kept once: the copies leave the pool
//   2 gap marks     a word less than a third of its size behind its bucket
//                   neighbour takes the neighbour's stack mark, so the mark
//                   of a table column spreads over the words of its cells
//   3 lines         the first word along the primary axis among four
//                   buckets starts a line; the nearest word that follows
//                   closely within the line's baseline window joins it,
//                   again and again:
//
//                     base - k x size  . . . . . . . . . . . . . . .
//                     base             first |gap| next |gap| next
//                     base + k x size  . . . . . . . . . . . . . . .
//
//                   k = 0.7 up to 25 points, 0.49 above; -0.33 <= gap <
//                   1.5 x size. Where two texts of one size are drawn
//                   at one place, the letters of each stay together: a
//                   word over the line's last one joins only when drawn
//                   right after it, and of words over the nearest one the
//                   one drawn next in the content joins first. Words of
//                   different ruled cells never
//                   share a line, nor words of different stack marks
//                   outside a ruled cell, or inside one further apart
//                   than 2.5 blanks, nor words over a column of numbers
//                   further apart than that with its edge between them
//   4 reading order each line (made in the page's arena) goes into the
//                   block's list by cmpYX; its words that continue each
//                   other in the content stream merge, the others are
//                   separated by spaces, and the line's text is built
//   5 text columns  with the lines sorted along the primary axis, a line
//                   that starts past another one's end starts in the
//                   column after that line's last; one that starts inside
//                   it starts at the column of the character above it
//
// The comparisons of lines that these steps and the region builder use are
// here too. Positions are points of the 72-dpi device space; "size" is a
// word's font size. Rotations 1 to 3 mirror rotation 0 along their primary
// axis.
#include "pdf_bidi.h"
#include "pdf_flows.h"
#include "pdf_ulin.h"

#include <poppler/UnicodeMap.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace pdfr {

namespace {

// Duplicates: the kept word's box limits within these, x its size.
constexpr double kDupMaxPrimaryDelta = 0.1;
constexpr double kDupMaxSecondaryDelta = 0.2;


// Baseline window of a line around its first word's baseline, x that
// word's size: kBaseWindow up to kLargeFontSize points, kLargeBaseWindow
// above.
constexpr double kLargeFontSize = 25;
constexpr double kBaseWindow = 0.7;
constexpr double kLargeBaseWindow = 0.49;
// Gap from the line's last word to the next one, x the first word's size.
constexpr double kMinWordGap = -0.33;
constexpr double kMaxWordGap = 1.5;
// Inside a ruled cell, words of different stacks further apart than this
// many blanks are in different columns; a blank is the word's own space,
// kDefaultBlank x size when its face gives none.
constexpr double kCellColumnBlanks = 2.5;
constexpr double kDefaultBlank = 0.25;
// A column of numbers parts the words of a line over it (header cells) when
// its top word lies more than kOverColumn and at most kHeaderReach under
// their baseline, x their size (kDefaultRowSize points without one): a
// header of three lines and the gap under it.
constexpr double kOverColumn = 0.5;
constexpr double kHeaderReach = 4;
// A thousands group: this many digits, at most kThousandsBlanks blanks
// after the number's head (a figure space is two).
constexpr int kThousandsGroup = 3;
constexpr double kThousandsBlanks = 2.5;
// Amounts of a cell closer than this many blanks are pieces of one number
// drawn apart, not two printed columns.
constexpr double kAmountsApart = 0.5;

// Two texts drawn at one place: words of one size that overlap along their
// line by more than this share of the narrower one; a word drawn this many
// content bytes after another (a blank drawn alone) still continues its
// drawing.
constexpr double kOverlapShare = 0.25;
constexpr long kDrawingSlack = 1;

// Super- and subscripts: baselines further apart than this (points), but
// by less than the smaller size.
constexpr double kMinScriptShift = 0.7;

// A script of another line: a word smaller than this share of the line's
// first word's size belongs to the line of a larger word of the pool off
// the line's baseline window, no further than kScriptNeighbourGap x that
// word's size from it along the line, whose letters (baseline to top) its
// box meets across more than the first word's. A superscript of a line set
// close under another (or a subscript of a line close above) has its
// baseline in both lines' windows, but its own line's letters beside it.
constexpr double kScriptSizeRatio = 0.85;
constexpr double kScriptNeighbourGap = 0.5;

// Spaces between words, x the line's first word's size: kTightSpace when
// the line's spacing tells nothing, else kWideSpaceFactor x the narrowest
// gap between its one-character words, at most the profile's cap (0.4 in
// the shared layout) and never below kTightSpace.
constexpr double kTightSpace = 0.1;
constexpr double kWideSpaceFactor = 1.3;
// Where the run changes from one word to the next (colour, font, size,
// weight or slant) the producer places the second piece by itself: a gap
// narrower than this share of a blank (the narrower of the two words' own,
// kDefaultBlank x size where the face gives none) is that placement, not
// a blank ("78" and a red ".84" read "78.84").
constexpr double kRunChangeBlank = 0.5;
// Words closer than a space merge when their sizes differ by less than
// this (x the first word's size) and their content bytes are contiguous.
constexpr double kMaxMergeSizeDelta = 0.05;

// Two lines on one row (TextLine::secondaryCmp). Sizes whose ratio
// (smaller / larger) is at least kSimilarSizeRatio must overlap in y by
// more than kRowOverlap, others by more than kMixedRowOverlap; sizes whose
// ratio is above kCloseSizeRatio may instead have baselines closer than
// kRowBaseDelta x size (kDefaultRowSize points without a size).
constexpr double kSimilarSizeRatio = 0.6;
constexpr double kRowOverlap = 0.7;
constexpr double kMixedRowOverlap = 0.9;
constexpr double kCloseSizeRatio = 0.7;
constexpr double kRowBaseDelta = 0.5;
constexpr double kDefaultRowSize = 8;
// Rotated lines share a row when their x ranges overlap by more than this.
constexpr double kRotatedRowOverlap = 0.5;

// Bytes of one character in the output encoding, at most.
constexpr int kMaxEncodedBytes = 8;

int sign_of(double difference)
{
    return difference < 0 ? -1 : (difference > 0 ? 1 : 0);
}

// The range of buckets that can hold baselines from lo to hi.
struct bucket_range {
    int first;
    int last;
};

bucket_range buckets_of(const TextPool& pool, double lo, double hi)
{
    return {std::max(pool.minBaseIdx, TextPool::getBaseIdx(lo)), std::min(pool.maxBaseIdx, TextPool::getBaseIdx(hi))};
}

// ---- 1 duplicates ----------------------------------------------------------

bool same_characters(const TextWord& a, const TextWord& b)
{
    return a.len == b.len && std::equal(a.text.begin(), a.text.begin() + a.len, b.text.begin());
}

bool is_duplicate(const TextWord& kept, const TextWord& other)
{
    if (!same_characters(kept, other))
        return false;
    const double primary = kDupMaxPrimaryDelta * kept.fontSize;
    const double secondary = kDupMaxSecondaryDelta * kept.fontSize;
    const bool horizontal = kept.rot == 0 || kept.rot == 2;
    const double xTol = horizontal ? primary : secondary;
    const double yTol = horizontal ? secondary : primary;
    return std::fabs(kept.xMin - other.xMin) < xTol && std::fabs(kept.xMax - other.xMax) < xTol &&
           std::fabs(kept.yMin - other.yMin) < yTol && std::fabs(kept.yMax - other.yMax) < yTol;
}

// Takes out of the pool the copies of `kept` (in bucket keptIdx) found
// after it in its bucket and in the buckets towards its baseline + 0.2 x
// size (rotations 0 and 3) or - 0.2 x size (1 and 2).
void drop_copies_of(TextPool& pool, int keptIdx, TextWord& kept)
{
    const double reach = kDupMaxSecondaryDelta * kept.fontSize;
    const bool upwards = kept.rot == 0 || kept.rot == 3;
    const int farIdx = TextPool::getBaseIdx(upwards ? kept.base + reach : kept.base - reach);
    const int first = upwards ? keptIdx : std::max(pool.minBaseIdx, farIdx);
    const int last = upwards ? std::min(pool.maxBaseIdx, farIdx) : keptIdx;
    for (int idx = first; idx <= last; ++idx) {
        TextWord* prev = idx == keptIdx ? &kept : nullptr;
        TextWord* word = prev != nullptr ? prev->next : pool.getPool(idx);
        while (word != nullptr) {
            TextWord* next = word->next;
            if (is_duplicate(kept, *word))
                pool.removeWord(idx, prev, word);
            else
                prev = word;
            word = next;
        }
    }
}

void drop_duplicates(TextPool& pool)
{
    for (int idx = pool.minBaseIdx; idx <= pool.maxBaseIdx; ++idx)
        for (TextWord* word = pool.getPool(idx); word != nullptr; word = word->next)
            drop_copies_of(pool, idx, *word);
}

// ---- 2 gap marks ---------------------------------------------------------

// A word less than `join_gap` behind its bucket neighbour (x its size; an
// overlap counts) takes the neighbour's stack mark.
void spread_marks_across_gaps(TextPool& pool, double join_gap)
{
    for (int idx = pool.minBaseIdx; idx <= pool.maxBaseIdx; ++idx) {
        TextWord* prev = pool.getPool(idx);
        if (prev == nullptr)
            continue;
        for (TextWord* word = prev->next; word != nullptr; prev = word, word = word->next)
            if (prev->primaryDelta(word) < join_gap * word->fontSize)
                word->groupMark = prev->groupMark;
    }
}

// ---- 3 lines ---------------------------------------------------------------

// Words of different stacks (table columns) never share a line outside a
// ruled cell, however close (a fixed-pitch table sets its columns one
// blank apart), unless the second is a thousands group of the first: three
// digits that start with a zero (no number of its own does), a blank or a
// figure space after a head of one to three digits ("5 000", "10 000").
// Inside a ruled cell they do share a line, unless a gap clearly wider
// than a blank (kCellColumnBlanks of the word's blanks) lies between them:
// a cell that spans two printed columns holds a line of each, while "10
// 000" of right-aligned numbers, whose parts stack with different
// neighbours, stays one line, a thousands group set off by a figure space
// (two blanks wide) too. Two amounts of different stacks in a cell are two
// printed columns however close (a fixed-pitch table sets its widest
// amounts one blank apart, "514,002 961,168"), unless the second continues
// the first's thousands ("10 500": a head of one to three digits, a group
// of three). Amounts in a cell further apart than kCellColumnBlanks blanks
// are two printed columns also where no stack marks them (a total row set
// apart from the body).
bool is_digits(const TextWord& word, int from, int to)
{
    for (int i = from; i < to; ++i)
        if (word.text[static_cast<std::size_t>(i)] < '0' || word.text[static_cast<std::size_t>(i)] > '9')
            return false;
    return to > from;
}

// A number as a table prints it: digits with separators, a sign before.
bool is_amount(const TextWord& word)
{
    bool digit = false;
    for (int i = 0; i < word.len; ++i) {
        const Unicode c = word.text[static_cast<std::size_t>(i)];
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c != ',' && c != '.' && !(i == 0 && (c == '-' || c == 0x2212)))
            return false;
    }
    return digit;
}

// b may continue a's thousands: a head of one to three digits, and b a
// group of three (its decimals after) or a piece of one drawn apart.
bool may_continue_thousands(const TextWord& a, const TextWord& b)
{
    const int lead = a.len > 0 && (a.text[0] == '-' || a.text[0] == 0x2212) ? 1 : 0;
    if (a.len - lead > kThousandsGroup || !is_digits(a, lead, a.len))
        return false;
    int run = 0;
    while (run < b.len && is_digits(b, run, run + 1))
        ++run;
    if (run == 0 || run > kThousandsGroup)
        return false;
    if (run < kThousandsGroup || run == b.len)
        return run == b.len;
    return (b.text[kThousandsGroup] == '.' || b.text[kThousandsGroup] == ',') &&
           is_digits(b, kThousandsGroup + 1, b.len);
}

bool continues_thousands(const TextWord& a, const TextWord& b)
{
    const int lead = a.len > 0 && (a.text[0] == '-' || a.text[0] == 0x2212) ? 1 : 0;
    if (a.len - lead > kThousandsGroup || !is_digits(a, lead, a.len) || b.len < kThousandsGroup ||
        !is_digits(b, 0, kThousandsGroup) || b.text[0] != '0')
        return false;
    // The group may end the number with its decimals.
    return b.len == kThousandsGroup ||
           ((b.text[kThousandsGroup] == '.' || b.text[kThousandsGroup] == ',') &&
            is_digits(b, kThousandsGroup + 1, b.len));
}

// Words on one baseline further apart than kCellColumnBlanks blanks are in
// two columns when they stand over a column of numbers whose shared edge
// lies in the gap between them (or within a blank of it): header cells
// set close together over their columns ("Number of fruit   Weight in
// grams"). The column's top word lies more than kOverColumn and at most
// kHeaderReach x their size under their baseline; words on the column's
// own rows are left to the stack marks. A gap of a blank or two never
// parts them, nor one without a column's edge in it.
//
//     Number of fruit   Weight in grams
//                7|     |           1.5      the shared edges of the
//              12.5|    |          20.0      columns (|) lie in the gap
//
// Words over two columns of numbers, one under each, part where the gap
// between the columns lies under the gap between the words and that gap
// is wider than kHeadsApartBlanks blanks: centred heads over centred
// amounts, whose edges lie nowhere near the gap ("Std. Dev." and "Min"
// over 0.50 and 0), and heads of a fixed-pitch table two blanks apart
// over columns a blank or two apart ("Count  Size" over 15,811 and 80).
//
//     Mean   Std. Dev.   Min    Max         the words' gap (after "Dev.")
//     30.5      61.1      87     90         lies over the columns' gap
//     0.27      0.70       0      8         (after 0.70, before 0)
constexpr double kHeadsApartBlanks = 1.5;

// The columns whose top lies under the words' baseline by more than
// `low` and at most kHeaderReach, x size.
bool column_under(const word_stack& s, const TextWord& a, double size, double low)
{
    const double above = s.top - a.base;
    return above > low * size && above <= kHeaderReach * size;
}

// A column under a (its top under the words) and one under b (its top
// under them or on their row: a column set flush left that starts with b
// itself), the gap between them under the gap between the words.
bool over_column_gap(const TextWord& a, const TextWord& b, double size, std::span<const word_stack> stacks)
{
    for (const word_stack& left : stacks) {
        if (!(left.xMin < a.xMax && a.xMin < left.xMax) || !column_under(left, a, size, kOverColumn))
            continue;
        for (const word_stack& right : stacks)
            if (right.xMin < b.xMax && b.xMin < right.xMax &&
                std::max(left.xMax, a.xMax) < std::min(right.xMin, b.xMin) &&
                column_under(right, a, size, -kOverColumn))
                return true;
    }
    return false;
}

bool column_edge_between(const TextWord& a, const TextWord& b, double gap, double blank,
                         std::span<const word_stack> stacks)
{
    if (gap <= kHeadsApartBlanks * blank)
        return false;
    const double size = a.fontSize > 0 ? a.fontSize : kDefaultRowSize;
    if (over_column_gap(a, b, size, stacks))
        return true;
    if (gap <= kCellColumnBlanks * blank)
        return false;
    const double from = a.xMax - blank;
    const double to = b.xMin + blank;
    const auto inside = [&](double x) { return x > from && x < to; };
    return std::any_of(stacks.begin(), stacks.end(), [&](const word_stack& s) {
        return column_under(s, a, size, kOverColumn) &&
               ((s.leftEdge && inside(s.xMin)) || (s.rightEdge && inside(s.xMax)));
    });
}

bool marks_compatible(const TextWord& a, const TextWord& b, double gap, double size,
                      std::span<const word_stack> stacks)
{
    const double blank = (a.spaceWidth > 0 ? a.spaceWidth : kDefaultBlank) * size;
    if (a.rot == 0 && column_edge_between(a, b, gap, blank, stacks))
        return false;
    const bool amounts = a.cellId != 0 && a.cellId == b.cellId && gap > kAmountsApart * blank && is_amount(a) &&
                         is_amount(b) && !may_continue_thousands(a, b);
    if (amounts && gap > kCellColumnBlanks * blank)
        return false;
    if (a.groupMark == b.groupMark || a.groupMark == 0 || b.groupMark == 0)
        return true;
    if (gap <= kThousandsBlanks * blank && continues_thousands(a, b))
        return true;
    if (a.cellId == 0 || a.cellId != b.cellId)
        return false;
    if (amounts)
        return false;
    return gap <= kCellColumnBlanks * blank;
}

// A word's extent across its line: its whole box, and its letters (from
// the baseline to their top), low end first.
std::pair<double, double> box_across(const TextWord& word)
{
    return word.rot == 0 || word.rot == 2 ? std::pair{word.yMin, word.yMax} : std::pair{word.xMin, word.xMax};
}

std::pair<double, double> letters_across(const TextWord& word)
{
    switch (word.rot) {
    case 0:
        return {word.yMin, word.base};
    case 1:
        return {word.base, word.xMax};
    case 2:
        return {word.base, word.yMax};
    default:
        return {word.xMin, word.base};
    }
}

// How far two ranges overlap (0 when apart).
double overlap_of(std::pair<double, double> a, std::pair<double, double> b)
{
    return std::max(0.0, std::min(a.second, b.second) - std::max(a.first, b.first));
}

// The word is a super- or subscript of a word still in the pool, not of
// the line that starts with `first` and takes baselines within `window`
// of its own (see kScriptSizeRatio).
bool script_of_another_line(const TextPool& pool, const TextWord& first, double window, const TextWord& word)
{
    if (!(word.fontSize < kScriptSizeRatio * first.fontSize))
        return false;
    const auto box = box_across(word);
    const double own = overlap_of(box, letters_across(first));
    const double reach = word.fontSize / kScriptSizeRatio + first.fontSize;
    const bucket_range range = buckets_of(pool, word.base - reach, word.base + reach);
    for (int idx = range.first; idx <= range.last; ++idx) {
        for (const TextWord* other = pool.getPool(idx); other != nullptr; other = other->next) {
            if (other == &word || !(word.fontSize < kScriptSizeRatio * other->fontSize) ||
                std::fabs(other->base - first.base) <= window)
                continue;
            const double gap = std::max(other->primaryDelta(&word), word.primaryDelta(other));
            if (gap <= kScriptNeighbourGap * other->fontSize && overlap_of(box, letters_across(*other)) > own)
                return true;
        }
    }
    return false;
}

// A word in the pool: its bucket and the word before it there.
struct pool_place {
    TextWord* word = nullptr;
    TextWord* prev = nullptr;
    int idx = 0;
};

// The two words, of one size (within kScriptSizeRatio), overlap along
// their line by more than kOverlapShare of the narrower one: glyphs drawn
// at one place, not a script set close to its neighbour.
bool overlap_along(const TextWord& a, const TextWord& b)
{
    if (!(std::min(a.fontSize, b.fontSize) >= kScriptSizeRatio * std::max(a.fontSize, b.fontSize)))
        return false;
    const bool horizontal = a.rot == 0 || a.rot == 2;
    const double aMin = horizontal ? a.xMin : a.yMin;
    const double aMax = horizontal ? a.xMax : a.yMax;
    const double bMin = horizontal ? b.xMin : b.yMin;
    const double bMax = horizontal ? b.xMax : b.yMax;
    const double overlap = std::min(aMax, bMax) - std::max(aMin, bMin);
    return overlap > kOverlapShare * std::min(aMax - aMin, bMax - bMin);
}

// Content bytes from the end of word a to the start of word b (negative:
// b was drawn first).
long content_after(const TextWord& a, const TextWord& b)
{
    return static_cast<long>(b.charPos) - (static_cast<long>(a.charPos) + a.charLen);
}

// Two texts drawn at one place (a head drawn over another, glyph by glyph)
// interleave along their line, and the letters of each must stay
// together. A word that overlaps the line's last word is of another
// drawing unless it is drawn right after it (drawn_over). Of the words
// that may follow the line's last word and overlap the nearest one,
// `best`, the line takes the one drawn first after the last word in the
// content stream, unless `best` itself is drawn nearer, or right after
// that one (a diacritic drawn before its letter) (same_drawing). The
// other text's glyphs are left to a line of their own.
bool drawn_over(const TextWord& last, const TextWord& word)
{
    const long after = content_after(last, word);
    return (after < 0 || after > kDrawingSlack) && overlap_along(last, word);
}

template <class Follows>
pool_place same_drawing(const TextPool& pool, bucket_range range, const TextWord& last, pool_place best,
                        Follows follows)
{
    const auto after = [&last](const TextWord& word) { return content_after(last, word); };
    pool_place rival;
    for (int idx = range.first; idx <= range.last; ++idx) {
        TextWord* prev = nullptr;
        // Words start in order along the line: none past best's far edge.
        for (TextWord* word = pool.getPool(idx); word != nullptr && best.word->primaryDelta(word) < 0;
             prev = word, word = word->next) {
            if (word == best.word || after(*word) < 0 || (rival.word != nullptr && after(*word) >= after(*rival.word)) ||
                !overlap_along(*best.word, *word) || !follows(*word))
                continue;
            rival = {word, prev, idx};
        }
    }
    if (rival.word == nullptr)
        return best;
    const long nearest = after(*best.word);
    if (nearest >= 0 && nearest <= after(*rival.word) + rival.word->charLen + kDrawingSlack)
        return best;
    return rival;
}

// Moves the words that continue the line from the pool into it. size and
// base are those of the line's first word.
void gather_line(TextPool& pool, TextLine& line, double size, double base, std::span<const word_stack> stacks)
{
    const double window = (size <= kLargeFontSize ? kBaseWindow : kLargeBaseWindow) * size;
    const double minBase = base - window;
    const double maxBase = base + window;
    const bucket_range range = buckets_of(pool, minBase, maxBase);
    for (;;) {
        const TextWord& last = *line.lastWord;
        // The word may follow the line's last one: not too far back, not
        // drawn over it by another text.
        const auto may_follow = [&](const TextWord& word) {
            if (word.base < minBase || word.base > maxBase || word.cellId != last.cellId ||
                script_of_another_line(pool, *line.words, window, word))
                return false;
            const double gap = last.primaryDelta(&word);
            return marks_compatible(last, word, gap, size, stacks) && gap >= kMinWordGap * size &&
                   !drawn_over(last, word);
        };
        const auto close_enough = [&](const TextWord& word) { return last.primaryDelta(&word) < kMaxWordGap * size; };
        pool_place best;
        for (int idx = range.first; idx <= range.last; ++idx) {
            TextWord* prev = nullptr;
            for (TextWord* word = pool.getPool(idx); word != nullptr; prev = word, word = word->next) {
                if (!may_follow(*word))
                    continue;
                // This bucket's candidate; it counts when close enough.
                if (close_enough(*word) && (best.word == nullptr || word->primaryCmp(best.word) < 0))
                    best = {word, prev, idx};
                break;
            }
        }
        if (best.word == nullptr)
            return;
        best = same_drawing(pool, range, last, best,
                            [&](const TextWord& word) { return may_follow(word) && close_enough(word); });
        pool.removeWord(best.idx, best.prev, best.word);
        line.addWord(best.word);
    }
}

// ---- 4 reading order -------------------------------------------------------

void insert_in_reading_order(TextBlock& blk, TextLine* line)
{
    TextLine* prev = nullptr;
    TextLine* at = blk.lines;
    if (blk.curLine != nullptr && TextLine::cmpYX(line, blk.curLine) > 0) {
        prev = blk.curLine;
        at = prev->next;
    }
    while (at != nullptr && TextLine::cmpYX(line, at) > 0) {
        prev = at;
        at = at->next;
    }
    line->next = at;
    if (prev != nullptr)
        prev->next = line;
    else
        blk.lines = line;
    blk.curLine = line;
}

// The stop test of the block's page (a block of no page, a test's, is
// never stopped).
void check_stop_of(const TextBlock& blk)
{
    if (blk.page != nullptr)
        blk.page->context().check_stop();
}

void build_lines(TextBlock& blk, const UnicodeMap* uMap, TextArena& arena, const layout_profile& profile,
                 std::span<const word_stack> stacks)
{
    TextPool& pool = *blk.pool;
    int firstIdx = pool.minBaseIdx;
    for (;;) {
        check_stop_of(blk);
        const int idx = pool.startBucket(firstIdx);
        if (idx > pool.maxBaseIdx)
            return;
        TextWord* first = pool.getPool(idx);
        TextLine* line = arena.make<TextLine>(&blk, blk.rot, first->base);
        pool.removeWord(idx, nullptr, first);
        line->addWord(first);
        gather_line(pool, *line, first->fontSize, first->base, stacks);
        insert_in_reading_order(blk, line);
        line->coalesce(uMap, profile);
        blk.charCount += line->len;
        ++blk.nLines;
    }
}

// ---- 5 text columns --------------------------------------------------------

// Gap along the primary axis from line a to the following line b.
double line_gap(const TextLine& a, const TextLine& b)
{
    switch (a.rot) {
    case 0:
        return b.xMin - a.xMax;
    case 1:
        return b.yMin - a.yMax;
    case 2:
        return a.xMin - b.xMax;
    default:
        return a.yMin - b.yMax;
    }
}

// Line l starts before the middle of character k of line e.
bool starts_before_middle(const TextLine& l, const TextLine& e, int k)
{
    const auto at = static_cast<std::size_t>(k);
    const double middle = 0.5 * (e.edge[at] + e.edge[at + 1]);
    switch (e.rot) {
    case 0:
        return l.xMin < middle;
    case 1:
        return l.yMin < middle;
    case 2:
        return l.xMax > middle;
    default:
        return l.yMax > middle;
    }
}

// The column at which line l must start so as not to run into line e.
int column_after(const TextLine& l, const TextLine& e)
{
    if (line_gap(e, l) >= 0)
        return e.col[static_cast<std::size_t>(e.len)] + 1;
    int k = 0;
    while (k < e.len && !starts_before_middle(l, e, k))
        ++k;
    return e.col[static_cast<std::size_t>(k)];
}

void assign_text_columns(TextBlock& blk)
{
    std::vector<TextLine*> lines;
    lines.reserve(static_cast<std::size_t>(blk.nLines));
    for (TextLine* line = blk.lines; line != nullptr; line = line->next)
        lines.push_back(line);
    std::stable_sort(lines.begin(), lines.end(),
                     [](const TextLine* a, const TextLine* b) { return TextLine::cmpXY(a, b) < 0; });
    int nColumns = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        check_stop_of(blk);
        TextLine& line = *lines[i];
        int start = 0;
        for (std::size_t j = 0; j < i; ++j)
            start = std::max(start, column_after(line, *lines[j]));
        for (int& c : line.col)
            c += start;
        nColumns = std::max(nColumns, line.col[static_cast<std::size_t>(line.len)]);
    }
    blk.nColumns = nColumns;
}

// ---- line text ---------------------------------------------------------------

// The gap from which neighbouring words count as separated by a space.
double space_threshold(const TextWord& first, double maxWideSpace)
{
    const TextWord& second = *first.next;
    double minSpace = 0;
    if (first.len == 1 && second.len == 1 && second.next != nullptr) {
        // A line of single characters (letter-spaced text): the narrowest
        // gap between them tells the spacing. Two characters alone have
        // one gap, which tells nothing of it ("n =" is two words).
        minSpace = first.primaryDelta(&second);
        for (const TextWord* w0 = &second; w0->next != nullptr && minSpace > 0; w0 = w0->next) {
            const TextWord* w1 = w0->next;
            if (w1->len > 1)
                minSpace = 0;
            minSpace = std::min(minSpace, w0->primaryDelta(w1));
        }
    }
    const double tight = kTightSpace * first.fontSize;
    if (minSpace <= 0)
        return tight;
    // Glyphs that touch or nearly touch are one word whatever the
    // narrowest gap says: the threshold never falls below the tight one.
    return std::max(tight, std::min(kWideSpaceFactor * minSpace, maxWideSpace * first.fontSize));
}

bool run_changes(const TextWord& a, const TextWord& b)
{
    return a.font != b.font || std::fabs(a.fontSize - b.fontSize) >= kMaxMergeSizeDelta * a.fontSize ||
           a.bold != b.bold || a.italic != b.italic || a.colorR != b.colorR || a.colorG != b.colorG ||
           a.colorB != b.colorB;
}

// The gap from a to the next word b that makes a blank, the line's space
// threshold being `space`.
double blank_gap(const TextWord& a, const TextWord& b, double space)
{
    if (!run_changes(a, b))
        return space;
    const auto blank = [](const TextWord& w) {
        return (w.spaceWidth > 0 ? w.spaceWidth : kDefaultBlank) * w.fontSize;
    };
    return std::max(space, kRunChangeBlank * std::min(blank(a), blank(b)));
}

int encoded_length(const UnicodeMap* uMap, Unicode u)
{
    if (uMap == nullptr)
        return 0;
    if (uMap->isUnicode())
        return 1;
    char bytes[kMaxEncodedBytes];
    return uMap->mapUnicode(u, bytes, kMaxEncodedBytes);
}

}  // namespace

// ---- TextPool --------------------------------------------------------------

void TextPool::removeWord(int baseIdx, TextWord* prev, TextWord* word)
{
    if (prev != nullptr)
        prev->next = word->next;
    else
        setPool(baseIdx, word->next);
    word->next = nullptr;
    if (cursor == word)
        cursor = nullptr;
}

int TextPool::startBucket(int& firstIdx) const
{
    firstIdx = std::max(firstIdx, minBaseIdx);
    while (firstIdx <= maxBaseIdx && getPool(firstIdx) == nullptr)
        ++firstIdx;
    if (firstIdx > maxBaseIdx)
        return maxBaseIdx + 1;
    int best = firstIdx;
    const int last = std::min(maxBaseIdx, firstIdx + kStartBuckets - 1);
    for (int idx = firstIdx + 1; idx <= last; ++idx) {
        const TextWord* word = getPool(idx);
        if (word != nullptr && word->primaryCmp(getPool(best)) < 0)
            best = idx;
    }
    return best;
}

// ---- TextLine ----------------------------------------------------------------

double baseline_rise(int rot, double from, double to)
{
    return rot == 1 || rot == 2 ? to - from : from - to;
}

void TextLine::addWord(TextWord* word)
{
    TextWord* prev = lastWord;
    word->next = nullptr;
    if (prev == nullptr) {
        words = word;
        cellId = word->cellId;
    } else {
        // A lone digit or letter sits wherever its face puts it: a longer
        // word tells the line's baseline better.
        if (prev == words && prev->len == 1 && word->len > 1)
            base = word->base;
        prev->next = word;
    }
    lastWord = word;
    if (groupMark == 0)
        groupMark = word->groupMark;
    if (word->groupMark == 0)
        word->groupMark = groupMark;

    if (prev == nullptr) {
        xMin = word->xMin;
        xMax = word->xMax;
        yMin = word->yMin;
        yMax = word->yMax;
        return;
    }

    // Raised or lowered against the word before it: the smaller of the two
    // by the distance of their baselines, the way the text stands (where
    // its glyphs point up: rotation 0 up the page, 1 to its right, 2 down
    // it, 3 to its left). The tops of two sizes tell nothing: a script
    // raised by less than the difference of their ascents reaches less
    // high than its larger neighbour.
    const double rise = baseline_rise(rot, prev->base, word->base);
    const double shift = std::fabs(rise);
    if (prev->supOffset == 0 && prev->subOffset == 0 && shift > kMinScriptShift &&
        shift < std::min(word->fontSize, prev->fontSize)) {
        if (word->fontSize < prev->fontSize)
            (rise > 0 ? word->supOffset : word->subOffset) = shift;
        else if (prev->fontSize < word->fontSize)
            (rise > 0 ? prev->subOffset : prev->supOffset) = shift;
    }
    xMin = std::min(xMin, word->xMin);
    xMax = std::max(xMax, word->xMax);
    yMin = std::min(yMin, word->yMin);
    yMax = std::max(yMax, word->yMax);
}

void TextLine::coalesce(const UnicodeMap* uMap, const layout_profile& profile)
{
    // Spaces and merges.
    if (words != nullptr && words->next != nullptr) {
        const double space = space_threshold(*words, profile.maxWideSpace);
        const double maxSizeDelta = kMaxMergeSizeDelta * words->fontSize;
        TextWord* w0 = words;
        TextWord* w1 = w0->next;
        while (w1 != nullptr) {
            const double gap = w0->primaryDelta(w1);
            if (gap >= blank_gap(*w0, *w1, space)) {
                w0->spaceAfter = true;
                w0 = w1;
            } else if (gap < space && w0->font == w1->font &&
                       std::fabs(w0->fontSize - w1->fontSize) < maxSizeDelta &&
                       w0->charPos + w0->charLen == w1->charPos) {
                // w1 leaves the chain; its characters live on in w0.
                w0->merge(*w1, profile.mergeTakesStyle);
                w0->next = w1->next;
                if (lastWord == w1)
                    lastWord = w0;
            } else {
                w0 = w1;
            }
            w1 = w0->next;
        }
    }

    // Right-to-left words read from their last character drawn, and a run
    // of them from its last word drawn (pdf_bidi.h).
    std::vector<TextWord*> drawn;
    bool rightToLeft = false;
    for (TextWord* word = words; word != nullptr; word = word->next) {
        if (!word->readingOrder) {
            word->readingOrder = true;
            to_reading_order(word->text.data(), static_cast<std::size_t>(word->len));
        }
        drawn.push_back(word);
        rightToLeft = rightToLeft || bidi_kind_of(word->text.data(), static_cast<std::size_t>(word->len)) == bidi_kind::rtl;
    }

    // Text and edges: a space after every word followed by one, at the
    // word's far edge.
    text.clear();
    edge.clear();
    if (rightToLeft) {
        std::vector<bidi_kind> kinds;
        std::vector<bool> blanks;
        for (const TextWord* word : drawn) {
            kinds.push_back(bidi_kind_of(word->text.data(), static_cast<std::size_t>(word->len)));
            blanks.push_back(word->spaceAfter);
        }
        for (const reading_step& step : reading_steps(kinds, blanks)) {
            const TextWord* word = drawn[step.word];
            if (step.blank_before) {
                text.push_back(0x20);
                edge.push_back(word->edge[0]);
            }
            const auto n = static_cast<std::ptrdiff_t>(word->len);
            text.insert(text.end(), word->text.begin(), word->text.begin() + n);
            edge.insert(edge.end(), word->edge.begin(), word->edge.begin() + n);
        }
    }
    for (const TextWord* word = rightToLeft ? nullptr : words; word != nullptr; word = word->next) {
        const auto n = static_cast<std::size_t>(word->len);
        text.insert(text.end(), word->text.begin(), word->text.begin() + static_cast<std::ptrdiff_t>(n));
        edge.insert(edge.end(), word->edge.begin(), word->edge.begin() + static_cast<std::ptrdiff_t>(n));
        if (word->spaceAfter) {
            text.push_back(0x20);
            edge.push_back(word->edge[n]);
        }
    }
    edge.push_back(lastWord != nullptr ? lastWord->edge[static_cast<std::size_t>(lastWord->len)] : 0.0);
    len = static_cast<int>(text.size());

    // Columns of the output encoding.
    col.assign(text.size() + 1, 0);
    int converted = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        col[i] = converted;
        converted += encoded_length(uMap, text[i]);
    }
    col[text.size()] = converted;
    convertedLen = converted;
    hyphenated = len > 0 && text.back() == '-';
}

double TextLine::getAvgFontSize() const
{
    double weighted = 0;
    int chars = 0;
    for (const TextWord* word = words; word != nullptr; word = word->next) {
        chars += word->len;
        if (word->fontSize > 0)
            weighted += word->fontSize * word->len;
    }
    return chars > 0 ? weighted / chars : 0;
}

int TextLine::primaryCmp(const TextLine* line) const
{
    if (rot != line->rot)
        return rot == 1 || rot == 3 ? sign_of(yMin - line->yMin) : sign_of(xMin - line->xMin);
    switch (rot) {
    case 0:
        return sign_of(xMin - line->xMin);
    case 1:
        return sign_of(yMin - line->yMin);
    case 2:
        return sign_of(line->xMax - xMax);
    default:
        return sign_of(line->yMax - yMax);
    }
}

int TextLine::secondaryCmp(const TextLine* line) const
{
    if (rot == 1 || rot == 3) {
        if (interval_overlap(line->xMin, line->xMax, xMin, xMax) > kRotatedRowOverlap)
            return 0;
        return sign_of(line->base - base);
    }
    const double sa = getAvgFontSize();
    const double sb = line->getAvgFontSize();
    const double larger = std::max(sa, sb);
    const double ratio = larger > 0 ? std::min(sa, sb) / larger : 1;
    const bool longFirstWord = line->words != nullptr && line->words->len > 1;
    double size = sb > sa && longFirstWord ? sb : sa;
    if (size == 0)
        size = kDefaultRowSize;

    const double overlap = interval_overlap(yMin, yMax, line->yMin, line->yMax);
    if ((ratio >= kSimilarSizeRatio && overlap > kRowOverlap) || (ratio < kSimilarSizeRatio && overlap > kMixedRowOverlap))
        return 0;
    if (ratio > kCloseSizeRatio && std::fabs(base - line->base) < kRowBaseDelta * size)
        return 0;
    return sign_of(base - line->base);
}

int TextLine::cmpXY(const TextLine* a, const TextLine* b)
{
    const int cmp = a->primaryCmp(b);
    return cmp != 0 ? cmp : a->secondaryCmp(b);
}

int TextLine::cmpYX(const TextLine* a, const TextLine* b)
{
    const int cmp = a->secondaryCmp(b);
    return cmp != 0 ? cmp : a->primaryCmp(b);
}

int TextLine::cmpCellYX(const TextLine* a, const TextLine* b)
{
    // Orders by table, then by cell (the identifier less its table
    // number); a line a ruled table took keeps its place through the
    // absolute value, which is wider than int for the most negative one.
    auto cell_key = [](int id) {
        const long long magnitude = std::llabs(static_cast<long long>(id));
        return magnitude - magnitude / cell_id::kFactor;
    };
    const long long ka = cell_key(a->cellId);
    const long long kb = cell_key(b->cellId);
    if (ka != kb)
        return ka < kb ? -1 : 1;
    return cmpYX(a, b);
}

// ---- TextBlock -----------------------------------------------------------------

void TextBlock::addWord(TextWord* word)
{
    pool->addWord(word);
    if (xMin > xMax) {
        xMin = word->xMin;
        xMax = word->xMax;
        yMin = word->yMin;
        yMax = word->yMax;
    } else {
        xMin = std::min(xMin, word->xMin);
        xMax = std::max(xMax, word->xMax);
        yMin = std::min(yMin, word->yMin);
        yMax = std::max(yMax, word->yMax);
    }
}

void TextBlock::coalesce(const UnicodeMap* uMap, TextArena& arena, const layout_profile& profile,
                         std::span<const word_stack> stacks)
{
    drop_duplicates(*pool);
    spread_marks_across_gaps(*pool, profile.markJoinGap);
    build_lines(*this, uMap, arena, profile, stacks);
    assign_text_columns(*this);
}

}  // namespace pdfr
