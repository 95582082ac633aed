// RtfOutputDev: the word processor's device for the 72-dpi pass, and the
// RTF document it writes for a whole conversion.
//
//   {\rtf \ansi\ansicpg1252\deff0 CRLF {\fonttbl <12 faces>} CRLF   construction
//   per page:
//     [\sect\sectd\sbkpage\margtsxn<t>\pard CRLF]    every page but the first
//     \jexpand\viewkind1\paperw<w>\paperh<h> CRLF    startPage
//     <page picture>                                 the convertor, through write()
//     [{\colortbl;...} CRLF]                         the first page end only
//     \margt..\margb..\margr..\margl.. CRLF          lay_out_page
//     <page text>                                    rtf_page_writer
//   } CRLF                                           finish_run
//
// A page is gathered in memory from its start to its end and written whole,
// so the document only ever holds whole pages and balanced groups. The file
// is written beside the destination and takes its place when the run
// finishes: a run that fails part-way or is stopped puts nothing in place
// (the destructor leaves the file to be removed, discard_run removes it),
// and an existing destination stays as it was.
// The destination "-" is standard output, which receives the whole
// document, its closing brace included; a run that does not finish leaves
// it the pages written so far, unclosed.
#pragma once

#include "rtf_page.h"
#include "rtf_runs.h"

#include "pdf_ldev.h"
#include "pdf_ofile.h"

#include <memory>
#include <string>
#include <string_view>


class RtfOutputDev : public pdfr::pdf_layout_device {
public:
    static constexpr double kMaxPaperSize = 1583;  // points, each way

    // context: the run's page context (with the word processor's
    // profile); settings: the exact arrangement (physical_layout) and the
    // raw order, which the convertor leaves off. The device always writes
    // a whole document; it never appends to one.
    RtfOutputDev(const char* destination, const pdfr::page_context& context,
                 const pdfr::layout_device_settings& settings);
    ~RtfOutputDev() override;

    // The text pass needs the paths only through the raster pass (and the
    // fills the library gives every device, for the page's covers).
    bool needNonText() override { return false; }

    bool isOk() const override { return ok_; }
    std::string failure() const override { return file_ != nullptr ? file_->failure() : std::string(); }
    void startPage(int pageNum, GfxState* state, XRef* xref) override;

    // Appends bytes to the page being gathered.
    void write(std::string_view bytes);
    // The page picture's shape group (picture_shape). The exact
    // arrangement has it right after the paper size, a paragraph of its
    // own; the flowing one anchors it in the page's first paragraph,
    // before its first run, since readers lay a paragraph that holds only
    // the picture out as a line of the default size above the text,
    // which pushes a full page onto a second one.
    void write_picture(std::string_view shape);
    // The picture shape of a page of width x height pixels rendered at
    // dpi, holding the JPEG bytes (w x h pixels at r dpi, s = 72 / r):
    //
    //   {\shp LF{\*\shpinst\shpleft0\shptop0\shpright<w*20*s>\shpbottom<h*20*s> LF
    //   \shpfhdr0\shpbxpage\shpbypage\shpwr3\shpwrk0\shpfblwtxt1\shpz0 LF
    //   {\sp{\sn shapeType}{\sv 75}} LF
    //   {\sp{\sn pib}{\sv {\pict\jpegblip\picw<w*s> \pich<h*s> LF
    //   \picwgoal<w*20*s> \pichgoal<h*20*s> LF\picscalex100 \picscaley100 LF
    //   <JPEG bytes in hex> LF}}} LF ...position and behind-text properties... LF}}
    static std::string picture_shape(int width, int height, int dpi, std::string_view jpeg);
    // Appends a byte as two lower-case hexadecimal digits.
    static void writeHexByte(std::string& out, unsigned char byte);
    // Appends every byte of `bytes` so, without separators.
    static void writeHex(std::string& out, std::string_view bytes);

    // Writes the closing brace and puts the file in the destination's
    // place; false when the document could not be written whole.
    bool finish();
    void finish_run() override;
    // Removes the file written so far (standard output keeps what it
    // got, unclosed).
    void discard_run() override;

    // The flowing arrangement joins lines into paragraphs more readily.
    void setNoCrlf(bool on) { writer_.setNoCrlf(on); }

    int pages_written() const { return pages_written_; }
    const page_margins& margins() const { return margins_; }

    // The document's opening: "{\rtf ..." and the font table.
    static std::string header();
    // "\jexpand\viewkind1\paperw%d\paperh%d" CRLF, each side capped.
    static std::string paper_line(double width, double height);
    // The section break of every page after the first, from the previous
    // page's top margin.
    static std::string section_break(const page_margins& previous);

protected:
    void write_page(pdfr::laid_out_page& page) override;

private:
    void write_out(std::string_view bytes);
    // Puts the held picture into the page's text, which starts at
    // text_start of the page being gathered.
    void place_picture(std::size_t text_start);
    bool write_failed() const;

    std::unique_ptr<pdfr::pdf_output_file> file_;  // none: standard output
    bool ok_ = true;
    bool finished_ = false;
    bool stdout_failed_ = false;
    bool first_page_ = true;
    bool colour_table_written_ = false;
    int pages_written_ = 0;
    rtf_colour_list colours_;
    page_margins margins_;
    rtf_page_writer writer_;
    std::string page_;  // the page being gathered
    std::string picture_;  // the flowing page's picture, until its text is written
};
