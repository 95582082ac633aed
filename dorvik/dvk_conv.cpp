#include "dvk_conv.h"

#include "RtfOutputDev.h"

#include "pdf_lrun.h"
#include "pdf_ofile.h"
#include "pdf_pict.h"
#include "pdf_prof.h"
#include "pdf_run.h"
#include "plat_fs.h"
#include "tk_excep.h"
#include "tk_trace.h"
#include "tk_utils.h"

#include <splash/SplashBitmap.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

using pdfr::layout_device_settings;
using pdfr::layout_run_options;
using pdfr::pdf_destination_message;
using pdfr::pdf_file_failure;
using pdfr::pdf_product_run;
using pdfr::pdf_run_layout;
using pdfr::pdf_trace_conversion_start;
using pdfr::product_convertor;

const char kCannotCreateGraphicsFile[] =
    "Cannot create temporary file to store graphics.\nMake sure you have full access to the Windows temporary "
    "directory.";

namespace {

const char kKeyPath[] = "Software\\Tessaly\\Dorvik";
constexpr char kPictureFilePrefix[] = "dvkpict";
constexpr std::size_t kReadBackChunk = 65536;

// The page picture's temporary file: created exclusively in the
// temporary folder (mkstemp) and unlinked at once, so it is written and
// read back through its stream alone and nothing of it stays on disk
// however the page ends. The level-1 error of the picture, naming the
// folder and the cause, when none can be made; naming the file and the
// cause when it cannot be written or read back.
class temporary_file {
public:
    temporary_file()
    {
        name_ = plat::temp_folder();
        if (name_.empty() || name_.back() != '/')
            name_ += '/';
        name_ += std::string(kPictureFilePrefix) + "XXXXXX";
        const int fd = ::mkstemp(name_.data());
        if (fd < 0)
            fail(pdf_file_failure(plat::temp_folder(), errno));
        ::unlink(name_.c_str());
        file_ = ::fdopen(fd, "w+b");
        if (file_ == nullptr) {
            const int error = errno;
            ::close(fd);
            fail(pdf_file_failure(name_, error));
        }
    }
    ~temporary_file() { std::fclose(file_); }
    temporary_file(const temporary_file&) = delete;
    temporary_file& operator=(const temporary_file&) = delete;
    std::FILE* stream() const { return file_; }

    // The picture's error: "file: cause".
    [[noreturn]] void fail_with(const std::string& cause) const { fail(name_ + ": " + cause); }

private:
    [[noreturn]] static void fail(const std::string& failure)
    {
        tk_trace(3, "Could not open new temporary file");
        throw tk_exception(pdf_destination_message(kCannotCreateGraphicsFile, failure), tk_level::error);
    }

    std::string name_;
    std::FILE* file_ = nullptr;
};

}  // namespace

dorvik_convertor::dorvik_convertor(bool remember) : product_convertor("dorvik_convertor", kKeyPath), remember_(remember)
{
    if (remember_)
        serialize(false);
}

dorvik_convertor::~dorvik_convertor()
{
    if (remember_)
        serialize(true);
}

bool dorvik_convertor::serialize(bool store)
{
    bool ok = true;
    if (!open_settings(store, ok))
        return false;
    // On load, each flag takes its default right before it is read, so a
    // value the store lacks keeps it.
    const auto flag = [&](const char* name, bool& value, bool load_default) {
        if (!store)
            value = load_default;
        return key_.serialize_bool(name, value, store);
    };
    ok = flag("convert graphics", convert_graphics, true) && ok;
    ok = flag("noframe_mode", noframe_mode, false) && ok;
    ok = flag("physLayout_mode", physLayout_mode, false) && ok;
    ok = flag("tables_mode", tables_mode, true) && ok;
    ok = flag("no_crlf_mode", no_crlf_mode, false) && ok;
    ok = flag("xp_mode", xp_mode, false) && ok;
    return close_settings(ok);
}

void dorvik_convertor::operator()()
{
    pdf_product_run run(*this, pages_);
    TK_CHECK(!source.empty() && !destination.empty());
    pdf_trace_conversion_start(source, destination);
    run.guarded([this] { return convert(); });
}

bool dorvik_convertor::convert()
{
    layout_run_options options;
    options.render_dpi = render_resolution;
    options.rules = pdfr::uline_build::word_processor;
    options.rule_tables = tables_mode;
    // The picture holds drawings and images; the text lies over it.
    options.raster = pdfr::raster_text::glyph_free;
    // Without graphics no picture is written: the raster only finds rules.
    options.images = convert_graphics ? pdfr::raster_images::drawn : pdfr::raster_images::left_out;
    options.paint_unused_rules = convert_graphics;

    options.profile = &pdfr::word_layout_profile(tables_mode);

    layout_device_settings settings;
    settings.physical_layout = physLayout_mode;

    RtfOutputDev* device = nullptr;
    options.before_page_end = [&](PDFDoc& doc, int page, SplashBitmap* raster) {
        convert_page(*device, raster, doc, page);
    };
    return pdf_run_layout(source, password, pages_, *this, options, [&](const pdfr::page_context& context) {
        auto made = std::make_unique<RtfOutputDev>(destination.c_str(), context, settings);
        made->setNoCrlf(no_crlf_mode);
        device = made.get();
        return made;
    });
}

void dorvik_convertor::convert_page(RtfOutputDev& device, SplashBitmap* raster, PDFDoc& doc, int page)
{
    tk_trace(2, "dorvik_convertor::convert_page(%d)", page);
    if (!convert_graphics) {
        // Standard output may be the document itself.
        std::fputs("Graphics is OFF\n", destination == "-" ? stderr : stdout);
        return;
    }
    pdfr::pdf_require_page_bitmap(doc, page, render_resolution, raster);
    write_picture(device, *raster);
}

void dorvik_convertor::write_picture(RtfOutputDev& device, const SplashBitmap& raster)
{
    const temporary_file jpeg_file;
    std::string reason;
    if (pdfr::pdf_write_page_jpeg(raster, jpeg_file.stream(), &reason) != pdfr::picture_result::written) {
        tk_trace(3, "Cannot write the page picture: %s", reason.c_str());
        jpeg_file.fail_with(reason);
    }
    std::string jpeg;
    std::rewind(jpeg_file.stream());
    char buffer[kReadBackChunk];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, jpeg_file.stream())) > 0)
        jpeg.append(buffer, count);
    if (std::ferror(jpeg_file.stream()) != 0 || jpeg.empty()) {
        tk_trace(3, "Could not read the page picture back");
        jpeg_file.fail_with(std::strerror(errno != 0 ? errno : EIO));
    }
    device.write_picture(RtfOutputDev::picture_shape(raster.getWidth(), raster.getHeight(), render_resolution, jpeg));
}
