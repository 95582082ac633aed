// Frames and text boxes as readers show them: LibreOffice sets each line of
// DVKAGENT's frames and boxes whole (a frame or box too narrow for its text
// in the reader's face wraps it and hides its end), and keeps text boxes
// that end a page of the flowing arrangement on that page; pandoc still
// reads their words. Skipped where a reader is not installed.
#include "pdf_fixture.h"
#include "readers.h"
#include "run_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using test_support::run_program;
using namespace dvk_readers;

namespace {

// The words (blank-separated) of page `page` of a PDF, and the page count
// (pdftotext's text of a page past the last is empty).
std::vector<std::string> page_words(const fs::path& pdf, int page)
{
    const auto r =
        run_program(kPdftotext, {"-raw", "-f", std::to_string(page), "-l", std::to_string(page), pdf.string(), "-"});
    std::istringstream in(r.out);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

bool has_words(const std::vector<std::string>& words, const std::string& text)
{
    std::istringstream in(text);
    for (std::string word; in >> word;)
        if (std::find(words.begin(), words.end(), word) == words.end())
            return false;
    return true;
}

std::string joined(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words)
        text += word + " ";
    return text;
}

// A line of text narrowed to `scale` of its face's width (horizontal
// scaling) or turned by `angle` degrees: a page each.
struct line_case {
    const char* text;
    pdf_fixture::font face;
    double size;
    double scale;
    double angle;
};

const line_case kLines[] = {
    {"Hello world", pdf_fixture::font::helvetica_bold, 36, 1, 90},
    {"Hello world", pdf_fixture::font::helvetica_bold, 36, 1, 270},
    {"Hello world", pdf_fixture::font::helvetica_bold, 36, 0.9, 0},
    {"149", pdf_fixture::font::helvetica, 8, 0.75, 0},
    {"149", pdf_fixture::font::helvetica, 8, 1, 90},
    {"Any", pdf_fixture::font::times_roman, 10, 0.75, 0},
    {"Any", pdf_fixture::font::times_roman, 10, 1, 270},
};

// The pages of the flowing document: what each page's text is.
const char* const kPageTexts[] = {"Upright words alone", "", "Upright words over a picture",
                                  "Plain text of the last page"};

class BoxReaders : public reader_suite<BoxReaders> {
public:
    static constexpr char kReaders[] = "LibreOffice, pandoc or pdftotext";

protected:
    static void SetUpTestSuite()
    {
        if (!fs::exists(kSoffice) || !fs::exists(kPandoc) || !fs::exists(kPdftotext))
            return;
        folder_ = fs::temp_directory_path() / ("dvkagent_box_readers_" + std::to_string(::getpid()));
        fs::create_directories(folder_ / "office");
        using namespace pdf_fixture;

        document lines;
        for (const line_case& c : kLines) {
            page& p = lines.add_page(612, 792);
            const double x = c.angle == 0 ? 72 : 300;
            p.raw_content("q " + std::to_string(c.scale) + " 0 0 1 0 0 cm\n");
            p.text(x / c.scale, c.angle == 270 ? 600 : 300, c.text,
                   {.face = c.face, .size = c.size, .angle_degrees = c.angle});
            p.raw_content("Q\n");
        }
        lines.save(folder_ / "lines.pdf");

        // Text boxes that end their pages (alone, over a picture) and a
        // page of a rectangle alone, before a page of plain text.
        document last_box;
        last_box.add_page(612, 792).text(300, 200, kPageTexts[0], {.angle_degrees = 90});
        last_box.add_page(612, 792).rect({100, 100, 300, 300}, {.fill = blue});
        last_box.add_page(612, 792)
            .text(300, 200, kPageTexts[2], {.angle_degrees = 90})
            .rect({100, 100, 100, 100}, {.fill = red});
        last_box.add_page(612, 792).text(72, 700, kPageTexts[3]);
        last_box.save(folder_ / "last_box.pdf");

        const std::vector<std::pair<std::string, std::vector<std::string>>> runs = {
            {"lines_exact", {"lines.pdf", "--mode=1", "--no_graph"}},
            {"lines_flowing", {"lines.pdf", "--no_graph"}},
            {"last_box", {"last_box.pdf"}},
            {"last_box_text", {"last_box.pdf", "--no_graph"}},
        };
        std::vector<std::string> rtfs;
        for (const auto& [name, options] : runs) {
            const fs::path rtf = folder_ / (name + ".rtf");
            std::vector<std::string> args = {"--src=" + (folder_ / options[0]).string(), "--dest=" + rtf.string()};
            args.insert(args.end(), options.begin() + 1, options.end());
            const auto r = run_program(DVKAGENT_PATH, args, {{"HOME", folder_.string()}});
            ASSERT_EQ(r.status, 0) << r.out << r.err;
            rtfs.push_back(rtf.string());
        }
        office_convert(folder_, "pdf", rtfs);
        ready_ = true;
    }
};

// Each line's words whole on its page: no "Hello" without "world", no "14"
// and "9", no "An" and "y".
TEST_F(BoxReaders, LibreOfficeSetsFramesAndBoxesOnOneLine)
{
    for (const char* name : {"lines_exact", "lines_flowing"}) {
        const fs::path pdf = folder_ / "office" / (std::string(name) + ".pdf");
        ASSERT_TRUE(fs::exists(pdf)) << name;
        for (std::size_t i = 0; i < std::size(kLines); ++i) {
            const line_case& c = kLines[i];
            if (c.angle == 0 && std::string(name) == "lines_flowing")
                continue;  // upright lines flow in paragraphs
            const auto words = page_words(pdf, static_cast<int>(i + 1));
            EXPECT_TRUE(has_words(words, c.text)) << name << " page " << i + 1 << ": " << joined(words);
        }
    }
}

// A page whose last element is a text box (or a page picture) keeps it: the
// document has the PDF's pages, each page's text on it, and pandoc reads
// every page's words.
TEST_F(BoxReaders, TextBoxesThatEndAPageStayOnIt)
{
    for (const char* name : {"last_box", "last_box_text"}) {
        const fs::path pdf = folder_ / "office" / (std::string(name) + ".pdf");
        ASSERT_TRUE(fs::exists(pdf)) << name;
        const auto info = run_program("/usr/bin/pdfinfo", {pdf.string()});
        EXPECT_NE(info.out.find("Pages:           4\n"), std::string::npos) << name << "\n" << info.out;
        for (std::size_t i = 0; i < std::size(kPageTexts); ++i) {
            const auto words = page_words(pdf, static_cast<int>(i + 1));
            EXPECT_EQ(joined(words), kPageTexts[i] + std::string(*kPageTexts[i] != 0 ? " " : ""))
                << name << " page " << i + 1;
        }
        const fs::path rtf = folder_ / (std::string(name) + ".rtf");
        const auto pandoc = run_program(kPandoc, {"-f", "rtf", "-t", "plain", rtf.string()});
        EXPECT_EQ(pandoc.status, 0) << pandoc.err;
        for (const char* text : kPageTexts) {
            EXPECT_NE(pandoc.out.find(text), std::string::npos) << name << ": pandoc lacks " << text;
        }
    }
}

}  // namespace
