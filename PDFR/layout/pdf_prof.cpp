#include "pdf_prof.h"

namespace pdfr {

namespace {

layout_profile make_shared()
{
    layout_profile p;
    p.faces = shared_face_table();
    return p;
}

layout_profile make_word(bool tables)
{
    layout_profile p;
    p.faces = word_face_table();
    // A document made without Times New Roman names the clone it was set
    // in (NimbusRomNo9L-Regu, often with symbolic descriptor flags only):
    // written in that clone's face, its text keeps the page's widths.
    p.faceMatching = word_face_matching();
    p.faceSpaceFactor = true;
    p.dropByPositionOnly = true;
    p.fontSizeEndsWord = false;
    p.mergeTakesStyle = true;
    // Text of a vertical writing mode (CJK set in columns) runs down the
    // page like text turned a quarter: its characters advance downwards
    // and have no width along the line, so as upright lines of one
    // character each they would be lost.
    p.verticalWritingTurns = true;
    // What the page shows: a head drawn over by its banner and another
    // head is not read.
    p.dropCoveredText = true;
    // A script set with a text rise stands on its own baseline, so that
    // it is raised or lowered like one set by a new text position. The
    // other products keep it on the line's baseline, inside its word
    // ('H2O' in plain text), as their lines do not take back a word set
    // on another baseline.
    p.wordsOnRisenBaseline = true;
    p.maxWideSpace = kNoCap;
    // The pieces of one word drawn glyph by glyph keep one stack mark, or
    // the line builder would cut the word at every piece.
    p.markJoinGap = kTouchingGap;
    p.splitKindOneCloses = !tables;
    p.nestedRegions = tables;
    // The first lines of a column's paragraphs, indented, or a table's
    // total under its columns belong to no stack: refused by the column
    // whose left edge stacks, each would open a column and a region of its
    // own, and running text in columns would come out a line or two at a
    // time.
    p.stacksTakeUnmarkedLines = true;
    p.insideRegionOverlap = 0.35;
    p.minColumnsToRowRatio = 0.2;
    p.splitOfStacks = false;
    p.mergeOverlappingColumns = true;
    // Columns of running text cut across into bands (a heading or a
    // bulleted line in one column closes the region for all of them) are
    // one region again: each column reads top to bottom, and a word
    // processor lays out one section instead of a stack of short ones
    // whose heights, each its tallest column's, add up down the page.
    p.joinColumnBands = true;
    p.textMaxParentColumns = 0;
    p.textMinColumns = 2;
    p.textMaxColumns = tables ? 3 : 4;
    p.misalignedMaxColumns = kNoColumnLimit;
    // Columns whose lines lie off each other's baselines are running text
    // to the word processor, whatever its columns of numbers.
    p.alignedNumbersMakeGrid = false;
    p.strongGridMark = tables;
    p.links = true;
    return p;
}

}  // namespace

const layout_profile& shared_layout_profile()
{
    static const layout_profile profile = make_shared();
    return profile;
}

const layout_profile& word_layout_profile(bool tables)
{
    static const layout_profile with_tables = make_word(true);
    static const layout_profile without_tables = make_word(false);
    return tables ? with_tables : without_tables;
}

}  // namespace pdfr
