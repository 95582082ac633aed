/*
 * Decides how the page writer places each glyph, as text, as a blank or as a picture, from its
 * Unicode values and from whether its font's encoding can be believed. htm_glyph_judge caches that
 * judgement per font, so place can ask usable_encoding for every glyph without recomputing it. A
 * font counts as usable when it has a ToUnicode map, when it is a CID font outside the Identity
 * collection, or when it is a simple font with at least one recognised glyph name.
 */
#include "htm_glyph.h"

#include "htm_vert.h"

#include <poppler/GfxFont.h>
#include <poppler/GlobalParams.h>
#include <poppler/goo/GooString.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

namespace selkin {

namespace {

constexpr Unicode kSpace = 32;
constexpr Unicode kTab = 9;
constexpr CharCode kDeleteCode = 127;  // passed over by the text collection
constexpr int kSimpleCodes = 256;
// The Dingbats block, and its circled digits.
constexpr Unicode kFirstDingbat = 0x2700;
constexpr Unicode kLastDingbat = 0x27BF;
constexpr Unicode kFirstDingbatDigit = 0x2776;
constexpr Unicode kLastDingbatDigit = 0x2793;

// A CID font of the Identity collection ("Adobe-Identity"): without a
// ToUnicode map the library takes each glyph's number for its Unicode
// value.
bool identity_collection(const GfxFont& font)
{
    if (!font.isCIDFont())
        return false;
    const GooString* collection = static_cast<const GfxCIDFont&>(font).getCollection();
    return collection != nullptr && std::string_view(collection->c_str()).ends_with("-Identity");
}

bool hex_digits(std::string_view text)
{
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// A glyph name that says which character it draws: one the library's name
// table knows, or a "uniXXXX" or "uXXXX" name.
bool known_name(const char* name)
{
    if (name == nullptr || *name == '\0' || std::strcmp(name, ".notdef") == 0)
        return false;
    const std::string_view text(name);
    // uni with at least four hex digits after it, such as uni0041; only the first four characters
    // after uni are checked.
    if (text.starts_with("uni") && text.size() >= 7 && hex_digits(text.substr(3, 4)))
        return true;
    // A u followed by four to six hex digits, such as u1F600.
    if (text.starts_with('u') && text.size() >= 5 && text.size() <= 7 && hex_digits(text.substr(1)))
        return true;
    return globalParams != nullptr && globalParams->mapNameToUnicodeText(name) != 0;
}

bool names_known(const GfxFont& font)
{
    const auto* simple = dynamic_cast<const Gfx8BitFont*>(&font);
    if (simple == nullptr)
        return true;
    // One recognised name among the 256 codes is enough to count the whole font as usable.
    for (int code = 0; code < kSimpleCodes; ++code)
        if (known_name(simple->getCharName(code)))
            return true;
    return false;
}

bool control_or_private(Unicode c)
{
    return !htm_writable(c) || htm_private_use(c);
}

}  // namespace

bool htm_private_use(Unicode c)
{
    // The private use area of the first plane, and planes 15 and 16.
    return (c >= 0xE000 && c <= 0xF8FF) || (c >= 0xF0000 && c <= 0x10FFFF);
}

bool htm_drawing(Unicode c)
{
    // The circled digits U+2776 to U+2793 are kept out, so they stay text.
    return c >= kFirstDingbat && c <= kLastDingbat && !(c >= kFirstDingbatDigit && c <= kLastDingbatDigit);
}

bool htm_glyph_judge::usable_encoding(const std::shared_ptr<GfxFont>& font)
{
    if (!font)
        return true;
    // The cache holds the font's shared_ptr beside the answer, so a cached font stays alive and
    // its address cannot come back as another font's key.
    const auto found = usable_.find(font.get());
    if (found != usable_.end())
        return found->second.second;
    bool usable = true;
    if (!font->hasToUnicodeCMap())
        usable = font->isCIDFont() ? !identity_collection(*font) : names_known(*font);
    usable_.emplace(font.get(), std::make_pair(font, usable));
    return usable;
}

glyph_place htm_glyph_judge::place(const std::shared_ptr<GfxFont>& font, CharCode code, const Unicode* u, int u_len)
{
    if (u == nullptr || u_len <= 0 || code == kDeleteCode)
        return glyph_place::picture;
    // The order of checks matters here: a CID font without a usable encoding gives a picture even
    // for a space, while a simple font in the same case gives a picture only when every code point
    // is a control or private use.
    if (font && font->isCIDFont() && !usable_encoding(font))
        return glyph_place::picture;
    if (u_len == 1 && (u[0] == kSpace || u[0] == kTab))
        return glyph_place::blank;
    const Unicode* end = u + u_len;
    if (!usable_encoding(font) && std::all_of(u, end, control_or_private))
        return glyph_place::picture;
    if (std::all_of(u, end, htm_drawing))
        return glyph_place::picture;
    // A control below the glyph's code: the code is the text.
    if (u_len == 1 && u[0] < kSpace && u[0] < code)
        return htm_writable(code) ? glyph_place::text : glyph_place::picture;
    // Otherwise, a single writable code point makes the glyph text, even when it sits beside
    // unwritable ones.
    return std::any_of(u, end, [](Unicode c) { return htm_writable(c); }) ? glyph_place::text : glyph_place::picture;
}

}  // namespace selkin
