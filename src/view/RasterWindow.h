#pragma once
// The raster image that a window's painter paints on, when it is one of 32-bit pixels reached at
// a whole-pixel translation with nothing else in between (a raster backing store): the view may
// then write pixels there itself, within the painter's clip, as QPainter would have written them.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>

#include <cstdint>
#include <vector>

#include "gl/Buffer2D.h"
#include "gl/Color.h"

class QPainter;

namespace view {

struct RasterWindow {
  QImage* image = nullptr;
  QPoint offset;  // where the window's point (0, 0) lies on the image
  QRegion clip;   // the pixels of the image the painter may change, in the image's coordinates
};

// Fills window and says true when painter (a fresh one: no clip, opacity or composition of its
// own) paints through the raster engine on a QImage of Format_RGB32 or
// Format_ARGB32_Premultiplied at a whole-pixel translation, with a clip to keep to.
bool FindRasterWindow(const QPainter& painter, RasterWindow* window);

// Called for each band of rows of BlitIntoWindow once the band is written, on the thread that
// wrote it, with the band in window coordinates.
using BandWritten = void (*)(void* context, const QRect& band);

// gl::ZoomBlit of pixels (zoom z, scroll positions h and v) over the window rectangle part,
// written straight into window's image (part must lie inside its clip): the pixels drawImage of
// the enlarged picture would copy there (its 32-bit pixels as they are). Large parts are split
// into bands of rows on up to three threads (the caller and kept helpers); columns holds each band's scratch.
// With written, each band is handed on while it is still in the processor's cache, in pieces of about 96
// rows. Returns the window rectangle written.
QRect BlitIntoWindow(const RasterWindow& window, const QRect& part, const gl::Buffer2D<gl::Pixel4>& pixels,
                     double z, int64_t h, int64_t v, std::vector<std::vector<int32_t>>& columns,
                     BandWritten written = nullptr, void* context = nullptr);

}  // namespace view
