// The PDF agents' frame in the test process: the order of the checks
// before a run, the default destination, the agent's hooks, what the
// convertor is given, and the destination folders of the folder agents.
#include "pdf_agnt.h"
#include "pdf_doc.h"

#include "fake_reporter.h"
#include "pdf_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

using pdfr::convertor_pages;
using pdfr::pdf_agent;
using pdfr::pdf_agent_files;
using pdfr::pdf_agent_make_folder;
using pdfr::pdf_remove_created_folders;
using pdfr::pdf_global_params;
using pdfr::pdf_run_agent;

namespace fs = std::filesystem;
using test_support::fake_reporter;

namespace {

// Stands for a product convertor: keeps what the frame gives it.
struct recording_convertor {
    // The frame fills these three before the run; the test compares them with the case's run
    // triple, but only when runs is 1.
    std::string source;
    std::string destination;
    std::string password;
    // Counts calls of operator(); outcome() reports succeeded after at least one call and none
    // before.
    int runs = 0;
    void operator()() { ++runs; }
    pdfr::run_outcome outcome() const { return runs > 0 ? pdfr::run_outcome::succeeded : pdfr::run_outcome::none; }
    // Returns pages_ by reference, so the frame works on this convertor's own page set.
    convertor_pages& pages() { return pages_; }
    pdf_global_params params;  // the library's, as every convertor has them
    convertor_pages pages_{"recording_convertor"};
};

// The usage case expects exactly "fatal: " followed by this text, including its final newline.
const char kUsage[] = "TESTAGENT\n";
// garbage.pdf is expected to fail with this text as a level-1 error, before the destination hook
// runs.
const char kCannotRead[] =
    "The program cannot read PDF document. It might be corrupted or does not comply with Adobe PDF format.";

// expand() resolves "{folder}" in args and hooks and in the first two run entries, but not in
// run[2], the password. told lists errors before fatal messages, which is the order the test
// builds it in.
struct frame_case {
    const char* name;
    std::vector<std::string> args = {};  // {folder}: the fixtures
    // wrong_password_as_fatal sets as_fatal, and "Incorrect password" then comes as a fatal
    // message rather than a level-1 error.
    tk_agent_exceptions exceptions = tk_agent_exceptions::by_level;
    int status = 0;
    std::vector<std::string> told = {};  // "fatal: ..." and "error <level>: ..."
    std::vector<std::string> hooks = {};
    // Source, destination and password the run was given; empty when it
    // did not run.
    std::vector<std::string> run = {};
    // A failing case is printed by its name only.
    friend void PrintTo(const frame_case& c, std::ostream* os) { *os << c.name; }
};

class PdfAgentFrame : public testing::TestWithParam<frame_case> {
protected:
    // One folder per process, named with its pid, is shared by every case. It holds a one-page
    // document, a document locked with a user and an owner password, and 4000 bytes of garbage
    // named as a PDF.
    static void SetUpTestSuite()
    {
        folder_ = fs::temp_directory_path() / ("agent_frame_" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        using namespace pdf_fixture;
        document one;
        one.add_page(612, 792).text(72, 700, "Page 1");
        one.save(folder_ / "one.pdf");
        document locked;
        locked.add_page(612, 792).text(72, 700, "Secret");
        locked.encrypt("user-secret", "owner-secret");
        locked.save(folder_ / "locked.pdf");
        write_file(folder_ / "garbage.pdf", damage::garbage(4000));
    }
    static void TearDownTestSuite() { fs::remove_all(folder_); }

    // Each "{folder}" (8 characters) becomes the suite folder, so "--src={folder}/one.pdf" becomes
    // "--src=<tmp>/agent_frame_<pid>/one.pdf". The search restarts at the start after every
    // replacement.
    static std::string expand(std::string text)
    {
        for (auto at = text.find("{folder}"); at != std::string::npos; at = text.find("{folder}"))
            text.replace(at, 8, folder_.string());
        return text;
    }

    // An agent with a default destination and hooks that log their calls.
    pdf_agent agent(pdf_agent_files& files, tk_agent_exceptions exceptions)
    {
        // The options store straight into files, so the same files object must go both here and to
        // pdf_run_agent. An argument matching none of them, such as "--free", is expected to end
        // in the usage message.
        pdf_agent a;
        a.command_line.usage = kUsage;
        a.command_line.max_arguments = 4;
        a.command_line.options = {{0, "--dest=", tk_store_value(files.destination)},
                                  {1, "--pswd=", tk_store_value(files.password)},
                                  {2, "--src=", tk_store_value(files.source)}};
        // With no --dest=, the destination is the source with this extension in place of its own:
        // one.pdf gives one.out.
        a.checks.default_extension = ".out";
        // The hooks log into hooks_, which shows their order. "before lookup" comes first, and
        // "check <destination>" comes only once the source has been found and opened.
        a.checks.before_source_lookup = [this](const pdf_agent_files&) { hooks_.push_back("before lookup"); };
        a.checks.check_destination = [this](const pdf_agent_files& f) { hooks_.push_back("check " + f.destination); };
        a.exceptions = exceptions;
        return a;
    }

    static inline fs::path folder_;
    std::vector<std::string> hooks_;
};

TEST_P(PdfAgentFrame, ChecksInOrderThenTheRun)
{
    const frame_case& c = GetParam();
    // argv[0] is the program name. Pointers are taken only after args is complete, because growing
    // args could move its strings and leave earlier c_str() pointers dangling.
    std::vector<std::string> args = {"TESTAGENT"};
    for (const std::string& a : c.args)
        args.push_back(expand(a));
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());

    recording_convertor convertor;
    pdf_agent_files files;
    fake_reporter reporter;
    // agent(files, ...) ties the option parsing to the files object given in the same call.
    const int status = pdf_run_agent(static_cast<int>(argv.size()), argv.data(), agent(files, c.exceptions), files,
                                     convertor, reporter);

    EXPECT_EQ(status, c.status);
    std::vector<std::string> told;
    // Every reported error must be one the run cannot continue past.
    for (const auto& e : reporter.errors) {
        told.push_back("error " + std::to_string(e.level) + ": " + e.message);
        EXPECT_FALSE(e.can_continue);
    }
    for (const auto& m : reporter.fatal_messages)
        told.push_back("fatal: " + m);
    EXPECT_EQ(told, c.told);
    std::vector<std::string> expected_hooks;
    for (const std::string& h : c.hooks)
        expected_hooks.push_back(expand(h));
    EXPECT_EQ(hooks_, expected_hooks);
    // An empty run entry means the convertor must never have been called.
    if (c.run.empty()) {
        EXPECT_EQ(convertor.runs, 0);
    } else {
        EXPECT_EQ(convertor.runs, 1);
        EXPECT_EQ((std::vector<std::string>{convertor.source, convertor.destination, convertor.password}),
                  (std::vector<std::string>{expand(c.run[0]), expand(c.run[1]), c.run[2]}));
    }
}

// Runs that succeed call both hooks in order. Usage and missing-source failures come before any
// hook. A missing source, a folder as source, a damaged document and a wrong or empty password
// come after the early hook only, so the destination is checked after the document opens. An empty
// --pswd= counts as no password, and the locked document then fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, PdfAgentFrame,
    testing::Values(
        frame_case{.name = "default_destination_beside_the_source",
                   .args = {"--src={folder}/one.pdf"},
                   .hooks = {"before lookup", "check {folder}/one.out"},
                   .run = {"{folder}/one.pdf", "{folder}/one.out", ""}},
        frame_case{.name = "given_destination_is_kept",
                   .args = {"--src={folder}/one.pdf", "--dest=elsewhere.txt", "--pswd=x"},
                   .hooks = {"before lookup", "check elsewhere.txt"},
                   .run = {"{folder}/one.pdf", "elsewhere.txt", "x"}},
        frame_case{.name = "user_password_opens",
                   .args = {"--src={folder}/locked.pdf", "--dest=o", "--pswd=user-secret"},
                   .hooks = {"before lookup", "check o"},
                   .run = {"{folder}/locked.pdf", "o", "user-secret"}},
        frame_case{.name = "usage_before_any_check",
                   .args = {"--dest=o", "--free"},
                   .status = kExitFailure,
                   .told = {std::string("fatal: ") + kUsage}},
        frame_case{.name = "no_source_before_the_hooks",
                   .args = {"--dest=o"},
                   .status = kExitFailure,
                   .told = {"fatal: You should specify source file"}},
        frame_case{.name = "missing_source_after_the_early_hook",
                   .args = {"--src={folder}/missing.pdf"},
                   .status = kExitFailure,
                   .told = {"fatal: Source file does not exist.\nPlease verify the correct file name was given."},
                   .hooks = {"before lookup"}},
        frame_case{.name = "folder_as_source",
                   .args = {"--src={folder}"},
                   .status = kExitFailure,
                   .told = {"fatal: Source file does not exist.\nPlease verify the correct file name was given."},
                   .hooks = {"before lookup"}},
        frame_case{.name = "damaged_document_before_the_destination",
                   .args = {"--src={folder}/garbage.pdf"},
                   .status = kExitFailure,
                   .told = {std::string("error 1: ") + kCannotRead},
                   .hooks = {"before lookup"}},
        frame_case{.name = "empty_password_is_none",
                   .args = {"--src={folder}/locked.pdf", "--pswd="},
                   .status = kExitFailure,
                   .told = {"error 1: Incorrect password"},
                   .hooks = {"before lookup"}},
        frame_case{.name = "wrong_password_as_fatal",
                   .args = {"--src={folder}/locked.pdf", "--pswd=guess"},
                   .exceptions = tk_agent_exceptions::as_fatal,
                   .status = kExitFailure,
                   .told = {"fatal: Incorrect password"},
                   .hooks = {"before lookup"}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The work folder is emptied before each test, so leftovers from an earlier process with the same
// pid cannot interfere. a_file is a regular file used as an obstacle.
class DestinationFolder : public testing::Test {
protected:
    void SetUp() override
    {
        work_ = fs::temp_directory_path() / ("agent_folder_" + std::to_string(::getpid()));
        fs::remove_all(work_);
        fs::create_directories(work_);
        pdf_fixture::write_file(work_ / "a_file", "not a folder");
    }
    void TearDown() override { fs::remove_all(work_); }
    fs::path work_;
};

// A files object with only the destination set, which is all pdf_agent_make_folder is given here.
pdf_agent_files into(const std::string& folder)
{
    pdf_agent_files files;
    files.destination = folder;
    return files;
}

// The folder as the destination: an existing one passes, missing levels
// are made and noted, a file of that name is refused.
TEST_F(DestinationFolder, ExistingOrCreatedButNeverAFile)
{
    // An existing folder records nothing in created_folders. The message argument is only used for
    // a refusal.
    pdf_agent_files existing = into(work_.string());
    pdf_agent_make_folder(existing, "not a folder");
    EXPECT_TRUE(existing.created_folders.empty());

    // Two missing levels are both made and noted shallowest first: two, then two/levels.
    pdf_agent_files made = into((work_ / "two" / "levels").string());
    pdf_agent_make_folder(made, "not a folder");
    EXPECT_TRUE(fs::is_directory(work_ / "two" / "levels"));
    EXPECT_EQ(made.created_folders, (std::vector<std::string>{(work_ / "two").string(), (work_ / "two" / "levels").string()}));

    // A file at the destination is refused with a level-1 tk_exception whose what() is the given
    // message, and the file stays as it was.
    pdf_agent_files file = into((work_ / "a_file").string());
    try {
        pdf_agent_make_folder(file, "You should enter path to store images, not a file name");
        FAIL() << "a file was taken for a folder";
    } catch (const tk_exception& e) {
        EXPECT_EQ(e.level(), 1);
        EXPECT_STREQ(e.what(), "You should enter path to store images, not a file name");
    }
    EXPECT_TRUE(fs::is_regular_file(work_ / "a_file"));
}

// A level that cannot be made is named with the system's cause, and the
// levels made before it go again.
TEST_F(DestinationFolder, ALevelThatCannotBeMadeIsNamedAndTheLevelsBeforeItGo)
{
    // The blocking level's path is named with the system's cause. The caller's message is not used
    // here.
    pdf_agent_files below_a_file = into((work_ / "a_file" / "x").string());
    try {
        pdf_agent_make_folder(below_a_file, "not a folder");
        FAIL() << "a folder was made under a file";
    } catch (const tk_exception& e) {
        EXPECT_EQ(e.level(), 1);
        EXPECT_EQ(e.message(), (work_ / "a_file").string() + ": Not a directory");
    }

    // The 300-character name exceeds the usual 255-byte limit for one name, so creating it fails
    // after "new" was made; "new" must be gone again afterwards.
    pdf_agent_files too_long = into((work_ / "new" / std::string(300, 'n')).string());
    EXPECT_THROW(pdf_agent_make_folder(too_long, "not a folder"), tk_exception);
    EXPECT_FALSE(fs::exists(work_ / "new"));
}

// Only the folders made for the run go, the deepest first, and only when
// empty.
TEST_F(DestinationFolder, OnlyEmptyFoldersMadeForTheRunAreRemoved)
{
    // This makes a, a/b and a/b/c, and then puts a file into a. The removal takes c and then b,
    // but keeps a because it is no longer empty.
    pdf_agent_files made = into((work_ / "a" / "b" / "c").string());
    pdf_agent_make_folder(made, "not a folder");
    pdf_fixture::write_file(work_ / "a" / "kept.txt", "something else's");
    pdf_remove_created_folders(made.created_folders);
    EXPECT_FALSE(fs::exists(work_ / "a" / "b"));
    EXPECT_TRUE(fs::exists(work_ / "a" / "kept.txt"));
}

}  // namespace
