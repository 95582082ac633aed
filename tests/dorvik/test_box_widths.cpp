// DVKAGENT's frames and text boxes hold their text as readers set it: a
// line drawn narrower than its face (horizontally scaled) or exactly as
// long as its text gets room for the text in the face the reader takes,
// so the reader does not wrap it and hide its end; and text boxes or a page
// picture that end a page of the flowing arrangement stay on their page.
#include "pdf_fixture.h"
#include "run_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using test_support::run_program;

namespace {

std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The pages of a document: the text before each page break.
std::vector<std::string> pages_of(const std::string& rtf)
{
    const std::string page_break = "\\sect\\sectd\\sbkpage";
    std::vector<std::string> pages;
    std::size_t start = 0;
    for (auto at = rtf.find(page_break); at != std::string::npos; at = rtf.find(page_break, start)) {
        pages.push_back(rtf.substr(start, at - start));
        start = at + page_break.size();
    }
    pages.push_back(rtf.substr(start));
    return pages;
}

// The position after the group that opens at `open` (npos: it does not
// close); "\" escapes the next byte.
std::size_t group_end(const std::string& text, std::size_t open)
{
    int depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '{')
            ++depth;
        else if (text[i] == '}' && --depth == 0)
            return i + 1;
    }
    return std::string::npos;
}

// The span (points) of the frame or text box that holds `text` on a page:
// a frame's left edge and width, a text box's top and bottom (the extent
// along the flow of its text).
struct span {
    double start = 0;
    double end = 0;
};

span holder_span(const std::string& page, const std::string& text, bool box)
{
    const auto at = page.find(text);
    const auto start = page.rfind(box ? "{\\*\\shp\\shpleft" : "{\\phpg", at);
    if (at == std::string::npos || start == std::string::npos)
        return {};
    const std::string head = page.substr(start, at - start);
    std::smatch m;
    if (box) {
        if (!std::regex_search(head, m, std::regex(R"(^\{\\\*\\shp\\shpleft-?\d+\\shptop(-?\d+)\\shpright-?\d+\\shpbottom(-?\d+)\n)")))
            return {};
        return {std::stoi(m[1]) / 20.0, std::stoi(m[2]) / 20.0};
    }
    if (!std::regex_search(head, m, std::regex(R"(^\{\\phpg\\posx(-?\d+)\\pvpg\\posy-?\d+\\absw(\d+)\\absh\d+ )")))
        return {};
    return {std::stoi(m[1]) / 20.0, (std::stoi(m[1]) + std::stoi(m[2])) / 20.0};
}

// A line of the case's text drawn at (x, y), narrowed to `scale` of its
// face's width and turned by `angle` degrees.
struct width_case {
    const char* name;
    const char* text;
    pdf_fixture::font face;
    double size;
    double scale;      // horizontal scaling of the drawn text
    double angle;      // 0: a frame; 90 (reading up) or 270 (down): a text box
    double y;          // the start point's height on the page
    double advances;   // the text's width in its face, thousandths of the size
};

// Advances from the faces' metrics (the readers set them in their metric
// twins): Helvetica-Bold H 722 e 556 l 278 o 611 space 278 w 778 r 389
// d 611; Helvetica digits 556; Times-Roman A 722 n 500 y 500.
const width_case kWidthCases[] = {
    {"BoldHelloUp", "Hello world", pdf_fixture::font::helvetica_bold, 36, 1, 90, 300, 5390},
    {"BoldHelloDown", "Hello world", pdf_fixture::font::helvetica_bold, 36, 1, 270, 600, 5390},
    {"BoldHelloDownToTheFoot", "Hello world", pdf_fixture::font::helvetica_bold, 36, 1, 270, 200, 5390},
    {"BoldHelloNarrowed", "Hello world", pdf_fixture::font::helvetica_bold, 36, 0.9, 0, 600, 5390},
    {"FigureFrame", "149", pdf_fixture::font::helvetica, 8, 0.75, 0, 600, 1668},
    {"FigureBox", "149", pdf_fixture::font::helvetica, 8, 1, 90, 300, 1668},
    {"AnyFrame", "Any", pdf_fixture::font::times_roman, 10, 0.75, 0, 600, 1722},
    {"AnyBox", "Any", pdf_fixture::font::times_roman, 10, 1, 270, 600, 1722},
};

// The most the writer condenses a line: 3% of its size per character.
constexpr double kMostCondensed = 0.03;
// The room a frame or box leaves at least beyond its text.
constexpr double kLeastRoom = 1.02;

class BoxWidths : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder_ = fs::temp_directory_path() / ("dvkagent_box_widths_" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        using namespace pdf_fixture;

        // A page a case, its line under a line of body text.
        document widths;
        for (const width_case& c : kWidthCases) {
            page& p = widths.add_page(612, 792);
            p.text(72, 740, "Body text of the page above its line");
            const double x = c.angle == 0 ? 72 : 300;
            p.raw_content("q " + std::to_string(c.scale) + " 0 0 1 0 0 cm\n");
            p.text(x / c.scale, c.y, c.text, {.face = c.face, .size = c.size, .angle_degrees = c.angle});
            p.raw_content("Q\n");
        }
        widths.save(folder_ / "widths.pdf");

        // Pages that end in text boxes or a picture, each followed by a page
        // of plain text: upright words alone, a rectangle alone, and both.
        document last_box;
        last_box.add_page(612, 792).text(300, 200, "Upright words alone", {.angle_degrees = 90});
        last_box.add_page(612, 792).rect({100, 100, 300, 300}, {.fill = blue});
        last_box.add_page(612, 792)
            .text(300, 200, "Upright words over a picture", {.angle_degrees = 90})
            .rect({100, 100, 100, 100}, {.fill = red});
        last_box.add_page(612, 792).text(72, 700, "Plain text of the last page");
        last_box.save(folder_ / "last_box.pdf");
    }
    static void TearDownTestSuite() { fs::remove_all(folder_); }

    // The document DVKAGENT writes of `name` with the options.
    static std::string convert(const char* name, const std::vector<std::string>& options)
    {
        const fs::path rtf = folder_ / (std::string(name) + std::to_string(options.size()) + ".doc");
        std::vector<std::string> args = {"--src=" + (folder_ / name).string(), "--dest=" + rtf.string()};
        args.insert(args.end(), options.begin(), options.end());
        const auto r = run_program(DVKAGENT_PATH, args, {{"HOME", folder_.string()}});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        return read_file(rtf);
    }

    static inline fs::path folder_;
};

// The frame of an upright line is as wide as its text as the reader sets
// it (in the face's metric twin, condensed at most by the writer's limit
// and its letters narrowed as written),
// and a box as long as its text, each with room to spare. A box holds its
// text's place on the page and grows the way the text reads, back from
// the page's edge where it would cross it.
TEST_F(BoxWidths, FramesAndBoxesHoldTheTextInTheReadersFace)
{
    for (const auto& options : {std::vector<std::string>{"--mode=1", "--no_graph"},
                                std::vector<std::string>{"--mode=2", "--no_graph"}}) {
        const std::vector<std::string> pages = pages_of(convert("widths.pdf", options));
        ASSERT_EQ(pages.size(), std::size(kWidthCases));
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const width_case& c = kWidthCases[i];
            const bool box = c.angle != 0;
            if (!box && options[0] != "--mode=1")
                continue;  // upright lines flow in paragraphs
            const std::string label = std::string(c.name) + " " + options[0];
            const double natural = c.advances * c.size / 1000;
            const double characters = std::string(c.text).size();
            // Narrower than the limit allows, the letters are set narrower.
            std::smatch scale;
            const double letters =
                std::regex_search(pages[i], scale, std::regex(R"(\\charscalex(\d+) )")) ? std::stod(scale[1]) / 100 : 1;
            const double text = box ? natural : natural * letters - characters * kMostCondensed * c.size;
            const span held = holder_span(pages[i], c.text, box);
            EXPECT_GE(held.end - held.start, text * kLeastRoom) << label << ": " << pages[i];
            EXPECT_GE(held.end - held.start, natural * c.scale * kLeastRoom) << label;
            if (!box)
                continue;
            // The text's place: from its start point down (270 degrees) or
            // up (90 degrees) the page.
            const double start = 792 - c.y;
            const double top = c.angle == 270 ? start : start - natural;
            EXPECT_LE(held.start, top + 1) << label;
            EXPECT_GE(held.end, top + natural - 1) << label;
            EXPECT_GE(held.start, 0) << label;
            EXPECT_LE(held.end, 792) << label;
        }
    }
}

// Text boxes or a picture that end a page in the flowing arrangement are
// followed by a paragraph mark before the page's break: readers anchor
// them in the paragraph they are written in, which would otherwise be the
// next page's first.
TEST_F(BoxWidths, BoxesAndPictureEndingAPageHaveTheirParagraphMark)
{
    for (const auto& options : {std::vector<std::string>{"--mode=2"}, std::vector<std::string>{"--mode=2", "--no_graph"},
                                std::vector<std::string>{"--mode=2", "--no_crlf"}}) {
        const std::vector<std::string> pages = pages_of(convert("last_box.pdf", options));
        ASSERT_EQ(pages.size(), 4u);
        const bool graphics = options.size() != 2 || options[1] != "--no_graph";
        for (std::size_t i = 0; i + 1 < pages.size(); ++i) {
            const std::string& page = pages[i];
            const auto last_shape = page.rfind("{\\shp");
            if (last_shape == std::string::npos) {
                EXPECT_TRUE(i == 1 && !graphics) << "page " << i + 1 << " lacks its box or picture";
                continue;
            }
            const auto end = group_end(page, last_shape);
            ASSERT_NE(end, std::string::npos) << page;
            EXPECT_TRUE(std::regex_search(page.substr(end), std::regex(R"(\\par(?![a-z]))")))
                << "page " << i + 1 << " (" << options.back() << ") ends without a paragraph mark: "
                << page.substr(end);
        }
        EXPECT_NE(pages.back().find("Plain text of the last page"), std::string::npos);
    }
}

}  // namespace
