/*
 * Holds the workbook's fonts and XFs: fixed default arrays plus used entries in multimaps keyed by
 * a hash of their value. add_value removes duplicates by value and remove_entry by identity.
 * next_global_record is a state machine over step_ and its cursors, and it gives each written font
 * and XF its record index as it goes. globals_size runs that machine from the start to measure the
 * global records.
 */
#include "vnl_glob.h"

#include <algorithm>

namespace {

constexpr std::uint16_t kDefaultFontColour = 8;
constexpr std::uint16_t kSkippedFontIndex = 4; // BIFF has no font 4
constexpr std::uint16_t kDefaultUseCount = 2;

// Entries with different values can share a hash, so every entry under the hash is compared by
// value; the first equal one wins.
template <class Set, class Value>
typename Set::mapped_type::pointer find_equal(Set& set, std::uint32_t hash, const Value& value)
{
    auto [first, last] = set.equal_range(hash);
    for (auto i = first; i != last; ++i)
        if (i->second->same_value(value))
            return i->second.get();
    return nullptr;
}

template <class Set, class Value>
typename Set::mapped_type::pointer add_value(Set& set, std::unique_ptr<Value> value)
{
    value->index = 0;
    const std::uint32_t hash = value->hash();
    // When an equal entry exists, the unique_ptr passed in is destroyed on return and the caller
    // gets the set's entry.
    if (auto* equal = find_equal(set, hash, *value))
        return equal;
    auto* result = value.get();
    // The hash is kept so that remove_entry can find the entry later without hashing it again.
    result->set_key = hash;
    set.emplace(hash, std::move(value));
    return result;
}

// Takes the entry itself out of the set (the entry is never compared by
// value here: its font may already be gone).
template <class Set, class Value>
void remove_entry(Set& set, const Value* old)
{
    auto [first, last] = set.equal_range(old->set_key);
    for (auto i = first; i != last; ++i)
        if (i->second.get() == old) {
            set.erase(i);
            return;
        }
}

} // namespace

workbook_globals::workbook_globals()
{
    for (font_entry& font : default_fonts_) {
        font.colour = kDefaultFontColour;
        font.use_count = kDefaultUseCount;
    }
    default_fonts_[kDefaultFonts - 1].flags = 1;
    default_fonts_[kDefaultFonts - 1].family = 2;
    for (xf_entry& xf : default_xfs_) {
        xf.cell_xf = false;
        xf.use_count = kDefaultUseCount;
    }
    // Of the sixteen defaults, only the last, index 15, is a cell XF.
    default_cell_xf()->cell_xf = true;
    // Comma, Comma [0], Normal, Currency [0], Currency, Percent. XFs 16 to
    // 20 are the first used XFs, cell XFs: LibreOffice takes no STYLE that
    // names a cell XF (its Default style stays its own); it names XF 0, the
    // parent of every cell XF, after the Currency style.
    styles_ = {{16, 3}, {17, 6}, {18, 0}, {19, 7}, {0, 4}, {20, 5}};
}

xf_entry* workbook_globals::add_xf(std::unique_ptr<xf_entry> value)
{
    return add_value(used_xfs_, std::move(value));
}

xf_entry* workbook_globals::replace_xf(const xf_entry* old, std::unique_ptr<xf_entry> value)
{
    // The old entry goes first, so add_xf can never hand back the destroyed pointer, even when the
    // new value equals the old one.
    remove_entry(used_xfs_, old);
    return add_xf(std::move(value));
}

font_entry* workbook_globals::add_font(std::unique_ptr<font_entry> value)
{
    return add_value(used_fonts_, std::move(value));
}

font_entry* workbook_globals::replace_font(const font_entry* old, std::unique_ptr<font_entry> value)
{
    remove_entry(used_fonts_, old);
    return add_font(std::move(value));
}

void workbook_globals::add_sheet_entry(const std::string& name)
{
    sheet_entry entry;
    entry.name = name;
    sheets_.push_back(std::move(entry));
}

void workbook_globals::restart()
{
    step_ = step::bof;
    cursor_ = 0;
}

std::unique_ptr<biff_record> workbook_globals::next_global_record()
{
    for (;;) {
        switch (step_) {
        case step::bof:
            step_ = step::codepage;
            return make_bof(biff::kBofGlobals);
        case step::codepage:
            step_ = step::window1;
            return make_codepage(biff::kWindowsLatin1);
        case step::window1:
            step_ = step::default_fonts;
            // Font indices restart on every pass, so a measuring pass and a writing pass give the
            // same indices.
            cursor_ = 0;
            next_font_index_ = 0;
            return make_window1();
        case step::default_fonts:
            if (cursor_ < default_fonts_.size()) {
                // Index 4 is skipped, so the five defaults get 0, 1, 2, 3 and 5, and used fonts
                // start at 6.
                if (next_font_index_ == kSkippedFontIndex)
                    ++next_font_index_;
                font_entry& font = default_fonts_[cursor_++];
                font.index = next_font_index_++;
                return make_font(font);
            }
            step_ = step::used_fonts;
            font_cursor_ = used_fonts_.begin();
            continue;
        case step::used_fonts:
            while (font_cursor_ != used_fonts_.end()) {
                font_entry& font = *(font_cursor_++)->second;
                // Entries with no uses get no index and no record.
                if (font.use_count == 0)
                    continue;
                if (next_font_index_ == kSkippedFontIndex)
                    ++next_font_index_;
                font.index = next_font_index_++;
                return make_font(font);
            }
            step_ = step::formats;
            // The decimals of used XFs are sorted and made unique. For example, 3, 1, 3 becomes 1,
            // 3, giving FORMAT records at indices 164 and 166.
            format_decimals_.clear();
            for (const auto& [key, xf] : used_xfs_)
                if (xf->use_count != 0 && xf->decimals != 0)
                    format_decimals_.push_back(xf->decimals);
            std::sort(format_decimals_.begin(), format_decimals_.end());
            format_decimals_.erase(std::unique(format_decimals_.begin(), format_decimals_.end()),
                                   format_decimals_.end());
            cursor_ = 0;
            continue;
        case step::formats:
            if (cursor_ < format_decimals_.size()) {
                const int count = format_decimals_[cursor_++];
                return make_format(decimals_format_index(count), decimals_format_code(count));
            }
            step_ = step::default_xfs;
            cursor_ = 0;
            // The default XFs take 0 to 15 in array order, so used XFs start at 16, the index the
            // style list expects.
            next_xf_index_ = 0;
            continue;
        case step::default_xfs:
            if (cursor_ < default_xfs_.size()) {
                xf_entry& xf = default_xfs_[cursor_++];
                xf.index = next_xf_index_++;
                return make_xf(xf);
            }
            step_ = step::used_xfs;
            xf_cursor_ = used_xfs_.begin();
            continue;
        case step::used_xfs:
            while (xf_cursor_ != used_xfs_.end()) {
                xf_entry& xf = *(xf_cursor_++)->second;
                if (xf.use_count == 0)
                    continue;
                xf.index = next_xf_index_++;
                return make_xf(xf);
            }
            step_ = step::styles;
            cursor_ = 0;
            continue;
        case step::styles:
            if (cursor_ < styles_.size()) {
                const style_entry& style = styles_[cursor_++];
                return make_style(style.xf_index, style.built_in_style);
            }
            step_ = step::sheets;
            cursor_ = 0;
            continue;
        case step::sheets:
            if (cursor_ < sheets_.size()) {
                const sheet_entry& sheet = sheets_[cursor_++];
                // The position is written as it stands, so it must already hold the sheet's BOF
                // offset when this record is built.
                return make_boundsheet(sheet.position, sheet.name);
            }
            step_ = step::eof;
            continue;
        case step::eof:
            step_ = step::end;
            return make_eof();
        case step::end:
            // After EOF, the next call returns nothing and leaves the generator at BOF, ready for
            // another pass.
            restart();
            return nullptr;
        }
    }
}

std::uint64_t workbook_globals::globals_size()
{
    // Restarting first makes the count cover every record, even after a pass that stopped partway.
    // Reaching the end restarts the generator again.
    restart();
    std::uint64_t size = 0;
    while (auto record = next_global_record())
        size += written_record_size(record->data_length());
    return size;
}
