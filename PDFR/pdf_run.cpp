/*
 * Holds the destination messages shared by the product writers and the helpers every conversion
 * run uses. These trace a run's start, set the page total, walk the pages with stop checks and
 * progress, and run a body under the standard handlers. pdf_count_pages sets pages_to_convert.
 * pdf_walk_pages raises pages_done after each page and counts skipped out-of-range pages as done
 * too, so progress still advances past them.
 */
#include "pdf_run.h"

#include "tk_errh.h"
#include "tk_initc.h"
#include "tk_trace.h"

const char kCannotCreateDestination[] =
    "Cannot create the destination file.\nMake sure you have full access to the destination directory.";
const char kCannotWriteDestination[] =
    "Cannot write the destination file.\nMake sure you have full access to the destination directory and there is "
    "enough room on the disk.";
const char kDestinationIsSource[] =
    "The destination is the source PDF document itself.\nPlease choose another destination file.";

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
    // A negative page count counts as zero. For example, an empty list with 12 pages sets 12,
    // while a list sets its own length whatever the document holds.
    pages.pages_to_convert.store(pages.empty() ? static_cast<std::uint64_t>(page_count > 0 ? page_count : 0)
                                               : pages.length());
}

void pdf_walk_pages(convertor_pages& pages, int page_count, const tk_runnable& runner,
                    const std::function<void(int page)>& convert_page)
{
    if (pages.empty()) {
        for (int page = 1; page <= page_count; ++page) {
            // The stop request is checked only before each page, so a page already started is
            // always finished and counted.
            if (runner.stop_requested())
                return;
            convert_page(page);
            ++pages.pages_done;
        }
        return;
    }
    for (const page_span& span : pages.spans()) {
        // Ranges include both ends. The test against span.last comes after the conversion, so a
        // span from 5 to 5 converts page 5 exactly once.
        for (int page = span.first;; ++page) {
            if (runner.stop_requested())
                return;
            if (page > page_count) {
                // The rest of the range lies beyond the document.
                tk_trace(1, "Page is our of range %d > %d", page, page_count);
                // For example, with a range 8..10 in an 8-page document, page 8 is converted, and
                // at page 9 the count grows by 10 - 9 + 1 = 2.
                pages.pages_done += static_cast<std::uint64_t>(span.last - page) + 1;
                break;
            }
            convert_page(page);
            ++pages.pages_done;
            if (page == span.last)
                break;
        }
    }
}

void pdf_run_guarded(const std::function<void()>& body)
{
    // Handlers are tried in the order written, so tk_final_exception is matched before
    // tk_exception and std::exception. Exceptions that derive from none of these are not caught
    // here and reach the caller.
    try {
        body();
    } catch (const tk_final_exception&) {
        // Already told, or the user chose to abort.
    } catch (const tk_exception& e) {
        error_handler::get().handle(e, true);
    } catch (const std::exception& e) {
        report_unexpected_exception(e.what());
    }
}
