// html_files_collection: the browsing frame around the page files of the
// multi-file form, written once per conversion into the destination
// folder before the first page:
//
//   dfirst.gif ... page.gif   the thirteen button pictures (htm_buttons.h)
//   bookmark.html             one row per page, "page_001.html" on
//   index.html                frameset: "nav" over "menu" on the left,
//                             "text" (the pages) on the right
//   nav.html                  first / previous / next / last, zoom 50..200%
//   func.js                   loaded by every page: page number, title, zoom
//
// The frames talk by postMessage only (a file:// document is an origin of
// its own, so no frame may call into another): a page posts its number and
// title to index.html, which titles the window, tells nav the page and
// hands the page the current zoom; nav posts the zoom and the page to open;
// index.html passes the zoom on to the page and opens pages in "text".
#pragma once

#include <string>

namespace pdfr {
class pdf_stage;
}

namespace selkin {

class html_files_collection {
public:
    // folder: where the set goes; pages: the pages the conversion writes.
    html_files_collection(std::string folder, int pages, std::string source = {});

    // Writes the set, index.html last; the first file that cannot be
    // written raises its tk_exception (level 1) and ends the set. With a
    // stage (of the same folder) each file goes to its temporary and is
    // put in place after the pages, when the stage is committed.
    void generate(pdfr::pdf_stage* stage = nullptr);

    // One file of the set, created or emptied, through tk_stdio_file.
    void create_image_file(const std::string& name, const void* bytes, std::size_t length,
                           pdfr::pdf_stage* stage = nullptr);

    std::string bookmark_html() const;
    std::string nav_html() const;
    static const char kIndexHtml[];
    static const char kFuncJs[];

private:
    std::string folder_;
    int pages_;
    std::string source_;  // kept for the traces only
};

}  // namespace selkin
