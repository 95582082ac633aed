// layout_profile: the values and switches in which the builds of the
// layout core differ. The spreadsheet and XML products lay their pages out
// with the shared profile; the word processor with its own, which depends
// on whether it writes tables.
//
//   what                          shared          word processor
//   face table                    layout core's   the RTF font table's
//   faces by family, keywords     no              yes
//   matched without blanks
//   space width of a new word     measured only   row factor, then measured
//   character dropped             position or     position only
//                                 advance off page
//   new font size ends a word     yes             no
//   merged word takes style       no              flags and colour
//   text a later fill hides       kept            left out
//   wide space cap (x size)       0.4             none
//   stack marks spread across     gaps below 1/3  touching pieces
//                                 of the size     (below 0.1)
//   regionSplitKind 1 closes      no              without tables
//   nested regions                always          with tables only
//   new region: inside overlap    0.45            0.35
//   new region: columns / row     -               below 0.2
//   new region: split of stacks   yes             no
//   columns overlapping > 0.4     aligned         merged
//   running text: parent columns  below 2         0
//   running text: columns         exactly 2       2 or 3 (4 without tables)
//   running text: misaligned      below 5 columns any number
//   strong grid mark (+0.4)       always          with tables only
//   links on words                no              yes
#pragma once

#include "pdf_face.h"

#include <limits>

namespace pdfr {

struct layout_profile {
    // Collection of characters into words.
    face_table faces;
    face_matching faceMatching;        // families and blankless keywords beside the table (none)
    bool faceSpaceFactor = false;      // a word's space width starts at its row's factor
    bool dropByPositionOnly = false;   // the advance of a character does not drop it
    bool fontSizeEndsWord = true;      // a new current font size ends the word
    bool mergeTakesStyle = false;      // TextWord::merge takes flags and colour
    bool verticalWritingTurns = false; // words of a vertical font run down the page (rotation + 1)
    bool dropCoveredText = false;      // text an opaque fill drawn later hides is left out (pdf_cover.h)
    bool wordsOnRisenBaseline = false; // a string drawn with a text rise (Ts) starts its word on the risen baseline

    // Lines and blocks.
    double maxWideSpace = 0.4;         // x size: cap of a letter-spaced line's space threshold
    double markJoinGap = 1.0 / 3;      // x size: a word this close to its neighbour takes its stack mark

    // Regions.
    bool splitKindOneCloses = false;   // regionSplitKind 1 closes the open region
    bool nestedRegions = true;         // a row of several lines over a column nests a region
    bool stacksTakeUnmarkedLines = false;  // a column of a stack takes a line of no stack
    double insideRegionOverlap = 0.45; // y-overlap with the region: never a new region
    double minColumnsToRowRatio = 0;   // columns / row lines below this: a new region (0: no test)
    bool splitOfStacks = true;         // three row lines over a table-like stack: a new region
    bool mergeOverlappingColumns = false;
    double columnMergeOverlap = 0.4;   // x-overlap above which sorted columns merge
    bool joinColumnBands = false;      // consecutive regions of the same columns of running text become one

    // Region kinds.
    int textMaxParentColumns = 1;      // a nested region in more columns is never running text
    int textMinColumns = 2;            // running text of well-filled columns: this many ...
    int textMaxColumns = 2;            // ... to this many
    int misalignedMaxColumns = 4;      // misaligned columns make running text up to this many
    bool alignedNumbersMakeGrid = true;  // ... unless two columns of numbers share their baselines
    bool strongGridMark = true;        // a strong grid gets its +0.4

    // Links are matched to the words.
    bool links = false;
};

// The spreadsheet and XML products' layout.
const layout_profile& shared_layout_profile();
// The word processor's layout; tables: the convertor's tables setting.
const layout_profile& word_layout_profile(bool tables);

inline constexpr double kNoCap = std::numeric_limits<double>::infinity();
inline constexpr double kTouchingGap = 0.1;  // x size: pieces this close touch
inline constexpr int kNoColumnLimit = std::numeric_limits<int>::max();

}  // namespace pdfr
