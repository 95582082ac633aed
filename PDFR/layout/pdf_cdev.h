// pdf_cover_device: the base of the text passes' devices that leave out
// the text a page paints over (pdf_cover.h). While the device keeps covers
// (keep_covers), the library's state, clip, group and fill callbacks go to
// the page's page_cover, and shadings are taken as painted, so that the
// library spends no fills on them; otherwise they do nothing, as the
// library's own defaults.
#pragma once

#include "pdf_cover.h"

#include <poppler/OutputDev.h>

namespace pdfr {

class pdf_cover_device : public OutputDev {
public:
    bool useShadedFills(int) override { return keep_; }
    bool functionShadedFill(GfxState*, GfxFunctionShading*) override { return true; }
    bool axialShadedFill(GfxState*, GfxAxialShading*, double, double) override { return true; }
    bool radialShadedFill(GfxState*, GfxRadialShading*, double, double) override { return true; }
    bool gouraudTriangleShadedFill(GfxState*, GfxGouraudTriangleShading*) override { return true; }
    bool patchMeshShadedFill(GfxState*, GfxPatchMeshShading*) override { return true; }

    void saveState(GfxState* state) override;
    void restoreState(GfxState* state) override;
    void clip(GfxState* state) override;
    void eoClip(GfxState* state) override;
    void clipToStrokePath(GfxState* state) override;
    void fill(GfxState* state) override;
    void eoFill(GfxState* state) override;
    void beginTextObject(GfxState* state) override;
    void updateRender(GfxState* state) override;
    void endTextObject(GfxState* state) override;
    void beginTransparencyGroup(GfxState* state, const double* bbox, GfxColorSpace* blendingColorSpace, bool isolated,
                                bool knockout, bool forSoftMask) override;
    void endTransparencyGroup(GfxState* state) override;
    void paintTransparencyGroup(GfxState* state, const double* bbox) override;
    void setSoftMask(GfxState* state, const double* bbox, bool alpha, Function* transferFunc,
                     GfxColor* backdropColor) override;
    void clearSoftMask(GfxState* state) override;

    bool keeps_covers() const { return keep_; }
    const page_cover& covers() const { return cover_; }

protected:
    void keep_covers(bool on) { keep_ = on; }
    // A page starts: its covers are forgotten.
    void start_covers(GfxState* state);

private:
    page_cover cover_;
    bool keep_ = false;
    bool text_clips_ = false;  // the text object draws in a clipping render mode
};

}  // namespace pdfr
