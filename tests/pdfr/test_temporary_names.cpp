// The temporary files of the single-file destinations ("NAME.part~XXXXXX")
// and of the page sets ("NAME.stage~N") are in the registry an agent's
// second stop signal empties from the disk for exactly as long as they
// exist under their temporary names: registered when made, forgotten once
// renamed into place or removed.
#include "pdf_ofile.h"
#include "pdf_stage.h"
#include "tk_agent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using pdfr::pdf_output_file;
using pdfr::pdf_replacement;
using pdfr::pdf_stage;

namespace fs = std::filesystem;

namespace {

bool registered(const std::string& path)
{
    const std::vector<std::string> paths = tk_agent_temporaries().paths();
    return std::find(paths.begin(), paths.end(), path) != paths.end();
}

class TemporaryNames : public testing::Test {
protected:
    void SetUp() override
    {
        folder_ = fs::temp_directory_path() /
                  ("temporary_names_" + std::to_string(::getpid()) + "_" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // The one ".part~" file in the folder.
    std::string part_file() const
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder_))
            if (entry.path().filename().string().find(".part~") != std::string::npos)
                found.push_back(entry.path().string());
        EXPECT_EQ(found.size(), 1u);
        return found.empty() ? std::string() : found.front();
    }

    // Stages `name` and gives the path of its temporary.
    std::string staged(pdf_stage& stage, const std::string& name, bool last = false) const
    {
        EXPECT_GE(stage.descriptor(name, last), 0) << name;
        return (folder_ / pdf_stage::temporary_name(name, 0)).string();
    }

    fs::path folder_;
};

TEST_F(TemporaryNames, AnOutputFileIsRegisteredUntilCommittedOrDiscarded)
{
    for (const bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "committed" : "discarded");
        pdf_output_file out((folder_ / "doc.xml").string());
        ASSERT_TRUE(out.is_open());
        const std::string temporary = part_file();
        EXPECT_TRUE(registered(temporary));
        out.write("bytes");
        if (commit)
            EXPECT_TRUE(out.commit());
        else
            out.discard();
        EXPECT_FALSE(registered(temporary));
    }
    // A replacement dropped with its owner is forgotten too.
    std::string temporary;
    {
        pdf_replacement replacement((folder_ / "book.xls").string());
        ASSERT_TRUE(replacement.is_open());
        temporary = replacement.path();
        EXPECT_TRUE(registered(temporary));
    }
    EXPECT_FALSE(registered(temporary));
}

TEST_F(TemporaryNames, AStagedFileIsRegisteredUntilPutInPlaceOrDiscarded)
{
    std::ofstream(folder_ / "page_002.html") << "an earlier page";
    std::string placed, waiting, last, dropped;
    {
        pdf_stage stage(folder_.string());
        placed = staged(stage, "page_001.jpg");
        waiting = staged(stage, "page_002.html");
        last = staged(stage, "index.html", true);
        for (const std::string& path : {placed, waiting, last})
            EXPECT_TRUE(registered(path)) << path;
        // A new name is put in place at once; one that would replace a
        // file waits for the commit.
        stage.place_if_new("page_001.jpg");
        stage.place_if_new("page_002.html");
        EXPECT_FALSE(registered(placed));
        EXPECT_TRUE(registered(waiting));
        stage.commit();
        EXPECT_FALSE(registered(waiting));
        EXPECT_FALSE(registered(last));

        dropped = staged(stage, "page_003.html");
        EXPECT_TRUE(registered(dropped));
    }
    EXPECT_FALSE(registered(dropped));
    EXPECT_FALSE(fs::exists(dropped));
}

}  // namespace
