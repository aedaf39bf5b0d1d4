#pragma once
// The clipboard form of a decoded image: a 40-byte BITMAPINFOHEADER (32 bits per pixel,
// uncompressed, positive height) followed by the rows bottom-up, w * 4 bytes each, no padding.
// Every field little-endian; each pixel's four bytes (blue, green, red, fourth) copied unchanged.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gl/Buffer2D.h"
#include "gl/Color.h"

namespace gl {

inline constexpr std::size_t kDibHeaderSize = 40;
inline constexpr std::size_t kBmpFileHeaderSize = 14;

// The block for the top-left width x height pixels of image. Empty when width or height is 0,
// when the size exceeds the image, or when the block cannot be allocated.
std::vector<uint8_t> MakeClipboardDib(const Buffer2D<Pixel4>& image, uint32_t width, uint32_t height);

// A .bmp file of the block: the 14-byte file header ("BM", file size, pixel offset 54) then the
// block itself. Empty when the block is empty or the file would not fit 32-bit sizes.
std::vector<uint8_t> MakeBmpFile(const std::vector<uint8_t>& dib);

}  // namespace gl
