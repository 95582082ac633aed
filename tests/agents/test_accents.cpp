// Every layout product on words whose accents are drawn as glyphs of their
// own (accent_fixtures.h): the XML, workbook, RTF and HTML agents each
// give the words composed and whole, in every order the accent and its
// letter come in, while spacing accents over no letter stay as drawn.
#include "accent_fixtures.h"
#include "book_file.h"
#include "folder_files.h"
#include "pdf_fixture.h"
#include "run_program.h"
#include "utf8.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Tokens of the written text longer than this are no words (a picture's
// data) and are left out of failure messages.
constexpr std::size_t kShownTokenSize = 40;

using test_support::append_utf8;

// Latin-1 bytes (the cases' letters are all below 0x100) as UTF-8.
std::string latin1_to_utf8(const std::string& bytes)
{
    std::string out;
    for (char c : bytes)
        append_utf8(out, static_cast<unsigned char>(c));
    return out;
}

// Markup's text: tags become blanks, character references their
// characters (UTF-8).
std::string markup_text(const std::string& markup)
{
    std::string out;
    for (std::size_t i = 0; i < markup.size();) {
        if (markup[i] == '<') {
            const std::size_t end = markup.find('>', i);
            out += ' ';
            i = end == std::string::npos ? markup.size() : end + 1;
        } else if (markup[i] == '&') {
            const std::size_t end = markup.find(';', i);
            const std::string name = markup.substr(i + 1, end - i - 1);
            if (name.size() > 1 && name[0] == '#')
                append_utf8(out, static_cast<std::uint32_t>(name[1] == 'x' || name[1] == 'X'
                                                                ? std::strtoul(name.c_str() + 2, nullptr, 16)
                                                                : std::strtoul(name.c_str() + 1, nullptr, 10)));
            else
                out += name == "amp" ? "&" : name == "lt" ? "<" : name == "gt" ? ">" : " ";
            i = end == std::string::npos ? markup.size() : end + 1;
        } else {
            out += markup[i++];
        }
    }
    return out;
}

// The group opening at `at` holds no text of the page: the font and
// colour tables, the document's information and the destinations a reader
// may skip ("{\*").
bool skipped_group(const std::string& rtf, std::size_t at)
{
    for (const char* start : {"{\\fonttbl", "{\\colortbl", "{\\info", "{\\stylesheet", "{\\*"})
        if (rtf.compare(at, std::strlen(start), start) == 0)
            return true;
    return false;
}

// Just past the group opening at `at` (escaped braces are no braces).
std::size_t group_end(const std::string& rtf, std::size_t at)
{
    int depth = 0;
    for (std::size_t i = at; i < rtf.size(); ++i) {
        if (rtf[i] == '\\')
            ++i;
        else if (rtf[i] == '{')
            ++depth;
        else if (rtf[i] == '}' && --depth == 0)
            return i + 1;
    }
    return rtf.size();
}

// An RTF document's text: \'hh as its Windows-1252 (here Latin-1)
// character, \uN as its character with the one fallback character after it
// skipped, the tables and skippable destinations left out, the breaks (paragraph, line, tab, cell, row, section, page) as
// blanks; other control words (formatting) and group braces are nothing.
std::string rtf_text(const std::string& rtf)
{
    std::string bytes;
    std::string out;
    auto flush = [&] {
        out += latin1_to_utf8(bytes);
        bytes.clear();
    };
    for (std::size_t i = 0; i < rtf.size();) {
        const char c = rtf[i];
        if (c == '{' && skipped_group(rtf, i)) {
            i = group_end(rtf, i);
            continue;
        }
        if (c == '{' || c == '}' || c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        if (c != '\\') {
            bytes += c;
            ++i;
            continue;
        }
        if (i + 3 < rtf.size() && rtf[i + 1] == '\'') {
            bytes += static_cast<char>(std::strtoul(rtf.substr(i + 2, 2).c_str(), nullptr, 16));
            i += 4;
            continue;
        }
        std::size_t j = i + 1;
        while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[j])))
            ++j;
        const std::string word = rtf.substr(i + 1, j - i - 1);
        std::size_t k = j;
        if (k < rtf.size() && (rtf[k] == '-' || std::isdigit(static_cast<unsigned char>(rtf[k])))) {
            ++k;
            while (k < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[k])))
                ++k;
        }
        const std::string number = rtf.substr(j, k - j);
        if (k < rtf.size() && rtf[k] == ' ')
            ++k;
        if (word == "u" && !number.empty()) {
            flush();
            long code = std::strtol(number.c_str(), nullptr, 10);
            append_utf8(out, static_cast<std::uint32_t>(code < 0 ? code + 65536 : code));
            // The fallback: \'hh or one character.
            k += k + 1 < rtf.size() && rtf[k] == '\\' && rtf[k + 1] == '\'' ? 4 : 1;
        } else if (word.empty() && j < rtf.size()) {
            bytes += rtf[j];  // an escaped character: \\ \{ \}
            k = j + 1;
        } else if (word == "par" || word == "line" || word == "tab" || word == "cell" || word == "row" ||
                   word == "sect" || word == "page") {
            bytes += ' ';
        }
        i = k;
    }
    flush();
    return out;
}

std::vector<std::string> tokens_of(const std::string& text)
{
    std::vector<std::string> tokens;
    std::istringstream in(text);
    for (std::string token; in >> token;)
        tokens.push_back(token);
    return tokens;
}

struct accent_agent {
    const char* name;
    const char* program;
    const char* destination;
    std::vector<std::string> options;  // beyond --src= and --dest=
    // The text the agent wrote, as UTF-8.
    std::string (*text)(const fs::path& destination);
    bool inCodePage = false;  // writes Windows-1252 text only
    friend void PrintTo(const accent_agent& a, std::ostream* os) { *os << a.name; }
};

std::string xml_text(const fs::path& destination)
{
    return markup_text(agent_tests::read_file(destination));
}

std::string book_text(const fs::path& destination)
{
    std::string text;
    for (const vnltest::read_sheet& sheet : vnltest::read_book(destination.string()))
        text += latin1_to_utf8(sheet.all_text()) + "\n";
    return text;
}

std::string rtf_file_text(const fs::path& destination)
{
    return rtf_text(agent_tests::read_file(destination));
}

std::string html_text(const fs::path& destination)
{
    return markup_text(agent_tests::read_file(destination / "page_001.html"));
}

const accent_agent kAccentAgents[] = {
    {"QLNAGENT", QLNAGENT_PATH, "doc.xml", {}, xml_text},
    {"VNLAGENT", VNLAGENT_PATH, "book.xls", {}, book_text, true},
    {"DVKAGENT", DVKAGENT_PATH, "doc.rtf", {"--no_graph"}, rtf_file_text},
    {"SLKAGENT", SLKAGENT_PATH, "html", {}, html_text},
};

class AccentsDrawnApart : public testing::TestWithParam<accent_agent> {
protected:
    static void SetUpTestSuite()
    {
        folder_ = fs::temp_directory_path() / ("agent_accents_" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        pdf_fixture::document doc;
        words_ = test_support::accent_page(doc);
        doc.save(folder_ / "accents.pdf");
        pdf_fixture::document again;
        codePageWords_ = test_support::accent_page(again, true);
    }
    static void TearDownTestSuite() { fs::remove_all(folder_); }

    static inline fs::path folder_;
    static inline std::vector<std::string> words_;
    static inline std::vector<std::string> codePageWords_;
};

// Each word comes out whole and composed, the loose accents as drawn, in
// page order; no spacing diaeresis or acute is left over anywhere.
TEST_P(AccentsDrawnApart, ComeOutComposedInTheirWords)
{
    const accent_agent& agent = GetParam();
    const fs::path work = folder_ / agent.name;
    fs::create_directories(work);
    const fs::path destination = work / agent.destination;
    test_support::run_options options;
    options.variables = {{"HOME", work.string()}, {"XDG_CONFIG_HOME", (work / "config").string()}};
    std::vector<std::string> args = {"--src=" + (folder_ / "accents.pdf").string(), "--dest=" + destination.string()};
    args.insert(args.end(), agent.options.begin(), agent.options.end());
    const auto r = test_support::run_program(agent.program, args, options);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string text = agent.text(destination);
    const std::vector<std::string> tokens = tokens_of(text);

    // The page's words in their order, each a token of its own.
    std::string missing;
    auto at = tokens.begin();
    for (const std::string& word : agent.inCodePage ? codePageWords_ : words_) {
        const auto found = std::find(at, tokens.end(), word);
        if (found == tokens.end())
            missing += " " + word;
        else
            at = found + 1;
    }
    bool leftover = false;
    for (const char* accent : {"\u00A8", "\u00B4", "\u0308", "\u0301"})
        leftover = leftover || text.find(accent) != std::string::npos;
    if (!missing.empty() || leftover) {
        std::string shown;  // the words, without the long runs of a picture's data
        for (const std::string& token : tokens)
            if (token.size() < kShownTokenSize)
                shown += " " + token;
        ADD_FAILURE() << "missing:" << missing << (leftover ? "\nand an accent left over" : "") << "\nin:" << shown;
    }
}

INSTANTIATE_TEST_SUITE_P(Agents, AccentsDrawnApart, testing::ValuesIn(kAccentAgents),
                         [](const testing::TestParamInfo<accent_agent>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
