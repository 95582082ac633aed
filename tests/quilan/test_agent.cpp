// QLNAGENT end to end on fixture documents: the XML it writes, the element
// names it takes, and its refusals with their streams and status; and the
// failures of its run as the error handler's reporter is told them.
#include "qln_conv.h"

#include "overlap_heads.h"
#include "pdf_fixture.h"
#include "agent_cases.h"
#include "fake_reporter.h"
#include "run_program.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using test_support::run_program;

namespace {

constexpr int kFailureStatus = 255;

const char kUsage[] =
    "QLNAGENT v2.1\n"
    "Usage: QLNAGENT.EXE OPTIONS\n"
    "\n"
    "   --dest=...       path to the destination XML file\n"
    "   --help           display this help message and exit\n"
    "   --pages=...      page numbers and/or pages ranges separated by commas.\n"
    "                    For example: 1,3,5-10\n"
    "   --pswd=...       password for the source PDF document (if any)\n"
    "   --src=...        path to the source PDF document\n"
    "   --tag_cell=...   tag for table's cells (default value is 'cell')\n"
    "   --tag_column=... tag for table's column (default value is 'column')\n"
    "   --tag_line=...   tag for text line (default value is 'line')\n"
    "   --tag_par=...    tag for paragraph (default value is 'par')\n"
    "   --tag_page=...   tag for page (default value is 'page')\n"
    "   --tag_row=...    tag for table's row (default value is 'row')\n"
    "   --tag_table=...  tag for table (default value is 'table')\n"
    "\n"
    "NOTES:\n"
    "  1) Command line parameters that contain spaces should be enclosed in\n"
    "     quotes (for example --dest=\"c:\\my documents\\my report.xml\")\n"
    "  2) It is necessary to specify XML tags only if it differs from default\n"
    "  3) You can avoid any tag specifying it as blank (for example --tag_row=)\n"
    "\n"
    "\n";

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

bool is_ascii(const std::string& text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) > 0x7F)
            return false;
    return true;
}

bool has_xmllint()
{
    return std::system("command -v xmllint >/dev/null 2>&1") == 0;
}

class XmlAgent : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder_ = fs::temp_directory_path() / ("qlnagent_test_" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        using namespace pdf_fixture;
        document three;
        for (int i = 1; i <= 3; ++i) {
            three.add_page(612, 792)
                .text(72, 700, "Page " + std::to_string(i))
                .text(72, 680, "Fish & chips <cheap> caf\xC3\xA9")
                .text(72, 660, "Third line of the page");
        }
        three.save(folder_ / "three.pdf");
        document grid;
        test_support::ruled_grid(grid.add_page(612, 792), 3, 3);
        grid.save(folder_ / "grid.pdf");
        document blank;
        blank.add_page(612, 792);
        blank.save(folder_ / "blank.pdf");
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

    test_support::program_result qlnagent(const std::vector<std::string>& args) const
    {
        return run_program(QLNAGENT_PATH, args, env_);
    }
    static std::string src(const char* name) { return "--src=" + (folder_ / name).string(); }
    std::string dest() const { return "--dest=" + (work_ / "out.xml").string(); }
    std::string output() const { return read_file(work_ / "out.xml"); }

    // Converts and checks what every document must be.
    std::string convert(const std::vector<std::string>& args, std::size_t pages, const std::string& page_tag = "page")
    {
        std::vector<std::string> all = {dest()};
        all.insert(all.end(), args.begin(), args.end());
        const auto r = qlnagent(all);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(r.out + r.err, "");
        const std::string xml = output();
        EXPECT_TRUE(xml.starts_with("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<document>\n")) << xml;
        EXPECT_TRUE(xml.ends_with("\n</document>")) << xml;
        EXPECT_TRUE(is_ascii(xml));
        if (has_xmllint()) {
            EXPECT_EQ(std::system(("xmllint --noout '" + (work_ / "out.xml").string() + "'").c_str()), 0) << xml;
        }
        if (!page_tag.empty()) {
            EXPECT_EQ(count_of(xml, "</" + page_tag + ">"), pages) << xml;
        }
        return xml;
    }

    static inline fs::path folder_;
    fs::path work_;
    test_support::environment env_;
};

TEST_F(XmlAgent, WritesOnePageElementPerConvertedPage)
{
    const std::string xml = convert({src("three.pdf")}, 3);
    for (const char* text : {"Page 1", "Page 2", "Page 3", "Third line of the page"})
        EXPECT_NE(xml.find(text), std::string::npos) << text;
    // Markup characters and letters outside ASCII become references.
    EXPECT_NE(xml.find("Fish &#x26; chips &#x3C;cheap&#x3E; caf&#xE9;"), std::string::npos) << xml;
    EXPECT_LT(xml.find("Page 1"), xml.find("Page 2"));
}

TEST_F(XmlAgent, PageListKeepsItsOrder)
{
    const std::string xml = convert({src("three.pdf"), "--pages=3,1,99"}, 2);
    EXPECT_EQ(xml.find("Page 2"), std::string::npos);
    EXPECT_LT(xml.find("Page 3"), xml.find("Page 1"));
}

TEST_F(XmlAgent, PageWithoutTextHasOnlyItsTags)
{
    EXPECT_EQ(convert({src("blank.pdf")}, 1),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<document>\n<page>\n</page>\n</document>");
}

TEST_F(XmlAgent, CustomTagNamesReplaceTheDefaults)
{
    const std::string xml = convert({src("three.pdf"), "--tag_page=sheet", "--tag_par=para", "--tag_line=ln",
                                     "--tag_table=tab", "--tag_column=col", "--tag_row=r_1", "--tag_cell=c"},
                                    3, "sheet");
    EXPECT_EQ(count_of(xml, "<sheet>"), 3u);
    EXPECT_EQ(xml.find("<page>"), std::string::npos);
    EXPECT_EQ(xml.find("<par>"), std::string::npos);
    EXPECT_NE(xml.find("<para>"), std::string::npos);
    EXPECT_TRUE(xml.find("<ln>\nPage 1\n</ln>") != std::string::npos ||
                xml.find("<r_1>\nPage 1 \n</r_1>") != std::string::npos)
        << xml;
}

TEST_F(XmlAgent, EmptyTagNamesLeaveTheirElementsOut)
{
    const std::string xml = convert({src("three.pdf"), "--tag_par=", "--tag_page=", "--tag_row=", "--tag_line="}, 3, "");
    for (const char* tag : {"<par>", "<page>", "<row>", "<line>", "</par>", "</page>"})
        EXPECT_EQ(xml.find(tag), std::string::npos) << tag;
    EXPECT_NE(xml.find("Page 2"), std::string::npos);
}

// Two heads drawn at one place glyph by glyph, as a report draws its
// running head over another: each keeps its own letters in the document.
TEST_F(XmlAgent, HeadsDrawnAtOnePlaceKeepTheirLetters)
{
    namespace heads = test_support::heads;
    heads::heads_page(heads::placing::text_matrix, false).save(work_ / "heads.pdf");
    const std::string xml = convert({"--src=" + (work_ / "heads.pdf").string()}, 1);
    for (const char* head : {heads::kUnder, heads::kOver})
        EXPECT_EQ(count_of(xml, head), 1u) << head << " in " << xml;
}

// Scripts set with a text rise (Ts), up or down, stay in their words and
// their line: the XML's lines take no word back from another baseline.
TEST_F(XmlAgent, ScriptsSetWithATextRiseStayInTheirWords)
{
    struct script {
        int size;     // points
        double rise;  // points
    };
    const script scripts[] = {{7, -1}, {7, -2}, {7, -2.5}, {7, -3}, {6, -2}, {7, 3}};
    pdf_fixture::document doc;
    auto& p = doc.add_page(612, 792);
    p.text(72, 750, "Formulas");  // makes /F0 Helvetica
    std::string content;
    int y = 700;
    for (const auto& [size, rise] : scripts) {
        const std::string sub = "/F0 " + std::to_string(size) + " Tf " + std::to_string(rise) + " Ts (2) Tj 0 Ts /F0 10 Tf ";
        content += "BT /F0 10 Tf 72 " + std::to_string(y) + " Td (Water is H) Tj " + sub + "(O and CO) Tj " + sub +
                   "( gas) Tj ET\n";
        y -= 30;
    }
    p.raw_content(content);
    doc.save(work_ / "scripts.pdf");
    const std::string xml = convert({"--src=" + (work_ / "scripts.pdf").string()}, 1);
    EXPECT_EQ(count_of(xml, "<line>\nWater is H2O and CO2 gas\n</line>"), std::size(scripts)) << xml;
}

TEST_F(XmlAgent, RuledGridBecomesOneTableOfCells)
{
    const std::string xml = convert({src("grid.pdf")}, 1);
    // One par per row of the table, one line element per cell.
    std::string expected = "<page>\n";
    for (int r = 1; r <= 3; ++r) {
        expected += "<par>\n";
        for (int c = 1; c <= 3; ++c)
            expected += "<line>\nr" + std::to_string(r) + "c" + std::to_string(c) + "\n</line>\n";
        expected += "</par>\n";
    }
    expected += "</page>\n";
    EXPECT_NE(xml.find(expected), std::string::npos) << xml;
}

TEST_F(XmlAgent, DefaultDestinationIsBesideTheSource)
{
    fs::copy_file(folder_ / "three.pdf", work_ / "report.pdf");
    const auto r = qlnagent({"--src=" + (work_ / "report.pdf").string()});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(read_file(work_ / "report.xml").ends_with("</document>"));
}

TEST_F(XmlAgent, DashDestinationWritesPagesToStandardOutput)
{
    const auto r = qlnagent({src("three.pdf"), "--dest=-", "--pages=2"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.starts_with("<page>\n")) << r.out;
    EXPECT_TRUE(r.out.ends_with("</page>\n")) << r.out;
    EXPECT_NE(r.out.find("Page 2"), std::string::npos);
    EXPECT_EQ(r.err, "");
}

TEST_F(XmlAgent, AgentKeepsNoSettings)
{
    const auto r = qlnagent({src("three.pdf"), dest(), "--tag_par=p", "--pswd=secret"});
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(fs::exists(work_ / "config"));
}

// A run that fails, followed in the test process: the run hands its
// failure to the error handler, whose reporter is told the level and the
// message, and the agent's end comes back as a status.
struct run_failure_case {
    const char* name;
    const char* source;       // in the fixture folder
    const char* destination;  // in the test's folder
    const char* password;
    const char* message;
    friend void PrintTo(const run_failure_case& c, std::ostream* os) { *os << c.name; }
};

class XmlRunFailure : public XmlAgent, public testing::WithParamInterface<run_failure_case> {};

TEST_P(XmlRunFailure, ReportedWithLevelAndMessage)
{
    const auto& c = GetParam();
    test_support::fake_reporter reporter;
    quilan_convertor convertor;
    error_handler handler(reporter);
    convertor.source = (folder_ / c.source).string();
    convertor.destination = (work_ / c.destination).string();
    convertor.password = c.password;
    try {
        convertor();
        ADD_FAILURE() << "the run went on after its error";
    } catch (const tk_exit_request& end) {
        EXPECT_EQ(end.status(), kExitFailure);
    }
    ASSERT_EQ(reporter.errors.size(), 1u) << reporter.told();
    EXPECT_EQ(reporter.errors[0].level, 1);
    std::string message = c.message;
    if (const auto at = message.find("{work}"); at != std::string::npos)
        message.replace(at, 6, work_.string());
    EXPECT_EQ(reporter.errors[0].message, message);
    EXPECT_TRUE(reporter.errors[0].can_continue) << "the run lets its caller go on";
    EXPECT_TRUE(reporter.fatal_messages.empty());
    EXPECT_FALSE(fs::exists(work_ / "o.xml"));
}

const char kCannotReadMessage[] =
    "The program cannot read PDF document. It might be corrupted or does not comply with Adobe PDF format.";

INSTANTIATE_TEST_SUITE_P(
    Runs, XmlRunFailure,
    testing::Values(
        run_failure_case{"damaged_document", "garbage.pdf", "o.xml", "", kCannotReadMessage},
        run_failure_case{"empty_document", "zero.pdf", "o.xml", "", kCannotReadMessage},
        run_failure_case{"wrong_password", "locked.pdf", "o.xml", "guess", "Incorrect password"},
        run_failure_case{"destination_cannot_be_created", "three.pdf", "missing/o.xml", "",
                         "Cannot create the destination file. Make sure you have full access to the destination "
                         "directory. {work}/missing/o.xml: No such file or directory"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

using test_support::refusal_case;

class XmlRefusal : public XmlAgent, public testing::WithParamInterface<refusal_case> {};

TEST_P(XmlRefusal, MessageAndStatus)
{
    test_support::expect_refusal(GetParam(), folder_, work_, "xml",
                                 [this](const std::vector<std::string>& args) { return qlnagent(args); });
}

const char kCannotRead[] =
    "Error:\nThe program cannot read PDF document. It might be corrupted or does not comply with Adobe PDF "
    "format.\n";
const char kInvalidTag[] =
    "Error:\nXML tag is not valid. You can use only alphanumeric symbols  (A-Z, a-z, 0-9) and underscore (_) to "
    "compose XML tags.\n";

INSTANTIATE_TEST_SUITE_P(
    BadInput, XmlRefusal,
    testing::Values(
        refusal_case{"no_arguments", {}, "", kUsage},
        refusal_case{"help_after_options", {"--src={folder}/three.pdf", "--helpme"}, "", kUsage},
        refusal_case{"unknown_option", {"--src={folder}/three.pdf", "--verbose"}, "", kUsage},
        refusal_case{"twelve_options",
                     {"--src={folder}/three.pdf", "--dest={work}/o.xml", "--pswd=", "--pages=1", "--tag_cell=a",
                      "--tag_column=b", "--tag_line=c", "--tag_par=d", "--tag_page=e", "--tag_row=f", "--tag_table=g",
                      "--pages=1"},
                     "",
                     kUsage},
        refusal_case{"no_source", {"--dest={work}/o.xml"}, "", "You should specify source file\n"},
        refusal_case{"missing_source",
                     {"--src={work}/missing.pdf"},
                     "",
                     "Source file does not exist.\nPlease verify the correct file name was given.\n"},
        refusal_case{"invalid_page_range", {"--src={folder}/three.pdf", "--pages=3-1"}, "Error:\nInvalid page range\n",
                     ""},
        refusal_case{"hyphen_in_tag", {"--tag_par=a-b", "--src={work}/missing.pdf"}, kInvalidTag, ""},
        refusal_case{"blank_in_tag", {"--src={folder}/three.pdf", "--tag_page=a b"}, kInvalidTag, ""},
        refusal_case{"accent_in_tag", {"--src={folder}/three.pdf", "--tag_row=caf\xC3\xA9"}, kInvalidTag, ""},
        refusal_case{"digit_first_in_tag", {"--src={folder}/three.pdf", "--tag_line=1st"}, kInvalidTag, ""},
        refusal_case{"empty_file", {"--src={folder}/zero.pdf", "--dest={work}/o.xml"}, kCannotRead, ""},
        refusal_case{"malformed_file", {"--src={folder}/garbage.pdf", "--dest={work}/o.xml"}, kCannotRead, ""},
        refusal_case{"wrong_password",
                     {"--src={folder}/locked.pdf", "--dest={work}/o.xml", "--pswd=guess"},
                     "Error:\nIncorrect password\n",
                     ""},
        refusal_case{"missing_destination_folder",
                     {"--src={folder}/three.pdf", "--dest={work}/missing/o.xml"},
                     "Error:\nDestination path does not exist. Please verify the correct path was given. "
                     "{work}/missing: No such file or directory\n",
                     ""},
        refusal_case{"read_only_destination",
                     {"--src={folder}/three.pdf", "--dest={work}/readonly.xml"},
                     "Error:\nDestination name specifies an existing read-only file. {work}/readonly.xml: "
                     "Permission denied\n",
                     ""},
        refusal_case{"destination_is_a_folder",
                     {"--src={folder}/three.pdf", "--dest={work}"},
                     "Error:\nDestination name should specify a file, not folder. {work}: Is a directory\n",
                     ""}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
