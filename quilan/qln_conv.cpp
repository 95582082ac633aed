#include "qln_conv.h"

#include "XMLOutputDev.h"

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

const char kKeyPath[] = "Software\\Tessaly\\Quilan";

// The tag names the settings store keeps, in the order they are kept.
struct stored_tag {
    const char* value;
    xml_tag tag;
};
constexpr stored_tag kStoredTags[] = {
    {"tag_cell", xml_tag::cell}, {"tag_column", xml_tag::column}, {"tag_line", xml_tag::line},
    {"tag_page", xml_tag::page}, {"tag_par", xml_tag::par},       {"tag_row", xml_tag::row},
};

}  // namespace

quilan_convertor::quilan_convertor(bool remember) : product_convertor("quilan_convertor", kKeyPath), remember_(remember)
{
    if (remember_)
        serialize(false);
}

quilan_convertor::~quilan_convertor()
{
    if (remember_)
        serialize(true);
}

bool quilan_convertor::serialize(bool store)
{
    bool ok = true;
    if (!open_settings(store, ok))
        return false;
    for (const stored_tag& entry : kStoredTags) {
        std::string name = tags_.name(entry.tag);
        ok = key_.serialize_string(entry.value, name, store) && ok;
        if (!store)
            tags_.restore(entry.tag, name);
    }
    return close_settings(ok);
}

void quilan_convertor::operator()()
{
    pdf_product_run run(*this, pages_);
    TK_CHECK(!source.empty() && !destination.empty());
    pdf_trace_conversion_start(source, destination);
    run.guarded([this] { return convert(); });
}

bool quilan_convertor::convert()
{
    layout_run_options options;
    options.render_dpi = kRenderResolution;
    // The raster only finds the rules; no picture of it is written.
    options.raster = pdfr::raster_text::glyph_free;
    options.images = pdfr::raster_images::left_out;
    layout_device_settings settings;
    settings.graph_tables = graph_;
    return pdf_run_layout(source, password, pages_, *this, options, [&](const pdfr::page_context& context) {
        return std::make_unique<XMLOutputDev>(destination.c_str(), tags_, context, false, settings);
    });
}
