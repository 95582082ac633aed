/*
 * A test convertor for the wizard framework. The constructor loads its settings from a registry
 * key and the destructor stores them. operator() resets the page count and runs convert inside
 * pdf_product_run's guard. convert opens and counts the source, then walks the listed pages and
 * applies the failures a test arranged. It writes each page through pdf_output_file, committing
 * the file on success and discarding it otherwise.
 */
#include "test_conv.h"

#include "pdf_doc.h"
#include "pdf_ofile.h"
#include "pdf_run.h"
#include "tk_errh.h"
#include "tk_excep.h"
#include "tk_regk.h"

#include <PDFDoc.h>

#include <chrono>
#include <stdexcept>
#include <thread>

using pdfr::kCannotCreateDestination;
using pdfr::kCannotWriteDestination;
using pdfr::pdf_count_pages;
using pdfr::pdf_open_document;
using pdfr::pdf_output_file;
using pdfr::pdf_password;
using pdfr::pdf_product_run;
using pdfr::pdf_walk_pages;
using pdfr::tk_converter;

namespace {

// Each step of a page wait, so a stop request is seen within about 2 ms.
constexpr auto kWaitStep = std::chrono::milliseconds(2);

std::string at_page(const char* what, int page)
{
    // For example, at_page("Test failure", 3) gives "Test failure at page 3".
    return std::string(what) + " at page " + std::to_string(page);
}

} // namespace

test_convertor::test_convertor() : tk_converter("test_convertor")
{
    serialize(false);
}

test_convertor::~test_convertor()
{
    serialize(true);
}

void test_convertor::serialize(bool store)
{
    tk_reg_key key(kKeyPath);
    // If the key cannot be opened, nothing is loaded or stored and the current values stay.
    if (key.create(HKEY_CURRENT_USER, kKeyPath, nullptr, 0, KEY_ALL_ACCESS, nullptr, nullptr) != 0)
        return;
    // The page list is moved as text; when loading, the text read back is applied to pages_ below.
    std::string pages_text = pages_.text();
    key.serialize_string("src", source, store);
    key.serialize_string("dest", destination, store);
    key.serialize_string("pages", pages_text, store);
    key.serialize_bool("graph_tab", graph, store);
    key.serialize_bool("open on exit", open_on_exit, store);
    if (!store)
        pages_.set_text(pages_text);
}

void test_convertor::operator()()
{
    pdf_product_run run(*this, pages_);
    // Reset before each run so the count covers only this run.
    pages_written.store(0);
    run.guarded([this] { return convert(); });
}

bool test_convertor::convert()
{
    // The same optional password is passed for both password arguments.
    const std::optional<std::string> given = pdf_password(password);
    const std::unique_ptr<PDFDoc> document = pdf_open_document(source, given, given);
    const int count = document->getNumPages();
    pdf_count_pages(pages_, count);
    pdf_output_file out(destination);
    if (!out.is_open())
        throw tk_exception(kCannotCreateDestination, 1);
    const bool whole = pdf_walk_pages(pages_, count, *this, [&](int page) {
        // The checks run in this order, so a page in several sets takes the first one that
        // matches; a warning lets the page go on.
        if (fail_at.count(page) != 0)
            throw tk_exception(at_page("Test failure", page), 1);
        if (internal_at.count(page) != 0)
            throw tk_mail_assertion(TK_SOURCE_NAME, __LINE__);
        if (unexpected_at.count(page) != 0)
            throw std::runtime_error(at_page("Unexpected failure", page));
        if (warn_at.count(page) != 0)
            error_handler::get().handle(tk_exception(at_page("Test warning", page), 0), false);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(page_ms.load());
        // For example, page_ms 100 waits about 50 steps unless a stop comes first; page_ms 0 does
        // not wait.
        while (std::chrono::steady_clock::now() < end && !stop_requested())
            std::this_thread::sleep_for(kWaitStep);
        out.write("page " + std::to_string(page) + "\n");
        ++pages_written;
    });
    if (!whole) {
        // Discarding leaves no destination file and keeps an existing one as it was.
        out.discard();
        return false;
    }
    // finish_ms is read after the last page, just before the commit.
    std::this_thread::sleep_for(std::chrono::milliseconds(finish_ms.load()));
    if (!out.commit())
        throw tk_exception(kCannotWriteDestination, 1);
    return true;
}
