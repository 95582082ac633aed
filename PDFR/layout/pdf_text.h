// The records of the text layout: the words the 72-dpi pass collects and
// the lines, blocks, flows, regions and columns the layout makes of them.
//
// The names follow the PDF library's own text layer, from which the layout
// grew, but these are our types: they live in namespace pdfr, and the
// library's TextOutputDev.h (which defines classes of the same names in the
// global namespace) must never be included beside this header.
//
// Units: device space of the 72-dpi pass, that is points with the origin at
// the top left of the page and y growing downwards. A rotation `rot` is 0
// to 3 (multiples of 90 degrees clockwise); rotations 0 and 2 have x as
// their primary axis and y as the secondary one, 1 and 3 the reverse.
//
// Ownership: growable arrays are std::vector, owned single objects
// std::unique_ptr. Words, lines, blocks and flows all belong to one
// TextArena per page, which the page empties when a page starts or is
// cleared. They are chained through their `next` links as the layout moves
// them from pool to block to line; a link owns nothing, so a record taken
// out of a chain (a duplicate, a merged word, a line without words) simply
// leaves it and stays in the arena until the page is cleared.
#pragma once

#include "pdf_pctx.h"
#include "pdf_prof.h"

#include <poppler/CharTypes.h>

#include <array>
#include <cstddef>
#include <memory>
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

// -1, 0, 1 by the near edges of two boxes along rotation rot's primary
// axis (xMin, yMin, then the far edges reversed for rotations 2 and 3):
// the order of words in a pool and of blocks of one rotation.
template <class Box>
int primary_box_cmp(int rot, const Box& a, const Box& b)
{
    double difference;
    switch (rot) {
    case 0:
        difference = a.xMin - b.xMin;
        break;
    case 1:
        difference = a.yMin - b.yMin;
        break;
    case 2:
        difference = b.xMax - a.xMax;
        break;
    default:
        difference = b.yMax - a.yMax;
        break;
    }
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
    int supOffset = 0;          // points raised against the line neighbour
    int subOffset = 0;          // points lowered against the line neighbour
    std::string fontId;         // "f10" to "f60"
    std::string faceName;       // "Arial", ...
    int groupMark = 0;          // stack of vertically aligned words, 0: none
    int vertKind = 0;           // 3 for rotation 1, 2 for rotation 3
    int cellId = 0;             // ruled cell (cell_id in pdf_ulin.h), 0: none
    int colorR = 0;             // fill colour at the start, 0 to 257
    int colorG = 0;
    int colorB = 0;

private:
    const page_context* context_;

    // The face table and the space measurement (pdf_face.cpp).
    void classifyFace(const GfxFont* gfxFont, face_table faces);
    void measureSpace();
    void setVerticalExtent(const GfxFont* gfxFont, double tx, double ty);
};

// The words of one rotation, in buckets of 4 points of baseline; inside a
// bucket sorted by TextWord::primaryCmp. The buckets link words of the
// page's arena; a word leaves its bucket when a block or a line takes it.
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
    // (pdf_lines.cpp), by the profile's rules.
    void coalesce(const UnicodeMap* uMap, TextArena& arena, const layout_profile& profile = shared_layout_profile());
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

    const page_context* context_;
    const layout_profile* profile_;
    TextArena arena_;  // the page's records; emptied by clear
    TextCollector collector_;
    TextLayout layout_;
};

// One column of a region, or one cell column of a ruled table.
class TextColumn {
public:
    TextColumn();
    // A column of one line (pdf_regn.cpp): its box, baseline, group mark,
    // rotation and block; the line's row offset is counted and reset.
    explicit TextColumn(TextLine* line);
    ~TextColumn();
    TextColumn(const TextColumn&) = delete;
    TextColumn& operator=(const TextColumn&) = delete;

    // An empty column of a ruled table: one cell wide (x0..x1), the
    // table's height (y0..y1).
    static std::unique_ptr<TextColumn> fromCell(double x0, double x1, double y0, double y1);

    // Appends a line and widens over it. A line in a ruled cell of
    // `tables` also widens the column to the cell and is marked taken (its
    // cellId negated). tables null: no ruled tables.
    void addLine(TextLine* line, const std::vector<reg_item>* tables = nullptr);
    // Takes the lines and kept regions of `other` (lines sorted top to
    // bottom again) and widens over it.
    void joinColumn(TextColumn&& other);
    // Left (right) aligned: 3 lines or more whose xMin (xMax) agree.
    void updateAlignment();
    // Widens the column over its nested region, or when none over the
    // region it kept last.
    void updateFromSubRegion();
    void updateFromSubRegion(const TextRegion& sub);
    // Settles the nested region: kept (unless fold) when it is ruled or has
    // two columns and one of them two lines; else its lines move into this
    // column, sorted by baseline, and it is freed.
    void mergeSubRegion(bool fold, const std::vector<reg_item>* tables = nullptr);

    double xMin = 0, xMax = 0;
    double baseMin = 0, baseMax = 0;
    double yMin = 0, yMax = 0;
    unsigned char leftAligned = 0;
    unsigned char rightAligned = 0;
    int groupMark = 0;
    int offsetLines = 0;
    int rot = 0;
    TextBlock* lastBlock = nullptr;
    std::unique_ptr<TextRegion> nested;               // being built inside the column
    std::vector<std::unique_ptr<TextRegion>> regions;  // kept nested regions
    std::vector<TextLine*> lines;                     // not owned
};

// -1, 0, 1 along the columns' rotation (0: xMin, 1: yMin, 2: xMax and
// 3: yMax reversed); starts within 1.1 points compare equal, so this is no
// strict weak order: sort with std::stable_sort only.
int compare_columns_x(const TextColumn& a, const TextColumn& b);

// A rectangular part of the page laid out as columns or as a grid.
class TextRegion {
public:
    static constexpr int kRotatedRegionId = 100000;
    static constexpr std::size_t kInitialColumns = 10;

    explicit TextRegion(int id);
    ~TextRegion();
    TextRegion(const TextRegion&) = delete;
    TextRegion& operator=(const TextRegion&) = delete;

    // Appends a column (pdf_regn.cpp); the first column of an unruled
    // region sets its rotation, box and ranges, later ones widen them.
    void addColumn(std::unique_ptr<TextColumn> column);
    // Widens the region over column i and raises maxLines to its lines.
    void updateFromColumn(int i);
    int getMaxLines();
    // Some column overlaps the line horizontally.
    bool overlapsColumn(const TextLine& line) const;
    // Columns in order along the rotation, then box and alignment updated.
    void sortColumns();
    // Columns in order along the rotation, then a column that overlaps the
    // one before it by more than `overlap` (interval_overlap of their x
    // ranges) joins it, its lines sorted top to bottom; the box is updated
    // and no alignment computed. Columns still building a nested region
    // stay apart.
    void sortAndMergeColumns(double overlap);
    // Column k takes the line.
    bool acceptsLine(const TextLine& line, int k);

    int id;
    int rot = 0;
    int parentColumns = 0;
    int nColumns = 0;            // columns.size()
    int maxLines = 0;
    int ruleWidth20 = 0;         // rule thickness / 20 pt of a ruled table; 0: not ruled
    std::vector<std::unique_ptr<TextColumn>> columns;
    double baseMin = 0, baseMax = 0;
    double yMin = 0, yMax = 0;
    double xMin = 0, xMax = 0;
};

// The starts of the columns inside a column of a ruled table: where lines
// side by side on one baseline begin, in two rows or more (pdf_grid.cpp).
std::vector<double> subcolumn_starts(const TextColumn& column);

// The page-wide column boundaries of the spreadsheet page.
class ColumnGrid {
public:
    ColumnGrid();
    ~ColumnGrid();
    ColumnGrid(const ColumnGrid&) = delete;
    ColumnGrid& operator=(const ColumnGrid&) = delete;

    // The boundaries of all regions but the rotated one (pdf_grid.cpp).
    void build(const std::vector<std::unique_ptr<TextRegion>>& pageRegions);
    // Adds the boundaries a and b (a <= b, both at or right of xMin) of a
    // new column where they lie far enough from those already there.
    // A building step: count holds boundaries until build ends.
    void addEdge(double a, double b);
    // The grid column a cell starting (ending) at x falls in.
    int findColumnStart(double x) const;
    int findColumnEnd(double x) const;

    std::vector<double> edges;         // ascending x boundaries
    std::vector<unsigned char> used;   // per grid column: a cell starts there
    double xMin = 9999;
    double xMax = 0;
    int capacity = 0;
    int count = 0;                     // boundaries while built, then columns
    const std::vector<std::unique_ptr<TextRegion>>* regions = nullptr;  // not owned

private:
    void placeBoundary(double v, double tolerance);
    void insertBoundary(int j, double v);
    void addColumnEdges(const TextRegion& region);
    void addNestedEdges(const TextColumn& column, const TextRegion& nested);
};

// The region builder and its result.
class PageRegionsBuilding {
public:
    PageRegionsBuilding();
    // Builds the regions of a page from its block array (pdf_regn.cpp).
    // tables: the ruled tables the lines' cellIds name (null: none). The
    // profile holds the rules in which the layouts differ.
    PageRegionsBuilding(TextBlock* const* blocks, int nBlocks, const std::vector<reg_item>* tables = nullptr,
                        const layout_profile& profile = shared_layout_profile());
    ~PageRegionsBuilding();
    PageRegionsBuilding(const PageRegionsBuilding&) = delete;
    PageRegionsBuilding& operator=(const PageRegionsBuilding&) = delete;

    // The steps, for lines[i]. spansTwoColumns also records the row
    // offsets of the lines it scans.
    bool spansTwoColumns(const TextRegion& region, int i);
    int countColumnHits(const TextColumn& column, int i) const;
    int regionSplitKind(const TextRegion& region, int i) const;
    static bool overlapsRegion(const TextRegion& region, const TextColumn& column);
    bool startsNewRegion(const TextRegion& region, int i);
    // Settles the regions nested in its columns and appends it to regions.
    void closeRegion(std::unique_ptr<TextRegion> region);

    std::vector<std::unique_ptr<TextRegion>> regions;
    std::vector<TextLine*> lines;  // the page's non-rotated lines; not owned
    int nLines = 0;                // lines.size()

private:
    // Phases of the construction.
    void collectRotatedText(TextBlock* const* blocks, int nBlocks);
    void collectPageLines(TextBlock* const* blocks, int nBlocks);
    void placeLines();
    void closeLastRegion();

    void openRegion();
    void closeAndOpen();
    int rowScanEnd(int i) const;
    int scanRowEnd(int i) const;
    static bool bindsToColumnEdge(const TextRegion& region, const TextLine& line);
    void settleNested(TextRegion& region, int k);
    static int firstAcceptingColumn(TextRegion& region, const TextLine& line);

    static std::unique_ptr<TextRegion> makeTableRegion(const reg_item& table);
    int hostColumn(const TextRegion& table) const;
    void placeRuledTable(int i, const reg_item& table);
    void fillTable(TextRegion& region, int number, int i);
    void finishNestedTable(const TextRegion& table);

    void placeLine(int i);
    bool joinNested(TextRegion& region, int k, int i);
    void placeInNewColumn(int i);

    // Columns in order; the word processor's layout merges columns that
    // overlap.
    void sortColumns(TextRegion& region) const;

    const std::vector<reg_item>* tables_ = nullptr;
    const layout_profile* profile_ = &shared_layout_profile();
    std::unique_ptr<TextRegion> open_;  // the region lines go into
    int nextId_ = 0;
    mutable std::vector<int> rowEnds_;  // rowScanEnd by line while placeLines runs, -1: not yet
};

}  // namespace pdfr
