// html_page PDF FIRST LAST OUT [PASSWORD]: writes the HTML page files of pages FIRST
// to LAST of PDF into the folder OUT (created when missing), without page
// pictures, driving the HTML device as its convertor does: draw the page,
// run the library's link pass, then write the page. For the corpus checks.
#include "HtmOutputDev.h"
#include "pdf_wdth.h"

#include "pdf_doc.h"
#include "tk_excep.h"

#include <poppler/PDFDoc.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>

using pdfr::pdf_global_params;
using pdfr::pdf_open_document;

namespace {

constexpr double kTextDpi = 72;

int usage()
{
    std::fprintf(stderr, "usage: html_page PDF FIRST LAST OUT [PASSWORD]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5 && argc != 6)
        return usage();
    const std::string source = argv[1];
    const int first = std::atoi(argv[2]);
    const int last = std::atoi(argv[3]);
    const std::string folder = argv[4];
    if (first < 1 || last < first)
        return usage();
    try {
        pdf_global_params params;
        std::optional<std::string> password;
        if (argc == 6)
            password = argv[5];
        auto doc = pdf_open_document(source, password, password);
        std::filesystem::create_directories(folder);
        const int pages = doc->getNumPages();
        const int end = last < pages ? last : pages;
        pdfr::pdf_width_getter widths;
        pdfr::page_context context(pdfr::shared_layout_profile(), nullptr, &widths);
        selkin::HtmOutputDev device(source, context, {folder, false, end - first + 1});
        for (int page = first; page <= end; ++page) {
            doc->displayPage(&device, page, kTextDpi, kTextDpi, 0, true, false, false);
            doc->processLinks(&device, page);
            device.rethrow_pending();
            device.htmEndPage();
        }
        device.finish();
    } catch (const tk_exception& e) {
        std::printf("Error: %s\n", e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
