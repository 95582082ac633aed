// XMLOutputDev: the XML product's device for the 72-dpi pass.
//
// The device collects the page's words like the spreadsheet device (the
// shared text pass of pdf_text_device, and the ruled tables built by the
// ruling-line processor at the page start) and at the page end lays the
// page out and appends it to an XML text file:
//
//   <?xml version="1.0" encoding="utf-8"?>     written by the constructor
//   <document>
//   <page> ... </page>                         one per rtfEndPage
//   </document>                                written by finish()
//
// The destination "-" is standard output and gets the page elements only.
// No exception ever travels through the PDF library (pdf_layout_device).
#pragma once

#include "pdf_ldev.h"
#include "tk_singl.h"

#include <cstdio>
#include <memory>
#include <string>

namespace pdfr {
class pdf_width_getter;
}

class XMLOutputDev : public pdf_layout_device, public singleton<XMLOutputDev> {
public:
    XMLOutputDev(const char* destination, bool physLayout, bool rawOrder, bool append);
    ~XMLOutputDev() override;

    virtual bool isOk() const { return ok_; }
    // Lays out the collected page and appends it to the document.
    virtual void rtfEndPage();

    // Writes the root's end tag and closes the file; false when the file
    // could not be written whole. The destructor does it for a device that
    // was not finished, without reporting.
    bool finish();

    int pages_written() const { return page_counter_; }

protected:
    bool graph_tables() const override;

private:
    // The XML of the laid-out page, exactly as it goes to the file.
    std::string dump_page();
    void write(const std::string& text);
    void close_file();

    std::FILE* file_ = nullptr;
    bool root_written_ = false;
    bool physical_layout_;
    bool ok_ = true;
    bool write_failed_ = false;
    int page_counter_ = 0;
    std::unique_ptr<pdfr::pdf_width_getter> width_getter_;
};
