// The flowing layout as readers show it: DVKAGENT's documents of small
// fixture pages given to LibreOffice (as PDF, its words' boxes read back
// with pdftotext) and to AbiWord (as text). Skipped where a reader is not
// installed.
#include "pdf_fixture.h"
#include "readers.h"
#include "run_program.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using test_support::run_program;
using namespace dvk_readers;

namespace {

// One word as pdftotext boxes it: its text and its left, top and right edges in points, measured
// from the page's top-left, so y grows down the page; the bottom edge is matched but not kept.
struct word_box {
    std::string text;
    double x_min = 0;
    double y_min = 0;
    double x_max = 0;
};

// The words of a PDF's first page as pdftotext boxes them.
std::vector<word_box> words_of(const fs::path& pdf)
{
    // -f 1 -l 1 limits pdftotext to the first page, and "-" sends its XHTML to standard output,
    // which the tests parse from r.out.
    const auto r = run_program(kPdftotext, {"-bbox", "-f", "1", "-l", "1", pdf.string(), "-"});
    std::vector<word_box> words;
    // Groups 1 to 3 capture xMin, yMin and xMax, and group 4 captures the word; yMax must be
    // present but is dropped.
    const std::regex word(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)</word>)re");
    for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), word); it != std::sregex_iterator(); ++it)
        words.push_back({(*it)[4], std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3])});
    return words;
}

// The first word box with this text after `after` boxes.
const word_box* find_word(const std::vector<word_box>& words, const std::string& text, std::size_t after = 0)
{
    // Starting at `after` lets a caller look past boxes it has already matched; the pointer refers
    // into `words` and is valid only while that vector is alive and unchanged.
    for (std::size_t i = after; i < words.size(); ++i)
        if (words[i].text == text)
            return &words[i];
    return nullptr;
}

class WordReaders : public reader_suite<WordReaders> {
public:
    static constexpr char kReaders[] = "LibreOffice, AbiWord or pdftotext";

protected:
    static void SetUpTestSuite()
    {
        // When any reader is missing, this returns before folder_ is made or ready_ is set, so no
        // document is converted.
        if (!fs::exists(kSoffice) || !fs::exists(kAbiword) || !fs::exists(kPdftotext))
            return;
        // The process id in the folder name keeps runs of the suite in separate processes from
        // writing into one folder.
        folder_ = fs::temp_directory_path() / ("dvkagent_readers_" + std::to_string(::getpid()));
        fs::create_directories(folder_ / "office");
        using namespace pdf_fixture;

        // Two columns of six 12-point lines whose baselines lie 14 points
        // apart, under a title; each line names its column and row.
        document columns;
        page& two = columns.add_page(612, 792);
        two.text(72, 740, "Title across the page");
        // Baselines fall 14 points per row, from 700 at r = 1 to 630 at r = 6, under the title at
        // 740; both columns share each baseline.
        for (int r = 1; r <= 6; ++r) {
            two.text(72, 714 - 14 * r, "Lefty" + std::to_string(r) + " line of the left column");
            two.text(320, 714 - 14 * r, "Righty" + std::to_string(r) + " line of the right column");
        }
        columns.save(folder_ / "columns.pdf");

        // A contents row: a name and, far right on its baseline, its page.
        document contents;
        // text() returns the page, so the name and its page number share the baseline at 700, with
        // "12" placed at x = 500.
        contents.add_page(612, 792).text(72, 700, "Introduction").text(500, 700, "12");
        contents.save(folder_ / "contents.pdf");

        std::vector<std::string> rtfs;
        for (const char* name : {"columns", "contents"}) {
            const fs::path rtf = folder_ / (std::string(name) + ".rtf");
            const auto r = run_program(DVKAGENT_PATH, {"--src=" + (folder_ / (std::string(name) + ".pdf")).string(),
                                                      "--dest=" + rtf.string(), "--no_graph"},
                                       {{"HOME", folder_.string()}});
            // A failed ASSERT returns from SetUpTestSuite at once, so ready_ stays unset and the
            // later conversions are not run.
            ASSERT_EQ(r.status, 0) << r.out << r.err;
            rtfs.push_back(rtf.string());
            // AbiWord's exit status is not checked; a failed export shows up later as a missing or
            // empty .txt file in the tests.
            run_program(kAbiword, {"--to=txt", "-o", (folder_ / (std::string(name) + ".txt")).string(), rtf.string()},
                        {{"HOME", folder_.string()}});
        }
        // One LibreOffice start for both documents, with a profile of its own.
        office_convert(folder_, "pdf", rtfs);
        ready_ = true;
    }
};

TEST_F(WordReaders, ColumnsReadInOrderAndStandSideBySide)
{
    const std::string text = read_file(folder_ / "columns.txt");
    const auto left_last = text.find("Lefty6");
    const auto right_first = text.find("Righty1");
    ASSERT_NE(left_last, std::string::npos) << text;
    ASSERT_NE(right_first, std::string::npos) << text;
    EXPECT_LT(text.find("Title"), text.find("Lefty1"));
    // Lefty6 appearing before Righty1 means AbiWord reads the whole left column before the right
    // one, not row by row.
    EXPECT_LT(left_last, right_first) << "AbiWord reads the left column first\n" << text;

    const auto words = words_of(folder_ / "office" / "columns.pdf");
    const word_box* left = find_word(words, "Lefty1");
    const word_box* right = find_word(words, "Righty1");
    ASSERT_TRUE(left != nullptr && right != nullptr) << "LibreOffice's page lacks the columns";
    EXPECT_GT(right->x_min, left->x_max + 20) << "the right column stands to the right";
    // y_min is a word's top, so tops within 2 points put both first rows on one line.
    EXPECT_NEAR(right->y_min, left->y_min, 2) << "both columns start at one height";
}

TEST_F(WordReaders, OneParagraphKeepsItsLineSpacing)
{
    const std::string rtf = read_file(folder_ / "columns.rtf");
    // In RTF, \sl-280 sets exact spacing of 280 twips, which is the 14-point gap between the
    // fixture's baselines.
    EXPECT_NE(rtf.find("\\sl-280 "), std::string::npos);
    const auto words = words_of(folder_ / "office" / "columns.pdf");
    for (int r = 1; r < 6; ++r) {
        const word_box* upper = find_word(words, "Lefty" + std::to_string(r));
        const word_box* lower = find_word(words, "Lefty" + std::to_string(r + 1));
        ASSERT_TRUE(upper != nullptr && lower != nullptr) << r;
        // Tops grow down the page, so each lower row's top should sit 14 points below the one
        // above it.
        EXPECT_NEAR(lower->y_min - upper->y_min, 14, 0.5) << "line " << r;
    }
}

TEST_F(WordReaders, ContentsRowHasOneTabStop)
{
    const std::string rtf = read_file(folder_ / "contents.rtf");
    std::size_t stops = 0;
    // Each "\tx" control word sets one tab stop, so the count is the number of stops in the whole
    // document.
    for (auto at = rtf.find("\\tx"); at != std::string::npos; at = rtf.find("\\tx", at + 1))
        ++stops;
    EXPECT_EQ(stops, 1u) << rtf;
    const auto words = words_of(folder_ / "office" / "contents.pdf");
    const word_box* name = find_word(words, "Introduction");
    const word_box* page = find_word(words, "12");
    ASSERT_TRUE(name != nullptr && page != nullptr);
    EXPECT_NEAR(page->y_min, name->y_min, 1) << "one line";
    EXPECT_NEAR(page->x_min, 500, 3) << "at its tab stop\n" << rtf;
    const std::string text = read_file(folder_ / "contents.txt");
    // In AbiWord's text, the row must read as the name, any run of spaces, one tab and then the
    // page number.
    EXPECT_TRUE(std::regex_search(text, std::regex("Introduction *\t12"))) << text;
}

}  // namespace
