/*
 * Tests the settings store behind tk_reg_key, where each key path becomes a text file under
 * XDG_CONFIG_HOME or HOME/.config. They also test the plat layer that maps paths to files and
 * formats, parses and writes those files. The RegKey fixture gives every test its own config
 * folder, and the helpers read raw file bytes, build little-endian DWORD bytes and plant values of
 * any type, so results are checked against the bytes on disk. Cases cover accepted and refused key
 * paths, creation with private permissions, typed reads and writes, the serialize helpers, the
 * open_settings key that reads at open and writes at close, damaged files, and a write stopped
 * before its rename.
 */
#include "tk_regk.h"

#include "plat_reg.h"
#include "tk_excep.h"
#include "tk_trace.h"

#include "scoped_environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <tuple>
#include <utility>

#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// The key path used by most tests; key_file() is the file it maps to.
constexpr char kVornel[] = "Software\\Tessaly\\Vornel";
// Keeps the permission, setuid, setgid and sticky bits of st_mode and drops the file-type bits, so
// results compare with 0700 or 0600.
constexpr mode_t kPermissionBits = 07777;

mode_t mode_of(const fs::path& path)
{
    struct stat info {};
    // EXPECT rather than ASSERT since the helper returns a value; after a failed stat the zeroed
    // struct gives 0.
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & kPermissionBits;
}

std::string read_bytes(const fs::path& path)
{
    // Binary mode keeps CR bytes as stored; a missing file yields an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_bytes(const fs::path& path, const std::string& bytes)
{
    // Parent folders are made first so a damaged file can be planted before any key has created
    // them.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Least significant byte first: dword_bytes(0x00434241) gives 0x41, 0x42, 0x43, 0x00, and
// dword_bytes(1) gives a 1 followed by three zero bytes.
std::string dword_bytes(std::uint32_t number)
{
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>(number >> (8 * i));
    return bytes;
}

// Every test gets a fresh configuration folder of its own.
class RegKey : public testing::Test {
protected:
    // mkdtemp fills in the X characters of the pattern in place.
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "tk_regk_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        // config_ is not created here; several tests rely on it staying absent until a key writes.
        config_ = root_ / "config";
        ::setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    }
    // TearDown uses the throwing remove_all, so a cleanup failure fails the test.
    void TearDown() override { fs::remove_all(root_); }

    // The file kVornel maps to, as the path-mapping test confirms.
    fs::path key_file() const { return config_ / "Tessaly" / "Vornel.reg"; }

    // Creates or opens kVornel under the current user with the given access; disposition may be
    // null.
    static int open(tk_reg_key& key, std::uint32_t access = KEY_ALL_ACCESS,
                    std::uint32_t* disposition = nullptr)
    {
        return key.create(HKEY_CURRENT_USER, kVornel, nullptr, REG_OPTION_NON_VOLATILE, access,
                          nullptr, disposition);
    }

    // Writes a value of any type, bypassing the typed helpers.
    static void put_raw(const char* name, std::uint32_t type, const std::string& data)
    {
        // Works through the plat layer directly, so any type and any bytes can be stored,
        // including values tk_reg_key's typed setters would never write. A failed ASSERT only
        // leaves this helper.
        plat::reg_key key = plat::kNoRegKey;
        ASSERT_EQ(plat::reg_create_key(plat::kRegCurrentUser, kVornel, plat::kRegAllAccess, &key,
                                       nullptr),
                  0);
        EXPECT_EQ(plat::reg_set_value(key, name, type, data.data(),
                                      static_cast<std::uint32_t>(data.size())),
                  0);
        plat::reg_close_key(key);
    }

    // Declared before the other members and built before SetUp, then destroyed after TearDown, so
    // they bracket every setenv and unsetenv a test makes.
    test_support::scoped_environment xdg_{"XDG_CONFIG_HOME"};
    test_support::scoped_environment home_{"HOME"};
    fs::path root_;
    fs::path config_;
};

// ---- Where keys live --------------------------------------------------------

TEST_F(RegKey, KeyPathsMapToFilesInsideTheConfigFolder)
{
    struct path_case {
        std::string key_path;
        const char* file;  // below the config folder; null: rejected
    };
    // Accepted paths drop one leading "Software" in any letter case, turn the other components
    // into folders and give the last one the ".reg" suffix; "Software" elsewhere and spaces stay
    // as they are. Refused are the empty path, "Software" alone, "." and ".." components, and
    // empty components from doubled, leading or trailing backslashes. A forward slash, a name
    // already ending in ".reg" and an embedded NUL, which the s suffix keeps inside the string,
    // are refused too.
    const path_case cases[] = {
        {"Software\\Tessaly\\Vornel", "Tessaly/Vornel.reg"},
        {"SOFTWARE\\Tessaly\\Vornel", "Tessaly/Vornel.reg"},
        {"Tessaly\\Vornel", "Tessaly/Vornel.reg"},
        {"Software\\A\\B\\C", "A/B/C.reg"},
        {"Software\\Tessaly\\Software", "Tessaly/Software.reg"},
        {"Tessaly\\my settings", "Tessaly/my settings.reg"},
        {"", nullptr},
        {"Software", nullptr},
        {"Software\\..\\..\\etc", nullptr},
        {"Software\\Tessaly\\..", nullptr},
        {".\\Vornel", nullptr},
        {"Tessaly\\\\Vornel", nullptr},
        {"\\Tessaly", nullptr},
        {"Tessaly\\", nullptr},
        {"Tessaly/../../escape", nullptr},
        {"Tessaly\\Vornel.reg", nullptr},
        {"Tess\0aly"s, nullptr},
    };
    for (const path_case& c : cases) {
        // A sentinel that shows a refused path leaves the output untouched.
        std::string file = "unchanged";
        const int error = plat::reg_key_file(c.key_path, &file);
        if (c.file == nullptr) {
            EXPECT_EQ(error, EINVAL) << c.key_path;
            EXPECT_EQ(file, "unchanged") << c.key_path;
        } else {
            EXPECT_EQ(error, 0) << c.key_path;
            EXPECT_EQ(file, (config_ / c.file).string()) << c.key_path;
        }
    }
}

TEST_F(RegKey, ConfigFolderFallsBackToHomeDotConfig)
{
    // HOME points inside the scratch root, so the fallback file is known.
    const fs::path home = root_ / "home";
    ::setenv("HOME", home.c_str(), 1);
    const char* const xdg_values[] = {nullptr, "", "relative/config"};
    // An unset, empty or relative XDG_CONFIG_HOME all fall back to HOME/.config.
    for (const char* xdg : xdg_values) {
        if (xdg == nullptr)
            ::unsetenv("XDG_CONFIG_HOME");
        else
            ::setenv("XDG_CONFIG_HOME", xdg, 1);
        std::string file;
        EXPECT_EQ(plat::reg_key_file(kVornel, &file), 0);
        EXPECT_EQ(file, (home / ".config/Tessaly/Vornel.reg").string())
            << (xdg != nullptr ? xdg : "(unset)");
    }
}

TEST_F(RegKey, SubKeyOfAnOpenKeyIsTheSameAsItsFullPath)
{
    plat::reg_key tessaly = plat::kNoRegKey;
    plat::reg_key vornel = plat::kNoRegKey;
    // Opening a subkey through its parent's handle must reach the same file as the full path.
    ASSERT_EQ(plat::reg_create_key(plat::kRegCurrentUser, "Software\\Tessaly",
                                   plat::kRegAllAccess, &tessaly, nullptr),
              0);
    ASSERT_EQ(plat::reg_create_key(tessaly, "Vornel", plat::kRegAllAccess, &vornel, nullptr), 0);
    // A relative subkey climbing out of the config folder is refused with EINVAL.
    EXPECT_EQ(plat::reg_create_key(tessaly, "..\\..\\escape", plat::kRegAllAccess, &vornel,
                                   nullptr),
              EINVAL);
    const std::string text = "x";
    // Two bytes, so the stored string includes its terminating zero.
    EXPECT_EQ(plat::reg_set_value(vornel, "text", plat::kRegSz, text.c_str(), 2), 0);

    tk_reg_key key;
    // A separate key opened by the full path reads the value written through the subkey handle.
    ASSERT_EQ(open(key), 0);
    std::string loaded;
    EXPECT_TRUE(key.serialize_string("text", loaded, false));
    EXPECT_EQ(loaded, "x");
    EXPECT_EQ(plat::reg_close_key(vornel), 0);
    EXPECT_EQ(plat::reg_close_key(tessaly), 0);
    // A second close of the same handle reports EBADF.
    EXPECT_EQ(plat::reg_close_key(tessaly), EBADF);
}

// ---- Creating keys ----------------------------------------------------------

TEST_F(RegKey, CreateMakesPrivateFoldersAndFileAndReportsDisposition)
{
    tk_reg_key first(kVornel);
    std::uint32_t disposition = 0;
    ASSERT_EQ(open(first, KEY_ALL_ACCESS, &disposition), 0);
    // A first create makes the key and writes only the header line; a later create of the same
    // path reports an existing key.
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    EXPECT_TRUE(first.is_open());
    EXPECT_EQ(first.path(), kVornel);
    EXPECT_EQ(read_bytes(key_file()), "tessaly-settings 1\n");
    // Both folder levels and the file are private to the owner.
    EXPECT_EQ(mode_of(config_), 0700u);
    EXPECT_EQ(mode_of(config_ / "Tessaly"), 0700u);
    EXPECT_EQ(mode_of(key_file()), 0600u);

    EXPECT_EQ(first.set_value(1u, "flag"), 0);
    // A write rewrites the file and must keep its 0600 mode.
    EXPECT_EQ(mode_of(key_file()), 0600u);

    tk_reg_key second;
    ASSERT_EQ(open(second, KEY_ALL_ACCESS, &disposition), 0);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
}

TEST_F(RegKey, FailedCreateKeepsTheKeyHeldBeforeAndEscapesNowhere)
{
    tk_reg_key key;
    ASSERT_EQ(open(key), 0);
    // A path that climbs out through ".." and a null path are both refused, and the key keeps the
    // handle it held before.
    EXPECT_EQ(key.create(HKEY_CURRENT_USER, "Software\\Tessaly\\..\\..\\..\\outside", nullptr, 0,
                         KEY_ALL_ACCESS, nullptr, nullptr),
              EINVAL);
    EXPECT_EQ(key.create(HKEY_CURRENT_USER, nullptr, nullptr, 0, KEY_ALL_ACCESS, nullptr, nullptr),
              EINVAL);

    // A FIFO where a key's file belongs must neither open nor block.
    fs::create_directories(config_ / "Tessaly");
    ASSERT_EQ(::mkfifo((config_ / "Tessaly" / "Pipe.reg").c_str(), 0600), 0);
    // EEXIST comes back instead of the FIFO being opened.
    EXPECT_EQ(key.create(HKEY_CURRENT_USER, "Software\\Tessaly\\Pipe", nullptr, 0, KEY_ALL_ACCESS,
                         nullptr, nullptr),
              EEXIST);

    ASSERT_TRUE(key.is_open());
    bool on = true;
    EXPECT_TRUE(key.serialize_bool("flag", on, true));
    // The value lands in kVornel's file alone, showing the key still holds the handle from the
    // first open.
    EXPECT_EQ(plat::reg_parse(read_bytes(key_file())),
              (plat::reg_values{{"flag", plat::kRegDword, dword_bytes(1)}}));
    // No file or folder named "outside" appears anywhere under the scratch root.
    for (const auto& entry : fs::recursive_directory_iterator(root_))
        EXPECT_EQ(entry.path().string().find("outside"), std::string::npos) << entry.path();
}

TEST_F(RegKey, ReadOnlyKeyRefusesWrites)
{
    tk_reg_key writer;
    ASSERT_EQ(open(writer), 0);
    ASSERT_EQ(writer.set_value(5u, "count"), 0);

    tk_reg_key reader;
    // KEY_READ access refuses set_value with EACCES; a store through serialize_number reports
    // false, while a load still works.
    ASSERT_EQ(open(reader, KEY_READ), 0);
    EXPECT_EQ(reader.set_value(6u, "count"), EACCES);
    std::uint32_t count = 0;
    EXPECT_FALSE(reader.serialize_number("count", count, true));
    EXPECT_TRUE(reader.serialize_number("count", count, false));
    EXPECT_EQ(count, 5u);
}

// ---- Settings ---------------------------------------------------------------

// The wizard's shape: one key object stores at the end, a new one loads at
// the next start.
TEST_F(RegKey, SettingsRoundTripThroughANewKey)
{
    // One key stores every value and its scope ends before a second key opens the same path and
    // loads them.
    const bool switches[] = {true, false};
    // An empty string, backslashes, line breaks, non-ASCII bytes and printf directives must all
    // come back byte for byte.
    const std::string texts[] = {
        "", "C:\\Reports\\out.xls", "a:b\nc\r\n", "Z\xc3\xbcrich", "p@ss word%s%n",
    };
    // Includes 0 and the largest 32-bit value.
    const std::uint32_t numbers[] = {0, 1, 7, 0x12345678, 0xffffffff};
    {
        tk_reg_key key(kVornel);
        ASSERT_EQ(open(key), 0);
        for (std::size_t i = 0; i < std::size(switches); ++i) {
            bool value = switches[i];
            EXPECT_TRUE(key.serialize_bool(("switch" + std::to_string(i)).c_str(), value, true));
        }
        for (std::size_t i = 0; i < std::size(texts); ++i) {
            std::string value = texts[i];
            EXPECT_TRUE(key.serialize_string(("text" + std::to_string(i)).c_str(), value, true));
        }
        for (std::size_t i = 0; i < std::size(numbers); ++i) {
            std::uint32_t value = numbers[i];
            EXPECT_TRUE(key.serialize_number(("number" + std::to_string(i)).c_str(), value, true));
        }
    }
    tk_reg_key key(kVornel);
    ASSERT_EQ(open(key), 0);
    for (std::size_t i = 0; i < std::size(switches); ++i) {
        // Loads start from a different value, so a load that changes nothing is caught.
        bool value = !switches[i];
        EXPECT_TRUE(key.serialize_bool(("switch" + std::to_string(i)).c_str(), value, false));
        EXPECT_EQ(value, switches[i]) << i;
    }
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        std::string value = "default";
        EXPECT_TRUE(key.serialize_string(("text" + std::to_string(i)).c_str(), value, false));
        EXPECT_EQ(value, texts[i]) << i;
    }
    for (std::size_t i = 0; i < std::size(numbers); ++i) {
        std::uint32_t value = 42;
        EXPECT_TRUE(key.serialize_number(("number" + std::to_string(i)).c_str(), value, false));
        EXPECT_EQ(value, numbers[i]) << i;
    }
}

TEST_F(RegKey, AbsentValuesKeepTheirDefaults)
{
    tk_reg_key key(kVornel);
    ASSERT_EQ(open(key), 0);
    // A load of an absent value returns false and leaves the variable as it was, for both starting
    // values of a switch.
    for (const bool initial : {true, false}) {
        bool on = initial;
        EXPECT_FALSE(key.serialize_bool("flag", on, false));
        EXPECT_EQ(on, initial);
    }
    std::string text = "default";
    EXPECT_FALSE(key.serialize_string("password", text, false));
    EXPECT_EQ(text, "default");
    std::uint32_t number = 42;
    EXPECT_FALSE(key.serialize_number("count", number, false));
    EXPECT_EQ(number, 42u);
    std::uint32_t size = 0;
    // A size query for an absent value reports ENOENT.
    EXPECT_EQ(key.get_value(nullptr, "password", &size), ENOENT);
}

TEST_F(RegKey, HelpersWithoutAnOpenKeyAnswerFalseAndWriteNothing)
{
    // The key is given a path but never opened.
    tk_reg_key key(kVornel);
    bool on = true;
    std::string text = "default";
    std::uint32_t number = 42;
    for (const bool store : {true, false}) {
        EXPECT_FALSE(key.serialize_bool("flag", on, store));
        EXPECT_FALSE(key.serialize_string("text", text, store));
        EXPECT_FALSE(key.serialize_number("count", number, store));
    }
    EXPECT_TRUE(on);
    EXPECT_EQ(text, "default");
    EXPECT_EQ(number, 42u);
    // Neither stores nor loads reach the disk: the config folder is never created.
    EXPECT_FALSE(fs::exists(config_));

    std::uint32_t read = 0;
    // A typed read on an unopened key reports EBADF instead of throwing.
    EXPECT_EQ(key.get_value(read, "flag"), EBADF);
}

TEST_F(RegKey, SwitchStoredAsSevenLoadsOnAndStoresBackAsOne)
{
    tk_reg_key key;
    ASSERT_EQ(open(key), 0);
    // Any nonzero number loads as true, and storing true back writes 1.
    ASSERT_EQ(key.set_value(7u, "flag"), 0);
    bool on = false;
    EXPECT_TRUE(key.serialize_bool("flag", on, false));
    EXPECT_TRUE(on);
    EXPECT_TRUE(key.serialize_bool("flag", on, true));
    std::uint32_t number = 0;
    EXPECT_EQ(key.get_value(number, "flag"), 0);
    EXPECT_EQ(number, 1u);
}

TEST_F(RegKey, PasswordIsStoredAsPlainText)
{
    tk_reg_key key;
    ASSERT_EQ(open(key), 0);
    std::string password = "s3cret";
    // The file holds the value's bytes plus a terminating zero under the string type, with no
    // encoding.
    ASSERT_TRUE(key.serialize_string("password", password, true));
    EXPECT_EQ(plat::reg_parse(read_bytes(key_file())),
              (plat::reg_values{{"password", plat::kRegSz, "s3cret\0"s}}));
}

TEST_F(RegKey, TextLoadsReadValuesOfAnyTypeAsTheirBytes)
{
    struct text_case {
        std::uint32_t type;
        std::string data;
        bool loads;
        const char* text;  // when it loads
    };
    // Text loads take the bytes up to the first zero whatever the type: DWORD 7 gives the single
    // byte 0x07, 0x00434241 gives "ABC", binary data without a zero loads whole, and "x\0y\0"
    // stops at "x". Empty data of any type does not load and leaves the default.
    const text_case cases[] = {
        {plat::kRegDword, dword_bytes(7), true, "\x07"},
        {plat::kRegDword, dword_bytes(0x00434241), true, "ABC"},
        {plat::kRegBinary, "ab", true, "ab"},  // no terminating zero
        {plat::kRegSz, "x\0y\0"s, true, "x"},
        {plat::kRegSz, "", false, nullptr},
        {plat::kRegBinary, "", false, nullptr},
    };
    tk_reg_key key;
    ASSERT_EQ(open(key), 0);
    for (const text_case& c : cases) {
        put_raw("text", c.type, c.data);
        std::string text = "default";
        EXPECT_EQ(key.serialize_string("text", text, false), c.loads) << c.type << " " << c.data;
        EXPECT_EQ(text, c.loads ? c.text : "default") << c.type << " " << c.data;
    }
}

TEST_F(RegKey, NumberLoadsTakeAtMostFourBytesOfAnyType)
{
    struct number_case {
        std::uint32_t type;
        std::string data;
        bool loads;
        std::uint32_t number;  // when it loads
    };
    // Number loads accept up to four bytes, least significant first, whatever the type: "\x34\x12"
    // gives 0x1234, the character '1' gives its byte value 0x31 and empty data loads as 0, while
    // the six bytes of "hello\0" are too many.
    const number_case cases[] = {
        {plat::kRegSz, "hello\0"s, false, 0},
        {plat::kRegBinary, "\x34\x12", true, 0x1234},
        {plat::kRegSz, "\0"s, true, 0},
        {plat::kRegSz, "1\0"s, true, 0x31},
        {plat::kRegBinary, "", true, 0},
    };
    tk_reg_key key;
    ASSERT_EQ(open(key), 0);
    for (const number_case& c : cases) {
        put_raw("value", c.type, c.data);
        std::uint32_t number = 42;
        EXPECT_EQ(key.serialize_number("value", number, false), c.loads) << c.type << " " << c.data;
        EXPECT_EQ(number, c.loads ? c.number : 42u) << c.type << " " << c.data;
        // serialize_bool loads exactly when the number loads and gives true for a nonzero number.
        bool on = true;
        EXPECT_EQ(key.serialize_bool("value", on, false), c.loads);
        EXPECT_EQ(on, c.loads ? c.number != 0 : true);
    }
}

TEST_F(RegKey, BufferReadReportsTheSizeAndRefusesSmallBuffers)
{
    tk_reg_key key;
    ASSERT_EQ(open(key), 0);
    ASSERT_EQ(key.set_value("abc", "text"), 0);

    // A null buffer asks only for the size, which counts the terminating zero: "abc" needs 4.
    std::uint32_t size = 0;
    EXPECT_EQ(key.get_value(nullptr, "text", &size), 0);
    EXPECT_EQ(size, 4u);

    char small[2] = {'-', '-'};
    size = sizeof small;
    // Too small a buffer returns ERANGE, reports the needed size and leaves the buffer untouched.
    EXPECT_EQ(key.get_value(small, "text", &size), ERANGE);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(std::string(small, sizeof small), "--");

    char fits[8] = {};
    size = sizeof fits;
    EXPECT_EQ(key.get_value(fits, "text", &size), 0);
    EXPECT_EQ(size, 4u);
    EXPECT_STREQ(fits, "abc");
}

TEST_F(RegKey, MisuseIsAnInternalError)
{
    // Writes or a create with no root on a key never opened, and a null name, size pointer or text
    // on an open key, each throw tk_mail_assertion.
    tk_reg_key closed;
    EXPECT_THROW(closed.set_value(1u, "flag"), tk_mail_assertion);
    EXPECT_THROW(closed.set_value("text", "text"), tk_mail_assertion);
    EXPECT_THROW(closed.create(plat::kNoRegKey, kVornel, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                               nullptr),
                 tk_mail_assertion);

    tk_reg_key key;
    ASSERT_EQ(open(key), 0);
    std::uint32_t number = 0;
    std::uint32_t size = 0;
    char buffer[4];
    EXPECT_THROW(key.get_value(number, nullptr), tk_mail_assertion);
    EXPECT_THROW(key.get_value(buffer, nullptr, &size), tk_mail_assertion);
    EXPECT_THROW(key.get_value(buffer, "text", nullptr), tk_mail_assertion);
    EXPECT_THROW(key.set_value(nullptr, "text"), tk_mail_assertion);
}

TEST_F(RegKey, TracesNameTheValueAndReportTypeAndSize)
{
    const std::string log = (root_ / "trace.log").string();
    // Logs for this test's scope to a file in the scratch root.
    tk_logger logger(log.c_str(), true, 1, false);
    tk_reg_key key;
    ASSERT_EQ(open(key), 0);
    // The value name holds printf directives, and the traces show it verbatim.
    ASSERT_EQ(key.set_value("abcdef", "%s%n"), 0);
    std::uint32_t number = 0;
    // Seven bytes are too many for a number, so the read fails with ERANGE after tracing the type
    // and size.
    EXPECT_EQ(key.get_value(number, "%s%n"), ERANGE);
    std::uint32_t size = 0;
    EXPECT_EQ(key.get_value(nullptr, "%s%n", &size), 0);

    // Create and set_value trace only their entry; each get_value traces its entry and then
    // "type=1, size=7" for "abcdef" with its terminating zero.
    EXPECT_EQ(read_bytes(log),
              "tk_reg_key::create\r\n"
              "tk_reg_key::set_value\r\n"
              "tk_reg_key::get_value(ulong, %s%n)\r\n"
              "type=1, size=7\r\n"
              "tk_reg_key::get_value(LPTSTR, %s%n)\r\n"
              "type=1, size=7\r\n");
}

// ---- A convertor's settings: read once, written once -------------------------

ino_t inode_of(const fs::path& path)
{
    // Compared before and after a step; an unchanged inode shows the key file was not replaced.
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_ino;
}

// The key of open_settings answers every value operation from the copy it
// read as the store itself answers it.
TEST_F(RegKey, SettingsKeyAnswersAsTheStoreDoes)
{
    // What the value operations give for "value" and an absent value.
    using answers = std::tuple<int, std::uint32_t, int, std::uint32_t, int, std::uint32_t, std::string, bool,
                               std::string, int>;
    // Collects the number read, the size query, a read into a two-byte buffer, a text load and a
    // size query for an absent value; tuples compare member by member, so any difference shows.
    const auto ask = [](tk_reg_key& key) {
        std::uint32_t number = 42;
        const int number_error = key.get_value(number, "value");
        std::uint32_t size = 0;
        const int size_error = key.get_value(nullptr, "value", &size);
        char small[2] = {'-', '-'};
        std::uint32_t small_size = sizeof small;
        const int small_error = key.get_value(small, "value", &small_size);
        std::string text = "default";
        const bool text_loads = key.serialize_string("value", text, false);
        std::uint32_t absent_size = 0;
        return answers{number_error, number, size_error, size, small_error, small_size,
                       std::string(small, sizeof small), text_loads, text,
                       key.get_value(nullptr, "absent", &absent_size)};
    };
    // A DWORD, strings with and without an inner zero, short and empty binary data, and a string
    // too long for a number.
    const std::pair<std::uint32_t, std::string> cases[] = {
        {plat::kRegDword, dword_bytes(7)}, {plat::kRegSz, "abc\0"s},  {plat::kRegSz, "x\0y\0"s},
        {plat::kRegBinary, "\x34\x12"},   {plat::kRegBinary, ""},    {plat::kRegSz, "hello\0"s},
    };
    for (const auto& [type, data] : cases) {
        // Rewritten before both keys open, so the held copy reads the current value.
        put_raw("value", type, data);
        tk_reg_key store;
        ASSERT_EQ(open(store), 0);
        tk_reg_key held;
        ASSERT_EQ(held.open_settings(kVornel), 0);
        EXPECT_EQ(ask(held), ask(store)) << type << " " << data;
    }
}

TEST_F(RegKey, SettingsKeyReadsWhenItOpensAndWritesOnceWhenItCloses)
{
    // Written before the key opens; "kept" is never touched by the key and must survive the close.
    put_raw("kept", plat::kRegSz, "other\0"s);
    put_raw("flag", plat::kRegDword, dword_bytes(0));

    tk_reg_key key(kVornel);
    ASSERT_EQ(key.open_settings(kVornel), 0);
    EXPECT_TRUE(key.is_open());
    // What the file holds now is no longer read.
    put_raw("flag", plat::kRegDword, dword_bytes(5));
    // The bytes and inode after this outside write are the baseline the key must leave alone until
    // it closes.
    const std::string changed = read_bytes(key_file());
    const ino_t file_now = inode_of(key_file());
    std::uint32_t number = 42;
    EXPECT_TRUE(key.serialize_number("flag", number, false));
    // The key answers 0, the value it read at open.
    EXPECT_EQ(number, 0u);

    bool on = true;
    std::string text = "C:\\out.xls";
    EXPECT_TRUE(key.serialize_bool("flag", on, true));
    EXPECT_TRUE(key.serialize_string("dest", text, true));
    EXPECT_TRUE(key.serialize_bool("flag", on, false));
    EXPECT_TRUE(on) << "a set is read back before the key closes";
    EXPECT_EQ(read_bytes(key_file()), changed) << "nothing is written before the key closes";
    EXPECT_EQ(inode_of(key_file()), file_now);

    // Close writes the values read at open merged with the key's stores: "kept" stays, "flag"
    // becomes 1 and "dest" is added.
    EXPECT_EQ(key.close(), 0);
    EXPECT_FALSE(key.is_open());
    EXPECT_EQ(plat::reg_parse(read_bytes(key_file())),
              (plat::reg_values{{"kept", plat::kRegSz, "other\0"s},
                                {"flag", plat::kRegDword, dword_bytes(1)},
                                {"dest", plat::kRegSz, "C:\\out.xls\0"s}}));
    EXPECT_EQ(mode_of(key_file()), 0600u);

    // A key that only read writes nothing.
    const ino_t written = inode_of(key_file());
    // A key that only loads leaves the file's inode unchanged when it closes.
    tk_reg_key reader;
    ASSERT_EQ(reader.open_settings(kVornel), 0);
    EXPECT_TRUE(reader.serialize_number("flag", number, false));
    EXPECT_EQ(reader.close(), 0);
    EXPECT_EQ(inode_of(key_file()), written);
}

TEST_F(RegKey, SettingsKeyWithoutAFileMakesItOnlyWhenItWrites)
{
    {
        // A key whose file does not exist still opens, and its loads report absent values.
        tk_reg_key reader;
        ASSERT_EQ(reader.open_settings(kVornel), 0);
        bool on = true;
        EXPECT_FALSE(reader.serialize_bool("flag", on, false));
        EXPECT_TRUE(on);
    }
    // A key that only read creates nothing.
    EXPECT_FALSE(fs::exists(config_));

    {
        tk_reg_key writer;
        ASSERT_EQ(writer.open_settings(kVornel), 0);
        bool on = true;
        EXPECT_TRUE(writer.serialize_bool("flag", on, true));
        // Even after a store, nothing is written before the key's scope ends.
        EXPECT_FALSE(fs::exists(config_));
    }
    // The destructor closed the key and wrote the header and the one value, inside private
    // folders.
    EXPECT_EQ(read_bytes(key_file()), "tessaly-settings 1\n4:666c6167:01000000\n");
    EXPECT_EQ(mode_of(config_), 0700u);
    EXPECT_EQ(mode_of(config_ / "Tessaly"), 0700u);

    // A write that cannot be made is the close's error, and the file stays
    // as it was.
    tk_reg_key too_large;
    ASSERT_EQ(too_large.open_settings(kVornel), 0);
    // A text of kRegMaxFileBytes bytes is over the limit, more so once written as hex, which takes
    // two characters per byte.
    std::string text(plat::kRegMaxFileBytes, 'x');
    EXPECT_TRUE(too_large.serialize_string("text", text, true));
    // The store succeeds in memory; the error comes at close as EFBIG, the key ends closed, and
    // the file keeps its earlier contents.
    EXPECT_EQ(too_large.close(), EFBIG);
    EXPECT_FALSE(too_large.is_open());
    EXPECT_EQ(read_bytes(key_file()), "tessaly-settings 1\n4:666c6167:01000000\n");

    // A FIFO in the key file's place is not read.
    ASSERT_EQ(::mkfifo((config_ / "Tessaly" / "Pipe.reg").c_str(), 0600), 0);
    tk_reg_key pipe;
    // Through open_settings a FIFO in the file's place gives EINVAL, where create gives EEXIST.
    EXPECT_EQ(pipe.open_settings("Software\\Tessaly\\Pipe"), EINVAL);
    EXPECT_FALSE(pipe.is_open());
}

// ---- The file ---------------------------------------------------------------

TEST_F(RegKey, FormatWritesTheDocumentedLines)
{
    // The file is a header line, then one line per value in the given order: the type number, the
    // hex of the name and the hex of the data, joined by colons. An empty name or empty data
    // leaves its field empty, and parsing the text gives back the same values.
    const plat::reg_values values = {
        {"flag", plat::kRegDword, dword_bytes(1)},
        {"", plat::kRegSz, "ab\0"s},
        {"empty", plat::kRegBinary, ""},
    };
    const std::string text = "tessaly-settings 1\n"
                             "4:666c6167:01000000\n"
                             "1::616200\n"
                             "3:656d707479:\n";
    EXPECT_EQ(plat::reg_format(values), text);
    EXPECT_EQ(plat::reg_parse(text), values);
}

TEST_F(RegKey, ParseKeepsTheGoodLinesOfAHandEditedFile)
{
    // Parsing skips the lines it cannot read rather than refusing the whole file.
    const std::string text = "tessaly-settings 1\r\n"
                             "4:666C6167:07000000\r\n"  // upper-case hex, CRLF
                             "4:636f756e74:0700\n"      // DWORD of 2 bytes
                             "nonsense\n"
                             "1:74657874:6f6c6400\n"
                             "1:74657874:6e657700\n"    // a later line wins
                             "1:6c617374:6100";         // cut before its line end
    // Only flag and text survive: the two-byte DWORD, the nonsense line and the unterminated last
    // line are dropped, and the second "text" line replaces the first.
    EXPECT_EQ(plat::reg_parse(text), (plat::reg_values{
                                         {"flag", plat::kRegDword, dword_bytes(7)},
                                         {"text", plat::kRegSz, "new\0"s},
                                     }));
}

TEST_F(RegKey, DamagedFilesReadAsAbsentAndHealOnTheNextWrite)
{
    // 512 bytes from a fixed arithmetic sequence, nothing like a settings file.
    std::string junk;
    for (int i = 0; i < 512; ++i)
        junk += static_cast<char>((i * 37 + 11) % 256);
    // Every variant must read flag and text as absent. A wrong, cut or other-version header hides
    // the whole file, even a good line after it. A line with bad hex, a wrong field count, a
    // signed or overflowing type, a DWORD not of four bytes or no line end is dropped.
    const std::string damaged[] = {
        "",
        "garbage that is not a settings file\n4:666c6167:07000000\n",
        junk,
        "tessaly-settings 1\n4:666c6167:0700",          // cut inside the line
        "tessaly-settings 1\n4:666c6167:07",            // cut at an even length
        "tessaly-settings",                             // cut inside the header
        "tessaly-settings 2\n4:666c6167:07000000\n",    // another version
        "tessaly-settings 1\n4:666c6167:0700000g\n",    // not hex
        "tessaly-settings 1\n4:666c616:07000000\n",     // odd hex
        "tessaly-settings 1\n4:666c6167:070000\n",      // DWORD of 3 bytes
        "tessaly-settings 1\n-4:666c6167:07000000\n",   // signed type
        "tessaly-settings 1\n4294967300:666c6167:07000000\n",  // type overflows
        "tessaly-settings 1\n4:666c6167\n",             // a field missing
        "tessaly-settings 1\n4:666c6167:07000000:00\n", // a field too many
        "tessaly-settings 1\n1:74657874:" + junk + "\n",
    };
    for (const std::string& bytes : damaged) {
        write_bytes(key_file(), bytes);
        tk_reg_key key;
        ASSERT_EQ(open(key), 0);
        bool on = false;
        EXPECT_FALSE(key.serialize_bool("flag", on, false)) << bytes;
        EXPECT_FALSE(on);
        std::string text = "default";
        EXPECT_FALSE(key.serialize_string("text", text, false)) << bytes;
        EXPECT_EQ(text, "default");

        on = true;
        // A store after damage replaces the whole file with a fresh header and the one value,
        // keeping none of the damaged bytes.
        EXPECT_TRUE(key.serialize_bool("flag", on, true));
        on = false;
        EXPECT_TRUE(key.serialize_bool("flag", on, false));
        EXPECT_TRUE(on);
        EXPECT_EQ(read_bytes(key_file()), "tessaly-settings 1\n4:666c6167:01000000\n");
    }
}

TEST_F(RegKey, CrashBeforeTheRenameLeavesTheOldFileReadable)
{
    tk_reg_key key;
    ASSERT_EQ(open(key), 0);
    // The value 7 is the state a restart must still find.
    ASSERT_EQ(key.set_value(7u, "flag"), 0);
    const std::string before = read_bytes(key_file());

    // The interrupted write: the temporary file is complete, the rename
    // never happens.
    std::string temporary;
    // Writes the complete new contents to a 0600 temporary file beside the key file, without
    // renaming it over the key file.
    ASSERT_EQ(plat::reg_write_temporary(key_file().string(),
                                        {{"flag", plat::kRegDword, dword_bytes(0)}}, &temporary),
              0);
    EXPECT_EQ(fs::path(temporary).parent_path(), key_file().parent_path());
    EXPECT_EQ(mode_of(temporary), 0600u);
    EXPECT_EQ(read_bytes(key_file()), before);

    tk_reg_key after_restart;
    // A fresh key still reads the old value, since the key file was never replaced.
    ASSERT_EQ(open(after_restart), 0);
    std::uint32_t number = 0;
    EXPECT_EQ(after_restart.get_value(number, "flag"), 0);
    EXPECT_EQ(number, 7u);

    // The stray temporary file is harmless to later writes.
    EXPECT_EQ(after_restart.set_value(3u, "flag"), 0);
    EXPECT_EQ(after_restart.get_value(number, "flag"), 0);
    EXPECT_EQ(number, 3u);
    EXPECT_TRUE(fs::exists(temporary));
}

} // namespace
