// page_context: what the layout of one conversion's pages is made with,
// built by the run and handed to the devices and the layout classes when
// they are constructed.
//
//   profile      the layout's values and switches (pdf_prof.h)
//   rules        the ruling-line processor of the run, or none when the
//                run collects no rules (the raster then paints every path,
//                no word is underlined by a rule, no page has ruled tables)
//   widths       the installed-font width measurer, or none when the
//                program measures nothing (space widths and word widths
//                then come out 0)
//   size factor  the HTML writer's compression of a line's font sizes,
//                set line by line while a page is written and back to 1
//                at every page end
//   runner       the run whose stop request ends a page's layout, or none
//                when the pages are laid out outside a run (tools, tests)
//
// The context does not own the processor, the measurer or the runner: the
// run keeps them alive for as long as the devices it made.
//
// The stop test. Once a page is drawn, its layout runs without the PDF
// library's abort callback, and on a page of tens of thousands of words
// the layout's loops take seconds. Each long loop calls check_stop() at the
// head of its outer iterations: once the run was asked to stop (the
// wizard's Cancel, an agent's stop signal) it raises page_stopped, which
// leaves the page's layout and writer at once. The page walk
// (pdf_walk_pages) takes it as the end of the run with that page
// unfinished, as it does a stop that came while the page was drawn, so a
// page cut short is never written. A test costs an atomic load or two:
// the loops ask once per word, line or block, never in their inner scans.
#pragma once

#include "pdf_prof.h"

class tk_runnable;

namespace pdfr {

class pdf_uline_processor;
class pdf_width_getter;

// Raised by page_context::check_stop when the run was asked to stop.
struct page_stopped {};

class page_context {
public:
    explicit page_context(const layout_profile& profile, pdf_uline_processor* rules = nullptr,
                          pdf_width_getter* widths = nullptr, const tk_runnable* runner = nullptr)
        : profile_(&profile), rules_(rules), widths_(widths), runner_(runner)
    {
    }

    const layout_profile& profile() const { return *profile_; }
    pdf_uline_processor* rules() const { return rules_; }
    pdf_width_getter* widths() const { return widths_; }

    // True once the run was asked to stop (never without a runner).
    bool stop_requested() const;
    // Raises page_stopped once the run was asked to stop.
    void check_stop() const
    {
        if (runner_ != nullptr && stop_requested())
            throw page_stopped{};
    }

    double size_factor() const { return size_factor_; }
    void set_size_factor(double factor) { size_factor_ = factor; }

private:
    const layout_profile* profile_;
    pdf_uline_processor* rules_;
    pdf_width_getter* widths_;
    const tk_runnable* runner_;
    double size_factor_ = 1.0;
};

}  // namespace pdfr
