#include "vnl_conv.h"

#include "ExcelOutputDev.h"
#include "vnl_rcod.h"

#include "pdf_lrun.h"
#include "pdf_run.h"
#include "tk_excep.h"
#include "tk_trace.h"

using pdfr::layout_device_settings;
using pdfr::layout_run_options;
using pdfr::pdf_product_run;
using pdfr::pdf_run_layout;
using pdfr::pdf_trace_conversion_start;
using pdfr::product_convertor;

namespace {

const char kKeyPath[] = "Software\\Tessaly\\Vornel";

}  // namespace

vornel_convertor::vornel_convertor(bool remember) : product_convertor("vornel_convertor", kKeyPath), remember_(remember)
{
    if (remember_)
        serialize(false);
}

vornel_convertor::~vornel_convertor()
{
    if (remember_)
        serialize(true);
}

bool vornel_convertor::serialize(bool store)
{
    bool ok = true;
    if (!open_settings(store, ok))
        return false;
    // Both flag values carry the graphical-tables switch; on load each
    // starts from on, so a stored "graph_tab" decides.
    if (!store)
        graph_ = true;
    ok = key_.serialize_bool("identify graphical table", graph_, store) && ok;
    if (!store)
        graph_ = true;
    ok = key_.serialize_bool("graph_tab", graph_, store) && ok;
    return close_settings(ok);
}

void vornel_convertor::operator()()
{
    pdf_product_run run(*this, pages_);
    TK_CHECK(!source.empty() && !destination.empty());
    pdf_trace_conversion_start(source, destination);
    run.guarded([this] { return convert(); });
}

bool vornel_convertor::convert()
{
    layout_run_options options;
    options.render_dpi = kRenderResolution;
    // The rules that became neither underline nor table go back into the
    // page raster (the picture is not written, but the run is the
    // spreadsheet program's as designed).
    options.paint_unused_rules = true;
    // The raster only finds the rules; no picture of it is written.
    options.raster = pdfr::raster_text::glyph_free;
    options.images = pdfr::raster_images::left_out;
    layout_device_settings settings;
    settings.graph_tables = graph_;
    return pdf_run_layout(source, password, pages_, *this, options,
                          [&](const pdfr::page_context& context) {
                              return std::make_unique<ExcelOutputDev>(destination, context, settings);
                          });
}
