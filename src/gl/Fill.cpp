/*
 * Solid fill that clamps the rectangle to the buffer, then stores the colour pixel by pixel along
 * each row.
 */
#include "gl/Fill.h"

#include <cstddef>
#include <cstring>

namespace gl {

void Fill(Buffer2D<Pixel4>& dst, int32_t width, int32_t height, Pixel4 colour) {
  if (width > dst.width) width = dst.width;
  if (height > dst.height) height = dst.height;
  if (width <= 0 || height <= 0 || dst.data == nullptr) return;
  uint32_t word;
  // memcpy moves the pixel as one word without alignment assumptions.
  std::memcpy(&word, &colour, sizeof word);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = dst.Row(y);
    for (int32_t x = 0; x < width; ++x) std::memcpy(row + static_cast<std::ptrdiff_t>(x) * 4, &word, 4);
  }
}

}  // namespace gl
