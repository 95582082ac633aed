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

#include "tk_conv.h"
#include "tk_singl.h"

#include <string>


class vornel_convertor : public pdfr::product_convertor, public singleton<vornel_convertor> {
public:
    static constexpr int kRenderResolution = 150;  // dots per inch of the raster pass

    // remember: load the settings at construction and store them at
    // destruction (the wizard); the agent keeps nothing.
    explicit vornel_convertor(bool remember = false);
    ~vornel_convertor() override;

    void operator()() override;
    bool serialize(bool store);

    // Recognise ruled ("graphical") tables.
    bool graph_tables() const { return graph_; }
    void set_graph_tables(bool on) { graph_ = on; }

private:
    // The run's body: false when it ended at a stop request.
    bool convert();

    bool graph_ = true;
    bool remember_;
};
