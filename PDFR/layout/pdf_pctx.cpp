/*
 * Answers the page layout's stop test by asking the run, when there is one.
 */
#include "pdf_pctx.h"

#include "tk_threa.h"

namespace pdfr {

bool page_context::stop_requested() const
{
    return runner_ != nullptr && runner_->stop_requested();
}

}  // namespace pdfr
