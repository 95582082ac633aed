#include "ExcelOutputDev.h"

#include "vnl_book.h"
#include "vnl_conv.h"
#include "vnl_regn.h"

#include "pdf_ulin.h"
#include "pdf_wdth.h"
#include "tk_excep.h"
#include "tk_trace.h"

#include <poppler/GlobalParams.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// The workbook goes to this file beside the destination first.
std::string temporary_path(const std::string& destination)
{
    return destination + ".part~" + std::to_string(static_cast<long>(::getpid()));
}

}  // namespace

ExcelOutputDev::ExcelOutputDev(const std::string& destination, bool physLayout, bool rawOrder, int /*unused*/)
    : pdf_layout_device("ExcelOutputDev", rawOrder), destination_(destination), physical_layout_(physLayout)
{
    tk_trace(2, "ExcelOutputDev::ctor(%d, %d)", physLayout ? 1 : 0, rawOrder ? 1 : 0);
    if (!pdfr::pdf_width_getter::exists())
        width_getter_ = std::make_unique<pdfr::pdf_width_getter>();
    if (!destination_.empty()) {
        book_ = std::make_unique<workbook>();
        ok_ = true;
    }
}

ExcelOutputDev::~ExcelOutputDev()
{
    tk_trace(2, "ExcelOutputDev::dtor");
    try {
        // A run ended by an exception: the pages converted so far are kept.
        if (!finished_ && book_ != nullptr && book_->sheet_count() > 0)
            finish();
    } catch (...) {
        tk_trace(1, "ExcelOutputDev::dtor: the workbook could not be written");
    }
}

int ExcelOutputDev::finish()
{
    if (finished_ || book_ == nullptr)
        return result_;
    finished_ = true;
    const std::string temporary = temporary_path(destination_);
    result_ = book_->dump(temporary);
    if (result_ == wb_ok && std::rename(temporary.c_str(), destination_.c_str()) != 0) {
        tk_trace(1, "ExcelOutputDev::finish: cannot rename %s", temporary.c_str());
        result_ = wb_write_failed;
    }
    if (result_ != wb_ok)
        std::remove(temporary.c_str());
    return result_;
}

bool ExcelOutputDev::graph_tables() const
{
    // Without a convertor (the device on its own) ruled tables are built.
    return !vornel_convertor::exists() || vornel_convertor::get().graph_tables();
}

void ExcelOutputDev::dump_page()
{
    tk_trace(2, "TextPage::dump");
    // Without an output encoding the library knows, the page adds nothing.
    if (globalParams == nullptr || globalParams->getTextEncoding() == nullptr)
        return;
    repair_lines();
    char name[32];
    std::snprintf(name, sizeof name, "Page_%d", pageCount_ + 1);
    worksheet* sheet = book_->sheet(name);

    pdfr::TextPage& page = text_page();
    const std::vector<pdfr::reg_item>& tables = page_tables();
    pdfr::PageRegionsBuilding built(page.blocks.data(), static_cast<int>(page.blocks.size()), &tables);
    pdfr::ColumnGrid grid;
    grid.build(built.regions);
    for (int i = 0; i < grid.count && i + 1 < static_cast<int>(grid.edges.size()); ++i) {
        const double d = grid.edges[static_cast<std::size_t>(i + 1)] - grid.edges[static_cast<std::size_t>(i)];
        sheet->colwidth(i, vnl_region_writer::column_width(d));
    }
    vnl_region_writer writer(*sheet, grid, tables, page.curFontSize);
    int rowOffset = 0;
    for (const auto& region : built.regions) {
        if (region->nColumns == 0 || region->columns.empty() || region->id == pdfr::TextRegion::kRotatedRegionId)
            continue;
        rowOffset += writer.dumpRegion(*region, rowOffset);
    }
}

void ExcelOutputDev::rtfEndPage()
{
    tk_trace(2, "ExcelOutputDev::rtfEndPage");
    TK_CHECK(ok_);
    text_page().coalesce(physical_layout_, false);
    dump_page();
    ++pageCount_;
    pdfr::pdf_uline_processor::clear_min_table_top();
    pdfr::pdf_uline_processor::get().flush();
}
