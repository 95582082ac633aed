// What the tests that give DVKAGENT's documents to the word processors'
// readers share: the readers' programs, reading a file back, and one
// LibreOffice start converting many documents.
#pragma once

#include "run_program.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace dvk_readers {

inline constexpr char kSoffice[] = "/usr/bin/soffice";
inline constexpr char kAbiword[] = "/usr/bin/abiword";
inline constexpr char kPandoc[] = "/usr/bin/pandoc";
inline constexpr char kPdftotext[] = "/usr/bin/pdftotext";
inline constexpr char kPdfinfo[] = "/usr/bin/pdfinfo";

inline std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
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

}  // namespace dvk_readers
