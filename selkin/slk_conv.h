// selkin_convertor: a PDF document becomes HTML files in a destination
// folder. For each converted page the PDF library draws the page twice:
// at 72 dpi into the HTML device (the text, as positioned lines and
// words), and at 150 dpi into a raster device without the glyphs of the
// page's fonts, whose bitmap becomes the page's background picture.
//
// Multi-file form: the navigation set (htm_files.h), then per page
// "page_N.html" and "page_N.jpg". Single-file form: "index.html" with every
// page, and the pictures. N counts the converted pages, 1, 2, 3 ..., in
// list order, whatever their numbers in the document.
#pragma once

#include "tk_conv.h"
#include "tk_singl.h"

#include <cstdint>
#include <string>

class PDFDoc;

namespace pdfr {
class pdf_stage;
}

namespace selkin {

class HtmOutputDev;
class slk_raster_dev;

// Where the settings come from: the wizard remembers them in the settings
// store, the agent takes them from its command line only.
enum class slk_build { wizard, agent };

struct slk_settings {
    bool convert_graphics = true;  // paths and shadings in the pictures
    bool convert_pictures = true;  // images in the pictures
    bool single_html = false;      // one index.html instead of page files
};

// The pages a run writes: the listed pages inside the document (every
// page without a list). Pages listed beyond the end get no file, no
// bookmark row and do not count in the pages' titles.
int slk_pages_inside(const pdfr::convertor_pages& pages, int page_count);

class selkin_convertor : public pdfr::product_convertor, public singleton<selkin_convertor> {
public:
    static constexpr int kResolution = 150;  // dots per inch of the pictures
    static constexpr int kTextResolution = 72;

    explicit selkin_convertor(slk_build build);
    ~selkin_convertor() override;

    void operator()() override;
    bool serialize(bool store);


    slk_settings settings;
    int render_resolution = kResolution;

    // "page_007.jpg".
    static std::string picture_name(int number);

private:
    // The run's body: false when it ended at a stop request.
    bool convert();
    void convert_page(HtmOutputDev& html, slk_raster_dev& raster, PDFDoc& doc, int page, pdfr::pdf_stage& stage);

    slk_build build_;
};

}  // namespace selkin
