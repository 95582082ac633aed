#include "pdf_lrun.h"

#include "pdf_doc.h"
#include "pdf_ldev.h"
#include "pdf_run.h"
#include "pdf_wdth.h"
#include "tk_excep.h"
#include "tk_trace.h"

#include <poppler/PDFDoc.h>

#include <optional>

namespace pdfr {

bool pdf_run_layout(const std::string& source, const std::string& password, convertor_pages& pages,
                    const tk_runnable& runner, const layout_run_options& options, const layout_device_maker& make_device)
{
    const std::optional<std::string> pw = pdf_password(password);
    const std::unique_ptr<PDFDoc> doc = pdf_open_document(source, pw, pw);
    const int page_count = doc->getNumPages();
    pdf_count_pages(pages, page_count);

    pdfr::pdf_uline_processor processor(options.rule_tables, options.rules);
    pdfr::pdf_width_getter widths;
    const pdfr::page_context context(*options.profile, &processor, &widths, &runner);
    SplashColor paper = {255, 255, 255};
    pdfr::pdf_guarded_raster_dev raster(paper, &processor, options.raster, options.images);
    raster.startDoc(doc.get());
    const std::unique_ptr<pdf_layout_device> device = make_device(context);
    // A destination that cannot be opened ends the run before any page.
    if (!device->isOk())
        throw tk_exception(pdf_destination_message(kCannotCreateDestination, device->failure()), tk_level::error);

    const bool walked = pdf_walk_pages(pages, page_count, runner, [&](int page) {
        tk_trace(1, "%s::convert_page(%d)", device->name().c_str(), page);
        pdf_draw_layout_page(*doc, raster, *device, page, options.render_dpi, pdf_abort_check,
                             const_cast<tk_runnable*>(&runner));
        // The drawing may have been cut short: the page is left unfinished.
        if (runner.stop_requested())
            return;
        tk_trace(2, "Right after processing page #%d", page);
        // A page too large for a picture at the render resolution has a
        // one-pixel raster: its text still goes to the device.
        SplashBitmap* picture = raster.page_bitmap();
        if (options.paint_unused_rules && picture != nullptr)
            processor.undo_lines(picture);
        if (options.before_page_end)
            options.before_page_end(*doc, page, picture);
        device->lay_out_page();
    });
    if (!walked) {
        device->discard_run();
        return false;
    }
    device->finish_run();
    return true;
}

}  // namespace pdfr
