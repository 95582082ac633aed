#include "XMLOutputDev.h"

#include "qln_conv.h"
#include "xml_regn.h"
#include "xml_tags.h"
#include "xml_text.h"

#include "pdf_ulin.h"
#include "pdf_wdth.h"
#include "tk_excep.h"
#include "tk_trace.h"

#include <poppler/GlobalParams.h>
#include <poppler/goo/GooString.h>

#include <cstring>

XMLOutputDev::XMLOutputDev(const char* destination, bool physLayout, bool rawOrder, bool append)
    : pdf_layout_device("XMLOutputDev", rawOrder), physical_layout_(physLayout)
{
    tk_trace(2, "XMLOutputDev::ctor(%d, %d, %d)", physLayout ? 1 : 0, rawOrder ? 1 : 0, append ? 1 : 0);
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

bool XMLOutputDev::graph_tables() const
{
    return quilan_convertor::get().graph_tables();
}

std::string XMLOutputDev::dump_page()
{
    pdfr::TextPage& page = text_page();
    tk_trace(1, "TextPage::dump(pageNum=%d)", page_counter_ + 1);
    std::string out;
    // Without an output encoding the library knows, the page is not written.
    if (globalParams == nullptr || globalParams->getTextEncoding() == nullptr)
        return out;
    const xml_tags& tags = xml_tags::get();
    xml_put(out, tags.open_page());
    repair_lines();
    const std::vector<pdfr::reg_item>& tables = page_tables();
    pdfr::PageRegionsBuilding built(page.blocks.data(), static_cast<int>(page.blocks.size()), &tables);
    pdfr::ColumnGrid grid;
    grid.build(built.regions);
    xml_region_writer writer(out, tags, grid, tables, page.curFontSize);
    for (const auto& region : built.regions) {
        if (region->nColumns == 0 || region->columns.empty() || region->id == pdfr::TextRegion::kRotatedRegionId)
            continue;
        writer.write_region(*region);
    }
    xml_put(out, tags.close_page());
    return out;
}

void XMLOutputDev::rtfEndPage()
{
    tk_trace(2, "XMLOutputDev::rtfEndPage");
    TK_CHECK(ok_);
    text_page().coalesce(physical_layout_, false);
    write(dump_page());
    ++page_counter_;
    pdfr::pdf_uline_processor::clear_min_table_top();
    pdfr::pdf_uline_processor::get().flush();
}
