#include "XMLOutputDev.h"

#include "xml_regn.h"
#include "xml_tags.h"
#include "xml_text.h"

#include "pdf_run.h"
#include "pdf_wdth.h"
#include "tk_excep.h"
#include "tk_trace.h"

#include <cstring>

XMLOutputDev::XMLOutputDev(const char* destination, const xml_tags& tags, bool append,
                           const layout_device_settings& settings)
    : pdf_layout_device("XMLOutputDev", settings), tags_(tags)
{
    tk_trace(2, "XMLOutputDev::ctor(%d, %d, %d)", settings.physical_layout ? 1 : 0, settings.raw_order ? 1 : 0,
             append ? 1 : 0);
    TK_CHECK(destination != nullptr);
    if (std::strcmp(destination, "-") == 0) {
        file_ = stdout;
    } else {
        file_ = std::fopen(destination, append ? "ab" : "wb");
        if (file_ == nullptr) {
            ok_ = false;
            return;
        }
        write(std::string(kXmlDeclaration) + "\n<" + kXmlRootName + ">\n");
        root_written_ = true;
    }
    if (!pdfr::pdf_width_getter::exists())
        width_getter_ = std::make_unique<pdfr::pdf_width_getter>();
}

XMLOutputDev::~XMLOutputDev()
{
    tk_trace(2, "XMLOutputDev::dtor");
    close_file();
}

void XMLOutputDev::write(const std::string& text)
{
    if (file_ == nullptr || text.empty())
        return;
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size())
        write_failed_ = true;
}

void XMLOutputDev::close_file()
{
    if (file_ == nullptr)
        return;
    if (root_written_) {
        write(std::string("</") + kXmlRootName + ">");
        root_written_ = false;
    }
    if (file_ == stdout) {
        if (std::fflush(file_) != 0)
            write_failed_ = true;
    } else if (std::fclose(file_) != 0) {
        write_failed_ = true;
    }
    file_ = nullptr;
}

bool XMLOutputDev::finish()
{
    close_file();
    return ok_ && !write_failed_;
}

void XMLOutputDev::finish_run()
{
    if (!finish())
        throw tk_exception(kCannotWriteDestination, 1);
}

void XMLOutputDev::write_page(laid_out_page& page)
{
    TK_CHECK(ok_);
    std::string out;
    xml_put(out, tags_.open_page());
    xml_region_writer writer(out, tags_, page.grid, page.tables, page.page.layout().lastFontSize);
    for (const pdfr::TextRegion* region : page.written_regions())
        writer.write_region(*region);
    xml_put(out, tags_.close_page());
    write(out);
}
