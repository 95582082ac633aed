/*
 * Tests opening documents with pdf_open_document against files built once per suite: a plain
 * two-page file, an encrypted one, a copy under an unknown security handler, and empty, garbage
 * and truncated files. Each parameterised case either opens and has at least one page, or throws a
 * tk_exception at level 1 with the expected message. A last test checks that the trace log shows
 * the open call with any password masked.
 */
#include "pdf_doc.h"
#include "pdf_fixture.h"
#include "tk_excep.h"
#include "tk_trace.h"

#include <poppler/PDFDoc.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

using pdfr::kCannotReadPdf;
using pdfr::kIncorrectPassword;
using pdfr::pdf_global_params;
using pdfr::pdf_open_document;

namespace fs = std::filesystem;

namespace {

class DocumentOpen : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The process id keeps concurrent runs of the test binary from sharing or deleting each
        // other's folder; every test in the suite reuses it until TearDownTestSuite removes it.
        folder_ = fs::temp_directory_path() / ("pdf_open_" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        using namespace pdf_fixture;
        document plain;
        plain.add_page(612, 792).text(72, 700, "Hello");
        plain.add_page(612, 792);
        plain.save(folder_ / "plain.pdf");

        document locked;
        locked.add_page(612, 792).text(72, 700, "Secret");
        locked.encrypt("user", "owner");
        const std::string bytes = locked.bytes();
        write_file(folder_ / "locked.pdf", bytes);
        // The same document behind a security handler nobody has; the name
        // keeps its length, so every offset stays right.
        std::string foreign = bytes;
        // If the marker is absent, the ASSERT returns from SetUpTestSuite, and the files below it
        // are never written.
        const auto at = foreign.find("/Standard");
        ASSERT_NE(at, std::string::npos);
        // 9 is the length of "/Standard", so the byte count and every cross-reference offset stay
        // the same.
        foreign.replace(at, 9, "/Xtandard");
        write_file(folder_ / "foreign.pdf", foreign);

        write_file(folder_ / "zero.pdf", "");
        // A missing.pdf is never written, so the case that names it tests a path that does not
        // exist.
        write_file(folder_ / "garbage.pdf", damage::garbage(3000));
        write_file(folder_ / "truncated.pdf", damage::truncated(plain.bytes(), 200));
    }
    static void TearDownTestSuite() { fs::remove_all(folder_); }

    static std::string path(const char* name) { return (folder_ / name).string(); }

    pdf_global_params params_;
    static inline fs::path folder_;
};

struct open_case {
    const char* file;
    std::optional<std::string> owner;
    std::optional<std::string> user;
    const char* error;  // null: opens
    // Lets gtest print a case as its file name.
    friend void PrintTo(const open_case& c, std::ostream* os) { *os << c.file; }
};

class DocumentOpenCases : public DocumentOpen, public testing::WithParamInterface<open_case> {};

TEST_P(DocumentOpenCases, OpensOrFailsAtLevelOne)
{
    const auto& c = GetParam();
    if (c.error == nullptr) {
        const auto doc = pdf_open_document(path(c.file), c.owner, c.user);
        ASSERT_TRUE(doc->isOk());
        EXPECT_GE(doc->getNumPages(), 1);
        return;
    }
    // A tk_exception must escape; no throw is a failure, and any other exception type propagates
    // for gtest to report.
    try {
        pdf_open_document(path(c.file), c.owner, c.user);
        ADD_FAILURE() << "opened";
    } catch (const tk_exception& e) {
        EXPECT_STREQ(e.what(), c.error);
        EXPECT_EQ(e.level(), 1);
    }
}

// The cases are as follows: plain.pdf ignores any password; locked.pdf opens with either password,
// or with the owner one alone; an empty, wrong or absent password is incorrect; the foreign
// handler cannot be read even with the right password.
INSTANTIATE_TEST_SUITE_P(
    Files, DocumentOpenCases,
    testing::Values(open_case{"plain.pdf", std::nullopt, std::nullopt, nullptr},
                    open_case{"plain.pdf", "ignored", "ignored", nullptr},
                    open_case{"locked.pdf", "user", "user", nullptr},
                    open_case{"locked.pdf", "owner", "owner", nullptr},
                    open_case{"locked.pdf", "owner", std::nullopt, nullptr},
                    open_case{"locked.pdf", "", "", kIncorrectPassword},
                    open_case{"locked.pdf", "guess", "guess", kIncorrectPassword},
                    open_case{"locked.pdf", std::nullopt, std::nullopt, kIncorrectPassword},
                    open_case{"foreign.pdf", "user", "user", kCannotReadPdf},
                    open_case{"zero.pdf", std::nullopt, std::nullopt, kCannotReadPdf},
                    open_case{"garbage.pdf", std::nullopt, std::nullopt, kCannotReadPdf},
                    open_case{"truncated.pdf", std::nullopt, std::nullopt, kCannotReadPdf},
                    open_case{"missing.pdf", std::nullopt, std::nullopt, kCannotReadPdf}));

TEST_F(DocumentOpen, PasswordsNeverReachTheTrace)
{
    const fs::path log = folder_ / "open.log";
    {
        tk_logger logger(log.c_str(), true, 1, false);
        pdf_open_document(path("locked.pdf"), "owner", "owner");
        pdf_open_document(path("plain.pdf"), std::nullopt, std::nullopt);
    }
    std::ifstream in(log, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // "owner" must not appear anywhere in the log, even though it was the password used.
    EXPECT_EQ(text.str().find("owner"), std::string::npos) << text.str();
    // A given password is logged as "***", and none as "[NULL]".
    EXPECT_NE(text.str().find("PDFDoc::ctor(name=" + path("locked.pdf") + ",pswd=***)"), std::string::npos);
    EXPECT_NE(text.str().find("PDFDoc::ctor(name=" + path("plain.pdf") + ",pswd=[NULL])"), std::string::npos);
}

} // namespace
