// The conversion run shared by the product convertors: the start trace,
// the page walk with its progress counters, and the handlers that end a
// run.
#pragma once

#include "tk_conv.h"

#include <functional>
#include <string>

// The destination messages of every product's writer: a file that cannot
// be created (before any page), and one that could not be written whole.
extern const char kCannotCreateDestination[];
extern const char kCannotWriteDestination[];
// A destination that is the source document: converting must never
// destroy the document.
extern const char kDestinationIsSource[];

// "Conversion started on ..." and the two paths, at level 3. The HTML and
// text runs write the paths with blanks around "=".
void pdf_trace_conversion_start(const std::string& source, const std::string& destination,
                                bool spaced_paths = false);

// Pages to convert: the list's length, or every page of the document.
void pdf_count_pages(convertor_pages& pages, int page_count);

// Converts the listed pages in list order (every page without a list),
// raising pages done after each; listed pages beyond the document are
// traced and skipped, a whole range at once. Returns early, between two
// pages, when the runner is asked to stop.
void pdf_walk_pages(convertor_pages& pages, int page_count, const tk_runnable& runner,
                    const std::function<void(int page)>& convert_page);

// Runs the body under the run's handlers: tk_final_exception quietly,
// tk_exception through the error handler (the caller may continue), any
// other standard exception reported by its text.
void pdf_run_guarded(const std::function<void()>& body);
