/*
 * Routes the page interpreter's text callbacks into a TextPage, then attaches URI link actions to
 * the collected words. startPage clears the text page and records the page's starting transform,
 * which drawLink later uses to place link rectangles in device space. collect_page fixes the call
 * order: the page is drawn first so that words exist when the link pass runs. repair_lines and
 * page_tables are used after collection, when the page is laid out and written.
 */
#include "pdf_tdev.h"

#include "pdf_link.h"
#include "pdf_ulin.h"
#include "tk_excep.h"
#include "tk_trace.h"

#include <poppler/GfxState.h>
#include <poppler/PDFDoc.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace pdfr {

namespace {

// A line laid out without a baseline gets one at this share of its box,
// from the top.
constexpr double kRepairBaseFromTop = 0.72;
constexpr double kRepairBaseFromBottom = 0.28;

}  // namespace

pdf_text_device::pdf_text_device(std::string name, bool rawOrder, const pdfr::page_context& context)
    : name_(std::move(name)), context_(context), text_(rawOrder, context)
{
}

pdf_text_device::~pdf_text_device() = default;

void pdf_text_device::startPage(int, GfxState* state, XRef*)
{
    start_covers(state);
    text_.startPage(state);
    if (state != nullptr)
        std::copy_n(state->getCTM(), page_ctm_.size(), page_ctm_.begin());
}

void pdf_text_device::updateFont(GfxState* state)
{
    text_.updateFont(state);
}

void pdf_text_device::beginString(GfxState* state, const GooString*)
{
    // Where the profile says so, the word starts where the string's glyphs
    // are drawn: a text rise (Ts) sets them above or below the text
    // position, and a word begun there would keep the unraised baseline
    // its glyphs leave.
    double riseX = 0;
    double riseY = 0;
    // With the profile flag off, both rise offsets stay 0 and the word starts at the plain text
    // position.
    if (context_.profile().wordsOnRisenBaseline)
        state->textTransformDelta(0, state->getRise(), &riseX, &riseY);
    text_.beginWord(state, state->getCurX() + riseX, state->getCurY() + riseY);
}

void pdf_text_device::endString(GfxState*)
{
    text_.endWord();
}

void pdf_text_device::drawChar(GfxState* state, double x, double y, double dx, double dy, double, double,
                               CharCode c, int nBytes, const Unicode* u, int uLen)
{
    text_.addChar(state, x, y, dx, dy, c, nBytes, u, uLen);
}

// Paths are the raster pass's business.
void pdf_text_device::stroke(GfxState*) {}

void pdf_text_device::processLink(AnnotLink* link)
{
    drawLink(link);
}

void pdf_text_device::drawLink(AnnotLink* link)
{
    tk_trace(1, "%s::drawLink", name_.c_str());
    TK_CHECK(link != nullptr);
    // An empty result (no URI action) leaves every word unchanged.
    const std::optional<pdfr::pdf_uri_link> found = pdfr::pdf_read_uri_link(*link, page_ctm_);
    if (!found)
        return;

    std::vector<pdfr::TextWord*> words;
    std::vector<pdfr::pdf_device_box> boxes;
    // In raw order every pool is null, so no word there receives a link.
    for (const auto& pool : text_.collector().pools) {
        if (!pool)
            continue;
        // A pool that never filed a word has minBaseIdx above maxBaseIdx, so this loop does not
        // run.
        for (int idx = pool->minBaseIdx; idx <= pool->maxBaseIdx; ++idx) {
            for (pdfr::TextWord* word = pool->getPool(idx); word != nullptr; word = word->next) {
                words.push_back(word);
                boxes.push_back({word->xMin, word->xMax, word->yMin, word->yMax});
            }
        }
    }
    // taking is indexed like boxes and words, which were filled in step.
    const std::vector<bool> taking = pdfr::pdf_words_taking_link(found->area, boxes);
    for (std::size_t i = 0; i < words.size(); ++i)
        if (taking[i])
            words[i]->uriAction = found->uri;
}

void pdf_text_device::collect_page(PDFDoc& doc, int page, bool (*abortCheck)(void* data), void* abortData)
{
    // Drawn at 72 dpi with no rotation, so word boxes share device space with page_ctm_.
    doc.displayPage(this, page, kTextDpi, kTextDpi, 0, true, false, false, abortCheck, abortData);
    doc.processLinks(this, page);
}

void pdf_text_device::repair_lines()
{
    tk_trace(1, "> \"undoing\" the layout");
    for (pdfr::TextBlock* block : text_.layout().blocks) {
        pdfr::TextLine* previous = nullptr;
        pdfr::TextLine* line = block->lines;
        while (line != nullptr) {
            pdfr::TextLine* next = line->next;
            if (line->words == nullptr) {
                // The line leaves its block; the page's arena keeps it.
                (previous != nullptr ? previous->next : block->lines) = next;
                // curLine must not keep pointing at a line that is no longer in the block.
                if (block->curLine == line)
                    block->curLine = previous;
                line->next = nullptr;
                --block->nLines;
            } else {
                // A negative base marks a line that has no baseline. For yMin 100 and yMax 112,
                // the base becomes 0.72*112 + 0.28*100 = 108.64.
                if (line->base < 0)
                    line->base = kRepairBaseFromTop * line->yMax + kRepairBaseFromBottom * line->yMin;
                // previous advances only past kept lines, so the next unlink patches the right
                // link.
                previous = line;
            }
            line = next;
        }
    }
}

const std::vector<pdfr::reg_item>& pdf_text_device::page_tables() const
{
    // A function-local static lets the function return a reference that outlives the call.
    static const std::vector<pdfr::reg_item> none;
    const pdfr::pdf_uline_processor* rules = context_.rules();
    return rules != nullptr ? rules->reg_items() : none;
}

}  // namespace pdfr
