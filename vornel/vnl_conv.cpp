#include "vnl_conv.h"

#include "ExcelOutputDev.h"
#include "vnl_rcod.h"

#include "pdf_grast.h"
#include "pdf_run.h"
#include "pdf_ulin.h"
#include "tk_excep.h"
#include "tk_trace.h"

#include <poppler/PDFDoc.h>
#include <poppler/SplashOutputDev.h>

#include <optional>

const char kCannotWriteWorkbook[] =
    "Cannot write the destination file.\nMake sure you have full access to the destination directory and there is "
    "enough room on the disk.";
const char kNoPageConverted[] = "None of the pages to convert is in the document.";

namespace {

const char kKeyPath[] = "Software\\Tessaly\\Vornel";

}  // namespace

vornel_convertor::vornel_convertor(bool remember) : key_(kKeyPath), pages_("vornel_convertor"), remember_(remember)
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
    tk_trace(1, "serialize( %d )", store ? 1 : 0);
    if (key_.create(HKEY_CURRENT_USER, kKeyPath, nullptr, 0, KEY_ALL_ACCESS, nullptr, nullptr) != 0)
        return false;
    std::string pages_text = pages_.text();
    // The password is never kept: an empty text is stored in its place,
    // and what is read back is not used.
    std::string no_password;
    // Both flag values carry the graphical-tables switch; on load each
    // starts from on, so a stored "graph_tab" decides.
    if (!store) {
        graph_ = true;
        open_on_exit = true;
    }
    bool ok = key_.serialize_bool("identify graphical table", graph_, store);
    ok = key_.serialize_string("dest", destination, store) && ok;
    ok = key_.serialize_bool("open on exit", open_on_exit, store) && ok;
    ok = key_.serialize_string("pages", pages_text, store) && ok;
    ok = key_.serialize_string("password", no_password, store) && ok;
    ok = key_.serialize_string("src", source, store) && ok;
    if (!store)
        graph_ = true;
    ok = key_.serialize_bool("graph_tab", graph_, store) && ok;
    if (!store)
        pages_.set_text(pages_text);
    key_.close();
    return ok;
}

void vornel_convertor::operator()()
{
    TK_CHECK(!source.empty() && !destination.empty());
    pdf_trace_conversion_start(source, destination);
    pdf_run_guarded([this] { convert(); });
}

void vornel_convertor::convert()
{
    const std::optional<std::string> pw = pdf_password(password);
    const std::unique_ptr<PDFDoc> doc = pdf_open_document(source, pw, pw);
    const int page_count = doc->getNumPages();
    pdf_count_pages(pages_, page_count);

    pdfr::pdf_uline_processor processor(true);
    SplashColor paper = {255, 255, 255};
    pdfr::pdf_guarded_raster_dev raster(paper);
    raster.startDoc(doc.get());
    ExcelOutputDev device(destination, false, false, 0);

    pdf_walk_pages(pages_, page_count, *this, [&](int page) { convert_page(*doc, raster, page); });
    // The run ends with the workbook on the disk, or with an error.
    const int written = device.finish();
    if (written == wb_no_sheet)
        throw tk_exception(kNoPageConverted, 1);
    if (written != wb_ok)
        throw tk_exception(kCannotWriteWorkbook, 1);
}

void vornel_convertor::convert_page(PDFDoc& doc, pdfr::pdf_guarded_raster_dev& raster, int page)
{
    tk_trace(1, "vornel_convertor::convert_page(%d)", page);
    ExcelOutputDev& device = ExcelOutputDev::get();
    pdf_draw_layout_page(doc, raster, device, page, kRenderResolution);
    tk_trace(2, "Right after processing page #%d", page);
    pdfr::pdf_uline_processor::get().undo_lines(raster.page_bitmap());
    device.rtfEndPage();
}
