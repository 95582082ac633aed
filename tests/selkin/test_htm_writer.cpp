// The page writer's pieces that fixture pages reach only partly: link
// addresses, titles, numbers, compression and the single-file form.
#include "htm_dump.h"
#include "htm_support.h"
#include "pdf_wdth.h"
#include "tk_excep.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

using pdf_fixture::document;

TEST(Href, OnlyWebAndMailAddressesWrittenSafely)
{
    struct href_case {
        const char* uri;
        const char* href;
    };
    const href_case cases[] = {
        {"http://a.org/", "http://a.org/"},
        {"HTTPS://a.org/x", "HTTPS://a.org/x"},
        {"ftp://f.org/file", "ftp://f.org/file"},
        {"mailto:me@a.org", "mailto:me@a.org"},
        {"\t java\nscript:alert(1)", ""},
        {"javascript:alert(1)", ""},
        {" \tht\ttp://a.org/", "http://a.org/"},
        {"file:///etc/passwd", ""},
        {"www.example.org", ""},
        {"http://a.org/?q=\"x\"&y=<1>", "http://a.org/?q=%22x%22&amp;y=%3C1%3E"},
        {"http://a.org/caf\xC3\xA9 x", "http://a.org/caf%C3%A9%20x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(selkin::href_of(c.uri), c.href) << c.uri;
}

TEST(Title, EscapedForHtmlAndForScript)
{
    const std::string name = "a\";document.write('x')<b>&\\\xC3\xA9.pdf";
    EXPECT_EQ(selkin::html_escape(name), "a&quot;;document.write(&#39;x&#39;)&lt;b&gt;&amp;\\&#233;.pdf");
    EXPECT_EQ(selkin::js_escape(name),
              "a\\u0022;document.write(\\u0027x\\u0027)\\u003Cb\\u003E\\u0026\\u005C\\u00E9.pdf");
    EXPECT_EQ(selkin::js_escape("\xF0\x9F\x98\x80\n"), "\\uD83D\\uDE00\\u000A");
}

TEST(Title, PagesNameTheSourceFileOnly)
{
    document doc;
    doc.add_page(200, 200).text(20, 100, "x");
    const auto folder = htm_test::fresh_folder("title");
    const auto multi = htm_test::convert(doc, folder, false, "my \"doc\".pdf").at(0);
    EXPECT_NE(multi.find("var pagetitle=\"my \\u0022doc\\u0022.pdf - page 1 of 1\";"), std::string::npos) << multi;
    EXPECT_EQ(multi.find(folder.string()), std::string::npos);
    const auto single = htm_test::convert(doc, htm_test::fresh_folder("title1"), true, "a&b.pdf").at(0);
    EXPECT_NE(single.find("<title>a&amp;b.pdf</title>"), std::string::npos) << single;
}

TEST(Numbers, WrittenWithoutTheLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous != nullptr ? previous : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr && std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") == nullptr)
        GTEST_SKIP() << "no locale with a decimal comma installed";
    EXPECT_EQ(selkin::format_1f(30.54), "30.5");
    document doc;
    doc.add_page(200, 200).text(20, 100, "wide", {.size = 23});
    const auto html = htm_test::page_of(doc);
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(html.find(",5px"), std::string::npos);
    EXPECT_NE(html.find("body { font-family: Arial; font-size: 30.7px }"), std::string::npos) << html;
}

TEST(Compression, LineFontFollowsItsPdfWidth)
{
    struct squeeze_case {
        const char* name;
        const char* text;
        int scale;        // horizontal scaling, percent
        double minSize;   // pixels written, at 12 points (16 px unscaled)
        double maxSize;
    };
    // Sizes are written in pixels (4/3 of a point) while positions are in
    // points, so a line as drawn measures 4/3 of its PDF width: d / w is
    // about 0.75, the factor of a line that fits, and it is written at its
    // size. A short line squeezed below 0.7 keeps 0.71 + (0.29^3 - 0.25^3) x
    // 1.02; a long one (d / w about 0.375) 0.375 + (0.625^3 - 0.25^3) x
    // 1.02; a stretched one (about 1.125) keeps its size (it is spaced out,
    // not grown).
    const squeeze_case cases[] = {
        {"short squeezed", "Hi there", 50, 11.4, 11.6},
        {"long squeezed", "Hello there, world", 50, 9.4, 10.8},
        {"stretched", "Hello there, world", 150, 11.9, 12.1},
        {"as drawn", "Hello there, world", 100, 11.9, 12.1},
    };
    for (const auto& c : cases) {
        document doc;
        auto& p = doc.add_page(612, 200);
        p.text(20, 20, "x");
        p.raw_content("BT /F0 12 Tf " + std::to_string(c.scale) + " Tz 72 100 Td (" + c.text + ") Tj ET\n");
        const auto html = htm_test::page_of(doc);
        const std::string marker = "<span id=\"_";
        std::size_t at = html.find(marker);
        double size = 0;
        for (; at != std::string::npos; at = html.find(marker, at + 1)) {
            const double value = std::stod(html.substr(at + marker.size()));
            if (html.find(c.text, at) != std::string::npos && html.find(c.text, at) < html.find("</div>", at))
                size = value;
        }
        EXPECT_GE(size, c.minSize) << c.name << "\n" << html;
        EXPECT_LE(size, c.maxSize) << c.name << "\n" << html;
    }
}

// A line whose face the screen draws in a wider stand-in (the words'
// face set to one this machine lacks, as the page's own font would name
// it) keeps its size, so its glyphs stand as tall as the page's, and is
// condensed to the page's width; the same line in a metric-compatible face
// is fitted by its size alone, as before.
TEST(Compression, StandInFaceCondensedAtItsOwnSize)
{
    const std::string stand_in = "Verdana";
    if (pdfr::pdf_width_getter::family_of(stand_in) == stand_in)
        GTEST_SKIP() << stand_in << " is installed: it stands in for nothing";
    struct face_case {
        std::string face;
        bool condensed;
    };
    const face_case cases[] = {{stand_in, true}, {"", false}};
    for (const auto& c : cases) {
        document doc;
        doc.add_page(612, 200).text(72, 100, "Hello there, world", {.size = 12});
        const auto folder = htm_test::fresh_folder("stand-in");
        const std::string html = htm_test::convert(doc, folder, false, "fixture.pdf", [&c](selkin::TextPage& page) {
            for (selkin::TextWord* word : page.wordList()) {
                if (!c.face.empty())
                    word->face = c.face;
            }
        }).at(0);
        const std::size_t line = html.find("Hello");
        const std::size_t span = html.rfind("<span ", line);
        ASSERT_NE(span, std::string::npos) << html;
        const std::string style = html.substr(span, line - span);
        EXPECT_EQ(style.find("letter-spacing:-0.") != std::string::npos, c.condensed) << c.face << "\n" << style;
        if (c.condensed) {
            EXPECT_NE(style.find("font-size:12.0px"), std::string::npos) << style;
        }
    }
}

TEST(SingleFile, PagesStackedBetweenOneHeadAndOneTail)
{
    document doc;
    doc.add_page(300, 400.5).text(20, 300, "one");
    doc.add_page(300, 200).text(20, 100, "two");
    const auto html = htm_test::convert(doc, htm_test::fresh_folder("single"), true).at(0);
    EXPECT_EQ(htm_test::count_of(html, "<html>"), 1);
    EXPECT_EQ(htm_test::count_of(html, "</html>"), 1);
    EXPECT_TRUE(html.ends_with("</html>\n"));
    // The second page starts below the first, rounded up to whole points.
    EXPECT_NE(html.find("<div class=\"pos\" id=\"_0:0\" style=\"top:0\">"), std::string::npos);
    EXPECT_NE(html.find("<div class=\"pos\" id=\"_0:0\" style=\"top:401\">\n<img name=\"_200:300\" src=\"page_002.jpg\""),
              std::string::npos)
        << html;
    EXPECT_EQ(htm_test::line_texts(html), (std::vector<std::string>{"one", "two"}));
}

TEST(SingleFile, TailWrittenWhenADeviceEndsEarly)
{
    const auto folder = htm_test::fresh_folder("early");
    {
        pdfr::pdf_width_getter widths;
        pdfr::page_context context(pdfr::shared_layout_profile(), nullptr, &widths);
        selkin::HtmOutputDev device("x.pdf", context, {folder.string(), true, 5});
        device.htmEndPage();
    }
    const auto html = htm_test::read_file(folder / "index.html");
    EXPECT_EQ(htm_test::count_of(html, "</html>"), 1);
}

TEST(PageFile, MissingFolderIsAnError)
{
    pdfr::pdf_width_getter widths;
    pdfr::page_context context(pdfr::shared_layout_profile(), nullptr, &widths);
    selkin::HtmOutputDev device("x.pdf", context, {"/nonexistent/folder", false, 1});
    EXPECT_THROW(device.htmEndPage(), tk_exception);
}

}  // namespace
