// The flowing arrangement of the word processor's page writer: regions as
// sections of newspaper columns, paragraphs, tab stops, empty paragraphs
// for gaps, borderless tables and text boxes for rotated text.
#include "rtf_page.h"

#include "pdf_cells.h"
#include "pdf_ldev.h"
#include "pdf_prof.h"
#include "pdf_text.h"
#include "tk_trace.h"

#include <poppler/GfxFont.h>
#include <poppler/Link.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

using pdfr::laid_out_page;

namespace {

// getRegionKind marks a grid to be written as a table with this fraction.
constexpr double kTableMark = 0.4;
constexpr double kTableMarkTolerance = 0.01;
// The end of a table.
constexpr char kTableEnd[] = "\\row\\pard\n";
// The paragraph that keeps a table apart from one right after it: a point
// high, for a paragraph of the text's size adds a line to the page, and a
// page of tables split into several then overflows by those lines.
constexpr char kTableSeparator[] = "\\plain\\sl-20\\fs2\\par\n";
// The break of a section that continues on the same page.
constexpr char kContinuousSection[] = "\\sect\\sectd\\sbknone";
// Empty paragraphs never stand for more than this (points).
constexpr double kMaxGap = 2 * 1583;
// The paragraph that holds text boxes when no text follows them on the page.
constexpr char kBoxAnchor[] = "\\pard\\par\n";

bool marked_as_table(double kind)
{
    return std::fabs(kind - std::floor(kind) - kTableMark) < kTableMarkTolerance;
}

bool usable(double size)
{
    return std::isfinite(size) && size > 0;
}

bool has_columns(const pdfr::TextRegion& region)
{
    return region.nColumns != 0 && !region.columns.empty();
}

// The line's last character is a full stop.
bool ends_with_full_stop(const pdfr::TextLine& line)
{
    for (auto it = line.text.rbegin(); it != line.text.rend(); ++it) {
        if (*it == ' ')
            continue;
        return *it == '.';
    }
    return false;
}

// A face of fixed pitch (the writer's Courier New and Lucida Console, or a
// font the PDF marks so): every character, the blank too, one advance.
bool fixed_pitch(const pdfr::TextWord& word)
{
    if (word.fontId == "f30" || word.fontId == "f31")
        return true;
    return word.font != nullptr && word.font->font != nullptr && word.font->font->isFixedWidth();
}

// The character pitch of a word of a fixed-pitch face (points), 0 where it
// has no characters.
double character_pitch(const pdfr::TextWord& word)
{
    return word.len > 0 ? (word.xMax - word.xMin) / word.len : 0;
}

// Characters that code holds and tables of figures and words hardly do.
constexpr std::u32string_view kCodeSigns = U"=;{}#";
constexpr std::u32string_view kCommentStarts[] = {U"//", U"/*"};

// The piece holds a sign of code: an assignment, a brace, a statement's
// end, a comment's start or a call ("f(x)").
bool holds_code_sign(const pdfr::TextLine& line)
{
    const std::u32string text(line.text.begin(), line.text.end());
    if (text.find_first_of(kCodeSigns) != std::u32string::npos)
        return true;
    for (const std::u32string_view start : kCommentStarts)
        if (text.find(start) != std::u32string::npos)
            return true;
    for (std::size_t k = 1; k < text.size(); ++k)
        if (text[k] == U'(' && text[k - 1] != U' ' && text.find(U')', k) != std::u32string::npos)
            return true;
    return false;
}

}  // namespace

bool rtf_page_writer::isListing(const pdfr::TextRegion& region)
{
    // Every word of one fixed-pitch face and size, every piece of a line
    // starting a whole number of character advances from the region's
    // left edge, and signs of code (assignments, brackets, comments) in
    // many of the pieces: the pieces are lines of code whose gaps and
    // indents are blanks, which only look like columns because the blanks
    // of all lines stand on one grid. A typed table of figures has no such
    // signs and stays a table.
    double pitch = 0;
    std::size_t pieces = 0;
    std::size_t coded = 0;
    for (const auto& column : region.columns) {
        if (!column->regions.empty() || column->nested != nullptr)
            return false;
        for (const pdfr::TextLine* line : column->lines) {
            for (const pdfr::TextWord* word = line->words; word != nullptr; word = word->next) {
                if (!fixed_pitch(*word) || word->len == 0)
                    return false;
                const double p = character_pitch(*word);
                if (pitch == 0)
                    pitch = p;
                else if (std::fabs(p - pitch) > kSamePitch * pitch)
                    return false;
            }
            ++pieces;
            if (holds_code_sign(*line))
                ++coded;
        }
    }
    if (!(pitch > 0) || pieces == 0 || coded < kCodeShare * pieces)
        return false;
    for (const auto& column : region.columns) {
        for (const pdfr::TextLine* line : column->lines) {
            const double blanks = (line->xMin - region.xMin) / pitch;
            if (std::fabs(blanks - std::round(blanks)) > kBlankShare)
                return false;
        }
    }
    return true;
}

namespace {

// The words' boxes across their lines (of one rotation) overlap.
bool overlap_across(const pdfr::TextWord& a, const pdfr::TextWord& b)
{
    if (a.rot == 1 || a.rot == 3)
        return std::min(a.xMax, b.xMax) > std::max(a.xMin, b.xMin);
    return std::min(a.yMax, b.yMax) > std::max(a.yMin, b.yMin);
}

// The word before (or after) a line of scripts: a clearly larger word of
// another line, close to it along, on a baseline a little lower or higher.
bool beside_script(const pdfr::TextWord& script, const pdfr::TextWord& other, double gap)
{
    const double shift = std::fabs(script.base - other.base);
    return script.rot == other.rot && script.fontSize < rtf_page_writer::kScriptSize * other.fontSize &&
           gap >= -rtf_page_writer::kScriptOverlap * script.fontSize &&
           gap <= rtf_page_writer::kScriptReach * other.fontSize && shift > rtf_page_writer::kMinScriptShift &&
           shift < std::min(script.fontSize, other.fontSize) && overlap_across(script, other);
}

}  // namespace

void rtf_page_writer::raiseScriptLines(const std::vector<pdfr::TextLine*>& lines)
{
    // Lines by baseline: a script's neighbour stands less than the
    // script's size above or below it (on a line of its rotation).
    std::vector<pdfr::TextLine*> across;
    for (pdfr::TextLine* line : lines)
        if (line->words != nullptr && std::isfinite(line->base))
            across.push_back(line);
    std::stable_sort(across.begin(), across.end(),
                     [](const pdfr::TextLine* a, const pdfr::TextLine* b) { return a->base < b->base; });
    for (pdfr::TextLine* line : across) {
        bool scripted = false;
        const pdfr::TextWord* last = line->words;
        double size = 0;
        for (const pdfr::TextWord* w = line->words; w != nullptr; w = w->next) {
            scripted = scripted || w->supOffset != 0 || w->subOffset != 0;
            size = std::max(size, w->fontSize);
            last = w;
        }
        if (scripted || !usable(size))
            continue;
        // The nearest larger word that ends just before the line's first
        // word, else that starts just after its last.
        const pdfr::TextWord& first = *line->words;
        const pdfr::TextWord* before = nullptr;
        const pdfr::TextWord* after = nullptr;
        double beforeGap = 0, afterGap = 0;
        const auto from = std::lower_bound(across.begin(), across.end(), line->base - size,
                                           [](const pdfr::TextLine* l, double base) { return l->base < base; });
        for (auto it = from; it != across.end() && (*it)->base <= line->base + size; ++it) {
            const pdfr::TextLine* other = *it;
            if (other == line || other->rot != line->rot)
                continue;
            for (const pdfr::TextWord* w = other->words; w != nullptr; w = w->next) {
                const double gapBefore = w->primaryDelta(&first);
                if (beside_script(first, *w, gapBefore) &&
                    (before == nullptr || std::fabs(gapBefore) < std::fabs(beforeGap))) {
                    before = w;
                    beforeGap = gapBefore;
                }
                const double gapAfter = last->primaryDelta(w);
                if (beside_script(*last, *w, gapAfter) &&
                    (after == nullptr || std::fabs(gapAfter) < std::fabs(afterGap))) {
                    after = w;
                    afterGap = gapAfter;
                }
            }
        }
        const pdfr::TextWord* big = before != nullptr ? before : after;
        const pdfr::TextWord* small = before != nullptr ? &first : last;
        if (big == nullptr)
            continue;
        // As the layout measures a script within its line: its baseline
        // above or below the larger word's, the way the text stands.
        const double rise = pdfr::baseline_rise(line->rot, big->base, small->base);
        for (pdfr::TextWord* w = line->words; w != nullptr; w = w->next) {
            w->supOffset = rise > 0 ? rise : 0;
            w->subOffset = rise < 0 ? -rise : 0;
        }
    }
}

void rtf_page_writer::setPage(const pdfr::layout_profile& profile, double fontSize, int primaryRot)
{
    profile_ = &profile;
    fontSize_ = fontSize;
    primaryRot_ = primaryRot;
}

void rtf_page_writer::endParagraph(std::string& out)
{
    if (paragraphEnded_)
        return;
    out += "\\par\n";
    paragraphEnded_ = true;
}

double rtf_page_writer::lineSize(const pdfr::TextLine& line) const
{
    const double size = line.getAvgFontSize();
    return size != 0 ? size : fontSize_;
}

// ---- the page --------------------------------------------------------------------

void rtf_page_writer::dumpFlowing(std::string& out, laid_out_page& page, const rtf_colour_list& colours,
                                  const page_margins& margins)
{
    setPage(page.page.profile(), page.page.layout().lastFontSize, page.page.layout().primaryRot);
    {
        std::vector<pdfr::TextLine*> lines;
        for (const pdfr::TextFlow* flow = page.page.layout().flows; flow != nullptr; flow = flow->next)
            for (const pdfr::TextBlock* block = flow->blocks; block != nullptr; block = block->next)
                for (pdfr::TextLine* line = block->lines; line != nullptr; line = line->next)
                    lines.push_back(line);
        raiseScriptLines(lines);
    }
    double runningY = margins.top;
    const double leftEdge = margins.left;
    const double rightEdge = page.page.pageWidth - margins.right;
    setRightMargin(rightEdge, margins.right);
    const pdfr::TextRegion* closing = nullptr;
    double textBottom = 0;
    for (const auto& region : page.built.regions) {
        if (has_columns(*region) && region->id != pdfr::TextRegion::kRotatedRegionId) {
            closing = region.get();
            textBottom = std::max(textBottom, region->yMax);
        }
    }
    for (const auto& region : page.built.regions) {
        page.page.context().check_stop();
        if (!has_columns(*region))
            continue;
        if (region->id == pdfr::TextRegion::kRotatedRegionId) {
            dumpRotated(out, *region, colours);
            continue;
        }
        if (region.get() == closing)
            closingSlack_ = closingSlack(page.page.pageHeight - margins.bottom - textBottom);
        dumpRegion(out, *region, runningY, leftEdge, rightEdge, tag_, colours);
        closingSlack_ = 0;
        runningY = std::max(runningY, region->yMax);
        endParagraph(out);
    }
    // Text boxes that no paragraph of text took up are in a paragraph of
    // their own: without its mark, readers anchor them in the first
    // paragraph after the section break, on the next page.
    if (boxesUnanchored_) {
        out += kBoxAnchor;
        boxesUnanchored_ = false;
        paragraphEnded_ = true;
    }
    dropEmptySection(out);
}

double rtf_page_writer::closingSlack(double roomBelow) const
{
    return std::max(0.0, kClosingSlackLines * lastStep_ - std::max(0.0, roomBelow));
}

double rtf_page_writer::closingGap(double gap)
{
    const double taken = std::min(std::max(0.0, gap), closingSlack_);
    closingSlack_ = 0;
    return gap - taken;
}

void rtf_page_writer::dropEmptySection(std::string& out)
{
    // The section a region of columns opens for the text after it holds
    // nothing at the page's end: readers give it an empty paragraph, a
    // line that pushes a full page's end onto a page of its own. The next
    // page's break (or the document's end) ends the columns as well.
    if (sectionOpen_ && out.ends_with(kContinuousSection))
        out.erase(out.size() - std::string_view(kContinuousSection).size());
}

void rtf_page_writer::dumpRotated(std::string& out, const pdfr::TextRegion& region, const rtf_colour_list& colours)
{
    // The region's columns are its blocks: their lines go in text boxes
    // shared by a block and the blocks around it (a turned table's cells).
    std::vector<const pdfr::TextLine*> lines;
    for (const auto& column : region.columns)
        for (const pdfr::TextLine* line : column->lines)
            if (line->words != nullptr)
                lines.push_back(line);
    for (const auto& group : rotatedGroups(lines)) {
        dumpBoxedLines(out, group, colours);
        out += '\n';
        boxesUnanchored_ = true;
    }
}

// ---- regions ---------------------------------------------------------------------

void rtf_page_writer::dumpRegion(std::string& out, const pdfr::TextRegion& region, double& runningY, double leftEdge,
                                 double rightEdge, const TagWord& tag, const rtf_colour_list& colours)
{
    tk_trace(1, "TextPage::dumpRegion(%d)", region.id);
    if (!has_columns(region))
        return;
    if (region.id != 0)
        endParagraph(out);
    const pdfr::layout_profile& profile = profile_ != nullptr ? *profile_ : pdfr::word_layout_profile(false);
    const double kind = pdfr::TextPage::getRegionKind(region, profile);
    if (kind != 0) {
        // A listing of code stays lines with their blanks: as a table its
        // cells end where the next line's piece starts, and the reader
        // wraps every comment that runs past that.
        const bool table = marked_as_table(kind) && !isListing(region);
        dumpTable(out, region, runningY, leftEdge, rightEdge, tag, colours, table);
        return;
    }
    dumpColumns(out, region, runningY, leftEdge, rightEdge, tag, colours);
}

void rtf_page_writer::dumpColumns(std::string& out, const pdfr::TextRegion& region, double& runningY, double leftEdge,
                                  double rightEdge, const TagWord& tag, const rtf_colour_list& colours)
{
    // A region of fewer lines than columns (a row or two of aligned words)
    // is no newspaper text: its rows are paragraphs with tab stops.
    if (isFewRows(region)) {
        std::vector<pdfr::TextLine*> lines;
        for (const auto& column : region.columns)
            lines.insert(lines.end(), column->lines.begin(), column->lines.end());
        std::stable_sort(lines.begin(), lines.end(),
                         [](const pdfr::TextLine* a, const pdfr::TextLine* b) { return pdfr::TextLine::cmpYX(a, b) < 0; });
        dumpLines(out, runningY, leftEdge, region.xMin, rightEdge, tag, colours, lines, noCrlf_, false);
        runningY = std::max(runningY, region.yMax);
        return;
    }
    const bool nested = region.parentColumns != 0;
    if ((region.id != 0 || nested) && !sectionOpen_)
        openSection(out);
    const std::size_t n = region.columns.size();
    rtf_printf(out, "\\cols%d", static_cast<int>(n));
    paragraphEnded_ = true;
    std::vector<double> lefts(n);
    std::vector<double> rights(n);
    std::vector<double> spaces(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        const pdfr::TextColumn& column = *region.columns[i];
        lefts[i] = i == 0 ? leftEdge : column.xMin;
        rights[i] = i + 1 == n ? rightEdge : column.xMax;
        rtf_printf(out, "\\colno%d\\colw%d", static_cast<int>(i + 1), rtf_twips(rights[i] - lefts[i]));
        // Columns of the layout may overlap a little; readers drop the
        // text of columns with a negative space between them.
        if (i + 1 < n) {
            const double space = std::max(0.0, region.columns[i + 1]->xMin - column.xMax);
            rtf_printf(out, "\\colsr%d", rtf_twips(space));
            spaces[i] = kColumnSpaceShare * space;
        }
    }
    out += '\n';

    const double top = runningY;
    // The columns start together in the reader: each gives up the slack of
    // the page's last region above its first line, or the one that did
    // would start that much higher than the others.
    const double slack = closingSlack_;
    for (std::size_t i = 0; i < n; ++i) {
        const pdfr::TextColumn& column = *region.columns[i];
        closingSlack_ = slack;
        if (i > 0) {
            endParagraph(out);
            out += "\\column\n";
        }
        // The column's own running y: below a nested region its lines
        // follow that region's bottom.
        double columnY = std::min(top, column.yMin);
        pdfr::walk_column(
            region, column,
            [&](std::vector<pdfr::TextLine*>& run) {
                if (run.empty())
                    return;
                columnSpace_ = spaces[i];
                dumpLines(out, columnY, lefts[i], column.xMin, rights[i], tag, colours, run, noCrlf_, false);
                columnSpace_ = 0;
                columnY = std::max(columnY, run.back()->yMax);
            },
            [&](const pdfr::TextRegion& inner) {
                endParagraph(out);
                double y = columnY;
                dumpRegion(out, inner, y, lefts[i], rights[i], tag, colours);
                columnY = inner.yMax;
            });
        runningY = std::max(runningY, columnY);
    }

    if (n > 1) {
        endParagraph(out);
        if (!sectionOpen_)
            openSection(out);
    }
}

void rtf_page_writer::openSection(std::string& out)
{
    // A table right before a section break leaves its section in
    // LibreOffice: one that ends the last column goes below the columns,
    // onto the next page where they fill this one. A point-high paragraph
    // after it keeps it in its column.
    if (out.ends_with(kTableEnd))
        out += kTableSeparator;
    out += kContinuousSection;
    sectionOpen_ = true;
}

bool rtf_page_writer::isFewRows(const pdfr::TextRegion& region)
{
    const std::size_t n = region.columns.size();
    if (n < 2)
        return false;
    std::size_t tallest = 0;
    for (const auto& column : region.columns) {
        if (!column->regions.empty() || column->nested != nullptr)
            return false;
        tallest = std::max(tallest, column->lines.size());
    }
    return tallest < n;
}

// ---- paragraphs ------------------------------------------------------------------

void rtf_page_writer::dumpLines(std::string& out, double prevBottom, double leftEdge, double columnLeft,
                                double rightEdge, TagWord tag, const rtf_colour_list& colours,
                                const std::vector<pdfr::TextLine*>& lines, bool noCrlf, bool inTable)
{
    tk_trace(1, "TextPage::dumpLines(%d)", static_cast<int>(lines.size()));
    const std::size_t n = lines.size();
    paragraph_walk walk;
    walk.leftEdge = leftEdge;
    walk.columnLeft = columnLeft;
    walk.rightEdge = rightEdge;
    walk.noCrlf = noCrlf;
    walk.inTable = inTable;
    walk.prevBottom = prevBottom;
    walk.lookAheadEnd = n;
    for (const pdfr::TextLine* line : lines)
        walk.widestRight = std::max(walk.widestRight, line->xMax);

    for (std::size_t i = 0; i < n; ++i) {
        const pdfr::TextLine& line = *lines[i];
        if (line.words == nullptr)
            continue;
        if (line.len == 1 && line.xMax - line.xMin < kTinyLineWidth)
            continue;
        tag = TagWord();
        out += "\\plain";
        const double s = lineSize(line);
        const double f = usable(s) && line.len > 0 &&
                                 (line.xMax - line.xMin) / line.len / s < kCondensedWidth
                             ? kCondensedRight
                             : 1;
        bool bullet = line.words->vertKind == 0 && startsWithBullet(line);
        const double step = line.yMax - walk.prevBottom;  // H
        const pdfr::TextLine* previous = walk.previous;

        const bool groupStart = i == walk.lookAheadEnd || walk.first || step > kNewRowStep * s ||
                                (previous != nullptr && line.xMax < previous->xMax) || line.xMin < walk.gx0 ||
                                line.xMax > walk.gx1;
        if (groupStart) {
            openRow(out, walk, lines, i, s, step, f, bullet);
        } else if ((primaryRot_ == 0 || primaryRot_ == 2) && previous != nullptr && tabBefore(*previous, line)) {
            // Another piece of the row, after a tab.
            if (!walk.stopsInHeader)
                rtf_printf(out, "\\tx%d ", tabStop(line, walk.gx1, leftEdge));
            out += "\\tab ";
            walk.rowHadTab = true;
        }

        // A one-character line gets its closing blank too, or the next line
        // of its paragraph would join it ("-" and "1997" read "-1997"); not
        // a marker that a tab parts from the rest of its row: the blank
        // would only push the tab past its stop where the reader sets the
        // marker wider, and the row's text to the next stop or line.
        const bool tabFollows =
            i + 1 < walk.lookAheadEnd && (primaryRot_ == 0 || primaryRot_ == 2) && tabBefore(line, *lines[i + 1]);
        dumpLine(out, tag, colours, bullet, link_, line, !tabFollows, kFlowingBulletHalfPoints, true);
        sectionOpen_ = false;
        paragraphEnded_ = false;
        boxesUnanchored_ = false;
        rtf_close_link(out, link_);
        out += "\r\n";
        walk.previous = &line;
    }
    if (walk.previous != nullptr && (walk.previous->rot == 0 || walk.previous->rot == 2))
        out += "\r\n";
}

void rtf_page_writer::openRow(std::string& out, paragraph_walk& walk, const std::vector<pdfr::TextLine*>& lines,
                              std::size_t i, double s, double step, double f, bool bullet)
{
    const std::size_t n = lines.size();
    const pdfr::TextLine& line = *lines[i];
    // The visual row: this line and the pieces beside it.
    walk.gx0 = line.xMin;
    walk.gx1 = line.xMax;
    walk.gy0 = line.yMin;
    walk.gy1 = line.yMax;
    walk.size = s;
    const std::size_t end = pdfr::visual_line_end(lines, i, fontSize_);
    for (std::size_t k = i + 1; k < end; ++k) {
        const pdfr::TextLine& member = *lines[k];
        walk.gx0 = std::min(walk.gx0, member.xMin);
        walk.gx1 = std::max(walk.gx1, member.xMax);
        walk.gy0 = std::min(walk.gy0, member.yMin);
        walk.gy1 = std::max(walk.gy1, member.yMax);
        if (member.len > 1)
            walk.size = std::max(walk.size, lineSize(member));
    }
    walk.lookAheadEnd = end;
    const pdfr::TextLine* endLine = end < n ? lines[end] : nullptr;
    const std::string stops = rowTabStops(lines, i, end, walk.gx1, walk.leftEdge);
    // A row of pieces apart by tabs is a paragraph of its own, and so is
    // the row after it: readers keep only the tab stops that precede a
    // paragraph's text, and a row joined to the one before it would run on
    // in that row's line.
    const bool tabbed = !stops.empty();
    const bool afterTabbed = walk.rowTabbed;
    walk.rowTabbed = tabbed;
    walk.stopsInHeader = false;
    const double groupWidth = walk.gx1 - walk.gx0;
    const double groupHeight = walk.gy1 - walk.gy0;
    const double size = walk.size;
    const bool sized = usable(size);
    if (end - i > 1)
        step = walk.gy1 - walk.prevBottom;
    if (walk.first)
        walk.previousGroupWidth = groupWidth;

    // A steady line spacing is kept (no_crlf).
    const pdfr::TextLine* previous = walk.previous;
    if (walk.noCrlf && sized && previous != nullptr && !walk.first && step != 0 && step <= kSteadyMaxStep * size &&
        std::fabs(lineSize(*previous) - size) <= kSteadySize * size) {
        const double ratio = walk.previousStep / step;
        if (ratio > kSteadyMinRatio && ratio < kSteadyMaxRatio)
            step = walk.previousStep;
    }
    walk.prevBottom = walk.gy1;

    double base = 0, firstIndent = 0;
    rowIndents(walk, endLine, base, firstIndent);
    const bool gapWritten = rowGap(out, walk, endLine, step, groupHeight);

    const double right = walk.noCrlf ? walk.widestRight : walk.gx1;
    const bool newParagraph =
        walk.first || !sized || previous == nullptr || tabbed || afterTabbed ||
        !continuesParagraph(walk, line, step, base, firstIndent, right, gapWritten, groupWidth);
    if (!walk.rowHadTab)
        walk.recordedRight = right;
    walk.rowHadTab = false;
    walk.previousGroupWidth = groupWidth;
    walk.previousGroupLeft = walk.gx0;

    if (newParagraph && (walk.first || step > kMinParagraphStep))
        paragraphHeader(out, walk, lines, i, stops, step, base, firstIndent, right, f, bullet);
    walk.first = false;
}

void rtf_page_writer::rowIndents(const paragraph_walk& walk, const pdfr::TextLine* endLine, double& base,
                                 double& firstIndent)
{
    const double size = walk.size;
    base = walk.columnLeft - walk.leftEdge;
    firstIndent = 0;
    const double u = walk.gx0 - walk.columnLeft;
    if (!(u > 0 && usable(size)))
        return;
    if ((endLine != nullptr && std::fabs(endLine->xMin - walk.gx0) <= kSameIndent * size) ||
        (!walk.first && std::fabs(walk.gx0 - walk.previousGroupLeft) <= kSameIndent * size)) {
        base += u;
    } else if (endLine != nullptr) {
        const double d = endLine->xMin - walk.columnLeft;
        if (d < u) {
            base += d;
            firstIndent = u - d;
        }
    }
}

bool rtf_page_writer::rowGap(std::string& out, paragraph_walk& walk, const pdfr::TextLine* endLine, double& step,
                             double groupHeight)
{
    // A big gap: empty paragraphs, then the row's own step. Not above a
    // cell's first line: the table row's height already stands for the
    // gap, so that line takes no more than its own height (empty
    // paragraphs or a spacing of the whole gap make the row that much
    // higher in readers).
    if (!usable(walk.size))
        return false;
    if (walk.inTable && walk.first) {
        step = std::min(step, std::max(groupHeight, walk.size));
        return false;
    }
    if (!(step > kBigGap * walk.size))
        return false;
    if (endLine != nullptr && std::fabs(lineSize(*endLine) - walk.size) <= kSteadySize * walk.size) {
        const double next = endLine->yMax - walk.gy1;
        if (next / walk.size > kGapLineMin && next / walk.size < kGapLineMax)
            walk.size = next;
    }
    endParagraph(out);
    const bool written = dumpVerticalGap(out, 0, closingGap(step - std::max(groupHeight, walk.size))) > 0;
    step = std::max(groupHeight, walk.size);
    return written;
}

bool rtf_page_writer::continuesParagraph(const paragraph_walk& walk, const pdfr::TextLine& line, double step,
                                         double base, double firstIndent, double right, bool gapWritten,
                                         double groupWidth)
{
    const double size = walk.size;
    const pdfr::TextLine& previous = *walk.previous;
    const bool sameShape = walk.noCrlf ||
                           (groupWidth <= kWiderGroup * walk.previousGroupWidth &&
                            std::fabs(right - walk.recordedRight) <= kSameRight * size) ||
                           (ends_with_full_stop(line) && line.len < previous.len);
    return !gapWritten && std::fabs(walk.previousStep - step) <= kSameStep * size &&
           firstIndent <= kMaxFirstIndent && std::fabs(walk.previousBase - base) <= kSameBaseIndent * size &&
           sameShape;
}

void rtf_page_writer::paragraphHeader(std::string& out, paragraph_walk& walk,
                                      const std::vector<pdfr::TextLine*>& lines, std::size_t i,
                                      const std::string& stops, double step, double base, double firstIndent,
                                      double right, double f, bool bullet)
{
    endParagraph(out);
    out += "\\pard";
    if (walk.inTable)
        out += "\\intbl ";
    // LibreOffice keeps only the tab stops that precede the paragraph's
    // text: the row's own go into the header.
    out += stops;
    walk.stopsInHeader = true;
    const double size = walk.size;
    if (usable(size)) {
        if (step > kLineSpacingStep * size) {
            rtf_printf(out, "\\sl-%d ", rtf_twips(step));
            lastStep_ = step;
        }
        // Room for the row set wider in the reader's face than on the
        // page: the right indent leaves it, into the page's margin where
        // the paragraph ends at the text's right edge; in a cell, as wide
        // as its column, the left indents give way to it.
        const double groupWidth = walk.gx1 - walk.gx0;
        const double room = std::min(readerOvershoot(lines, i, walk.lookAheadEnd), kMaxRoom) * groupWidth +
                            (bullet ? bulletOvershoot(*lines[i]) : 0);
        double left = base;
        double firstLeft = firstIndent > kMaxFirstIndent ? firstIndent : 0;
        if (walk.inTable) {
            double over = left + firstLeft + groupWidth + room - (walk.rightEdge - walk.leftEdge);
            const double fromFirst = std::clamp(over, 0.0, firstLeft);
            firstLeft -= fromFirst;
            over -= fromFirst;
            left = std::max(0.0, left - std::max(0.0, over));
        }
        rtf_printf(out, "\\li%d ", rtf_twips(left));
        const double margin = walk.inTable                                          ? 0
                              : std::fabs(walk.rightEdge - textRight_) < kSameEdge ? marginRight_
                                                                                   : columnSpace_;
        const double slack = walk.rightEdge - right < kSameEdge ? kWrapSlack : 0;
        rtf_printf(out, "\\ri%d ", rtf_int(std::max(-margin, (walk.rightEdge - right) * f - room - slack) * 20));
        if (firstLeft > kMaxFirstIndent)
            rtf_printf(out, "\\fi%d ", rtf_twips(firstLeft));
    } else if (!walk.inTable) {
        // No size, so no spacing or indents: the control word still needs
        // its end.
        out += ' ';
    }
    walk.previousStep = step;
    walk.previousBase = base;
}

double rtf_page_writer::readerOvershoot(const std::vector<pdfr::TextLine*>& lines, std::size_t first,
                                        std::size_t end)
{
    double measured = 0;
    double actual = 0;
    for (std::size_t k = first; k < end; ++k) {
        const double m = lines[k]->getWidth();
        const double w = lines[k]->xMax - lines[k]->xMin;
        if (m > 0 && std::isfinite(m) && w > 0 && std::isfinite(w)) {
            measured += m;
            actual += w;
        }
    }
    return actual > 0 ? std::max(0.0, measured / actual - 1) : 0;
}

double rtf_page_writer::bulletOvershoot(const pdfr::TextLine& line)
{
    const pdfr::TextWord* glyph = line.words;
    if (glyph == nullptr || !usable(glyph->fontSize))
        return 0;
    const double reader = glyph->fontSize * kFlowingBulletHalfPoints / 2 * kBulletAdvance;
    return std::max(0.0, reader - (glyph->xMax - glyph->xMin));
}

bool rtf_page_writer::blankApart(const pdfr::TextLine& previous, const pdfr::TextLine& piece)
{
    const pdfr::TextWord* last = previous.words;
    while (last != nullptr && last->next != nullptr)
        last = last->next;
    const pdfr::TextWord* first = piece.words;
    if (last == nullptr || first == nullptr || !fixed_pitch(*last) || !fixed_pitch(*first))
        return false;
    const double pitch = character_pitch(*last);
    if (!(pitch > 0) || std::fabs(character_pitch(*first) - pitch) > kSamePitch * pitch ||
        std::fabs(first->fontSize - last->fontSize) > kSamePitch * last->fontSize)
        return false;
    return piece.xMin - previous.xMax <= (1 + kBlankShare) * pitch;
}

bool rtf_page_writer::tabBefore(const pdfr::TextLine& previous, const pdfr::TextLine& piece) const
{
    return piece.xMin - previous.xMax > kTabGap * lineSize(piece) && !blankApart(previous, piece);
}

int rtf_page_writer::tabStop(const pdfr::TextLine& piece, double rowRight, double leftEdge)
{
    const double left = piece.xMax + 1 >= rowRight ? piece.xMin * kLastPieceTab : piece.xMin;
    return rtf_twips(left - leftEdge);
}

std::string rtf_page_writer::rowTabStops(const std::vector<pdfr::TextLine*>& lines, std::size_t first,
                                         std::size_t end, double rowRight, double leftEdge) const
{
    std::string stops;
    if (primaryRot_ != 0 && primaryRot_ != 2)
        return stops;
    for (std::size_t k = first + 1; k < end; ++k) {
        const pdfr::TextLine& piece = *lines[k];
        if (tabBefore(*lines[k - 1], piece))
            rtf_printf(stops, "\\tx%d ", tabStop(piece, rowRight, leftEdge));
    }
    return stops;
}

int rtf_page_writer::dumpVerticalGap(std::string& out, double top, double bottom)
{
    double x = bottom - top;
    if (!(x >= 1))
        return 0;
    x = std::min(x, kMaxGap);
    int n = 0;
    while (x - kGapRest > kGapLine) {
        x -= kGapLine;
        ++n;
    }
    rtf_printf(out, "\\sl-%d\\fs%d\\par", rtf_twips(x), rtf_int(2 * x + 0.45));
    if (n > 0) {
        rtf_printf(out, "\\sl-%d\\fs%d\\par", rtf_twips(kGapLine), rtf_int(2 * kGapLine));
        for (int k = 1; k < n; ++k)
            out += "\\par";
    }
    out += "\\pard";
    return n + 1;
}

// ---- tables ----------------------------------------------------------------------

double rtf_page_writer::cellRight(const pdfr::TextRegion& region, std::size_t c)
{
    const double right = region.columns[c]->xMax;
    if (c + 1 >= region.columns.size())
        return right;
    return std::max(right, (right + region.columns[c + 1]->xMin) / 2);
}

void rtf_page_writer::dumpRowHeader(std::string& out, double x, const pdfr::TextRegion& region, double height,
                                    double textWidth)
{
    const double right = region.columns.empty() ? 0 : region.columns.back()->xMax - x;
    const double scale = textWidth > 0 && right > textWidth ? textWidth / right : 1;
    rtf_printf(out, "\\trowd\\trql\\trgaph0\\trrh%d\\trleft%d\n", rtf_int(std::fabs(height) * 20 * kRowHeightShare),
               rtf_twips((region.xMin - x) * scale));
    for (std::size_t c = 0; c < region.columns.size(); ++c) {
        out += "\\clvertalb\n";
        rtf_printf(out, "\\cellx%d\n", rtf_twips((cellRight(region, c) - x) * scale));
    }
    out += "\\intbl\n";
}

void rtf_page_writer::dumpTable(std::string& out, const pdfr::TextRegion& region, double runningY, double leftEdge,
                                double rightEdge, const TagWord& tag, const rtf_colour_list& colours, bool table)
{
    struct placed_line {
        pdfr::TextLine* line;
        int column;
    };
    std::vector<placed_line> placed;
    for (std::size_t c = 0; c < region.columns.size(); ++c)
        for (pdfr::TextLine* line : region.columns[c]->lines)
            placed.push_back({line, static_cast<int>(c)});
    std::stable_sort(placed.begin(), placed.end(), [](const placed_line& a, const placed_line& b) {
        return pdfr::TextLine::cmpYX(a.line, b.line) < 0;
    });
    if (placed.empty())
        return;

    if (!table) {
        std::vector<pdfr::TextLine*> lines;
        for (const placed_line& p : placed)
            lines.push_back(p.line);
        dumpLines(out, runningY, leftEdge, region.xMin, rightEdge, tag, colours, lines, noCrlf_, false);
        return;
    }

    // Cells, row by row, numbered from the lines' places as the other
    // products' grids are (pdf_cells.h): the next column is the next cell;
    // a column to the left, or a line a row lower, starts the next row; a
    // header cell's stacked lines and a body cell's wrapped line go with
    // their cell. The first line's cell is its column: a table whose top
    // line is not in its first column starts with empty cells.
    const int columns = static_cast<int>(region.columns.size());
    const pdfr::reg_item* ruled = nullptr;
    const std::vector<pdfr::cell_line> numbered = pdfr::region_cell_lines(region, {}, ruled);
    placed.clear();
    std::vector<int> cells;
    for (const pdfr::cell_line& cell : numbered) {
        placed.push_back({cell.line, cell.line->rowOffset});
        cells.push_back(cell.index);
    }

    // The first row: below empty paragraphs when it starts far down.
    const pdfr::TextLine& firstLine = *placed.front().line;
    const double s = lineSize(firstLine);
    double height = firstLine.yMax - runningY;
    double rowBottom = firstLine.yMax;
    if (usable(s) && height > kFirstRowGap * s) {
        endParagraph(out);
        dumpVerticalGap(out, 0, closingGap(height - kFirstRowHeight * s));
        height = kFirstRowHeight * s;
    } else if (height < s) {
        height = kMinRowHeight * s;
        rowBottom = runningY + height;
    }
    // Readers join a table that follows another at once into that one.
    if (out.ends_with(kTableEnd))
        out += kTableSeparator;
    dumpRowHeader(out, leftEdge, region, height, rightEdge - leftEdge);

    int lastWritten = -1;
    std::size_t a = 0;
    while (a < placed.size()) {
        std::size_t b = a + 1;
        while (b < placed.size() && cells[b] == cells[a])
            ++b;
        const int cell = cells[a];
        const int c = placed[a].column;
        const pdfr::TextColumn& column = *region.columns[static_cast<std::size_t>(c)];
        const double textLeft = c > 0 ? cellRight(region, static_cast<std::size_t>(c) - 1) : column.xMin;
        const pdfr::TextLine& last = *placed[b - 1].line;
        const double before = rowBottom;
        for (int k = lastWritten + 1; k <= cell; ++k) {
            if (k > 0 && k % columns == 0) {
                out += "\\row\n";
                paragraphEnded_ = true;
                double rowHeight = last.yMax - rowBottom;
                const double lineHeight = last.yMax - last.yMin;
                if (rowHeight < lineHeight && rowHeight < lineSize(last))
                    rowHeight = lineHeight;
                dumpRowHeader(out, leftEdge, region, rowHeight, rightEdge - leftEdge);
                rowBottom = last.yMax;
            }
            if (k < cell)
                out += "\\cell\n";
        }
        std::vector<pdfr::TextLine*> run;
        for (std::size_t k = a; k < b; ++k)
            run.push_back(placed[k].line);
        dumpLines(out, before, textLeft, column.xMin, cellRight(region, static_cast<std::size_t>(c)), tag, colours,
                  run, noCrlf_, true);
        out += "\\cell\n";
        paragraphEnded_ = true;
        lastWritten = cell;
        a = b;
    }
    for (int k = lastWritten + 1; k % columns != 0; ++k)
        out += "\\cell\n";
    out += kTableEnd;
    paragraphEnded_ = true;
}
