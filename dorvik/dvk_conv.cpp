#include "dvk_conv.h"

#include "RtfOutputDev.h"
#include "rtf_runs.h"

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

const char kCannotCreateGraphicsFile[] =
    "Cannot create temporary file to store graphics.\nMake sure you have full access to the Windows temporary "
    "directory.";

namespace {

const char kKeyPath[] = "Software\\Tessaly\\Dorvik";
constexpr int kPointsPerInch = 72;
constexpr char kPictureFilePrefix[] = "dvkpict";
constexpr std::size_t kReadBackChunk = 65536;

// The page picture's temporary file: created exclusively in the
// temporary folder (mkstemp) and unlinked at once, so it is written and
// read back through its stream alone and nothing of it stays on disk
// however the page ends. The level-1 error of the picture, naming the
// folder and the cause, when none can be made.
class temporary_file {
public:
    temporary_file()
    {
        std::string name = plat::temp_folder();
        if (name.empty() || name.back() != '/')
            name += '/';
        name += std::string(kPictureFilePrefix) + "XXXXXX";
        const int fd = ::mkstemp(name.data());
        if (fd < 0)
            fail(plat::temp_folder(), errno);
        ::unlink(name.c_str());
        file_ = ::fdopen(fd, "w+b");
        if (file_ == nullptr) {
            const int error = errno;
            ::close(fd);
            fail(name, error);
        }
    }
    ~temporary_file() { std::fclose(file_); }
    temporary_file(const temporary_file&) = delete;
    temporary_file& operator=(const temporary_file&) = delete;
    std::FILE* stream() const { return file_; }

private:
    [[noreturn]] static void fail(const std::string& path, int error)
    {
        tk_trace(3, "Could not open new temporary file");
        throw tk_exception(pdf_destination_message(kCannotCreateGraphicsFile, pdf_file_failure(path, error)), 1);
    }

    std::FILE* file_ = nullptr;
};

}  // namespace

dorvik_convertor::dorvik_convertor(bool remember) : key_(kKeyPath), pages_("dorvik_convertor"), remember_(remember)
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
    tk_trace(1, "serialize( %d )", store ? 1 : 0);
    if (key_.open_settings(kKeyPath) != 0)
        return false;
    std::string pages_text = pages_.text();
    // The password is never kept: an empty text is stored in its place,
    // and what is read back is not used.
    std::string no_password;
    // On load, each flag takes its default right before it is read, so a
    // value the store lacks keeps it.
    const auto flag = [&](const char* name, bool& value, bool load_default) {
        if (!store)
            value = load_default;
        return key_.serialize_bool(name, value, store);
    };
    bool ok = flag("convert graphics", convert_graphics, true);
    ok = key_.serialize_string("dest", destination, store) && ok;
    ok = flag("open on exit", open_on_exit, true) && ok;
    ok = key_.serialize_string("pages", pages_text, store) && ok;
    ok = key_.serialize_string("password", no_password, store) && ok;
    ok = key_.serialize_string("src", source, store) && ok;
    ok = flag("noframe_mode", noframe_mode, false) && ok;
    ok = flag("physLayout_mode", physLayout_mode, false) && ok;
    ok = flag("tables_mode", tables_mode, true) && ok;
    ok = flag("no_crlf_mode", no_crlf_mode, false) && ok;
    ok = flag("xp_mode", xp_mode, false) && ok;
    if (!store)
        pages_.set_text(pages_text);
    // The values set above are written here, at once.
    return key_.close() == 0 && ok;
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
        throw tk_exception(std::string(kCannotCreateGraphicsFile) + "\n" + reason, 1);
    }
    std::string jpeg;
    std::rewind(jpeg_file.stream());
    char buffer[kReadBackChunk];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, jpeg_file.stream())) > 0)
        jpeg.append(buffer, count);
    if (std::ferror(jpeg_file.stream()) != 0 || jpeg.empty()) {
        tk_trace(3, "Could not read the page picture back");
        throw tk_exception(std::string(kCannotCreateGraphicsFile) + "\n" + std::strerror(errno != 0 ? errno : EIO), 1);
    }
    device.write_picture(picture_shape(raster.getWidth(), raster.getHeight(), render_resolution, jpeg));
}

std::string dorvik_convertor::picture_shape(int width, int height, int dpi, std::string_view jpeg)
{
    // Pixels to points (and twips) in whole numbers, truncated.
    const auto points = [dpi](int pixels, int unit) {
        return dpi > 0 ? static_cast<int>(static_cast<long long>(pixels) * unit * kPointsPerInch / dpi) : 0;
    };
    std::string out;
    out.reserve(jpeg.size() * 2 + 1024);
    out += "{\\shp\n{\\*\\shpinst\\shpleft0\\shptop0";
    rtf_printf(out, "\\shpright%d\\shpbottom%d\n", points(width, 20), points(height, 20));
    out += "\\shpfhdr0\\shpbxpage\\shpbypage\\shpwr3\\shpwrk0\\shpfblwtxt1\\shpz0\n"
           "{\\sp{\\sn shapeType}{\\sv 75}}\n"
           "{\\sp{\\sn pib}{\\sv {\\pict\\jpegblip";
    rtf_printf(out, "\\picw%d \\pich%d\n", points(width, 1), points(height, 1));
    rtf_printf(out, "\\picwgoal%d \\pichgoal%d\n", points(width, 20), points(height, 20));
    out += "\\picscalex100 \\picscaley100\n";
    RtfOutputDev::writeHex(out, jpeg);
    out += "\n}}}\n{\\sp{\\sn fRecolorFillAsPicture}{\\sv 0}}"
           "\n{\\sp{\\sn posrelh}{\\sv 1}}\n{\\sp{\\sn posrelv}{\\sv 1}}"
           "\n{\\sp{\\sn fAllowOverlap}{\\sv 1}}"
           "\n{\\sp{\\sn fBehindDocument}{\\sv 1}}\n}}";
    return out;
}
