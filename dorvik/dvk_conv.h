// dorvik_convertor: a PDF document becomes one RTF document, a section per
// page, whose text lies over a picture of the page.
//
// Each page is drawn twice: at 150 dpi into the raster device without the
// text drawn in the page's fonts (its thin rules go to the ruling-line
// processor, which keeps those that underline words), then at 72 dpi into
// RtfOutputDev, which collects the words and their links. The rules nobody
// took are painted back into the raster, which becomes the page picture, a
// JPEG shape behind the text; then the device writes the page's text.
//
// The JPEG is compressed (into a temporary file) before the writer opens
// the picture's shape (RtfOutputDev::picture_shape), so a failed
// compression leaves no open group behind.
#pragma once

#include "tk_conv.h"
#include "tk_singl.h"

#include <string>
#include <string_view>

class PDFDoc;
class RtfOutputDev;
class SplashBitmap;

extern const char kCannotCreateGraphicsFile[];

class dorvik_convertor : public pdfr::product_convertor, public singleton<dorvik_convertor> {
public:
    static constexpr int kRenderResolution = 150;  // dots per inch of the page picture

    // remember: load the settings at construction and store them at
    // destruction (the wizard); the agent keeps nothing.
    explicit dorvik_convertor(bool remember = false);
    ~dorvik_convertor() override;

    void operator()() override;
    bool serialize(bool store);


    // The picture step of one page, after both passes: the page picture
    // into the device, or (graphics off) the notice of its absence.
    void convert_page(RtfOutputDev& device, SplashBitmap* raster, PDFDoc& doc, int page);

    bool convert_graphics = true;
    bool noframe_mode = true;     // the flowing arrangement
    bool physLayout_mode = false; // the exact arrangement
    bool xp_mode = false;         // kept for the settings store only
    bool tables_mode = false;     // recognise tables
    bool no_crlf_mode = false;    // join lines into paragraphs
    int render_resolution = kRenderResolution;

private:
    // The run's body: false when it ended at a stop request.
    bool convert();
    void write_picture(RtfOutputDev& device, const SplashBitmap& raster);

    bool remember_;
};
