// The word-processor convertor's settings in the settings store: what a
// store without them gives, what is kept, and that the password is not.
#include "dvk_conv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class WordSettings : public testing::Test {
protected:
    void SetUp() override
    {
        config_ = fs::temp_directory_path() / ("dvk_config_" + std::to_string(::getpid()));
        fs::remove_all(config_);
        setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    }
    void TearDown() override { fs::remove_all(config_); }

    // Everything the store holds, as its files' bytes.
    std::string stored() const
    {
        std::string bytes;
        if (fs::exists(config_))
            for (const auto& entry : fs::recursive_directory_iterator(config_))
                if (entry.is_regular_file()) {
                    std::ifstream in(entry.path(), std::ios::binary);
                    bytes += std::string(std::istreambuf_iterator<char>(in), {});
                }
        return bytes;
    }

    fs::path config_;
};

TEST_F(WordSettings, EmptyStoreGivesNeitherArrangementAndTablesOn)
{
    dorvik_convertor convertor;
    convertor.convert_graphics = false;
    convertor.tables_mode = false;
    convertor.noframe_mode = true;
    // No value is there to read, so the load reports failure.
    EXPECT_FALSE(convertor.serialize(false));
    EXPECT_TRUE(convertor.convert_graphics);
    EXPECT_TRUE(convertor.open_on_exit);
    EXPECT_FALSE(convertor.noframe_mode);
    EXPECT_FALSE(convertor.physLayout_mode);
    EXPECT_TRUE(convertor.tables_mode);
    EXPECT_FALSE(convertor.no_crlf_mode);
    EXPECT_FALSE(convertor.xp_mode);
}

TEST_F(WordSettings, KeptAndReadBackWithoutThePassword)
{
    {
        dorvik_convertor convertor;
        convertor.physLayout_mode = true;
        convertor.noframe_mode = false;
        convertor.convert_graphics = false;
        convertor.no_crlf_mode = true;
        convertor.source = "/docs/in.pdf";
        convertor.password = "secret";
        convertor.set_page_range("2-4");
        ASSERT_TRUE(convertor.serialize(true));
    }
    // The store keeps values as hex digits.
    EXPECT_EQ(stored().find("736563726574"), std::string::npos) << "the password is not kept";
    dorvik_convertor convertor;
    ASSERT_TRUE(convertor.serialize(false));
    EXPECT_TRUE(convertor.physLayout_mode);
    EXPECT_FALSE(convertor.noframe_mode);
    EXPECT_FALSE(convertor.convert_graphics);
    EXPECT_TRUE(convertor.no_crlf_mode);
    EXPECT_EQ(convertor.source, "/docs/in.pdf");
    EXPECT_EQ(convertor.pages().text(), "2-4");
    EXPECT_EQ(convertor.password, "");
}

}  // namespace
