// The destination file written beside itself: which file a link chain
// replaces, and what a committed or discarded file leaves on disk.
#include "pdf_ofile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

using pdfr::pdf_link_target;
using pdfr::pdf_output_file;

namespace fs = std::filesystem;

namespace {

// Reads the whole file as raw bytes; a file that cannot be opened yields an empty string, since
// the stream then gives no characters.
std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class OutputFile : public testing::Test {
protected:
    void SetUp() override
    {
        // Parameterised test names contain '/' (for example
        // "Links/LinkTarget.IsTheLastFileOfTheChain/no_link" has it in the test name part), which
        // is swapped for '_' so the name stays a single path component.
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->name());
        for (char& c : name)
            c = c == '/' ? '_' : c;
        folder_ = fs::temp_directory_path() / ("pdf_ofile_" + std::to_string(::getpid())) / name;
        // Clears anything left at this path so the counts of entries taken later start from a
        // known folder holding only "sub".
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "sub");
    }
    // Removes the whole per-process folder, not just this test's; each test recreates its own in
    // SetUp.
    void TearDown() override { fs::remove_all(folder_.parent_path()); }

    // Sorted so comparisons do not depend on the order the directory iterator returns entries in.
    std::vector<std::string> names(const fs::path& folder) const
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }

    fs::path folder_;
};

// The links planted under folder_ (name, target as written) and where a
// write to "dest" ends up.
struct link_case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> links;
    const char* written;  // relative to folder_
    friend void PrintTo(const link_case& c, std::ostream* os) { *os << c.name; }
};

class LinkTarget : public OutputFile, public testing::WithParamInterface<link_case> {};

TEST_P(LinkTarget, IsTheLastFileOfTheChain)
{
    const link_case& c = GetParam();
    // Each target is written as given, so a relative target resolves from the folder of its own
    // link: "sub/second" pointing at "file" reaches sub/file, not folder_/file.
    for (const auto& [name, target] : c.links)
        fs::create_symlink(target, folder_ / name);
    const std::string dest = (folder_ / "dest").string();
    // Both sides are normalised so that equal paths spelled differently, such as "sub/./file",
    // still compare equal.
    EXPECT_EQ(fs::path(pdf_link_target(dest)).lexically_normal(), (folder_ / c.written).lexically_normal());

    pdf_output_file out(dest);
    ASSERT_TRUE(out.is_open()) << out.failure();
    out.write("new");
    ASSERT_TRUE(out.commit()) << out.failure();
    EXPECT_EQ(read_file(folder_ / c.written), "new");
    // After the commit every link is still a link: the write went through the chain instead of
    // replacing a link with a regular file.
    for (const auto& [name, target] : c.links)
        EXPECT_TRUE(fs::is_symlink(folder_ / name)) << name;
}

INSTANTIATE_TEST_SUITE_P(Links, LinkTarget,
                         testing::Values(link_case{"no_link", {}, "dest"},
                                         link_case{"relative_into_a_folder", {{"dest", "sub/file"}}, "sub/file"},
                                         link_case{"chain_relative_to_each_link",
                                                   {{"dest", "sub/second"}, {"sub/second", "file"}},
                                                   "sub/file"},
                                         link_case{"dangling_link_gets_its_target", {{"dest", "sub/new"}},
                                                   "sub/new"}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(OutputFile, DiscardedOrFailedFileLeavesTheDestinationAndNoTemporaryFile)
{
    const fs::path dest = folder_ / "dest";
    std::ofstream(dest) << "old";
    {
        pdf_output_file out(dest.string());
        ASSERT_TRUE(out.is_open());
        out.write("half");
        // Three entries while writing: "dest", "sub" and the temporary that the output file writes
        // into.
        EXPECT_EQ(names(folder_).size(), 3u) << "the temporary file beside the destination";
        out.discard();
    }
    {
        // Destroyed without commit or discard, which must also leave the old bytes and remove its
        // temporary.
        pdf_output_file dropped(dest.string());
        dropped.write("never committed");
    }
    EXPECT_EQ(read_file(dest), "old");
    EXPECT_EQ(names(folder_), (std::vector<std::string>{"dest", "sub"}));
}

TEST_F(OutputFile, FailureNamesTheFileAndTheCause)
{
    const fs::path missing = folder_ / "missing" / "dest";
    pdf_output_file out(missing.string());
    EXPECT_FALSE(out.is_open());
    // The failure text is the path, ": " and the system's message for the error.
    EXPECT_EQ(out.failure(), missing.string() + ": No such file or directory");
    // Committing a file that never opened reports failure.
    EXPECT_FALSE(out.commit());

    pdf_output_file into_folder((folder_ / "sub").string());
    EXPECT_FALSE(into_folder.is_open());
    EXPECT_EQ(into_folder.failure(), (folder_ / "sub").string() + ": Is a directory");
}

}  // namespace
