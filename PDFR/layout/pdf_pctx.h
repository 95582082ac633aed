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
//
// The context does not own the processor or the measurer: the run keeps
// them alive for as long as the devices it made.
#pragma once

#include "pdf_prof.h"

namespace pdfr {

class pdf_uline_processor;
class pdf_width_getter;

class page_context {
public:
    explicit page_context(const layout_profile& profile, pdf_uline_processor* rules = nullptr,
                          pdf_width_getter* widths = nullptr)
        : profile_(&profile), rules_(rules), widths_(widths)
    {
    }

    const layout_profile& profile() const { return *profile_; }
    pdf_uline_processor* rules() const { return rules_; }
    pdf_width_getter* widths() const { return widths_; }

    double size_factor() const { return size_factor_; }
    void set_size_factor(double factor) { size_factor_ = factor; }

private:
    const layout_profile* profile_;
    pdf_uline_processor* rules_;
    pdf_width_getter* widths_;
    double size_factor_ = 1.0;
};

}  // namespace pdfr
