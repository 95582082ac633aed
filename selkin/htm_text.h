// The HTML product's own text classes: characters become words
// (collection, htm_text.cpp), words become lines in page order (the line
// builder, htm_lines.cpp) and lines are written as positioned blocks (the
// page writer, htm_dump.cpp).
//
// They share names with the layout core's records and with the PDF
// library's text device, and are neither: they live in namespace selkin.
//
// Coordinates are device points of the 72-dpi pass, y growing downwards.
// Every word, line and block of a page is owned by the page's arenas and
// freed by clear(); the lists hold plain pointers into them.
#pragma once

#include "pdf_cover.h"
#include "pdf_pctx.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class GfxFont;
class GfxState;

namespace selkin {

using code_point = std::uint32_t;

// Word and line font sizes are read through the page context's size
// factor (TextWord::getFontSize, TextLine::getFontSize). The page writer
// sets it line by line to compress a line's font to the width the line has
// in the PDF page; every page end resets it to 1.0. A word or line made
// without a context reads its sizes as they are.

// One PDF font and horizontal scale of a page.
class TextFontInfo {
public:
    explicit TextFontInfo(GfxState* state);

    bool matches(GfxState* state) const;

    std::shared_ptr<GfxFont> gfxFont;  // may be empty
    double horizScaling = 1;
    double avgWidth = 0;               // 0: not computed
    double minSpaceWidth = 0;          // x font size
    double maxSpaceWidth = 0;          // x font size
};

// The generic CSS family every face falls back to.
std::string_view generic_family_of(std::string_view fontId);

class TextWord {
public:
    static constexpr double kVerticalSizeScale = 0.95;

    // context: the page's, whose measurer gives the space width.
    TextWord(GfxState* state, double x, double y, int charPos, TextFontInfo* font, double fontSize,
             const pdfr::page_context& context);
    // A word from its parts, for the line builder's and writer's tests (no
    // context: no measurer, sizes as they are).
    TextWord(double xMin, double yMin, double xMax, double yMax, double fontSize);

    void addChar(GfxState* state, double x, double y, double dx, double dy, code_point u);
    void merge(const TextWord& other);

    double getFontSize() const;
    // The width the screen gives the word's text in its face, in points.
    double getWidth() const;
    bool vertical() const { return rotation != 0; }
    int len() const { return static_cast<int>(text.size()); }
    // Where the word's baseline lies (device y; its box's top is its
    // font's ascent above it).
    double baseline() const;

    double xMin = 0, xMax = 0, yMin = 0, yMax = 0, yBase = 0;
    double startX = 0, startY = 0;        // user space, where the word began
    double startDevX = 0, startDevY = 0;  // the same point in device space
    std::string uri;                      // a copy of the link's URI; empty: none
    std::vector<code_point> text;
    std::vector<double> xRight;           // each character's far edge
    int charPos = 0;
    int charLen = 0;
    TextFontInfo* font = nullptr;
    double fontSize = 0;
    double spaceWidth = 0;                // x font size
    bool spaceAfter = false;
    bool bold = false;
    bool italic = false;
    bool superscript = false;
    bool subscript = false;
    bool invisible = false;               // render mode 3 or 7: nothing painted
    bool afterPicture = false;            // drawn after a glyph the picture shows: a line of its own
    std::string face = "Arial";
    std::string fontId = "f10";
    int rotation = 0;                     // 0 horizontal, 2 or 3 vertical
    double sizeScale = 1;
    double red = 0, green = 0, blue = 0;  // 0..1
    const pdfr::page_context* context = nullptr;  // the page's; not owned
    pdfr::ink_mark ink;                   // its glyphs' ink, while the page keeps covers

private:
    void classify(const GfxFont* gfxFont);
};

class TextLine {
public:
    // The width the screen gives the line's words, gaps and trailing space.
    double getFilledWidth() const;
    double getFontSize() const { return fontSize * (context != nullptr ? context->size_factor() : 1.0); }
    bool vertical() const { return rotation != 0; }
    // Refills text and xRight from the words.
    void buildText();
    void merge(TextLine& other);

    double xMin = 0, xMax = 0, yMin = 0, yMax = 0, yBase = 0;
    double xSpaceL = 0, xSpaceR = 0;
    TextFontInfo* font = nullptr;
    double fontSize = 0;
    std::vector<TextWord*> words;
    std::vector<code_point> text;
    std::vector<double> xRight;
    int len = 0;
    int rotation = 0;
    const pdfr::page_context* context = nullptr;  // the page's; not owned
};

class TextBlock {
public:
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    double xSpaceL = 0, xSpaceR = 0;
    double fontSize = 0;
    std::vector<TextLine*> lines;
    int rotation = 0;
};

// The line builder's orders (htm_lines.cpp), which compare with a
// tolerance and so are no strict orders: lists ordered by them are built
// by inserting each item before the first listed one it goes before.
// Line n goes before line r of the rows: r's baseline lies more than
// 0.6 x n's size below n's, or within that band and r starts right of n.
bool line_goes_before_row(const TextLine& n, const TextLine& r);
// Block b goes before block j: by top edge, then left edge, when they do
// not overlap by half b's first line's size; by left edge when they do.
bool block_goes_before(const TextBlock& b, const TextBlock& j);
// The lines in row order, each inserted before the first row line it goes
// before, in the order given; the context's stop test is asked for each.
std::vector<TextLine*> sort_into_rows(const std::vector<TextLine*>& lines,
                                      const pdfr::page_context* context = nullptr);
// The blocks in page order, likewise (every block has a line).
std::vector<TextBlock*> order_blocks(const std::vector<TextBlock*>& blocks,
                                     const pdfr::page_context* context = nullptr);

// Where the page writer puts its bytes.
using byte_sink = std::string;

class TextPage {
public:
    // context: the run's, which outlives the page; its measurer must be
    // set, and the page writer moves its size factor.
    explicit TextPage(pdfr::page_context& context);
    ~TextPage();
    TextPage(const TextPage&) = delete;
    TextPage& operator=(const TextPage&) = delete;

    void clear();
    void startPage(GfxState* state);
    void updateFont(GfxState* state);
    void beginWord(GfxState* state, double x, double y);
    void addChar(GfxState* state, double x, double y, double dx, double dy, unsigned code, const code_point* u,
                 int n);
    void endWord();
    // A glyph the page leaves to its picture (htm_glyph.h): it ends the
    // word it stands in, so the text after it keeps its own place, and
    // takes a character position.
    void leaveToPicture();
    void addWord(std::unique_ptr<TextWord> word);
    // The covers of the page being drawn (null: none kept): each word
    // collected then carries the ink of its glyphs.
    void keepCovers(const pdfr::page_cover* covers) { glyph_.keep_covers(covers); }
    // The collected words the covers hide (pdf_cover.h) leave the page;
    // nothing without covers.
    void dropCovered();
    // Gives the link's URI to the words that take a link over the box
    // (pdf_words_taking_link).
    void applyLink(double xMin, double yMin, double xMax, double yMax, const std::string& uri);

    // Words into lines, blocks and page order.
    void coalesce();
    // Writes the lines; top: the page's offset in the single-file form;
    // pixelsPerPoint: the screen's.
    void dump(byte_sink& out, int top, double pixelsPerPoint) const;
    static void dumpChar(byte_sink& out, code_point c);

    // A word made by a test, owned by the page.
    TextWord& adoptWord(std::unique_ptr<TextWord> word);

    double pageWidth = 0, pageHeight = 0;
    const std::vector<TextWord*>& wordList() const { return words_; }
    const std::vector<TextLine*>& lines() const { return lines_; }
    const std::vector<TextBlock*>& blocks() const { return blocks_; }

private:
    // Line builder phases.
    void removeDoubles();
    void joinPieces();
    void buildLines();
    void findFreeSpace(std::vector<TextLine*>& rows) const;
    void joinScripts(std::vector<TextLine*>& rows);
    void buildBlocks(std::vector<TextLine*>& rows);
    void foldInnerBlocks();
    static double lineFit(const TextLine& line, const TextWord& word, double& space);
    // The word starts further right of the line's end than the line's
    // largest space: the line cannot take it.
    static bool linePassed(const TextLine& line, const TextWord& word);
    static bool blockFit(const TextBlock& block, const TextLine& line);
    TextLine* newLine(TextWord* word);
    // Some of the glyph drawn at device (tx, ty) with device advance (w, h)
    // in the current font lies on the page.
    bool glyphShows(GfxState* state, double tx, double ty, double w, double h) const;
    // Diacritics drawn as glyphs of their own (pdf_accent.h), on
    // horizontal words: one drawn over the last letter of the current word
    // (or of the word filed last when the current one is empty) goes into
    // that letter; true when it did.
    bool accentOnLetterBefore(double tx, double ty, double w, code_point accent);
    // What became of a letter drawn under the diacritic just collected.
    struct accent_take {
        bool collected = false;  // the letter took the diacritic's place in its word
        bool wordLeft = false;   // the diacritic was a word of its own, which left the page
        code_point text[2] = {}; // then: the letter to collect (composed, or letter and mark)
        int len = 0;
        int charPos = 0;         // and the counts of the word that left
        int charLen = 0;
    };
    accent_take letterUnderAccent(double tx, double ty, double w, code_point letter);
    // The glyph (text, start on the baseline, size in points) was collected
    // already within a tenth of its size, as a bold effect overprints it:
    // true for such a copy; otherwise the glyph is remembered and false.
    // A glyph drawn again after a cover hid the first one is no copy: it
    // is remembered in the first one's place.
    bool drawnBefore(double tx, double ty, double size, std::u32string_view text, bool invisible);

    pdfr::page_context& context_;
    pdfr::collected_glyph glyph_;  // the glyph addChar is collecting
    std::unique_ptr<TextWord> curWord_;
    int charPos_ = 0;
    TextFontInfo* curFont_ = nullptr;
    double curFontSize_ = 0;
    int nest_ = 0;
    std::vector<TextWord*> words_;
    std::vector<std::unique_ptr<TextWord>> wordArena_;
    std::vector<std::unique_ptr<TextLine>> lineArena_;
    std::vector<std::unique_ptr<TextBlock>> blockArena_;
    std::vector<TextLine*> lines_;
    std::vector<TextBlock*> blocks_;
    std::vector<std::unique_ptr<TextFontInfo>> fonts_;
    // The last character collected: its word, where it starts and its
    // baseline; and when it is a diacritic over no letter yet, its middle
    // along the line (the word is accentWord_).
    TextWord* lastCharWord_ = nullptr;
    double lastCharStart_ = 0;
    double lastCharBase_ = 0;
    TextWord* accentWord_ = nullptr;
    double accentMiddle_ = 0;
    bool pictureBefore_ = false;  // a glyph left to the picture came after the last collected one
    // The glyphs collected on the page, by baseline row and first
    // character (drawnBefore).
    struct glyph_mark {
        double x = 0, y = 0;
        std::u32string text;
        bool invisible = false;
        long drawn = 0;  // the covers' clock when it was drawn
    };
    std::unordered_map<std::int64_t, std::vector<glyph_mark>> glyphMarks_;
};

}  // namespace selkin
