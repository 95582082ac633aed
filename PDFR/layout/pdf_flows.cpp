// Page layout: the collected words of a page become blocks of lines, and
// the blocks flows in reading order (TextPage::coalesce).
//
//   1 cells, stacks  (only with the ruling-line processor's tables) every
//                    word learns its ruled cell, pieces of one word drawn
//                    across a cell's edge the cell holding most of it; in
//                    a pool of more than 3
//                    words, words whose left edges agree within 0.1 point
//                    form stacks, and each stack that is a table column
//                    gets a mark of its own:
//
//                        | 12.50          stack: 4 or more words, or words
//                        | 7.00           whose right edges agree too; a
//                        | 103.25         gap of more than 4 x size starts
//                        | 8.10           a new stack while one is short
//
//   2 blocks         per rotation, the first word along the primary axis
//                    among four baseline buckets starts a block; words join
//                    it round by round:
//                      lines above and below    base within 1.5 x size,
//                                               overlapping the block, the
//                                               same size (5 %)
//                      words of its lines       base within 0.7 x size,
//                                               within 0.3 x size beside it
//                                               (a blank and a half for a
//                                               word of a stack it holds)
//                      words just before/after  when nothing else joined:
//                                               within 1 x size of its near
//                                               or far edge, in 1 to 3 rows
//                    then the block builds its lines (pdf_lines.cpp); the
//                    rotation holding the most characters becomes the
//                    page's primary rotation
//   3 direction      left-to-right letters against right-to-left ones
//   4 columns        blocks sorted along the primary axis number their text
//                    columns after the blocks before them
//   5 block array    blocks in reading order of rows (cmpYXPrimaryRot); each
//                    block's free primary range shrinks by its neighbours on
//                    the same row
//   6 flows          the first block of the top row opens a flow; the block
//                    nearest below within 2.5 x size that lies within the
//                    free range follows it, with no larger text, again and
//                    again (a stack lets a flow go back up to a wider block)
//
// Blocks, lines and flows are made in the page's arena; the result (flows,
// block array, primary rotation and direction) is the page's layout().
// Positions are points of the 72-dpi device space; "size" is a word's font
// size. Rotations 1 to 3 mirror rotation 0 along their primary axis.
#include "pdf_bidi.h"
#include "pdf_flows.h"
#include "pdf_ulin.h"

#include <poppler/GlobalParams.h>

#include <algorithm>
#include <array>
#include <climits>
#include <map>
#include <cmath>
#include <memory>
#include <iterator>
#include <numeric>
#include <string_view>
#include <utility>
#include <vector>

namespace pdfr {

namespace {

// Stacks (table columns): edges agreeing within kStackAlign points; a
// baseline gap of more than kStackMaxBaseGap x size starts a new stack
// while the stack holds fewer than kFullStack words; a pool needs more than
// kMinStackPoolWords words for any stack.
constexpr double kStackAlign = 0.1;
constexpr double kStackMaxBaseGap = 4;
constexpr std::size_t kFullStack = 4;
constexpr std::size_t kMinStackPoolWords = 3;

// Pieces of one word: closer than this (x the smaller size) along the
// line, baselines within kWholeWordBaseShift points.
constexpr double kWholeWordGap = 0.1;
constexpr double kWholeWordBaseShift = 0.5;

// Block growth, x the size of the block's first word.
constexpr double kLineSpace = 1.5;           // baselines of lines above and below
constexpr double kIntraLineSpace = 0.7;      // baselines of the block's own lines
constexpr double kColSpace1 = 0.3;           // words of its lines beside the block
constexpr double kColSpace2 = 1.0;           // words just before or after it
constexpr double kLineSizeDelta = 0.05;      // size difference of lines above and below
constexpr double kSameLineSizeDelta = 0.6;   // ... of words on its lines
constexpr double kSideSizeDelta = 0.2;       // ... of words before or after it
constexpr std::size_t kMaxSideRows = 3;      // rows that may add a word before or after

// A block after another one in the primary direction starts this many text
// columns past its last.
constexpr int kBlockColumnGap = 3;

// A flow goes on to a block at most this far below (x size of the first
// word of the block above).
constexpr double kBlockSpace = 2.5;

int sign_of(double difference)
{
    return difference < 0 ? -1 : (difference > 0 ? 1 : 0);
}

// Ranges of the words between baselines lo and hi.
struct bucket_range {
    int first;
    int last;
};

bucket_range buckets_of(const TextPool& pool, double lo, double hi)
{
    return {std::max(pool.minBaseIdx, TextPool::getBaseIdx(lo)), std::min(pool.maxBaseIdx, TextPool::getBaseIdx(hi))};
}

// ---- 1 cells, stacks -------------------------------------------------------

// Left edges within kStackAlign: upper first; else the left edge decides.
// Not a strict weak order: stable_sort only.
bool before_by_left_edge(const TextWord* a, const TextWord* b)
{
    if (std::fabs(a->xMin - b->xMin) < kStackAlign)
        return a->yMin < b->yMin;
    return a->xMin < b->xMin;
}

bool aligned(double a, double b)
{
    return std::fabs(a - b) < kStackAlign;
}

// Marks the stacks of one run of left-aligned words (sorted); mark is the
// next mark to give.
void mark_run(const std::vector<TextWord*>& words, std::size_t begin, std::size_t end, int& mark)
{
    const double size = words[begin]->fontSize > 0 ? words[begin]->fontSize : 0;
    std::size_t stack = begin;
    for (std::size_t i = begin + 1; i < end; ++i) {
        const bool far = std::fabs(words[i]->base - words[i - 1]->base) > kStackMaxBaseGap * size;
        // A short stack is left behind, unmarked.
        if (far && !aligned(words[i]->xMax, words[stack]->xMax) && i - stack < kFullStack)
            stack = i;
    }
    const std::size_t count = end - stack;
    const bool rightAligned = count > 1 && aligned(words[end - 1]->xMax, words[stack]->xMax);
    if (count >= kFullStack || rightAligned) {
        for (std::size_t i = stack; i < end; ++i)
            words[i]->groupMark = mark;
        ++mark;
    }
}

// One mark per column for numbers set flush right or centred: numbers of
// one such column but of different widths line up by their left edges
// only in groups ("12.5" with "20.0", "100.0" with "300.5"), and each
// group got a mark of its own. Where kFullStack marked numbers or more
// share a right edge, or a centre, their marks become one, and the numbers
// without a mark on that edge take it, so the column's lines are not
// refused by each other's marks:
//
//        7            mark a        one right edge: a, b and c
//     12.5            mark b        become one mark
//    100.0            mark c
//        0            mark a
//
// Only numbers: the last words of the lines of a justified paragraph share
// a right edge too, and a mark of their own would cut them off their lines.
// A word of digits, with the signs, separators and brackets numbers are
// written with.
bool is_number_word(const TextWord* word)
{
    constexpr std::u32string_view kNumberSigns = U".,-+%()$\u2212";
    bool digit = false;
    for (int i = 0; i < word->len; ++i) {
        const Unicode u = word->text[static_cast<std::size_t>(i)];
        if (u >= '0' && u <= '9')
            digit = true;
        else if (kNumberSigns.find(static_cast<char32_t>(u)) == std::u32string_view::npos)
            return false;
    }
    return digit;
}

void unite_marks(std::vector<TextWord*>& words, int marks)
{
    std::vector<int> root(static_cast<std::size_t>(marks));
    std::iota(root.begin(), root.end(), 0);
    const auto find = [&root](int m) {
        while (root[static_cast<std::size_t>(m)] != m)
            m = root[static_cast<std::size_t>(m)] = root[static_cast<std::size_t>(root[static_cast<std::size_t>(m)])];
        return m;
    };
    std::vector<TextWord*> numbers;
    std::copy_if(words.begin(), words.end(), std::back_inserter(numbers), is_number_word);
    const auto unite_by = [&](double (*edge)(const TextWord*)) {
        std::vector<TextWord*> sorted(numbers);
        std::stable_sort(sorted.begin(), sorted.end(),
                         [edge](const TextWord* a, const TextWord* b) { return edge(a) < edge(b); });
        std::size_t begin = 0;
        while (begin < sorted.size()) {
            std::size_t end = begin + 1;
            while (end < sorted.size() && aligned(edge(sorted[end]), edge(sorted[begin])))
                ++end;
            std::vector<TextWord*> marked;
            for (std::size_t i = begin; i < end; ++i)
                if (sorted[i]->groupMark != 0)
                    marked.push_back(sorted[i]);
            if (marked.size() >= kFullStack) {
                const int first = find(marked.front()->groupMark);
                for (const TextWord* word : marked)
                    root[static_cast<std::size_t>(find(word->groupMark))] = first;
                for (std::size_t i = begin; i < end; ++i)
                    if (sorted[i]->groupMark == 0)
                        sorted[i]->groupMark = first;
            }
            begin = end;
        }
    };
    unite_by([](const TextWord* w) { return w->xMax; });
    unite_by([](const TextWord* w) { return (w->xMin + w->xMax) / 2; });
    for (TextWord* word : words)
        if (word->groupMark != 0)
            word->groupMark = find(word->groupMark);
}

// Two stacks one blank apart in every row they share are one text, not
// two columns: a fixed-pitch table's "40 years" of every row. Where each
// word of a stack is followed on its baseline (within kSameRowBase points)
// by a word of one other stack, at most kOneBlankGap of the word's blanks
// after it, in kFullStack rows or more and never further off, the second
// stack takes the first one's mark. A word of no stack one blank after a
// word of a stack carries that stack on, as the line builder will give it
// the line's mark. A stack of fewer words joins when every one of its
// words follows that way: in running text set flush left, lines that
// begin with the same words put the next word at the same place ("normal
// procedure." twenty lines apart), a stack of two by its agreeing edges,
// and words of one line land where words of others start, which must not
// cut those lines in two. Marks taken so pass on: the third word of a
// repeated phrase follows the second. A gap wider than that in any row is
// a column boundary. Only words with letters follow this way: two numbers
// stay apart whatever the gap (columns of amounts of one width, or a
// thousands group, which the line builder knows), and so do a label and
// the dot leaders after it.
constexpr double kSameRowBase = 0.5;
constexpr double kOneBlankGap = 1.5;
// A line set justified spreads its words wider than a blank: a mark is
// carried along a line's words, and a stack of fewer than kFullStack words
// follows, across gaps up to this many blanks.
constexpr double kJustifiedGap = 2.0;
constexpr double kDefaultStackBlank = 0.25;  // x size: a blank where the face gives none

bool has_letter(const TextWord* word)
{
    for (int i = 0; i < word->len; ++i) {
        const Unicode u = word->text[static_cast<std::size_t>(i)];
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= 0xC0 && u != 0xD7 && u != 0xF7 && u < 0x2000))
            return true;
    }
    return false;
}

void join_stacks_a_blank_apart(std::vector<TextWord*>& words)
{
    // The words row by row (baselines within kSameRowBase of the row's
    // first), each row left to right.
    std::vector<TextWord*> rows(words);
    std::stable_sort(rows.begin(), rows.end(), [](const TextWord* a, const TextWord* b) { return a->base < b->base; });
    for (auto row = rows.begin(); row != rows.end();) {
        auto end = row;
        while (end != rows.end() && (*end)->base - (*row)->base <= kSameRowBase)
            ++end;
        std::stable_sort(row, end, [](const TextWord* a, const TextWord* b) { return a->xMin < b->xMin; });
        row = end;
    }
    struct pair_rows {
        std::size_t close = 0;  // rows one blank apart
        bool wide = false;      // a row further apart
    };
    // A word of no stack one blank after a word of a line carries that
    // word's mark on, as the line builder will give it the line's mark.
    const auto blanksAfter = [](const TextWord& a, const TextWord& b, double blanks) {
        const double blank = (a.spaceWidth > 0 ? a.spaceWidth : kDefaultStackBlank) * a.fontSize;
        return b.xMin - a.xMax <= blanks * blank;
    };
    const auto oneBlankAfter = [&](const TextWord& a, const TextWord& b) { return blanksAfter(a, b, kOneBlankGap); };
    const auto carriedOn = [&](const TextWord& a, const TextWord& b) {
        return has_letter(&a) && has_letter(&b) ? blanksAfter(a, b, kJustifiedGap) : oneBlankAfter(a, b);
    };
    std::map<int, std::size_t> stackWords;
    for (const TextWord* word : words)
        if (word->groupMark != 0)
            ++stackWords[word->groupMark];
    std::map<std::pair<int, int>, pair_rows> pairs;
    int carried = rows.empty() ? 0 : rows.front()->groupMark;
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
        const TextWord& a = *rows[i];
        const TextWord& b = *rows[i + 1];
        const bool sameRow = std::fabs(a.base - b.base) <= kSameRowBase;
        const int markOfA = carried;
        carried = b.groupMark != 0 || !sameRow || !carriedOn(a, b) ? b.groupMark : markOfA;
        if (markOfA == 0 || b.groupMark == 0 || markOfA == b.groupMark || a.cellId != b.cellId || !sameRow)
            continue;
        pair_rows& pair = pairs[{markOfA, b.groupMark}];
        const bool shortStack = stackWords[b.groupMark] < kFullStack;
        if ((shortStack ? carriedOn(a, b) : oneBlankAfter(a, b)) && has_letter(&b))
            ++pair.close;
        else
            pair.wide = true;
    }
    // A mark follows its chain to the stack that joins no other; a join
    // that would close a loop is not made.
    std::map<int, int> joined;  // the second stack's mark: the first one's
    const auto resolve = [&joined](int mark) {
        for (auto it = joined.find(mark); it != joined.end(); it = joined.find(mark))
            mark = it->second;
        return mark;
    };
    for (const auto& [marks, pair] : pairs) {
        const std::size_t needed = std::min(kFullStack, stackWords[marks.second]);
        if (!pair.wide && pair.close >= needed && joined.count(marks.second) == 0 &&
            resolve(marks.first) != marks.second)
            joined.emplace(marks.second, marks.first);
    }
    if (joined.empty())
        return;
    std::map<int, int> resolved;
    for (const auto& entry : joined)
        resolved.emplace(entry.first, resolve(entry.first));
    for (TextWord* word : words) {
        const auto it = resolved.find(word->groupMark);
        if (it != resolved.end())
            word->groupMark = it->second;
    }
}

void mark_stacks(std::vector<TextWord*>& words)
{
    std::stable_sort(words.begin(), words.end(), before_by_left_edge);
    int mark = 1;
    std::size_t begin = 0;
    while (begin < words.size()) {
        std::size_t end = begin + 1;
        while (end < words.size() && aligned(words[end]->xMin, words[begin]->xMin))
            ++end;
        mark_run(words, begin, end, mark);
        begin = end;
    }
    unite_marks(words, mark);
    join_stacks_a_blank_apart(words);
}

// The extent of a word along its rotation's primary axis.
double primary_width(const TextWord& word)
{
    return word.rot == 0 || word.rot == 2 ? word.xMax - word.xMin : word.yMax - word.yMin;
}

// A word drawn in pieces (a string per glyph or per syllable) may cross
// the edge a grid gives a cell that spans columns: the pieces that touch
// (closer than kWholeWordGap x size, on one baseline) are one word and all
// take the cell that holds most of their width, so no edge cuts the word.
// Where a rule is drawn between two pieces they stay in their cells: that
// is text of two cells that happens to touch.
void keep_words_whole(TextPool& pool, const pdf_uline_processor& processor)
{
    for (int idx = pool.minBaseIdx; idx <= pool.maxBaseIdx; ++idx) {
        TextWord* first = pool.getPool(idx);
        while (first != nullptr) {
            TextWord* last = first;
            bool mixed = false;
            while (last->next != nullptr) {
                const TextWord& next = *last->next;
                const double size = std::min(last->fontSize, next.fontSize);
                if (!(last->primaryDelta(&next) < kWholeWordGap * size) ||
                    std::fabs(next.base - last->base) > kWholeWordBaseShift)
                    break;
                // Text of two cells that touches across a rule drawn
                // between them (the first overflowing its cell) is two
                // cells' text, not one word.
                if (next.cellId != last->cellId &&
                    (next.rot != 0 || processor.upright_rule_within(last->xMin, next.xMin,
                                                                    std::min(last->yMin, next.yMin),
                                                                    std::max(last->yMax, next.yMax))))
                    break;
                mixed = mixed || next.cellId != first->cellId;
                last = last->next;
            }
            if (mixed) {
                std::map<int, double> width_in_cell;
                for (TextWord* w = first;; w = w->next) {
                    width_in_cell[w->cellId] += primary_width(*w);
                    if (w == last)
                        break;
                }
                int cell = first->cellId;
                double widest = -1;
                for (const auto& [id, width] : width_in_cell)
                    if (width > widest) {
                        widest = width;
                        cell = id;
                    }
                for (TextWord* w = first;; w = w->next) {
                    w->cellId = cell;
                    if (w == last)
                        break;
                }
            }
            first = last->next;
        }
    }
}

// kFullStack of the words or more have their centre within kStackAlign of
// one word's centre.
bool shares_a_centre(const std::vector<const TextWord*>& words)
{
    std::vector<double> centres;
    centres.reserve(words.size());
    for (const TextWord* word : words)
        centres.push_back((word->xMin + word->xMax) / 2);
    std::sort(centres.begin(), centres.end());
    std::size_t low = 0;
    std::size_t high = 0;
    for (const double centre : centres) {
        while (centres[low] <= centre - kStackAlign)
            ++low;
        while (high < centres.size() && centres[high] < centre + kStackAlign)
            ++high;
        if (high - low >= kFullStack)
            return true;
    }
    return false;
}

// The columns of numbers among the stacks, as the line builder sees
// them: stacks of kFullStack numbers or more (the first words of a
// paragraph's lines, or the lines after a bullet, stack too, but are no
// table's column). An edge is the column's when kFullStack of its words
// share it (not the ragged right edge of numbers set flush left); a
// column whose numbers share neither edge is one when kFullStack of them
// share their centre (numbers centred under their head).
std::vector<word_stack> number_columns(const std::vector<TextWord*>& words)
{
    std::map<int, std::vector<const TextWord*>> by_mark;
    for (const TextWord* word : words)
        if (word->groupMark != 0)
            by_mark[word->groupMark].push_back(word);
    std::vector<word_stack> stacks;
    for (const auto& [mark, members] : by_mark) {
        if (static_cast<std::size_t>(std::count_if(members.begin(), members.end(), is_number_word)) < kFullStack)
            continue;
        word_stack s{.xMin = members.front()->xMin, .xMax = members.front()->xMax, .top = members.front()->base};
        for (const TextWord* word : members) {
            s.xMin = std::min(s.xMin, word->xMin);
            s.xMax = std::max(s.xMax, word->xMax);
            s.top = std::min(s.top, word->base);
        }
        const auto on_left = std::count_if(members.begin(), members.end(),
                                           [&](const TextWord* w) { return aligned(w->xMin, s.xMin); });
        const auto on_right = std::count_if(members.begin(), members.end(),
                                            [&](const TextWord* w) { return aligned(w->xMax, s.xMax); });
        s.leftEdge = static_cast<std::size_t>(on_left) >= kFullStack;
        s.rightEdge = static_cast<std::size_t>(on_right) >= kFullStack;
        if (s.leftEdge || s.rightEdge || shares_a_centre(members))
            stacks.push_back(s);
    }
    return stacks;
}

// Marks the cells and stacks of each pool's words; returns the columns of
// numbers of the horizontal words (rotation 0).
std::vector<word_stack> mark_cells_and_stacks(const std::array<std::unique_ptr<TextPool>, 4>& pools,
                                              const pdf_uline_processor& processor, const page_context& context)
{
    std::vector<word_stack> stacks;
    for (std::size_t rot = 0; rot < pools.size(); ++rot) {
        TextPool& pool = *pools[rot];
        std::vector<TextWord*> words;
        for (int idx = pool.minBaseIdx; idx <= pool.maxBaseIdx; ++idx) {
            for (TextWord* word = pool.getPool(idx); word != nullptr; word = word->next) {
                context.check_stop();
                word->cellId = processor.process_is_inCell(word->xMin, word->xMax, word->yMin, word->yMax);
                words.push_back(word);
            }
        }
        keep_words_whole(pool, processor);
        if (words.size() > kMinStackPoolWords) {
            mark_stacks(words);
            if (rot == 0)
                stacks = number_columns(words);
        }
    }
    return stacks;
}

// ---- 2 blocks --------------------------------------------------------------

// The block being grown and its baseline range; sizes in points.
struct block_growth {
    TextBlock& blk;
    TextPool& pool;
    double size;
    double minBase;
    double maxBase;
    std::vector<int> marks{};  // the stack marks of the block's words

    bool similar(const TextWord& word, double factor) const
    {
        return std::fabs(word.fontSize - size) < factor * size;
    }
    bool holds_mark(int mark) const
    {
        return mark != 0 && std::find(marks.begin(), marks.end(), mark) != marks.end();
    }
    void note_mark(int mark)
    {
        if (mark != 0 && !holds_mark(mark))
            marks.push_back(mark);
    }
    void take(int idx, TextWord* prev, TextWord* word)
    {
        pool.removeWord(idx, prev, word);
        blk.addWord(word);
        note_mark(word->groupMark);
    }
};

// The word overlaps the block, widened by margin on both sides, along the
// primary axis.
bool overlaps_primary(const TextBlock& blk, const TextWord& word, double margin)
{
    if (blk.rot == 0 || blk.rot == 2)
        return word.xMin < blk.xMax + margin && word.xMax > blk.xMin - margin;
    return word.yMin < blk.yMax + margin && word.yMax > blk.yMin - margin;
}

// A pool bucket is sorted along the primary axis (TextWord::primaryCmp):
// once a word starts past the block's far edge widened by margin, so does
// every word after it in the bucket, and none of them overlaps the block.
bool starts_past(const TextBlock& blk, const TextWord& word, double margin)
{
    switch (blk.rot) {
    case 0:
        return !(word.xMin < blk.xMax + margin);
    case 1:
        return !(word.yMin < blk.yMax + margin);
    case 2:
        return !(word.xMax > blk.xMin - margin);
    default:
        return !(word.yMax > blk.yMin - margin);
    }
}

// Lines above (direction -1) or below (+1) the block's baseline range.
bool take_adjacent_lines(block_growth& g, int direction)
{
    const double lineSpace = kLineSpace * g.size;
    const double from = direction < 0 ? g.minBase : g.maxBase;
    const double to = from + direction * lineSpace;
    const bucket_range range = direction < 0 ? buckets_of(g.pool, to, from) : buckets_of(g.pool, from, to);
    bool taken = false;
    double reached = from;
    // Outwards from the block.
    for (int step = 0; step <= range.last - range.first; ++step) {
        const int idx = direction < 0 ? range.last - step : range.first + step;
        TextWord* prev = nullptr;
        TextWord* word = g.pool.getPool(idx);
        while (word != nullptr && !starts_past(g.blk, *word, 0)) {
            TextWord* next = word->next;
            const bool inRange = direction < 0 ? word->base < from && word->base >= to : word->base > from && word->base <= to;
            if (inRange && overlaps_primary(g.blk, *word, 0) && g.similar(*word, kLineSizeDelta)) {
                g.take(idx, prev, word);
                reached = word->base;
                taken = true;
            } else {
                prev = word;
            }
            word = next;
        }
    }
    (direction < 0 ? g.minBase : g.maxBase) = reached;
    return taken;
}

// Words on the block's own lines, close beside it. A word of a stack the
// block holds (two stacks one blank apart in every row took one mark) is
// close within a blank and a half of its face: a fixed-pitch blank is
// twice kColSpace1, and "40 boxes" of such a table would be two blocks.
//
//     40 boxes          "40" starts the block; "boxes", 0.6 x size
//     41 boxes          after it, shares the mark of "40"
//
// kStackScanReach (x size) bounds that reach for the scan of a bucket: a
// blank and a half of a blank one em wide.
constexpr double kStackScanReach = kOneBlankGap;

double same_line_reach(const block_growth& g, const TextWord& word)
{
    const double close = kColSpace1 * g.size;
    if (!g.holds_mark(word.groupMark))
        return close;
    const double blank = (word.spaceWidth > 0 ? word.spaceWidth : kDefaultStackBlank) * word.fontSize;
    return std::min(std::max(close, kOneBlankGap * blank), kStackScanReach * g.size);
}

bool take_same_lines(block_growth& g)
{
    const double lo = g.minBase - kIntraLineSpace * g.size;
    const double hi = g.maxBase + kIntraLineSpace * g.size;
    const double scan = std::max(kColSpace1, g.marks.empty() ? 0.0 : kStackScanReach) * g.size;
    const bucket_range range = buckets_of(g.pool, lo, hi);
    bool taken = false;
    for (int idx = range.first; idx <= range.last; ++idx) {
        TextWord* prev = nullptr;
        TextWord* word = g.pool.getPool(idx);
        while (word != nullptr && !starts_past(g.blk, *word, scan)) {
            TextWord* next = word->next;
            if (word->base >= lo && word->base <= hi && overlaps_primary(g.blk, *word, same_line_reach(g, *word)) &&
                g.similar(*word, kSameLineSizeDelta)) {
                g.take(idx, prev, word);
                taken = true;
            } else {
                prev = word;
            }
            word = next;
        }
    }
    return taken;
}

// The word lies just before the block (before = true) or just after it
// along the primary axis.
bool lies_beside(const TextBlock& blk, const TextWord& word, bool before, double reach)
{
    // Rotations 0 and 1 read towards larger coordinates, 2 and 3 towards
    // smaller ones.
    const bool forward = blk.rot == 0 || blk.rot == 1;
    const bool horizontal = blk.rot == 0 || blk.rot == 2;
    const double lo = horizontal ? blk.xMin : blk.yMin;
    const double hi = horizontal ? blk.xMax : blk.yMax;
    const double wordLo = horizontal ? word.xMin : word.yMin;
    const double wordHi = horizontal ? word.xMax : word.yMax;
    if (before == forward)  // on the low side
        return wordHi <= lo && wordHi > lo - reach;
    return wordLo >= hi && wordLo < hi + reach;
}

// Words just before or after the block: taken only when they lie in 1 to
// kMaxSideRows buckets, the first of each bucket.
bool take_side_words(block_growth& g, bool before)
{
    const double lo = g.minBase - kIntraLineSpace * g.size;
    const double hi = g.maxBase + kIntraLineSpace * g.size;
    const bucket_range range = buckets_of(g.pool, lo, hi);
    struct found_word {
        int idx;
        TextWord* prev;
        TextWord* word;
    };
    std::vector<found_word> found;
    for (int idx = range.first; idx <= range.last && found.size() <= kMaxSideRows; ++idx) {
        TextWord* prev = nullptr;
        for (TextWord* word = g.pool.getPool(idx); word != nullptr; prev = word, word = word->next) {
            if (word->base >= lo && word->base <= hi && g.similar(*word, kSideSizeDelta) &&
                lies_beside(g.blk, *word, before, kColSpace2 * g.size)) {
                found.push_back({idx, prev, word});
                break;
            }
        }
    }
    if (found.empty() || found.size() > kMaxSideRows)
        return false;
    for (const found_word& f : found) {
        g.take(f.idx, f.prev, f.word);
        g.minBase = std::min(g.minBase, f.word->base);
        g.maxBase = std::max(g.maxBase, f.word->base);
    }
    return true;
}

void grow_block(block_growth& g)
{
    bool taken = false;
    do {
        taken = take_adjacent_lines(g, -1);
        taken = take_adjacent_lines(g, +1) || taken;
        taken = take_same_lines(g) || taken;
        if (!taken) {
            taken = take_side_words(g, true);
            taken = take_side_words(g, false) || taken;
        }
    } while (taken);
}

// What the block building works on: the page the blocks belong to, its
// pools and its arena; primaryRot follows the blocks as they are made.
struct block_building {
    TextPage& page;
    const std::array<std::unique_ptr<TextPool>, 4>& pools;
    TextArena& arena;
    int& primaryRot;
    std::span<const word_stack> stacks;  // the columns of numbers of the horizontal words
};

void build_blocks(const block_building& b, const UnicodeMap* uMap, std::vector<TextBlock*>& blocks)
{
    std::array<int, 4> chars{};
    for (int rot = 0; rot < 4; ++rot) {
        TextPool& pool = *b.pools[static_cast<std::size_t>(rot)];
        int firstIdx = pool.minBaseIdx;
        for (;;) {
            b.page.context().check_stop();
            const int idx = pool.startBucket(firstIdx);
            if (idx > pool.maxBaseIdx)
                break;
            TextWord* first = pool.getPool(idx);
            TextBlock* blk = b.arena.make<TextBlock>(&b.page, rot);
            pool.removeWord(idx, nullptr, first);
            blk->addWord(first);
            block_growth growth{*blk, pool, first->fontSize, first->base, first->base};
            growth.note_mark(first->groupMark);
            grow_block(growth);
            blk->coalesce(uMap, b.arena, b.page.profile(), b.stacks);

            int& count = chars[static_cast<std::size_t>(rot)];
            count += blk->charCount;
            if (b.primaryRot < 0 || count > chars[static_cast<std::size_t>(b.primaryRot)])
                b.primaryRot = rot;
            blocks.push_back(blk);
        }
    }
}

// ---- 3 direction -----------------------------------------------------------

bool left_to_right_dominates(const std::vector<TextBlock*>& blocks)
{
    long long balance = 0;
    for (const TextBlock* blk : blocks)
        for (const TextLine* line = blk->lines; line != nullptr; line = line->next)
            for (const TextWord* word = line->words; word != nullptr; word = word->next)
                for (int i = 0; i < word->len; ++i)
                    balance += letter_direction(word->text[static_cast<std::size_t>(i)]);
    return balance >= 0;
}

// ---- 4 columns -------------------------------------------------------------

// Text columns from a proportion of an earlier block's columns, held to
// the range of int.
int scaled_columns(double fraction, int nColumns)
{
    const double columns = fraction * nColumns;
    if (!(columns > INT_MIN / 2))
        return INT_MIN / 2;
    return columns > INT_MAX / 2 ? INT_MAX / 2 : static_cast<int>(columns);
}

// The first text column of blk as far as an earlier block e decides it.
int column_after(const TextBlock& blk, const TextBlock& e, int primaryRot)
{
    const bool horizontal = primaryRot == 0 || primaryRot == 2;
    const double eMin = horizontal ? e.xMin : e.yMin;
    const double eMax = horizontal ? e.xMax : e.yMax;
    const double bMin = horizontal ? blk.xMin : blk.yMin;
    const double bMax = horizontal ? blk.xMax : blk.yMax;
    const bool forward = primaryRot == 0 || primaryRot == 1;
    if (forward ? bMin > eMax : bMax < eMin)
        return e.col + e.nColumns + kBlockColumnGap;
    if (eMax == eMin)
        return e.col;
    const double into = forward ? bMin - eMin : eMax - bMax;
    return e.col + scaled_columns(into / (eMax - eMin), e.nColumns);
}

// A block's extent along the primary axis read forwards: the backward
// rotations' coordinates negated (exactly), so that "past" is always
// "starts after the other's far end".
struct forward_span {
    double lo;
    double hi;
};

forward_span forward_span_of(const TextBlock& blk, int primaryRot)
{
    const bool horizontal = primaryRot == 0 || primaryRot == 2;
    const double lo = horizontal ? blk.xMin : blk.yMin;
    const double hi = horizontal ? blk.xMax : blk.yMax;
    if (primaryRot == 0 || primaryRot == 1)
        return {lo, hi};
    return {-hi, -lo};
}

void set_block_column(TextBlock& blk, int col)
{
    blk.col = col;
    for (TextLine* line = blk.lines; line != nullptr; line = line->next)
        for (int& c : line->col)
            c += col;
}

// Each block's first text column is the largest that any block before it
// (sorted along the primary axis) gives it. A block that the later one
// starts past gives its last column and the gap; one it starts inside
// gives a column in proportion. The blocks come by their forward start,
// so a block that one block starts past, every later one starts past:
// those blocks are kept as one largest value, and only the blocks still
// reaching the current start (the pending ones, by far end in a heap) are
// asked one by one. Blocks without finite extents, or out of order, are
// asked all, as the definition says.
void assign_block_columns(const std::vector<TextBlock*>& sorted, int primaryRot, const page_context& context)
{
    std::vector<forward_span> spans;
    spans.reserve(sorted.size());
    for (const TextBlock* blk : sorted)
        spans.push_back(forward_span_of(*blk, primaryRot));
    const bool ordered =
        std::all_of(spans.begin(), spans.end(),
                    [](const forward_span& s) { return std::isfinite(s.lo) && std::isfinite(s.hi); }) &&
        std::is_sorted(spans.begin(), spans.end(),
                       [](const forward_span& a, const forward_span& b) { return a.lo < b.lo; });
    if (!ordered) {
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            context.check_stop();
            int col = 0;
            for (std::size_t j = 0; j < i; ++j)
                col = std::max(col, column_after(*sorted[i], *sorted[j], primaryRot));
            set_block_column(*sorted[i], col);
        }
        return;
    }
    // Pending blocks by far end, the nearest on top.
    const auto farther = [&spans](std::size_t a, std::size_t b) { return spans[a].hi > spans[b].hi; };
    std::vector<std::size_t> pending;
    int pastBest = 0;  // columns are never below 0
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        context.check_stop();
        TextBlock& blk = *sorted[i];
        while (!pending.empty() && spans[i].lo > spans[pending.front()].hi) {
            const TextBlock& past = *sorted[pending.front()];
            pastBest = std::max(pastBest, column_after(blk, past, primaryRot));
            std::pop_heap(pending.begin(), pending.end(), farther);
            pending.pop_back();
        }
        int col = pastBest;
        for (const std::size_t j : pending)
            col = std::max(col, column_after(blk, *sorted[j], primaryRot));
        set_block_column(blk, col);
        pending.push_back(i);
        std::push_heap(pending.begin(), pending.end(), farther);
    }
}

template <class Cmp>
void sort_blocks(std::vector<TextBlock*>& blocks, Cmp cmp)
{
    std::stable_sort(blocks.begin(), blocks.end(),
                     [cmp](const TextBlock* a, const TextBlock* b) { return cmp(a, b) < 0; });
}

// ---- 5 block array ---------------------------------------------------------

// Each block's free primary range narrowed by every other block of its row
// (TextBlock::updatePriMinMax, whose test of the row is symmetric: blocks
// that overlap across the primary axis). Instead of every pair, a sweep
// across the primary axis: blocks by their near edge, each met with the
// blocks met before it that still reach it (the active ones); a block
// that the current one starts past, every later one starts past too, and
// it leaves. The ranges only narrow, to the largest and smallest of the
// neighbours' edges, and are only ever compared, so the order the
// neighbours come in does not matter. A block whose edges across the axis
// are no numbers is on no one's row.
void narrow_free_ranges(const std::vector<TextBlock*>& blocks, int primaryRot, const page_context& context)
{
    const bool horizontal = primaryRot == 0 || primaryRot == 2;
    const auto nearEdge = [horizontal](const TextBlock* b) { return horizontal ? b->yMin : b->xMin; };
    const auto farEdge = [horizontal](const TextBlock* b) { return horizontal ? b->yMax : b->xMax; };
    std::vector<TextBlock*> across;
    std::copy_if(blocks.begin(), blocks.end(), std::back_inserter(across), [&](const TextBlock* b) {
        return !std::isnan(nearEdge(b)) && !std::isnan(farEdge(b));
    });
    std::stable_sort(across.begin(), across.end(),
                     [&](const TextBlock* a, const TextBlock* b) { return nearEdge(a) < nearEdge(b); });
    std::vector<TextBlock*> active;
    for (TextBlock* blk : across) {
        context.check_stop();
        std::size_t kept = 0;
        for (TextBlock* other : active) {
            if (!(farEdge(other) > nearEdge(blk)))
                continue;
            active[kept++] = other;
            blk->updatePriMinMax(other);
            other->updatePriMinMax(blk);
        }
        active.resize(kept);
        active.push_back(blk);
    }
}

// ---- 6 flows ---------------------------------------------------------------

double first_word_size(const TextBlock& blk)
{
    return blk.lines != nullptr && blk.lines->words != nullptr ? blk.lines->words->fontSize : 0;
}

double first_line_size(const TextBlock& blk)
{
    return blk.lines != nullptr ? blk.lines->getAvgFontSize() : 0;
}

// The remaining blocks are those still in `blocks`; a block placed in a
// flow leaves a null behind. The flows, made in the arena, are chained
// from `flows`.
//
// Both searches walk the remaining blocks in row order from the first
// one: the top row's for the flow's first block, and down to a little
// below a block for the block under it. Placed blocks are passed through
// links to the next remaining one, each shortened as it is followed. On a
// page whose blocks lie in rows by their tops (the usual upright page),
// the search below a block starts at the first block whose top lies below
// the block's own: no block before it lies below the block, and none is
// far enough below to end the search.
class flow_builder {
public:
    flow_builder(TextPage& page, TextArena& arena, std::vector<TextBlock*>& blocks, TextFlow*& flows)
        : page_(page), arena_(arena), blocks_(blocks), flows_(flows), next_(blocks.size() + 1)
    {
        std::iota(next_.begin(), next_.end(), std::size_t{0});
        rowsByTop_ = page.layout().primaryRot == 0 &&
                     std::all_of(blocks.begin(), blocks.end(), [](const TextBlock* b) {
                         return b->rot == 0 && std::isfinite(b->yMin) && std::isfinite(b->yMax);
                     }) &&
                     std::is_sorted(blocks.begin(), blocks.end(),
                                    [](const TextBlock* a, const TextBlock* b) { return a->yMin < b->yMin; });
        if (rowsByTop_)
            for (const TextBlock* blk : blocks)
                tops_.push_back(blk->yMin);
    }

    void build()
    {
        TextFlow* lastFlow = nullptr;
        while (skip_placed()) {
            page_.context().check_stop();
            const std::size_t choice = top_left_block();
            TextBlock* stack = place(choice);
            TextFlow* placed = arena_.make<TextFlow>(&page_, stack);
            stack->stackNext = nullptr;
            (lastFlow != nullptr ? lastFlow->next : flows_) = placed;
            lastFlow = placed;
            follow_down(*placed, stack);
        }
    }

private:
    // The first remaining block at or after i, or blocks_.size().
    std::size_t remaining_from(std::size_t i)
    {
        std::size_t found = i;
        while (next_[found] != found)
            found = next_[found];
        while (next_[i] != found)
            i = std::exchange(next_[i], found);
        return found;
    }

    TextBlock* place(std::size_t i)
    {
        next_[i] = i + 1;
        return std::exchange(blocks_[i], nullptr);
    }

    // Moves first_ to the first remaining block; false when none remains.
    bool skip_placed()
    {
        first_ = remaining_from(first_);
        return first_ < blocks_.size();
    }

    // The block of the top row that comes first along the primary axis.
    std::size_t top_left_block()
    {
        std::size_t choice = first_;
        for (std::size_t i = remaining_from(first_ + 1); i < blocks_.size(); i = remaining_from(i + 1)) {
            if (blocks_[choice]->secondaryDelta(blocks_[i]) > 0)
                break;
            if (blocks_[i]->primaryCmp(blocks_[choice]) < 0)
                choice = i;
        }
        return choice;
    }

    // Where the search for the block below `top` may start.
    std::size_t search_start(const TextBlock& top, double blkSpace) const
    {
        // The blocks before the first whose top lies below top's are not
        // below it, and lie less than blkSpace below it: top's bottom is
        // not above its top.
        if (!rowsByTop_ || !(top.yMin <= top.yMax) || blkSpace < 0 || std::isnan(blkSpace))
            return first_;
        const auto below = std::upper_bound(tops_.begin(), tops_.end(), top.yMin);
        return std::max(first_, static_cast<std::size_t>(below - tops_.begin()));
    }

    // The remaining block nearest below `top` within its free range, or
    // blocks_.size().
    std::size_t block_below(const TextBlock& top)
    {
        const double blkSpace = kBlockSpace * first_word_size(top);
        std::size_t best = blocks_.size();
        for (std::size_t i = remaining_from(search_start(top, blkSpace)); i < blocks_.size();
             i = remaining_from(i + 1)) {
            const TextBlock* blk = blocks_[i];
            if (top.secondaryDelta(blk) > blkSpace)
                break;
            if (best < blocks_.size() && blocks_[best]->secondaryDelta(blk) > 0)
                break;
            if (blk->isBelow(&top) && (best == blocks_.size() || blk->primaryCmp(blocks_[best]) < 0))
                best = i;
        }
        return best;
    }

    void follow_down(TextFlow& flow, TextBlock* stack)
    {
        while (stack != nullptr) {
            page_.context().check_stop();
            const std::size_t below = block_below(*stack);
            if (below < blocks_.size() && flow.blockFits(blocks_[below], stack)) {
                TextBlock* blk = place(below);
                flow.addBlock(blk);
                blk->stackNext = stack;
                stack = blk;
            } else {
                stack = stack->stackNext;
            }
        }
    }

    TextPage& page_;
    TextArena& arena_;
    std::vector<TextBlock*>& blocks_;
    TextFlow*& flows_;
    std::size_t first_ = 0;
    // next_[i] == i: block i remains (or i is the end); else a link towards
    // the next remaining block.
    std::vector<std::size_t> next_;
    bool rowsByTop_ = false;     // rotation 0 throughout, rows by finite tops
    std::vector<double> tops_;   // the blocks' tops, when rowsByTop_
};

}  // namespace

// ---- TextBlock -----------------------------------------------------------------

void TextBlock::updatePriMinMax(const TextBlock* blk)
{
    const int primaryRot = page->layout().primaryRot;
    const bool horizontal = primaryRot == 0 || primaryRot == 2;
    const double lo = horizontal ? xMin : yMin;
    const double hi = horizontal ? xMax : yMax;
    const double otherLo = horizontal ? blk->xMin : blk->yMin;
    const double otherHi = horizontal ? blk->xMax : blk->yMax;
    // The same row: overlapping across the primary axis.
    const bool sameRow = horizontal ? blk->yMin < yMax && blk->yMax > yMin : blk->xMin < xMax && blk->xMax > xMin;
    if (!sameRow)
        return;
    if (otherLo < lo)
        priMin = std::max(priMin, std::min(otherHi, lo));
    if (otherHi > hi)
        priMax = std::min(priMax, std::max(otherLo, hi));
}

bool TextBlock::isBelow(const TextBlock* blk) const
{
    switch (page->layout().primaryRot) {
    case 0:
        return xMin >= blk->priMin && xMax <= blk->priMax && yMin > blk->yMin;
    case 1:
        return yMin >= blk->priMin && yMax <= blk->priMax && xMax < blk->xMax;
    case 2:
        return xMin >= blk->priMin && xMax <= blk->priMax && yMax < blk->yMax;
    default:
        return yMin >= blk->priMin && yMax <= blk->priMax && xMin > blk->xMin;
    }
}

int TextBlock::primaryCmp(const TextBlock* blk) const
{
    return primary_box_cmp(rot, *this, *blk);
}

double TextBlock::secondaryDelta(const TextBlock* blk) const
{
    switch (rot) {
    case 0:
        return blk->yMin - yMax;
    case 1:
        return xMin - blk->xMax;
    case 2:
        return yMin - blk->yMax;
    default:
        return blk->xMin - xMax;
    }
}

int TextBlock::cmpXYPrimaryRot(const TextBlock* a, const TextBlock* b)
{
    double first = 0;
    double second = 0;
    switch (a->page->layout().primaryRot) {
    case 0:
        first = a->xMin - b->xMin;
        second = a->yMin - b->yMin;
        break;
    case 1:
        first = a->yMin - b->yMin;
        second = b->xMax - a->xMax;
        break;
    case 2:
        first = b->xMax - a->xMax;
        second = b->yMin - a->yMin;
        break;
    default:
        first = b->yMax - a->yMax;
        second = a->xMax - b->xMax;
        break;
    }
    return first != 0 ? sign_of(first) : sign_of(second);
}

int TextBlock::cmpYXPrimaryRot(const TextBlock* a, const TextBlock* b)
{
    double first = 0;
    double second = 0;
    switch (a->page->layout().primaryRot) {
    case 0:
        first = a->yMin - b->yMin;
        second = a->xMin - b->xMin;
        break;
    case 1:
        first = b->xMax - a->xMax;
        second = a->yMin - b->yMin;
        break;
    case 2:
        first = b->yMin - a->yMin;
        second = b->xMax - a->xMax;
        break;
    default:
        first = a->xMax - b->xMax;
        second = b->yMax - a->yMax;
        break;
    }
    return first != 0 ? sign_of(first) : sign_of(second);
}

// ---- TextFlow ------------------------------------------------------------------

void TextFlow::addBlock(TextBlock* blk)
{
    blk->next = nullptr;
    if (lastBlk != nullptr)
        lastBlk->next = blk;
    else
        blocks = blk;
    lastBlk = blk;
    xMin = std::min(xMin, blk->xMin);
    xMax = std::max(xMax, blk->xMax);
    yMin = std::min(yMin, blk->yMin);
    yMax = std::max(yMax, blk->yMax);
}

bool TextFlow::blockFits(const TextBlock* blk, [[maybe_unused]] const TextBlock* prevBlk) const
{
    // Text below a flow's last block is no larger.
    if (first_line_size(*blk) > first_line_size(*lastBlk))
        return false;
    if (page->layout().primaryRot == 0 || page->layout().primaryRot == 2)
        return blk->xMin >= priMin && blk->xMax <= priMax;
    return blk->yMin >= priMin && blk->yMax <= priMax;
}

// ---- TextPage ------------------------------------------------------------------

void TextPage::coalesce()
{
    layout_.lastFontSize = collector_.curFontSize;
    if (rawOrder) {
        layout_.primaryRot = 0;
        layout_.primaryLR = true;
        return;
    }
    // The encoding belongs to the library's global parameters.
    const UnicodeMap* uMap = globalParams ? globalParams->getTextEncoding() : nullptr;

    // A page is laid out from its pools; a previous layout (which emptied
    // them) is given up, its records left in the arena.
    layout_.flows = nullptr;
    layout_.blocks.clear();
    layout_.nBlocks = 0;
    layout_.primaryRot = -1;

    std::vector<word_stack> stacks;
    if (const pdf_uline_processor* rules = context_->rules(); rules != nullptr && rules->with_tables())
        stacks = mark_cells_and_stacks(collector_.pools, *rules, *context_);

    std::vector<TextBlock*> laid;
    build_blocks({*this, collector_.pools, arena_, layout_.primaryRot, stacks}, uMap, laid);
    layout_.primaryLR = left_to_right_dominates(laid);
    if (laid.empty())
        return;

    sort_blocks(laid, &TextBlock::cmpXYPrimaryRot);
    assign_block_columns(laid, layout_.primaryRot, *context_);

    sort_blocks(laid, &TextBlock::cmpYXPrimaryRot);
    layout_.blocks = laid;
    layout_.nBlocks = static_cast<int>(layout_.blocks.size());
    narrow_free_ranges(layout_.blocks, layout_.primaryRot, *context_);

    flow_builder(*this, arena_, laid, layout_.flows).build();
}

}  // namespace pdfr
