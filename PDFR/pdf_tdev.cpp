#include "pdf_tdev.h"

#include "pdf_ulin.h"
#include "tk_excep.h"
#include "tk_trace.h"

#include <poppler/Annot.h>
#include <poppler/GfxState.h>
#include <poppler/Link.h>
#include <poppler/PDFDoc.h>

#include <algorithm>
#include <utility>

namespace {

// A line laid out without a baseline gets one at this share of its box,
// from the top.
constexpr double kRepairBaseFromTop = 0.72;
constexpr double kRepairBaseFromBottom = 0.28;

struct device_box {
    double x_min;
    double x_max;
    double y_min;
    double y_max;

    bool contains(double x, double y) const { return x >= x_min && x <= x_max && y >= y_min && y <= y_max; }
};

// The device-space box of a rectangle of default user space: the page's
// matrix may rotate it, so all four corners count.
device_box to_device(const std::array<double, 6>& m, double x1, double y1, double x2, double y2)
{
    const double xs[] = {x1, x2, x1, x2};
    const double ys[] = {y1, y1, y2, y2};
    device_box box{0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        const double dx = m[0] * xs[i] + m[2] * ys[i] + m[4];
        const double dy = m[1] * xs[i] + m[3] * ys[i] + m[5];
        if (i == 0) {
            box = {dx, dx, dy, dy};
            continue;
        }
        box.x_min = std::min(box.x_min, dx);
        box.x_max = std::max(box.x_max, dx);
        box.y_min = std::min(box.y_min, dy);
        box.y_max = std::max(box.y_max, dy);
    }
    return box;
}

// What the device needs of a link annotation. The library does not export
// AnnotLink's type information, which the undefined-behaviour sanitizer's
// dynamic type check would look up on every call into the object: the few
// calls are gathered here, outside that check.
struct link_facts {
    bool ok = false;
    const LinkAction* action = nullptr;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // default user space
};

__attribute__((no_sanitize("vptr"))) link_facts read_link(AnnotLink& link)
{
    link_facts facts;
    facts.ok = link.isOk();
    facts.action = link.getAction();
    link.getRect(&facts.x1, &facts.y1, &facts.x2, &facts.y2);
    return facts;
}

}  // namespace

pdf_text_device::pdf_text_device(std::string name, bool rawOrder) : name_(std::move(name)), text_(rawOrder) {}

pdf_text_device::~pdf_text_device() = default;

void pdf_text_device::startPage(int, GfxState* state, XRef*)
{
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
    text_.beginWord(state, state->getCurX(), state->getCurY());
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
void pdf_text_device::fill(GfxState*) {}
void pdf_text_device::eoFill(GfxState*) {}

void pdf_text_device::processLink(AnnotLink* link)
{
    drawLink(link);
}

void pdf_text_device::drawLink(AnnotLink* link)
{
    tk_trace(1, "%s::drawLink", name_.c_str());
    TK_CHECK(link != nullptr);
    const link_facts facts = read_link(*link);
    if (!facts.ok)
        return;
    // A link annotation may carry no action at all (a destination-less
    // link, or an action the library does not know): nothing to point at.
    if (facts.action == nullptr || facts.action->getKind() != actionURI)
        return;
    const auto* uri = static_cast<const LinkURI*>(facts.action);
    const device_box area = to_device(page_ctm_, facts.x1, facts.y1, facts.x2, facts.y2);

    for (const auto& pool : text_.pools) {
        if (!pool)
            continue;
        for (int idx = pool->minBaseIdx; idx <= pool->maxBaseIdx; ++idx) {
            for (pdfr::TextWord* word = pool->getPool(idx); word != nullptr; word = word->next) {
                if (area.contains(word->startDevX, word->startDevY))
                    word->uriAction = uri;
            }
        }
    }
}

void pdf_text_device::collect_page(PDFDoc& doc, int page, bool (*abortCheck)(void* data), void* abortData)
{
    doc.displayPage(this, page, kTextDpi, kTextDpi, 0, true, false, false, abortCheck, abortData);
    doc.processLinks(this, page);
}

void pdf_text_device::repair_lines()
{
    tk_trace(1, "> \"undoing\" the layout");
    for (pdfr::TextBlock* block : text_.blocks) {
        pdfr::TextLine* previous = nullptr;
        pdfr::TextLine* line = block->lines;
        while (line != nullptr) {
            pdfr::TextLine* next = line->next;
            if (line->words == nullptr) {
                (previous != nullptr ? previous->next : block->lines) = next;
                if (block->curLine == line)
                    block->curLine = previous;
                line->next = nullptr;
                delete line;
                --block->nLines;
            } else {
                if (line->base < 0)
                    line->base = kRepairBaseFromTop * line->yMax + kRepairBaseFromBottom * line->yMin;
                previous = line;
            }
            line = next;
        }
    }
}

const std::vector<pdfr::reg_item>& pdf_text_device::page_tables()
{
    static const std::vector<pdfr::reg_item> none;
    return pdfr::pdf_uline_processor::exists() ? pdfr::pdf_uline_processor::get().reg_items() : none;
}
