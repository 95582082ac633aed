// pdf_text_device: the 72-dpi pass of the spreadsheet and XML programs as
// far as they share it. The page interpreter's text callbacks go to the
// device's TextPage; paths draw nothing (their fills only tell the page's
// covers, where the device keeps them: pdf_cdev.h); the page's links are
// applied to the collected words once the page is drawn.
//
//   pdf_text_device dev("ExcelOutputDev", false, context);
//   dev.collect_page(doc, 3);       // draw page 3, then apply its links
//   dev.text_page()                 // the page's words, ready for layout
//
// Links reach the device through the library's link pass
// (PDFDoc::processLinks, which collect_page runs after the page is drawn):
// only URI links count; the collected words that mostly lie within a
// link's rectangle, or hold most of its text (pdf_words_taking_link), get
// that link's action. Rectangles and word boxes are both compared in
// device space, so words drawn under any transform find their links.
#pragma once

#include "pdf_cdev.h"
#include "pdf_text.h"

#include <array>
#include <string>
#include <vector>

class PDFDoc;

namespace pdfr {

class pdf_text_device : public pdf_cover_device {
public:
    static constexpr double kTextDpi = 72;  // device space in points

    // name: the device's name in its traces ("ExcelOutputDev"); rawOrder:
    // keep the words in content order instead of pooling them for layout;
    // context: the run's page context (the layout's profile, rules and
    // measurer), which outlives the device.
    pdf_text_device(std::string name, bool rawOrder, const pdfr::page_context& context);
    ~pdf_text_device() override;
    pdf_text_device(const pdf_text_device&) = delete;
    pdf_text_device& operator=(const pdf_text_device&) = delete;

    bool upsideDown() override { return true; }
    bool useDrawChar() override { return true; }
    bool interpretType3Chars() override { return false; }
    bool needNonText() override { return false; }

    void startPage(int pageNum, GfxState* state, XRef* xref) override;
    void updateFont(GfxState* state) override;
    void beginString(GfxState* state, const GooString* s) override;
    void endString(GfxState* state) override;
    void drawChar(GfxState* state, double x, double y, double dx, double dy, double originX, double originY,
                  CharCode c, int nBytes, const Unicode* u, int uLen) override;
    void stroke(GfxState* state) override;
    // The library's link pass: each link goes to drawLink.
    void processLink(AnnotLink* link) override;

    // Applies one link to the collected words. A null link is an internal
    // error; a link the library marks as not ok, a link without action and
    // a link of another kind than URI are ignored.
    void drawLink(AnnotLink* link);

    // Draws page `page` (from 1) at 72 dpi into the text page, then runs the
    // library's link pass over it. abortCheck, when given, is the library's
    // abort callback for a long page.
    void collect_page(PDFDoc& doc, int page, bool (*abortCheck)(void* data) = nullptr, void* abortData = nullptr);

    // Before the page is written: a line the layout left without a
    // baseline gets one at 0.72 of its box from the top, and lines without
    // words leave their block.
    void repair_lines();
    // The ruled tables of the page: the context's ruling-line processor's,
    // or none when the run collects no rules.
    const std::vector<pdfr::reg_item>& page_tables() const;

    pdfr::TextPage& text_page() { return text_; }
    const pdfr::TextPage& text_page() const { return text_; }
    const std::string& name() const { return name_; }
    const pdfr::page_context& context() const { return context_; }

private:
    std::string name_;
    const pdfr::page_context& context_;
    pdfr::TextPage text_;
    // Default user space to device space, as the page started.
    std::array<double, 6> page_ctm_{1, 0, 0, 1, 0, 0};
};

}  // namespace pdfr
