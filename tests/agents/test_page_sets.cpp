// The page-set agents (AMBAGENT, SLKAGENT in both forms) converting into
// a folder that holds an earlier set of theirs: a run that does not finish
// (a file-size limit, a page the library cannot draw, a full disk) leaves
// the folder byte for byte as it was; a run that finishes leaves the new
// set whole, also when two runs write into the folder at once, with the
// permission bits of the files it replaced, and without following links
// planted at its temporary names.
#include "folder_files.h"
#include "pdf_fixture.h"
#include "run_program.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using test_support::run_options;
using test_support::run_program;

namespace {

constexpr int kFailureStatus = 255;
// Two small pages, whose pictures take a few kB, and a letter-size last
// page, whose picture takes more than the room the failing runs get.
constexpr double kSmallSide = 72;    // points
constexpr double kLetterWidth = 612;  // points
constexpr double kLetterHeight = 792; // points
constexpr std::uint64_t kRoom = 20 * 1024;  // bytes a failing run may write
constexpr int kRunsAtOnce = 4;        // pairs of runs into one folder
constexpr mode_t kOwnerOnly = 0600;
constexpr mode_t kPermissionBits = 07777;
constexpr char kDiskSize[] = "size=2m";  // the small disk of the full-disk case

// An entry of a folder as a test compares it: its bytes (a link's target)
// and its permission bits.
struct entry {
    std::string bytes;
    mode_t mode = 0;
    bool operator==(const entry&) const = default;
};
using snapshot = std::map<std::string, entry>;

using agent_tests::read_file;

snapshot snapshot_of(const fs::path& folder)
{
    snapshot found;
    for (const auto& it : fs::directory_iterator(folder)) {
        struct stat info {};
        if (::lstat(it.path().c_str(), &info) != 0)
            continue;
        entry e;
        e.mode = info.st_mode & kPermissionBits;
        e.bytes = S_ISLNK(info.st_mode) ? "-> " + fs::read_symlink(it.path()).string() : read_file(it.path());
        found[it.path().filename().string()] = e;
    }
    return found;
}

std::string names_of(const snapshot& s)
{
    std::string text;
    for (const auto& [name, e] : s)
        text += " " + name;
    return text;
}

// `whole` holds every file of `set` with the same bytes.
bool holds_set(const snapshot& whole, const snapshot& set)
{
    return std::all_of(set.begin(), set.end(), [&](const auto& file) {
        const auto found = whole.find(file.first);
        return found != whole.end() && found->second.bytes == file.second.bytes;
    });
}

struct set_agent {
    const char* name;
    const char* program;
    std::vector<std::string> options;  // beyond --src= and --dest=
    const char* first_file;            // of its set
    friend void PrintTo(const set_agent& a, std::ostream* os) { *os << a.name; }
};

const set_agent kSetAgents[] = {
    {"AMBAGENT", AMBAGENT_PATH, {"--format=1"}, "page0001.jpg"},
    {"SLKAGENT", SLKAGENT_PATH, {}, "page_001.html"},
    {"SLKAGENT_single", SLKAGENT_PATH, {"--single"}, "index.html"},
};

void write_document(const fs::path& path, const std::string& word)
{
    pdf_fixture::document doc;
    doc.add_page(kSmallSide, kSmallSide).text(4, 30, word + " 1", {.size = 10});
    doc.add_page(kSmallSide, kSmallSide).text(4, 30, word + " 2", {.size = 10});
    doc.add_page(kLetterWidth, kLetterHeight).text(72, 700, word + " 3", {.size = 24});
    doc.save(path);
}

class PageSetRun : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        root_ = fs::temp_directory_path() / ("page_sets_" + std::to_string(::getpid()));
        fs::create_directories(root_);
        write_document(root_ / "earlier.pdf", "Earlier");
        write_document(root_ / "new.pdf", "New");
        write_document(root_ / "other.pdf", "Other");
        // The page tree claims a fourth page that is not there; the edit
        // keeps the length, so the cross-reference table stays right.
        std::string damaged = read_file(root_ / "new.pdf");
        const auto count = damaged.find("/Count 3");
        ASSERT_NE(count, std::string::npos);
        damaged.replace(count, 8, "/Count 4");
        pdf_fixture::write_file(root_ / "damaged.pdf", damaged);
    }
    static void TearDownTestSuite() { fs::remove_all(root_); }

    void SetUp() override
    {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        std::replace(name.begin(), name.end(), '/', '_');
        work_ = root_ / name;
        fs::remove_all(work_);
        fs::create_directories(work_ / "home");
        options_.variables = {{"HOME", (work_ / "home").string()},
                              {"XDG_CONFIG_HOME", (work_ / "home" / "config").string()}};
    }

    test_support::program_result convert(const set_agent& agent, const char* document, const fs::path& folder,
                                         const run_options& options) const
    {
        std::vector<std::string> arguments = {"--src=" + (root_ / document).string(), "--dest=" + folder.string()};
        arguments.insert(arguments.end(), agent.options.begin(), agent.options.end());
        return run_program(agent.program, arguments, options);
    }

    // The set the agent writes for `document` into a fresh folder.
    snapshot set_of(const set_agent& agent, const char* document) const
    {
        const fs::path folder = work_ / (std::string("set_of_") + document);
        const auto r = convert(agent, document, folder, options_);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        return snapshot_of(folder);
    }

    // `folder` holding the agent's set of earlier.pdf, its first file
    // readable by its owner only.
    void make_earlier_set(const set_agent& agent, const fs::path& folder) const
    {
        const auto r = convert(agent, "earlier.pdf", folder, options_);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        ASSERT_EQ(::chmod((folder / agent.first_file).c_str(), kOwnerOnly), 0);
    }

    static inline fs::path root_;
    fs::path work_;
    run_options options_;
};

// ---- runs that do not finish ----------------------------------------------------------

enum class ending { file_size_limit, damaged_page, full_disk };

struct unfinished_case {
    set_agent agent;
    ending end;
    const char* name;
    friend void PrintTo(const unfinished_case& c, std::ostream* os) { *os << c.agent.name << "_" << c.name; }
};

// A small disk mounted at a folder while this lives, filled up to `room`
// bytes; not mounted where the test may not mount (`reason` says why).
class small_disk {
public:
    explicit small_disk(const fs::path& at) : at_(at)
    {
        fs::create_directories(at_);
        if (::mount("tmpfs", at_.c_str(), "tmpfs", 0, kDiskSize) != 0) {
            reason_ = std::string("cannot mount a small disk here: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    ~small_disk()
    {
        if (mounted_)
            ::umount2(at_.c_str(), MNT_DETACH);
    }
    small_disk(const small_disk&) = delete;
    small_disk& operator=(const small_disk&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& reason() const { return reason_; }

    // Nothing may be written on it from now on.
    bool make_read_only()
    {
        if (::mount("tmpfs", at_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, kDiskSize) == 0)
            return true;
        reason_ = std::string("cannot make the small disk read-only: ") + std::strerror(errno);
        return false;
    }

    // Fills the disk, then gives `room` bytes back.
    void leave_room(std::uint64_t room) const
    {
        const fs::path filler = at_ / "filler";
        std::FILE* file = std::fopen(filler.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        const std::string block(4096, 'f');
        while (std::fwrite(block.data(), 1, block.size(), file) == block.size()) {
        }
        std::fclose(file);
        const auto size = fs::file_size(filler);
        ASSERT_GT(size, room);
        fs::resize_file(filler, size - room);
    }

private:
    fs::path at_;
    bool mounted_ = false;
    std::string reason_;
};

class UnfinishedRun : public PageSetRun, public testing::WithParamInterface<unfinished_case> {};

TEST_P(UnfinishedRun, LeavesTheEarlierSetByteForByte)
{
    const unfinished_case& c = GetParam();
    fs::path folder = work_ / "set";
    std::optional<small_disk> disk;
    if (c.end == ending::full_disk) {
        disk.emplace(work_ / "disk");
        if (!disk->mounted())
            GTEST_SKIP() << disk->reason();
        folder = work_ / "disk" / "set";
    }
    make_earlier_set(c.agent, folder);
    pdf_fixture::write_file(folder / "notes.txt", "kept");
    const snapshot before = snapshot_of(folder);

    run_options options = options_;
    const char* document = "new.pdf";
    if (c.end == ending::file_size_limit)
        options.file_size_limit = kRoom;
    if (c.end == ending::damaged_page)
        document = "damaged.pdf";
    if (disk)
        disk->leave_room(kRoom);
    const auto r = convert(c.agent, document, folder, options);

    EXPECT_EQ(r.status, kFailureStatus) << r.out << r.err;
    EXPECT_NE(r.out.find("Error:"), std::string::npos) << r.out;
    const snapshot after = snapshot_of(folder);
    EXPECT_EQ(names_of(after), names_of(before));
    EXPECT_TRUE(after == before);
}

std::vector<unfinished_case> unfinished_cases()
{
    std::vector<unfinished_case> cases;
    for (const set_agent& agent : kSetAgents) {
        cases.push_back({agent, ending::file_size_limit, "file_size_limit"});
        cases.push_back({agent, ending::damaged_page, "damaged_page"});
        cases.push_back({agent, ending::full_disk, "full_disk"});
    }
    return cases;
}

std::string unfinished_name(const testing::TestParamInfo<unfinished_case>& param_info)
{
    return std::string(param_info.param.agent.name) + "_" + param_info.param.name;
}

INSTANTIATE_TEST_SUITE_P(PageSets, UnfinishedRun, testing::ValuesIn(unfinished_cases()), unfinished_name);

// ---- runs that finish -----------------------------------------------------------------

class FinishedRun : public PageSetRun, public testing::WithParamInterface<set_agent> {};

// The new set replaces the earlier one whole; the file that only its owner
// could read stays so; a file of another name stays as it was.
TEST_P(FinishedRun, ReplacesTheEarlierSetKeepingPermissionBits)
{
    const set_agent& agent = GetParam();
    const snapshot expected = set_of(agent, "new.pdf");
    const fs::path folder = work_ / "set";
    make_earlier_set(agent, folder);
    pdf_fixture::write_file(folder / "notes.txt", "kept");

    const auto r = convert(agent, "new.pdf", folder, options_);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    snapshot after = snapshot_of(folder);
    EXPECT_TRUE(holds_set(after, expected));
    EXPECT_EQ(after[agent.first_file].mode, kOwnerOnly);
    EXPECT_EQ(after["notes.txt"].bytes, "kept");
    after.erase("notes.txt");
    EXPECT_EQ(names_of(after), names_of(expected));
}

// Two runs of different documents into one folder at once: each finishes,
// and the folder holds one whole set, never pages of both.
TEST_P(FinishedRun, TwoRunsAtOnceLeaveOneWholeSet)
{
    const set_agent& agent = GetParam();
    const snapshot one = set_of(agent, "new.pdf");
    const snapshot two = set_of(agent, "other.pdf");
    for (int trial = 0; trial < kRunsAtOnce; ++trial) {
        const fs::path folder = work_ / ("set" + std::to_string(trial));
        make_earlier_set(agent, folder);
        auto first = std::async(std::launch::async, [&] { return convert(agent, "new.pdf", folder, options_); });
        auto second = std::async(std::launch::async, [&] { return convert(agent, "other.pdf", folder, options_); });
        const auto r1 = first.get();
        const auto r2 = second.get();
        EXPECT_EQ(r1.status, 0) << r1.out << r1.err;
        EXPECT_EQ(r2.status, 0) << r2.out << r2.err;
        const snapshot after = snapshot_of(folder);
        EXPECT_TRUE(holds_set(after, one) || holds_set(after, two)) << "trial " << trial;
        EXPECT_EQ(names_of(after), names_of(one)) << "trial " << trial;
    }
}

// Links planted at the first temporary name of every file of the set, to
// a file outside the folder and to a name outside it that does not exist:
// the run takes other names, and nothing outside the folder changes.
TEST_P(FinishedRun, LinksAtTheTemporaryNamesAreNotFollowed)
{
    const set_agent& agent = GetParam();
    const snapshot expected = set_of(agent, "new.pdf");
    const fs::path folder = work_ / "set";
    make_earlier_set(agent, folder);
    const fs::path outside = work_ / "outside.txt";
    const fs::path nowhere = work_ / "nowhere.txt";
    pdf_fixture::write_file(outside, "outside");
    bool to_outside = true;
    for (const auto& [name, file] : expected) {
        fs::create_symlink(to_outside ? outside : nowhere, folder / (name + ".stage~0"));
        to_outside = !to_outside;
    }

    const auto r = convert(agent, "new.pdf", folder, options_);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(read_file(outside), "outside");
    EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere)));
    snapshot after = snapshot_of(folder);
    EXPECT_TRUE(holds_set(after, expected));
    for (const auto& [name, file] : expected)
        EXPECT_EQ(after.erase(name + ".stage~0"), 1u) << name;
    EXPECT_EQ(names_of(after), names_of(expected));
}

INSTANTIATE_TEST_SUITE_P(PageSets, FinishedRun, testing::ValuesIn(kSetAgents), agent_tests::case_name());

// ---- folders that cannot take the set ----------------------------------------------------------

// Where the folder is, and what the run is told about it.
enum class unwritable { earlier_set_read_only, new_folder_read_only, file_in_the_way };

struct unwritable_case {
    set_agent agent;
    unwritable where;
    const char* name;
    friend void PrintTo(const unwritable_case& c, std::ostream* os) { *os << c.agent.name << "_" << c.name; }
};

class UnwritableFolder : public PageSetRun, public testing::WithParamInterface<unwritable_case> {};

// The message names the file or folder the system refused and its cause;
// the folder is as it was, and no level made for the run is left.
TEST_P(UnwritableFolder, TheMessageNamesTheFileAndTheCause)
{
    const unwritable_case& c = GetParam();
    std::optional<small_disk> disk;
    fs::path folder;
    std::string named;  // what the message names
    std::string cause;
    if (c.where == unwritable::file_in_the_way) {
        pdf_fixture::write_file(work_ / "a_file", "kept");
        folder = work_ / "a_file" / "set";
        named = (work_ / "a_file").string();
        cause = "Not a directory";
    } else {
        disk.emplace(work_ / "disk");
        if (!disk->mounted())
            GTEST_SKIP() << disk->reason();
        folder = work_ / "disk" / "set";
        if (c.where == unwritable::earlier_set_read_only)
            make_earlier_set(c.agent, folder);
        if (!disk->make_read_only())
            GTEST_SKIP() << disk->reason();
        // The earlier set: the first file the run stages there; a new
        // folder: the folder itself.
        named = c.where == unwritable::earlier_set_read_only ? "" : folder.string();
        cause = "Read-only file system";
    }
    const std::optional<snapshot> before =
        fs::is_directory(folder) ? std::optional<snapshot>(snapshot_of(folder)) : std::nullopt;

    const auto r = convert(c.agent, "new.pdf", folder, options_);
    EXPECT_EQ(r.status, kFailureStatus) << r.out << r.err;
    ASSERT_EQ(r.out.rfind("Error:\n", 0), 0u) << r.out;
    if (named.empty())
        named = folder.string() + "/";
    EXPECT_NE(r.out.find(named), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(": " + cause + "\n"), std::string::npos) << r.out;
    if (before)
        EXPECT_TRUE(snapshot_of(folder) == *before);
    else
        EXPECT_FALSE(fs::exists(folder));
}

std::vector<unwritable_case> unwritable_cases()
{
    std::vector<unwritable_case> cases;
    for (const set_agent& agent : kSetAgents) {
        cases.push_back({agent, unwritable::earlier_set_read_only, "earlier_set_read_only"});
        cases.push_back({agent, unwritable::new_folder_read_only, "new_folder_read_only"});
        cases.push_back({agent, unwritable::file_in_the_way, "file_in_the_way"});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(PageSets, UnwritableFolder, testing::ValuesIn(unwritable_cases()),
                         [](const testing::TestParamInfo<unwritable_case>& param_info) {
                             return std::string(param_info.param.agent.name) + "_" + param_info.param.name;
                         });

// A run that fails into a folder it made, several levels deep, takes the
// levels back: the damaged page ends it before any picture is kept.
TEST_P(FinishedRun, AFailedRunRemovesTheFoldersItMade)
{
    const set_agent& agent = GetParam();
    const fs::path top = work_ / "new";
    const auto r = convert(agent, "damaged.pdf", top / "two" / "levels", options_);
    EXPECT_EQ(r.status, kFailureStatus) << r.out << r.err;
    // AMBAGENT keeps the pictures of the pages before the damaged one, and
    // their folder with them.
    if (std::string(agent.name) == "AMBAGENT")
        EXPECT_TRUE(fs::exists(top / "two" / "levels" / agent.first_file));
    else
        EXPECT_FALSE(fs::exists(top));
}

}  // namespace
