// The wizards' pictures: the window icon, the watermark band of the first
// and last page and the picture at the top right of the middle pages.
//
// All three are drawn in code on one motif, a PDF page turning into
// another document:
//
//       +--------.                      the PDF page (red band, grey
//       |=======  \   ___               lines) behind, the new document
//       |------  +--------.  \          (blue lines) in front, each with
//       |----    |         \  v         a folded corner; the arrow leads
//       |------  |  ------  +---        from one to the other (left out
//       |----    |  ------     |        at 16 pixels, where the two
//       +--------|  ----       |        pages alone must read).
//                |  ------     |
//                +-------------+
//
// The pictures are the same on every call and do not depend on the
// screen: one device pixel per pixel. They need a QGuiApplication.
#pragma once

#include <QIcon>
#include <QPixmap>

// Sizes in pixels.
constexpr int kWizardIconSizes[] = {16, 32, 48};
constexpr int kWizardWatermarkWidth = 164;
constexpr int kWizardWatermarkHeight = 314;
constexpr int kWizardHeaderSize = 49;

// The motif on a transparent ground at 16, 32 and 48 pixels; the 16-pixel
// one is drawn on its own pixel grid, not scaled down.
QIcon wizard_icon();

// 164 x 314, opaque: a vertical gradient band, pale at the top where the
// motif stands, deeper towards the bottom.
QPixmap wizard_watermark();

// 49 x 49: the motif on a transparent ground (the header is white).
QPixmap wizard_header();
