// DVKAGENT end to end on fixture documents: the document it writes in the
// exact arrangement (frames at the text's places, text boxes for vertical
// text, links, colours, symbols, the page pictures), the document on
// standard output, its options and its refusals with their streams and
// status.
#include "agent_cases.h"
#include "pdf_fixture.h"
#include "run_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using test_support::run_program;

namespace {

constexpr int kFailureStatus = 255;

const char kUsage[] =
    "DVKAGENT v3.5\n"
    "Usage: DVKAGENT.EXE OPTIONS\n"
    "\n"
    "   --dest=...   path to the destination MS Word document\n"
    "   --help       display this help message and exit\n"
    "   --no_crlf    never insert line breaks inside a paragraph\n"
    "   --no_graph   don't convert graphics\n"
    "   --mode=...   how to generate the resulting document (1 - preserve\n"
    "                the original layout, 2 - preserve text flow)\n"
    "   --pages=...  page numbers and/or pages ranges separated by commas.\n"
    "                For example: 1,3,5-10\n"
    "   --pswd=...   password for the source PDF document (if any)\n"
    "   --src=...    path to the source PDF document\n"
    "   --tab        recognize tables\n"
    "\n"
    "NOTES:\n"
    "   1) The default mode is 'preserve text flow'. You can change it \n"
    "      using '--mode=1' parameter\n"
    "   2) Command line parameters that contain spaces should be enclosed in\n"
    "      quotes (for example --dest=\"c:\\my documents\\my report.doc\")\n";

const char kHeaderStart[] = "{\\rtf \\ansi\\ansicpg1252\\deff0\r\n{\\fonttbl{\\f11\\fswiss\\fcharset0 Arial Narrow;}";
const char kGraphicsOff[] = "Graphics is OFF\n";

std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::size_t count_of(const std::string& text, const std::string& piece)
{
    std::size_t n = 0;
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
        ++n;
    return n;
}

// The groups of an RTF text balance: "\" escapes the next byte.
bool groups_balance(const std::string& rtf)
{
    int depth = 0;
    for (std::size_t i = 0; i < rtf.size(); ++i) {
        if (rtf[i] == '\\')
            ++i;
        else if (rtf[i] == '{')
            ++depth;
        else if (rtf[i] == '}' && --depth < 0)
            return false;
    }
    return depth == 0;
}

// The pictures of a document: their stated size in points and the size of
// the JPEG their hex digits hold (from its start-of-frame marker).
struct picture {
    int points_wide = 0;
    int points_high = 0;
    int pixels_wide = 0;
    int pixels_high = 0;
    bool whole_jpeg = false;  // starts with SOI and ends with EOI
};

std::vector<picture> pictures_of(const std::string& rtf)
{
    // (Found by hand: a regular expression over the long digit runs would
    // recurse too deep.)
    std::vector<picture> found;
    const std::string start = "\\jpegblip\\picw";
    const std::string scale = "\\picscalex100 \\picscaley100\n";
    for (auto at = rtf.find(start); at != std::string::npos; at = rtf.find(start, at + start.size())) {
        picture p;
        std::smatch m;
        const std::string head = rtf.substr(at, 64);
        if (!std::regex_search(head, m, std::regex(R"(^\\jpegblip\\picw(\d+) \\pich(\d+)\n)")))
            continue;
        p.points_wide = std::stoi(m[1]);
        p.points_high = std::stoi(m[2]);
        const auto digits = rtf.find(scale, at);
        if (digits == std::string::npos)
            continue;
        const auto first = digits + scale.size();
        const auto last = rtf.find('\n', first);
        std::string bytes;
        for (std::size_t i = first; i + 1 < last; i += 2)
            bytes += static_cast<char>(std::stoi(rtf.substr(i, 2), nullptr, 16));
        const auto byte = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
        p.whole_jpeg = bytes.size() > 4 && byte(0) == 0xFF && byte(1) == 0xD8 && byte(bytes.size() - 2) == 0xFF &&
                       byte(bytes.size() - 1) == 0xD9;
        for (std::size_t i = 2; i + 8 < bytes.size(); ++i) {
            if (byte(i) == 0xFF && byte(i + 1) == 0xC0) {
                p.pixels_high = byte(i + 5) << 8 | byte(i + 6);
                p.pixels_wide = byte(i + 7) << 8 | byte(i + 8);
                break;
            }
        }
        found.push_back(p);
    }
    return found;
}

// The frame that holds a text: its opening's numbers.
struct frame {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

std::optional<frame> frame_holding(const std::string& rtf, const std::string& text)
{
    const auto at = rtf.find(text);
    if (at == std::string::npos)
        return std::nullopt;
    const auto start = rtf.rfind("{\\phpg", at);
    if (start == std::string::npos)
        return std::nullopt;
    std::smatch m;
    const std::string head = rtf.substr(start, at - start);
    if (!std::regex_search(head, m, std::regex(R"(^\{\\phpg\\posx(-?\d+)\\pvpg\\posy(-?\d+)\\absw(\d+)\\absh(\d+) )")))
        return std::nullopt;
    return frame{std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])};
}

class WordAgent : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder_ = fs::temp_directory_path() / ("dvkagent_test_" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        using namespace pdf_fixture;
        document report;
        report.add_page(612, 792)
            .text(72, 700, "Hello world")
            .text(72, 650, "Warning in red", {.colour = red})
            .text(72, 600, "Visit the site")
            .link_uri({72, 596, 25, 14}, "http://example.org/a b")
            .text(72, 550, "a", {.face = font::symbol})
            .text(90, 550, "is alpha")
            .text(72, 500, "\xE2\x80\xA2")
            .text(84, 500, "Listed item")
            .text(400, 300, "Vertical", {.angle_degrees = 90})
            .rect({300, 100, 100, 50}, {.fill = blue});
        report.add_page(400, 300).text(40, 200, "Second page");
        report.save(folder_ / "report.pdf");

        // Running text in two columns of six lines under a title.
        document columns;
        page& two = columns.add_page(612, 792);
        two.text(72, 740, "A title across the page above both of the columns");
        for (int r = 0; r < 6; ++r) {
            two.text(72, 700 - 14 * r, "Left column line number " + std::to_string(r + 1) + " of running text");
            two.text(320, 700 - 14 * r, "Right column line number " + std::to_string(r + 1) + " of its text");
        }
        columns.save(folder_ / "columns.pdf");

        // Pages whose text starts with its columns (no title above them), and
        // one whose first text is an upright line left of a plain one.
        document column_pages;
        for (int p = 0; p < 2; ++p) {
            page& both = column_pages.add_page(612, 792);
            for (int r = 0; r < 6; ++r) {
                both.text(72, 740 - 14 * r, "Left column line number " + std::to_string(r + 1) + " of running text");
                both.text(320, 740 - 14 * r, "Right column line number " + std::to_string(r + 1) + " of its text");
            }
        }
        column_pages.add_page(612, 792)
            .text(40, 300, "Upright words in the margin", {.angle_degrees = 90})
            .text(72, 740, "Plain text right of the upright line");
        column_pages.save(folder_ / "column_pages.pdf");

        // A grid of figures: five columns of eight rows.
        document grid;
        page& figures = grid.add_page(612, 792);
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 5; ++c)
                figures.text(72 + 100 * c, 700 - 16 * r, std::to_string(1000 + 37 * r + 101 * c));
        grid.save(folder_ / "grid.pdf");

        // An upright line carrying a link, beside a line of running text.
        document rotated;
        rotated.add_page(612, 792)
            .text(72, 700, "Plain text beside the upright line")
            .text(400, 300, "Upright linked words", {.angle_degrees = 90})
            .link_uri({386, 296, 18, 130}, "http://example.org/up");
        rotated.save(folder_ / "rotated.pdf");
        // Signs of the code page's upper half (the non-breaking space is
        // the encoding's second blank, so it reads as a blank); vertical
        // CJK text; a table turned a quarter; a row of eight
        // aligned words over two lines.
        document signs;
        signs.add_page(612, 792)
            .text(72, 700, "Signs \xC2\xA9 \xC2\xB1 \xC2\xB7 \xC2\xA7 \xC2\xA8 \xC2\xAE \xC2\xBF")
            .text(72, 680, "Letters \xC3\x80 \xC3\x97 \xC3\x9F \xC3\xA9 \xC3\xB7 \xC3\xBF")
            .text(72, 660, "Marks \xE2\x82\xAC \xE2\x80\xA6 \xE2\x80\xA2 \xE2\x80\x94 \xE2\x84\xA2");
        signs.save(folder_ / "signs.pdf");
        document vertical;
        vertical.add_page(612, 792)
            .text(72, 740, "A horizontal line above the vertical one")
            .vertical_text(300, 700, U"\u7E26\u66F8\u304D\u306E\u884C", 14);
        vertical.save(folder_ / "vertical.pdf");
        // Hebrew drawn as it is seen, its last letter first (each letter
        // one em wide, words 3 points apart), and a number between two
        // Hebrew letters.
        document hebrew;
        hebrew.add_page(612, 792)
            .unicode_text(72, 700, U"\u05DD\u05DC\u05D5\u05E2", 12)
            .unicode_text(123, 700, U"\u05DD\u05D5\u05DC\u05E9", 12)
            .unicode_text(72, 650, U"\u05D0", 12)
            .unicode_text(87, 650, U"2024", 12)
            .unicode_text(138, 650, U"\u05D1", 12);
        hebrew.save(folder_ / "hebrew.pdf");
        document turned;
        page& turned_page = turned.add_page(612, 792);
        turned_page.text(72, 740, "A table turned a quarter below");
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                turned_page.text(200 + 30 * r, 300 + 90 * c, "Cell" + std::to_string(r) + std::to_string(c),
                                 {.angle_degrees = 90});
        turned.save(folder_ / "turned.pdf");
        document aligned;
        page& aligned_page = aligned.add_page(612, 792);
        aligned_page.text(72, 740, "Running text above a row of eight aligned words in two lines");
        for (int line = 0; line < 2; ++line)
            for (int c = 0; c < 8; ++c)
                aligned_page.text(72 + 60 * c, 700 - 14 * line, "w" + std::to_string(line) + std::to_string(c));
        aligned_page.text(72, 600, "Running text below the row of eight aligned words");
        aligned.save(folder_ / "aligned.pdf");
        // An unruled table of labelled rows under running text, its last
        // row the total: labels left, figures right-aligned.
        document totals;
        page& totals_page = totals.add_page(612, 792);
        totals_page.text(72, 740, "Running text above a table of figures with a total row below it");
        const char* labels[] = {"Apples", "Pears", "Plums", "Cherries", "TOTAL"};
        for (int r = 0; r < 5; ++r) {
            const double base = 700 - 16 * r;
            totals_page.text(72, base, labels[r], {.face = r == 4 ? font::helvetica_bold : font::helvetica});
            for (int c = 0; c < 3; ++c) {
                const std::string figure = std::to_string(r == 4 ? 4000 + c : 1000 + 10 * r + c);
                totals_page.text(250 + 90 * c, base, figure);
            }
        }
        totals.save(folder_ / "totals.pdf");

        // Running text down the page and a footer below it after a gap of
        // 90 points: on one page the footer stands at the paper's edge, on
        // the other a page's depth of room below it.
        for (const auto& [name, footer] : {std::pair{"full.pdf", 20}, std::pair{"roomy.pdf", 300}}) {
            document footed;
            page& body = footed.add_page(612, 792);
            for (int y = 740; y >= footer + 90; y -= 14)
                body.text(72, y, "Running text of the page, line at height " + std::to_string(y));
            body.text(72, footer, "The footer of the page");
            footed.save(folder_ / name);
        }

        document locked;
        locked.add_page(612, 792).text(72, 700, "Secret");
        locked.encrypt("user-secret", "owner-secret");
        locked.save(folder_ / "locked.pdf");
        write_file(folder_ / "zero.pdf", "");
        write_file(folder_ / "garbage.pdf", damage::garbage(4000));
    }
    static void TearDownTestSuite() { fs::remove_all(folder_); }

    void SetUp() override
    {
        work_ = folder_ / testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(work_);
        fs::create_directories(work_);
        env_ = {{"HOME", work_.string()}, {"XDG_CONFIG_HOME", (work_ / "config").string()}};
    }

    test_support::program_result dvkagent(const std::vector<std::string>& args) const
    {
        return run_program(DVKAGENT_PATH, args, env_);
    }
    static std::string src(const char* name) { return "--src=" + (folder_ / name).string(); }
    std::string dest() const { return "--dest=" + (work_ / "out.doc").string(); }

    // Converts the report and checks what every document must be.
    std::string convert(std::vector<std::string> args, const std::string& expected_out = "")
    {
        args.insert(args.begin(), {src("report.pdf"), dest()});
        const auto r = dvkagent(args);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(r.out, expected_out);
        EXPECT_EQ(r.err, "");
        const std::string rtf = read_file(work_ / "out.doc");
        EXPECT_TRUE(rtf.starts_with(kHeaderStart)) << rtf.substr(0, 200);
        EXPECT_TRUE(rtf.ends_with("}\r\n"));
        EXPECT_TRUE(groups_balance(rtf));
        return rtf;
    }

    static inline fs::path folder_;
    fs::path work_;
    test_support::environment env_;
};

TEST_F(WordAgent, ExactLayoutPlacesEachLineInAFrame)
{
    const std::string rtf = convert({"--mode=1"});
    const auto hello = frame_holding(rtf, "Hello world");
    ASSERT_TRUE(hello) << rtf;
    EXPECT_EQ(hello->x, 72 * 20);
    // The line's top: its baseline 92 points from the page's top, less the
    // ascent of 12-point type.
    EXPECT_GT(hello->y, 78 * 20);
    EXPECT_LT(hello->y, 84 * 20);
    EXPECT_GT(hello->height, 10 * 20);
    EXPECT_LT(hello->height, 16 * 20);
    EXPECT_EQ(count_of(rtf, "\\phpg"), 6u) << rtf;  // five lines on page 1, one on page 2

    EXPECT_NE(rtf.find("\\cf181 Warning in red"), std::string::npos) << "red text keeps its colour";
    EXPECT_NE(rtf.find("{\\field{\\*\\fldinst {HYPERLINK \"http://example.org/a%20b\"}}\n{\\fldrslt{"),
              std::string::npos);
    EXPECT_NE(rtf.find("{\\expndtw-14\\f0 {\\field{\\*\\fldinst SYMBOL 97 \\\\f Symbol }}}"), std::string::npos);
    EXPECT_NE(rtf.find("\\bullet }"), std::string::npos);
    EXPECT_NE(rtf.find("Listed item"), std::string::npos);
    EXPECT_EQ(rtf.find("\\'95"), std::string::npos);

    // Vertical text lies in a text box whose text flows upwards.
    const auto box = rtf.find("{\\sp{\\sn txflTextFlow}{\\sv 2}}{\\shptxt ");
    ASSERT_NE(box, std::string::npos) << rtf;
    const auto text = rtf.find("Vertical", box);
    ASSERT_NE(text, std::string::npos);
    // A shape that readers without shapes skip, its text, then after the
    // shape its result: the same text as a paragraph for those readers.
    EXPECT_LT(rtf.rfind("{\\*\\shp\\shpleft", box), box);
    const auto result = rtf.find("\\par\n}}}{\\shprslt{\\pard\\plain ", text);
    EXPECT_EQ(result, rtf.find("\\par", text));
    EXPECT_NE(rtf.find("Vertical", result), std::string::npos);
    EXPECT_EQ(rtf.find("\\par\n}}\r\n", result), rtf.find("\\par\n", result + 1));
}

TEST_F(WordAgent, FlowingLayoutWritesColumnsOfParagraphs)
{
    const auto r = dvkagent({src("columns.pdf"), dest(), "--no_graph"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string rtf = read_file(work_ / "out.doc");
    EXPECT_TRUE(groups_balance(rtf));
    EXPECT_EQ(rtf.find("\\phpg"), std::string::npos) << "no frames in the flowing layout";
    EXPECT_NE(rtf.find("\\cols2\\colno1\\colw"), std::string::npos) << rtf;
    // The title, then the left column, then (after the column break) the
    // right one.
    const auto title = rtf.find("A title across");
    const auto left = rtf.find("Left column line number 1 ");
    const auto left_last = rtf.find("Left column line number 6 ");
    const auto column_break = rtf.find("\\column\n");
    const auto right = rtf.find("Right column line number 1 ");
    ASSERT_NE(right, std::string::npos) << rtf;
    EXPECT_LT(title, left);
    EXPECT_LT(left, left_last);
    EXPECT_LT(left_last, column_break);
    EXPECT_LT(column_break, right);
    // A column's lines 14 points apart make one paragraph of that spacing.
    EXPECT_NE(rtf.find("\\sl-280 "), std::string::npos) << rtf;
    EXPECT_EQ(count_of(rtf.substr(left, left_last - left), "\\pard"), 0u) << rtf.substr(left, left_last - left);
}

TEST_F(WordAgent, TablesOnlyWithTheTabOption)
{
    for (const bool tables : {false, true}) {
        std::vector<std::string> args = {src("grid.pdf"), dest(), "--no_graph"};
        if (tables)
            args.push_back("--tab");
        const auto r = dvkagent(args);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(r.out, kGraphicsOff);
        const std::string rtf = read_file(work_ / "out.doc");
        EXPECT_TRUE(groups_balance(rtf));
        EXPECT_NE(rtf.find("1000"), std::string::npos);
        EXPECT_NE(rtf.find("1663"), std::string::npos);
        if (!tables) {
            EXPECT_EQ(rtf.find("\\trowd"), std::string::npos) << rtf;
            continue;
        }
        // One row per printed row, five cells each.
        EXPECT_EQ(count_of(rtf, "\\trowd"), 8u) << rtf;
        EXPECT_EQ(count_of(rtf, "\\cellx"), 40u);
        EXPECT_EQ(count_of(rtf, "\\cell\n"), 40u);
        EXPECT_EQ(count_of(rtf, "\\row\\pard\n"), 1u);
    }
}

TEST_F(WordAgent, UprightLineWithALinkStaysBalancedInEveryMode)
{
    const std::vector<std::vector<std::string>> modes = {{"--mode=1"}, {}, {"--tab"}, {"--no_crlf"}};
    for (const auto& mode : modes) {
        std::vector<std::string> args = {src("rotated.pdf"), dest(), "--no_graph"};
        args.insert(args.end(), mode.begin(), mode.end());
        const auto r = dvkagent(args);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const std::string rtf = read_file(work_ / "out.doc");
        const std::string name = mode.empty() ? "flowing" : mode.front();
        EXPECT_TRUE(groups_balance(rtf)) << name;
        const auto box = rtf.find("{\\shptxt ");
        ASSERT_NE(box, std::string::npos) << name << rtf;
        EXPECT_NE(rtf.find("{HYPERLINK \"http://example.org/up\"}", box), std::string::npos) << name << rtf;
        EXPECT_NE(rtf.find("Upright", box), std::string::npos) << name;
    }
}

// The document's arrangements, as the agent's options choose them.
const std::vector<std::vector<std::string>> kArrangements = {{"--mode=1"}, {}, {"--tab"}, {"--no_crlf"}};

std::string arrangement_name(const std::vector<std::string>& options)
{
    return options.empty() ? "flowing" : options.front();
}

// Every byte is 7-bit (readers take the file for RTF whatever its name),
// and each sign is its code page byte.
TEST_F(WordAgent, SignsAreEscapedBytesInEveryArrangement)
{
    const char* const escapes[] = {"\\'a9", "\\'b1", "\\'b7", "\\'a7", "\\'a8", "\\'ae", "\\'bf", "\\'c0", "\\'d7",
                                   "\\'df", "\\'e9", "\\'f7", "\\'ff", "\\'80", "\\'85", "\\'95", "\\'97", "\\'99"};
    for (const auto& options : kArrangements) {
        std::vector<std::string> args = {src("signs.pdf"), dest()};
        args.insert(args.end(), options.begin(), options.end());
        const auto r = dvkagent(args);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const std::string rtf = read_file(work_ / "out.doc");
        const auto high = std::find_if(rtf.begin(), rtf.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
        EXPECT_EQ(high, rtf.end()) << arrangement_name(options) << ": byte at " << (high - rtf.begin());
        for (const char* escape : escapes)
            EXPECT_NE(rtf.find(escape), std::string::npos) << arrangement_name(options) << ": " << escape;
    }
}

// Vertical CJK text and a table turned a quarter: the vertical line in a
// text box; each cell of the table in a box of its own (readers set the
// tab stops of a turned box badly), in reading order; after the boxes the
// rows once more for readers without shapes, a row a paragraph. Nothing of
// them is lost in any arrangement.
TEST_F(WordAgent, VerticalTextInTextBoxesWithFallbacksInEveryArrangement)
{
    struct boxed_case {
        const char* file;
        std::vector<std::vector<std::string>> rows;  // each row's lines' text as written
        std::size_t boxes;
    };
    const boxed_case cases[] = {
        {"vertical.pdf", {{"\\u32294\\'3f}{\\f63 \\u26360\\'3f}{\\f63 \\u12365\\'3f}{\\f63 \\u12398\\'3f}{\\f63 \\u34892"}}, 1},
        {"turned.pdf",
         {{"Cell00", "Cell01", "Cell02"}, {"Cell10", "Cell11", "Cell12"}, {"Cell20", "Cell21", "Cell22"}}, 9},
    };
    for (const boxed_case& c : cases) {
        for (const auto& options : kArrangements) {
            std::vector<std::string> args = {src(c.file), dest(), "--no_graph"};
            args.insert(args.end(), options.begin(), options.end());
            const auto r = dvkagent(args);
            ASSERT_EQ(r.status, 0) << r.out << r.err;
            const std::string rtf = read_file(work_ / "out.doc");
            const std::string name = std::string(c.file) + " " + arrangement_name(options);
            EXPECT_TRUE(groups_balance(rtf)) << name;
            EXPECT_EQ(count_of(rtf, "{\\*\\shp\\shpleft"), c.boxes) << name << rtf;
            EXPECT_EQ(count_of(rtf, "\\par\n}}}{\\shprslt{\\pard\\plain "), 1u) << name;
            const auto box = rtf.find("{\\shptxt ");
            const auto result = rtf.find("{\\shprslt");
            ASSERT_NE(box, std::string::npos) << name;
            ASSERT_NE(result, std::string::npos) << name;
            // The boxes' text in reading order; cells a box each, without
            // tab stops.
            const std::string shapes = rtf.substr(box, result - box);
            std::size_t at = 0;
            for (const auto& row : c.rows) {
                for (const std::string& text : row) {
                    at = shapes.find(text, at);
                    ASSERT_NE(at, std::string::npos) << name << ": " << text << "\n" << rtf;
                }
            }
            if (c.boxes > 1) {
                EXPECT_EQ(shapes.find("\\tab"), std::string::npos) << name;
                EXPECT_EQ(count_of(shapes, "\\par\n}}}"), c.boxes) << name << ": a line a box";
            }
            at = result;
            for (const auto& row : c.rows) {
                const auto end = rtf.find("\\par\n", at);
                for (const std::string& text : row) {
                    at = rtf.find(text, at);
                    ASSERT_NE(at, std::string::npos) << name << ": " << text << "\n" << rtf;
                    EXPECT_LT(at, end) << name << ": " << text << " in its row's paragraph";
                }
                at = end + 1;
            }
            for (const auto& row : c.rows)
                for (const std::string& text : row)
                    EXPECT_EQ(count_of(rtf, text), 2u) << name << ": " << text;
        }
    }
}

// Right-to-left lines in reading order, in every arrangement: the Hebrew
// letters and the number come in the order they are read.
TEST_F(WordAgent, RightToLeftLinesInReadingOrderInEveryArrangement)
{
    const std::vector<std::string> read = {"1513", "1500", "1493", "1501", "1506", "1493", "1500", "1501",
                                           "1489", "2024", "1488"};
    const std::regex letter(R"(\\u(\d+)|(2024))");
    for (const auto& options : kArrangements) {
        std::vector<std::string> args = {src("hebrew.pdf"), dest(), "--no_graph"};
        args.insert(args.end(), options.begin(), options.end());
        const auto r = dvkagent(args);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const std::string rtf = read_file(work_ / "out.doc");
        std::vector<std::string> found;
        for (auto m = std::sregex_iterator(rtf.begin(), rtf.end(), letter); m != std::sregex_iterator(); ++m)
            found.push_back((*m)[1].matched ? (*m)[1].str() : (*m)[2].str());
        EXPECT_EQ(found, read) << arrangement_name(options) << "\n" << rtf;
    }
}

// Two lines of eight aligned words are two paragraphs with tab stops, not
// a section of eight newspaper columns.
TEST_F(WordAgent, TwoLinesOfAlignedWordsAreNoNewspaperColumns)
{
    for (const auto& options : kArrangements) {
        if (options == kArrangements.front())
            continue;
        std::vector<std::string> args = {src("aligned.pdf"), dest(), "--no_graph"};
        args.insert(args.end(), options.begin(), options.end());
        const auto r = dvkagent(args);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const std::string rtf = read_file(work_ / "out.doc");
        const std::string name = arrangement_name(options);
        EXPECT_EQ(rtf.find("\\cols8"), std::string::npos) << name << rtf;
        EXPECT_EQ(rtf.find("\\column"), std::string::npos) << name;
        for (const char* word : {"w00", "w07", "w10", "w17"})
            EXPECT_EQ(count_of(rtf, word), 1u) << name << ": " << word;
        // Each line's words in order.
        EXPECT_LT(rtf.find("w00"), rtf.find("w07")) << name;
        EXPECT_LT(rtf.find("w07"), rtf.find("w10")) << name;
    }
}

// A total row stays a row of its own: its label is in the first cell of
// the row that holds its figures.
TEST_F(WordAgent, TotalRowStaysARow)
{
    const auto r = dvkagent({src("totals.pdf"), dest(), "--no_graph", "--tab"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string rtf = read_file(work_ / "out.doc");
    const auto total = rtf.find("TOTAL");
    ASSERT_NE(total, std::string::npos) << rtf;
    const auto row = rtf.rfind("\\trowd", total);
    ASSERT_NE(row, std::string::npos) << rtf;
    EXPECT_EQ(rtf.find("Cherries", row), std::string::npos) << rtf.substr(row);
    EXPECT_NE(rtf.find("4000", total), std::string::npos);
    EXPECT_EQ(rtf.find("\\trowd", total), std::string::npos) << "figures in the total's row";
    EXPECT_EQ(rtf.find("\\trrh-"), std::string::npos) << "at-least row heights";
}

// The points of the empty paragraphs between the page's last line of
// running text and its footer.
double gap_above_footer(const std::string& rtf)
{
    const auto footer = rtf.find("The footer of the page");
    const auto body = rtf.rfind("Running text of the page", footer);
    if (footer == std::string::npos || body == std::string::npos)
        return -1;
    const std::string between = rtf.substr(body, footer - body);
    double twips = 0;
    const std::regex empty(R"(\\sl-(\d+)\\fs\d+((?:\\par)+))");
    for (auto it = std::sregex_iterator(between.begin(), between.end(), empty); it != std::sregex_iterator(); ++it)
        twips += std::stod((*it)[1]) * static_cast<double>((*it)[2].length() / 4);
    return twips / 20;
}

// A page whose footer stands at the paper's edge leaves two lines for the
// reader's text running longer than the page's, taken from the gap above
// the footer (else the footer goes alone to a page of its own); a page
// with room below its footer keeps the whole gap.
TEST_F(WordAgent, FooterAtThePapersEdgeGivesUpTwoLinesOfItsGap)
{
    std::map<std::string, double> gaps;
    for (const char* name : {"full.pdf", "roomy.pdf"}) {
        const auto r = dvkagent({src(name), dest(), "--no_graph"});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        gaps[name] = gap_above_footer(read_file(work_ / "out.doc"));
        EXPECT_GT(gaps[name], 0) << name << "\n" << read_file(work_ / "out.doc");
    }
    // 14-point lines: the full page's gap is shorter by two of them less
    // the room its bottom margin leaves below the footer.
    EXPECT_GT(gaps["roomy.pdf"] - gaps["full.pdf"], 10) << gaps["full.pdf"] << " " << gaps["roomy.pdf"];
    EXPECT_LE(gaps["roomy.pdf"] - gaps["full.pdf"], 28) << gaps["full.pdf"] << " " << gaps["roomy.pdf"];
}

TEST_F(WordAgent, EachPageIsASectionWithItsPaperPictureAndMargins)
{
    const std::string rtf = convert({"--mode=1"});
    EXPECT_EQ(count_of(rtf, "\\jexpand\\viewkind1\\paperw12240\\paperh15840\r\n"), 1u);
    EXPECT_EQ(count_of(rtf, "\\jexpand\\viewkind1\\paperw8000\\paperh6000\r\n"), 1u);
    EXPECT_EQ(count_of(rtf, "{\\colortbl;"), 1u);
    EXPECT_EQ(count_of(rtf, "\\margb"), 2u);
    // One section break, before the second page, from the first page's top
    // margin (its topmost text less 3%, then 4 points up).
    std::smatch m;
    ASSERT_TRUE(std::regex_search(rtf, m, std::regex(R"(\\margt(\d+)\\margb\d+\\margr\d+\\margl\d+\r\n)")));
    const int top = std::stoi(m[1]) / 20;
    EXPECT_EQ(count_of(rtf, "\\sbkpage"), 1u);
    EXPECT_NE(rtf.find("\\sect\\sectd\\sbkpage\\margtsxn" + std::to_string((top - 4) * 20) + "\\pard\r\n"),
              std::string::npos);
    // The order of the first page: paper, picture, colour table, margins, text.
    const auto paper = rtf.find("\\paperw12240");
    const auto shape = rtf.find("{\\shp\n");
    const auto colours = rtf.find("{\\colortbl;");
    const auto margins = rtf.find("\\margt");
    const auto text = rtf.find("Hello world");
    EXPECT_LT(paper, shape);
    EXPECT_LT(shape, colours);
    EXPECT_LT(colours, margins);
    EXPECT_LT(margins, text);
    EXPECT_NE(rtf.find("}}\\pard\n{\\colortbl;"), std::string::npos) << "a paragraph starts after the picture";
}

// The flowing arrangement anchors each page's picture in the page's first
// paragraph, before its first run: a paragraph that held only the picture
// would be a line of the default size above the text in readers, pushing a
// full page onto a second one. The exact one keeps it a paragraph of its
// own (its frames stand at their places whatever comes before them).
TEST_F(WordAgent, FlowingPagePictureIsAnchoredInTheFirstParagraph)
{
    // The second page: one line of plain text.
    const std::string rtf = convert({"--mode=2", "--pages=2"});
    const auto shape = rtf.find("{\\shp\n{\\*\\shpinst");
    ASSERT_NE(shape, std::string::npos);
    EXPECT_EQ(count_of(rtf, "}}\\pard\n"), 0u) << "no paragraph of the picture alone";
    const std::string before = rtf.substr(0, shape);
    EXPECT_TRUE(before.ends_with("\\plain\\pard"))
        << before.substr(before.size() - 60);
    EXPECT_EQ(before.find("\\par\n", before.rfind("\\margt")), std::string::npos)
        << "a paragraph ended between the margins and the picture";
    EXPECT_LT(shape, rtf.find("Second page"));
    // The exact arrangement: the picture's own paragraph after the paper.
    const std::string exact = convert({"--mode=1", "--pages=2"});
    EXPECT_NE(exact.find("\\paperh6000\r\n{\\shp\n"), std::string::npos);
    EXPECT_EQ(count_of(exact, "}}\\pard\n"), 1u);
}

// Pages whose text starts with a section's columns or with text boxes of
// upright lines anchor the picture in their first paragraph too; and a
// section opened after the columns that nothing follows on its page is left
// out (readers would set an empty line there, onto a page of its own when
// the columns fill the page).
TEST_F(WordAgent, FlowingPicturePastColumnsAndTextBoxesAndNoEmptySection)
{
    const auto r = dvkagent({src("column_pages.pdf"), dest()});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string rtf = read_file(work_ / "out.doc");
    EXPECT_TRUE(groups_balance(rtf));
    EXPECT_EQ(count_of(rtf, "{\\shp\n{\\*\\shpinst"), 3u);
    EXPECT_EQ(count_of(rtf, "}}\\pard\n"), 0u) << "no paragraph of the picture alone";
    // The first two pages start with columns: the picture in a point-high
    // paragraph before them, which then open a section of their own (the
    // page-sized picture anchored in a column makes LibreOffice start what
    // follows the columns on a page of its own).
    EXPECT_EQ(count_of(rtf, "\\plain\\pard\\sl-20\\fs2 {\\shp\n{\\*\\shpinst"), 2u);
    EXPECT_EQ(count_of(rtf, "}}\\par\n\\sect\\sectd\\sbknone\\cols2\\colno1"), 2u);
    const std::regex anchored(R"(\\cols2(\\colno\d\\colw\d+(\\colsr\d+)?)+\n\\plain\\pard\{\\shp\n)");
    EXPECT_EQ(std::distance(std::sregex_iterator(rtf.begin(), rtf.end(), anchored), std::sregex_iterator()), 0);
    // The third page: the upright line's box, then the paragraph holding
    // the picture.
    const auto box = rtf.find("Upright words");
    const auto picture = rtf.rfind("{\\shp\n{\\*\\shpinst");
    ASSERT_NE(box, std::string::npos);
    EXPECT_LT(box, picture);
    EXPECT_TRUE(rtf.substr(0, picture).ends_with("\\plain\\pard")) << rtf.substr(box, picture - box);
    EXPECT_EQ(rtf.find("\\sbknone\\sect"), std::string::npos) << "an empty section before a page break";
    EXPECT_EQ(rtf.find("\\sbknone}"), std::string::npos) << "an empty section at the end";
}

TEST_F(WordAgent, PicturesHoldThePageAt150Dpi)
{
    const std::string rtf = convert({"--mode=1"});
    const auto pictures = pictures_of(rtf);
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(pictures[0].pixels_wide, 1275);
    EXPECT_EQ(pictures[0].pixels_high, 1650);
    EXPECT_EQ(pictures[0].points_wide, 612);
    EXPECT_EQ(pictures[0].points_high, 792);
    for (const picture& p : pictures) {
        EXPECT_TRUE(p.whole_jpeg);
        EXPECT_EQ(p.points_wide, p.pixels_wide * 72 / 150);
        EXPECT_EQ(p.points_high, p.pixels_high * 72 / 150);
    }
    // 400 x 300 points: 833.3 x 625 pixels.
    EXPECT_NEAR(pictures[1].pixels_wide, 833, 1);
    EXPECT_EQ(pictures[1].pixels_high, 625);
}

TEST_F(WordAgent, NoGraphWritesNoPictures)
{
    const std::string rtf = convert({"--mode=1", "--no_graph"}, std::string(kGraphicsOff) + kGraphicsOff);
    EXPECT_EQ(rtf.find("{\\shp\n"), std::string::npos);
    EXPECT_EQ(rtf.find("\\jpegblip"), std::string::npos);
    // The colour table follows the first paper size at once.
    EXPECT_NE(rtf.find("\\paperh15840\r\n{\\colortbl;"), std::string::npos);
    EXPECT_NE(rtf.find("Hello world"), std::string::npos);
}

TEST_F(WordAgent, DashDestinationPutsExactlyTheDocumentOnStandardOutput)
{
    const std::string file = convert({"--mode=1", "--no_graph"}, std::string(kGraphicsOff) + kGraphicsOff);
    const auto r = dvkagent({src("report.pdf"), "--dest=-", "--mode=1", "--no_graph"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, file);
    // With the document on standard output, the notices go to the error stream.
    EXPECT_EQ(r.err, std::string(kGraphicsOff) + kGraphicsOff);
    const auto pictures = dvkagent({src("report.pdf"), "--dest=-", "--mode=1", "--pages=2"});
    EXPECT_EQ(pictures.status, 0);
    EXPECT_TRUE(pictures.out.ends_with("}\r\n"));
    EXPECT_TRUE(groups_balance(pictures.out));
    EXPECT_EQ(pictures_of(pictures.out).size(), 1u);
}

TEST_F(WordAgent, LaterModeOptionWins)
{
    // Without the exact arrangement no line is placed in a frame.
    EXPECT_EQ(convert({"--mode=1", "--mode=2"}).find("\\phpg"), std::string::npos);
    EXPECT_NE(convert({"--mode=2", "--mode=1"}).find("\\phpg"), std::string::npos);
}

TEST_F(WordAgent, SevenOptionsFitTheCommandLine)
{
    const auto r = dvkagent({src("report.pdf"), dest(), "--pswd=", "--pages=1", "--mode=1", "--tab", "--no_crlf"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(read_file(work_ / "out.doc").find("Hello world"), std::string::npos);
}

TEST_F(WordAgent, DefaultDestinationIsBesideTheSource)
{
    fs::copy_file(folder_ / "report.pdf", work_ / "report.pdf");
    const auto r = dvkagent({"--src=" + (work_ / "report.pdf").string(), "--mode=1"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(read_file(work_ / "report.doc").starts_with(kHeaderStart));
}

TEST_F(WordAgent, SilentAgentLeavesNoTraceFile)
{
    const fs::path agent_copy = work_ / "DVKAGENT";
    fs::copy_file(DVKAGENT_PATH, agent_copy);
    const auto r = run_program(agent_copy.string(), {src("report.pdf"), dest(), "--silent", "--mode=1"}, env_);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_FALSE(fs::exists(work_ / "DVKAGENT.log"));
    EXPECT_FALSE(fs::exists(work_ / "config"));
}

TEST_F(WordAgent, TemporaryFolderThatTakesNoFileStopsTheRun)
{
    env_.emplace_back("TMPDIR", (work_ / "missing").string());
    const auto r = dvkagent({src("report.pdf"), dest(), "--mode=1"});
    EXPECT_EQ(r.status, kFailureStatus);
    EXPECT_EQ(r.out,
              "Error:\nCannot create temporary file to store graphics. Make sure you have full access to the "
              "Windows temporary directory. " +
                  (work_ / "missing").string() + ": No such file or directory\n");
    // No page was written: the destination was not created.
    EXPECT_FALSE(fs::exists(work_ / "out.doc"));
    EXPECT_EQ(std::distance(fs::directory_iterator(work_), fs::directory_iterator()), 0);
}

using test_support::refusal_case;

class WordRefusal : public WordAgent, public testing::WithParamInterface<refusal_case> {};

TEST_P(WordRefusal, MessageAndStatus)
{
    test_support::expect_refusal(GetParam(), folder_, work_, "doc",
                                 [this](const std::vector<std::string>& args) { return dvkagent(args); });
}

const char kCannotRead[] =
    "Error:\nThe program cannot read PDF document. It might be corrupted or does not comply with Adobe PDF "
    "format.\n";
const char kCannotWrite[] =
    "Error:\nCannot write the destination file. Make sure you have full access to the destination directory and "
    "there is enough room on the disk. /dev/full: No space left on device\n";
const std::string kUsageMessage = kUsage;

INSTANTIATE_TEST_SUITE_P(
    BadInput, WordRefusal,
    testing::Values(
        refusal_case{"no_arguments", {}, "", kUsageMessage},
        refusal_case{"help", {"--src={folder}/report.pdf", "--help"}, "", kUsageMessage},
        refusal_case{"unknown_option", {"--src={folder}/report.pdf", "--verbose"}, "", kUsageMessage},
        refusal_case{"mode_three", {"--src={folder}/report.pdf", "--mode=3"}, "", kUsageMessage},
        refusal_case{"eight_options",
                     {"--src={folder}/report.pdf", "--dest={work}/o.doc", "--pswd=", "--pages=1", "--mode=1", "--tab",
                      "--no_crlf", "--no_graph"},
                     "",
                     kUsageMessage},
        refusal_case{"no_source", {"--dest={work}/o.doc"}, "", "You should specify source file\n"},
        refusal_case{"missing_source",
                     {"--src={work}/missing.pdf"},
                     "",
                     "Source file does not exist.\nPlease verify the correct file name was given.\n"},
        refusal_case{"invalid_page_range", {"--src={folder}/report.pdf", "--pages=2-1"}, "Error:\nInvalid page range\n",
                     ""},
        refusal_case{"empty_file", {"--src={folder}/zero.pdf", "--dest={work}/o.doc"}, kCannotRead, ""},
        refusal_case{"malformed_file", {"--src={folder}/garbage.pdf", "--dest={work}/o.doc"}, kCannotRead, ""},
        refusal_case{"wrong_password",
                     {"--src={folder}/locked.pdf", "--dest={work}/o.doc", "--pswd=guess"},
                     "Error:\nIncorrect password\n",
                     ""},
        refusal_case{"missing_destination_folder",
                     {"--src={folder}/report.pdf", "--dest={work}/missing/o.doc"},
                     "Error:\nDestination path does not exist. Please verify the correct path was given. "
                     "{work}/missing: No such file or directory\n",
                     ""},
        refusal_case{"read_only_destination",
                     {"--src={folder}/report.pdf", "--dest={work}/readonly.doc"},
                     "Error:\nDestination name specifies an existing read-only file. {work}/readonly.doc: "
                     "Permission denied\n",
                     ""},
        refusal_case{"destination_is_a_folder",
                     {"--src={folder}/report.pdf", "--dest={work}"},
                     "Error:\nDestination name should specify a file, not folder. {work}: Is a directory\n",
                     ""},
        refusal_case{"full_disk", {"--src={folder}/report.pdf", "--dest=/dev/full", "--mode=1"}, kCannotWrite, ""},
        refusal_case{"full_disk_flowing", {"--src={folder}/report.pdf", "--dest=/dev/full"}, kCannotWrite, ""},
        refusal_case{"full_disk_tables",
                     {"--src={folder}/report.pdf", "--dest=/dev/full", "--tab", "--no_crlf"},
                     kCannotWrite,
                     ""}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(WordAgent, FullDiskIsNotReplaced)
{
    if (!fs::is_character_file("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    const auto r = dvkagent({src("report.pdf"), "--dest=/dev/full", "--mode=1"});
    EXPECT_EQ(r.status, kFailureStatus);
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

TEST_F(WordAgent, ConvertsTheDocumentWithItsPassword)
{
    const auto r = dvkagent({src("locked.pdf"), dest(), "--pswd=user-secret", "--mode=1"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(read_file(work_ / "out.doc").find("Secret"), std::string::npos);
}

}  // namespace
