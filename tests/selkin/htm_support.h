// Runs the HTML device over fixture pages the way its convertor does and
// reads back what it wrote.
#pragma once

#include "HtmOutputDev.h"
#include "pdf_fixture.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace htm_test {

// A fresh folder under the system's temporary folder.
std::filesystem::path fresh_folder(const std::string& name);

std::string read_file(const std::filesystem::path& path);

// Converts every page of the document into `folder` (multi-file form
// unless single) and returns the page files' contents (the single file
// once, after the device finished).
// before_end, when given, sees each page's words before the page is written.
std::vector<std::string> convert(const pdf_fixture::document& doc, const std::filesystem::path& folder,
                                 bool single = false, const std::string& source_name = "fixture.pdf",
                                 const std::function<void(selkin::TextPage&)>& before_end = {});

// The page file of a one-page document.
std::string page_of(const pdf_fixture::document& doc);

// The page file of a one-page PDF given as bytes, written as the convertor
// writes it (the page as its crop box shows it); `name` names its folder.
std::string page_of_bytes(const std::string& pdf, const std::string& name);

// The text of a page file between its tags, references left as written,
// one line per line block.
std::vector<std::string> line_texts(const std::string& html);

int count_of(const std::string& text, const std::string& part);

}  // namespace htm_test
