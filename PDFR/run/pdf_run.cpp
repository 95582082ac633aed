/*
 * Holds the steps every product conversion shares: the destination messages, the start trace, the
 * page count, the page walk with its stop checks, and the handlers that end a run. pdf_product_run
 * resets the counters and the outcome when constructed. Its guarded() runs the body through
 * pdf_run_guarded and maps the result to succeeded, stopped or failed. pdf_walk_pages drives
 * walk_page for each page, and a page is counted only when no stop came before it or during it.
 */
#include "pdf_run.h"

#include "pdf_pctx.h"
#include "tk_errh.h"
#include "tk_initc.h"
#include "tk_trace.h"

namespace pdfr {

const char kCannotCreateDestination[] =
    "Cannot create the destination file.\nMake sure you have full access to the destination directory.";
const char kCannotWriteDestination[] =
    "Cannot write the destination file.\nMake sure you have full access to the destination directory and there is "
    "enough room on the disk.";
const char kNoPageConverted[] = "None of the pages to convert is in the document.";
const char kDestinationIsSource[] =
    "The destination is the source PDF document itself.\nPlease choose another destination file.";

std::string pdf_destination_message(const char* message, const std::string& failure)
{
    // An empty failure gives the message alone; otherwise the cause follows on a line of its own.
    return failure.empty() ? std::string(message) : std::string(message) + "\n" + failure;
}

void pdf_trace_conversion_start(const std::string& source, const std::string& destination,
                                bool spaced_paths)
{
    tk_trace_conversion_time("started");
    if (spaced_paths)
        tk_trace(3, "src = [%s]\ndest = [%s]", source.c_str(), destination.c_str());
    else
        tk_trace(3, "src=[%s]\ndest=[%s]", source.c_str(), destination.c_str());
}

void pdf_count_pages(convertor_pages& pages, int page_count)
{
    // Without a list, every page of the document counts, and a negative page count gives 0. With a
    // list, its length counts, including any listed pages beyond the document.
    pages.pages_to_convert.store(pages.empty() ? static_cast<std::uint64_t>(page_count > 0 ? page_count : 0)
                                               : pages.length());
}

namespace {

// One page of the walk: false when a stop was requested before it or
// while it was converted (the layout may have left the page at it).
bool walk_page(convertor_pages& pages, const tk_runnable& runner, const std::function<void(int page)>& convert_page,
               int page)
{
    if (runner.stop_requested())
        return false;
    if (pages.before_page)
        pages.before_page(page);
    try {
        convert_page(page);
    } catch (const page_stopped&) {
        return false;
    }
    if (runner.stop_requested())
        return false;
    ++pages.pages_done;
    return true;
}

}  // namespace

bool pdf_walk_pages(convertor_pages& pages, int page_count, const tk_runnable& runner,
                    const std::function<void(int page)>& convert_page)
{
    if (pages.empty()) {
        for (int page = 1; page <= page_count; ++page) {
            if (!walk_page(pages, runner, convert_page, page))
                return false;
        }
        return true;
    }
    for (const page_span& span : pages.spans()) {
        for (int page = span.first;; ++page) {
            if (runner.stop_requested())
                return false;
            if (page > page_count) {
                // The rest of the range lies beyond the document.
                tk_trace(1, "Page is our of range %d > %d", page, page_count);
                // For a span 8–12 in a 9-page document, page 10 is reached and 12 − 10 + 1 = 3
                // pages are added, so progress still reaches the listed total.
                pages.pages_done += static_cast<std::uint64_t>(span.last - page) + 1;
                break;
            }
            if (!walk_page(pages, runner, convert_page, page))
                return false;
            // Checked after the page, so a span whose first page equals its last converts exactly
            // one page.
            if (page == span.last)
                break;
        }
    }
    return true;
}

bool pdf_abort_check(void* runner)
{
    // The data pointer must be the run's tk_runnable, since it is cast without any check.
    return static_cast<const tk_runnable*>(runner)->stop_requested();
}

bool pdf_run_guarded(const std::function<void()>& body)
{
    try {
        body();
        return true;
    } catch (const tk_final_exception&) {
        // Already told, or the user chose to abort.
    } catch (const tk_exception& e) {
        error_handler::get().handle(e, true);
    } catch (const std::exception& e) {
        report_unexpected_exception(e.what());
    }
    return false;
}

pdf_product_run::pdf_product_run(tk_converter& convertor, convertor_pages& pages) : convertor_(convertor)
{
    pages.pages_done.store(0);
    pages.pages_to_convert.store(0);
    convertor_.set_done(0);
    convertor_.set_outcome(run_outcome::none);
}

pdf_product_run::~pdf_product_run()
{
    // An outcome still none here means guarded() never recorded one, as when an exception left the
    // frame before it was called.
    if (convertor_.outcome() == run_outcome::none)
        convertor_.set_outcome(run_outcome::failed);
}

void pdf_product_run::guarded(const std::function<bool()>& body)
{
    bool walked_whole = false;
    bool returned = false;
    try {
        returned = pdf_run_guarded([&] { walked_whole = body(); });
    } catch (...) {
        // Past the handlers (the end of an agent): recorded before the
        // caller's bracket raises the done flag.
        convertor_.set_outcome(run_outcome::failed);
        // Rethrown after recording the failure, so the end of the program still propagates past
        // the run.
        throw;
    }
    // returned is false only when a handler took an exception; otherwise the body's own result
    // tells a whole walk from a stop.
    if (!returned)
        convertor_.set_outcome(run_outcome::failed);
    else
        convertor_.set_outcome(walked_whole ? run_outcome::succeeded : run_outcome::stopped);
}

}  // namespace pdfr
