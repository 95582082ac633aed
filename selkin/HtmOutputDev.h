// HtmOutputDev: the HTML product's device for the 72-dpi pass.
//
// The PDF library's text callbacks go to the device's TextPage; the page's
// links come from the library's link pass, which runs after the page is
// drawn (the library ends the page before it delivers any link). The page
// is therefore written by an explicit call once both have returned:
//
//   doc.displayPage(&dev, n, 72, 72, 0, true, false, false);
//   doc.processLinks(&dev, n);
//   dev.rethrow_pending();          // an error met inside a callback
//   dev.composePage();              // lines (optional: htmEndPage does it)
//   ...                             // (the picture's pass)
//   dev.htmEndPage();               // the page file
//   ...
//   dev.finish();                   // the single file's tail
//
// Text that an opaque fill drawn later hides on the page is left out: the
// device keeps the page's covers (pdf_cdev.h), and the words they hide
// leave the page before its lines are built.
//
// Multi-file form: "page_001.html", "page_002.html", ... in the settings'
// folder, each a whole page. Single-file form: every page appended to
// "index.html", stacked one below the other, the head with the first page
// and the tail when the device finishes (also after a failed page). With
// a stage in the settings every file goes to its temporary name, and the
// convertor puts them in place only when the run succeeds.
#pragma once

#include "htm_glyph.h"
#include "htm_text.h"

#include "pdf_cdev.h"
#include "pdf_pend.h"

#include <array>
#include <memory>
#include <string>

namespace pdfr {
class pdf_stage;
}

namespace selkin {

struct htm_device_settings {
    std::string folder = ".";   // where the page files go
    bool single_file = false;
    int pages_to_convert = 1;   // written in every page's title
    // When set (a stage of the folder), the files go to its temporaries,
    // the single file as one put in place last.
    pdfr::pdf_stage* stage = nullptr;
};

extern const char kCannotOpenDestination[];
extern const char kCannotWriteDestination[];

class HtmOutputDev : public pdfr::pdf_cover_device, public pdfr::pdf_pending_error {
public:
    // source: the PDF's path; the pages are titled with its file name.
    // context: the run's page context, which outlives the device; its
    // width measurer must be set (the pages are measured at the screen's
    // scale), it has no rules (the HTML run collects none).
    HtmOutputDev(const std::string& source, pdfr::page_context& context, htm_device_settings settings);
    ~HtmOutputDev() override;

    bool upsideDown() override { return true; }
    bool useDrawChar() override { return true; }
    bool useTilingPatternFill() override { return false; }
    bool interpretType3Chars() override { return false; }
    bool needNonText() override { return false; }

    void startPage(int pageNum, GfxState* state, XRef* xref) override;
    void endPage() override;
    void updateFont(GfxState* state) override;
    void beginString(GfxState* state, const GooString* s) override;
    void endString(GfxState* state) override;
    void drawChar(GfxState* state, double x, double y, double dx, double dy, double originX, double originY,
                  CharCode c, int nBytes, const Unicode* u, int uLen) override;
    void processLink(AnnotLink* link) override;

    // Builds the page's lines and its file's bytes, and lets the words go
    // (the page's picture is drawn after it without them in memory); the
    // file is written by htmEndPage.
    void composePage();
    // Builds the page's lines (unless composePage did) and writes its file;
    // raises tk_exception (level 1) when the file cannot be opened or
    // written.
    void htmEndPage();
    // Writes the single file's tail once; raises like htmEndPage. The
    // destructor does it when nobody did, silently.
    void finish();

    TextPage& text_page() { return text_; }
    const std::string& title() const { return title_; }
    int page_counter() const { return page_counter_; }
    int top_offset() const { return top_offset_; }

private:
    void write_file(const std::string& name, const char* mode, const std::string& bytes) const;

    htm_device_settings settings_;
    std::string title_;
    pdfr::page_context& context_;
    TextPage text_;
    htm_glyph_judge glyphs_;  // which glyphs are written, as the picture's pass decides too
    std::array<double, 6> page_ctm_{1, 0, 0, 1, 0, 0};
    std::string page_bytes_;  // the composed page's file
    double page_height_ = 0;  // of the composed page
    bool composed_ = false;
    int page_counter_ = 1;
    int top_offset_ = 0;
    bool tail_written_ = false;
};

}  // namespace selkin
