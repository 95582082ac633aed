// test_convertor: a product convertor for the wizard framework's tests.
//
// Its run has the products' frame (pdf_product_run): it opens the source
// with the password, counts the pages of the list (every page without
// one), "converts" each page by waiting page_ms milliseconds (a stop
// request ends the wait, as the library's abort callback ends a long
// page) and writing "page N" to the destination, which it writes through a
// temporary file beside it like the products: a run that fails or stops
// leaves no file and an existing destination as it was.
//
// What a test can arrange, per page number: a level-1 error (fail_at), a
// warning (warn_at, with the caller unable to continue), an internal
// error (internal_at), a standard exception (unexpected_at).
//
// Its settings ("Software\Tessaly\Testor": src, dest, pages, graph_tab,
// open on exit) are loaded at construction and stored at destruction; the
// password is never kept.
#pragma once

#include "tk_conv.h"
#include "tk_singl.h"

#include <atomic>
#include <set>
#include <string>

class test_convertor : public pdfr::tk_converter, public singleton<test_convertor> {
public:
    test_convertor();
    ~test_convertor() override;

    void operator()() override;

    // Settings.
    bool graph = true;

    // Behaviour.
    std::atomic<int> page_ms{0};
    // Milliseconds between the last page counted and the destination
    // written (the workbook, the XML end tag come after the count).
    std::atomic<int> finish_ms{0};
    std::set<int> fail_at;
    std::set<int> warn_at;
    std::set<int> internal_at;
    std::set<int> unexpected_at;
    // Pages written by the last run.
    std::atomic<int> pages_written{0};

    static constexpr const char* kKeyPath = "Software\\Tessaly\\Testor";

private:
    bool convert();
    void serialize(bool store);
};
