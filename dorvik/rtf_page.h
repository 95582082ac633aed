// rtf_page_writer: the text of one laid-out page as RTF, in the
// arrangement the user chose. Its operations are those of the word
// processor's text page (dump, dumpLine, dumpTextBox, ...); it lives as long
// as the document, so the writer's flags carry over from page to page.
//
// Exact arrangement: every line of the page in reading order (flow by
// flow, block by block) in a frame of its own, placed on the page:
//
//   {\phpg\posx<x>\pvpg\posy<y>\absw<w>\absh<h> \li-5\ri-15 <runs>\par}CRLF
//
// where y is the line's baseline less its ascent in the reader's faces
// (each run's face's ascent and leading at its size, raised as written),
// so that the reader sets the baseline where the page has it; and
// vertical lines in text boxes whose text flows down (rotation 1) or
// up (rotation 3), one box for a block's lines and the blocks around it
// that stand one above the other, a paragraph a line:
//
//   {\*\shp\shpleft..\shpbottom..LF ... {\*\shpinst ...{\shptxt <rows>}}}
//   {\shprslt{\pard\plain <rows>}}CRLF
//
// and a box for each line where the lines of a row would need tab stops
// (a turned table's cells), the rows with their tab stops after the last:
//
//   {\*\shp...{\shptxt <line>}}}{\*\shp...{\shptxt <line>}}}...
//   {\shprslt{\pard\plain <rows>}}CRLF
//
// A line of exact height h is set with its baseline 4/5 h from its top,
// so each box starts across where that puts the baseline at its place.
//
// The shape's text group stays inside its instance group: a reader that
// meets it outside draws a bordered box and ignores the flow. Readers
// that do not know shapes (pandoc, AbiWord as far as it matters: it loses
// the rest of the document after the second shape whose text it reads)
// skip the shape and read the result after it, which readers drawing the
// shape skip.
//
// A line's runs (dumpLine): a character-spacing correction that makes the
// line as wide in the reader's face as it was on the PDF page, then word
// by word the hyperlink field, the run prefix (TagWord), the blank before
// the word and its characters (underlined one by one where a rule underlines
// the word), and a closing blank so that lines joined into a paragraph stay
// apart. A line whose first word is a single bullet character starts with
// the reader's own bullet in place of that glyph.
//
// Flowing arrangement (rtf_flow.cpp): the page's regions in order. A
// region of columns is a section with newspaper columns
//
//   \sect\sectd\sbknone\cols<n>\colno1\colw<w>\colsr<gap>...LF
//   <paragraphs of column 1> \column LF <paragraphs of column 2> ...
//
// whose columns hold paragraphs (dumpLines): lines of one visual row are
// one line of the paragraph, their pieces apart by tab stops (such a row is
// a paragraph of its own); a paragraph starts where the line step, the
// indent or the right edge changes,
//
//   \plain\par LF\pard[\intbl ]\sl-<step> \li<left> \ri<right> [\fi<first>] <runs> CRLF
//
// and empty paragraphs (dumpVerticalGap) stand for large vertical gaps. A
// region of fewer rows than columns (a row or two of aligned words) is
// paragraphs with tab stops, no section. A grid region is a borderless
// table (with tables on) or plain paragraphs; rows are at least their
// height high, cells end in the middle of the gaps between columns and the
// table is no wider than the text (a listing of code, whose columns are
// only blanks of a fixed-pitch face lining up, stays paragraphs):
//
//   \trowd\trql\trgaph0\trrh<h>\trleft<x> LF (\clvertalb LF\cellx<x> LF)... \intbl LF
//   <paragraphs> \cell LF ... \row LF ... \row\pard LF
//
// Rotated text goes in text boxes as in the exact arrangement, the rotated
// region's blocks (its columns) grouped as there. A section
// opened after a region of columns that nothing follows on the page is
// left out (readers would give it an empty line), and one opened right
// after a table follows a point-high paragraph. A page leaves two lines
// of slack for the reader's longer text: the room below its text, and
// what that lacks taken from the gap above its last region. Two flags
// carry from page to page: a paragraph has just ended (so no second
// "\par" ends it) and a section has just been opened (so a region does not
// open another).
//
// Lengths are points of the 72-dpi pass (origin top left) written as twips.
#pragma once

#include "rtf_runs.h"

#include <string>
#include <vector>

namespace pdfr {
class laid_out_page;
class page_context;
struct layout_profile;
class TextBlock;
class TextWord;
class TextLine;
class TextPage;
class TextRegion;
}  // namespace pdfr

// The page's margins in whole points, kept from one page to the next (the
// next page's section break starts at this page's top margin).
struct page_margins {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};

// The margins of a page of the given size from its blocks' extent.
page_margins rtf_page_margins(const std::vector<pdfr::TextBlock*>& blocks, double pageWidth, double pageHeight);
// "\margt%d\margb%d\margr%d\margl%d" CRLF.
std::string rtf_margins_line(const page_margins& margins);

class rtf_page_writer {
public:
    // The line-spacing correction's thresholds (x the line's font size).
    static constexpr double kMeasureSlack = 1.02;    // measured width allowance
    static constexpr double kSpacingSteps = 4;       // correction per character, four steps
    static constexpr double kSpacingKnee = 0.4;      // beyond this the correction grows by a root
    static constexpr double kSpacingBase = 0.35;
    static constexpr double kShortLineCap = 2.5;     // cap for short lines of small type
    static constexpr double kShortLineSize = 11;     // points
    static constexpr int kShortLineLength = 5;       // characters
    static constexpr double kExpandScale = 0.25;     // a widening is written a quarter as strong
    static constexpr double kSpacingToTwips = 5;
    // The most a line is condensed: this share of its size per character;
    // beyond it its letters are set narrower ("\charscalex", per cent of
    // their width), down to kMinScale.
    static constexpr double kMaxCondense = 0.03;
    static constexpr int kFullScale = 100;
    static constexpr int kMinScale = 50;
    // A frame is this much wider than its line, and a text box this much
    // longer, as the line is drawn or as the reader sets it, whichever is
    // the wider: a frame or box too narrow for the text breaks the line,
    // and its second part is hidden.
    static constexpr double kFrameWidening = 1.05;
    // Character code left out of a line (a marker some documents carry).
    static constexpr unsigned kSkippedCode = 2;
    // The reader's bullet that stands for a bullet glyph: half points per
    // point of the word's size (half as large again as the word) ...
    static constexpr double kBulletHalfPoints = 3;
    // ... and in flowing text the word's own size: a larger one takes more
    // room than the glyph, and pushes the text past its tab stop or onto
    // a line of its own.
    static constexpr double kFlowingBulletHalfPoints = 2;
    // The bullet's advance, x its size, in the widest face a reader sets
    // it in: it is written in the default font, which the font table
    // leaves to the reader (DejaVu Sans draws it 0.59 em wide).
    static constexpr double kBulletAdvance = 0.6;

    // The flowing arrangement's thresholds (x the size P of the line's
    // group unless said otherwise).
    static constexpr double kTinyLineWidth = 0.3;     // points: a one-character line skipped
    static constexpr double kCondensedWidth = 0.6;    // x size per character: a condensed line ...
    static constexpr double kCondensedRight = 0.9;    // ... whose right indent is taken this much
    static constexpr double kNewRowStep = 0.7;        // x the line's size: a step that starts a row
    static constexpr double kSteadySize = 0.06;       // sizes this close keep a steady step (no_crlf)
    static constexpr double kSteadyMaxStep = 2;       // ... up to this step
    static constexpr double kSteadyMinRatio = 0.7;    // ... between these ratios of the steps
    static constexpr double kSteadyMaxRatio = 1.2;
    static constexpr double kSameIndent = 0.25;       // left edges this close: one indent
    static constexpr double kBigGap = 2;              // a step above this holds empty paragraphs
    static constexpr double kGapLineMin = 0.9;        // the next step within these bounds
    static constexpr double kGapLineMax = 1.5;        // ... is the line's own step
    static constexpr double kSameStep = 0.015;        // steps this close: one paragraph ...
    static constexpr double kMaxFirstIndent = 1;      // points ...
    static constexpr double kSameBaseIndent = 0.5;    // ... indents this close ...
    static constexpr double kWiderGroup = 1.15;       // ... not this much wider than the group before ...
    static constexpr double kSameRight = 0.5;         // ... and ending this close to it
    static constexpr double kMinParagraphStep = 4;    // points: a smaller step starts no paragraph
    static constexpr double kLineSpacingStep = 0.5;   // a step above this is written as \sl
    static constexpr double kTabGap = 0.3;            // x the piece's size: a gap that is a tab
    static constexpr double kLastPieceTab = 0.998;    // the last piece's tab stop, a little left
    static constexpr double kGapLine = 12;            // points: the empty paragraphs' step
    static constexpr double kGapRest = 4;             // points left to the first empty paragraph
    static constexpr double kFirstRowGap = 2.5;       // x size: a table's first row this low ...
    static constexpr double kFirstRowHeight = 1.5;    // ... is this high, after empty paragraphs
    static constexpr double kMinRowHeight = 1.1;      // a row lower than its size is this high
    // A paragraph's right indent leaves room for its first row set as much
    // wider as the measurer finds it in the reader's face, up to this share
    // of the row's width.
    static constexpr double kMaxRoom = 0.25;
    // Points: a column ending this close to the text's right edge ends there.
    static constexpr double kSameEdge = 0.5;
    // Points: a row that fills its paragraph to the right edge gets this
    // much more room where there is space beyond the edge: the reader's
    // indents and column widths are whole twips, and a row a hair wider
    // than its width wraps its last word onto a line of its own (a column
    // of figures then takes two lines a figure and the page overflows).
    static constexpr double kWrapSlack = 1;
    // Share of the space after a newspaper column that its paragraphs may
    // reach into (the rest keeps the columns apart).
    static constexpr double kColumnSpaceShare = 0.5;
    // Rows are at least this share of their height high: an exact height
    // hides the words of a cell a reader sets on more lines.
    static constexpr double kRowHeightShare = 0.995;
    // Lines (of the last line spacing written) that a page leaves for the
    // reader's text running longer than the page's (its faces wrap some
    // lines otherwise): the room below the text within the margins, and
    // what that lacks taken from the gap above the page's last region (a
    // footer after a full gap would go alone to a page of its own).
    static constexpr double kClosingSlackLines = 2;
    // A listing (fixed-pitch text): words whose character pitches differ
    // by at most this share are of one face and size, and a piece of a
    // line starting within this share of a character advance from the
    // region's grid of advances starts after whole blanks.
    static constexpr double kSamePitch = 0.02;
    static constexpr double kBlankShare = 0.2;
    // ... and at least this share of its pieces hold a sign of code.
    static constexpr double kCodeShare = 0.5;

    // Writes the page's text (after its margins) in the exact arrangement
    // when physLayout is set; otherwise the flowing arrangement.
    void dump(std::string& out, pdfr::laid_out_page& page, bool physLayout, const rtf_colour_list& colours,
              const page_margins& margins);

    // The flowing arrangement joins lines into paragraphs more readily.
    void setNoCrlf(bool on) { noCrlf_ = on; }
    // The text's right edge and the page's right margin beyond it (points):
    // a paragraph that ends at that edge may reach into the margin where
    // the reader sets its text wider. dump sets them from the page.
    void setRightMargin(double textRight, double margin)
    {
        textRight_ = textRight;
        marginRight_ = margin;
    }
    // What the flowing writers take from the page: its layout profile (for
    // the regions' kinds), its font size (for lines without one) and its
    // main rotation. dump sets them from the page.
    void setPage(const pdfr::layout_profile& profile, double fontSize, int primaryRot);

    // A region of the flowing arrangement from runningY down, between
    // leftEdge and rightEdge; runningY follows what it writes.
    void dumpRegion(std::string& out, const pdfr::TextRegion& region, double& runningY, double leftEdge,
                    double rightEdge, const TagWord& tag, const rtf_colour_list& colours);
    // The paragraphs of a column's lines (sorted with TextLine::cmpYX)
    // below prevBottom; indents are measured from leftEdge, the column
    // starts at columnLeft and the text ends at rightEdge.
    void dumpLines(std::string& out, double prevBottom, double leftEdge, double columnLeft, double rightEdge,
                   TagWord tag, const rtf_colour_list& colours, const std::vector<pdfr::TextLine*>& lines,
                   bool noCrlf, bool inTable);
    // The table branch of dumpRegion: the region's lines as a borderless
    // table when `table` is set, else as paragraphs.
    void dumpTable(std::string& out, const pdfr::TextRegion& region, double runningY, double leftEdge,
                   double rightEdge, const TagWord& tag, const rtf_colour_list& colours, bool table);
    // A region of columns holding fewer rows than columns (no column has as
    // many lines as the region has columns, and none holds a region).
    static bool isFewRows(const pdfr::TextRegion& region);
    // A region of fixed-pitch text whose pieces stand on the grid of its
    // character advances and mostly hold signs of code: a listing, whose
    // columns are only blanks lining up from line to line. It is written
    // as lines with tab stops even where tables are on.
    static bool isListing(const pdfr::TextRegion& region);
    // Lines of a super- or subscript alone (a marker after a link that the
    // layout set apart from its word) raised or lowered against the larger
    // word beside them on another line, as the layout raises a script
    // within its line; lines holding a script of their own are left as
    // they are. In the flowing arrangement a piece of a row is written in
    // the row's line, where its own place is lost.
    static void raiseScriptLines(const std::vector<pdfr::TextLine*>& lines);
    // A script is smaller than this share of the word beside it, starts no
    // further from its end than kScriptReach x that word's size (and
    // overlaps it no more than kScriptOverlap x its own size), and stands
    // more than kMinScriptShift points above or below its baseline, less
    // than the smaller size.
    static constexpr double kScriptSize = 0.85;
    static constexpr double kScriptReach = 0.5;
    static constexpr double kScriptOverlap = 0.5;
    static constexpr double kMinScriptShift = 0.7;
    // Empty paragraphs for the gap from top to bottom; their number.
    static int dumpVerticalGap(std::string& out, double top, double bottom);
    // The right edge of the cells of the region's column c: the middle of
    // the gap to the next column (the last column's own edge), so that a
    // cell's text has room on both sides where a reader sets it wider.
    static double cellRight(const pdfr::TextRegion& region, std::size_t c);
    // The header of a table row at least `height` high of the region, its
    // edges measured from x; a region wider than textWidth is narrowed to
    // it (a wider table makes readers add pages).
    static void dumpRowHeader(std::string& out, double x, const pdfr::TextRegion& region, double height,
                              double textWidth);

    bool paragraphEnded() const { return paragraphEnded_; }
    bool sectionOpen() const { return sectionOpen_; }

    // The runs of one line (nothing for a line without words). tag is the
    // format in force; bulletPending asks for the bullet in place of the
    // first word and is cleared; link is the writer's open hyperlink, which
    // may stay open at the end of the line. A line of one character gets
    // its closing blank too when separateShortLine is set (paragraphs join
    // their lines). The bullet is bulletHalfPoints half points per point
    // of the word's size. A line or paragraph separator (U+2028, U+2029)
    // in the text is a line break ("\line") or a paragraph break ("\par",
    // a line break inside a hyperlink) where breaks is set (the flowing
    // paragraphs), else a blank: a frame or text box holds one line.
    static void dumpLine(std::string& out, TagWord tag, const rtf_colour_list& colours, bool& bulletPending,
                         rtf_link& link, const pdfr::TextLine& line, bool separateShortLine = false,
                         double bulletHalfPoints = kBulletHalfPoints, bool breaks = false);
    // One character.
    static void dumpChar(std::string& out, Unicode code) { rtf_append_char(out, code); }
    // Opens the text box of a vertical line; the caller writes the runs and
    // closes it (dumpBoxedLines). The box is as long as the line, or as its
    // text in the reader where that is longer, with some room more
    // (kFrameWidening), grown the way the text flows and kept on the line's
    // page.
    static void dumpTextBox(std::string& out, const pdfr::TextLine& line);
    // A text box's place on the page, in twips.
    struct box_place {
        int left = 0, top = 0, right = 0, bottom = 0;
    };
    // The place of the text box of the line alone (as dumpTextBox opens it).
    static box_place textBoxPlace(const pdfr::TextLine& line);
    // Readers set a line of exact height h with its baseline this share
    // of h from its top (LibreOffice as Word), turned lines too.
    static constexpr double kExactAscent = 0.8;
    // Twips: the least depth of a turned line.
    static constexpr int kMinLineDepth = 20;
    // Twips: the depth of a turned line, the exact height of its paragraph
    // alone in a box (lineBoxPlace).
    static int lineDepth(const pdfr::TextLine& line);
    // The box of a rotated line that holds it alone as a paragraph of
    // exact height, the line's depth: along as textBoxPlace, across one
    // line deep, placed so that the reader sets the baseline where the page
    // has it (kExactAscent).
    static box_place lineBoxPlace(const pdfr::TextLine& line);
    // Opens a text box at `place` whose text is read the way text of
    // rotation `rot` is.
    static void openTextBox(std::string& out, const box_place& place, int rot);
    // The rotated lines (rotation 1 or 3, or vertical lines) that share a
    // text box: the lines of one block, and blocks that sit on one
    // baseline (a row of a turned table) or one above the other with
    // little space between them. Each group in reading order: rows of
    // lines on one baseline, the rows as the text's lines follow each
    // other, each row's lines along it. Groups in the order of their first
    // line in `lines`.
    static std::vector<std::vector<const pdfr::TextLine*>> rotatedGroups(
        const std::vector<const pdfr::TextLine*>& lines);
    // A group of rotated lines (rotatedGroups) in text boxes, and after
    // the shapes the group's rows as fallback paragraphs, a paragraph a
    // row, the lines of a row apart by tab stops at their places along it.
    // A group of rows of one line each is one box around the boxes its
    // lines would get of their own (lineBoxPlace), a paragraph a row; a
    // group whose rows need tab stops has a box for each line, as readers
    // set the tab stops of a turned box badly.
    static void dumpBoxedLines(std::string& out, const std::vector<const pdfr::TextLine*>& group,
                               const rtf_colour_list& colours);
    // Opens the frame of a horizontal line on a page `pageWidth` wide: as
    // wide as the line, or as its text in the reader (readerWidth) where
    // that is wider, with some room more (kFrameWidening); never wider than
    // the page.
    static void dumpFrame(std::string& out, const pdfr::TextLine& line, double pageWidth);
    // The top of a line's frame (points): its baseline less its ascent in
    // the reader, so that the reader sets the baseline where the page has
    // it; the line's top where that ascent is not known (a face the
    // measurer does not find) or the line is not upright.
    static double frameTop(const pdfr::TextLine& line);
    // The ascent (em) of a face as a reader sets it, with the external
    // leading readers add above it: those of the installed font that
    // measures the face in the context's measurer; 0 where none does.
    static double faceAscent(const pdfr::page_context& context, const std::string& face, double size, bool bold,
                             bool italic);
    // The face of runs in the default font ("\f0", which the font table
    // does not declare: the reader's bullet): the reader's own default,
    // for LibreOffice the platform's default face (DejaVu Sans), which the
    // measurer finds for no name.
    static constexpr char kDefaultFace[] = "";
    // The length (points) the line's text takes in the reader along its
    // direction: its words set at their written sizes in the installed
    // faces the measurer takes for their faces (the ones readers substitute
    // for them), allowed the measurement's slack, and condensed or widened
    // by the spacing correction dumpLine writes for it (a condensing is
    // capped, so a line drawn much tighter than its face stays longer in
    // the reader). 0 where nothing is measured.
    static double readerWidth(const pdfr::TextLine& line);
    // The colour index of a word's fill colour (channels 0..257).
    static int getColorIndex(int red, int green, int blue, const rtf_colour_list& colours)
    {
        return rtf_colour_index(red, green, blue, colours);
    }
    // Rotated lines: a line this much of its size or less from another (across
    // the lines) joins its box when the two overlap along the lines.
    static constexpr double kStackedGap = 2;
    // Lines whose baselines are this close (x size) share a row.
    static constexpr double kSameBaseline = 0.3;
    // The line starts with a bullet glyph as a word of its own.
    static bool startsWithBullet(const pdfr::TextLine& line);
    // The "\expndtw%d " correction of a horizontal line, and after it
    // "\charscalex%d " where the line is narrower than the most condensing
    // makes it; empty when none can be computed or its widths are not
    // known (measuredInItsFace).
    static std::string spacingCorrection(const pdfr::TextLine& line);
    // The correction from the line's measured width, whatever face
    // measured it.
    static std::string spacingCorrectionOf(const pdfr::TextLine& line);
    // The twips per character of the correction spacingCorrection writes
    // (false where it writes none) and of spacingCorrectionOf's, and the
    // letters' scale in per cent (kFullScale where they keep their width).
    static bool spacingCorrectionTwips(const pdfr::TextLine& line, int& twips, int* scale = nullptr);
    static bool spacingCorrectionTwipsOf(const pdfr::TextLine& line, int& twips, int* scale = nullptr);
    // The word's measured width is its width in the reader: the PDF font
    // is the face the writer names (or one of its design; any fixed-pitch
    // font for Courier New, whose characters are all one advance wide) and
    // the face is measured in itself or in an installed family of the same
    // widths.
    static bool measuredInItsFace(const pdfr::TextWord& word);

private:
    void dumpFrames(std::string& out, const pdfr::TextPage& page, const rtf_colour_list& colours);
    void dumpFlowing(std::string& out, pdfr::laid_out_page& page, const rtf_colour_list& colours,
                     const page_margins& margins);
    void dumpRotated(std::string& out, const pdfr::TextRegion& region, const rtf_colour_list& colours);
    void dumpColumns(std::string& out, const pdfr::TextRegion& region, double& runningY, double leftEdge,
                     double rightEdge, const TagWord& tag, const rtf_colour_list& colours);
    // Removes the section opened at the end of the page's text when
    // nothing followed it.
    void dropEmptySection(std::string& out);
    // "\par" LF, unless a paragraph has just ended.
    void endParagraph(std::string& out);
    // Two pieces of a row in one fixed-pitch face and size, a blank apart
    // (one character advance, kBlankShare more at most): words of one
    // line of a listing, which the blank keeps in their columns.
    static bool blankApart(const pdfr::TextLine& previous, const pdfr::TextLine& piece);
    // A tab parts the piece from the one before it in its row: a gap wider
    // than kTabGap x its size, not a blank of a fixed-pitch face.
    bool tabBefore(const pdfr::TextLine& previous, const pdfr::TextLine& piece) const;
    // The tab stop of a piece of a row ending at rowRight: its left edge
    // (a little left of it for the row's last piece) from leftEdge.
    static int tabStop(const pdfr::TextLine& piece, double rowRight, double leftEdge);
    // "\\tx%d " for each piece of lines[first + 1 .. end) that a tab parts
    // from the piece before it.
    std::string rowTabStops(const std::vector<pdfr::TextLine*>& lines, std::size_t first, std::size_t end,
                            double rowRight, double leftEdge) const;
    // How much wider (a share) the measurer finds lines[first .. end) in
    // their faces than they are on the page; 0 where it measures none.
    static double readerOvershoot(const std::vector<pdfr::TextLine*>& lines, std::size_t first, std::size_t end);
    // A line's size: its words', else the page's.
    double lineSize(const pdfr::TextLine& line) const;
    // How much wider (points) the reader's bullet may be than the glyph it
    // stands for at the start of the line.
    static double bulletOvershoot(const pdfr::TextLine& line);
    // Opens a section that continues on the same page.
    void openSection(std::string& out);
    // The points the gap above the page's last region gives up, the text
    // leaving roomBelow points within the bottom margin.
    double closingSlack(double roomBelow) const;
    // A vertical gap less the slack still to take (which it then gives up).
    double closingGap(double gap);

    // What dumpLines carries from one line of a column to the next: the
    // column's edges, the visual row being written (its box and size) and
    // the paragraph it belongs to.
    struct paragraph_walk {
        double leftEdge = 0, columnLeft = 0, rightEdge = 0;
        bool noCrlf = false, inTable = false;
        double widestRight = 0;  // no_crlf: right indents from the column's widest line
        double prevBottom = 0;
        double size = 0;               // P: the row's size
        double previousStep = 0;       // H of the last paragraph header
        double previousBase = 0;       // left indent of the last paragraph header
        double recordedRight = 0;      // right edge at the last paragraph test
        double previousGroupWidth = 0;
        double previousGroupLeft = 0;
        double gx0 = 0, gx1 = 0, gy0 = 0, gy1 = 0;  // the row's box
        std::size_t lookAheadEnd = 0;  // the end of the row's lines
        bool rowHadTab = false;
        bool rowTabbed = false;      // the last visual row holds pieces apart by tabs
        bool stopsInHeader = false;  // the row's tab stops went into its paragraph's header
        bool first = true;
        const pdfr::TextLine* previous = nullptr;
    };
    // The row's left indent (base) and first-line indent, from where the
    // row and the line after it (endLine, or none) start.
    static void rowIndents(const paragraph_walk& walk, const pdfr::TextLine* endLine, double& base,
                           double& firstIndent);
    // A big gap above the row: empty paragraphs, the step becoming the
    // row's own; true when some were written. Above a cell's first line the
    // step is only cut to the row's height.
    bool rowGap(std::string& out, paragraph_walk& walk, const pdfr::TextLine* endLine, double& step,
                double groupHeight);
    // The row continues the paragraph of the row before it.
    static bool continuesParagraph(const paragraph_walk& walk, const pdfr::TextLine& line, double step, double base,
                                   double firstIndent, double right, bool gapWritten, double groupWidth);
    // The header of the paragraph the row lines[i .. end) opens: its tab
    // stops, spacing and indents. f: the share of the right indent taken.
    void paragraphHeader(std::string& out, paragraph_walk& walk, const std::vector<pdfr::TextLine*>& lines,
                         std::size_t i, const std::string& stops, double step, double base, double firstIndent,
                         double right, double f, bool bullet);
    // A line that opens a visual row (lines[i]): the row's box, size and
    // tab stops, its step and indents, and the header of the paragraph it
    // starts, if any.
    void openRow(std::string& out, paragraph_walk& walk, const std::vector<pdfr::TextLine*>& lines,
                 std::size_t i, double s, double step, double f, bool bullet);

    // The run format of the page writer: stays empty, so every frame's
    // first run states its format in full.
    TagWord tag_;
    rtf_link link_;

    // The flowing arrangement's state, carried from page to page.
    bool paragraphEnded_ = true;
    bool sectionOpen_ = true;
    // Text boxes have been written that no paragraph of text has taken up
    // since (they belong to the paragraph they are written in).
    bool boxesUnanchored_ = false;
    bool noCrlf_ = false;
    const pdfr::layout_profile* profile_ = nullptr;
    double fontSize_ = 0;
    int primaryRot_ = 0;
    double textRight_ = 0;
    double marginRight_ = 0;
    // The space after the newspaper column being written (points), that
    // its paragraphs may reach into; 0 outside columns.
    double columnSpace_ = 0;
    // The last line spacing written (points), and the slack the next
    // vertical gap gives up (set for the page's last region).
    double lastStep_ = 0;
    double closingSlack_ = 0;
};
