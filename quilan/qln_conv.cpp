#include "qln_conv.h"

#include "XMLOutputDev.h"

#include "pdf_grast.h"
#include "pdf_run.h"
#include "pdf_ulin.h"
#include "tk_excep.h"
#include "tk_trace.h"

#include <poppler/PDFDoc.h>
#include <poppler/SplashOutputDev.h>

#include <optional>

const char kCannotCreateXmlDestination[] =
    "Cannot create the destination file.\nMake sure you have full access to the destination directory.";
const char kCannotWriteXmlDestination[] =
    "Cannot write the destination file.\nMake sure there is enough room on the disk.";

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

quilan_convertor::quilan_convertor(bool remember) : key_(kKeyPath), pages_("quilan_convertor"), remember_(remember)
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
    tk_trace(1, "serialize( %d )", store ? 1 : 0);
    if (key_.create(HKEY_CURRENT_USER, kKeyPath, nullptr, 0, KEY_ALL_ACCESS, nullptr, nullptr) != 0)
        return false;
    if (!store)
        open_on_exit = true;
    std::string pages_text = pages_.text();
    // The password is never kept: an empty text is stored in its place,
    // and what is read back is not used.
    std::string no_password;
    bool ok = key_.serialize_string("dest", destination, store);
    ok = key_.serialize_bool("open on exit", open_on_exit, store) && ok;
    ok = key_.serialize_string("pages", pages_text, store) && ok;
    ok = key_.serialize_string("password", no_password, store) && ok;
    ok = key_.serialize_string("src", source, store) && ok;
    for (const stored_tag& entry : kStoredTags) {
        std::string name = tags_.name(entry.tag);
        ok = key_.serialize_string(entry.value, name, store) && ok;
        if (!store)
            tags_.restore(entry.tag, name);
    }
    if (!store)
        pages_.set_text(pages_text);
    key_.close();
    return ok;
}

void quilan_convertor::operator()()
{
    TK_CHECK(!source.empty() && !destination.empty());
    pdf_trace_conversion_start(source, destination);
    pdf_run_guarded([this] { convert(); });
}

void quilan_convertor::convert()
{
    const std::optional<std::string> pw = pdf_password(password);
    const std::unique_ptr<PDFDoc> doc = pdf_open_document(source, pw, pw);
    const int page_count = doc->getNumPages();
    pdf_count_pages(pages_, page_count);

    pdfr::pdf_uline_processor processor(true);
    SplashColor paper = {255, 255, 255};
    pdfr::pdf_guarded_raster_dev raster(paper);
    raster.startDoc(doc.get());
    XMLOutputDev device(destination.c_str(), false, false, false);
    // A destination that cannot be opened ends the run before any page.
    if (!device.isOk())
        throw tk_exception(kCannotCreateXmlDestination, 1);

    pdf_walk_pages(pages_, page_count, *this,
                   [&](int page) { convert_page(device, raster, *doc, page); });
    if (!device.finish())
        throw tk_exception(kCannotWriteXmlDestination, 1);
}

void quilan_convertor::convert_page(XMLOutputDev& device, pdfr::pdf_guarded_raster_dev& raster, PDFDoc& doc, int page)
{
    tk_trace(1, "quilan_convertor::convert_page(%d)", page);
    pdf_draw_layout_page(doc, raster, device, page, kRenderResolution);
    tk_trace(2, "Right after processing page #%d", page);
    XMLOutputDev::get().rtfEndPage();
}
