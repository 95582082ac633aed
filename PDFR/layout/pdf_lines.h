// Lines and blocks (pdf_lines.cpp): the words a block gathers become its
// lines in reading order.
#pragma once

#include "pdf_words.h"

namespace pdfr {

// How far the baseline `to` lies above the baseline `from` (negative:
// below), the way text of rotation `rot` stands: its glyphs point up the
// page at rotation 0, to its right at 1, down it at 2 and to its left at 3.
double baseline_rise(int rot, double from, double to);

class TextLine {
public:
    TextLine(TextBlock* blk, int rot, double base);
    ~TextLine() = default;
    TextLine(const TextLine&) = delete;
    TextLine& operator=(const TextLine&) = delete;

    // Appends a word to the chain: base, cell, stack mark, super- and
    // subscript offsets, box (pdf_lines.cpp).
    void addWord(TextWord* word);
    // Merges words that continue each other (a merged word leaves the
    // chain), marks spaces, and builds text, edge and col; col counts
    // characters of the output encoding uMap (none: every character
    // counts 0). The profile caps the spacing and chooses the merge.
    void coalesce(const UnicodeMap* uMap, const layout_profile& profile = shared_layout_profile());
    // The words' sizes weighted by their characters.
    double getAvgFontSize() const;
    // The line's width in points set in its words' faces: their widths,
    // between two words a blank where the text has one, else the gap
    // between their boxes, and one blank more for a line of more than one
    // character (pdf_face.cpp).
    double getWidth() const;

    // -1, 0, 1: along the primary axis; along the secondary axis with a
    // tolerance (the same row gives 0).
    int primaryCmp(const TextLine* line) const;
    int secondaryCmp(const TextLine* line) const;
    // Orders with a tolerance: sort with std::stable_sort only.
    static int cmpXY(const TextLine* a, const TextLine* b);
    static int cmpYX(const TextLine* a, const TextLine* b);
    static int cmpCellYX(const TextLine* a, const TextLine* b);

    double xMin = 0, xMax = -1;
    double base;
    TextBlock* blk;
    int rot;
    double yMin = 0, yMax = -1;
    TextWord* words = nullptr;   // chain of the line's words
    TextWord* lastWord = nullptr;
    std::vector<Unicode> text;   // words' characters, U+0020 after spaceAfter words
    std::vector<double> edge;    // len + 1
    std::vector<int> col;        // len + 1, text column of each character
    int len = 0;
    int convertedLen = 0;
    bool hyphenated = false;
    TextLine* next = nullptr;
    int groupMark = 0;
    int rowOffset = 0;           // scratch of the region building and writing
    int cellId = 0;              // negative once a ruled table took the line
};

class TextBlock {
public:
    TextBlock(TextPage* page, int rot);
    ~TextBlock() = default;
    TextBlock(const TextBlock&) = delete;
    TextBlock& operator=(const TextBlock&) = delete;

    // Gathers a word into the block's pool and widens the box.
    void addWord(TextWord* word);
    // Builds the lines, made in `arena`, from the gathered words
    // (pdf_lines.cpp), by the profile's rules; `stacks` are the columns of
    // numbers of the page's horizontal words.
    void coalesce(const UnicodeMap* uMap, TextArena& arena, const layout_profile& profile = shared_layout_profile(),
                  std::span<const word_stack> stacks = {});
    // Narrows priMin..priMax by a neighbour on the same row (page's
    // primary rotation).
    void updatePriMinMax(const TextBlock* blk);
    // Lies under `blk` and within its free primary range.
    bool isBelow(const TextBlock* blk) const;
    // -1, 0, 1 by the near edges along this block's primary axis.
    int primaryCmp(const TextBlock* blk) const;
    // Gap from this block to the following `blk` across lines (> 0: blk
    // lies wholly past this block).
    double secondaryDelta(const TextBlock* blk) const;
    // Exact orders of the page's primary rotation.
    static int cmpXYPrimaryRot(const TextBlock* a, const TextBlock* b);
    static int cmpYXPrimaryRot(const TextBlock* a, const TextBlock* b);

    TextPage* page;
    int rot;
    double xMin = 0, xMax = -1;
    double yMin = 0, yMax = -1;
    double priMin = 0, priMax;   // free primary range left by neighbours
    std::unique_ptr<TextPool> pool;  // while words are gathered
    TextLine* lines = nullptr;   // chain in reading order
    TextLine* curLine = nullptr;
    int nLines = 0;
    int charCount = 0;
    int col = 0;
    int nColumns = 0;
    TextBlock* next = nullptr;
    TextBlock* stackNext = nullptr;
};

}  // namespace pdfr
