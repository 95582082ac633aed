/*
 * Implements cell formatting and the two kinds of cell record. Setters that take a number check it
 * first and return wb_out_of_range before touching any shared state. They then pass a small
 * lambda, which edits one field, to derive_xf, or to derive_font for font fields. These copy the
 * cell's current XF (and font), apply the lambda and register the result with workbook_globals, so
 * cell formatting and the workbook's XF and font use counts change together. label_cell and
 * number_cell add the value and build the record through xf_index(), so a cell without an XF of
 * its own writes the default cell XF.
 */
#include "vnl_cell.h"

#include "vnl_biff.h"
#include "vnl_cp.h"
#include "vnl_fmt.h"
#include "vnl_glob.h"
#include "vnl_rcod.h"

namespace {

// Highest number each setter accepts, checked before any XF or font is copied.
constexpr int kLastHorizontal = 6;
constexpr int kLastVertical = 3;
constexpr int kLastOrientation = 3;
constexpr int kLastBorderStyle = 7;
// Checked inclusively by set_font_height, so 32767 twips passes and fits the uint16_t field
// without change.
constexpr int kLastFontHeight = 0x7FFF; // twips
// Limit applied after the Windows-1252 conversion, where one byte is one character.
constexpr std::size_t kMaxFontName = 255; // characters

} // namespace

cell::cell(std::uint16_t row, std::uint16_t column, xf_entry* xf, workbook_globals& globals)
    : globals_(&globals), xf_(xf), row_(row), column_(column)
{
}

std::uint16_t cell::xf_index() const
{
    // A cell created without an XF has never been formatted, so it writes the default cell XF's
    // index.
    return xf_ != nullptr ? xf_->index : biff::kDefaultCellXf;
}

template <class Change>
void cell::derive_xf(Change change)
{
    // An unformatted cell starts from the default cell XF, so its first setter derives from the
    // defaults rather than from nothing.
    xf_entry* base = xf_ != nullptr ? xf_ : globals_->default_cell_xf();
    auto new_value = base->copy();
    change(*new_value);
    xf_entry* result;
    // A count below 2 means no other cell holds the base, so the old value can be swapped out in
    // the set instead of left behind unused.
    if (base->use_count < 2) {
        new_value->add_use();
        result = globals_->replace_xf(base, std::move(new_value));
    } else {
        result = globals_->add_xf(std::move(new_value));
    }
    // The cell's own hold on the resulting XF, which may be the new value or an equal entry
    // already in the set.
    result->add_use();
    xf_ = result;
}

template <class Change>
void cell::derive_font(Change change)
{
    xf_entry* base = xf_ != nullptr ? xf_ : globals_->default_cell_xf();
    // Read before any copying, because whether the XF is shared also decides whether its font may
    // be replaced.
    const bool base_shared = base->use_count > 1;
    auto new_value = base->copy();
    // An XF without a font derives its font from the workbook default, just as a cell without an
    // XF derives from the default cell XF.
    font_entry* font = new_value->font != nullptr ? new_value->font : globals_->default_font();
    auto changed = font->copy();
    change(*changed);
    // A font held by the cell's XF counts at least 2 (one for the XF, one
    // for the cell's hold on it), so the font setters add fonts. A font is
    // replaced only together with the XF that holds it, so that no XF is
    // left pointing at a destroyed font.
    font_entry* new_font = font->use_count < 2 && !base_shared ? globals_->replace_font(font, std::move(changed))
                                                                : globals_->add_font(std::move(changed));
    new_value->font = new_font;
    // The new XF's hold on its font, counted separately from the XF's own use count.
    ++new_font->use_count;
    xf_entry* result = base_shared ? globals_->add_xf(std::move(new_value))
                                   : globals_->replace_xf(base, std::move(new_value));
    result->add_use();
    xf_ = result;
}

int cell::set_font(font_entry* font)
{
    // The lambda counts the new XF's hold on the font; a null font is allowed and adds no count.
    derive_xf([font](xf_entry& xf) {
        xf.font = font;
        if (font != nullptr)
            ++font->use_count;
    });
    return wb_ok;
}

int cell::set_number_format(int code)
{
    if (!number_format_valid(code))
        return wb_out_of_range;
    derive_xf([code](xf_entry& xf) { xf.number_format = static_cast<std::uint8_t>(code); });
    return wb_ok;
}

int cell::set_decimals(int count)
{
    if (!decimals_valid(count))
        return wb_out_of_range;
    derive_xf([count](xf_entry& xf) { xf.decimals = static_cast<std::uint8_t>(count); });
    return wb_ok;
}

int cell::set_horizontal_alignment(int number)
{
    if (!alignment_valid(number, kLastHorizontal))
        return wb_out_of_range;
    derive_xf([number](xf_entry& xf) { xf.horizontal = static_cast<std::uint8_t>(number); });
    return wb_ok;
}

int cell::set_vertical_alignment(int number)
{
    if (!alignment_valid(number, kLastVertical))
        return wb_out_of_range;
    derive_xf([number](xf_entry& xf) { xf.vertical = static_cast<std::uint8_t>(number); });
    return wb_ok;
}

int cell::set_orientation(int number)
{
    if (!alignment_valid(number, kLastOrientation))
        return wb_out_of_range;
    derive_xf([number](xf_entry& xf) { xf.orientation = static_cast<std::uint8_t>(number); });
    return wb_ok;
}

int cell::set_fill_foreground(int colour)
{
    std::uint8_t value = 0;
    if (!palette_colour(colour, value))
        return wb_out_of_range;
    derive_xf([value](xf_entry& xf) { xf.fill_foreground = value; });
    return wb_ok;
}

int cell::set_fill_background(int colour)
{
    std::uint8_t value = 0;
    if (!palette_colour(colour, value))
        return wb_out_of_range;
    derive_xf([value](xf_entry& xf) { xf.fill_background = value; });
    return wb_ok;
}

int cell::set_fill_pattern(int number)
{
    std::uint8_t value = 0;
    if (!fill_pattern_value(number, value))
        return wb_out_of_range;
    derive_xf([value](xf_entry& xf) { xf.fill_pattern = value; });
    return wb_ok;
}

int cell::set_locked(bool locked)
{
    derive_xf([locked](xf_entry& xf) { xf.locked = locked; });
    return wb_ok;
}

int cell::set_hidden(bool hidden)
{
    derive_xf([hidden](xf_entry& xf) { xf.hidden = hidden; });
    return wb_ok;
}

int cell::set_wrap(bool wrap)
{
    derive_xf([wrap](xf_entry& xf) { xf.wrap = wrap; });
    return wb_ok;
}

int cell::set_border(int side, int style, int colour)
{
    std::uint8_t colour_value = 0;
    // Both arguments are checked before deriving, so a bad colour with a good style leaves the
    // cell unchanged.
    if (!alignment_valid(style, kLastBorderStyle) || !palette_colour(colour, colour_value))
        return wb_out_of_range;
    // Captures by value, including the converted colour byte, because the lambda runs inside
    // derive_xf after this frame's checks.
    derive_xf([=](xf_entry& xf) {
        if (xf_border* border = xf.border(side)) {
            border->style = static_cast<std::uint8_t>(style);
            border->colour = colour_value;
        }
    });
    return wb_ok;
}

int cell::set_font_name(std::string_view utf8)
{
    std::string name;
    // Conversion comes first, so the limit counts stored bytes. A 300-character name keeps its
    // first 255 characters.
    utf8_to_cp1252(utf8, name);
    if (name.size() > kMaxFontName)
        name.resize(kMaxFontName);
    derive_font([&name](font_entry& font) { font.name = name; });
    return wb_ok;
}

int cell::set_font_height(int twips)
{
    // Twips are twentieths of a point, so 200 gives a 10-point font.
    if (twips < 1 || twips > kLastFontHeight)
        return wb_out_of_range;
    derive_font([twips](font_entry& font) { font.height = static_cast<std::uint16_t>(twips); });
    return wb_ok;
}

int cell::set_font_weight(int number)
{
    std::uint16_t value = 0;
    if (!font_weight_value(number, value))
        return wb_out_of_range;
    derive_font([value](font_entry& font) { font.weight = value; });
    return wb_ok;
}

int cell::set_underline(int number)
{
    std::uint8_t value = 0;
    if (!underline_value(number, value))
        return wb_out_of_range;
    derive_font([value](font_entry& font) { font.underline = value; });
    return wb_ok;
}

int cell::set_script(int number)
{
    std::uint16_t value = 0;
    if (!script_value(number, value))
        return wb_out_of_range;
    derive_font([value](font_entry& font) { font.script = value; });
    return wb_ok;
}

int cell::set_font_colour(int colour)
{
    std::uint8_t value = 0;
    if (!palette_colour(colour, value))
        return wb_out_of_range;
    derive_font([value](font_entry& font) { font.colour = value; });
    return wb_ok;
}

int cell::set_font_flags(std::uint16_t flags)
{
    derive_font([flags](font_entry& font) { font.flags = flags; });
    return wb_ok;
}

int cell::set_font_flag(std::uint16_t flag, bool on)
{
    derive_font([flag, on](font_entry& font) {
        // Only the given bit changes and the rest of the word is kept. With flags 0x0003, clearing
        // 0x0001 gives 0x0002, and setting 0x0004 gives 0x0007.
        font.flags = static_cast<std::uint16_t>(on ? font.flags | flag : font.flags & ~flag);
    });
    return wb_ok;
}

int cell::set_italic(bool on) { return set_font_flag(font_entry::kItalic, on); }
int cell::set_strikeout(bool on) { return set_font_flag(font_entry::kStrikeout, on); }
int cell::set_outline(bool on) { return set_font_flag(font_entry::kOutline, on); }
int cell::set_shadow(bool on) { return set_font_flag(font_entry::kShadow, on); }

label_cell::label_cell(std::uint16_t row, std::uint16_t column, xf_entry* xf, workbook_globals& globals,
                       const char* text, std::uint8_t length)
    : cell(row, column, xf, globals), length_(length), text_(text)
{
}

std::uint32_t label_cell::record_size() const
{
    // The record grows by one byte per character. A 10-character label needs kLabelSizeBase + 10
    // bytes.
    return biff::kLabelSizeBase + length_;
}

std::unique_ptr<biff_record> label_cell::make_record() const
{
    return make_label(row(), column(), xf_index(), text());
}

number_cell::number_cell(std::uint16_t row, std::uint16_t column, xf_entry* xf, workbook_globals& globals,
                         double value)
    : cell(row, column, xf, globals), value_(value)
{
}

std::uint32_t number_cell::record_size() const
{
    return biff::kNumberSize;
}

std::unique_ptr<biff_record> number_cell::make_record() const
{
    return make_number(row(), column(), xf_index(), value_);
}
