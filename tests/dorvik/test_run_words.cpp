// Words as the page spells them, through DVKAGENT in every arrangement:
// superscripts stay in their own line (never inside a word of the line
// above), a change of colour between touching pieces adds no blank, a
// raised marker keeps the blank after it, and a paragraph or line separator
// in the text parts its words. The document's text is read back by
// dropping the RTF's control words and groups' braces.
#include "cover_pages.h"
#include "pdf_fixture.h"
#include "rtf_text.h"
#include "run_program.h"
#include "script_pages.h"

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

using rtf_test::text_of;

// The arrangements: exact (frames), flowing as it comes, with tables and
// with paragraphs joined.
const std::vector<std::vector<std::string>> kArrangements = {
    {"--mode=1"}, {}, {"--mode=2", "--tab"}, {"--mode=2", "--no_crlf"}};

std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The text with every line end a blank, runs of blanks one blank.
std::string flat(const std::string& text)
{
    std::string out;
    for (const char c : text)
        if (!((c == ' ' || c == '\n') && !out.empty() && out.back() == ' '))
            out += c == '\n' ? ' ' : c;
    return out;
}

class RunWords : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder_ = fs::temp_directory_path() / ("dvkagent_run_words_" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    static void TearDownTestSuite() { fs::remove_all(folder_); }

    // The document in each arrangement.
    static std::vector<std::string> documents(const pdf_fixture::document& doc, const std::string& name)
    {
        const fs::path pdf = folder_ / (name + ".pdf");
        doc.save(pdf);
        std::vector<std::string> found;
        for (std::size_t a = 0; a < kArrangements.size(); ++a) {
            const fs::path out = folder_ / (name + "_" + std::to_string(a) + ".doc");
            std::vector<std::string> args = {"--src=" + pdf.string(), "--dest=" + out.string(), "--no_graph"};
            args.insert(args.end(), kArrangements[a].begin(), kArrangements[a].end());
            const test_support::environment env = {{"HOME", folder_.string()},
                                                   {"XDG_CONFIG_HOME", (folder_ / "config").string()}};
            const auto r = run_program(DVKAGENT_PATH, args, env);
            EXPECT_EQ(r.status, 0) << r.err;
            found.push_back(read_file(out));
        }
        return found;
    }
    // The document's text in each arrangement.
    static std::vector<std::string> texts(const pdf_fixture::document& doc, const std::string& name)
    {
        std::vector<std::string> found = documents(doc, name);
        for (std::string& rtf : found)
            rtf = text_of(rtf);
        return found;
    }

    static inline fs::path folder_;
};

// ---- superscripts under a line of prose ---------------------------------------------

TEST_F(RunWords, SuperscriptsStayInTheirOwnLine)
{
    // A line of prose, and under it "in the 3rd to 5th year" with "rd" and
    // "th" raised and smaller (Courier: every glyph 0.6 em wide), the line
    // step and the raise as shown; a third line below.
    struct script_case {
        double size, step, rise, scriptSize;
    };
    const script_case cases[] = {
        {11, 1.1, 6, 6.5},   // raised more than half its size, under a close line
        {11, 1.2, 6, 8},
        {12, 1.1, 5, 6},
        {9, 1.2, 5, 6.5},
        {10, 1.25, 4.5, 7},
        {11, 1.3, 4, 6.5},   // the usual case: always right
    };
    using namespace pdf_fixture;
    for (const script_case& c : cases) {
        const std::string name = "scripts_" + std::to_string(static_cast<int>(c.size * 10 + c.rise));
        document doc;
        page& p = doc.add_page(612, 792);
        const text_style body{.face = font::courier, .size = c.size};
        const text_style small{.face = font::courier, .size = c.scriptSize};
        p.text(72, 700, "Students less absent from university over the years of study here", body);
        const double y = 700 - c.size * c.step;
        const double em = 0.6 * c.size;
        const double scriptEm = 0.6 * c.scriptSize;
        double x = 72;
        p.text(x, y, "in the 3", body);
        x += 8 * em;
        p.text(x, y + c.rise, "rd", small);
        x += 2 * scriptEm;
        p.text(x, y, " to 5", body);
        x += 5 * em;
        p.text(x, y + c.rise, "th", small);
        x += 2 * scriptEm;
        p.text(x, y, " year of their study at the school", body);
        p.text(72, y - c.size * c.step, "and a third line of prose below", body);
        const auto found = texts(doc, name);
        for (std::size_t a = 0; a < found.size(); ++a) {
            const std::string text = flat(found[a]);
            SCOPED_TRACE(name + " arrangement " + std::to_string(a));
            EXPECT_NE(text.find("Students less absent from university over the years of study here"), std::string::npos)
                << found[a];
            EXPECT_NE(text.find("in the 3rd to 5th year of their study at the school"), std::string::npos) << found[a];
        }
    }
}

// ---- run changes and blanks ------------------------------------------------------

TEST_F(RunWords, ARunChangeAddsNoBlankAndAMarkerKeepsItsBlank)
{
    // Helvetica at 11 points; each piece is a text object of its own, set
    // its width (em of its size) and a gap (points) after the one before.
    using namespace pdf_fixture;
    constexpr double kSize = 11;
    constexpr double kDigit = 0.556;
    constexpr double kStop = 0.278;   // ".", ":" and the blank
    struct piece {
        const char* text;
        double ems;
        double gapAfter;
        text_style style;
    };
    struct run_case {
        const char* name;
        double lead;   // points from "Total" to the first piece
        std::vector<piece> pieces;
        const char* read;   // as the text must read
    };
    const text_style black{.size = kSize};
    const text_style red{.size = kSize, .colour = pdf_fixture::red};
    const text_style blue{.size = kSize, .colour = pdf_fixture::blue};
    const text_style raised{.size = 6.5};
    const run_case cases[] = {
        // Coloured punctuation set a tenth of an em or so after the digits.
        {"red decimals", kStop * kSize, {{"78", 2 * kDigit, 1.2, black}, {".84", kStop + 2 * kDigit, 0, red}}, "78.84"},
        {"blue colon",
         kStop * kSize,
         {{"04", 2 * kDigit, 1.2, black}, {":", kStop, 0.6, blue}, {"44", 2 * kDigit, 0, black}},
         "04:44"},
        // A red word a whole blank after the black one keeps its blank.
        {"red word", kStop * kSize, {{"78", 2 * kDigit, kStop * kSize, black}, {"points", 3, 0, red}}, "78 points"},
        // A raised marker right after a word, a blank, and the next word.
        {"footnote marker",
         0,
         {{"12", 2 * kDigit, kStop * kSize, raised}, {"Deaton argues", 6, 0, black}},
         "Total12 Deaton"},
    };
    for (const run_case& c : cases) {
        document doc;
        page& p = doc.add_page(612, 792);
        p.text(72, 720, "A line of body text above the case", black);
        p.text(72, 700, "Total", black);
        constexpr double kTotal = 2.223;   // "Total", em
        double x = 72 + kTotal * kSize + c.lead;
        for (const piece& pc : c.pieces) {
            p.text(x, pc.style.size < kSize ? 704 : 700, pc.text, pc.style);
            x += pc.ems * pc.style.size + pc.gapAfter;
        }
        const std::string name = std::string("run_") + std::to_string(&c - cases);
        const auto found = texts(doc, name);
        for (std::size_t a = 0; a < found.size(); ++a)
            EXPECT_NE(flat(found[a]).find(c.read), std::string::npos)
                << c.name << " arrangement " << a << ": " << found[a];
    }
}

// ---- raised runs -------------------------------------------------------------------

std::size_t matches(const std::string& text, const std::regex& pattern)
{
    return static_cast<std::size_t>(
        std::distance(std::sregex_iterator(text.begin(), text.end(), pattern), std::sregex_iterator()));
}

// Markers and ordinals raised on a page the PDF turns, its text upright or
// upside down as the page is shown: every script raised ("\upN", never
// "\dnN"), the blank after it outside its run (after "\up0", also at a
// line's end), and a marker that the layout set apart from the word
// before it raised as well in the flowing arrangements (a frame already
// stands where the page has it).
TEST_F(RunWords, ScriptsAreRaisedWithTheirBlanksOutsideOnEveryRotation)
{
    struct rotation_case {
        int rotate;
        bool upsideDown;
    };
    const rotation_case cases[] = {{0, false},  {90, false},  {180, false}, {270, false},
                                   {0, true},   {90, true},   {180, true},  {270, true}};
    // A script's run: raised, its format, the marker's text.
    const auto raised = [](const std::string& text) {
        return std::regex("\\\\up[1-9][0-9]* (\\\\[a-z]+-?[0-9]* )*" + text);
    };
    for (const rotation_case& c : cases) {
        pdf_fixture::document doc;
        script_pages::add_pages(doc, c.rotate, c.upsideDown);
        const std::string name = "scripts_" + std::to_string(c.rotate) + (c.upsideDown ? "_down" : "_up");
        const auto found = documents(doc, name);
        for (std::size_t a = 0; a < found.size(); ++a) {
            const std::string& rtf = found[a];
            SCOPED_TRACE(name + " arrangement " + std::to_string(a));
            EXPECT_EQ(rtf.find("\\dn"), std::string::npos) << rtf;
            EXPECT_EQ(matches(rtf, raised("rd")), 1u) << rtf;
            EXPECT_EQ(matches(rtf, raised("\\[12\\]\\[13\\]")), 1u) << rtf;
            EXPECT_EQ(matches(rtf, raised("\\[21\\]")), a == 0 ? 1u : 2u) << rtf;
            // The blank after the script follows its end: "[12][13]" and
            // "[21]" before the next word, "rd" at its line's end.
            EXPECT_EQ(matches(rtf, std::regex("\\[12\\]\\[13\\]\\\\up0 (\\\\[a-z]+-?[0-9]* )* and")), 1u) << rtf;
            EXPECT_GE(matches(rtf, std::regex("\\[21\\]\\\\up0 (\\\\[a-z]+-?[0-9]* )* for")), 1u) << rtf;
            EXPECT_EQ(matches(rtf, std::regex("rd\\\\up0  ")), 1u) << rtf;
            const std::string text = flat(text_of(rtf));
            EXPECT_NE(text.find("Nextcloud,[12][13] and"), std::string::npos) << text;
            EXPECT_NE(text.find("3rd "), std::string::npos) << text;
            EXPECT_NE(text.find("example.org[21] for"), std::string::npos) << text;
        }
    }
}

// ---- separators --------------------------------------------------------------------

TEST_F(RunWords, ParagraphAndLineSeparatorsPartTheirWords)
{
    // A figure label whose text holds U+2029 and U+2028 between words.
    using namespace pdf_fixture;
    document doc;
    doc.add_page(612, 792)
        .text(72, 720, "Figure 3: the trees compared")
        .unicode_text(72, 700, U"Nested\u2029Tree", 10)
        .unicode_text(200, 700, U"Flat\u2028List", 10);
    const auto found = texts(doc, "separators");
    for (std::size_t a = 0; a < found.size(); ++a) {
        SCOPED_TRACE("arrangement " + std::to_string(a));
        const std::string text = flat(found[a]);
        EXPECT_NE(text.find("Nested Tree"), std::string::npos) << found[a];
        EXPECT_NE(text.find("Flat List"), std::string::npos) << found[a];
        // Flowing paragraphs break where the text does; a frame holds one
        // line, so there the separator is a blank.
        if (a == 0)
            EXPECT_EQ(found[a].find("Nested\nTree"), std::string::npos);
        else
            EXPECT_NE(found[a].find("Nested\nTree"), std::string::npos);
    }
}

// ---- covered text ----------------------------------------------------------------

// What an opaque fill drawn later hides is left out; text partly covered,
// under a translucent fill, or under a scanned page's picture stays.
TEST_F(RunWords, TextAFillDrawnLaterHidesIsLeftOut)
{
    namespace cover = test_support::cover;
    const auto found = texts(cover::pages(), "covered");
    for (std::size_t a = 0; a < found.size(); ++a) {
        SCOPED_TRACE("arrangement " + std::to_string(a));
        const std::string text = flat(found[a]);
        for (const auto& page : cover::kShown)
            for (const std::string& shown : page) {
                const std::size_t at = text.find(shown);
                EXPECT_NE(at, std::string::npos) << shown << " in " << found[a];
                EXPECT_EQ(text.find(shown, at + 1), std::string::npos) << shown << " twice in " << found[a];
            }
        for (const std::string& hidden : cover::kHidden)
            EXPECT_EQ(text.find(hidden), std::string::npos) << found[a];
    }
}

}  // namespace
