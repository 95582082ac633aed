// Helpers of the layout tests: pages of hand-made words (box, baseline,
// size, characters, content bytes), laid out without any PDF, and the
// layout's result read back as texts.
#pragma once

#include "pdf_doc.h"
#include "pdf_text.h"
#include "utf8.h"
#include "pdf_ulin.h"

#include <poppler/GfxState.h>
#include <poppler/GlobalParams.h>
#include <poppler/Page.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lines_test {

inline constexpr double kPageWidth = 612;
inline constexpr double kPageHeight = 792;
// The made words' extent, x size: above and below the baseline, and the
// advance of every character.
inline constexpr double kAscent = 0.95;
inline constexpr double kDescent = 0.35;
inline constexpr double kAdvance = 0.5;

// A word to make. `at` is its near edge along the primary axis: the left
// edge for rotation 0, the top for 1, the right edge for 2, the bottom for 3.
struct word_desc {
    std::string text;  // UTF-8
    double at = 0;
    double base = 0;
    double size = 10;
    int rot = 0;
};

inline std::u32string decode(std::string_view utf8)
{
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const int extra = c < 0x80 ? 0 : (c < 0xE0 ? 1 : (c < 0xF0 ? 2 : 3));
        char32_t u = extra == 0 ? c : (c & (0x3F >> extra));
        for (int k = 1; k <= extra && i + static_cast<std::size_t>(k) < utf8.size(); ++k)
            u = (u << 6) | (static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]) & 0x3F);
        out += u;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

inline std::string encode(const Unicode* text, int len)
{
    std::string out;
    for (int i = 0; i < len; ++i) {
        const Unicode u = text[i];
        test_support::append_utf8(out, u);
    }
    return out;
}

inline std::string text_of(const pdfr::TextWord& word)
{
    return encode(word.text.data(), word.len);
}

inline std::string text_of(const pdfr::TextLine& line)
{
    return encode(line.text.data(), line.len);
}

// A page of made words. Words take consecutive content bytes, each closed
// by a space, as a content stream with one word per string would give.
// Words and lines that never reach the page (those the tests chain by
// hand) live in the object's own arena, as long as the object.
class word_page {
public:
    // The page is laid out in a context of the profile and the rules (none:
    // no cells are marked), without width measurer.
    explicit word_page(const pdfr::layout_profile& profile = pdfr::shared_layout_profile(),
                       pdfr::pdf_uline_processor* rules = nullptr)
        : box_(0, 0, kPageWidth, kPageHeight), state_(72, 72, &box_, 0, true), context_(profile, rules),
          page_(false, context_)
    {
        page_.pageWidth = kPageWidth;
        page_.pageHeight = kPageHeight;
    }

    // A word that is not on the page yet; it takes the next content bytes.
    std::unique_ptr<pdfr::TextWord> make(const word_desc& desc)
    {
        auto word = std::make_unique<pdfr::TextWord>(&state_, desc.rot, 0, 0, charPos_, nullptr, desc.size, context_);
        const double s = desc.size;
        const double advance = kAdvance * s;
        word->base = desc.base;
        switch (desc.rot) {
        case 0:
            word->yMin = desc.base - kAscent * s;
            word->yMax = desc.base + kDescent * s;
            break;
        case 1:
            word->xMin = desc.base - kDescent * s;
            word->xMax = desc.base + kAscent * s;
            break;
        case 2:
            word->yMin = desc.base - kDescent * s;
            word->yMax = desc.base + kAscent * s;
            break;
        default:
            word->xMin = desc.base - kAscent * s;
            word->xMax = desc.base + kDescent * s;
            break;
        }
        const std::u32string text = decode(desc.text);
        const double dir = desc.rot >= 2 ? -1 : 1;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const double along = desc.at + dir * static_cast<double>(i) * advance;
            if (desc.rot == 0 || desc.rot == 2)
                word->addChar(along, desc.base, dir * advance, 0, text[i]);
            else
                word->addChar(desc.base, along, 0, dir * advance, text[i]);
        }
        word->charLen = word->len + 1;
        charPos_ += word->charLen;
        return word;
    }

    // A made word, and an empty line of no block, that stay off the page;
    // the object keeps them.
    pdfr::TextWord* loose_word(const word_desc& desc) { return records_.adopt(make(desc)); }
    pdfr::TextLine* loose_line(int rot, double base) { return records_.make<pdfr::TextLine>(nullptr, rot, base); }

    // Adds a word and returns it (the page keeps it).
    pdfr::TextWord* add(const word_desc& desc)
    {
        auto word = make(desc);
        pdfr::TextWord* kept = word.get();
        page_.addWord(std::move(word));
        return kept;
    }

    // Content bytes that no word takes (operators between two strings).
    void skip_bytes(int n) { charPos_ += n; }

    void add_all(const std::vector<word_desc>& descs)
    {
        for (const auto& desc : descs)
            add(desc);
    }

    // Lays the page out and returns the result.
    const pdfr::TextLayout& layout()
    {
        page_.coalesce();
        return page_.layout();
    }

    pdfr::TextPage& page() { return page_; }
    // The 72-dpi graphics state of the page, for drawing characters.
    GfxState& state() { return state_; }

private:
    pdfr::pdf_global_params params_;  // the output encoding (UTF-8)
    PDFRectangle box_;
    GfxState state_;
    const pdfr::page_context context_;
    pdfr::TextPage page_;
    pdfr::TextArena records_;
    int charPos_ = 0;
};

// A word of the given characters, `gap` points after the previous one of
// size `size` on a horizontal line: the near edge of the next word.
inline double after(const word_desc& previous, double gap)
{
    return previous.at + kAdvance * previous.size * static_cast<double>(decode(previous.text).size()) + gap;
}

// The texts of a block's lines, in its reading order.
inline std::vector<std::string> line_texts(const pdfr::TextBlock& blk)
{
    std::vector<std::string> texts;
    for (const pdfr::TextLine* line = blk.lines; line != nullptr; line = line->next)
        texts.push_back(text_of(*line));
    return texts;
}

// Every block of the page array, as its line texts.
inline std::vector<std::vector<std::string>> block_texts(const pdfr::TextLayout& layout)
{
    std::vector<std::vector<std::string>> texts;
    for (const pdfr::TextBlock* blk : layout.blocks)
        texts.push_back(line_texts(*blk));
    return texts;
}

// Every flow, as the line texts of its blocks in order.
inline std::vector<std::vector<std::string>> flow_texts(const pdfr::TextLayout& layout)
{
    std::vector<std::vector<std::string>> texts;
    for (const pdfr::TextFlow* flow = layout.flows; flow != nullptr; flow = flow->next) {
        texts.emplace_back();
        for (const pdfr::TextBlock* blk = flow->blocks; blk != nullptr; blk = blk->next)
            for (const auto& t : line_texts(*blk))
                texts.back().push_back(t);
    }
    return texts;
}

// Every laid-out word of the page.
inline std::vector<const pdfr::TextWord*> laid_words(const pdfr::TextLayout& layout)
{
    std::vector<const pdfr::TextWord*> words;
    for (const pdfr::TextBlock* blk : layout.blocks)
        for (const pdfr::TextLine* line = blk->lines; line != nullptr; line = line->next)
            for (const pdfr::TextWord* w = line->words; w != nullptr; w = w->next)
                words.push_back(w);
    return words;
}

inline const pdfr::TextWord* laid_word(const pdfr::TextLayout& layout, std::string_view text)
{
    for (const auto* w : laid_words(layout))
        if (text_of(*w) == text)
            return w;
    return nullptr;
}

// A ruled table of rows x columns cells, drawn as the raster device hands
// its rules over: corner (x, y) and cells w x h, all in raster pixels (one
// pixel is pdfr::kPixelToPoint points); then the processor builds it.
inline void rule_table(pdfr::pdf_uline_processor& processor, double x, double y, double w, double h, int rows,
                       int columns)
{
    auto stroke = [] {
        auto s = std::make_unique<pdfr::pending_stroke>();
        s->clip_x_max = 100000;
        s->clip_y_max = 100000;
        return s;
    };
    for (int r = 0; r <= rows; ++r)
        processor.set_line(x, x + columns * w, y + r * h, y + r * h, stroke());
    for (int c = 0; c <= columns; ++c)
        processor.set_line(x + c * w, x + c * w, y, y + rows * h, stroke());
    processor.tableBuilding();
}

}  // namespace lines_test
