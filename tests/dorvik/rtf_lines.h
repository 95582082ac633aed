// Hand-made lines for the RTF writer's tests: words with their text, box,
// style, colour and link, in a line whose text is built as the layout
// builds it (a blank after every word followed by a space).
#pragma once

#include "pdf_text.h"

#include <poppler/GfxState.h>
#include <poppler/Link.h>
#include <poppler/Object.h>
#include <poppler/Page.h>
#include <poppler/goo/GooString.h>

#include <memory>
#include <string>
#include <vector>

namespace rtf_test {

struct word_desc {
    std::u32string text;
    double x0 = 0;        // box, points
    double x1 = 0;
    bool space_after = true;
    double size = 12;
    const char* font = "f10";
    bool bold = false;
    bool italic = false;
    int up = 0;
    int dn = 0;
    int red = 0;          // 0..257
    int green = 0;
    int blue = 0;
    const LinkURI* link = nullptr;
    bool underlined = false;
};

// A URI link action, as the library makes it from an annotation.
inline std::unique_ptr<LinkURI> uri_action(const std::string& uri)
{
    const Object target(new GooString(uri));
    return std::make_unique<LinkURI>(&target, std::nullopt);
}

class made_lines {
public:
    // widths: the measurer the words are measured with (none: their widths
    // are 0); the words are made in a context of the shared profile
    // without rules.
    explicit made_lines(pdfr::pdf_width_getter* widths = nullptr)
        : box_(0, 0, 612, 792), state_(72, 72, &box_, 0, true),
          context_(pdfr::shared_layout_profile(), nullptr, widths)
    {
        state_.setFont(nullptr, 12);
    }

    // A line of rotation rot with its baseline at base and these words.
    pdfr::TextLine* line(const std::vector<word_desc>& words, double base = 700, int rot = 0)
    {
        pdfr::TextBlock* block = records_.make<pdfr::TextBlock>(nullptr, rot);
        pdfr::TextLine* made = records_.make<pdfr::TextLine>(block, rot, base);
        pdfr::TextWord* last = nullptr;
        for (const word_desc& desc : words) {
            pdfr::TextWord* w = records_.make<pdfr::TextWord>(&state_, rot, desc.x0, base, 0, nullptr, desc.size, context_);
            w->xMin = desc.x0;
            w->xMax = desc.x1;
            w->yMin = base - 0.75 * desc.size;
            w->yMax = base + 0.25 * desc.size;
            w->base = base;
            w->text.assign(desc.text.begin(), desc.text.end());
            w->len = static_cast<int>(desc.text.size());
            w->size = w->len;
            w->edge.assign(desc.text.size() + 1, desc.x0);
            w->spaceAfter = desc.space_after;
            w->fontId = desc.font;
            w->bold = desc.bold ? 1 : 0;
            w->italic = desc.italic ? 1 : 0;
            w->supOffset = desc.up;
            w->subOffset = desc.dn;
            w->colorR = desc.red;
            w->colorG = desc.green;
            w->colorB = desc.blue;
            w->uriAction = desc.link;
            w->ruleUnderlined = desc.underlined ? 1 : 0;
            w->vertKind = rot == 1 ? 3 : (rot == 3 ? 2 : 0);
            (last == nullptr ? made->words : last->next) = w;
            last = w;
            for (const char32_t c : desc.text)
                made->text.push_back(c);
            if (desc.space_after)
                made->text.push_back(' ');
        }
        made->lastWord = last;
        made->len = static_cast<int>(made->text.size());
        if (!words.empty()) {
            made->xMin = words.front().x0;
            made->xMax = words.back().x1;
            made->yMin = made->words->yMin;
            made->yMax = made->words->yMax;
        }
        block->lines = made;
        block->nLines = 1;
        block->xMin = made->xMin;
        block->xMax = made->xMax;
        block->yMin = made->yMin;
        block->yMax = made->yMax;
        return made;
    }

private:
    PDFRectangle box_;
    GfxState state_;
    pdfr::TextArena records_;
    const pdfr::page_context context_;
};

}  // namespace rtf_test
