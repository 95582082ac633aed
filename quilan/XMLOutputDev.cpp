#include "XMLOutputDev.h"

#include "xml_regn.h"
#include "xml_tags.h"
#include "xml_text.h"

#include "pdf_run.h"
#include "tk_excep.h"
#include "tk_trace.h"

#include <cstdio>
#include <cstring>

using pdfr::kCannotWriteDestination;
using pdfr::laid_out_page;
using pdfr::layout_device_settings;
using pdfr::pdf_destination_message;
using pdfr::pdf_layout_device;
using pdfr::pdf_output_file;

XMLOutputDev::XMLOutputDev(const char* destination, const xml_tags& tags, const pdfr::page_context& context,
                           bool append, const layout_device_settings& settings)
    : pdf_layout_device("XMLOutputDev", context, settings), tags_(tags)
{
    tk_trace(2, "XMLOutputDev::ctor(%d, %d, %d)", settings.physical_layout ? 1 : 0, settings.raw_order ? 1 : 0,
             append ? 1 : 0);
    TK_CHECK(destination != nullptr);
    // Appending to a document would write a second root: the device always
    // writes a whole document.
    if (std::strcmp(destination, "-") != 0) {
        file_ = std::make_unique<pdf_output_file>(destination);
        if (!file_->is_open()) {
            ok_ = false;
            return;
        }
        write(std::string(kXmlDeclaration) + "\n<" + kXmlRootName + ">\n");
    }
}

XMLOutputDev::~XMLOutputDev()
{
    tk_trace(2, "XMLOutputDev::dtor");
}

void XMLOutputDev::write(const std::string& text)
{
    if (file_ != nullptr) {
        file_->write(text);
        return;
    }
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), stdout) != text.size())
        stdout_failed_ = true;
}

bool XMLOutputDev::finish()
{
    if (!ok_)
        return false;
    if (finished_)
        return file_ != nullptr ? file_->commit() : !stdout_failed_;
    finished_ = true;
    if (file_ == nullptr)
        return std::fflush(stdout) == 0 && !stdout_failed_;
    file_->write(std::string("</") + kXmlRootName + ">");
    return file_->commit();
}

void XMLOutputDev::finish_run()
{
    if (!finish())
        throw tk_exception(pdf_destination_message(kCannotWriteDestination, failure()), tk_level::error);
}

void XMLOutputDev::discard_run()
{
    tk_trace(2, "XMLOutputDev::discard_run");
    if (file_ != nullptr)
        file_->discard();
    finished_ = true;
    ok_ = false;
}

void XMLOutputDev::write_page(laid_out_page& page)
{
    TK_CHECK(ok_);
    std::string out;
    xml_put(out, tags_.open_page());
    xml_region_writer writer(out, tags_, page.grid, page.tables, page.page.layout().lastFontSize);
    for (const pdfr::TextRegion* region : page.written_regions()) {
        page.page.context().check_stop();
        writer.write_region(*region);
    }
    xml_put(out, tags_.close_page());
    write(out);
}
