#pragma once
// Solid fill of a rectangle of a Color4 buffer.

#include <cstdint>

#include "gl/Buffer2D.h"
#include "gl/Color.h"

namespace gl {

// Writes colour into the first width elements of each of the first height rows of dst, top row
// first, stepping by dst.pitch. The rectangle is limited to dst's own width and height.
void Fill(Buffer2D<Pixel4>& dst, int32_t width, int32_t height, Pixel4 colour);

}  // namespace gl
