/*
 * Drives selkin::HtmOutputDev over a fixture document as a convertor would, then reads back the
 * HTML it wrote. convert and page_of_bytes each put the PDF in a fresh temporary folder and open
 * it with pdf_open_document while a pdf_global_params is alive. For each page they call
 * displayPage, rethrow_pending and htmEndPage, then finish once at the end. page_of builds on
 * convert, and line_texts and count_of pick apart the written HTML.
 */
#include "htm_support.h"

#include "pdf_doc.h"
#include "pdf_wdth.h"

#include <poppler/PDFDoc.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

using pdfr::pdf_global_params;
using pdfr::pdf_open_document;

namespace htm_test {

std::filesystem::path fresh_folder(const std::string& name)
{
    // Grouped under one folder per process id so parallel test processes don't share files;
    // remove_all clears what an earlier run left there.
    const auto folder =
        std::filesystem::temp_directory_path() / ("selkin_test_" + std::to_string(::getpid())) / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // A missing file throws, naming the path, instead of reading as empty.
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> convert(const pdf_fixture::document& doc, const std::filesystem::path& folder,
                                 bool single, const std::string& source_name,
                                 const std::function<void(selkin::TextPage&)>& before_end)
{
    pdf_global_params params;
    const auto source = folder / source_name;
    doc.save(source);
    auto pdf = pdf_open_document(source.string(), std::nullopt, std::nullopt);
    const int pages = pdf->getNumPages();
    {
        // The HTML run's page context: the screen's measurer, no rules.
        pdfr::pdf_width_getter widths;
        pdfr::page_context context(pdfr::shared_layout_profile(), nullptr, &widths);
        selkin::HtmOutputDev device(source.string(), context, {folder.string(), single, pages});
        for (int page = 1; page <= pages; ++page) {
            // Poppler's displayPage at 72 dpi both ways, no rotation, with the media box and no
            // cropping.
            pdf->displayPage(&device, page, 72, 72, 0, true, false, false);
            pdf->processLinks(&device, page);
            device.rethrow_pending();
            // Runs after the page is drawn and its links processed but before htmEndPage writes
            // it, so changes made to the words reach the file.
            if (before_end)
                before_end(device.text_page());
            device.htmEndPage();
        }
        device.finish();
    }
    // The files are read only after the block above closes, when the device and its context are
    // gone.
    std::vector<std::string> files;
    if (single) {
        files.push_back(read_file(folder / "index.html"));
        return files;
    }
    for (int page = 1; page <= pages; ++page) {
        char name[32];
        std::snprintf(name, sizeof name, "page_%03d.html", page);
        files.push_back(read_file(folder / name));
    }
    return files;
}

std::string page_of(const pdf_fixture::document& doc)
{
    // Each call gets its own folder (page1, page2, ...), so one call's files never overwrite
    // another's.
    static int run = 0;
    return convert(doc, fresh_folder("page" + std::to_string(++run))).at(0);
}

std::string page_of_bytes(const std::string& pdf, const std::string& name)
{
    const auto folder = fresh_folder("bytes-" + name);
    const auto source = folder / "fixture.pdf";
    pdf_fixture::write_file(source, pdf);
    pdf_global_params params;
    const auto doc = pdf_open_document(source.string(), std::nullopt, std::nullopt);
    {
        pdfr::pdf_width_getter widths;
        pdfr::page_context context(pdfr::shared_layout_profile(), nullptr, &widths);
        selkin::HtmOutputDev device(source.string(), context, {folder.string(), false, 1});
        // Uses the crop box (useMediaBox false, crop true), unlike convert, which uses the media
        // box.
        doc->displayPage(&device, 1, 72, 72, 0, false, true, false);
        device.rethrow_pending();
        device.htmEndPage();
        device.finish();
    }
    return read_file(folder / "page_001.html");
}

std::vector<std::string> line_texts(const std::string& html)
{
    std::vector<std::string> lines;
    const std::string marker = "<div class=\"pos\" id=\"_";
    std::size_t at = html.find(marker);
    while (at != std::string::npos) {
        const std::size_t end = html.find("</div>", at + 1);
        const std::string block = html.substr(at, end - at);
        at = html.find(marker, end);
        // Picture blocks carry no text and are left out of the list.
        if (block.find("<img") != std::string::npos)
            continue;
        std::string text;
        bool inTag = false;
        // Skip the block's own first line (the div's opening).
        for (std::size_t i = block.find('\n') + 1; i < block.size(); ++i) {
            const char c = block[i];
            if (c == '<')
                inTag = true;
            else if (c == '>')
                inTag = false;
            else if (!inTag && c != '\n')
                text += c;
        }
        lines.push_back(text);
    }
    return lines;
}

int count_of(const std::string& text, const std::string& part)
{
    int count = 0;
    // Steps past each whole hit, so overlapping occurrences count only once.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

}  // namespace htm_test
