/*
 * Tests of the exception types and of singleton. tk_make_assert_code hex-encodes "file\line" after
 * a fixed "Internal error: \ncode=" prefix, and tk_source_name strips folder and extension at
 * compile time. tk_exception carries level, code and text, tk_exception_ex takes errno, and
 * tk_mail_assertion is a level 2 internal error, while tk_final_exception is no tk_exception at
 * all. A singleton class allows one live object and throws on a second, or on access when none
 * lives.
 */
#include "tk_excep.h"
#include "tk_singl.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

struct assert_code_case {
    const char* file;
    int line;
    const char* digits;
};

class AssertCode : public testing::TestWithParam<assert_code_case> {};

TEST_P(AssertCode, HexOfFileBackslashLine)
{
    const auto& c = GetParam();
    // Example: "a", 7 gives the bytes of "a\7", that is 61, 5c, 37, so "615c37". Digits are lower
    // case, and a negative line keeps its minus sign: "x", -1 gives 78 5c 2d 31.
    EXPECT_EQ(tk_make_assert_code(c.file, c.line), std::string("Internal error: \ncode=") + c.digits);
}

INSTANTIATE_TEST_SUITE_P(
    Positions, AssertCode,
    testing::Values(assert_code_case{"tk_threa", 92, "746b5f74687265615c3932"},
                    assert_code_case{"a", 7, "615c37"},
                    assert_code_case{"", 0, "5c30"},
                    assert_code_case{"x", -1, "785c2d31"},
                    // Bytes of 0x80 and above give exactly two digits each.
                    assert_code_case{"\xc3\xa9", 1, "c3a95c31"},
                    assert_code_case{"\xff", 12, "ff5c3132"}));

TEST(SourceName, StripsFolderAndExtension)
{
    // static_assert proves tk_source_name runs at compile time.
    static_assert(tk_source_name("/src/TK/tk_threa.cpp") == "tk_threa");
    static_assert(tk_source_name("amb_conv.cpp") == "amb_conv");
    static_assert(tk_source_name("noext") == "noext");
}

TEST(Exceptions, LevelsCodesAndMessages)
{
    const tk_exception empty("", 1);
    // Empty text falls back to "Unknown exception", and the code defaults to 0.
    EXPECT_STREQ(empty.what(), "Unknown exception");
    EXPECT_EQ(empty.level(), 1);
    EXPECT_EQ(empty.code(), 0);

    const tk_exception bare(0);
    // Built from a number alone, it has the same fallback text.
    EXPECT_STREQ(bare.what(), "Unknown exception");

    const tk_mail_assertion internal("a", 7);
    EXPECT_EQ(internal.level(), 2);
    EXPECT_EQ(internal.code(), 0);
    EXPECT_STREQ(internal.what(), "Internal error: \ncode=615c37");
}

TEST(Exceptions, SystemErrorCarriesNumberAndText)
{
    // errno is cleared so that the value the default tk_exception_ex picks up comes from the
    // failing remove.
    errno = 0;
    ASSERT_NE(std::remove("/nonexistent-folder-for-test/file"), 0);
    const tk_exception_ex failure;
    EXPECT_EQ(failure.code(), ENOENT);
    EXPECT_EQ(failure.level(), 1);
    const std::string text = failure.what();
    // This exact text depends on the C library's message for ENOENT.
    EXPECT_EQ(text, "No such file or directory");
}

TEST(Exceptions, CatchingTkExceptionLeavesFinalExceptionAlone)
{
    // Returns true only when the tk_exception handler catches; anything else falls to catch (...).
    auto caught_as_tk = [](auto thrower) {
        try {
            thrower();
        } catch (const tk_exception&) {
            return true;
        } catch (...) {
            return false;
        }
        return false;
    };
    EXPECT_TRUE(caught_as_tk([] { throw tk_exception_ex(ENOENT); }));
    EXPECT_TRUE(caught_as_tk([] { throw tk_mail_assertion("f", 1); }));
    // tk_final_exception gets past a catch of tk_exception, so only a catch-all or a handler for
    // its own type stops it.
    EXPECT_FALSE(caught_as_tk([] { throw tk_final_exception(); }));
}

TEST(Exceptions, CheckMacroThrowsCodedPosition)
{
    try {
        TK_CHECK(1 + 1 == 3);
        FAIL() << "no exception";
    } catch (const tk_mail_assertion& e) {
        // "test_excep\<line>" in hex begins with the hex of "test_excep\".
        EXPECT_EQ(std::string(e.what()).rfind("Internal error: \ncode=746573745f65786365705c", 0), 0u)
            << e.what();
    }
}

// Each class has a slot of its own, so live service_a and service_b objects do not clash.
struct service_a : singleton<service_a> {};
struct service_b : singleton<service_b> {};

TEST(Singleton, SecondObjectIsInternalErrorAndFirstStays)
{
    service_a first;
    // The failed second object leaves the first as the one get() returns.
    EXPECT_THROW(service_a second, tk_mail_assertion);
    EXPECT_EQ(&service_a::get(), &first);
}

TEST(Singleton, AccessAfterDestructionIsInternalError)
{
    {
        service_a alive;
        EXPECT_TRUE(service_a::exists());
    }
    EXPECT_FALSE(service_a::exists());
    // After the object is gone, exists() is false and get() throws instead of handing out a
    // dangling reference.
    EXPECT_THROW(service_a::get(), tk_mail_assertion);
}

TEST(Singleton, SlotsArePerClass)
{
    service_a a;
    EXPECT_FALSE(service_b::exists());
    service_b b;
    EXPECT_EQ(&service_b::get(), &b);
}

} // namespace
