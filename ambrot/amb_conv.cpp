#include "amb_conv.h"

#include "bmp_24w.h"
#include "jpeg_wr.h"
#include "pdf_run.h"
#include "tk_excep.h"
#include "tk_trace.h"

#include <poppler/GlobalParams.h>
#include <poppler/PDFDoc.h>
#include <poppler/SplashOutputDev.h>
#include <splash/SplashBitmap.h>

#include <cstdio>
#include <vector>

namespace {

const char kKeyPath[] = "Software\\Tessaly\\Ambrot";
const char kCannotStoreGraphics[] =
    "Cannot create file to store graphics.\nMake sure you have full access to the destination directory.";

// The raster device of the image run. With graphics only it draws no
// glyphs of the page's fonts; Type 3 glyphs are drawn by the page's own
// drawing operators, never through drawChar, so they stay.
class amb_raster : public SplashOutputDev {
public:
    amb_raster(bool graphics_only, SplashColorPtr paper)
        : SplashOutputDev(splashModeRGB8, 1, false, paper, true), graphics_only_(graphics_only)
    {
    }

    void drawChar(GfxState* state, double x, double y, double dx, double dy, double origin_x,
                  double origin_y, CharCode code, int bytes, const Unicode* u, int u_len) override
    {
        if (!graphics_only_)
            SplashOutputDev::drawChar(state, x, y, dx, dy, origin_x, origin_y, code, bytes, u, u_len);
    }

private:
    bool graphics_only_;
};

bool abort_requested(void* runner)
{
    return static_cast<const tk_runnable*>(runner)->stop_requested();
}

} // namespace

ambrot_convertor::ambrot_convertor(amb_build build)
    : build_(build), key_(kKeyPath), pages_("ambrot_convertor")
{
    if (build_ == amb_build::wizard)
        serialize(false);
}

ambrot_convertor::~ambrot_convertor()
{
    if (build_ == amb_build::wizard)
        serialize(true);
}

bool ambrot_convertor::serialize(bool store)
{
    tk_trace(1, "serialize( %d )", store ? 1 : 0);
    if (key_.create(HKEY_CURRENT_USER, kKeyPath, nullptr, 0, KEY_ALL_ACCESS, nullptr, nullptr) != 0)
        return false;
    if (!store) {
        graphics_only = 0;
        picture_format = kFormatBmp;
        open_on_exit = 1;
    }
    std::string pages_text = pages_.text();
    bool graphics = graphics_only != 0;
    bool open_folder = open_on_exit != 0;
    bool ok = key_.serialize_bool("convert graphics", graphics, store);
    ok = key_.serialize_string("dest", destination, store) && ok;
    ok = key_.serialize_number("format", picture_format, store) && ok;
    ok = key_.serialize_bool("open on exit", open_folder, store) && ok;
    ok = key_.serialize_string("pages", pages_text, store) && ok;
    ok = key_.serialize_string("password", password, store) && ok;
    ok = key_.serialize_string("src", source, store) && ok;
    if (!store) {
        graphics_only = graphics ? 1 : 0;
        open_on_exit = open_folder ? 1 : 0;
        pages_.set_text(pages_text);
    }
    key_.close();
    return ok;
}

std::string ambrot_convertor::page_file_name(int page) const
{
    char name[32];
    std::snprintf(name, sizeof name, picture_format == kFormatBmp ? "page%04d.bmp" : "page%04d.jpg", page);
    return destination + "/" + name;
}

void ambrot_convertor::operator()()
{
    tk_trace(1, "ambrot_convertor::operator()");
    TK_CHECK(!source.empty() && !destination.empty());
    pdf_trace_conversion_start(source, destination);
    pdf_run_guarded([this] {
        if (graphics_only == 0)
            globalParams->setupBaseFonts(nullptr);
        const std::unique_ptr<PDFDoc> doc = pdf_open_document(source, password, password);
        const int page_count = doc->getNumPages();
        pdf_count_pages(pages_, page_count);

        SplashColor paper = {255, 255, 255};
        amb_raster raster(graphics_only != 0, paper);
        raster.startDoc(doc.get());
        pdf_walk_pages(pages_, page_count, *this,
                       [&](int page) { convert_page(raster, *doc, page); });
    });
}

void ambrot_convertor::convert_page(SplashOutputDev& raster, PDFDoc& doc, int page)
{
    tk_trace(2, "ambrot_convertor::convert_page(%d)", page);
    doc.displayPage(&raster, page, render_resolution, render_resolution, 0, false, true, false,
                    abort_requested, this);
    if (stop_requested())
        return;
    const std::string file_name = page_file_name(page);
    tk_trace(1, "Right before storing image into %s", file_name.c_str());
    if (picture_format == kFormatBmp)
        write_bmp(raster, file_name);
    else
        write_jpeg_file(raster, file_name);
}

void ambrot_convertor::write_bmp(SplashOutputDev& raster, const std::string& file_name)
{
    // The bitmap's rows go to the file bottom first, the order that
    // splitting them into planes and flipping each plane would give.
    SplashBitmap* bitmap = raster.getBitmap();
    if (bmp_24_write_rgb(file_name, bitmap->getWidth(), bitmap->getHeight(), bitmap->getDataPtr(),
                         static_cast<std::size_t>(bitmap->getRowSize())))
        throw tk_exception(kCannotStoreGraphics, 1);
}

void ambrot_convertor::write_jpeg_file(SplashOutputDev& raster, const std::string& file_name)
{
    FILE* file = std::fopen(file_name.c_str(), "wb+");
    if (file == nullptr) {
        tk_trace(1, "Cannot open file %s\n", file_name.c_str());
        throw tk_exception(kCannotStoreGraphics, 1);
    }
    SplashBitmap* bitmap = raster.getBitmap();
    const int width = bitmap->getWidth();
    const int height = bitmap->getHeight();
    const std::size_t packed_row = 3 * static_cast<std::size_t>(width);
    const std::size_t row_size = static_cast<std::size_t>(bitmap->getRowSize());
    const unsigned char* rows = bitmap->getDataPtr();
    std::vector<unsigned char> packed;
    if (row_size != packed_row) {
        // Row padding is 1, so the rows are packed already; copy otherwise.
        packed.resize(packed_row * static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y)
            std::copy_n(rows + static_cast<std::size_t>(y) * row_size, packed_row,
                        packed.data() + static_cast<std::size_t>(y) * packed_row);
        rows = packed.data();
    }
    std::string reason;
    const int written = write_jpeg(width, height, 255, kRawRgbFormat, rows, file, &reason);
    const bool closed = std::fclose(file) == 0;
    if (written != 0 || !closed) {
        tk_trace(1, "Cannot write file %s: %s", file_name.c_str(), reason.c_str());
        throw tk_exception(kCannotStoreGraphics, 1);
    }
}
