// tk_converter, the base of every convertor, with the page list that every
// convertor keeps, and product_convertor, the base of the six products'
// convertors.
//
// The page-range text "1,3,5-10" is split at commas into items, each
// trimmed of blanks: a number above 0, or a range of two numbers with the
// first below the last. Pages keep the order written and duplicates stay.
// Ranges are kept as ranges, so "1-2000000000" costs nothing until the run
// walks it, and the run skips the part beyond the document in one step.
#pragma once

#include "pdf_doc.h"
#include "tk_regk.h"
#include "tk_threa.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pdfr {

// How a convertor's last run ended: none before any run and while one is
// under way; succeeded when every listed page was handled and the
// destination written whole; failed after an error (reported, or the
// quiet end of one already told) or when the destination could not be
// written whole; stopped when the run ended early because a stop was
// requested. A stopped run leaves no single-file destination behind.
enum class run_outcome : unsigned char { none, succeeded, failed, stopped };

// One item of the page list: the pages first..last, both included.
struct page_span {
    int first;
    int last;
    bool operator==(const page_span&) const = default;
};

class convertor_pages {
public:
    // owner: the product convertor's class name, for the traces.
    explicit convertor_pages(const char* owner) : owner_(owner) {}

    // Replaces the list; throws tk_exception "Invalid page range" (level 1)
    // leaving the items read before the failing one.
    void set_page_range(const std::string& text);

    const std::string& text() const { return text_; }
    void set_text(const std::string& text) { text_ = text; }
    const std::vector<page_span>& spans() const { return spans_; }
    bool empty() const { return spans_.empty(); }
    // Number of pages the list names, duplicates included.
    std::uint64_t length() const;
    // The pages one by one (tests and small lists only).
    std::vector<int> expanded() const;

    // Progress counters, written by the run, read by the GUI thread.
    std::atomic<std::uint64_t> pages_done{0};
    std::atomic<std::uint64_t> pages_to_convert{0};
    double get_progress() const;

    // Called by the run on its own thread right before each page is
    // converted, once the run has checked for a stop request: whatever it
    // asks then is met inside the page. Tests use it to act at a chosen
    // page; empty in the programs.
    std::function<void(int page)> before_page;

private:
    const char* owner_;
    std::string text_;
    std::vector<page_span> spans_;
};

// The base of every product convertor: what the wizards and the agents
// hand over before a run (source, destination, password, page list) and
// read during and after it (progress, outcome).
class tk_converter : public tk_runnable {
public:
    // owner: the product convertor's class name, for the traces.
    explicit tk_converter(const char* owner);
    ~tk_converter() override;

    virtual void set_silent(unsigned char flag) { quiet_ = flag; }

    unsigned char done() const { return done_.load(); }
    void set_done(unsigned char flag) { done_.store(flag); }
    std::atomic<unsigned char>* done_flag() { return &done_; }
    unsigned char quiet() const { return quiet_; }

    // Written by the run on its thread, readable from any thread (the
    // wizard reads it once the worker has ended).
    run_outcome outcome() const { return outcome_.load(); }
    void set_outcome(run_outcome outcome) { outcome_.store(outcome); }

    // Replaces the page list; throws tk_exception "Invalid page range"
    // (level 1).
    void set_page_range(const std::string& text) { pages_.set_page_range(text); }
    virtual double get_progress() const { return pages_.get_progress(); }
    convertor_pages& pages() { return pages_; }
    const convertor_pages& pages() const { return pages_; }

    std::string source;
    std::string destination;
    // The document's password: used by the run, never stored or traced.
    std::string password;
    // The wizard opens what the run wrote when it ends.
    bool open_on_exit = true;

protected:
    convertor_pages pages_;

private:
    std::atomic<unsigned char> done_{0};
    std::atomic<run_outcome> outcome_{run_outcome::none};
    unsigned char quiet_ = 0;
};

// A product's convertor: the settings store under the product's key and
// the PDF library's global parameters for the convertor's life, with the
// handing over of the settings every product keeps.
class product_convertor : public tk_converter {
protected:
    product_convertor(const char* owner, const char* key_path);
    ~product_convertor() override;

    // The first half of a product's serialize: opens the store (false: it
    // cannot be opened, nothing was handed over) and stores or loads "dest",
    // "open on exit" (true when the store has none), "pages" (the page
    // list's text), "password" and "src". The password is never kept: an
    // empty text is stored in its place, and what is read back is not
    // used. ok turns false when a value failed.
    bool open_settings(bool store, bool& ok);
    // The second half: the values set are written at once; true when the
    // store was closed cleanly and ok holds.
    bool close_settings(bool ok);

    tk_reg_key key_;

private:
    const char* key_path_;
    pdf_global_params params_;
};

}  // namespace pdfr
