// Text collection of the HTML device: the PDF library's characters become
// words, each with its box, face, size, colour and start point.
//
// A character joins the current word unless one of these ends it first:
//   - a Unicode space (it only counts as a character position);
//   - a gap from the word's last edge wider than the font's minimum space
//     width x the word's size;
//   - a backward advance (the character then starts a word at its far
//     end and is stored with its advance turned forward).
// A diacritic drawn as a glyph of its own (pdf_accent.h) goes into the
// letter it stands over instead: the last letter of the word when it
// comes after its letter, the letter drawn next under it when it comes
// first (a word it made alone leaves the page then).
// A glyph drawn again with the same text within a tenth of its size of
// one collected before (a bold effect by overprinting, whole words or glyph
// by glyph, in any pieces) is that glyph: the copy is passed over. A glyph
// the page leaves to its picture (htm_glyph.h) ends its word.
// While the page keeps covers, each word also gathers the ink of its
// glyphs, and dropCovered takes the words that an opaque fill drawn later
// hides off the page before its lines are built (pdf_cover.h); a glyph
// drawn again over such a fill is no copy of the hidden one.
// Words go into the page's list when they end; the line builder orders
// them by left edge, then top.
#include "htm_text.h"

#include "pdf_accent.h"
#include "pdf_face.h"
#include "pdf_link.h"
#include "pdf_type3.h"
#include "pdf_wdth.h"
#include "tk_trace.h"

#include <poppler/GfxFont.h>
#include <poppler/GfxState.h>

#include <goo/GooString.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace selkin {


namespace {

constexpr double kPointsPerInch = 72;
constexpr code_point kTab = 9;
constexpr double kScaleTolerance = 0.01;      // horizontal scales this close match
constexpr double kMinSpaceOfScale = 0.15;     // x horizontal scale, without glyph widths
constexpr double kMaxSpaceOfScale = 1.5;
constexpr double kMinSpaceOfAverage = 0.3;    // x average glyph width
constexpr double kMaxSpaceOfAverage = 2.0;
constexpr double kDefaultAscent = 0.95;       // x font size, without a PDF font
constexpr double kDefaultDescent = -0.35;
constexpr int kMaxLeadingSteps = 1000;        // text lines looked back above the page
constexpr int kLeadingStepsBeforeNudge = 15;
constexpr double kLeadingNudgeShare = 0.1;
constexpr unsigned kDeleteCode = 127;
constexpr code_point kSpace = 32;
constexpr int kPaintlessRender = 3;          // render mode bits of text that paints nothing
constexpr double kDuplicateShare = 0.1;      // x font size: a copy this close along and across is one glyph
constexpr double kMarkRow = 1;               // points: the rows the collected glyphs are filed in
constexpr std::int64_t kMarkKeyCodes = 0x200000;  // code points below this, in a row's key
constexpr double kFarthestMark = 1e9;        // points: glyphs farther off are not compared
constexpr std::int64_t kMostMarkRows = 64;   // rows a copy is looked for in (sizes up to 320 points)

double horizontal_scale(GfxState* state)
{
    double scale = state->getHorizScaling();
    const double* tm = state->getTextMat();
    if (std::fabs(tm[0]) > kScaleTolerance && std::fabs(tm[3]) > kScaleTolerance)
        scale = std::fabs(tm[0]) * scale / std::fabs(tm[3]);
    return scale;
}

}  // namespace

// ---- TextFontInfo -----------------------------------------------------------

TextFontInfo::TextFontInfo(GfxState* state) : gfxFont(state->getFont()), horizScaling(horizontal_scale(state))
{
    tk_trace(2, "TextFontInfo::ctor");
    minSpaceWidth = kMinSpaceOfScale * horizScaling;
    maxSpaceWidth = kMaxSpaceOfScale * horizScaling;
    if (gfxFont && !gfxFont->isCIDFont() && gfxFont->getType() != fontType3) {
        if (const auto* font8 = dynamic_cast<const Gfx8BitFont*>(gfxFont.get())) {
            double sum = 0;
            int count = 0;
            for (int code = 0; code < 256; ++code) {
                const double width = font8->getWidth(static_cast<unsigned char>(code));
                if (width > 0) {
                    sum += width;
                    ++count;
                }
            }
            if (count > 0) {
                avgWidth = sum / count;
                minSpaceWidth = horizScaling * avgWidth * kMinSpaceOfAverage;
                maxSpaceWidth = horizScaling * avgWidth * kMaxSpaceOfAverage;
            }
        }
    }
    tk_trace(1, ">> Got average width: %f", avgWidth);
}

bool TextFontInfo::matches(GfxState* state) const
{
    return state->getFont().get() == gfxFont.get() && std::fabs(horizontal_scale(state) - horizScaling) < kScaleTolerance;
}

// ---- faces ----------------------------------------------------------------

namespace {

constexpr std::string_view kSansSerifRowId = "f10";
constexpr std::size_t kSubsetTagLength = 6;       // "ABCDEF+" before a subset's name
constexpr std::size_t kShortestAbbreviation = 3;  // letters of a word that may stand for a longer one
// Words of a font's name that say its weight is bold or heavier (compared
// without case): the full names and the foundries' short ones ("Bd",
// "Blk", "Medi" for the medium cut that is a regular face's bold).
constexpr std::string_view kBoldWeightWords[] = {"bd",   "bold",     "blk",      "black",     "heavy",
                                                 "demi", "semibold", "demibold", "extrabold", "medi"};

std::string lower(std::string_view text)
{
    std::string out;
    for (const char c : text)
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The font's PostScript name without a subset tag (its own name, else its
// program's).
std::string font_base_name(const GfxFont& font)
{
    std::string name;
    if (const std::optional<std::string>& own = font.getName(); own.has_value())
        name = *own;
    else if (const GooString* program = font.getEmbeddedFontName())
        name = program->toStr();
    if (name.size() > kSubsetTagLength && name[kSubsetTagLength] == '+' &&
        std::all_of(name.begin(), name.begin() + kSubsetTagLength, [](char c) { return c >= 'A' && c <= 'Z'; }))
        name.erase(0, kSubsetTagLength + 1);
    return name;
}

// The words of a name written together: a capital after a small letter or
// a digit starts one, and so does the last capital of a run of capitals
// before a small letter ("URWPalladioL" is URW, Palladio, L); blanks,
// hyphens, commas and underscores part words too.
std::vector<std::string> name_words(std::string_view name)
{
    std::vector<std::string> words;
    std::string word;
    const auto is_upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    const auto is_lower = [](char c) { return c >= 'a' && c <= 'z'; };
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c == ' ' || c == '-' || c == ',' || c == '_') {
            if (!word.empty())
                words.push_back(std::move(word));
            word.clear();
            continue;
        }
        if (!word.empty() && is_upper(c)) {
            const char before = word.back();
            const bool after_small = is_lower(before) || (before >= '0' && before <= '9');
            const bool ends_capitals = is_upper(before) && i + 1 < name.size() && is_lower(name[i + 1]);
            if (after_small || ends_capitals) {
                words.push_back(std::move(word));
                word.clear();
            }
        }
        word += c;
    }
    if (!word.empty())
        words.push_back(std::move(word));
    return words;
}

// The weight in the font's name (any word after its first: "Bd", "Black",
// "SemiBold", "Medi") or in its descriptor (a weight of 600 or more, or
// the force-bold flag) is bold.
bool weight_is_bold(const GfxFont& font)
{
    if (font.isBold() || font.getWeight() >= GfxFont::W600)
        return true;
    const std::vector<std::string> words = name_words(font_base_name(font));
    return std::any_of(words.begin() + (words.empty() ? 0 : 1), words.end(), [](const std::string& word) {
        return std::find(std::begin(kBoldWeightWords), std::end(kBoldWeightWords), lower(word)) !=
               std::end(kBoldWeightWords);
    });
}

// The installed family whose every word the name's first words stand for,
// whole or shortened to kShortestAbbreviation letters or more, most words
// first ("NimbusRomNo9L" is Nimbus Roman); empty for none.
std::string abbreviated_family(const std::vector<std::string>& words)
{
    std::string best;
    std::size_t bestWords = 1;  // a family of one word is the name itself, which fontconfig was asked
    for (const std::string& family : pdfr::pdf_width_getter::installed_families()) {
        const std::vector<std::string> parts = name_words(family);
        if (parts.size() <= bestWords || parts.size() > words.size())
            continue;
        bool stands = true;
        for (std::size_t i = 0; i < parts.size() && stands; ++i) {
            const std::string word = lower(words[i]);
            const std::string part = lower(parts[i]);
            stands = word == part || (word.size() >= kShortestAbbreviation && part.starts_with(word));
        }
        if (stands) {
            best = family;
            bestWords = parts.size();
        }
    }
    return best;
}

// The generic family of a font's base name: what fontconfig's
// configuration says of its family part (before a hyphen or comma), as
// written and with blanks between its words, else of the installed family
// it abbreviates; "sans-serif" when none says otherwise. Once per name.
std::string_view generic_of_font(const std::string& base)
{
    static std::mutex lock;
    static std::map<std::string, std::string> known;
    const std::lock_guard<std::mutex> held(lock);
    if (const auto at = known.find(base); at != known.end())
        return at->second;
    const std::string family = base.substr(0, base.find_first_of("-,"));
    const std::vector<std::string> words = name_words(family);
    std::string spaced;
    for (const std::string& word : words)
        spaced += (spaced.empty() ? "" : " ") + word;
    std::string generic;
    for (const std::string& asked : {family, spaced, abbreviated_family(words)}) {
        if (asked.empty())
            continue;
        generic = pdfr::pdf_width_getter::generic_of(asked);
        if (generic == "serif" || generic == "monospace")
            break;
    }
    return known.emplace(base, generic).first->second;
}

// The first row of the table in the generic family (serif: "f2", fixed
// pitch: "f3"); `sans` for sans-serif or none.
const pdfr::face_row* row_of_generic(std::string_view generic, const pdfr::face_row* sans)
{
    const char family = generic == "serif" ? '2' : generic == "monospace" ? '3' : '\0';
    if (family == '\0')
        return sans;
    for (const pdfr::face_row& row : pdfr::html_face_table())
        if (row.fontId.size() > 1 && row.fontId[1] == family)
            return &row;
    return sans;
}

}  // namespace

std::string_view generic_family_of(std::string_view fontId)
{
    const char family = fontId.size() > 1 ? fontId[1] : '1';
    switch (family) {
    case '2':  // Times New Roman, Garamond, Palatino
    case '4':  // Symbol
    case '5':  // Minion
        return "serif";
    case '3':  // Courier New, Lucida Console
        return "monospace";
    default:   // Arial and its kin, Haettenschweiler
        return "sans-serif";
    }
}

// ---- TextWord ---------------------------------------------------------------

TextWord::TextWord(GfxState* state, double x, double y, int pos, TextFontInfo* fontInfo, double size,
                   const pdfr::page_context& pageContext)
    : startX(x), startY(y), charPos(pos), font(fontInfo), fontSize(size), context(&pageContext)
{
    tk_trace(2, "TextWord::ctor");
    double devX = 0;
    state->transform(x, y, &devX, &yBase);
    startDevX = devX;
    startDevY = yBase;
    GfxRGB rgb;
    state->getFillRGB(&rgb);
    red = colToDbl(rgb.r);
    green = colToDbl(rgb.g);
    blue = colToDbl(rgb.b);
    // Modes 3 (neither filled nor stroked) and 7 (only added to the clip)
    // paint nothing.
    invisible = (state->getRender() & kPaintlessRender) == kPaintlessRender;
    classify(fontInfo != nullptr ? fontInfo->gfxFont.get() : nullptr);
}

TextWord::TextWord(double x0, double y0, double x1, double y1, double size)
    : xMin(x0), xMax(x1), yMin(y0), yMax(y1), yBase(y1), fontSize(size)
{
}

void TextWord::classify(const GfxFont* gfxFont)
{
    const pdfr::face_choice choice =
        pdfr::classify_face(gfxFont, pdfr::html_face_table(), pdfr::face_style::keywords_only);
    const pdfr::face_row* row = choice.row;
    bold = choice.bold != 0;
    italic = choice.italic != 0;
    if (gfxFont != nullptr) {
        // The sans-serif row reached by no keyword (nor by the flags, which
        // choose the serif and fixed-pitch rows): the family fontconfig
        // knows the font's base name in decides.
        if (row->fontId == kSansSerifRowId && choice.sansSerif == 0)
            row = row_of_generic(generic_of_font(font_base_name(*gfxFont)), row);
        bold = bold || weight_is_bold(*gfxFont);
    }
    face = std::string(row->faceName);
    fontId = std::string(row->fontId);
    spaceWidth = row->spaceFactor;
    pdfr::pdf_width_getter* widths = context != nullptr ? context->widths() : nullptr;
    if (widths != nullptr && fontSize > 0 && std::isfinite(fontSize)) {
        auto& getter = *widths;
        getter.set_font(face, static_cast<float>(fontSize), bold, italic);
        spaceWidth = getter.get_width(" ") * kPointsPerInch / fontSize;
    }
}

double TextWord::baseline() const
{
    const double ascent = font != nullptr && font->gfxFont ? font->gfxFont->getAscent() : kDefaultAscent;
    return yMin + fontSize * ascent;
}

void TextWord::addChar(GfxState* state, double x, double y, double dx, double dy, code_point u)
{
    if (text.empty()) {
        double ascent = kDefaultAscent;
        double descent = kDefaultDescent;
        if (font != nullptr && font->gfxFont) {
            ascent = font->gfxFont->getAscent();
            descent = font->gfxFont->getDescent();
        }
        if (std::fabs(dx) < 1 && std::fabs(dy) > 1) {
            yMin = y;
            rotation = state->getTextMat()[1] < 0 ? 3 : 2;
            sizeScale = kVerticalSizeScale;
            xMin = x - fontSize * ascent;
            xMax = x - fontSize * descent;
        } else {
            xMin = x;
            yMin = y - fontSize * ascent;
            yMax = y - fontSize * descent;
        }
    }
    text.push_back(u);
    if (vertical()) {
        xRight.push_back(y + dy);
        yMax = y + dy;
    } else {
        xRight.push_back(x + dx);
        xMax = x + dx;
    }
}

void TextWord::merge(const TextWord& other)
{
    xMax = other.xMax;
    yMin = std::min(yMin, other.yMin);
    yMax = std::max(yMax, other.yMax);
    text.insert(text.end(), other.text.begin(), other.text.end());
    xRight.insert(xRight.end(), other.xRight.begin(), other.xRight.end());
    charLen += other.charLen;
}

double TextWord::getFontSize() const
{
    return fontSize > 0 ? fontSize * (context != nullptr ? context->size_factor() : 1.0) : 0;
}

// ---- TextPage: collection ---------------------------------------------------

TextPage::TextPage(pdfr::page_context& context) : context_(context)
{
    tk_trace(2, "TextPage::ctor");
}

TextPage::~TextPage()
{
    tk_trace(2, "TextPage::dtor");
}

void TextPage::clear()
{
    tk_trace(2, "TextPage::clear");
    curWord_.reset();
    words_.clear();
    lines_.clear();
    blocks_.clear();
    wordArena_.clear();
    lineArena_.clear();
    blockArena_.clear();
    curFont_ = nullptr;
    fonts_.clear();
    glyphMarks_.clear();
    pictureBefore_ = false;
    lastCharWord_ = nullptr;
    accentWord_ = nullptr;
    charPos_ = 0;
    curFontSize_ = 0;
    nest_ = 0;
}

void TextPage::startPage(GfxState* state)
{
    tk_trace(2, "TextPage::startPage ");
    clear();
    pageWidth = state != nullptr ? state->getPageWidth() : 0;
    pageHeight = state != nullptr ? state->getPageHeight() : 0;
}

void TextPage::updateFont(GfxState* state)
{
    tk_trace(2, "TextPage::updateFont ");
    curFont_ = nullptr;
    for (const auto& info : fonts_) {
        if (info->matches(state)) {
            curFont_ = info.get();
            break;
        }
    }
    if (curFont_ == nullptr) {
        fonts_.push_back(std::make_unique<TextFontInfo>(state));
        curFont_ = fonts_.back().get();
    }
    curFontSize_ = state->getTransformedFontSize();
    const GfxFont* gfxFont = state->getFont().get();
    if (gfxFont != nullptr && gfxFont->getType() == fontType3)
        curFontSize_ = pdfr::pdf_type3_size(*gfxFont, curFontSize_);
}

void TextPage::beginWord(GfxState* state, double x, double y)
{
    tk_trace(2, "TextPage::beginWord(x=%lg, y=%lg) ", x, y);
    if (curWord_) {
        ++nest_;
        return;
    }
    // A string drawn before any font was set still needs a font record.
    if (curFont_ == nullptr)
        updateFont(state);
    curWord_ = std::make_unique<TextWord>(state, x, y, charPos_, curFont_, curFontSize_, context_);
}

void TextPage::endWord()
{
    if (nest_ > 0) {
        --nest_;
        return;
    }
    if (curWord_)
        addWord(std::move(curWord_));
}

void TextPage::addWord(std::unique_ptr<TextWord> word)
{
    tk_trace(2, "TextPage::addWord ");
    // A word whose box is no position at all cannot be ordered.
    if (word->text.empty() || !std::isfinite(word->xMin) || !std::isfinite(word->yMin))
        return;
    words_.push_back(word.get());
    wordArena_.push_back(std::move(word));
}

TextWord& TextPage::adoptWord(std::unique_ptr<TextWord> word)
{
    TextWord& adopted = *word;
    words_.push_back(word.get());
    wordArena_.push_back(std::move(word));
    return adopted;
}

void TextPage::addChar(GfxState* state, double x, double y, double dx, double dy, unsigned code,
                       const code_point* u, int n)
{
    double tx = 0, ty = 0;
    state->transform(x, y, &tx, &ty);
    if (!std::isfinite(tx) || !std::isfinite(ty))
        return;

    // The advance without the spacing the string adds: the glyph's own.
    double sp = state->getCharSpace();
    if (code == kSpace)
        sp += state->getWordSpace();
    double sx = 0, sy = 0;
    state->textTransformDelta(sp * state->getHorizScaling(), 0, &sx, &sy);
    dx -= sx;
    dy -= sy;
    glyph_.drawn(state, x, y, dx, dy);
    double w = 0, h = 0;
    state->transformDelta(dx, dy, &w, &h);

    // A glyph that shows on the page is kept wherever its origin lies (a
    // word that starts just left of the crop box); only one wholly
    // outside goes by the rules below.
    const bool shows = glyphShows(state, tx, ty, w, h);
    // Above the page: a text line moved down by its leading may land on it.
    if (!shows && ty < 0) {
        const double leading = state->getLeading();
        if (!(leading < 0))
            return;
        int i = 1;
        if (!(ty >= leading)) {
            i = 2;
            while (i < kMaxLeadingSteps && !(ty >= i * leading))
                ++i;
            if (i >= kMaxLeadingSteps)
                return;
        }
        ty -= i * leading;
        y += i * leading;
        if (i > kLeadingStepsBeforeNudge && ty < std::fabs(kLeadingNudgeShare * leading)) {
            ty -= leading;
            y += leading;
        }
    }
    if (!shows && (tx < 0 || tx > pageWidth || ty > pageHeight))
        return;

    if (!curWord_)
        beginWord(state, x, y);
    if (code == kDeleteCode)
        return;

    // A blank ends the word; some fonts map their blank glyph to a tab.
    if (n == 1 && (u[0] == kSpace || u[0] == kTab)) {
        ++curWord_->charLen;
        ++charPos_;
        endWord();
        return;
    }

    const code_point own = code;
    const bool useCode = n == 0 || (n == 1 && u[0] < kSpace && u[0] < code);
    const int count = useCode ? 1 : n;
    std::u32string glyphText;
    for (int j = 0; j < count; ++j)
        glyphText.push_back(static_cast<char32_t>(useCode ? own : u[j]));
    if (drawnBefore(tx, ty, curFontSize_, glyphText, (state->getRender() & kPaintlessRender) == kPaintlessRender))
        return;

    // A diacritic over the letter before it, or a letter under the
    // diacritic before it, on a horizontal line.
    const bool flat = w >= 0 && std::fabs(h) <= w;
    accent_take take;
    if (n == 1 && flat && pdfr::accent_mark(u[0]) != 0 && accentOnLetterBefore(tx, ty, w, u[0])) {
        accentWord_ = nullptr;
        ++charPos_;
        return;
    }
    if (n == 1 && flat && accentWord_ != nullptr && pdfr::accent_base(u[0])) {
        take = letterUnderAccent(tx, ty, w, u[0]);
        if (take.collected) {
            accentWord_ = nullptr;
            ++charPos_;
            return;
        }
    }
    accentWord_ = nullptr;

    TextWord* word = curWord_.get();
    if (word != nullptr && !word->text.empty()) {
        const double edge = word->xRight.back();
        const double gap = word->vertical() ? ty - edge : tx - edge;
        const double minSpace = word->font != nullptr ? word->font->minSpaceWidth : kMinSpaceOfScale;
        if (gap > minSpace * word->fontSize) {
            endWord();
            beginWord(state, x, y);
        }
    }
    if (w < 0) {
        endWord();
        beginWord(state, x + dx, y + dy);
        tx += w;
        ty += h;
        w = -w;
        h = -h;
    }
    // Nested strings keep drawing into the outer word, which may be gone
    // after the ends above only when no word is current.
    if (!curWord_)
        beginWord(state, x, y);
    if (n > 0) {
        w /= n;
        h /= n;
    }
    if (pictureBefore_ && curWord_->text.empty())
        curWord_->afterPicture = true;
    pictureBefore_ = false;
    if (take.wordLeft) {
        // The letter under a diacritic that was a word of its own starts
        // its word and takes over the counts of the word that left.
        curWord_->addChar(state, tx, ty, w, h, take.text[0]);
        if (take.len > 1)
            curWord_->addChar(state, tx + w, ty, 0, 0, take.text[1]);
        curWord_->charPos = take.charPos;
        curWord_->charLen += take.charLen;
    } else {
        for (int j = 0; j < count; ++j)
            curWord_->addChar(state, tx + j * w, ty + j * h, w, h, useCode ? own : u[j]);
    }
    glyph_.ink_into(curWord_->ink);
    ++curWord_->charLen;
    ++charPos_;
    lastCharWord_ = curWord_.get();
    lastCharStart_ = tx + (count - 1) * w;
    lastCharBase_ = ty;
    if (n == 1 && flat && !take.wordLeft && pdfr::accent_mark(u[0]) != 0) {
        accentWord_ = curWord_.get();
        accentMiddle_ = tx + w / 2;
    }
}

void TextPage::leaveToPicture()
{
    if (curWord_ && !curWord_->text.empty())
        endWord();
    ++charPos_;
    lastCharWord_ = nullptr;
    accentWord_ = nullptr;
    pictureBefore_ = true;
}

bool TextPage::drawnBefore(double tx, double ty, double size, std::u32string_view text, bool invisible)
{
    const double near = kDuplicateShare * size;
    if (text.empty() || !(near > 0) || !(std::fabs(ty) + near < kFarthestMark))
        return false;
    const auto key = [&text](std::int64_t row) { return row * kMarkKeyCodes + text.front() % kMarkKeyCodes; };
    const auto first = static_cast<std::int64_t>(std::floor((ty - near) / kMarkRow));
    const auto last = static_cast<std::int64_t>(std::floor((ty + near) / kMarkRow));
    if (last - first > kMostMarkRows)
        return false;
    const pdfr::page_cover* covers = glyph_.covers();
    const long now = covers != nullptr ? covers->clock() : 0;
    for (std::int64_t row = first; row <= last; ++row) {
        const auto found = glyphMarks_.find(key(row));
        if (found == glyphMarks_.end())
            continue;
        for (glyph_mark& mark : found->second) {
            if (!(std::fabs(mark.x - tx) < near && std::fabs(mark.y - ty) < near && mark.text == text &&
                  mark.invisible == invisible))
                continue;
            if (mark.drawn < now) {
                const std::optional<pdfr::pdf_device_box> ink = glyph_.ink();
                if (ink && covers->covered_since(mark.drawn, *ink)) {
                    mark.drawn = now;
                    return false;
                }
            }
            return true;
        }
    }
    glyphMarks_[key(static_cast<std::int64_t>(std::floor(ty / kMarkRow)))].push_back(
        {tx, ty, std::u32string(text), invisible, now});
    return false;
}

void TextPage::dropCovered()
{
    std::erase_if(words_, [this](const TextWord* word) { return glyph_.covered(word->ink); });
}

bool TextPage::glyphShows(GfxState* state, double tx, double ty, double w, double h) const
{
    // The glyph's box: its advance along the line, from its font's descent
    // to its ascent across it (one em up the glyph, through the text and
    // the page's matrices).
    double ascent = kDefaultAscent;
    double descent = kDefaultDescent;
    if (curFont_ != nullptr && curFont_->gfxFont) {
        ascent = curFont_->gfxFont->getAscent();
        descent = curFont_->gfxFont->getDescent();
    }
    double upX = 0, upY = 0, ux = 0, uy = 0;
    state->textTransformDelta(0, state->getFontSize(), &upX, &upY);
    state->transformDelta(upX, upY, &ux, &uy);
    double x0 = tx, x1 = tx, y0 = ty, y1 = ty;
    for (const double along : {0.0, 1.0})
        for (const double across : {descent, ascent}) {
            const double x = tx + along * w + across * ux;
            const double y = ty + along * h + across * uy;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1))
        return false;
    return x1 > 0 && x0 < pageWidth && y1 > 0 && y0 < pageHeight;
}

bool TextPage::accentOnLetterBefore(double tx, double ty, double w, code_point accent)
{
    TextWord* current = curWord_.get();
    TextWord* word = current != nullptr && !current->text.empty() ? current : (words_.empty() ? nullptr : words_.back());
    if (word == nullptr || word != lastCharWord_ || word->text.empty() || word->vertical() ||
        !pdfr::accent_base(word->text.back()))
        return false;
    const pdfr::accent_fit fit{tx + w / 2, lastCharStart_, word->xRight.back(), lastCharBase_ - ty, word->fontSize};
    if (!pdfr::accent_over_letter(fit))
        return false;
    // The same accent drawn again over its letter (fake bold) leaves it as
    // it is.
    const code_point mark = pdfr::accent_mark(accent);
    if (pdfr::accent_carried(word->text.back(), mark)) {
        // nothing to add
    } else if (const code_point composed = pdfr::compose_accent(word->text.back(), mark); composed != 0) {
        word->text.back() = composed;
    } else {
        word->text.push_back(mark);
        word->xRight.push_back(word->xRight.back());
    }
    glyph_.ink_into(word->ink);
    ++word->charLen;
    // An empty current word starts after the diacritic.
    if (word != current && current != nullptr)
        current->charPos = charPos_ + 1;
    return true;
}

TextPage::accent_take TextPage::letterUnderAccent(double tx, double ty, double w, code_point letter)
{
    accent_take take;
    TextWord* word = accentWord_;
    TextWord* current = curWord_.get();
    const bool filed = word != current;
    // A diacritic in a word filed already meets a letter drawn as the
    // first of a word (the next string).
    if (nest_ > 0 || word->text.empty() || word->vertical() || (filed && current != nullptr && !current->text.empty()))
        return take;
    const pdfr::accent_fit fit{accentMiddle_, tx, tx + w, ty - lastCharBase_, word->fontSize};
    if (!pdfr::accent_over_letter(fit))
        return take;

    const code_point mark = pdfr::accent_mark(word->text.back());
    const code_point composed = pdfr::compose_accent(letter, mark);
    if (word->text.size() > 1) {
        // The letter takes the diacritic's place at the word's end.
        word->text.back() = composed != 0 ? composed : letter;
        word->xRight.back() = word->xMax = tx + w;
        if (composed == 0) {
            word->text.push_back(mark);
            word->xRight.push_back(tx + w);
        }
        glyph_.ink_into(word->ink);
        ++word->charLen;
        if (filed && current != nullptr)
            current->charPos = charPos_ + 1;
        lastCharWord_ = word;
        lastCharStart_ = tx;
        lastCharBase_ = ty;
        take.collected = true;
        return take;
    }
    // The diacritic was a word alone (a string of its own, or after a
    // blank): it leaves the page, and the letter is collected as any other.
    if (filed) {
        if (words_.empty() || words_.back() != word || wordArena_.empty() || wordArena_.back().get() != word)
            return take;
        take.charPos = word->charPos;
        take.charLen = word->charLen;
        words_.pop_back();
        wordArena_.pop_back();
    } else {
        take.charPos = word->charPos;
        take.charLen = word->charLen;
        curWord_.reset();
    }
    lastCharWord_ = nullptr;
    take.wordLeft = true;
    take.text[0] = composed != 0 ? composed : letter;
    take.text[1] = mark;
    take.len = composed != 0 ? 1 : 2;
    return take;
}

void TextPage::applyLink(double x0, double y0, double x1, double y1, const std::string& uri)
{
    std::vector<pdfr::pdf_device_box> boxes;
    boxes.reserve(words_.size());
    for (const TextWord* word : words_)
        boxes.push_back({word->xMin, word->xMax, word->yMin, word->yMax});
    const std::vector<bool> taking = pdfr::pdf_words_taking_link({x0, x1, y0, y1}, boxes);
    for (std::size_t i = 0; i < words_.size(); ++i)
        if (taking[i])
            words_[i]->uri = uri;
}

}  // namespace selkin
