// Raised markers and ordinals as pandoc reads them: DVKAGENT's flowing
// documents of prose with scripts on a page the PDF turns (/Rotate 0, 90,
// 180, 270), its text upright or upside down as shown, and both
// arrangements of the page twin of ordinals raised by less than the tops
// of their sizes lie apart, given to pandoc (as plain text, where a
// superscript reads "^(...)" and a subscript "_(...)"). Skipped where
// pandoc is not installed (the twin's test also where the page twins are
// not beside the checkout).
#include "pdf_fixture.h"
#include "readers.h"
#include "run_program.h"
#include "script_pages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <regex>
#include <string>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;
using test_support::run_program;
using namespace dvk_readers;

namespace {

class ScriptReaders : public reader_suite<ScriptReaders> {
public:
    static constexpr char kReaders[] = "pandoc";

protected:
    static void SetUpTestSuite()
    {
        if (!fs::exists(kPandoc))
            return;
        folder_ = fs::temp_directory_path() / ("dvkagent_scripts_" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        ready_ = true;
    }

    // pandoc's text of the flowing document of the pages, lines unwrapped.
    static std::string pandoc_text(int rotate, bool upsideDown)
    {
        pdf_fixture::document doc;
        script_pages::add_pages(doc, rotate, upsideDown);
        const std::string stem = "scripts_" + std::to_string(rotate) + (upsideDown ? "_down" : "_up");
        const fs::path pdf = folder_ / (stem + ".pdf");
        const fs::path rtf = folder_ / (stem + ".doc");
        doc.save(pdf);
        const auto r = run_program(DVKAGENT_PATH, {"--src=" + pdf.string(), "--dest=" + rtf.string(), "--no_graph"},
                                   {{"HOME", folder_.string()}});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        return run_program(kPandoc, {"-f", "rtf", "-t", "plain", "--wrap=none", rtf.string()}).out;
    }
};

// Every script is a superscript with the blank after it outside it, so the
// words stay apart; none is a subscript.
TEST_F(ScriptReaders, PandocReadsEveryScriptRaisedAndItsWordsApart)
{
    for (const int rotate : {0, 90, 180, 270}) {
        for (const bool upsideDown : {false, true}) {
            const std::string text = pandoc_text(rotate, upsideDown);
            SCOPED_TRACE("rotate " + std::to_string(rotate) + (upsideDown ? ", upside down" : ", upright"));
            EXPECT_EQ(text.find("_("), std::string::npos) << text;
            EXPECT_NE(text.find("Nextcloud,^([12][13]) and"), std::string::npos) << text;
            EXPECT_NE(text.find("example.org^([21]) for"), std::string::npos) << text;
            // The marker the layout set apart from its link's word (on a
            // page of its own) is raised too.
            EXPECT_NE(text.find("^([21]) for the details of it."), std::string::npos) << text;
            // The ordinal ends a line whose paragraph goes on with a word
            // ("grades" where the page reads upright).
            EXPECT_TRUE(std::regex_search(text, std::regex(R"(3\^\(rd\) [A-Za-z])"))) << text;
            if (!upsideDown) {
                EXPECT_NE(text.find("3^(rd) grades"), std::string::npos) << text;
            }
        }
    }
}

std::size_t matches(const std::string& text, const std::regex& pattern)
{
    return static_cast<std::size_t>(
        std::distance(std::sregex_iterator(text.begin(), text.end(), pattern), std::sregex_iterator()));
}

// The twin's three pages of four ordinals ("3rd", "18th", "1st", "2nd"),
// each a smaller run raised by less than its neighbour's top lies above
// its own: upright, on a page the PDF turns, and raised by a text rise
// (Ts) instead of a new text matrix. Every ordinal is raised by the
// distance of the baselines in both arrangements, none lowered, and
// pandoc reads each as a superscript.
TEST_F(ScriptReaders, OrdinalsRaisedLessThanTheirTopsApartAreRaisedInBothArrangements)
{
    const fs::path twin = fs::path(TESSALY_PAGE_TWINS_DIR) / "raised-small.pdf";
    if (!fs::exists(twin))
        GTEST_SKIP() << "page twin not found: " << twin;
    for (const char* mode : {"--mode=2", "--mode=1"}) {
        SCOPED_TRACE(mode);
        const fs::path rtf = folder_ / (std::string("raised-small") + (mode[7] == '1' ? "_exact" : "_flowing") + ".doc");
        const auto r = run_program(DVKAGENT_PATH, {"--src=" + twin.string(), "--dest=" + rtf.string(), mode, "--no_graph"},
                                   {{"HOME", folder_.string()}});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const std::string written = read_file(rtf);
        EXPECT_EQ(written.find("\\dn"), std::string::npos) << written;
        // Raised by the baselines' distance in half points: 2 points over
        // 10-point text, 1.98 over 7.98, 2.5 over 12 and 1.6 over 9.
        const std::pair<const char*, int> ordinals[] = {{"rd", 4}, {"th", 3}, {"st", 5}, {"nd", 3}};
        for (const auto& [ordinal, halfPoints] : ordinals)
            EXPECT_EQ(matches(written, std::regex("\\\\up" + std::to_string(halfPoints) + " (\\\\[a-z]+-?[0-9]* )*" +
                                                  ordinal)),
                      3u)
                << ordinal << "\n" << written;
        const std::string text =
            run_program(kPandoc, {"-f", "rtf", "-t", "plain", "--wrap=none", rtf.string()}).out;
        EXPECT_EQ(text.find("_("), std::string::npos) << text;
        EXPECT_EQ(matches(text, std::regex(R"((3\^\(rd\)|18\^\(th\)|1\^\(st\)|2\^\(nd\)) [A-Z][a-z]+ 201[45])")), 12u)
            << text;
    }
}

}  // namespace
