// AMBAGENT end to end: command lines as scripts write them, checked by
// exit status, both streams and the pictures left in the destination.
#include "agent_cases.h"
#include "amb_conv.h"
#include "pdf_fixture.h"
#include "run_program.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <unistd.h>

namespace fs = std::filesystem;
using test_support::run_program;

namespace {

// Every refusal case and every failing run below expects this exit status; a successful conversion
// ends with 0.
constexpr int kFailureStatus = 255;
// A US letter page at 150 dpi.
constexpr int kLetterWidth = 1275;
// 8.5 by 11 inches at 150 dots each gives 1275 by 1650 pixels, the size each page picture is
// expected to have.
constexpr int kLetterHeight = 1650;

// The refusal cases expect this text on the error stream, never on standard output, both for
// --help and for any command line the agent will not parse.
const char kUsage[] =
    "AMBAGENT v1.1\n"
    "Usage: AMBAGENT.EXE OPTIONS\n"
    "\n"
    "   --dest=...   path to the destination folder where all pictures\n"
    "                will be stored\n"
    "   --format=... output format (0 - BMP, 1 - JPEG)\n"
    "   --help       display help message and exit\n"
    "   --no_text    convert only PDF pictures and drawing primitives\n"
    "                (lines, polygon, etc)\n"
    "   --pages=...  page numbers and/or pages ranges separated by commas.\n"
    "                For example: 1,3,5-10\n"
    "   --pswd=...   password for the source PDF document (if any)\n"
    "   --src=...    path to the source PDF document\n"
    "\n";

// Unlike the usage text, the refusal cases expect this message on standard output, for an empty,
// garbage or truncated source alike.
const char kCannotRead[] =
    "Error:\nThe program cannot read PDF document. It might be corrupted or does not comply with "
    "Adobe PDF format.\n";
// The unwritable-picture test inserts the picture's path and the system's error text before the
// final newline of this message.
const char kCannotStore[] =
    "Error:\nCannot create file to store graphics. Make sure you have full access to the "
    "destination directory.\n";

// A 24-bit picture read back from a BMP, with the header fields the tests check; width stays 0
// when the file could not be read.
struct picture {
    int width = 0;
    int height = 0;
    int bits = 0;
    // The bytes after the 54-byte header, taken as they are; pixel() assumes three bytes per
    // pixel.
    std::vector<std::uint8_t> rows;  // bottom row first, padded to 4 bytes

    // Blue, green, red of the pixel at x, y counted from the top.
    const std::uint8_t* pixel(int x, int y) const
    {
        // Each row is padded to a multiple of 4 bytes, and width % 4 equals that padding for
        // 3-byte pixels: width 1275 gives 3825 + 3 = 3828 bytes.
        const std::size_t row_size = 3 * static_cast<std::size_t>(width) + width % 4;
        // Rows are stored bottom first, so y = 0 selects the last stored row, height - 1 - y; x
        // steps three bytes per pixel.
        return rows.data() + row_size * static_cast<std::size_t>(height - 1 - y) + 3 * static_cast<std::size_t>(x);
    }
    // Checks the half-open box x0..x1-1, y0..y1-1 with y counted from the top, and answers true
    // for an empty box.
    bool white_in(int x0, int y0, int x1, int y1) const
    {
        // Any channel below 255 in any pixel ends the scan at once.
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                for (int c = 0; c < 3; ++c)
                    if (pixel(x, y)[c] != 255)
                        return false;
        return true;
    }
    // True when no pixel in the whole picture is other than pure white.
    bool white() const { return white_in(0, 0, width, height); }
};

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Builds the value from its last byte down, so the first byte is the least significant: bytes FB
// 04 00 00 give 0x04FB, that is 1275.
int little_endian(const std::string& bytes, std::size_t at, int size)
{
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    // The unsigned value is cast to int, so a four-byte field with its top bit set comes back
    // negative.
    return static_cast<int>(value);
}

// Reads width, height and bits per pixel from their places in the BMP header and keeps everything
// after the 54-byte header as pixel rows.
picture read_bmp(const fs::path& path)
{
    const std::string bytes = read_file(path);
    picture p;
    // Too short for a header, or without the "BM" signature: the empty picture with width 0 is
    // returned.
    if (bytes.size() < 54 || bytes.compare(0, 2, "BM") != 0)
        return p;
    p.width = little_endian(bytes, 18, 4);
    p.height = little_endian(bytes, 22, 4);
    p.bits = little_endian(bytes, 28, 2);
    p.rows.assign(bytes.begin() + 54, bytes.end());
    return p;
}

// Builds the source documents once per suite in a folder named by process id and gives each test
// its own, not yet created, destination.
class Agent : public testing::Test {
protected:
    // Every source document the tests name by file is written here before any test runs.
    static void SetUpTestSuite()
    {
        folder_ = fs::temp_directory_path() / ("ambagent_test_" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        using namespace pdf_fixture;

        // Three letter pages, each with only "Page n" in 24-point text.
        document three;
        for (int i = 1; i <= 3; ++i)
            three.add_page(612, 792).text(72, 700, "Page " + std::to_string(i), {.size = 24});
        three.save(folder_ / "three.pdf");

        // Text in a Type 3 font is drawn by the page's own operators.
        document type3;
        type3.add_page(612, 792)
            .text(72, 700, "Ordinary text", {.size = 24})
            .type3_text(72, 400, "AB", 72)
            .rect({300, 100, 100, 50}, {.fill = red});
        // Holds ordinary text near the top, Type 3 glyphs lower down and a red rectangle, so
        // --no_text can be checked region by region.
        type3.save(folder_ / "type3.pdf");

        // Opens with either the user or the owner password; the tests use both.
        document locked;
        locked.add_page(612, 792).text(72, 700, "Secret", {.size = 24});
        locked.encrypt("user-secret", "owner-secret");
        locked.save(folder_ / "locked.pdf");

        // Damaged sources: an empty file, 4000 bytes of garbage and the three-page document cut
        // down, with a plain file that stands where a folder is expected.
        write_file(folder_ / "zero.pdf", "");
        write_file(folder_ / "garbage.pdf", damage::garbage(4000));
        write_file(folder_ / "truncated.pdf", damage::truncated(three.bytes(), 300));
        write_file(folder_ / "a_file", "not a folder");
    }
    static void TearDownTestSuite() { fs::remove_all(folder_); }

    // The destination is named after the test and removed first, so pictures() sees only what this
    // test's runs wrote.
    void SetUp() override
    {
        dest_ = folder_ / testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dest_);
    }

    static std::string src(const char* name) { return "--src=" + (folder_ / name).string(); }
    std::string dest() const { return "--dest=" + dest_.string(); }
    // Sorted file names in the destination, or none when the folder does not exist.
    std::vector<std::string> pictures() const
    {
        std::vector<std::string> names;
        if (fs::is_directory(dest_))
            for (const auto& entry : fs::directory_iterator(dest_))
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    static inline fs::path folder_;
    fs::path dest_;
};

// Placeholders: {folder} is the fixture folder, {work} this test's folder.
using test_support::refusal_case;

class Refusal : public Agent, public testing::WithParamInterface<refusal_case> {};

// Placeholders in arguments and expected texts are filled in first, so messages that name paths
// can be compared whole.
TEST_P(Refusal, MessageOnTheRightStreamAndStatus255)
{
    const auto& c = GetParam();
    const std::string folder = folder_.string();
    const std::string work = dest_.string();
    const auto r = run_program(AMBAGENT_PATH, test_support::expand_places(c.args, folder, work));
    EXPECT_EQ(r.status, kFailureStatus);
    EXPECT_EQ(r.out, test_support::expand_places(c.out, folder, work));
    EXPECT_EQ(r.err, test_support::expand_places(c.err, folder, work));
    // Nothing was converted: the destination holds no picture.
    EXPECT_TRUE(pictures().empty());
}

// Each case lists its name, arguments, expected standard output and expected error stream; the
// name becomes the test's name.
INSTANTIATE_TEST_SUITE_P(
    BadInput, Refusal,
    testing::Values(
        refusal_case{"no_arguments", {}, "", kUsage},
        refusal_case{"help", {"--help"}, "", kUsage},
        refusal_case{"free_argument", {"--src={folder}/three.pdf", "--dest={work}", "extra"}, "", kUsage},
        refusal_case{"option_in_other_case", {"--SRC={folder}/three.pdf", "--dest={work}"}, "", kUsage},
        refusal_case{"too_many_arguments",
                     {"--src={folder}/three.pdf", "--dest={work}", "--format=1", "--no_text", "--pages=1",
                      "--pswd=x", "--pages=2"},
                     "",
                     kUsage},
        refusal_case{"invalid_page_range",
                     {"--src={folder}/three.pdf", "--dest={work}", "--pages=3-1"},
                     "Error:\nInvalid page range\n",
                     ""},
        refusal_case{"no_source", {"--dest={work}"}, "", "You should specify source file\n"},
        refusal_case{"no_destination", {"--src={folder}/three.pdf"}, "", "You should enter destination path\n"},
        refusal_case{"missing_source",
                     {"--src={folder}/missing.pdf", "--dest={work}"},
                     "",
                     "Source file does not exist.\nPlease verify the correct file name was given.\n"},
        refusal_case{"source_is_a_folder",
                     {"--src={folder}", "--dest={work}"},
                     "",
                     "Source file does not exist.\nPlease verify the correct file name was given.\n"},
        refusal_case{"empty_file", {"--src={folder}/zero.pdf", "--dest={work}"}, kCannotRead, ""},
        refusal_case{"garbage", {"--src={folder}/garbage.pdf", "--dest={work}"}, kCannotRead, ""},
        refusal_case{"truncated", {"--src={folder}/truncated.pdf", "--dest={work}"}, kCannotRead, ""},
        refusal_case{"no_password", {"--src={folder}/locked.pdf", "--dest={work}"}, "Error:\nIncorrect password\n", ""},
        refusal_case{"wrong_password",
                     {"--src={folder}/locked.pdf", "--dest={work}/two/levels", "--pswd=guess"},
                     "Error:\nIncorrect password\n",
                     ""},
        refusal_case{"destination_is_a_file",
                     {"--src={folder}/three.pdf", "--dest={folder}/a_file"},
                     "Error:\nYou should enter path to store images, not a file name\n",
                     ""},
        refusal_case{"folder_cannot_be_created",
                     {"--src={folder}/three.pdf", "--dest={folder}/a_file/below"},
                     "Error:\n{folder}/a_file: Not a directory\n",
                     ""}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The run fails on the password and must not have created either level of the destination folder.
TEST_F(Agent, WrongPasswordLeavesNoNewFolder)
{
    const auto r = run_program(AMBAGENT_PATH, {src("locked.pdf"), dest() + "/two/levels", "--pswd=guess"});
    EXPECT_EQ(r.status, kFailureStatus);
    EXPECT_FALSE(fs::exists(dest_));
}

// Both levels of the destination are created by the run; dest_ is then moved down so pictures()
// and read_bmp look inside the new folder.
TEST_F(Agent, EveryPageBecomesABmpOfTheRenderedSize)
{
    // No --format is given; the expected file names show that this gives BMP pictures.
    const auto r = run_program(AMBAGENT_PATH, {src("three.pdf"), dest() + "/new/folder"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    dest_ /= "new/folder";
    ASSERT_EQ(pictures(), (std::vector<std::string>{"page0001.bmp", "page0002.bmp", "page0003.bmp"}));
    const picture p = read_bmp(dest_ / "page0001.bmp");
    EXPECT_EQ(p.bits, 24);
    EXPECT_EQ(p.width, kLetterWidth);
    EXPECT_EQ(p.height, kLetterHeight);
    // "Page 1" at 72,700 points: dark pixels near the top left, white elsewhere.
    EXPECT_FALSE(p.white_in(150, 150, 400, 200));
    EXPECT_TRUE(p.white_in(0, 400, p.width, p.height));
}

struct format_case {
    const char* value;
    const char* first_file;
    friend void PrintTo(const format_case& c, std::ostream* os) { *os << c.value; }
};

class Format : public Agent, public testing::WithParamInterface<format_case> {};

// The expected cases are: "0", "x" and an empty value give a BMP, while 1, 2 and 7 give a JPEG;
// the file's first bytes are checked against its name.
TEST_P(Format, AnyNumberButZeroWritesJpeg)
{
    const auto r = run_program(AMBAGENT_PATH, {src("three.pdf"), dest(), std::string("--format=") + GetParam().value,
                                               "--pages=1"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_EQ(pictures(), std::vector<std::string>{GetParam().first_file});
    const std::string bytes = read_file(dest_ / GetParam().first_file);
    // JPEG data starts with the FF D8 FF marker bytes, BMP data with the letters BM.
    if (std::string(GetParam().first_file).ends_with(".jpg"))
        EXPECT_EQ(bytes.substr(0, 3), "\xff\xd8\xff");
    else
        EXPECT_EQ(bytes.substr(0, 2), "BM");
}

INSTANTIATE_TEST_SUITE_P(Values, Format,
                         testing::Values(format_case{"0", "page0001.bmp"}, format_case{"1", "page0001.jpg"},
                                         format_case{"2", "page0001.jpg"}, format_case{"7", "page0001.jpg"},
                                         format_case{"x", "page0001.bmp"}, format_case{"", "page0001.bmp"}));

// Listing page 2 twice and the pages out of order still gives one picture per document page, named
// by that page's number.
TEST_F(Agent, PageListNamesFilesByDocumentPage)
{
    auto r = run_program(AMBAGENT_PATH, {src("three.pdf"), dest(), "--pages=3,2,2"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(pictures(), (std::vector<std::string>{"page0002.bmp", "page0003.bmp"}));
}

// Processor seconds a conversion of two pages takes many times over.
constexpr unsigned kRangeWalkCpuSeconds = 60;

// Pages 2 to 3 of the range exist, the rest of it and page 9 lie past the three-page document and
// give no picture; only the processor limit separates skipping from walking.
TEST_F(Agent, HugeRangeBeyondTheDocumentIsSkippedAtOnce)
{
    // Walking two billion pages one by one would take minutes of processor
    // time: past the limit the agent is ended by SIGXCPU.
    test_support::run_options options;
    options.cpu_seconds_limit = kRangeWalkCpuSeconds;
    const auto r = run_program(AMBAGENT_PATH, {src("three.pdf"), dest(), "--pages=2-2000000000,9"}, options);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(pictures(), (std::vector<std::string>{"page0002.bmp", "page0003.bmp"}));
}

// The red rectangle at 300, 100 points, 100 by 50 in size, covers pixel 700, 1400: 700 * 72 / 150
// = 336 and (1650 - 1400) * 72 / 150 = 120 points.
TEST_F(Agent, GraphicsOnlyLeavesOutTextButKeepsType3GlyphsAndDrawings)
{
    auto r = run_program(AMBAGENT_PATH, {src("type3.pdf"), dest(), "--no_text"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const picture p = read_bmp(dest_ / "page0001.bmp");
    // Points to pixels: x * 150 / 72, y from the top.
    EXPECT_TRUE(p.white_in(150, 150, 700, 200)) << "ordinary text was drawn";
    EXPECT_FALSE(p.white_in(150, 750, 450, 800)) << "Type 3 glyphs are missing";
    const std::uint8_t* red_square = p.pixel(700, 1400);
    // Pixels are blue, green, red, so index 2 is red and index 0 is blue.
    EXPECT_EQ(red_square[2], 255);
    EXPECT_EQ(red_square[0], 0);

    // The first page of three.pdf holds only text, so with --no_text its picture is wholly white.
    r = run_program(AMBAGENT_PATH, {src("three.pdf"), dest(), "--no_text", "--pages=1"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(read_bmp(dest_ / "page0001.bmp").white());
}

// Each password is tried with an emptied destination, so a picture from the first try cannot pass
// the second.
TEST_F(Agent, UserOrOwnerPasswordOpensTheDocument)
{
    for (const char* password : {"user-secret", "owner-secret"}) {
        fs::remove_all(dest_);
        const auto r = run_program(AMBAGENT_PATH, {src("locked.pdf"), dest(), std::string("--pswd=") + password});
        ASSERT_EQ(r.status, 0) << password << ": " << r.out << r.err;
        EXPECT_EQ(pictures(), std::vector<std::string>{"page0001.bmp"});
        EXPECT_FALSE(read_bmp(dest_ / "page0001.bmp").white());
    }
}

// Six options are the most the parser is expected to take; the too_many_arguments case with seven
// is refused with the usage text.
TEST_F(Agent, SixOptionsAtOnceAreAccepted)
{
    const auto r = run_program(AMBAGENT_PATH, {src("locked.pdf"), dest(), "--format=1", "--no_text", "--pages=1",
                                               "--pswd=user-secret"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(pictures(), std::vector<std::string>{"page0001.jpg"});
}

// Runs once for BMP and once for JPEG; the folder blocks page 2 only, so page 1 must be written
// and page 3 never started.
TEST_F(Agent, UnwritablePictureEndsTheRunAndKeepsEarlierPages)
{
    for (const char* format : {"0", "1"}) {
        fs::remove_all(dest_);
        const std::string ext = format[0] == '0' ? ".bmp" : ".jpg";
        // A folder where page 2's picture should go cannot be opened as a file.
        fs::create_directories(dest_ / ("page0002" + ext));
        const auto r = run_program(AMBAGENT_PATH, {src("three.pdf"), dest(), std::string("--format=") + format});
        EXPECT_EQ(r.status, kFailureStatus) << format;
        // The message names the picture and the system's cause.
        std::string told = kCannotStore;
        told.insert(told.size() - 1, " " + (dest_ / ("page0002" + ext)).string() + ": " + std::strerror(EISDIR));
        EXPECT_EQ(r.out, told);
        EXPECT_TRUE(fs::is_regular_file(dest_ / ("page0001" + ext)));
        EXPECT_FALSE(fs::exists(dest_ / ("page0003" + ext)));
    }
}

TEST(ImageConvertor, PictureNamesHaveAtLeastFourDigits)
{
    ambrot_convertor convertor(amb_build::agent);
    convertor.destination = "/out";
    EXPECT_EQ(convertor.page_file_name(1), "/out/page0001.bmp");
    EXPECT_EQ(convertor.page_file_name(12345), "/out/page12345.bmp");
    convertor.picture_format = 7;
    EXPECT_EQ(convertor.page_file_name(3), "/out/page0003.jpg");
}

// XDG_CONFIG_HOME points at a folder of this process's own, so the stored settings can be read
// back byte by byte and removed afterwards.
TEST(ImageConvertor, SettingsStoreKeepsNoPassword)
{
    const fs::path config = fs::temp_directory_path() / ("amb_config_" + std::to_string(::getpid()));
    fs::remove_all(config);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    {
        ambrot_convertor convertor(amb_build::agent);
        convertor.password = "secret";
        convertor.picture_format = ambrot_convertor::kFormatJpeg;
        ASSERT_TRUE(convertor.serialize(true));
    }
    std::string stored;
    for (const auto& entry : fs::recursive_directory_iterator(config))
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            stored += std::string(std::istreambuf_iterator<char>(in), {});
        }
    // The store keeps values as hex digits.
    EXPECT_EQ(stored.find("736563726574"), std::string::npos) << stored;
    ambrot_convertor convertor(amb_build::agent);
    ASSERT_TRUE(convertor.serialize(false));
    // After loading, the format survives while the password comes back empty, so no password is
    // kept between runs.
    EXPECT_EQ(convertor.picture_format, ambrot_convertor::kFormatJpeg);
    EXPECT_EQ(convertor.password, "");
    fs::remove_all(config);
}

}  // namespace
