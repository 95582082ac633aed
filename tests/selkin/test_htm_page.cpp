// The HTML device on fixture pages: what a page's text, links, bullets,
// scripts and overprinted or touching words become in the page file.
#include "htm_dump.h"
#include "htm_support.h"
#include "link_pages.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using pdf_fixture::document;
using pdf_fixture::font;
using pdf_fixture::page;

constexpr double kPageWidth = 612;
constexpr double kPageHeight = 792;

struct page_case {
    const char* name;
    std::function<void(page&)> draw;
    std::vector<std::string> present;  // parts the page file must hold
    std::vector<std::string> absent;   // parts it must not hold
};

std::ostream& operator<<(std::ostream& out, const page_case& c)
{
    return out << c.name;
}

std::string page_for(const page_case& c)
{
    document doc;
    c.draw(doc.add_page(kPageWidth, kPageHeight));
    return htm_test::page_of(doc);
}

class PageFile : public testing::TestWithParam<page_case> {};

TEST_P(PageFile, HoldsWhatThePageShows)
{
    const std::string html = page_for(GetParam());
    for (const auto& part : GetParam().present)
        EXPECT_NE(html.find(part), std::string::npos) << "missing " << part << "\n" << html;
    for (const auto& part : GetParam().absent)
        EXPECT_EQ(html.find(part), std::string::npos) << "unexpected " << part << "\n" << html;
    // Every tag a word opens is closed, in every case.
    EXPECT_EQ(htm_test::count_of(html, "<a "), htm_test::count_of(html, "</a>"));
    EXPECT_EQ(htm_test::count_of(html, "<span"), htm_test::count_of(html, "</span>"));
    EXPECT_EQ(htm_test::count_of(html, "<div"), htm_test::count_of(html, "</div>"));
}

const page_case kEscaping[] = {
    {"ampersand", [](page& p) { p.text(72, 700, "Smith & Sons"); }, {"Smith &amp; Sons"}, {"& "}},
    {"less than", [](page& p) { p.text(72, 700, "a <b> c"); }, {"a &lt;b&gt; c"}, {"<b>"}},
    {"a PDF's entity stays text", [](page& p) { p.text(72, 700, "x &lt; y"); }, {"x &amp;lt; y"}, {}},
    {"e acute", [](page& p) { p.text(72, 700, "caf\xC3\xA9"); }, {"caf&#233;"}, {"\xC3"}},
    {"right quote through the code page", [](page& p) { p.text(72, 700, "it\xE2\x80\x99s"); }, {"it&#8217;s"}, {}},
    {"quote mark", [](page& p) { p.text(72, 700, "say \"hi\""); }, {"say \"hi\""}, {}},
};
INSTANTIATE_TEST_SUITE_P(Escaping, PageFile, testing::ValuesIn(kEscaping));

const page_case kLinks[] = {
    {"web link",
     [](page& p) { p.text(72, 700, "Visit").link_uri({70, 695, 40, 20}, "https://example.org/a?b=1&c=2"); },
     {"<a href=\"https://example.org/a?b=1&amp;c=2\">Visit</a>"},
     {}},
    {"javascript stays text",
     [](page& p) { p.text(72, 700, "Click").link_uri({70, 695, 40, 20}, "javascript:alert(1)"); },
     {"Click"},
     {"<a ", "alert"}},
    {"scheme in capitals after blanks",
     [](page& p) { p.text(72, 700, "Mail").link_uri({70, 695, 40, 20}, "  MAILTO:a@b.org"); },
     {"<a href=\"MAILTO:a@b.org\">Mail</a>"},
     {}},
    {"quote and blank in the address",
     [](page& p) { p.text(72, 700, "Odd").link_uri({70, 695, 40, 20}, "http://x.org/a\"b c"); },
     {"<a href=\"http://x.org/a%22b%20c\">Odd</a>"},
     {"a\"b"}},
    {"word at the very edge of its link",
     [](page& p) { p.text(72, 700, "Edge").link_uri({72.005, 695, 40, 20}, "http://edge.org/"); },
     {"<a href=\"http://edge.org/\">Edge</a>"},
     {}},
    {"two addresses on a line",
     [](page& p) {
         p.text(72, 700, "first second");
         p.link_uri({70, 695, 20, 20}, "http://one.org/");
         p.link_uri({92, 695, 60, 20}, "http://two.org/");
     },
     {"<a href=\"http://one.org/\">first</a> <a href=\"http://two.org/\">second</a>"},
     {}},
    {"one link over two lines",
     [](page& p) {
         p.text(72, 700, "upper line");
         p.text(72, 680, "lower line");
         p.text(72, 660, "plain");
         p.link_uri({70, 675, 100, 40}, "http://both.org/");
     },
     {"<a href=\"http://both.org/\">upper</a> <a href=\"http://both.org/\">line</a></span>\n</div>",
      "<a href=\"http://both.org/\">lower</a>"},
     {"<a href=\"http://both.org/\">plain"}},
};
INSTANTIATE_TEST_SUITE_P(Links, PageFile, testing::ValuesIn(kLinks));

// The same pages as the layout core's link cases: one rule for every
// product.
class SharedLinks : public testing::TestWithParam<link_pages::link_page> {};

TEST_P(SharedLinks, LinkTheWordsTheLayoutCoreLinks)
{
    document doc;
    GetParam().draw(doc.add_page(link_pages::kWidth, link_pages::kHeight));
    const std::string html = htm_test::page_of(doc);
    const std::string open = std::string("<a href=\"") + link_pages::kUri + "\">";
    for (const std::string& text : GetParam().linked)
        EXPECT_NE(html.find(open + selkin::html_escape(text) + "</a>"), std::string::npos) << text << "\n" << html;
    for (const std::string& text : GetParam().unlinked) {
        EXPECT_NE(html.find(selkin::html_escape(text)), std::string::npos) << text << "\n" << html;
        EXPECT_EQ(html.find(">" + selkin::html_escape(text) + "</a>"), std::string::npos) << text << "\n" << html;
    }
}

INSTANTIATE_TEST_SUITE_P(LinkPages, SharedLinks, testing::ValuesIn(link_pages::cases()));

const page_case kBullets[] = {
    {"bullet character", [](page& p) { p.text(72, 700, "\xE2\x80\xA2 item"); }, {"<li type=\"square\"> item"}, {"&#8226;"}},
    {"black circle of the dingbats",
     [](page& p) { p.text(72, 700, "l", {.face = font::zapf_dingbats}).text(84, 700, "item"); },
     {"<li type=\"square\"> <span", ">item</span>"},
     {"&#9679;"}},
    {"bullet alone on its line", [](page& p) { p.text(72, 700, "\xE2\x80\xA2"); }, {"&#8226;"}, {"<li"}},
    {"bullet glued to its word", [](page& p) { p.text(72, 700, "\xE2\x80\xA2item"); }, {"&#8226;item"}, {"<li"}},
    {"word starting with O stroke", [](page& p) { p.text(72, 700, "\xC3\x98re"); }, {"&#216;re"}, {"<li"}},
    {"yen amount", [](page& p) { p.text(72, 700, "\xC2\xA5" "100"); }, {"&#165;100"}, {"<li"}},
    // Signs that some fonts draw as list marks, first on a line before a
    // blank: they stay text.
    {"diameter sign", [](page& p) { p.text(72, 700, "\xC3\x98 12 mm bore"); }, {"&#216; 12 mm bore"}, {"<li"}},
    {"yen sign", [](page& p) { p.text(72, 700, "\xC2\xA5 1,200"); }, {"&#165; 1,200"}, {"<li"}},
    {"middle dot", [](page& p) { p.text(72, 700, "\xC2\xB7 item"); }, {"&#183; item"}, {"<li"}},
};
INSTANTIATE_TEST_SUITE_P(Bullets, PageFile, testing::ValuesIn(kBullets));

const page_case kWords[] = {
    {"superscript marker",
     [](page& p) {
         p.text(72, 700, "Energy", {.size = 12});
         // Raised by more than half its size, less than its band.
         p.text(108.5, 705.5, "2", {.size = 7});
     },
     {"<sup>2</sup>"},
     {}},
    {"footnote marker raised by less than half its size",
     [](page& p) {
         // Its box reaches above the word's: a line of its own.
         p.text(72, 700, "Energy", {.size = 11});
         p.text(107, 704, "3", {.size = 9});
     },
     {"3</span>"},
     {"<sub>", "<sup>"}},
    {"subscript",
     [](page& p) {
         p.text(72, 700, "H", {.size = 14});
         p.text(82.2, 697, "2", {.size = 8});
         p.text(87, 700, "O", {.size = 14});
     },
     {"<sub>2</sub>"},
     {}},
    {"overprinted word written once",
     [](page& p) {
         p.text(72, 700, "Bold");
         p.text(72.3, 700, "Bold");
     },
     {">\nBold</span>"},
     {"BoldBold", "Bold Bold"}},
    {"word split by a font change",
     [](page& p) {
         p.text(72, 700, "W", {.face = font::helvetica_bold});
         p.text(83.3, 700, "ord");
     },
     {"W<span style=\"font-weight:normal\">ord</span>"},
     {"W <span"}},
    {"invisible text",
     [](page& p) { p.text(72, 700, "scanned", {.invisible = true}); },
     {"color:transparent\">\nscanned"},
     {}},
    {"text that only clips",
     [](page& p) {
         p.text(72, 700, "shown");
         p.raw_content("q BT /F0 12 Tf 7 Tr 72 650 Td (clipping) Tj ET Q");
     },
     {"color:transparent\">\nclipping", "color:#000000\">\nshown"},
     {}},
    // "Department" ends at 145.1; 2 points are a word gap at 8 points but
    // not at 14.
    {"words in two sizes with gaps",
     [](page& p) {
         p.text(72, 700, "Department", {.size = 14});
         p.text(147.1, 700, "of", {.size = 8});
         p.text(155.8, 700, "the", {.size = 14});
     },
     {"Department <span", "of</span> the"},
     {"Department<span", "of</span>the"}},
    // "B" ends at 81.3: the rest of the word follows without a gap.
    {"word in two sizes drawn in pieces",
     [](page& p) {
         p.text(72, 700, "B", {.size = 14});
         p.text(81.34, 700, "ig", {.size = 10});
     },
     {"B<span"},
     {"B <span"}},
    // Hebrew drawn as it is seen, its last letter first: the page file
    // holds it in reading order (the browser shows it right to left).
    {"right-to-left line",
     [](page& p) {
         // Each letter is one em wide; words 3 points apart.
         p.unicode_text(72, 700, U"\u05DD\u05DC\u05D5\u05E2", 12).unicode_text(123, 700, U"\u05DD\u05D5\u05DC\u05E9", 12);
         p.unicode_text(72, 650, U"\u05D0", 12).unicode_text(87, 650, U"2024", 12).unicode_text(138, 650, U"\u05D1", 12);
     },
     {"&#1513;&#1500;&#1493;&#1501; &#1506;&#1493;&#1500;&#1501;", "&#1489; 2024 &#1488;"},
     {}},
    {"generic family after every face",
     [](page& p) {
         p.text(72, 700, "serif", {.face = font::times_roman});
         p.text(72, 650, "fixed", {.face = font::courier});
         p.text(72, 600, "sans");
     },
     // Between them, the family that measured the face when another.
     {"font-family:Times New Roman, ", ", serif", "font-family:Courier New, ", ", monospace", "font-family:Arial, ",
      ", sans-serif"},
     {}},
};
INSTANTIATE_TEST_SUITE_P(Words, PageFile, testing::ValuesIn(kWords));

TEST(PageFile, ControlsAndOddCodePointsAreDropped)
{
    struct char_case {
        selkin::code_point c;
        const char* written;
    };
    const char_case cases[] = {
        // C1 controls too: browsers would read "&#130;" as Windows-1252.
        {0x01, ""}, {0x1F, ""}, {0x7F, ""}, {0x82, ""}, {0x9F, ""}, {0xA0, "&#160;"},
        {0xD800, ""}, {0x110000, ""}, {'A', "A"}, {'&', "&amp;"},
        {'<', "&lt;"}, {'>', "&gt;"}, {'"', "\""}, {0xE9, "&#233;"}, {0x1F600, "&#128512;"},
    };
    for (const auto& c : cases) {
        std::string out;
        selkin::TextPage::dumpChar(out, c.c);
        EXPECT_EQ(out, c.written) << std::hex << c.c;
    }
}

TEST(PageFile, EmptyPageHasHeadPictureAndTail)
{
    document doc;
    doc.add_page(kPageWidth, kPageHeight);
    const std::string html = htm_test::page_of(doc);
    EXPECT_NE(html.find("body { font-family: Arial; font-size: 10.0px }"), std::string::npos);
    EXPECT_NE(html.find("<img name=\"_792:612\" src=\"page_001.jpg\" height=\"792\" width=\"612\""), std::string::npos);
    EXPECT_TRUE(html.ends_with("</nowrap></nobr>\n</body>\n</html>\n"));
    EXPECT_TRUE(htm_test::line_texts(html).empty());
}

TEST(PageFile, LinesArePlacedInRowsByLeftEdge)
{
    document doc;
    auto& p = doc.add_page(kPageWidth, kPageHeight);
    p.text(300, 700, "right").text(72, 700, "left").text(72, 650, "below");
    const std::string html = htm_test::page_of(doc);
    const auto lines = htm_test::line_texts(html);
    EXPECT_EQ(lines, (std::vector<std::string>{"left", "right", "below"}));
    // Left edge, and the box's top less two points, in CSS pixels.
    EXPECT_NE(html.find("<div class=\"pos\" id=\"_72:"), std::string::npos);
}

}  // namespace

// A line of Helvetica at the fractional sizes typesetters use is written
// at its own size (within 1%): its width measured at that very size, in a
// face with Helvetica's widths, is its width on the page, so no factor
// enlarges it (measured at whole pixel sizes, 8.966 points came out 9.8).
class FractionalSize : public testing::TestWithParam<double> {};

TEST_P(FractionalSize, IsWrittenAtItsOwnSize)
{
    const double size = GetParam();
    document doc;
    doc.add_page(kPageWidth, kPageHeight)
        .text(72, 700, "The quick brown fox jumps over the lazy dog near the river bank", {.size = size});
    const std::string html = htm_test::page_of(doc);
    // The line's style, after the page's own.
    const std::string key = "font-size:";
    const std::size_t at = html.find(key, html.find("<span id="));
    ASSERT_NE(at, std::string::npos) << html;
    const double written = std::stod(html.substr(at + key.size()));
    EXPECT_NEAR(written, size, size * 0.01) << html;
}

INSTANTIATE_TEST_SUITE_P(Sizes, FractionalSize, testing::Values(8.966, 9.0, 9.963, 10.95, 11.955, 14.346));
