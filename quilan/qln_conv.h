// quilan_convertor: a PDF document becomes an XML document of pages,
// paragraphs, lines, tables, column runs and rows.
//
// Each page is drawn twice: at 150 dpi into the raster device, whose thin
// rules go to the ruling-line processor (the picture itself is not used),
// then at 72 dpi into the XML device, which builds the page's ruled tables
// at its start, collects the words, and at the page end lays the page out
// and appends it to the document.
#pragma once

#include "xml_tags.h"

#include "tk_conv.h"
#include "tk_singl.h"

#include <string>


class quilan_convertor : public pdfr::product_convertor, public singleton<quilan_convertor> {
public:
    static constexpr int kRenderResolution = 150;  // dots per inch of the raster pass

    // remember: load the settings at construction and store them at
    // destruction (the wizard); the agent keeps nothing.
    explicit quilan_convertor(bool remember = false);
    ~quilan_convertor() override;

    void operator()() override;
    bool serialize(bool store);

    xml_tags& tags() { return tags_; }
    bool graph_tables() const { return graph_; }

private:
    // The run's body: false when it ended at a stop request.
    bool convert();

    bool graph_ = true;
    bool remember_;
    xml_tags tags_;
};
