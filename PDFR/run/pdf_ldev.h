// pdf_layout_device: the 72-dpi pass of the products that lay pages out
// (spreadsheet, XML, word processor) and their one page end.
//
// The pass is the shared text pass of pdf_text_device, with the page's
// ruled tables built by the ruling-line processor when the page starts
// (while the product wants them) and every callback of the PDF library
// guarded, so that no exception travels through the library: the first one
// is kept and rethrow_pending() raises it once the drawing has returned.
// Links reach the words only when the context's profile asks for them.
//
// The page end (lay_out_page; its trace still says rtfEndPage, the name it
// had when only the word-processor device had one) is the same for every
// product:
//
//   uncover       where the profile leaves covered text out, the words an
//                 opaque fill drawn later hides leave the page (pdf_cover.h)
//   coalesce      words into lines, blocks and flows (the profile's layout)
//   repair        lines without a baseline get one, empty lines go
//   regions       PageRegionsBuilding over the blocks and the page's ruled
//                 tables, and the page-wide ColumnGrid
//   write         the product's write_page, unless the library has no
//                 output encoding (then the page adds nothing)
//   forget        the page's rules and tables, however the page end is
//                 left
//
// Every phase asks the run's stop test (page_context::check_stop) as it
// goes: a stop request leaves the page end with page_stopped, before the
// page reaches write_page or while it is written.
//
// A product device implements write_page, says whether its destination
// opened (isOk) and ends the document with finish_run, which raises the
// product's error when the document could not be written whole, or drops
// it with discard_run when the run was stopped.
#pragma once

#include "pdf_pend.h"
#include "pdf_pctx.h"
#include "pdf_tdev.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class PDFDoc;
namespace pdfr {

class pdf_guarded_raster_dev;

// What a layout device is told by its convertor (the profile comes with
// the run's page context).
struct layout_device_settings {
    bool graph_tables = true;      // ruled tables are built at the page start
    bool physical_layout = false;  // the word processor's exact arrangement
    bool raw_order = false;        // words in content order, not laid out
};

// A laid-out page as the product's writer receives it.
class laid_out_page {
public:
    laid_out_page(pdfr::TextPage& page, const std::vector<pdfr::reg_item>& tables, const pdfr::layout_profile& profile,
                  int number);

    pdfr::TextPage& page;
    const std::vector<pdfr::reg_item>& tables;  // the page's ruled tables
    pdfr::PageRegionsBuilding built;            // owns the regions
    pdfr::ColumnGrid grid;                      // over every region but rotated text
    int number;                                 // 1 for the first page the device writes

    // The regions the spreadsheet and XML writers write: those with
    // columns, rotated text left out.
    std::vector<const pdfr::TextRegion*> written_regions() const;
    // The region of rotated text, or none.
    const pdfr::TextRegion* rotated_region() const;
};

class pdf_layout_device : public pdf_text_device, public pdf_pending_error {
public:
    // context: the run's page context, which outlives the device.
    pdf_layout_device(std::string name, const pdfr::page_context& context, const layout_device_settings& settings);

    void startPage(int pageNum, GfxState* state, XRef* xref) override;
    void updateFont(GfxState* state) override;
    void beginString(GfxState* state, const GooString* s) override;
    void endString(GfxState* state) override;
    void drawChar(GfxState* state, double x, double y, double dx, double dy, double originX, double originY,
                  CharCode c, int nBytes, const Unicode* u, int uLen) override;
    void stroke(GfxState*) override {}
    // The library's link pass: the shared link logic when the profile asks
    // for links, under the guard.
    void processLink(AnnotLink* link) override;

    // The destination could be opened.
    virtual bool isOk() const { return true; }
    // "file: cause" of the destination's failure to open or to be written
    // (empty when the device has none to tell).
    virtual std::string failure() const { return {}; }
    // Lays out the collected page and hands it to write_page.
    void lay_out_page();
    // Ends the document after the last page; raises the product's
    // tk_exception when it could not be written whole.
    virtual void finish_run() = 0;
    // The run was stopped: the document is dropped, its temporary file
    // removed; an existing destination stays as it was. Nothing is written
    // afterwards, also not by the destructor.
    virtual void discard_run() = 0;

    int pages_ended() const { return pages_ended_; }
    const layout_device_settings& settings() const { return settings_; }
    // The library started the page last drawn into the device (a page it
    // cannot load never starts).
    bool page_started() const { return page_started_; }
    void forget_page_start() { page_started_ = false; }

protected:
    virtual void write_page(laid_out_page& page) = 0;

private:
    layout_device_settings settings_;
    int pages_ended_ = 0;
    bool page_started_ = false;
};

// Draws one page of a layout run: at render_dpi into the raster device,
// whose thin rules go to the ruling-line processor, then at the text
// resolution into the device, then (when the context's profile asks for
// links) the library's link pass. An error met inside any of them is raised
// once it has returned. abort_check, when given, is the library's abort
// callback for a long page; a stop it reports after the raster pass leaves
// the page there. A page the library never starts (it cannot load it: a
// pages tree that loops, a page object it rejects) raises the damaged
// page's tk_exception, unless a stop cut the drawing short.
void pdf_draw_layout_page(PDFDoc& doc, pdfr::pdf_guarded_raster_dev& raster, pdf_layout_device& device, int page,
                          double render_dpi, bool (*abort_check)(void* data) = nullptr, void* abort_data = nullptr);

}  // namespace pdfr
