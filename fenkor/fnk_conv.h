// fenkor_convertor: a PDF document becomes plain text laid out as on the
// page, by the PDF library's own text device, page after page appended to
// the destination file. A page the library cannot load ends the run with
// the damaged-page error of every product that draws its pages.
#pragma once

#include "pdf_xpdfrc.h"
#include "tk_conv.h"
#include "tk_singl.h"

#include <string>

class fenkor_convertor : public pdfr::product_convertor, public singleton<fenkor_convertor> {
public:
    fenkor_convertor();
    ~fenkor_convertor() override;

    void operator()() override;
    bool serialize(bool store);
    // Whether the destructor stores the settings (on by default); a
    // program that ended with a failure keeps the stored ones as they were.
    void set_store_on_exit(bool store) { store_on_exit_ = store; }

    double get_progress() const override;

private:
    // The run's body: false when it ended at a stop request.
    bool convert();

    bool store_on_exit_ = true;
    pdfr::pdf_text_settings text_settings_;
};

