// Raised markers and ordinals as pandoc reads them: DVKAGENT's flowing
// documents of prose with scripts on a page the PDF turns (/Rotate 0, 90,
// 180, 270), its text upright or upside down as shown, given to pandoc
// (as plain text, where a superscript reads "^(...)" and a subscript
// "_(...)"). Skipped where pandoc is not installed.
#include "pdf_fixture.h"
#include "readers.h"
#include "run_program.h"
#include "script_pages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <unistd.h>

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

}  // namespace
