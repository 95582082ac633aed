// XMLOutputDev: the XML product's device for the 72-dpi pass.
//
// The device collects the page's words and lays the page out like every
// layout device (pdf_layout_device) and appends each laid-out page to an
// XML text file:
//
//   <?xml version="1.0" encoding="utf-8"?>     written by the constructor
//   <document>
//   <page> ... </page>                         one per page end
//   </document>                                written by finish()
//
// The destination "-" is standard output and gets the page elements only.
#pragma once

#include "pdf_ldev.h"
#include "tk_singl.h"

#include <cstdio>
#include <memory>
#include <string>

class xml_tags;
namespace pdfr {
class pdf_width_getter;
}

class XMLOutputDev : public pdf_layout_device, public singleton<XMLOutputDev> {
public:
    // tags: the element names, which must outlive the device.
    XMLOutputDev(const char* destination, const xml_tags& tags, bool append = false,
                 const layout_device_settings& settings = {});
    ~XMLOutputDev() override;

    bool isOk() const override { return ok_; }

    // Writes the root's end tag and closes the file; false when the file
    // could not be written whole. The destructor does it for a device that
    // was not finished, without reporting.
    bool finish();
    // The run's end: the destination's write error when finish fails.
    void finish_run() override;

    int pages_written() const { return pages_ended(); }

protected:
    void write_page(laid_out_page& page) override;

private:
    void write(const std::string& text);
    void close_file();

    const xml_tags& tags_;
    std::FILE* file_ = nullptr;
    bool root_written_ = false;
    bool ok_ = true;
    bool write_failed_ = false;
    std::unique_ptr<pdfr::pdf_width_getter> width_getter_;
};
