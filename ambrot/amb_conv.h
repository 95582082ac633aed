// ambrot_convertor: every chosen page of a PDF document becomes one
// picture file, page0001.bmp or page0001.jpg, in a destination folder,
// rendered by the PDF library's raster device at 150 dpi.
#pragma once

#include "pdf_stage.h"
#include "tk_conv.h"
#include "tk_singl.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class PDFDoc;
class SplashOutputDev;
namespace pdfr {
class pdf_guarded_raster_dev;
}

// Where the convertor's settings come from: the wizard remembers them in
// the settings store, the agent takes them from its command line only.
enum class amb_build { wizard, agent };

class ambrot_convertor : public pdfr::product_convertor, public singleton<ambrot_convertor> {
public:
    static constexpr std::uint32_t kFormatBmp = 0;
    static constexpr std::uint32_t kFormatJpeg = 1;
    static constexpr int kResolution = 150;  // dots per inch

    explicit ambrot_convertor(amb_build build);
    ~ambrot_convertor() override;

    void operator()() override;
    bool serialize(bool store);


    std::uint32_t picture_format = kFormatBmp;
    unsigned char graphics_only = 0;
    int render_resolution = kResolution;

    // Writes the page's picture under a temporary name of the stage.
    void convert_page(pdfr::pdf_guarded_raster_dev& raster, PDFDoc& doc, int page, pdfr::pdf_stage& stage);

    // A page's file name, "page0007.bmp", and its path in the folder,
    // "<folder>/page0007.bmp".
    std::string page_name(int page) const;
    std::string page_file_name(int page) const;

    // The pictures the last run put in place under names new in the
    // folder (each as soon as its page was done); emptied when a run
    // starts.
    const std::vector<pdfr::pdf_placed_file>& placed_files() const { return placed_; }

private:
    // Write the page's picture into `file`, the stream of its temporary; a
    // failure names `file_name`, the picture's own name, and the cause.
    void write_bmp(SplashOutputDev& raster, std::FILE* file, const std::string& file_name);
    void write_jpeg_file(SplashOutputDev& raster, std::FILE* file, const std::string& file_name);
    // "Cannot store graphics" with the picture's name and the cause.
    [[noreturn]] static void throw_cannot_store(const std::string& file_name, std::string reason);

    amb_build build_;
    std::vector<pdfr::pdf_placed_file> placed_;
};
