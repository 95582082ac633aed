// The HTML page writer's pieces: the style of a line and of the words that
// differ from it (TagWord), the escaping of text, titles and link
// addresses, and the page's templates.
#pragma once

#include "htm_text.h"

#include <string>
#include <string_view>

namespace selkin {

// A colour as the page writes it: 0xRRGGBB, or transparent for text that
// is not painted (render modes 3 and 7).
constexpr int kTransparent = -1;
int colour_of(const TextWord& word);

// The style state of a line, and the style text of a line or of a word
// against it.
class TagWord {
public:
    TagWord(const TextWord& word, int colour, double pixelsPerPoint);
    // none: the line's own style text; a word: what it changes, or "".
    std::string getTagWord(const TextWord* word, int colour) const;

    int colour = 0;
    bool bold = false;
    bool italic = false;
    double size = 0;  // points, through the size factor and the word's size scale
    std::string face;
    std::string family;  // the face with its generic family
    double pixelsPerPoint = 1;
    // The line's letter-spacing in em (negative: condensed; 0: none) and
    // word-spacing in CSS pixels (0: none), written in the line's style
    // text.
    double letterSpacing = 0;
    double wordSpacing = 0;
};

// True when the word's face stands in for another on the screen: the
// installed font that draws it is neither the face nor metric-compatible
// with it (Verdana drawn in DejaVu Sans), or the PDF's font is neither the
// face written nor metric-compatible with it (Calibri written as Arial).
bool htm_face_stands_in(const TextWord& word);

// "%.1f" without the locale.
std::string format_1f(double value);
// Text for an HTML attribute or element: & < > " ' as references, other
// bytes as they are but code points beyond ASCII (UTF-8 read) as numeric
// references.
std::string html_escape(std::string_view text);
// Text for a JavaScript string in double quotes inside a script element.
std::string js_escape(std::string_view text);
// The link of a word as an href value, or "" when the page does not link
// it (a scheme other than http, https, ftp or mailto).
std::string href_of(std::string_view uri);

// The page writer's templates.
struct page_head {
    std::string title;  // the source's file name
    int page = 1;
    int pages = 1;
    double bodyFontSize = 10;  // pixels
};
std::string single_file_head(const page_head& head);
std::string multi_file_head(const page_head& head);
std::string background_block(int top, int page, double width, double height);
// A line's block; a scale other than 1 narrows (or widens) the line as a
// whole, from its left end.
std::string line_block(int left, int top, double scale = 1);
// The block of a line whose right end is anchored at `right` (a
// right-to-left line): the zoom script places it as any other block, and
// it reaches left from there; a scale narrows it towards its right end.
std::string line_block_ending_at(int right, int top, double scale = 1);
inline constexpr std::string_view kPageTail = "</nowrap></nobr>\n</body>\n</html>\n";

// The mean font size of the page's words in pixels; 10 without words.
double body_font_size(const TextPage& page, double pixelsPerPoint);

}  // namespace selkin
