/*
 * Sends the library's state, clip, fill, transparency-group and soft-mask callbacks to the page's
 * page_cover, but only while keep_ is set. It also tracks whether the current text object uses a
 * clipping render mode, so that endTextObject can record the glyph clip. start_covers must run at
 * each page start to reset that flag and the cover state.
 */
#include "pdf_cdev.h"

#include <poppler/GfxState.h>

namespace pdfr {

namespace {

// A render mode with this bit set adds the text to the clip.
constexpr int kClipRenderBit = 4;

}  // namespace

void pdf_cover_device::start_covers(GfxState* state)
{
    text_clips_ = false;
    // Without a state the page starts with height 0.
    if (state != nullptr)
        cover_.start_page(state->getPageHeight());
    else
        cover_.start_page(0);
}

void pdf_cover_device::saveState(GfxState*)
{
    if (keep_)
        cover_.save_state();
}

void pdf_cover_device::restoreState(GfxState*)
{
    if (keep_)
        cover_.restore_state();
}

void pdf_cover_device::clip(GfxState* state)
{
    if (keep_)
        cover_.clip(state);
}

void pdf_cover_device::eoClip(GfxState* state)
{
    if (keep_)
        cover_.clip(state);
}

// The stroked outline's area is not worked out, so the clip is recorded as unknown.
void pdf_cover_device::clipToStrokePath(GfxState*)
{
    if (keep_)
        cover_.clip_unknown();
}

void pdf_cover_device::fill(GfxState* state)
{
    if (keep_)
        cover_.fill(state);
}

void pdf_cover_device::eoFill(GfxState* state)
{
    // One rectangle fills the same area by either rule.
    if (keep_)
        cover_.fill(state);
}

void pdf_cover_device::beginTextObject(GfxState* state)
{
    // In PDF, render modes 4 to 7 add the glyphs to the clip, and all four have bit 4 set.
    text_clips_ = (state->getRender() & kClipRenderBit) != 0;
}

void pdf_cover_device::updateRender(GfxState* state)
{
    // The flag is OR-ed, so a clipping mode set anywhere inside the object still counts after the
    // mode changes back.
    text_clips_ = text_clips_ || (state->getRender() & kClipRenderBit) != 0;
}

void pdf_cover_device::endTextObject(GfxState* state)
{
    // Text drawn in a clipping mode narrows the clip to its glyphs.
    if (keep_ && (text_clips_ || (state->getRender() & kClipRenderBit) != 0))
        cover_.clip_unknown();
    // The flag is reset even when covers are not kept, so it never carries over to the next text
    // object.
    text_clips_ = false;
}

void pdf_cover_device::beginTransparencyGroup(GfxState*, const double*, GfxColorSpace*, bool, bool, bool forSoftMask)
{
    if (keep_)
        cover_.begin_group(forSoftMask);
}

void pdf_cover_device::endTransparencyGroup(GfxState*)
{
    if (keep_)
        cover_.end_group();
}

void pdf_cover_device::paintTransparencyGroup(GfxState* state, const double*)
{
    if (keep_)
        cover_.paint_group(state);
}

void pdf_cover_device::setSoftMask(GfxState*, const double*, bool, Function*, GfxColor*)
{
    if (keep_)
        cover_.set_soft_mask(true);
}

void pdf_cover_device::clearSoftMask(GfxState*)
{
    if (keep_)
        cover_.set_soft_mask(false);
}

}  // namespace pdfr
