// fenkor_convertor: a PDF document becomes plain text laid out as on the
// page, by the PDF library's own text device, page after page appended to
// the destination file.
#pragma once

#include "pdf_doc.h"
#include "pdf_xpdfrc.h"
#include "tk_conv.h"
#include "tk_regk.h"
#include "tk_singl.h"

#include <string>

class fenkor_convertor : public tk_converter, public singleton<fenkor_convertor> {
public:
    fenkor_convertor();
    ~fenkor_convertor() override;

    void operator()() override;
    bool serialize(bool store);
    // Whether the destructor stores the settings (on by default); a
    // program that ended with a failure keeps the stored ones as they were.
    void set_store_on_exit(bool store) { store_on_exit_ = store; }

    void set_page_range(const std::string& text) { pages_.set_page_range(text); }
    double get_progress() const;
    convertor_pages& pages() { return pages_; }

    std::string password;
    bool open_on_exit = true;

private:
    // The run's body: false when it ended at a stop request.
    bool convert();

    bool store_on_exit_ = true;
    tk_reg_key key_;
    convertor_pages pages_;
    pdf_global_params params_;
    pdf_text_settings text_settings_;
};

