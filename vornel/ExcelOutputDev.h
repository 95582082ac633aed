// ExcelOutputDev: the spreadsheet product's device for the 72-dpi pass.
//
// It collects the page's words (the shared text pass of pdf_text_device;
// the ruled tables are built by the ruling-line processor at the page start
// while the convertor's graphical-tables switch is on) and at the page end
// lays the page out and adds it to the workbook as a new worksheet
// ("Page_1", "Page_2", ... by pages converted). The workbook reaches the
// disk at the end of the run (finish), written to a temporary file beside
// the destination and renamed over it, so a failed write never leaves a
// broken destination. A device destroyed without finish (an exception
// ended the run) still writes the pages converted so far.
//
// No exception ever travels through the PDF library (pdf_layout_device).
#pragma once

#include "pdf_ldev.h"
#include "tk_singl.h"

#include <memory>
#include <string>

class workbook;
namespace pdfr {
class pdf_width_getter;
}

class ExcelOutputDev : public pdf_layout_device, public singleton<ExcelOutputDev> {
public:
    // destination: the workbook's path; empty gives a device that is not
    // ok and writes nothing. The last argument is not used.
    ExcelOutputDev(const std::string& destination, bool physLayout, bool rawOrder, int unused = 0);
    ~ExcelOutputDev() override;

    virtual bool isOk() const { return ok_; }
    // Lays out the collected page and adds its worksheet.
    virtual void rtfEndPage();

    // Writes the workbook: 0 (wb_ok) or the workbook writer's code; a
    // rename that fails gives wb_write_failed. Later calls do nothing and
    // give the first result.
    int finish();

    int pages_written() const { return pageCount_; }
    workbook* book() { return book_.get(); }

protected:
    bool graph_tables() const override;

private:
    // The laid-out page as a new worksheet.
    void dump_page();

    std::string destination_;
    std::unique_ptr<workbook> book_;
    bool physical_layout_;
    bool ok_ = false;
    bool finished_ = false;
    int result_ = 0;
    int pageCount_ = 0;
    std::unique_ptr<pdfr::pdf_width_getter> width_getter_;
};
