// vornel_convertor: a PDF document becomes a workbook, one worksheet per
// converted page.
//
// Each page is drawn twice: at 150 dpi into the raster device, whose thin
// rules go to the ruling-line processor, then at 72 dpi into the
// spreadsheet device, which builds the page's ruled tables at its start
// (while the graphical-tables switch is on), collects the words, and at
// the page end lays the page out as a worksheet. The workbook is written
// when the run ends.
#pragma once

#include "pdf_doc.h"
#include "tk_conv.h"
#include "tk_regk.h"
#include "tk_singl.h"

#include <string>


class vornel_convertor : public tk_converter, public singleton<vornel_convertor> {
public:
    static constexpr int kRenderResolution = 150;  // dots per inch of the raster pass

    // remember: load the settings at construction and store them at
    // destruction (the wizard); the agent keeps nothing.
    explicit vornel_convertor(bool remember = false);
    ~vornel_convertor() override;

    void operator()() override;
    bool serialize(bool store);

    void set_page_range(const std::string& text) { pages_.set_page_range(text); }
    double get_progress() const { return pages_.get_progress(); }
    convertor_pages& pages() { return pages_; }
    // Recognise ruled ("graphical") tables.
    bool graph_tables() const { return graph_; }
    void set_graph_tables(bool on) { graph_ = on; }

    std::string password;
    bool open_on_exit = true;

private:
    // The run's body: false when it ended at a stop request.
    bool convert();

    tk_reg_key key_;
    convertor_pages pages_;
    bool graph_ = true;
    bool remember_;
    pdf_global_params params_;
};
