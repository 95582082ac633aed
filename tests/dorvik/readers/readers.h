// What the tests that give DVKAGENT's documents to the word processors'
// readers share: the readers' programs, reading a file back, and one
// LibreOffice start converting many documents.
#pragma once

#include "run_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace dvk_readers {

inline constexpr char kSoffice[] = "/usr/bin/soffice";
inline constexpr char kAbiword[] = "/usr/bin/abiword";
inline constexpr char kPandoc[] = "/usr/bin/pandoc";
inline constexpr char kPdftotext[] = "/usr/bin/pdftotext";
inline constexpr char kPdfinfo[] = "/usr/bin/pdfinfo";
inline constexpr char kPdftoppm[] = "/usr/bin/pdftoppm";

inline std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The page count pdfinfo gives for a PDF (-1 when it gives none).
inline int pages_of(const std::filesystem::path& pdf)
{
    const auto r = test_support::run_program(kPdfinfo, {pdf.string()});
    std::smatch m;
    return std::regex_search(r.out, m, std::regex(R"(Pages:\s+(\d+))")) ? std::stoi(m[1]) : -1;
}

// LibreOffice converts the documents to `format` ("pdf", "html") into
// folder/office, started once with a profile of its own in folder (a
// start takes seconds; a shared profile would make runs wait on each
// other). A document it refuses leaves no file there.
inline void office_convert(const std::filesystem::path& folder, const std::string& format,
                           const std::vector<std::string>& documents)
{
    std::vector<std::string> args = {"-env:UserInstallation=file://" + (folder / "profile").string(), "--headless",
                                     "--convert-to", format, "--outdir", (folder / "office").string()};
    args.insert(args.end(), documents.begin(), documents.end());
    test_support::run_program(kSoffice, args, {{"HOME", folder.string()}});
}

// A suite whose documents SetUpTestSuite makes and gives to the readers
// in `folder_`, setting `ready_` when every reader it needs was there;
// without them its tests are skipped. Each suite (Suite) has its own.
template <class Suite>
class reader_suite : public testing::Test {
protected:
    static void TearDownTestSuite()
    {
        if (!folder_.empty())
            std::filesystem::remove_all(folder_);
    }
    void SetUp() override
    {
        if (!ready_)
            GTEST_SKIP() << "needs " << Suite::kReaders << ", one of them not installed";
    }

    static inline std::filesystem::path folder_;
    static inline bool ready_ = false;
};

}  // namespace dvk_readers
