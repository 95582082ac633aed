// The conversion run shared by the product convertors: the start trace,
// the page walk with its progress counters, the handlers that end a run,
// and the record of how it ended.
//
// Every product's operator() has the same frame:
//
//   pdf_product_run run(*this, pages_);   counters, done flag and outcome
//                                         reset
//   ... entry traces, the HTML and text runs' init_conversion bracket ...
//   run.guarded([this] { return convert(); });
//                                         the body under the handlers; its
//                                         result and the handlers give the
//                                         outcome
//
// The body returns true when it handled every listed page and wrote the
// destination whole, false when it ended early at a stop request (it then
// leaves no single-file destination behind). An error that leaves it is
// handled as before and the run failed. The outcome is recorded before
// the bracket closes, so whoever sees the done flag raised reads a final
// outcome.
#pragma once

#include "tk_conv.h"

#include <functional>
#include <string>

namespace pdfr {

// The destination messages of every product's writer: a file that cannot
// be created (before any page), and one that could not be written whole.
extern const char kCannotCreateDestination[];
extern const char kCannotWriteDestination[];
// A page list none of whose pages is in the document.
extern const char kNoPageConverted[];
// A destination that is the source document: converting must never
// destroy the document.
extern const char kDestinationIsSource[];

// A destination message naming the file and the cause ("file: cause",
// pdf_file_failure): the message, then that line (the message alone when
// there is none).
std::string pdf_destination_message(const char* message, const std::string& failure);

// "Conversion started on ..." and the two paths, at level 3. The HTML and
// text runs write the paths with blanks around "=".
void pdf_trace_conversion_start(const std::string& source, const std::string& destination,
                                bool spaced_paths = false);

// Pages to convert: the list's length, or every page of the document.
void pdf_count_pages(convertor_pages& pages, int page_count);

// Converts the listed pages in list order (every page without a list),
// raising pages done after each; listed pages beyond the document are
// traced and skipped, a whole range at once. Returns true when every page
// was walked; false as soon as the runner is asked to stop, tested before
// each page and after it: a page during which the stop came is not
// counted (its product left it unfinished, or its layout left it with
// page_stopped).
bool pdf_walk_pages(convertor_pages& pages, int page_count, const tk_runnable& runner,
                    const std::function<void(int page)>& convert_page);

// The PDF library's abort callback for displayPage, its data the run's
// tk_runnable: a long page ends early once a stop is requested.
bool pdf_abort_check(void* runner);

// Runs the body under the run's handlers: tk_final_exception quietly,
// tk_exception through the error handler (the caller may continue), any
// other standard exception reported by its text. Returns true when the
// body returned without an exception.
bool pdf_run_guarded(const std::function<void()>& body);

// The record of one product run (the frame above). Construction resets
// the page counters, the done flag and the outcome (none); guarded()
// records the outcome. An exception that leaves the run past the handlers
// (an agent's end of the program, an internal error raised before them)
// records failed on the way out.
class pdf_product_run {
public:
    pdf_product_run(tk_converter& convertor, convertor_pages& pages);
    ~pdf_product_run();
    pdf_product_run(const pdf_product_run&) = delete;
    pdf_product_run& operator=(const pdf_product_run&) = delete;

    // The body (see above) under pdf_run_guarded: succeeded when it
    // returned true, stopped when it returned false, failed when an
    // exception ended it.
    void guarded(const std::function<bool()>& body);

private:
    tk_converter& convertor_;
};

}  // namespace pdfr
