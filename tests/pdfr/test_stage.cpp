// The temporaries of a run and how they are put in place: written only
// through the descriptor that made them, so that someone who may write into
// the destination's folder and swaps a link or a file of their own in at a
// temporary's name changes nothing but makes the run fail; and a set put in
// place whole or not at all, also when a rename fails midway.
#include "pdf_ofile.h"
#include "pdf_place.h"
#include "pdf_stage.h"

#include "tk_excep.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <vector>

using pdfr::kReplacedMeanwhile;
using pdfr::pdf_output_file;
using pdfr::pdf_replacement;
using pdfr::pdf_stage;

namespace fs = std::filesystem;

namespace {

constexpr mode_t kOwnerOnly = 0600;
constexpr mode_t kShared = 0664;
constexpr mode_t kPermissionBits = 07777;
const char kVictimBytes[] = "another user's file";

std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_file(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// An entry of a folder as the tests compare it: its bytes (a link's
// target) and its permission bits.
struct entry {
    std::string bytes;
    mode_t mode = 0;
    bool operator==(const entry&) const = default;
    friend std::ostream& operator<<(std::ostream& os, const entry& e) { return os << e.bytes << " " << e.mode; }
};

std::map<std::string, entry> snapshot_of(const fs::path& folder)
{
    std::map<std::string, entry> found;
    for (const auto& it : fs::directory_iterator(folder)) {
        struct stat info {};
        if (::lstat(it.path().c_str(), &info) != 0)
            continue;
        found[it.path().filename().string()] = {
            S_ISLNK(info.st_mode) ? "-> " + fs::read_symlink(it.path()).string() : read_file(it.path()),
            info.st_mode & kPermissionBits};
    }
    return found;
}

// What someone who may write into the folder puts at a temporary's name:
// whatever it is takes the name in one rename, as a racer would do it.
enum class swap_kind { link_to_victim, hard_link_to_victim, file_of_their_own };

struct swap_case {
    const char* name;
    swap_kind kind;
    friend void PrintTo(const swap_case& c, std::ostream* os) { *os << c.name; }
};

const swap_case kSwaps[] = {
    {"link_to_victim", swap_kind::link_to_victim},
    {"hard_link_to_victim", swap_kind::hard_link_to_victim},
    {"file_of_their_own", swap_kind::file_of_their_own},
};

class Staging : public testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name)
            c = c == '/' ? '_' : c;
        root_ = fs::temp_directory_path() / ("pdf_stage_" + std::to_string(::getpid())) / name;
        fs::remove_all(root_);
        folder_ = root_ / "set";
        fs::create_directories(folder_);
        victim_ = root_ / "victim.txt";
        write_file(victim_, kVictimBytes);
        // The earlier set: two files, one readable by its owner only.
        write_file(folder_ / "a.txt", "earlier a");
        write_file(folder_ / "b.txt", "earlier b");
        fs::permissions(folder_ / "a.txt", fs::perms(kOwnerOnly));
        fs::permissions(folder_ / "b.txt", fs::perms(kShared));
    }
    void TearDown() override { fs::remove_all(root_.parent_path()); }

    void swap_in(const fs::path& at, swap_kind kind) const
    {
        const fs::path planted = root_ / "planted";
        fs::remove(planted);
        switch (kind) {
        case swap_kind::link_to_victim:
            fs::create_symlink(victim_, planted);
            break;
        case swap_kind::hard_link_to_victim:
            fs::create_hard_link(victim_, planted);
            break;
        case swap_kind::file_of_their_own:
            write_file(planted, "their own bytes");
            break;
        }
        fs::rename(planted, at);
    }

    fs::path root_;
    fs::path folder_;
    fs::path victim_;
};

// How the run writes a staged file.
enum class writer { stream_finished, stream_still_open, descriptor };

void write_staged(pdf_stage& stage, const std::string& name, const std::string& bytes, writer how,
                  bool last = false)
{
    if (how == writer::descriptor) {
        const int fd = stage.descriptor(name, last);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        return;
    }
    std::FILE* file = stage.stream(name, last);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    if (how == writer::stream_finished)
        ASSERT_TRUE(stage.finish(name));
    else
        ASSERT_EQ(std::fflush(file), 0);
}

// ---- a set that goes in place ---------------------------------------------------------------

TEST_F(Staging, CommitPutsTheSetInPlaceWithTheBitsOfTheFilesItReplaces)
{
    pdf_stage stage(folder_.string());
    write_staged(stage, "a.txt", "new a", writer::stream_finished);
    write_staged(stage, "b.txt", "new b", writer::descriptor);
    write_staged(stage, "c.txt", "new c", writer::stream_still_open);
    write_staged(stage, "index.txt", "new index", writer::descriptor, true);
    stage.commit();

    const auto after = snapshot_of(folder_);
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after.at("a.txt"), (entry{"new a", kOwnerOnly}));
    EXPECT_EQ(after.at("b.txt"), (entry{"new b", kShared}));
    EXPECT_EQ(after.at("c.txt").bytes, "new c");
    EXPECT_EQ(after.at("index.txt").bytes, "new index");
}

// A set of more files than the process may hold open: the descriptors of
// the files written whole are let go, and their names are still checked
// against the files the run wrote.
TEST_F(Staging, MoreFilesThanOpenDescriptorsStillGoInPlace)
{
    constexpr rlim_t kDescriptors = 64;
    constexpr int kFiles = 3 * kDescriptors;
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    struct rlimit lowered = before;
    lowered.rlim_cur = kDescriptors;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    bool refused = false;
    {
        pdf_stage stage(folder_.string());
        for (int i = 0; i < kFiles; ++i)
            write_staged(stage, "page" + std::to_string(i) + ".txt", "page " + std::to_string(i),
                         writer::stream_finished);
        stage.commit();
        pdf_stage swapped(folder_.string());
        for (int i = 0; i < kFiles; ++i)
            write_staged(swapped, "page" + std::to_string(i) + ".txt", "again", writer::stream_finished);
        swap_in(folder_ / pdf_stage::temporary_name("page0.txt", 0), swap_kind::link_to_victim);
        try {
            swapped.commit();
        } catch (const tk_exception&) {
            refused = true;
        }
    }
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);
    EXPECT_TRUE(refused);
    EXPECT_EQ(read_file(victim_), kVictimBytes);
    EXPECT_EQ(snapshot_of(folder_).size(), kFiles + 2u);
    EXPECT_EQ(read_file(folder_ / "page0.txt"), "page 0");
    EXPECT_EQ(read_file(folder_ / ("page" + std::to_string(kFiles - 1) + ".txt")),
              "page " + std::to_string(kFiles - 1));
}

// ---- temporaries swapped by someone else -----------------------------------------------------

struct stage_swap_case {
    swap_case swap;
    writer how;
    const char* writer_name;
    friend void PrintTo(const stage_swap_case& c, std::ostream* os) { *os << c.swap.name << "_" << c.writer_name; }
};

class SwappedStage : public Staging, public testing::WithParamInterface<stage_swap_case> {};

// The swap comes after the file was written (or between two writes, for
// the single page file that stays open); the commit refuses the set,
// names the file and puts nothing in place.
TEST_P(SwappedStage, TheCommitRefusesTheSetAndChangesNothing)
{
    const stage_swap_case& c = GetParam();
    const auto before = snapshot_of(folder_);
    {
        pdf_stage stage(folder_.string());
        write_staged(stage, "a.txt", "new a", writer::stream_finished);
        write_staged(stage, "b.txt", "new b", c.how);
        write_staged(stage, "c.txt", "new c", writer::descriptor, true);
        swap_in(folder_ / pdf_stage::temporary_name("b.txt", 0), c.swap.kind);
        if (c.how == writer::stream_still_open)
            write_staged(stage, "b.txt", " and more", c.how);
        try {
            stage.commit();
            ADD_FAILURE() << "a swapped temporary was put in place";
        } catch (const tk_exception& e) {
            EXPECT_EQ(e.level(), 1);
            EXPECT_NE(e.message().find((folder_ / "b.txt").string() + ": " + kReplacedMeanwhile), std::string::npos)
                << e.message();
        }
    }
    EXPECT_EQ(read_file(victim_), kVictimBytes);
    EXPECT_EQ(snapshot_of(folder_), before);
}

std::vector<stage_swap_case> stage_swap_cases()
{
    std::vector<stage_swap_case> cases;
    for (const swap_case& swap : kSwaps) {
        cases.push_back({swap, writer::stream_finished, "stream"});
        cases.push_back({swap, writer::stream_still_open, "open_stream"});
        cases.push_back({swap, writer::descriptor, "descriptor"});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Stage, SwappedStage, testing::ValuesIn(stage_swap_cases()),
                         [](const auto& param_info) {
                             return std::string(param_info.param.swap.name) + "_" + param_info.param.writer_name;
                         });

class SwappedNewName : public Staging, public testing::WithParamInterface<swap_case> {};

// A file new in the folder is put in place as soon as it is written; a
// swapped temporary is refused there too, and the name stays free.
TEST_P(SwappedNewName, IsNotPutInPlace)
{
    std::vector<pdfr::pdf_placed_file> placed;
    pdf_stage stage(folder_.string(), &placed);
    write_staged(stage, "page1.txt", "page 1", writer::stream_finished);
    stage.place_if_new("page1.txt");
    write_staged(stage, "page2.txt", "page 2", writer::stream_finished);
    swap_in(folder_ / pdf_stage::temporary_name("page2.txt", 0), GetParam().kind);
    EXPECT_THROW(stage.place_if_new("page2.txt"), tk_exception);

    EXPECT_EQ(read_file(victim_), kVictimBytes);
    EXPECT_EQ(read_file(folder_ / "page1.txt"), "page 1");
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder_ / "page2.txt")));
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].name, "page1.txt");
    EXPECT_EQ(snapshot_of(folder_).size(), 3u) << "a.txt, b.txt and page1.txt, no temporary";
}

INSTANTIATE_TEST_SUITE_P(Stage, SwappedNewName, testing::ValuesIn(kSwaps),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// ---- a commit that fails midway ----------------------------------------------------------

struct midway_case {
    const char* name;
    const char* failing;  // the file whose rename fails
    friend void PrintTo(const midway_case& c, std::ostream* os) { *os << c.name; }
};

class FailingMidway : public Staging, public testing::WithParamInterface<midway_case> {};

// Whichever rename fails, the files already put in place go back: the
// folder holds the earlier set byte for byte, with its bits, and no new
// name and no temporary.
TEST_P(FailingMidway, LeavesTheEarlierSetWhole)
{
    const auto before = snapshot_of(folder_);
    {
        pdf_stage stage(folder_.string());
        write_staged(stage, "a.txt", "new a", writer::stream_finished);
        write_staged(stage, "new.txt", "new file", writer::stream_finished);
        write_staged(stage, "b.txt", "new b", writer::descriptor);
        write_staged(stage, "index.txt", "new index", writer::descriptor, true);
        const std::string failing = GetParam().failing;
        stage.before_placing = [&failing](const std::string& name) { return name != failing; };
        try {
            stage.commit();
            ADD_FAILURE() << "the commit went through";
        } catch (const tk_exception& e) {
            EXPECT_NE(e.message().find((folder_ / failing).string() + ": "), std::string::npos) << e.message();
        }
    }
    EXPECT_EQ(snapshot_of(folder_), before);
}

INSTANTIATE_TEST_SUITE_P(Stage, FailingMidway,
                         testing::Values(midway_case{"first", "a.txt"}, midway_case{"after_a_new_name", "b.txt"},
                                         midway_case{"the_last_staged", "index.txt"}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// ---- the single file beside its destination ----------------------------------------------

class SwappedReplacement : public Staging, public testing::WithParamInterface<swap_case> {};

// The temporary of a single-file destination swapped before the commit:
// the commit fails naming the destination, which keeps its bytes, and
// the file swapped in is neither written nor put in place.
TEST_P(SwappedReplacement, TheDestinationStaysAsItWas)
{
    const fs::path destination = folder_ / "a.txt";
    {
        pdf_output_file out(destination.string());
        ASSERT_TRUE(out.is_open()) << out.failure();
        out.write("first half ");
        ASSERT_EQ(std::fflush(out.stream()), 0);
        fs::path temporary;
        for (const auto& it : fs::directory_iterator(folder_))
            if (it.path().filename().string().rfind("a.txt.part~", 0) == 0)
                temporary = it.path();
        ASSERT_FALSE(temporary.empty());
        swap_in(temporary, GetParam().kind);
        out.write("second half");
        EXPECT_FALSE(out.commit());
        EXPECT_EQ(out.failure(), destination.string() + ": " + kReplacedMeanwhile);
    }
    EXPECT_EQ(read_file(victim_), kVictimBytes);
    EXPECT_EQ(read_file(destination), "earlier a");
    EXPECT_EQ(snapshot_of(folder_).size(), 2u) << "a.txt and b.txt, no temporary";
}

INSTANTIATE_TEST_SUITE_P(Replacement, SwappedReplacement, testing::ValuesIn(kSwaps),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The workbook's writer goes through the replacement's descriptor: what it
// writes there reaches the destination, and a commit that fails keeps the
// destination.
TEST_F(Staging, AReplacementWrittenThroughItsDescriptor)
{
    const fs::path destination = folder_ / "b.txt";
    {
        pdf_replacement replacement(destination.string());
        ASSERT_TRUE(replacement.is_open());
        ASSERT_EQ(::write(replacement.descriptor(), "failed", 6), 6);
        replacement.before_placing = [] { return false; };
        EXPECT_FALSE(replacement.commit());
    }
    EXPECT_EQ(read_file(destination), "earlier b");
    {
        pdf_replacement replacement(destination.string());
        ASSERT_EQ(::write(replacement.descriptor(), "written", 7), 7);
        EXPECT_TRUE(replacement.commit()) << replacement.failure();
    }
    EXPECT_EQ(snapshot_of(folder_).at("b.txt"), (entry{"written", kShared}));
    EXPECT_EQ(snapshot_of(folder_).size(), 2u);
}

}  // namespace
