// The run of the products that lay pages out (spreadsheet, XML, word
// processor): the objects of one conversion and its page step.
//
//   open      the document, with the password as owner and user password
//   create    the ruling-line processor, the width measurer and the page
//             context over them and the product's profile, the raster
//             device (started on the document, its thin rules going to the
//             processor) and the product's device (made with the context),
//             in this order; a device whose destination did not open ends
//             the run before any page
//   pages     each listed page drawn twice (pdf_draw_layout_page; a page
//             the library never starts ends the run as damaged), the
//             rules nobody took painted back into the page raster when the
//             product wants its picture, the product's own step on the
//             raster, then the device's page end
//   finish    the device's finish_run, which raises the product's error
//             when the document could not be written whole
//
// A stop request ends the walk before the next page, and inside a page
// through the library's abort callback while it is drawn and the page
// context's stop test while it is laid out and written; a page the stop
// cut short gets no page end (or leaves it unfinished), and the device's
// discard_run takes the place of finish_run, so a stopped run leaves no
// destination. Leaving the run destroys the
// objects in reverse order, also when an exception leaves the page walk.
#pragma once

#include "pdf_grast.h"
#include "pdf_pctx.h"
#include "pdf_prof.h"
#include "pdf_ulin.h"

#include <functional>
#include <memory>
#include <string>

class PDFDoc;
class SplashBitmap;
class tk_runnable;

namespace pdfr {

class convertor_pages;
class pdf_layout_device;

struct layout_run_options {
    const pdfr::layout_profile* profile = &pdfr::shared_layout_profile();
    double render_dpi = 150;
    pdfr::uline_build rules = pdfr::uline_build::full;
    bool rule_tables = true;             // the processor's table flag
    pdfr::raster_text raster = pdfr::raster_text::drawn;
    // Left out when the product writes no picture of the page.
    pdfr::raster_images images = pdfr::raster_images::drawn;
    bool paint_unused_rules = false;     // undo_lines into the page raster before the page end
    // The product's step after a page is drawn, before its page end (the
    // word processor's page picture); the raster is none for a page the
    // library could not draw.
    std::function<void(PDFDoc& doc, int page, SplashBitmap* raster)> before_page_end;
};

// Makes the product's device on the run's page context.
using layout_device_maker = std::function<std::unique_ptr<pdf_layout_device>(const pdfr::page_context& context)>;

// Returns true when every listed page was converted and the document
// finished, false when the run ended at a stop request.
bool pdf_run_layout(const std::string& source, const std::string& password, convertor_pages& pages,
                    const tk_runnable& runner, const layout_run_options& options, const layout_device_maker& make_device);

}  // namespace pdfr
