// pdf_width_getter: how wide a text is when set in an installed font, so
// the layout can compare the room a word takes on the page with what its
// text needs in the face the writers will name. Measures at the screen's
// 96 logical pixels per inch and answers in inches.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pdfr {

class pdf_width_getter {
public:
    static constexpr double kPixelsPerInch = 96;  // logical pixels per inch

    pdf_width_getter();
    ~pdf_width_getter();
    pdf_width_getter(const pdf_width_getter&) = delete;
    pdf_width_getter& operator=(const pdf_width_getter&) = delete;

    // Selects the face (cut to 31 characters), size in points, weight and
    // slant for the following measurements.
    void set_font(const std::string& face, float size, bool bold, bool italic);
    // Advance width of the text (Windows-1252 bytes) in inches.
    double get_width(const std::string& text);
    // Advance width of the text at exactly the size selected, in inches:
    // the font's own advances scaled to the size, with neither the em nor
    // the advances rounded to whole pixels, as a browser lays text out at
    // fractional sizes. No synthetic bold widening (browsers add none).
    // A font without outlines is measured as get_width measures it.
    double get_exact_width(const std::string& text);
    // Advance width of the text (code points) at exactly the size
    // selected, in inches, each character measured in the first installed
    // font that holds it, in the order a browser on this machine draws it:
    // the selected face's font, then the font of `fallback` (the face the
    // browser sets the text's generic family in), then the font
    // fontconfig sorts first among those that hold the character in the
    // weight and slant selected (TrueType and CFF fonts, which browsers
    // read). The positions of the characters no installed font holds go to
    // `unheld` (when given) and add nothing: the caller knows better.
    double get_exact_width(std::u32string_view text, const std::string& fallback,
                           std::vector<std::size_t>* unheld = nullptr);
    // The ascent of the selected face (its installed font's, the one that
    // measures it) in em: what a browser sets above the baseline of a line
    // of text in it; 0 when no scalable font measures the face.
    double get_ascent();
    // The external leading of the selected face (em): the font's line
    // height beyond its ascent and descent, which a word processor adds
    // above each line set in it; 0 when no scalable font measures the face.
    double get_leading();
    // The installed family that measures a face name (fontconfig's match
    // for it, the regular cut); empty when none matches.
    static std::string family_of(const std::string& face);
    // The generic family fontconfig's configuration files put a family name
    // in ("serif", "sans-serif" or "monospace"): the first family of those
    // three lists among the ones fontconfig substitutes for the name. A name
    // it does not know gets its default, "sans-serif"; empty when fontconfig
    // cannot be asked. Asked once per name for the process.
    static std::string generic_of(const std::string& family);
    // The families of the installed fonts, each name a font gives (once per
    // process).
    static const std::vector<std::string>& installed_families();
    // family_of, asked of fontconfig once per face for this measurer.
    const std::string& measuring_family(const std::string& face);
    // Screen pixels per point (the HTML writer's scale).
    double get_pixelsX() const;

    // The character height asked of the font: -(size x 96 / 72) truncated.
    int requested_height() const { return height_; }

private:
    struct impl;
    std::unique_ptr<impl> impl_;
    std::string face_;
    int height_ = 0;
    float size_ = 0;
    bool bold_ = false;
    bool italic_ = false;
    std::map<std::string, std::string> families_;  // face -> family_of(face)
    bool selected_ = false;  // set_font has chosen impl_->current
};

}  // namespace pdfr
