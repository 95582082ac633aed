#include "RtfOutputDev.h"

#include "pdf_face.h"
#include "pdf_run.h"
#include "tk_excep.h"
#include "tk_trace.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>

using pdfr::kCannotWriteDestination;
using pdfr::laid_out_page;
using pdfr::layout_device_settings;
using pdfr::pdf_destination_message;
using pdfr::pdf_layout_device;
using pdfr::pdf_output_file;

namespace {

constexpr int kSectionMarginLift = 4;  // points above the previous top margin
// The paragraph reset: the page picture's own paragraph ends with it, and
// the flowing page's first paragraph starts with it.
constexpr char kParagraphReset[] = "\\pard";
constexpr int kPointsPerInch = 72;
// The start of a text box of rotated text and of the result that repeats
// its text after it, and of the columns of a section.
constexpr std::string_view kShapeStarts[] = {"{\\*\\shp", "{\\shprslt"};
constexpr char kColumnsStart[] = "\\cols";
// The point-high paragraph that holds the picture of a page whose text
// starts with newspaper columns, and the break of the section that then
// opens the columns: anchored in a column, the page-sized picture makes
// LibreOffice start what follows the columns on a page of its own.
constexpr char kPictureParagraph[] = "\\plain\\pard\\sl-20\\fs2 ";
constexpr char kPictureParagraphEnd[] = "\\par\n\\sect\\sectd\\sbknone";
// The mark that ends the picture's paragraph on a page without text.
constexpr char kPictureMark[] = "\\par";

// The position after the group that opens at `open`; npos when it does not
// close. Escaped braces and backslashes are text.
std::size_t group_end(const std::string& text, std::size_t open)
{
    int depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\')
            ++i;
        else if (c == '{')
            ++depth;
        else if (c == '}' && --depth == 0)
            return i + 1;
    }
    return std::string::npos;
}

}  // namespace

RtfOutputDev::RtfOutputDev(const char* destination, const pdfr::page_context& context,
                           const layout_device_settings& settings)
    : pdf_layout_device("RtfOutputDev", context, settings)
{
    tk_trace(2, "RtfOutputDev::ctor(%d, %d)", settings.physical_layout ? 1 : 0, settings.raw_order ? 1 : 0);
    TK_CHECK(destination != nullptr);
    if (std::strcmp(destination, "-") != 0) {
        file_ = std::make_unique<pdf_output_file>(destination);
        if (!file_->is_open()) {
            tk_trace(3, "Couldn't open text file '%s'", destination);
            ok_ = false;
            return;
        }
    }
    write_out(header());
}

RtfOutputDev::~RtfOutputDev()
{
    // A run that did not finish (an error, a stop) puts nothing in place:
    // the temporary file goes with file_, and the destination stays as it
    // was.
    tk_trace(2, "RtfOutputDev::dtor");
}

std::string RtfOutputDev::header()
{
    std::string out = "{\\rtf \\ansi\\ansicpg1252\\deff0\r\n{\\fonttbl";
    for (const pdfr::face_row& row : pdfr::word_face_table())
        out += row.rtfEntry;
    out += "}\r\n";
    return out;
}

std::string RtfOutputDev::paper_line(double width, double height)
{
    std::string out;
    rtf_printf(out, "\\jexpand\\viewkind1\\paperw%d\\paperh%d\r\n", rtf_twips(std::min(width, kMaxPaperSize)),
               rtf_twips(std::min(height, kMaxPaperSize)));
    return out;
}

std::string RtfOutputDev::section_break(const page_margins& previous)
{
    std::string out;
    rtf_printf(out, "\\sect\\sectd\\sbkpage\\margtsxn%d\\pard\r\n", (previous.top - kSectionMarginLift) * 20);
    return out;
}

void RtfOutputDev::startPage(int pageNum, GfxState* state, XRef* xref)
{
    pdf_layout_device::startPage(pageNum, state, xref);
    guarded([&] {
        page_.clear();
        if (!first_page_)
            page_ += section_break(margins_);
        page_ += paper_line(text_page().pageWidth, text_page().pageHeight);
    });
}

void RtfOutputDev::write(std::string_view bytes)
{
    page_.append(bytes);
}

void RtfOutputDev::write_picture(std::string_view shape)
{
    if (settings().physical_layout) {
        page_.append(shape);
        page_ += kParagraphReset;
        page_ += '\n';
        return;
    }
    picture_.assign(shape);
}

void RtfOutputDev::writeHexByte(std::string& out, unsigned char byte)
{
    static const char kDigits[] = "0123456789abcdef";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
}

std::string RtfOutputDev::picture_shape(int width, int height, int dpi, std::string_view jpeg)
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
    writeHex(out, jpeg);
    out += "\n}}}\n{\\sp{\\sn fRecolorFillAsPicture}{\\sv 0}}"
           "\n{\\sp{\\sn posrelh}{\\sv 1}}\n{\\sp{\\sn posrelv}{\\sv 1}}"
           "\n{\\sp{\\sn fAllowOverlap}{\\sv 1}}"
           "\n{\\sp{\\sn fBehindDocument}{\\sv 1}}\n}}";
    return out;
}

void RtfOutputDev::writeHex(std::string& out, std::string_view bytes)
{
    // The two digits of every byte value, side by side.
    static constexpr auto kPairs = [] {
        constexpr char kDigits[] = "0123456789abcdef";
        std::array<char, 512> pairs{};
        for (std::size_t byte = 0; byte < 256; ++byte) {
            pairs[2 * byte] = kDigits[byte >> 4];
            pairs[2 * byte + 1] = kDigits[byte & 0x0F];
        }
        return pairs;
    }();
    const std::size_t start = out.size();
    out.resize(start + 2 * bytes.size());
    char* at = out.data() + start;
    for (const char c : bytes) {
        const std::size_t pair = 2 * static_cast<unsigned char>(c);
        at[0] = kPairs[pair];
        at[1] = kPairs[pair + 1];
        at += 2;
    }
}

void RtfOutputDev::write_page(laid_out_page& page)
{
    TK_CHECK(ok_);
    if (!colour_table_written_) {
        colours_ = rtf_colour_cube();
        page_ += rtf_colour_table(colours_);
        colour_table_written_ = true;
    }
    margins_ = rtf_page_margins(page.page.layout().blocks, page.page.pageWidth, page.page.pageHeight);
    page_ += rtf_margins_line(margins_);
    const std::size_t text_start = page_.size();
    writer_.dump(page_, page, settings().physical_layout, colours_, margins_);
    place_picture(text_start);
    ++pages_written_;
    first_page_ = false;
    write_out(page_);
    page_.clear();
    if (write_failed())
        throw tk_exception(pdf_destination_message(kCannotWriteDestination, failure()), tk_level::error);
}

void RtfOutputDev::place_picture(std::size_t text_start)
{
    if (picture_.empty())
        return;
    // In the page's first paragraph, before its properties and runs: past
    // the text boxes anchored in that paragraph and a single column's
    // properties, right after the paragraph's reset (or its format reset
    // where it starts with properties, as an empty paragraph for a gap
    // does). A page whose text starts with newspaper columns has the
    // picture in a point-high paragraph before them, and the columns a
    // section of their own. A page without such a paragraph (a table
    // first, no text) has the picture in a paragraph of its own before the
    // text; on a page without text that paragraph has its mark, or readers
    // would anchor the picture in the next page's first paragraph.
    std::size_t at = page_.find_first_not_of("\r\n", text_start);
    const bool textless = at == std::string::npos;
    const auto starts = [this, &at](std::string_view word) {
        if (at == std::string::npos || page_.compare(at, word.size(), word) != 0)
            return false;
        const std::size_t after = at + word.size();
        if (after < page_.size() && std::isalpha(static_cast<unsigned char>(page_[after])))
            return false;
        at = after;
        return true;
    };
    const auto at_shape = [&] {
        return std::any_of(std::begin(kShapeStarts), std::end(kShapeStarts),
                           [&](std::string_view start) { return page_.compare(at, start.size(), start) == 0; });
    };
    while (at != std::string::npos && at_shape()) {
        at = group_end(page_, at);
        if (at != std::string::npos)
            at = page_.find_first_not_of("\r\n", at);
    }
    const std::size_t columns_at = at;
    if (starts(kColumnsStart)) {
        if (at < page_.size() && std::atoi(page_.c_str() + at) > 1) {
            page_.insert(columns_at, kPictureParagraph + picture_ + kPictureParagraphEnd);
            picture_.clear();
            return;
        }
        at = page_.find('\n', at);
        if (at != std::string::npos)
            ++at;
    }
    const bool format_reset = starts("\\plain");
    const bool paragraph_reset = starts(kParagraphReset);
    const bool properties_follow = at != std::string::npos && page_.compare(at, 3, "\\sl") == 0;
    if (paragraph_reset || (format_reset && properties_follow))
        page_.insert(at, picture_);
    else
        page_.insert(text_start, picture_ + kParagraphReset + (textless ? kPictureMark : "") + "\n");
    picture_.clear();
}

void RtfOutputDev::write_out(std::string_view bytes)
{
    if (file_ != nullptr) {
        file_->write(bytes);
        return;
    }
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size())
        stdout_failed_ = true;
}

bool RtfOutputDev::write_failed() const
{
    return file_ != nullptr ? file_->failed() : stdout_failed_;
}

bool RtfOutputDev::finish()
{
    if (!ok_)
        return false;
    if (!finished_) {
        finished_ = true;
        write_out("}\r\n");
        if (file_ == nullptr)
            return std::fflush(stdout) == 0 && !stdout_failed_;
    }
    return file_ != nullptr ? file_->commit() : !stdout_failed_;
}

void RtfOutputDev::discard_run()
{
    tk_trace(2, "RtfOutputDev::discard_run");
    if (file_ != nullptr)
        file_->discard();
    finished_ = true;
    ok_ = false;
}

void RtfOutputDev::finish_run()
{
    if (!finish())
        throw tk_exception(pdf_destination_message(kCannotWriteDestination, failure()), tk_level::error);
}
