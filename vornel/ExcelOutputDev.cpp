/*
 * Converts laid-out pages into one workbook and writes it to the destination when the run ends.
 * The constructor creates the workbook and, unless the destination is written in place, a
 * pdf_replacement. write_page adds one worksheet per page and fills it region by region. finish
 * dumps the workbook once, either by path or through the replacement's descriptor followed by
 * commit. finish_run turns the result into an exception, and discard_run drops the workbook so
 * that nothing is written.
 */
#include "ExcelOutputDev.h"

#include "vnl_book.h"
#include "vnl_rcod.h"
#include "vnl_regn.h"

#include "pdf_ofile.h"
#include "pdf_run.h"
#include "tk_excep.h"
#include "tk_trace.h"

#include <cerrno>
#include <cstdio>
#include <string>

using pdfr::kCannotWriteDestination;
using pdfr::kNoPageConverted;
using pdfr::laid_out_page;
using pdfr::layout_device_settings;
using pdfr::pdf_destination_message;
using pdfr::pdf_file_failure;
using pdfr::pdf_layout_device;
using pdfr::pdf_replacement;
using pdfr::pdf_writes_in_place;

ExcelOutputDev::ExcelOutputDev(const std::string& destination, const pdfr::page_context& context,
                               const layout_device_settings& settings)
    : pdf_layout_device("ExcelOutputDev", context, settings), destination_(destination)
{
    tk_trace(2, "ExcelOutputDev::ctor(%d, %d)", settings.physical_layout ? 1 : 0, settings.raw_order ? 1 : 0);
    // An empty destination leaves book_ null and ok_ false, so finish later returns the initial
    // result_ of 0 without writing anything.
    if (destination_.empty())
        return;
    if (!pdf_writes_in_place(destination_)) {
        // The replacement is created here, before any page is converted, so a failure to create it
        // shows through isOk and failure at the start.
        replacement_ = std::make_unique<pdf_replacement>(destination_);
        if (!replacement_->is_open()) {
            failure_ = replacement_->failure();
            return;
        }
    }
    book_ = std::make_unique<workbook>();
    ok_ = true;
}

ExcelOutputDev::~ExcelOutputDev()
{
    // A run that did not finish (an error, a stop) writes nothing: the
    // destination stays as it was.
    tk_trace(2, "ExcelOutputDev::dtor");
}

int ExcelOutputDev::finish()
{
    // A null book_ (a failed constructor or discard_run) or an earlier call returns the stored
    // result_ unchanged.
    if (finished_ || book_ == nullptr)
        return result_;
    finished_ = true;
    if (replacement_ == nullptr) {
        result_ = book_->dump(destination_);
        // wb_no_sheet gets no failure text because finish_run reports it as kNoPageConverted;
        // other codes map to EFBIG for wb_too_large, else to errno when it is set, else to EIO.
        if (result_ != wb_ok && result_ != wb_no_sheet)
            failure_ = pdf_file_failure(destination_, result_ == wb_too_large ? EFBIG : errno != 0 ? errno : EIO);
        return result_;
    }
    // Written through the temporary file's own descriptor, never opened by
    // name again.
    errno = 0;
    result_ = book_->dump(replacement_->descriptor());
    // Only a complete write is committed; a failed commit turns wb_ok into wb_write_failed and
    // takes the replacement's own failure text.
    if (result_ == wb_ok && !replacement_->commit()) {
        tk_trace(1, "ExcelOutputDev::finish: cannot replace %s", destination_.c_str());
        failure_ = replacement_->failure();
        result_ = wb_write_failed;
    } else if (result_ != wb_ok && result_ != wb_no_sheet) {
        failure_ = pdf_file_failure(destination_, result_ == wb_too_large ? EFBIG : errno != 0 ? errno : EIO);
    }
    replacement_->discard();
    return result_;
}

void ExcelOutputDev::finish_run()
{
    // A cached result is reused when finish was already called.
    const int written = finish();
    if (written == wb_no_sheet)
        throw tk_exception(kNoPageConverted, tk_level::error);
    if (written != wb_ok)
        throw tk_exception(pdf_destination_message(kCannotWriteDestination, failure_), tk_level::error);
}

void ExcelOutputDev::discard_run()
{
    tk_trace(2, "ExcelOutputDev::discard_run");
    // With book_ null and finished_ set, a later finish returns at once without writing.
    book_.reset();
    if (replacement_ != nullptr)
        replacement_->discard();
    finished_ = true;
    ok_ = false;
}

void ExcelOutputDev::write_page(laid_out_page& page)
{
    // Requires a successful constructor and no discard_run since.
    TK_CHECK(ok_);
    char name[32];
    // The 32-byte buffer holds "Page_" and any int, so the name is never cut.
    std::snprintf(name, sizeof name, "Page_%d", page.number);
    worksheet* sheet = book_->sheet(name);

    const pdfr::ColumnGrid& grid = page.grid;
    // Stops at the last pair of edges: a count of 3 with only 3 edges sets the widths of columns 0
    // and 1.
    for (int i = 0; i < grid.count && i + 1 < static_cast<int>(grid.edges.size()); ++i) {
        const double d = grid.edges[static_cast<std::size_t>(i + 1)] - grid.edges[static_cast<std::size_t>(i)];
        sheet->colwidth(i, vnl_region_writer::column_width(d));
    }
    // One writer serves every region, and rowOffset adds up the rows each region used, so the
    // regions stack down the sheet in their order.
    vnl_region_writer writer(*sheet, page.grid, page.tables, page.page.layout().lastFontSize);
    int rowOffset = 0;
    for (const pdfr::TextRegion* region : page.written_regions()) {
        // Checked before each region, so a stop request is seen between regions.
        page.page.context().check_stop();
        rowOffset += writer.dumpRegion(*region, rowOffset);
    }
}
