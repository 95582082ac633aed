#include "fnk_conv.h"

#include "pdf_ofile.h"
#include "pdf_pict.h"
#include "pdf_run.h"
#include "tk_agent.h"
#include "tk_excep.h"
#include "tk_initc.h"
#include "tk_trace.h"
#include "tk_utils.h"

#include <poppler/GlobalParams.h>
#include <poppler/PDFDoc.h>
#include <poppler/TextOutputDev.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>

using pdfr::kCannotCreateDestination;
using pdfr::kCannotWriteDestination;
using pdfr::kDestinationIsSource;
using pdfr::pdf_abort_check;
using pdfr::pdf_count_pages;
using pdfr::pdf_destination_message;
using pdfr::pdf_open_document;
using pdfr::pdf_output_file;
using pdfr::pdf_password;
using pdfr::pdf_product_run;
using pdfr::pdf_read_xpdfrc;
using pdfr::pdf_require_page_drawn;
using pdfr::pdf_text_eol;
using pdfr::pdf_walk_pages;
using pdfr::product_convertor;

namespace {

const char kKeyPath[] = "Software\\Tessaly\\Fenkor";
constexpr double kTextResolution = 72;  // dots per inch: the layout works in points

EndOfLineKind eol_kind(pdf_text_eol eol)
{
    switch (eol) {
    case pdf_text_eol::dos_crlf:
        return eolDOS;
    case pdf_text_eol::mac_cr:
        return eolMac;
    case pdf_text_eol::unix_lf:
        break;
    }
    return eolUnix;
}


} // namespace

fenkor_convertor::fenkor_convertor() : product_convertor("fenkor_convertor", kKeyPath)
{
    serialize(false);
    // The library's global parameters exist from here (the base's); the text
    // settings of an xpdfrc shape its text output.
    text_settings_ = pdf_read_xpdfrc();
    if (text_settings_.encoding)
        globalParams->setTextEncoding(text_settings_.encoding->c_str());
}

fenkor_convertor::~fenkor_convertor()
{
    if (store_on_exit_)
        serialize(true);
}

bool fenkor_convertor::serialize(bool store)
{
    bool ok = true;
    if (!open_settings(store, ok))
        return false;
    return close_settings(ok);
}

double fenkor_convertor::get_progress() const
{
    tk_trace(1, "fenkor_convertor::get_progress");
    return pages_.get_progress();
}

void fenkor_convertor::operator()()
{
    pdf_product_run run(*this, pages_);
    tk_trace(2, "fenkor_convertor::operator()");
    init_conversion bracket(done_flag(), true);
    tk_trace(3, "src = [%s]\ndest = [%s]", source.c_str(), destination.c_str());
    run.guarded([this] { return convert(); });
}

namespace {

// The text device's output: every piece goes to the destination file,
// which keeps a failed write for its commit.
void write_text(void* stream, const char* text, int length)
{
    if (length > 0)
        static_cast<pdf_output_file*>(stream)->write(std::string_view(text, static_cast<std::size_t>(length)));
}

// The library's text device with the run's page start and end.
//
// It notes whether the library started the page it was asked to draw: a
// page it cannot load (a pages tree that loops, a page object it rejects)
// starts on no device, so the text product stops there as the products
// with a page picture do.
//
// The library lays a page's text out and writes it when the page ends,
// after the drawing and its abort callback, in one call that asks
// nothing: on a page of tens of thousands of words it takes minutes. A
// page whose drawing a stop cut short is not laid out at all; while one
// is, an agent's stop signal ends the agent at once (its temporary file
// removed), as nothing of the run is kept after a stop anyway.
class fenkor_text_device : public TextOutputDev {
public:
    fenkor_text_device(TextOutputFunc func, void* stream, const tk_runnable& runner)
        : TextOutputDev(func, stream, true, 0, false), runner_(runner)
    {
    }

    void startPage(int page_number, GfxState* state, XRef* document_xref) override
    {
        started_ = true;
        TextOutputDev::startPage(page_number, state, document_xref);
    }

    void endPage() override
    {
        if (runner_.stop_requested())
            return;
        const tk_signal_ends_at_once library_layout;
        TextOutputDev::endPage();
    }

    // Called before a page is drawn.
    void forget_page() { started_ = false; }
    bool page_started() const { return started_; }

private:
    const tk_runnable& runner_;
    bool started_ = false;
};

}  // namespace

bool fenkor_convertor::convert()
{
    // Converting must never destroy the document.
    if (tk_same_file(source, destination))
        throw tk_exception(kDestinationIsSource, tk_level::error);
    // The text goes beside the destination first and takes its place only
    // when the whole text was written.
    pdf_output_file out(destination);
    if (!out.is_open())
        throw tk_exception(pdf_destination_message(kCannotCreateDestination, out.failure()), tk_level::error);

    const std::optional<std::string> pw = pdf_password(password);
    const std::unique_ptr<PDFDoc> doc = pdf_open_document(source, pw, pw);
    const int page_count = doc->getNumPages();
    pdf_count_pages(pages_, page_count);
    tk_trace(1, "Document has %d pages", static_cast<int>(pages_.pages_to_convert.load()));

    bool walked = false;
    {
        fenkor_text_device device(write_text, &out, *this);
        if (!device.isOk())
            throw tk_exception(kCannotCreateDestination, tk_level::error);
        if (text_settings_.eol)
            device.setTextEOL(eol_kind(*text_settings_.eol));
        if (text_settings_.page_breaks)
            device.setTextPageBreaks(*text_settings_.page_breaks);
        // textKeepTinyChars has no counterpart in the library: tiny characters
        // are always kept.
        walked = pdf_walk_pages(pages_, page_count, *this, [&](int page) {
            device.forget_page();
            doc->displayPage(&device, page, kTextResolution, kTextResolution, 0, false, true, false, pdf_abort_check,
                             this);
            // A page the stop cut short is the stop's, not a damaged one.
            if (!stop_requested())
                pdf_require_page_drawn(page, device.page_started());
        });
    }
    // A stopped run commits nothing: the temporary file goes with `out`.
    if (!walked)
        return false;
    if (!out.commit())
        throw tk_exception(pdf_destination_message(kCannotWriteDestination, out.failure()), tk_level::error);
    return true;
}
