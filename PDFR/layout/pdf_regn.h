// Regions and columns (pdf_regn.cpp): the page's lines regrouped into
// rectangles, and the builder that makes them.
#pragma once

#include "pdf_flows.h"

namespace pdfr {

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
    // A ruled table's column: its cells' sides, where its rules are (the
    // box above also takes lines set across a rule); none while
    // ruleMax < ruleMin.
    double ruleMin = 0, ruleMax = -1;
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
    // Column k takes the line. A column of one stack of aligned words
    // takes no line of another stack, nor one without a stack unless
    // `takesUnmarked`.
    bool acceptsLine(const TextLine& line, int k, bool takesUnmarked = false);

    int id;
    int rot = 0;
    int parentColumns = 0;
    int nColumns = 0;            // columns.size()
    int maxLines = 0;
    int ruleWidth20 = 0;         // rule thickness / 20 pt of a ruled table; 0: not ruled
    std::vector<std::unique_ptr<TextColumn>> columns;
    // A ruled table's row labels: lines set left of its frame, on the
    // baselines of its rows, top to bottom (not owned; in no column).
    std::vector<TextLine*> rowLabels;
    double baseMin = 0, baseMax = 0;
    double yMin = 0, yMax = 0;
    double xMin = 0, xMax = 0;
};

// The region builder and its result.
class PageRegionsBuilding {
public:
    PageRegionsBuilding();
    // Builds the regions of a page from its block array (pdf_regn.cpp).
    // tables: the ruled tables the lines' cellIds name (null: none). The
    // profile holds the rules in which the layouts differ. context: the
    // run's, whose stop test is asked for each line placed (none: the
    // building runs to its end).
    PageRegionsBuilding(TextBlock* const* blocks, int nBlocks, const std::vector<reg_item>* tables = nullptr,
                        const layout_profile& profile = shared_layout_profile(),
                        const page_context* context = nullptr);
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
    void joinColumnBands();

    void openRegion();
    void closeAndOpen();
    int rowScanEnd(int i) const;
    int scanRowEnd(int i) const;
    static bool bindsToColumnEdge(const TextRegion& region, const TextLine& line);
    void settleNested(TextRegion& region, int k);
    int firstAcceptingColumn(TextRegion& region, const TextLine& line) const;

    static std::unique_ptr<TextRegion> makeTableRegion(const reg_item& table);
    int hostColumn(const TextRegion& table) const;
    void placeRuledTable(int i, const reg_item& table);
    void fillTable(TextRegion& region, int number, int i);
    void takeRowLabels(TextRegion& region, const reg_item& table, int i);
    bool isRunningTextBeside(const std::vector<int>& left, std::size_t aligned) const;
    void finishNestedTable(const TextRegion& table);

    void placeLine(int i);
    bool joinNested(TextRegion& region, int k, int i);
    void placeInNewColumn(int i);

    // Columns in order; the word processor's layout merges columns that
    // overlap.
    void sortColumns(TextRegion& region) const;

    void checkStop() const
    {
        if (context_ != nullptr)
            context_->check_stop();
    }

    const std::vector<reg_item>* tables_ = nullptr;
    const layout_profile* profile_ = &shared_layout_profile();
    const page_context* context_ = nullptr;
    std::unique_ptr<TextRegion> open_;  // the region lines go into
    int nextId_ = 0;
    mutable std::vector<int> rowEnds_;  // rowScanEnd by line while placeLines runs, -1: not yet
    std::vector<bool> rowLabel_;        // by line: a ruled table took it as a row label
};

}  // namespace pdfr
