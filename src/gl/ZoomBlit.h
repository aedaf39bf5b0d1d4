#pragma once
// Nearest-pixel enlargement of a Pixel4 buffer into another: the copy behind a zoomed picture.

#include <cstdint>
#include <vector>

#include "gl/Buffer2D.h"
#include "gl/Color.h"

namespace gl {

// Destination pixel (x, y) of the rectangle [left, left + width) x [top, top + height) takes
// source pixel (floor((x + 0.5 + originX) / zoom), floor((y + 0.5 + originY) / zoom)), the source
// pixel under its centre when source pixel (i, j) covers [i * zoom - originX, (i + 1) * zoom -
// originX) and the same vertically. Pixels whose source lies outside src, and any part of the
// rectangle outside dst, are left as they are. A zoom that is not a finite number of at least 1
// copies nothing. columns is scratch space, kept by the caller so that a series of copies of the
// same width allocates nothing. Rows that take the same source row are copied from the first
// one made. Returns the rectangle written (empty when nothing was).
struct BlitRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
  bool Empty() const { return left >= right || top >= bottom; }
};
BlitRect ZoomBlit(Buffer2D<Pixel4>& dst, int32_t left, int32_t top, int32_t width, int32_t height,
                  const Buffer2D<Pixel4>& src, double zoom, double originX, double originY,
                  std::vector<int32_t>& columns);

}  // namespace gl
