// ExcelOutputDev: the spreadsheet product's device for the 72-dpi pass.
//
// It collects the page's words and lays the page out like every layout
// device (pdf_layout_device: the ruled tables are built at the page start
// while the convertor's graphical-tables switch is on) and writes each
// laid-out page as a new worksheet ("Page_1", "Page_2", ... by pages
// converted). The workbook reaches the disk at the end of the run (finish),
// written to a temporary file beside the destination (created exclusively
// when the device is made, pdf_replacement) and renamed over it, so a
// failed write never leaves a broken destination. A device destroyed
// without finish (an error ended the run), or told by discard_run that the
// run was stopped, writes nothing: an existing destination stays as it
// was.
#pragma once

#include "pdf_ldev.h"
#include "pdf_ofile.h"

#include <memory>
#include <string>

class workbook;

namespace pdfr {
extern const char kNoPageConverted[];
}  // namespace pdfr

class ExcelOutputDev : public pdfr::pdf_layout_device {
public:
    // destination: the workbook's path; empty gives a device that is not
    // ok and writes nothing. context: the run's page context.
    ExcelOutputDev(const std::string& destination, const pdfr::page_context& context,
                   const pdfr::layout_device_settings& settings = {});
    ~ExcelOutputDev() override;

    bool isOk() const override { return ok_; }
    std::string failure() const override { return failure_; }

    // Writes the workbook: 0 (wb_ok) or the workbook writer's code; a
    // rename that fails gives wb_write_failed. Later calls do nothing and
    // give the first result.
    int finish();
    // The run's end: kNoPageConverted when no worksheet was made, the
    // destination's write error when the workbook could not be written.
    void finish_run() override;
    // Drops the sheets made so far; finish then writes nothing.
    void discard_run() override;

    int pages_written() const { return pages_ended(); }
    workbook* book() { return book_.get(); }

protected:
    void write_page(pdfr::laid_out_page& page) override;

private:
    std::string destination_;
    std::unique_ptr<workbook> book_;
    std::unique_ptr<pdfr::pdf_replacement> replacement_;  // none: written in place
    std::string failure_;
    bool ok_ = false;
    bool finished_ = false;
    int result_ = 0;
};
