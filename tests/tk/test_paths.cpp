// Paths, destinations and the file and folder helpers, against a scratch
// folder made for each test.
#include "tk_excep.h"
#include "tk_fname.h"
#include "tk_trace.h"
#include "tk_utils.h"

#include "scoped_environment.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using test_support::scoped_environment;

namespace {

// How long without_blocking waits for a check on its own thread before it counts the check as
// stuck in a FIFO open and opens the FIFO itself to release it.
constexpr auto kNoBlockLimit = std::chrono::seconds(5);
// Used to build kLongName, a single path component that CreatePath expects the system to refuse
// with ENAMETOOLONG.
constexpr size_t kTooLongName = 300;  // bytes; above every file system's 255

// A fresh folder with a working folder "w" inside it that is the current
// folder for the test. Paths in the tables begin with "~" for the scratch
// folder.
class Scratch : public testing::Test {
protected:
    // Each test starts in a new, empty scratch folder whose "w" subfolder is current, so relative
    // paths in the tables resolve to "~/w/...".
    void SetUp() override
    {
        // mkdtemp fills in the six X characters in place, which is why the pattern is a mutable
        // string passed through data(); a null return fails setup before any folder is entered.
        std::string pattern = (fs::temp_directory_path() / "tk_paths_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        // The canonical form matters because the code under test builds absolute paths from the
        // current folder, which the system reports with symlinks resolved; if the temporary folder
        // sits behind a symlink, an unresolved root_ would make every at() comparison differ.
        root_ = fs::canonical(pattern);
        fs::create_directory(root_ / "w");
        // Saved so TearDown can leave the scratch folder before deleting it.
        saved_cwd_ = fs::current_path();
        fs::current_path(root_ / "w");
    }
    void TearDown() override
    {
        // Moving out first matters: otherwise removing root_ would leave the process inside a
        // deleted folder for later tests. Tests that remove their own current folder are also put
        // back here.
        fs::current_path(saved_cwd_);
        std::error_code ignored;
        // Errors go into an error_code so cleanup never throws out of TearDown.
        fs::remove_all(root_, ignored);
    }

    // Only a leading "~" is replaced, by root_: "~/w/r.txt" becomes root_ + "/w/r.txt". Absolute
    // paths such as "/data/" and the empty string come back unchanged.
    std::string at(const std::string& path) const
    {
        if (!path.empty() && path.front() == '~')
            return root_.string() + path.substr(1);
        return path;
    }
    void make_file(const std::string& path, fs::perms perms = fs::perms(0644)) const
    {
        // The ofstream is a temporary, so the one byte is written and the file closed before the
        // permissions are set; setting them after writing lets a 0444 file still receive its
        // content.
        std::ofstream(at(path)) << "x";
        // The mode is set explicitly because the stream's creation mode is reduced by the umask.
        fs::permissions(at(path), perms);
    }
    void make_folder(const std::string& path) const { fs::create_directories(at(path)); }
    // A failed ASSERT here only leaves this helper, so the calling SetUp goes on.
    void make_fifo(const std::string& path) const { ASSERT_EQ(mkfifo(at(path).c_str(), 0644), 0); }

    fs::path root_;
    fs::path saved_cwd_;
};

// Records every trace of a scope.
class trace_capture {
public:
    // Members are initialised in declaration order, so file_ already exists when its c_str() is
    // handed to the logger. The logger lives exactly as long as this object, which bounds which
    // traces end up in file_.
    explicit trace_capture(std::string file)
        : file_(std::move(file)), logger_(file_.c_str(), true, 0, false)
    {
    }
    // Reads the whole trace file and splits it at CRLF. Bytes after the last CRLF are dropped, so
    // "a\r\nb\r\nc" gives {"a", "b"}. An empty prefix keeps every line.
    std::vector<std::string> lines(const std::string& prefix = {}) const
    {
        std::ifstream in(file_, std::ios::binary);
        const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> result;
        size_t start = 0;
        for (size_t end; (end = all.find("\r\n", start)) != std::string::npos; start = end + 2) {
            std::string line = all.substr(start, end - start);
            // rfind from position 0 can only match at the start, making this a starts-with test.
            if (line.rfind(prefix, 0) == 0)
                result.push_back(line);
        }
        return result;
    }

private:
    std::string file_;
    tk_logger logger_;
};

// ---------------------------------------------------------------------------
// tk_fname

struct split_case {
    const char* path;
    // In "~" form, expanded with at() before comparing.
    const char* folder;
    const char* name;
    const char* extension;
};

// gtest prints a parameter with this operator when a case fails, so the path identifies the row.
std::ostream& operator<<(std::ostream& out, const split_case& c)
{
    return out << c.path;
}

class FnameSplit : public Scratch, public testing::WithParamInterface<split_case> {};

TEST_P(FnameSplit, MakesAbsoluteAndSplits)
{
    const split_case& c = GetParam();
    // Constructed inside the scratch folder, so a relative path is resolved against "~/w".
    const tk_fname f(c.path);
    EXPECT_EQ(f.drive, "");
    EXPECT_EQ(f.folder, at(c.folder));
    EXPECT_EQ(f.name, c.name);
    EXPECT_EQ(f.extension, c.extension);
    EXPECT_EQ(f.get_folder(), at(c.folder));
}

// The rows pin the rules: relative paths are made absolute from "~/w", "." and ".." are folded,
// repeated slashes collapse, and only the last dot splits off the extension. A name starting with
// a dot has no extension, a trailing dot is kept as the extension ".", backslashes are ordinary
// name characters, and a path ending in a slash has an empty name.
INSTANTIATE_TEST_SUITE_P(
    Paths, FnameSplit,
    testing::Values(split_case{"/data/report.pdf", "/data/", "report", ".pdf"},
                    split_case{"report.pdf", "~/w/", "report", ".pdf"},
                    split_case{"sub/report", "~/w/sub/", "report", ""},
                    split_case{"./r.txt", "~/w/", "r", ".txt"},
                    split_case{"../r.txt", "~/", "r", ".txt"},
                    split_case{"/data/sub/../r.pdf", "/data/", "r", ".pdf"},
                    split_case{"//data//r.pdf", "/data/", "r", ".pdf"},
                    split_case{".bashrc", "~/w/", ".bashrc", ""},
                    split_case{"/x/a.tar.gz", "/x/", "a.tar", ".gz"},
                    split_case{"/x/name.", "/x/", "name", "."},
                    split_case{"/x/a\\b.txt", "/x/", "a\\b", ".txt"},
                    split_case{"\\\\server\\share\\a.pdf", "~/w/", "\\\\server\\share\\a", ".pdf"},
                    split_case{"/data/", "/data/", "", ""},
                    split_case{"sub/", "~/w/sub/", "", ""},
                    split_case{"/", "/", "", ""},
                    split_case{"//", "/", "", ""}));

struct join_case {
    const char* folder;
    const char* name;
    const char* extension;
    const char* path;
};

std::ostream& operator<<(std::ostream& out, const join_case& c)
{
    return out << c.folder << "|" << c.name << "|" << c.extension;
}

class FnameJoin : public testing::TestWithParam<join_case> {};

TEST_P(FnameJoin, AddsMissingSlashAndDot)
{
    const join_case& c = GetParam();
    // "/" only gives a valid object; all three fields are replaced next, so get_path is tested on
    // the pieces alone.
    tk_fname f("/");
    f.folder = c.folder;
    f.name = c.name;
    f.extension = c.extension;
    EXPECT_EQ(f.get_path(), c.path);
}

// get_path puts a slash after a folder lacking one and a dot before an extension lacking one, so
// "/a", "n", "txt" gives "/a/n.txt". An empty name still keeps the extension, as "/a/.log".
INSTANTIATE_TEST_SUITE_P(PathPieces, FnameJoin,
                         testing::Values(join_case{"/a/", "n", ".txt", "/a/n.txt"},
                                         join_case{"/a", "n", "txt", "/a/n.txt"},
                                         join_case{"/a/", "n", "", "/a/n"},
                                         join_case{"/a/", "", ".log", "/a/.log"},
                                         join_case{"/a/", "a\\b", ".c", "/a/a\\b.c"},
                                         join_case{"/", "", "", "/"}));

TEST(FnameSetExt, AddsDotOrRemoves)
{
    const struct {
        const char* extension;
        const char* path;
    } cases[] = {{"xls", "/d/r.xls"}, {".xls", "/d/r.xls"}, {"tar.gz", "/d/r.tar.gz"}, {"", "/d/r"}};
    for (const auto& c : cases) {
        // A fresh object per row, so each set_ext starts from "/d/r.pdf" rather than from the
        // previous row's result.
        tk_fname f("/d/r.pdf");
        f.set_ext(c.extension);
        EXPECT_EQ(f.get_path(), c.path) << "extension '" << c.extension << "'";
    }
}

TEST(FnameModule, EmptyPathIsTheProgramsFolderWithoutName)
{
    // The path of the running test program, which must be a regular file whose name splits to
    // "test_tk".
    const std::string module = tk_get_module_file_name();
    ASSERT_TRUE(fs::is_regular_file(module)) << module;
    EXPECT_EQ(tk_fname(module).name, "test_tk");

    // Unlike a relative name, the empty path resolves to the program's folder rather than to the
    // current folder.
    const tk_fname f("");
    EXPECT_EQ(f.name, "");
    EXPECT_EQ(f.get_folder(), tk_get_module_folder());
    // The module folder ends with a slash, so the expected value adds one to parent_path.
    EXPECT_EQ(tk_get_module_folder(), fs::path(module).parent_path().string() + "/");
}

TEST(FnameModule, NullPathIsInternalError)
{
    try {
        // The cast selects the const char* constructor, so the null pointer itself reaches
        // tk_fname; level 2 marks an internal error.
        tk_fname f(static_cast<const char*>(nullptr));
        FAIL() << "no exception";
    } catch (const tk_exception& e) {
        EXPECT_EQ(e.level(), 2);
    }
}

TEST_F(FnameSplit, RelativePathWithoutCurrentFolderIsSystemError)
{
    // The current folder is removed while still current, so resolving a relative name cannot read
    // the current folder. The system then reports ENOENT at level 1, and TearDown moves back to
    // the saved folder afterwards.
    fs::create_directory(at("~/doomed"));
    fs::current_path(at("~/doomed"));
    fs::remove(at("~/doomed"));
    try {
        tk_fname f("report.pdf");
        ADD_FAILURE() << "no exception";
    } catch (const tk_exception& e) {
        EXPECT_EQ(e.code(), ENOENT);
        EXPECT_EQ(e.level(), 1);
    }
}

// ---------------------------------------------------------------------------
// common_make_dest

struct make_dest_case {
    const char* old_dest;
    const char* extension;
    dest_generation generation;
    const char* source_folder;
    const char* documents;  // $XDG_DOCUMENTS_DIR
    const char* expected;
};

std::ostream& operator<<(std::ostream& out, const make_dest_case& c)
{
    return out << "old='" << c.old_dest << "' source='" << c.source_folder << "' documents='"
               << c.documents << "'";
}

class MakeDest : public Scratch, public testing::WithParamInterface<make_dest_case> {};

TEST_P(MakeDest, ProposesFolderAndReplacesNameAndExtension)
{
    const make_dest_case& c = GetParam();
    // Set only for this row's scope, so each row sees its own documents folder.
    const scoped_environment documents("XDG_DOCUMENTS_DIR", c.documents);
    // The expected value goes through at() because a relative old destination is resolved against
    // "~/w".
    EXPECT_EQ(common_make_dest(c.old_dest, "report", c.extension, c.generation, c.source_folder),
              at(c.expected));
}

constexpr auto kFirst = dest_generation::first;
constexpr auto kSecond = dest_generation::second;

// Rows with an old destination show that its folder wins over both source and documents, even with
// no name ("/out/") or no extension ("/out/old"); the extension may come with or without its dot.
// Without one, the first generation uses the source folder, with or without a trailing slash. The
// second-generation row takes the documents folder although a source folder is given. A documents
// folder of "/" gives "/report.doc", not "//report.doc".
INSTANTIATE_TEST_SUITE_P(
    Destinations, MakeDest,
    testing::Values(
        // An old destination lends its folder, in both generations.
        make_dest_case{"/out/old.xls", "xls", kFirst, "/src", "/docs", "/out/report.xls"},
        make_dest_case{"/out/old.xls", ".xls", kSecond, "/src", "/docs", "/out/report.xls"},
        make_dest_case{"/out/old", "doc", kSecond, "", "/docs", "/out/report.doc"},
        make_dest_case{"/out/", "xls", kFirst, "", "/docs", "/out/report.xls"},
        make_dest_case{"rel/old.xls", "xls", kFirst, "", "/docs", "~/w/rel/report.xls"},
        // Without one: beside the source, else in the documents folder.
        make_dest_case{"", "xls", kFirst, "/src/in", "/docs", "/src/in/report.xls"},
        make_dest_case{"", "xls", kFirst, "/src/in/", "/docs", "/src/in/report.xls"},
        make_dest_case{"", "xls", kFirst, "", "/home/u/Docs", "/home/u/Docs/report.xls"},
        make_dest_case{"", "doc", kSecond, "/src/in", "/home/u/Docs/", "/home/u/Docs/report.doc"},
        make_dest_case{"", "doc", kSecond, "", "/", "/report.doc"}));

TEST_F(MakeDest, SecondGenerationTracesItsChoice)
{
    // Only traces written while traces exists are captured, so the file holds exactly this call's
    // lines.
    const trace_capture traces(at("~/trace.log"));
    // No source folder is passed, so the default argument is used.
    common_make_dest("/out/old.rtf", "report", "rtf", kSecond);
    EXPECT_EQ(traces.lines(), (std::vector<std::string>{
                                  "common_make_dest(old_dest=/out/old.rtf, src=report)",
                                  "Old dest is a path, just change name & ext"}));
}

// ---------------------------------------------------------------------------
// common_check_dest

constexpr char kFolderMessage[] = "Destination name should specify a file, not folder.";
constexpr char kReadOnlyMessage[] = "Destination name specifies an existing read-only file.";
constexpr char kMissingMessage[] =
    "Destination path does not exist.\nPlease verify the correct path was given.";

// The messages are compared whole, so any change to their wording breaks these rows.
struct check_dest_case {
    const char* destination;
    const char* message;  // empty: passes
};

std::ostream& operator<<(std::ostream& out, const check_dest_case& c)
{
    return out << c.destination;
}

class CheckDest : public Scratch, public testing::WithParamInterface<check_dest_case> {
protected:
    // Adds one folder, one read-only (0444) file and one writable file directly under the scratch
    // root.
    void SetUp() override
    {
        Scratch::SetUp();
        make_folder("~/dir");
        make_file("~/ro.xls", fs::perms(0444));
        make_file("~/rw.xls");
    }
};

TEST_P(CheckDest, RejectsWhatCannotBeWritten)
{
    const check_dest_case& c = GetParam();
    try {
        common_check_dest(at(c.destination));
        // A row that names a message must throw; reaching here compares that message with "" and
        // fails.
        EXPECT_STREQ(c.message, "") << "passed";
    } catch (const tk_exception& e) {
        EXPECT_EQ(e.message(), c.message);
        EXPECT_EQ(e.level(), 1);
    }
}

// A folder is refused with or without a trailing slash, and "/" too. A missing parent folder and a
// parent that is a regular file both give the missing-path message. An existing writable file, a
// new name in an existing folder and a relative new name (resolved into "~/w") all pass.
INSTANTIATE_TEST_SUITE_P(Destinations, CheckDest,
                         testing::Values(check_dest_case{"~/dir", kFolderMessage},
                                         check_dest_case{"~/dir/", kFolderMessage},
                                         check_dest_case{"/", kFolderMessage},
                                         check_dest_case{"~/ro.xls", kReadOnlyMessage},
                                         check_dest_case{"~/missing/a.xls", kMissingMessage},
                                         check_dest_case{"~/rw.xls/a.xls", kMissingMessage},
                                         check_dest_case{"~/rw.xls", ""},
                                         check_dest_case{"~/dir/new.xls", ""},
                                         check_dest_case{"new.xls", ""}));

// ---------------------------------------------------------------------------
// common_create_path

struct create_path_case {
    std::string path;
    std::vector<std::string> created;  // the "tmp_path=" traces, in order
    int error;                         // 0: the folder exists afterwards
};

std::ostream& operator<<(std::ostream& out, const create_path_case& c)
{
    constexpr size_t kShown = 40;  // characters of a long path in the test name
    return out << c.path.substr(0, kShown);
}

class CreatePath : public Scratch, public testing::WithParamInterface<create_path_case> {
protected:
    void SetUp() override
    {
        Scratch::SetUp();
        make_folder("~/existing");
        make_file("~/file");
    }
};

TEST_P(CreatePath, CreatesMissingLevelsFromTheTopDown)
{
    const create_path_case& c = GetParam();
    // Expected traces are built with at() so they hold the same absolute paths the code traces.
    std::vector<std::string> created;
    for (const std::string& level : c.created)
        created.push_back("tmp_path=" + at(level));

    const trace_capture traces(at("~/trace.log"));
    try {
        // Each row is checked by one branch only: no throw needs error 0, and a throw needs this
        // code.
        common_create_path(at(c.path));
        EXPECT_EQ(c.error, 0) << "no exception";
        // lexically_normal is needed for rows like "~/gone/../z": the system would resolve ".."
        // only after "gone", which is never made.
        EXPECT_TRUE(fs::is_directory(fs::path(at(c.path)).lexically_normal()));
    } catch (const tk_exception& e) {
        EXPECT_EQ(e.code(), c.error) << e.message();
        EXPECT_EQ(e.level(), 1);
        // The level that could not be made, and why.
        EXPECT_EQ(e.message(), created.back().substr(9) + ": " + std::strerror(c.error));
    }
    // Checked on both paths: every level attempted is traced in order, including the one that
    // failed.
    EXPECT_EQ(traces.lines("tmp_path="), created);
}

// One 300-byte component, too long for the system to create.
const std::string kLongName(kTooLongName, 'n');

// Levels are made from the top down and only where missing, and a dotted name like "b.c" is just a
// folder. ".." is folded before creating, so "gone" is never made. A relative path builds under
// "~/w", and a path that already exists, also after folding, creates nothing. With a file or an
// over-long name in the way, creation stops at that level and nothing below it is tried.
INSTANTIATE_TEST_SUITE_P(
    Folders, CreatePath,
    testing::Values(
        create_path_case{"~/a/b.c/d", {"~/a", "~/a/b.c", "~/a/b.c/d"}, 0},
        create_path_case{"~/x/y/", {"~/x", "~/x/y"}, 0},
        create_path_case{"~/existing/new", {"~/existing/new"}, 0},
        create_path_case{"~/gone/../z", {"~/z"}, 0},
        create_path_case{"rel/one", {"~/w/rel", "~/w/rel/one"}, 0},
        create_path_case{"~/existing", {}, 0},
        create_path_case{"~/existing/../existing/.", {}, 0},
        // A file in the way is a folder that cannot be created.
        create_path_case{"~/file", {"~/file"}, ENOTDIR},
        create_path_case{"~/file/sub/deeper", {"~/file"}, ENOTDIR},
        create_path_case{"~/" + kLongName + "/sub", {"~/" + kLongName}, ENAMETOOLONG}));

TEST_F(CreatePath, ExistingFolderTracesOnlyTheEntry)
{
    // An existing folder writes only the entry line and no "tmp_path=" lines.
    const trace_capture traces(at("~/trace.log"));
    common_create_path(at("~/existing"));
    EXPECT_EQ(traces.lines(), std::vector<std::string>{"common_create_path(" + at("~/existing") + ")"});
}

TEST_F(CreatePath, UnwritableParentFailsWithTheSystemsReason)
{
    // Permission bits do not stop root, so the EACCES this test expects could not occur.
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into any folder";
    make_folder("~/locked");
    // 0555 leaves the folder readable but refuses new entries, so making "a" fails.
    fs::permissions(at("~/locked"), fs::perms(0555));
    try {
        common_create_path(at("~/locked/a/b"));
        ADD_FAILURE() << "no exception";
    } catch (const tk_exception& e) {
        EXPECT_EQ(e.code(), EACCES);
        EXPECT_EQ(e.level(), 1);
    }
    // The failure comes at the first missing level and leaves nothing half made.
    EXPECT_FALSE(fs::exists(at("~/locked/a")));
    // Write access is restored so that TearDown's remove_all can clear the folder.
    fs::permissions(at("~/locked"), fs::perms(0755));
}

// ---------------------------------------------------------------------------
// File and folder tests

// A file of each kind the tests meet; "fifo" must never block an open.
class FileKinds : public Scratch {
protected:
    // Makes one of each kind the tests meet: a writable file, a read-only file, a folder, a FIFO
    // and a symlink to the writable file.
    void SetUp() override
    {
        Scratch::SetUp();
        make_file("~/rw");
        make_file("~/ro", fs::perms(0444));
        make_folder("~/dir");
        make_fifo("~/fifo");
        fs::create_symlink(at("~/rw"), at("~/link"));
    }

    // Runs `test` on another thread; should it block in an open of the
    // FIFO, a writer comes along so the test fails instead of hanging.
    template <class F>
    bool without_blocking(F test)
    {
        // launch::async forces a new thread, so a blocked open stalls only that thread and not the
        // wait below.
        auto result = std::async(std::launch::async, test);
        if (result.wait_for(kNoBlockLimit) == std::future_status::timeout) {
            ADD_FAILURE() << "blocked";
            // Opening the FIFO for read and write without blocking gives it both a reader and a
            // writer, which lets a blocked open of it return; the descriptor is closed right away.
            const int fd = open(at("~/fifo").c_str(), O_RDWR | O_NONBLOCK);
            if (fd >= 0)
                close(fd);
        }
        // get waits for the released thread and returns its answer; without the release, this and
        // the future's destructor would wait forever.
        return result.get();
    }
};

struct file_exist_case {
    const char* path;
    bool read_write;  // mode kFileReadWrite
    bool read_only;   // mode kFileReadOnly
};

std::ostream& operator<<(std::ostream& out, const file_exist_case& c)
{
    return out << c.path;
}

class FileExist : public FileKinds, public testing::WithParamInterface<file_exist_case> {};

TEST_P(FileExist, OnlyRegularFilesThatOpenInTheMode)
{
    const file_exist_case& c = GetParam();
    const std::string path = at(c.path);
    // Each mode gets its own thread, so one blocking call does not hide the other's answer.
    EXPECT_EQ(without_blocking([&] { return tk_is_file_exist(path, kFileReadWrite); }), c.read_write);
    EXPECT_EQ(without_blocking([&] { return tk_is_file_exist(path, kFileReadOnly); }), c.read_only);
}

// A symlink counts as the file it points to, and a read-only file passes only kFileReadOnly.
// Folders, FIFOs, missing paths and the empty path fail in both modes.
INSTANTIATE_TEST_SUITE_P(Kinds, FileExist,
                         testing::Values(file_exist_case{"~/rw", true, true},
                                         file_exist_case{"~/link", true, true},
                                         file_exist_case{"~/ro", false, true},
                                         file_exist_case{"~/dir", false, false},
                                         file_exist_case{"~/fifo", false, false},
                                         file_exist_case{"~/missing", false, false},
                                         file_exist_case{"", false, false}));

struct path_exist_case {
    const char* path;
    bool exists;
};

std::ostream& operator<<(std::ostream& out, const path_exist_case& c)
{
    return out << "'" << c.path << "'";
}

class PathExist : public FileKinds, public testing::WithParamInterface<path_exist_case> {};

TEST_P(PathExist, OnlyFoldersAndTheCurrentFolderStays)
{
    const path_exist_case& c = GetParam();
    // Recorded to prove the check leaves the current folder where it was.
    const fs::path before = fs::current_path();
    EXPECT_EQ(without_blocking([&] { return tk_is_path_exist(at(c.path)); }), c.exists);
    EXPECT_EQ(fs::current_path(), before);
}

// A trailing slash and "/" are folders; regular files and FIFOs are not.
INSTANTIATE_TEST_SUITE_P(Kinds, PathExist,
                         testing::Values(path_exist_case{"~/dir", true},
                                         path_exist_case{"~/dir/", true},
                                         path_exist_case{"/", true},
                                         path_exist_case{"", true},  // the program's folder
                                         path_exist_case{"~/rw", false},
                                         path_exist_case{"~/fifo", false},
                                         path_exist_case{"~/missing", false}));

class CwdGuard : public FileKinds {};

// Each scope checks one case. An existing folder is entered and left again on destruction. A
// missing one reports changed() false and leaves the folder alone. The empty path enters the
// program's folder, compared with a slash added since tk_get_module_folder ends with one.
TEST_F(CwdGuard, ChangesForItsScope)
{
    const fs::path before = fs::current_path();
    {
        const tk_cwd_guard guard(at("~/dir"));
        EXPECT_TRUE(guard.changed());
        EXPECT_EQ(fs::current_path(), at("~/dir"));
    }
    EXPECT_EQ(fs::current_path(), before);
    {
        const tk_cwd_guard guard(at("~/missing"));
        EXPECT_FALSE(guard.changed());
        EXPECT_EQ(fs::current_path(), before);
    }
    EXPECT_EQ(fs::current_path(), before);
    {
        const tk_cwd_guard guard("");
        EXPECT_TRUE(guard.changed());
        EXPECT_EQ(fs::current_path().string() + "/", tk_get_module_folder());
    }
    EXPECT_EQ(fs::current_path(), before);
}

// ---------------------------------------------------------------------------
// Temporary files and the documents folder

class TempFile : public Scratch {};

TEST_F(TempFile, NewEmptyAndDistinct)
{
    make_folder("~/tmp");
    // TMPDIR points at a fresh folder, so the names can be checked to land there.
    const scoped_environment tmpdir("TMPDIR", at("~/tmp").c_str());
    // Two calls must give distinct, existing, empty regular files in that folder whose names start
    // with "TMP".
    const std::string first = tk_get_temp_file_name();
    const std::string second = tk_get_temp_file_name();
    EXPECT_NE(first, second);
    for (const std::string& name : {first, second}) {
        EXPECT_TRUE(fs::is_regular_file(name)) << name;
        EXPECT_EQ(fs::file_size(name), 0u) << name;
        EXPECT_EQ(fs::path(name).parent_path(), at("~/tmp"));
        EXPECT_EQ(fs::path(name).filename().string().rfind("TMP", 0), 0u) << name;
    }
}

TEST_F(TempFile, MissingFolderFailsWithTheSystemsReason)
{
    // A TMPDIR that does not exist makes creation fail with the system's ENOENT at level 1.
    const scoped_environment tmpdir("TMPDIR", at("~/missing").c_str());
    try {
        tk_get_temp_file_name();
        FAIL() << "no exception";
    } catch (const tk_exception& e) {
        EXPECT_EQ(e.code(), ENOENT);
        EXPECT_EQ(e.level(), 1);
    }
}

struct documents_case {
    const char* xdg;  // null: unset
    const char* home;
    const char* expected;
};

std::ostream& operator<<(std::ostream& out, const documents_case& c)
{
    return out << "xdg=" << (c.xdg != nullptr ? c.xdg : "(unset)") << " home=" << c.home;
}

class DocumentsFolder : public Scratch, public testing::WithParamInterface<documents_case> {};

// One home with a Documents folder and one without exercise both fallbacks.
TEST_P(DocumentsFolder, XdgThenDocumentsThenHome)
{
    make_folder("~/with/Documents");
    make_folder("~/without");
    const documents_case& c = GetParam();
    // A null xdg unsets the variable for this test.
    const scoped_environment xdg("XDG_DOCUMENTS_DIR", c.xdg);
    // HOME goes through at() so rows can name scratch folders.
    const scoped_environment home("HOME", at(c.home).c_str());
    EXPECT_EQ(tk_get_user_home_path(), at(c.expected));
}

// A set, non-empty XDG_DOCUMENTS_DIR wins and loses its trailing slash, so "/x/docs/" gives
// "/x/docs". Unset and empty behave alike: they fall to HOME/Documents when that folder exists,
// else to HOME itself.
INSTANTIATE_TEST_SUITE_P(Environments, DocumentsFolder,
                         testing::Values(documents_case{"/x/docs/", "~/with", "/x/docs"},
                                         documents_case{nullptr, "~/with", "~/with/Documents"},
                                         documents_case{"", "~/with", "~/with/Documents"},
                                         documents_case{nullptr, "~/without", "~/without"}));

} // namespace
