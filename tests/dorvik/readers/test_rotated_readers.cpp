// Rotated text as readers show it: DVKAGENT's text boxes of small fixture
// pages given to LibreOffice (as PDF, read back with pdftotext), pandoc and
// AbiWord (as text). Skipped where a reader is not installed.
#include "pdf_fixture.h"
#include "readers.h"
#include "run_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using test_support::run_program;
using namespace dvk_readers;

namespace {

// The text's words, blank-separated.
std::vector<std::string> words_in(const std::string& text)
{
    std::istringstream in(text);
    return {std::istream_iterator<std::string>(in), {}};
}

// The words of `expected` that `text` lacks (counted with repeats).
std::vector<std::string> missing(const std::vector<std::string>& expected, std::vector<std::string> words)
{
    std::vector<std::string> lacking;
    for (const std::string& word : expected) {
        const auto found = std::find(words.begin(), words.end(), word);
        if (found == words.end())
            lacking.push_back(word);
        else
            words.erase(found);
    }
    return lacking;
}

struct rotated_document {
    const char* name;
    std::vector<std::string> words;  // every word of the page, in reading order
    bool ordered;                    // AbiWord and pandoc read the words in that order
};

const rotated_document kDocuments[] = {
    {"three", {"Alpha", "box", "words", "Beta", "box", "words", "Gamma", "box", "words", "Closing", "paragraph"}, true},
    {"hello", {"Upright", "line", "Hello", "world"}, false},
    {"table",
     {"Region", "Sales", "Change", "North1", "1138", "1239", "North2", "1175", "1276", "North3", "1212", "1313"},
     true},
};

class RotatedReaders : public reader_suite<RotatedReaders> {
public:
    static constexpr char kReaders[] = "LibreOffice, AbiWord, pandoc or pdftotext";

protected:
    static void SetUpTestSuite()
    {
        if (!fs::exists(kSoffice) || !fs::exists(kAbiword) || !fs::exists(kPandoc) || !fs::exists(kPdftotext))
            return;
        folder_ = fs::temp_directory_path() / ("dvkagent_rotated_" + std::to_string(::getpid()));
        fs::create_directories(folder_ / "office");
        using namespace pdf_fixture;

        // Three upright lines far apart, then a paragraph.
        document three;
        three.add_page(612, 792)
            .text(100, 300, "Alpha box words", {.angle_degrees = 90})
            .text(250, 300, "Beta box words", {.angle_degrees = 90})
            .text(400, 300, "Gamma box words", {.angle_degrees = 90})
            .text(72, 100, "Closing paragraph");
        three.save(folder_ / "three.pdf");

        // Large bold words turned a quarter, under an upright line.
        document hello;
        hello.add_page(612, 792)
            .text(72, 740, "Upright line")
            .text(200, 200, "Hello world", {.face = font::helvetica_bold, .size = 36, .angle_degrees = 90});
        hello.save(folder_ / "hello.pdf");

        // A table turned a quarter clockwise (read down the page): four
        // rows of three cells, every cell a block of its own.
        document table;
        page& cells = table.add_page(612, 792);
        const char* const rows[4][3] = {{"Region", "Sales", "Change"},
                                        {"North1", "1138", "1239"},
                                        {"North2", "1175", "1276"},
                                        {"North3", "1212", "1313"}};
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c)
                cells.text(450 - 20 * r, 650 - 130 * c, rows[r][c], {.angle_degrees = -90});
        table.save(folder_ / "table.pdf");

        std::vector<std::string> rtfs;
        for (const rotated_document& d : kDocuments) {
            for (const char* mode : {"flowing", "exact"}) {
                const std::string stem = std::string(d.name) + "-" + mode;
                const fs::path rtf = folder_ / (stem + ".rtf");
                std::vector<std::string> args = {"--src=" + (folder_ / (std::string(d.name) + ".pdf")).string(),
                                                 "--dest=" + rtf.string(), "--no_graph"};
                if (std::string(mode) == "exact")
                    args.push_back("--mode=1");
                const auto r = run_program(DVKAGENT_PATH, args, {{"HOME", folder_.string()}});
                ASSERT_EQ(r.status, 0) << r.out << r.err;
                rtfs.push_back(rtf.string());
                run_program(kAbiword, {"--to=txt", "-o", (folder_ / (stem + ".abw.txt")).string(), rtf.string()},
                            {{"HOME", folder_.string()}});
                run_program(kPandoc, {"-f", "rtf", "-t", "plain", "--wrap=none", "-o",
                                      (folder_ / (stem + ".pandoc.txt")).string(), rtf.string()});
            }
        }
        office_convert(folder_, "pdf", rtfs);
        ready_ = true;
    }

    static std::string office_text(const std::string& stem)
    {
        return run_program(kPdftotext, {(folder_ / "office" / (stem + ".pdf")).string(), "-"}).out;
    }
};

// Every word of every page in each reader, in both arrangements; AbiWord
// and pandoc (which read the boxes' text after the shapes) in reading
// order in the flowing arrangement. AbiWord loses the rest of a document after the second shape
// whose text it reads.
TEST_F(RotatedReaders, EveryReaderReadsEveryWord)
{
    for (const rotated_document& d : kDocuments) {
        for (const char* mode : {"flowing", "exact"}) {
            const std::string stem = std::string(d.name) + "-" + mode;
            const std::string abiword = read_file(folder_ / (stem + ".abw.txt"));
            const std::string pandoc = read_file(folder_ / (stem + ".pandoc.txt"));
            const std::string office = office_text(stem);
            EXPECT_EQ(missing(d.words, words_in(abiword)), std::vector<std::string>{}) << stem << " AbiWord\n"
                                                                                        << abiword;
            EXPECT_EQ(missing(d.words, words_in(pandoc)), std::vector<std::string>{}) << stem << " pandoc\n" << pandoc;
            EXPECT_EQ(missing(d.words, words_in(office)), std::vector<std::string>{}) << stem << " LibreOffice\n"
                                                                                       << office;
            // The exact arrangement writes the page's flows in the layout's
            // order; the flowing one the regions in reading order.
            if (!d.ordered || std::string(mode) == "exact")
                continue;
            for (const std::string& text : {abiword, pandoc}) {
                std::vector<std::string> seen;
                for (const std::string& word : words_in(text))
                    if (std::find(d.words.begin(), d.words.end(), word) != d.words.end())
                        seen.push_back(word);
                EXPECT_EQ(seen, d.words) << stem << "\n" << text;
            }
        }
    }
}

// LibreOffice draws the boxes' text turned: each word taller than wide.
TEST_F(RotatedReaders, LibreOfficeShowsTheTextTurned)
{
    for (const rotated_document& d : kDocuments) {
        const std::string stem = std::string(d.name) + "-flowing";
        const auto r = run_program(kPdftotext, {"-bbox", (folder_ / "office" / (stem + ".pdf")).string(), "-"});
        const std::regex word(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
        int turned = 0;
        for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), word); it != std::sregex_iterator(); ++it) {
            const double wide = std::stod((*it)[3]) - std::stod((*it)[1]);
            const double high = std::stod((*it)[4]) - std::stod((*it)[2]);
            if (high > wide && (*it)[5].length() >= 3)
                ++turned;
        }
        EXPECT_GT(turned, 0) << stem << "\n" << r.out;
    }
}

}  // namespace
