// tk_stdio_file: reads and writes at offsets, padding, and its four
// failures.
#include "tk_excep.h"
#include "tk_stdio_file.h"

#include "htm_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace fs = std::filesystem;

namespace {

// Opening with both write and create flags empties an existing file, as the read-write test shows
// against write alone.
constexpr unsigned char kCreate = tk_file::kWrite | tk_file::kCreate;

// Returns the message of the tk_exception the action throws, after checking it is level 1; returns
// "no failure" when nothing is thrown, so a missing failure shows up as a mismatched message.
std::string failure_of(const std::function<void()>& action)
{
    try {
        action();
    } catch (const tk_exception& e) {
        EXPECT_EQ(e.level(), 1);
        return e.message();
    }
    return "no failure";
}

class StdioFile : public testing::Test {
protected:
    void SetUp() override { folder_ = htm_test::fresh_folder("tk_file"); }
    fs::path folder_;
};

TEST_F(StdioFile, WritesAtAnOffsetPastTheEndAfterZeros)
{
    const fs::path path = folder_ / "padded.bin";
    {
        tk_stdio_file file(path.string(), kCreate);
        // Writing 10 bytes at offset 100 into an empty file makes it 110 bytes long and fills
        // bytes 0 to 99 with zeros.
        file.put_at(100, "0123456789", 10);
        EXPECT_EQ(file.get_length(), 110u);
        file.put_at(2, "ab", 2);  // inside: overwrites, no growth
        EXPECT_EQ(file.get_length(), 110u);
    }
    // The file is read only after the block has destroyed the file object.
    const std::string bytes = htm_test::read_file(path);
    // 2 zeros, "ab", 96 zeros and the ten digits: 2 + 2 + 96 + 10 = 110 bytes.
    EXPECT_EQ(bytes, std::string(2, '\0') + "ab" + std::string(96, '\0') + "0123456789");
}

TEST_F(StdioFile, ReadsLittleEndianValuesFromAnExistingFile)
{
    const fs::path path = folder_ / "values.bin";
    std::ofstream(path, std::ios::binary) << std::string("\x01\x02\x03\x04\x05", 5);
    tk_stdio_file file(path.string(), 0);
    EXPECT_EQ(file.get_byte(4), 0x05u);
    // Little-endian: bytes 01 02 at offset 0 give 0x0201, and bytes 02 03 04 05 at offset 1 give
    // 0x05040302.
    EXPECT_EQ(file.get_word(0), 0x0201u);
    EXPECT_EQ(file.get_dword(1), 0x05040302u);
    EXPECT_TRUE(fs::path(file.name()).is_absolute());
}

TEST_F(StdioFile, ReadWriteModeKeepsTheContentsCreateModeEmptiesThem)
{
    const fs::path path = folder_ / "kept.bin";
    std::ofstream(path, std::ios::binary) << "abcdef";
    {
        // Write without create keeps the contents, so putting "X" at offset 1 replaces only the
        // 'b'.
        tk_stdio_file file(path.string(), tk_file::kWrite);
        file.put_at(1, "X", 1);
    }
    EXPECT_EQ(htm_test::read_file(path), "aXcdef");
    { tk_stdio_file file(path.string(), kCreate); }
    EXPECT_EQ(htm_test::read_file(path), "");
}

TEST_F(StdioFile, FailuresRaiseTheirMessages)
{
    const fs::path existing = folder_ / "five.bin";
    std::ofstream(existing, std::ios::binary) << "12345";
    const std::string missing = (folder_ / "missing.bin").string();
    unsigned char buffer[8] = {};
    // Failures of the system name the file and the cause it reported.
    const auto told = [](const char* message, const std::string& file, int error) {
        // The expected system failure text is the message, a newline, the file name, ": " and
        // strerror's text for the error number.
        return std::string(message) + "\n" + file + ": " + std::strerror(error);
    };
    const std::string in_missing_folder = (folder_ / "no" / "x.bin").string();
    struct failure {
        const char* what;
        std::function<void()> action;
        std::string message;
    };
    // Failed reads give the bare message constant, while failed opens and writes add the file and
    // the error; "byte at the size" reads offset 5 of a five-byte file, whose last byte is at 4.
    const failure cases[] = {
        {"missing file read", [&] { tk_stdio_file f(missing, 0); }, kFileBadPath},
        {"missing folder written", [&] { tk_stdio_file f(in_missing_folder, kCreate); },
         told(kFileCannotOpen, in_missing_folder, ENOENT)},
        {"folder opened to write", [&] { tk_stdio_file f(folder_.string(), kCreate); },
         told(kFileCannotOpen, folder_.string(), EISDIR)},
        {"byte at the size", [&] { tk_stdio_file(existing.string(), 0).get_byte(5); }, kFileCannotRead},
        {"block past the end", [&] { tk_stdio_file(existing.string(), 0).get_at(3, buffer, 3); }, kFileCannotRead},
        {"empty read", [&] { tk_stdio_file(existing.string(), 0).get_at(0, buffer, 0); }, kFileCannotRead},
        {"empty write", [&] { tk_stdio_file(existing.string(), tk_file::kWrite).put_at(0, buffer, 0); },
         told(kFileCannotWrite, existing.string(), EIO)},
        {"write to a read-only stream", [&] { tk_stdio_file(existing.string(), 0).put_at(0, "z", 1); },
         told(kFileCannotWrite, existing.string(), EBADF)},
    };
    for (const failure& c : cases)
        EXPECT_EQ(failure_of(c.action), c.message) << c.what;
    // No failing case, not even the empty write or the write to a read-only stream, changed the
    // file.
    EXPECT_EQ(htm_test::read_file(existing), "12345");
}

TEST(TkFile, EmptyNameIsAnInternalError)
{
    try {
        tk_stdio_file file("", 0);
        FAIL() << "opened an empty name";
    } catch (const tk_exception& e) {
        // An empty name is raised at level 2, unlike the level 1 failures above.
        EXPECT_EQ(e.level(), 2);
    }
}

}  // namespace
