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
// and a line of vertical text in a text box whose text flows down
// (rotation 1) or up (rotation 3):
//
//   {\shp\shpleft..\shpbottom..LF ... {\*\shpinst ...{\shptxt <runs>\par}}}CRLF
//
// The shape's text group stays inside its instance group: a reader that
// meets it outside draws a bordered box and ignores the flow.
//
// A line's runs (dumpLine): a character-spacing correction that makes the
// line as wide in the reader's face as it was on the PDF page, then word
// by word the hyperlink field, the run prefix (TagWord), the blank before
// the word and its characters (underlined one by one where a rule underlines
// the word), and a closing blank so that lines joined into a paragraph stay
// apart. A line whose first word is a single bullet character starts with
// the reader's own bullet in place of that glyph.
//
// Lengths are points of the 72-dpi pass (origin top left) written as twips.
#pragma once

#include "rtf_runs.h"

#include <string>
#include <vector>

class laid_out_page;
namespace pdfr {
class TextBlock;
class TextLine;
class TextPage;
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
    // A frame is this much wider than its line, for the reader's face.
    static constexpr double kFrameWidening = 1.05;
    // Character code left out of a line (a marker some documents carry).
    static constexpr unsigned kSkippedCode = 2;

    // Writes the page's text (after its margins) in the exact arrangement
    // when physLayout is set; otherwise the flowing arrangement.
    void dump(std::string& out, laid_out_page& page, bool physLayout, const rtf_colour_list& colours,
              const page_margins& margins);

    // The runs of one line (nothing for a line without words). tag is the
    // format in force; bulletPending asks for the bullet in place of the
    // first word and is cleared; link is the writer's open hyperlink, which
    // may stay open at the end of the line.
    static void dumpLine(std::string& out, TagWord tag, const rtf_colour_list& colours, bool& bulletPending,
                         rtf_link& link, const pdfr::TextLine& line);
    // One character.
    static void dumpChar(std::string& out, Unicode code) { rtf_append_char(out, code); }
    // Opens the text box of a vertical line; the caller writes the runs and
    // closes it with "\par}}}".
    static void dumpTextBox(std::string& out, const pdfr::TextLine& line);
    // Opens the frame of a horizontal line on a page `pageWidth` wide.
    static void dumpFrame(std::string& out, const pdfr::TextLine& line, double pageWidth);
    // The colour index of a word's fill colour (channels 0..257).
    static int getColorIndex(int red, int green, int blue, const rtf_colour_list& colours)
    {
        return rtf_colour_index(red, green, blue, colours);
    }
    // The line starts with a bullet glyph as a word of its own.
    static bool startsWithBullet(const pdfr::TextLine& line);
    // The "\expndtw%d " correction of a horizontal line; empty when none
    // can be computed.
    static std::string spacingCorrection(const pdfr::TextLine& line);

private:
    void dumpFrames(std::string& out, const pdfr::TextPage& page, const rtf_colour_list& colours);

    // The run format of the page writer: stays empty, so every frame's
    // first run states its format in full.
    TagWord tag_;
    rtf_link link_;
};
