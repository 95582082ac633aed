#include "rtf_page.h"

#include "pdf_bidi.h"
#include "pdf_face.h"
#include "pdf_ldev.h"
#include "pdf_text.h"
#include "pdf_wdth.h"
#include "tk_trace.h"

#include <poppler/GfxFont.h>
#include <poppler/Link.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>
#include <vector>

using pdfr::laid_out_page;

namespace {

// Margins of a page without text: beyond any page, so readers keep their
// own.
constexpr double kNoTextLeft = 9999;
constexpr double kNoTextTop = 9999;
constexpr double kTopMarginShare = 0.97;     // of the topmost text's top
constexpr double kRightMarginShare = 0.98;   // of the space right of the text
constexpr double kBottomMarginShare = 0.2;   // of the space below the text
// The Symbol face's font (a symbol charset) and the bytes it draws in
// another code than Windows-1252.
constexpr char kSymbolFontId[] = "f40";
constexpr Unicode kFirstHighByte = 128;
constexpr Unicode kLastByte = 255;
constexpr double kTwipsPerPoint = 20;
// The size (points) the measurer measures words at, as the layout does, and
// its answers' unit (inches) in points.
constexpr double kMeasureSize = 192;
constexpr double kPointsPerInch = 72;
// The line and paragraph separators.
constexpr Unicode kLineSeparator = 0x2028;
constexpr Unicode kParagraphSeparator = 0x2029;
// The text of a text box again after the shape, for readers that do not
// draw shapes: LibreOffice draws the shape and skips this result, pandoc
// and AbiWord skip the shape (it is marked as one to skip where unknown)
// and read the result. AbiWord loses the rest of a document after the
// second shape it reads a text of, whatever the shape's form.
constexpr char kShapeResult[] = "{\\shprslt{\\pard\\plain ";
// The empty paragraph that ends a page of frames.
constexpr char kFrameAnchor[] = "\\pard\\par\r\n";

// Rotation 1 text flows top to bottom, rotation 3 bottom to top.
constexpr int kFlowDown = 3;
constexpr int kFlowUp = 2;

// The faces whose widths the measurer knows: the face the document names
// and the installed families that set it with the same advance widths;
// a PDF font is of its design where its name names one of the families of
// those widths (pdfr::word_face_family). A line set in another face, or
// measured in a substitute of other widths, gets no spacing correction:
// it would correct the substitute's widths, not the page's. The writer's
// fixed-pitch face sets every character one advance wide, whatever the
// design of the PDF's fixed-pitch font (the only kind it stands for), so
// the measurer knows its widths for any of them.
struct known_face {
    std::string_view face;                  // as the writer names it
    std::string_view families[3];           // installed families of its widths
    bool anyDesign = false;                 // every PDF font it stands for
};
constexpr known_face kKnownFaces[] = {
    {"Arial", {"Arial", "Liberation Sans", "Arimo"}},
    {"Times New Roman", {"Times New Roman", "Liberation Serif", "Tinos"}},
    {"Courier New", {"Courier New", "Liberation Mono", "Cousine"}, true},
};
// Designs that share a name with those but not their widths.
constexpr std::string_view kOtherWidths[] = {"neue", "narrow", "condensed", "compressed", "light", "black"};

const known_face* known_face_of(std::string_view face)
{
    for (const known_face& known : kKnownFaces)
        if (known.face == face)
            return &known;
    return nullptr;
}

// The installed family that measures a word's face: its context's
// measurer keeps the answers; without one, fontconfig is asked.
std::string measuring_family(const pdfr::TextWord& word)
{
    pdfr::pdf_width_getter* widths = word.context().widths();
    return widths != nullptr ? widths->measuring_family(word.faceName)
                             : pdfr::pdf_width_getter::family_of(word.faceName);
}

// The PDF font's name in letters only, lower case, without a subset tag.
std::string plain_font_name(const pdfr::TextWord& word)
{
    if (word.font == nullptr || word.font->font == nullptr || !word.font->font->getName())
        return {};
    return pdfr::font_name_letters(*word.font->font->getName());
}

double sign(double v)
{
    return v < 0 ? -1.0 : 1.0;
}

// The blank the measurer counts after a line of more than one character:
// one in its first word's face, at its size.
double closing_blank(const pdfr::TextLine& line)
{
    const pdfr::TextWord* word = line.words;
    if (line.len <= 1 || word == nullptr || !std::isfinite(word->fontSize) || !(word->fontSize > 0))
        return 0;
    pdfr::pdf_width_getter* widths = word->context().widths();
    if (widths == nullptr)
        return 0;
    widths->set_font(word->faceName, static_cast<float>(kMeasureSize), word->bold != 0, word->italic != 0);
    return widths->get_width(" ") * (word->fontSize / kMeasureSize) * kPointsPerInch;
}

// Lengthens the span start..end to `length`, at its end (forward) or at
// its start, then moves it back within 0..limit as far as it fits (no
// limit where limit is 0).
void lengthen(double& start, double& end, double length, bool forward, double limit)
{
    if (!(length > end - start))
        return;
    if (forward)
        end = start + length;
    else
        start = end - length;
    if (!(limit > 0))
        return;
    if (end > limit) {
        start -= end - limit;
        end = limit;
    }
    if (start < 0) {
        end -= start;
        start = 0;
    }
}

// The controls that space a run's characters by `twips` each and set its
// letters `scale` per cent as wide (none where they keep their width).
std::string expansion_control(int twips, int scale)
{
    std::string out;
    rtf_printf(out, "\\expndtw%d ", twips);
    if (scale < rtf_page_writer::kFullScale)
        rtf_printf(out, "\\charscalex%d ", scale);
    return out;
}

void append_underlined(std::string& out, Unicode code, bool underlined)
{
    if (underlined)
        out += "{\\ul ";
    rtf_page_writer::dumpChar(out, code);
    if (underlined)
        out += '}';
}

}  // namespace

// ---- margins ---------------------------------------------------------------------

page_margins rtf_page_margins(const std::vector<pdfr::TextBlock*>& blocks, double pageWidth, double pageHeight)
{
    double left = kNoTextLeft;
    double right = 0;
    double top = kNoTextTop;
    double bottom = 0;
    for (const pdfr::TextBlock* block : blocks) {
        left = std::min(left, block->xMin);
        right = std::max(right, block->xMax);
        top = std::min(top, block->yMin);
        bottom = std::max(bottom, block->yMax);
    }
    page_margins margins;
    margins.left = rtf_int(left);
    margins.top = rtf_int(top * kTopMarginShare);
    margins.right = pageWidth > right ? rtf_int((pageWidth - right) * kRightMarginShare) : 0;
    margins.bottom = pageHeight > bottom ? rtf_int((pageHeight - bottom) * kBottomMarginShare) : 0;
    return margins;
}

std::string rtf_margins_line(const page_margins& m)
{
    std::string out;
    rtf_printf(out, "\\margt%d\\margb%d\\margr%d\\margl%d\r\n", rtf_twips(m.top), rtf_twips(m.bottom),
               rtf_twips(m.right), rtf_twips(m.left));
    return out;
}

// ---- the page --------------------------------------------------------------------

void rtf_page_writer::dump(std::string& out, laid_out_page& page, bool physLayout, const rtf_colour_list& colours,
                           const page_margins& margins)
{
    tk_trace(2, "TextPage::dump");
    tk_trace(1, "Got: physLayout=%d, rawOrder=%d", physLayout ? 1 : 0, page.page.rawOrder ? 1 : 0);
    if (physLayout || page.page.rawOrder)
        dumpFrames(out, page.page, colours);
    else
        dumpFlowing(out, page, colours, margins);
}

void rtf_page_writer::dumpFrames(std::string& out, const pdfr::TextPage& page, const rtf_colour_list& colours)
{
    // Vertical lines go in text boxes shared by the lines of a block and
    // of the blocks around it, all written where the first of them comes.
    std::vector<const pdfr::TextLine*> vertical;
    for (const pdfr::TextFlow* flow = page.layout().flows; flow != nullptr; flow = flow->next)
        for (const pdfr::TextBlock* block = flow->blocks; block != nullptr; block = block->next)
            for (const pdfr::TextLine* line = block->lines; line != nullptr; line = line->next)
                if (line->words != nullptr && line->words->vertKind != 0)
                    vertical.push_back(line);
    for (const pdfr::TextFlow* flow = page.layout().flows; flow != nullptr; flow = flow->next) {
        for (const pdfr::TextBlock* block = flow->blocks; block != nullptr; block = block->next) {
            page.context().check_stop();
            for (const pdfr::TextLine* line = block->lines; line != nullptr; line = line->next) {
                if (line->words == nullptr)
                    continue;
                if (line->words->vertKind != 0) {
                    rtf_close_link(out, link_);
                    for (const auto& group : rotatedGroups(vertical)) {
                        dumpBoxedLines(out, group, colours);
                        out += "\r\n";
                    }
                    vertical.clear();
                    continue;
                }
                dumpFrame(out, *line, page.pageWidth);
                bool bullet = startsWithBullet(*line);
                dumpLine(out, tag_, colours, bullet, link_, *line);
                rtf_close_link(out, link_);
                out += "\\par}\r\n";
            }
        }
    }
    // Readers anchor frames to the next paragraph of the running text:
    // without one on this page, the page's frames would land on the next.
    out += kFrameAnchor;
}

void rtf_page_writer::dumpFrame(std::string& out, const pdfr::TextLine& line, double pageWidth)
{
    // The room the line's text needs in the reader's face, as far as the
    // measurer knows it: the reader sets a frame's text in the face it
    // substitutes, and where the spacing correction cannot make up the
    // difference, the text is wider than the line on the page. A frame
    // that then reaches past the page's right edge is moved onto the page
    // by the reader, whole.
    double width = std::fabs(line.xMax - line.xMin);
    if (line.rot == 0 || line.rot == 2)
        width = std::max(width, readerWidth(line));
    const double height = std::fabs(line.yMax - line.yMin);
    const int frameWidth = rtf_int(std::min(width * 20 * kFrameWidening, pageWidth * 20));
    rtf_printf(out, "{\\phpg\\posx%d\\pvpg\\posy%d\\absw%d\\absh%d \\li-5\\ri-15 ", rtf_twips(line.xMin),
               rtf_twips(frameTop(line)), frameWidth, rtf_twips(height));
}

double rtf_page_writer::frameTop(const pdfr::TextLine& line)
{
    // Readers set a frame's first line with its baseline below the frame's
    // top by the line's ascent in their faces: the largest of its runs',
    // each the ascent of the face the reader sets it in, with that face's
    // external leading above it, at the size written, raised or lowered as
    // written. The PDF font's ascent, which the line's box stands on, is
    // often another (Helvetica's is 0.718 em, Arial's 0.905 em and 0.033
    // em of leading).
    if (line.rot != 0 || line.words == nullptr)
        return line.yMin;
    double ascent = 0;
    double base = line.base;
    bool baseFound = false;
    const pdfr::TextWord* word = line.words;
    if (startsWithBullet(line)) {
        // The reader's bullet in place of the marker glyph, larger than
        // the text and in the default font.
        const double em = faceAscent(word->context(), kDefaultFace, word->fontSize, false, false);
        if (!(em > 0))
            return line.yMin;
        ascent = em * rtf_int(word->fontSize * kBulletHalfPoints) / 2.0;
        word = word->next;
    }
    for (; word != nullptr; word = word->next) {
        const double em = faceAscent(word->context(), word->faceName, word->fontSize, word->bold != 0,
                                     word->italic != 0);
        if (!(em > 0))
            return line.yMin;
        const double written = rtf_half_points(word->fontSize) / 2.0;
        ascent = std::max(ascent, em * written + (rtf_raise(*word) - rtf_lower(*word)) / 2.0);
        // The line's baseline is that of its words set neither up nor down.
        if (!baseFound && rtf_raise(*word) == 0 && rtf_lower(*word) == 0 && std::isfinite(word->base)) {
            base = word->base;
            baseFound = true;
        }
    }
    const double top = base - ascent;
    return std::isfinite(top) && ascent > 0 ? top : line.yMin;
}

double rtf_page_writer::faceAscent(const pdfr::page_context& context, const std::string& face, double size,
                                   bool bold, bool italic)
{
    pdfr::pdf_width_getter* widths = context.widths();
    if (widths == nullptr || !std::isfinite(size) || !(size > 0))
        return 0;
    widths->set_font(face, static_cast<float>(size), bold, italic);
    const double ascent = widths->get_ascent();
    return ascent > 0 ? ascent + widths->get_leading() : 0;
}

double rtf_page_writer::readerWidth(const pdfr::TextLine& line)
{
    // The measured width holds a blank after the line's text (the blank
    // that keeps lines joined into a paragraph apart); at the end of a
    // frame's or box's line it takes no room.
    double measured = line.getWidth() - closing_blank(line);
    if (!std::isfinite(measured) || !(measured > 0))
        return 0;
    // The reader sets the text at the size written, whole half points.
    double characters = 0;
    double written = 0;
    for (const pdfr::TextWord* word = line.words; word != nullptr; word = word->next) {
        const double halfPoints = rtf_half_points(word->fontSize);
        const double share = halfPoints > 0 && word->fontSize > 0 ? halfPoints / (2 * word->fontSize) : 1;
        characters += word->len;
        written += word->len * share;
    }
    if (characters > 0)
        measured *= written / characters;
    // The measurer takes the gap between two words without a blank
    // between them across the page; the words of a vertical line follow
    // each other down (rotation 1) or up (rotation 3) the page.
    if (line.rot == 1 || line.rot == 3) {
        for (const pdfr::TextWord* word = line.words; word != nullptr && word->next != nullptr; word = word->next) {
            if (word->spaceAfter)
                continue;
            const pdfr::TextWord& next = *word->next;
            const double across = next.xMin - word->xMax;
            const double along = line.rot == 1 ? next.yMin - word->yMax : word->yMin - next.yMax;
            if (std::isfinite(across) && std::isfinite(along))
                measured += along - across;
        }
    }
    int twips = 0;
    int scale = kFullScale;
    const bool corrected = (line.rot == 0 || line.rot == 2) && spacingCorrectionTwips(line, twips, &scale);
    const double width = measured * kMeasureSlack * (corrected ? scale / double(kFullScale) : 1) +
                         (corrected ? line.len * twips / kTwipsPerPoint : 0);
    return std::max(0.0, width);
}

rtf_page_writer::box_place rtf_page_writer::textBoxPlace(const pdfr::TextLine& line)
{
    double left = std::min(line.xMin, line.xMax);
    double right = std::max(line.xMin, line.xMax);
    double top = std::min(line.yMin, line.yMax);
    double bottom = std::max(line.yMin, line.yMax);
    // The box grows the way its text flows (rotation 1 down the page,
    // rotation 3 up it, upright text to the right), as far as the page
    // lets it: beyond the page it grows back from the other end. Boxes
    // are drawn unfilled, so a longer one hides nothing it reaches over.
    const bool vertical = line.rot == 1 || line.rot == 3;
    const double extent = vertical ? bottom - top : right - left;
    const double length = std::max(extent, readerWidth(line)) * kFrameWidening;
    const pdfr::TextPage* page = line.blk != nullptr ? line.blk->page : nullptr;
    if (vertical)
        lengthen(top, bottom, length, line.rot == 1, page != nullptr ? page->pageHeight : 0);
    else
        lengthen(left, right, length, true, page != nullptr ? page->pageWidth : 0);
    return {rtf_twips(left), rtf_twips(top), rtf_twips(right), rtf_twips(bottom)};
}

void rtf_page_writer::dumpTextBox(std::string& out, const pdfr::TextLine& line)
{
    openTextBox(out, textBoxPlace(line), line.rot);
}

void rtf_page_writer::openTextBox(std::string& out, const box_place& place, int rot)
{
    const int flow = rot == 1 ? kFlowDown : (rot == 3 ? kFlowUp : 0);
    rtf_printf(out, "{\\*\\shp\\shpleft%d\\shptop%d\\shpright%d\\shpbottom%d\n", place.left, place.top, place.right,
               place.bottom);
    out += "\\shpz0\\shpfhdr0\\shpbxpage\\shpbypage\\shpwr3\\shpwrk0\\shpfblwtxt0\n"
           "{\\*\\shpinst {\\sp{\\sn fLine}{\\sv 0}}{\\sp{\\sn shapeType}{\\sv 202}}\n"
           "{\\sp{\\sn dxTextLeft}{\\sv 0}}{\\sp{\\sn dxTextRight}{\\sv 0}}\n"
           "{\\sp{\\sn dyTextTop}{\\sv 0}}{\\sp{\\sn dyTextBottom}{\\sv 0}}\n"
           "{\\sp{\\sn fFilled}{\\sv 0}}\n";
    rtf_printf(out, "{\\sp{\\sn txflTextFlow}{\\sv %d}}{\\shptxt ", flow);
}

namespace {

// A rotated line in the terms of its own reading: `along` runs the way
// its text is read, `across` the way its lines follow each other.
struct reading_box {
    double alongStart = 0, alongEnd = 0;
    double acrossStart = 0, acrossEnd = 0;
    double base = 0;
    double size = 0;
};

reading_box reading_box_of(const pdfr::TextLine& line)
{
    reading_box box;
    switch (line.rot) {
    case 1:  // down the page, lines from right to left
        box = {line.yMin, line.yMax, -line.xMax, -line.xMin, -line.base, 0};
        break;
    case 2:
        box = {-line.xMax, -line.xMin, -line.yMax, -line.yMin, -line.base, 0};
        break;
    case 3:  // up the page, lines from left to right
        box = {-line.yMax, -line.yMin, line.xMin, line.xMax, line.base, 0};
        break;
    default:
        box = {line.xMin, line.xMax, line.yMin, line.yMax, line.base, 0};
        break;
    }
    const double size = line.getAvgFontSize();
    box.size = std::isfinite(size) && size > 0 ? size : box.acrossEnd - box.acrossStart;
    return box;
}

std::size_t group_root(std::vector<std::size_t>& parent, std::size_t i)
{
    while (parent[i] != i) {
        parent[i] = parent[parent[i]];
        i = parent[i];
    }
    return i;
}

}  // namespace

std::vector<std::vector<const pdfr::TextLine*>> rtf_page_writer::rotatedGroups(
    const std::vector<const pdfr::TextLine*>& lines)
{
    const std::size_t n = lines.size();
    std::vector<reading_box> boxes;
    boxes.reserve(n);
    for (const pdfr::TextLine* line : lines)
        boxes.push_back(reading_box_of(*line));
    std::vector<std::size_t> parent(n);
    for (std::size_t i = 0; i < n; ++i)
        parent[i] = i;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            const pdfr::TextLine& a = *lines[i];
            const pdfr::TextLine& b = *lines[j];
            if (a.rot != b.rot)
                continue;
            const reading_box& p = boxes[i];
            const reading_box& q = boxes[j];
            const double size = std::max(p.size, q.size);
            const bool sameBlock = a.blk != nullptr && a.blk == b.blk;
            const bool sameRow = std::fabs(p.base - q.base) < kSameBaseline * size;
            const double gap = std::max(p.acrossStart, q.acrossStart) - std::min(p.acrossEnd, q.acrossEnd);
            const bool overlapAlong = std::min(p.alongEnd, q.alongEnd) > std::max(p.alongStart, q.alongStart);
            const bool stacked = overlapAlong && gap < kStackedGap * size;
            if (sameBlock || sameRow || stacked)
                parent[group_root(parent, i)] = group_root(parent, j);
        }
    }
    std::vector<std::vector<const pdfr::TextLine*>> groups;
    std::vector<std::vector<std::size_t>> members;
    std::vector<std::size_t> groupOf(n, n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t root = group_root(parent, i);
        if (groupOf[root] == n) {
            groupOf[root] = members.size();
            members.emplace_back();
        }
        members[groupOf[root]].push_back(i);
    }
    for (std::vector<std::size_t>& member : members) {
        // Rows by baseline, then along each row.
        std::stable_sort(member.begin(), member.end(),
                         [&](std::size_t a, std::size_t b) { return boxes[a].base < boxes[b].base; });
        std::vector<const pdfr::TextLine*> group;
        for (std::size_t first = 0; first < member.size();) {
            std::size_t end = first + 1;
            while (end < member.size() &&
                   boxes[member[end]].base - boxes[member[first]].base <
                       kSameBaseline * std::max(boxes[member[first]].size, boxes[member[end]].size))
                ++end;
            std::stable_sort(member.begin() + static_cast<std::ptrdiff_t>(first),
                             member.begin() + static_cast<std::ptrdiff_t>(end), [&](std::size_t a, std::size_t b) {
                                 return boxes[a].alongStart < boxes[b].alongStart;
                             });
            for (std::size_t k = first; k < end; ++k)
                group.push_back(lines[member[k]]);
            first = end;
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

int rtf_page_writer::lineDepth(const pdfr::TextLine& line)
{
    return std::max(rtf_twips(std::fabs(line.xMax - line.xMin)), kMinLineDepth);
}

rtf_page_writer::box_place rtf_page_writer::lineBoxPlace(const pdfr::TextLine& line)
{
    box_place place = textBoxPlace(line);
    if (line.rot != 1 && line.rot != 3)
        return place;
    // The box is as deep as the line and starts across where the reader
    // puts the line's baseline where the page has it: the glyphs of
    // rotation 1 stand right of their baseline and its lines follow each
    // other leftwards, those of rotation 3 the other way.
    const int depth = lineDepth(line);
    const int ascent = rtf_int(depth * kExactAscent);
    if (line.rot == 1) {
        place.right = rtf_twips(line.base) + ascent;
        place.left = place.right - depth;
    } else {
        place.left = rtf_twips(line.base) - ascent;
        place.right = place.left + depth;
    }
    return place;
}

namespace {

// The rows of a group of rotated lines: [first, end) of each row.
std::vector<std::pair<std::size_t, std::size_t>> rows_of(const std::vector<const pdfr::TextLine*>& group)
{
    std::vector<std::pair<std::size_t, std::size_t>> rows;
    for (std::size_t i = 0; i < group.size();) {
        const reading_box head = reading_box_of(*group[i]);
        std::size_t end = i + 1;
        while (end < group.size()) {
            const reading_box next = reading_box_of(*group[end]);
            if (next.base - head.base >= rtf_page_writer::kSameBaseline * std::max(head.size, next.size))
                break;
            ++end;
        }
        rows.emplace_back(i, end);
        i = end;
    }
    return rows;
}

// A line's runs in a box of its own or in a row: its format stated in full
// (a box starts without one), and a link closed at its end (a link left
// open would leave the box's groups unbalanced).
void append_boxed_line(std::string& out, const pdfr::TextLine& line, const rtf_colour_list& colours)
{
    const pdfr::TextWord* word = line.words;
    if (word == nullptr)
        return;
    const int colour = rtf_page_writer::getColorIndex(word->colorR, word->colorG, word->colorB, colours);
    TagWord tag;
    tag.set(word, colour);
    out += tag.getTagWord(nullptr, colour);
    bool bullet = false;
    rtf_link link;
    rtf_page_writer::dumpLine(out, tag, colours, bullet, link, line);
    rtf_close_link(out, link);
}

}  // namespace

void rtf_page_writer::dumpBoxedLines(std::string& out, const std::vector<const pdfr::TextLine*>& group,
                                     const rtf_colour_list& colours)
{
    if (group.empty())
        return;
    const auto rows = rows_of(group);
    const bool tabbed = std::any_of(rows.begin(), rows.end(), [](const auto& row) { return row.second - row.first > 1; });

    // The rows as paragraphs, each as far from the one before as on the
    // page, the first as deep as its lines, the lines of a row apart by
    // tab stops at their places along it from `boxStart` (twips, the way
    // the first line's text is read).
    const auto paragraphs = [&](int boxStart) {
        const auto along = [&](const reading_box& box) { return std::max(0, rtf_twips(box.alongStart) - boxStart); };
        std::string text;
        double previousBase = 0;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const auto [first, end] = rows[r];
            const reading_box head = reading_box_of(*group[first]);
            double across = head.acrossEnd - head.acrossStart;
            for (std::size_t k = first + 1; k < end; ++k) {
                const reading_box next = reading_box_of(*group[k]);
                across = std::max(across, next.acrossEnd - next.acrossStart);
            }
            const double step = r == 0 ? across : head.base - previousBase;
            previousBase = head.base;
            rtf_printf(text, "\\pard\\plain\\sl-%d\\slmult0\\li%d ", rtf_twips(std::max(step, 1.0)), along(head));
            for (std::size_t k = first + 1; k < end; ++k)
                rtf_printf(text, "\\tx%d ", along(reading_box_of(*group[k])));
            for (std::size_t k = first; k < end; ++k) {
                if (group[k]->words == nullptr)
                    continue;
                // A blank before the tab keeps the pieces apart in readers
                // that set a tab without width.
                if (k > first)
                    text += text.ends_with(' ') ? "\\tab " : " \\tab ";
                append_boxed_line(text, *group[k], colours);
            }
            text += "\\par\n";
        }
        return text;
    };
    const pdfr::TextLine& first = *group.front();
    const auto startOf = [&](const box_place& place) {
        return first.rot == 1 ? place.top : first.rot == 2 ? -place.right : first.rot == 3 ? -place.bottom : place.left;
    };

    // The boxes its lines would get of their own, and around them all.
    box_place bounds = lineBoxPlace(first);
    for (auto it = group.begin() + 1; it != group.end(); ++it) {
        const box_place b = lineBoxPlace(**it);
        bounds.left = std::min(bounds.left, b.left);
        bounds.top = std::min(bounds.top, b.top);
        bounds.right = std::max(bounds.right, b.right);
        bounds.bottom = std::max(bounds.bottom, b.bottom);
    }

    if (tabbed) {
        // Readers set the tab stops of a turned box badly (LibreOffice
        // gives them no width where the text flows up, and sets a line with
        // a tab off its place across where it flows down): each line has a
        // box of its own, one line deep, and the rows follow the boxes once,
        // for readers without shapes.
        for (const pdfr::TextLine* line : group) {
            if (line->words == nullptr)
                continue;
            openTextBox(out, lineBoxPlace(*line), line->rot);
            rtf_printf(out, "\\pard\\plain\\sl-%d\\slmult0 ", lineDepth(*line));
            append_boxed_line(out, *line, colours);
            out += "\\par\n}}}";
        }
        out += kShapeResult;
        out += paragraphs(startOf(bounds));
        out += "}}";
        return;
    }

    // One box around them, its first row's baseline where the page has it.
    if (first.rot == 1)
        bounds.right = lineBoxPlace(first).right;
    else if (first.rot == 3)
        bounds.left = lineBoxPlace(first).left;
    openTextBox(out, bounds, first.rot);
    const std::string rows_text = paragraphs(startOf(bounds));
    out += rows_text;
    out += "}}}";
    out += kShapeResult;
    out += rows_text;
    out += "}}";
}

bool rtf_page_writer::startsWithBullet(const pdfr::TextLine& line)
{
    const pdfr::TextWord* first = line.words;
    return first != nullptr && first->len == 1 && pdfr::is_bullet(first->text[0]);
}

// ---- runs ------------------------------------------------------------------------

bool rtf_page_writer::measuredInItsFace(const pdfr::TextWord& word)
{
    const known_face* known = known_face_of(word.faceName);
    if (known == nullptr)
        return false;
    const std::string family = measuring_family(word);
    if (std::find(std::begin(known->families), std::end(known->families), family) == std::end(known->families))
        return false;
    // Characters beyond the code page are set in another face, and the
    // measurer does not measure them in this one.
    if (known->anyDesign)
        return std::all_of(word.text.begin(), word.text.begin() + std::max(0, word.len),
                           [](Unicode c) { return c <= kLastByte; });
    const std::string name = plain_font_name(word);
    if (std::any_of(std::begin(kOtherWidths), std::end(kOtherWidths),
                    [&](std::string_view n) { return name.find(n) != std::string::npos; }))
        return false;
    return !name.empty() && pdfr::word_face_family(name) == word.fontId;
}

std::string rtf_page_writer::spacingCorrection(const pdfr::TextLine& line)
{
    int twips = 0;
    int scale = kFullScale;
    return spacingCorrectionTwips(line, twips, &scale) ? expansion_control(twips, scale) : std::string();
}

std::string rtf_page_writer::spacingCorrectionOf(const pdfr::TextLine& line)
{
    int twips = 0;
    int scale = kFullScale;
    return spacingCorrectionTwipsOf(line, twips, &scale) ? expansion_control(twips, scale) : std::string();
}

bool rtf_page_writer::spacingCorrectionTwips(const pdfr::TextLine& line, int& twips, int* scale)
{
    for (const pdfr::TextWord* word = line.words; word != nullptr; word = word->next)
        if (!measuredInItsFace(*word))
            return false;
    return spacingCorrectionTwipsOf(line, twips, scale);
}

bool rtf_page_writer::spacingCorrectionTwipsOf(const pdfr::TextLine& line, int& twips, int* scale)
{
    if (scale != nullptr)
        *scale = kFullScale;
    const double w = line.xMax - line.xMin;
    const double m = line.getWidth();
    const int n = line.len;
    const double s = line.getAvgFontSize();
    // Nothing to compare with: no size, no characters or no measurement.
    if (!(s > 0) || !std::isfinite(s) || n <= 0 || !(m > 0) || !std::isfinite(m) || !std::isfinite(w))
        return false;
    const double h = (w - m * kMeasureSlack) * kSpacingSteps / n;
    double c = h;
    if (std::fabs(h) / s > kSpacingKnee)
        c = sign(h) * (kSpacingBase * s + std::sqrt(std::fabs(h) - kSpacingKnee * s));
    if (std::fabs(c) > kShortLineCap && s < kShortLineSize && n < kShortLineLength)
        c = sign(c) * kShortLineCap;
    // A line is never condensed by more than a small share of its size per
    // character (c is four times the points per character): beyond it the
    // reader's letters touch. The rest is taken up by narrower letters: a
    // line set in a condensed face, or drawn narrower than its face, keeps
    // its width (at the reader's wider letters it would wrap, and a page
    // of such lines run over).
    const double most = -kMaxCondense * s * kSpacingSteps;
    const bool capped = c < most;
    c = std::max(c, most);
    twips = c > 0 ? rtf_int(c * kExpandScale * kSpacingToTwips) : rtf_int(c * kSpacingToTwips);
    if (capped && scale != nullptr) {
        // The measured width holds the blank after the line, which the
        // line on the page does not.
        const double share = (w - n * twips / kTwipsPerPoint) / ((m - closing_blank(line)) * kMeasureSlack);
        if (std::isfinite(share))
            *scale = std::clamp(rtf_int(share * kFullScale), kMinScale, kFullScale);
    }
    return true;
}

void rtf_page_writer::dumpLine(std::string& out, TagWord tag, const rtf_colour_list& colours, bool& bulletPending,
                               rtf_link& link, const pdfr::TextLine& line, bool separateShortLine,
                               double bulletHalfPoints, bool breaks)
{
    const pdfr::TextWord* word = line.words;
    if (word == nullptr)
        return;
    tk_trace(1, "TextPage::dumpLine(xmin=%lg,xmax=%lg)", line.xMin, line.xMax);
    if (line.rot == 0 || line.rot == 2)
        out += spacingCorrection(line);

    const pdfr::TextWord* previous = nullptr;
    int firstChar = 0;  // of the current word
    Unicode lastWritten = 0;
    // Readers take the bytes of a symbol-charset run as Symbol codes: "\xd7"
    // would show the Symbol font's dot, not the multiplication sign, and a
    // blank comes back as U+F020. Those characters go in the default font.
    bool symbolRun = false;
    const auto put = [&](Unicode code, bool underlined) {
        const bool alien = symbolRun && (code == ' ' || (code >= kFirstHighByte && code <= kLastByte));
        if (alien)
            out += "{\\f0 ";
        append_underlined(out, code, underlined);
        if (alien)
            out += '}';
    };
    if (bulletPending) {
        bulletPending = false;
        out += '{';
        const int colour = getColorIndex(word->colorR, word->colorG, word->colorB, colours);
        if (colour != 0)
            rtf_printf(out, "\\cf%d ", colour);
        rtf_printf(out, "\\f0\\fs%d %s }", rtf_int(word->fontSize * bulletHalfPoints), "\\bullet");
        // The marker glyph itself is not written.
        firstChar = 1;
        if (word->len <= firstChar) {
            previous = word;
            word = word->next;
            firstChar = 0;
        }
    }

    // The words in reading order, each with the blank before it.
    std::vector<const pdfr::TextWord*> drawn;
    std::vector<pdfr::bidi_kind> kinds;
    std::vector<bool> blanks;
    for (const pdfr::TextWord* w = word; w != nullptr; w = w->next) {
        drawn.push_back(w);
        kinds.push_back(pdfr::bidi_kind_of(w->text.data(), static_cast<std::size_t>(w->len)));
        blanks.push_back(w->spaceAfter);
    }
    const bool blankFirst = previous != nullptr && previous->spaceAfter;
    const std::vector<pdfr::reading_step> steps = pdfr::reading_steps(kinds, blanks);
    for (std::size_t k = 0; k < steps.size(); ++k, firstChar = 0) {
        word = drawn[steps[k].word];
        tk_trace(1, "Word length=%d", word->len);
        // The hyperlink: a word of another link (or none) closes the open
        // one, whose end restores the format in force outside it.
        const std::string target = word->uriAction != nullptr ? word->uriAction->getURI() : std::string();
        if (link.open && link.target != target) {
            rtf_close_link(out, link);
            tag = link.outside;
        }
        if (!target.empty() && !link.open)
            rtf_open_link(out, link, target, tag);

        // The blank before a word raised or lowered against the text before
        // it belongs to that text: inside the word's run readers take it
        // for part of the script (pandoc drops it, joining the words).
        const bool underlined = word->ruleUnderlined != 0 && word->vertKind == 0;
        const bool blank = k == 0 ? blankFirst : steps[k].blank_before;
        const bool scriptStarts = (rtf_raise(*word) != 0 && rtf_raise(*word) != tag.up) ||
                                  (rtf_lower(*word) != 0 && rtf_lower(*word) != tag.dn);
        if (blank && scriptStarts) {
            put(' ', underlined);
            lastWritten = ' ';
        }
        out += tag.getTagWord(word, getColorIndex(word->colorR, word->colorG, word->colorB, colours));
        symbolRun = word->fontId == kSymbolFontId;
        if (blank && !scriptStarts) {
            put(' ', underlined);
            lastWritten = ' ';
        }
        for (int i = firstChar; i < word->len; ++i) {
            const Unicode code = word->text[static_cast<std::size_t>(i)];
            if (code == kSkippedCode)
                continue;
            if (code == kLineSeparator || code == kParagraphSeparator) {
                if (breaks)
                    out += code == kParagraphSeparator && !link.open ? "\\par " : "\\line ";
                else if (lastWritten != ' ')
                    put(' ', false);
                lastWritten = ' ';
                continue;
            }
            put(code, underlined);
            lastWritten = code;
        }
    }
    if (lastWritten != ' ' && (line.len > 1 || (separateShortLine && line.len == 1))) {
        // The closing blank after the script's end, as the blank after a
        // script within the line.
        if (tag.up != 0)
            out += "\\up0 ";
        if (tag.dn != 0)
            out += "\\dn0 ";
        put(' ', false);
    }
}
