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
// A file destination is written beside itself and takes the document's
// place only when finish() succeeds; a device destroyed without it (a
// failed run), or told by discard_run that the run was stopped, leaves an
// existing destination as it was and no partial file.
#pragma once

#include "pdf_ldev.h"
#include "pdf_ofile.h"

#include <memory>
#include <string>

class xml_tags;

class XMLOutputDev : public pdfr::pdf_layout_device {
public:
    // tags: the element names and context: the run's page context, both
    // of which must outlive the device.
    XMLOutputDev(const char* destination, const xml_tags& tags, const pdfr::page_context& context,
                 bool append = false, const pdfr::layout_device_settings& settings = {});
    ~XMLOutputDev() override;

    bool isOk() const override { return ok_; }
    std::string failure() const override { return file_ != nullptr ? file_->failure() : std::string(); }

    // Writes the root's end tag, closes the file and puts it in the
    // destination's place; false when the file could not be written whole
    // (the destination then stays as it was).
    bool finish();
    // The run's end: the destination's write error when finish fails.
    void finish_run() override;
    // Removes the file written so far (standard output keeps what it got).
    void discard_run() override;

    int pages_written() const { return pages_ended(); }

protected:
    void write_page(pdfr::laid_out_page& page) override;

private:
    void write(const std::string& text);

    const xml_tags& tags_;
    std::unique_ptr<pdfr::pdf_output_file> file_;  // none: standard output
    bool ok_ = true;
    bool finished_ = false;
    bool stdout_failed_ = false;
};
