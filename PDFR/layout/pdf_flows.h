// Flows and the page (pdf_flows.cpp lays the page out, pdf_text.cpp
// collects into it): the flows in reading order, the arena that owns a
// page's records, the collector and the layout's result.
#pragma once

#include "pdf_lines.h"

namespace pdfr {

class TextFlow {
public:
    // A flow opened by its first block, which leaves any chain it was in.
    TextFlow(TextPage* page, TextBlock* blk);
    ~TextFlow() = default;
    TextFlow(const TextFlow&) = delete;
    TextFlow& operator=(const TextFlow&) = delete;

    // Appends a block to the chain and widens the box (pdf_flows.cpp).
    void addBlock(TextBlock* blk);
    // blk may follow the flow's last block: no larger text, and within the
    // flow's free primary range. prevBlk is the block it would go under.
    bool blockFits(const TextBlock* blk, const TextBlock* prevBlk) const;

    TextPage* page;
    double xMin, xMax;
    double yMin, yMax;
    double priMin, priMax;
    TextBlock* blocks;           // chain in reading order
    TextBlock* lastBlk;
    TextFlow* next = nullptr;
};

// The owner of a page's words, lines, blocks and flows. A record lives
// here from the moment it is made (or handed over) until clear, whatever
// chain links it. Records that a page never sees (those of tests) may
// live in an arena of their own.
class TextArena {
public:
    TextArena();
    ~TextArena();
    TextArena(const TextArena&) = delete;
    TextArena& operator=(const TextArena&) = delete;

    // A new record made from the arguments.
    template <class Record, class... Args>
    Record* make(Args&&... args)
    {
        return adopt(std::make_unique<Record>(std::forward<Args>(args)...));
    }
    // Takes over a record made elsewhere.
    template <class Record>
    Record* adopt(std::unique_ptr<Record> record)
    {
        auto& held = records<Record>();
        held.push_back(std::move(record));
        return held.back().get();
    }
    // Frees every record.
    void clear();
    // Records held.
    std::size_t size() const;

private:
    template <class Record>
    std::vector<std::unique_ptr<Record>>& records()
    {
        if constexpr (std::is_same_v<Record, TextWord>)
            return words_;
        else if constexpr (std::is_same_v<Record, TextLine>)
            return lines_;
        else if constexpr (std::is_same_v<Record, TextBlock>)
            return blocks_;
        else {
            static_assert(std::is_same_v<Record, TextFlow>, "a TextArena holds words, lines, blocks and flows");
            return flows_;
        }
    }

    std::vector<std::unique_ptr<TextWord>> words_;
    std::vector<std::unique_ptr<TextLine>> lines_;
    std::vector<std::unique_ptr<TextBlock>> blocks_;
    std::vector<std::unique_ptr<TextFlow>> flows_;
};

// The collector's state while a page is drawn: the word in progress, the
// running counts, the fonts met, and the finished words, filed by rotation
// and baseline (or kept in content order). Only the page's collection
// calls and its layout change it.
struct TextCollector {
    std::unique_ptr<TextWord> curWord;  // owned until handed to the arena
    int charPos = 0;                    // content bytes drawn so far
    TextFontInfo* curFont = nullptr;
    double curFontSize = 0;
    int nest = 0;                       // word starts inside the current word
    int nTinyChars = 0;
    bool lastCharOverlap = false;
    // The last character collected was a diacritic with no letter under it
    // yet (pdf_accent.h): the word it ends (the current one or the last
    // filed), its middle along the line and its baseline. Cleared by any
    // other character.
    TextWord* accentWord = nullptr;
    double accentMiddle = 0;
    double accentBase = 0;
    TextWord* lastFiled = nullptr;      // the word filed last
    std::array<std::unique_ptr<TextPool>, 4> pools;  // by rotation; none in raw order
    TextWord* rawWords = nullptr;       // chain in content order, raw order only
    TextWord* rawLastWord = nullptr;
    std::vector<std::unique_ptr<TextFontInfo>> fonts;
};

// The layout's result, which the page writers read. Only TextPage::coalesce
// sets it. The records it names carry scratch fields that the region
// building and the writers fill (a line's rowOffset, a taken line's
// cellId), so they stay writable through it.
struct TextLayout {
    TextFlow* flows = nullptr;       // chain in reading order
    std::vector<TextBlock*> blocks;  // all blocks, rows in reading order
    int nBlocks = 0;                 // blocks.size()
    int primaryRot = -1;             // the rotation of most characters; -1 before layout
    bool primaryLR = true;           // left-to-right letters dominate
    // The collector's font size when the page was laid out: the writers'
    // size for lines that have none.
    double lastFontSize = 0;
};

// The page collector and the layout's result, kept apart: the collection
// calls fill collector(), coalesce turns it into layout(), and from outside
// both are read-only. (The records they link stay writable: the device's
// link pass marks collected words, the writers fill lines' scratch fields.)
class TextPage {
public:
    static constexpr double kMaxPageSize = 1583;      // points, each way
    static constexpr int kMaxTinyChars = 50000;       // kept before dropping
    static constexpr double kTinyCharSize = 3;        // points, each way

    // context: the profile the page is laid out by, the rules that
    // underline its words and mark its cells, the measurer of its words.
    TextPage(bool rawOrder, const page_context& context);
    ~TextPage();
    TextPage(const TextPage&) = delete;
    TextPage& operator=(const TextPage&) = delete;

    // Forgets the previous page; page size from the state (none: 0 x 0).
    void startPage(GfxState* state);
    void clear();

    void updateFont(GfxState* state);
    // Starts a word at text position (x, y), user space.
    void beginWord(GfxState* state, double x, double y);
    // One drawn character code c of nBytes content bytes with advance
    // (dx, dy) in user space, mapped to the uLen code points u.
    void addChar(GfxState* state, double x, double y, double dx, double dy, CharCode c, int nBytes,
                 const Unicode* u, int uLen);
    void endWord();
    // Files a finished word, which the page's arena takes (an empty one
    // is freed).
    void addWord(std::unique_ptr<TextWord> word);
    // The covers of the page being drawn (null: none kept): each word
    // collected then carries the ink of its glyphs.
    void keepCovers(const page_cover* covers) { glyph_.keep_covers(covers); }
    // The collected words the covers hide (pdf_cover.h) leave the page;
    // nothing without covers.
    void dropCovered();
    // Lays the collected words out into blocks, lines and flows
    // (pdf_flows.cpp).
    void coalesce();
    // How a region is written (pdf_grid.cpp): 0 as columns of running text,
    // else as a grid of cells, its line count (plus 0.4 for a strong grid),
    // by the profile's rules.
    static double getRegionKind(const TextRegion& region, const layout_profile& profile = shared_layout_profile());

    const layout_profile& profile() const { return *profile_; }
    const page_context& context() const { return *context_; }

    const TextCollector& collector() const { return collector_; }
    const TextLayout& layout() const { return layout_; }
    // Words, lines, blocks and flows the page holds (none after clear).
    std::size_t recordCount() const { return arena_.size(); }

    bool rawOrder;
    double pageWidth = 0;
    double pageHeight = 0;

private:
    void makePools();
    // A diacritic drawn over the last letter of the current word (or of
    // the word filed last when the current one is empty) goes into that
    // letter; true when it did.
    bool accentOnLetterBefore(double x1, double y1, double w1, double h1, Unicode accent, int nBytes);
    // A letter drawn under the diacritic just collected takes its place;
    // see accent_take.
    struct accent_take {
        bool collected = false;  // the letter took the diacritic's place in its word
        bool wordLeft = false;   // the diacritic was a word of its own, which left the page
        Unicode text[2] = {};    // then: the letter to collect (composed, or letter and mark)
        int len = 0;
        int charPos = 0;         // and the bytes of the word that left
        int charLen = 0;
    };
    accent_take letterUnderAccent(double x1, double y1, double w1, double h1, Unicode letter, int nBytes);
    // Unlinks the word filed last from its pool or the raw chain; false
    // when it is not found there.
    bool unfileLast(TextWord* word);

    const page_context* context_;
    collected_glyph glyph_;  // the glyph addChar is collecting
    const layout_profile* profile_;
    TextArena arena_;  // the page's records; emptied by clear
    TextCollector collector_;
    TextLayout layout_;
};

}  // namespace pdfr
