#pragma once
// Device-independent bitmap: the 40-byte header and our own 32-bit pixel block.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "gl/Buffer2D.h"

namespace gl {

// BITMAPINFOHEADER, little-endian, 40 bytes, no padding.
struct BitmapInfoHeader {
  uint32_t biSize = 40;          // offset 0
  int32_t biWidth = 0;           // 4
  int32_t biHeight = 0;          // 8: positive = bottom-up rows, negative = top-down
  uint16_t biPlanes = 1;         // 12
  uint16_t biBitCount = 32;      // 14
  uint32_t biCompression = 0;    // 16: BI_RGB
  uint32_t biSizeImage = 0;      // 20
  int32_t biXPelsPerMeter = 0;   // 24
  int32_t biYPelsPerMeter = 0;   // 28
  uint32_t biClrUsed = 0;        // 32
  uint32_t biClrImportant = 0;   // 36
};
static_assert(sizeof(BitmapInfoHeader) == 40, "BITMAPINFOHEADER is 40 bytes");
static_assert(offsetof(BitmapInfoHeader, biWidth) == 4 && offsetof(BitmapInfoHeader, biHeight) == 8 &&
                  offsetof(BitmapInfoHeader, biPlanes) == 12 && offsetof(BitmapInfoHeader, biBitCount) == 14 &&
                  offsetof(BitmapInfoHeader, biCompression) == 16 && offsetof(BitmapInfoHeader, biSizeImage) == 20 &&
                  offsetof(BitmapInfoHeader, biXPelsPerMeter) == 24 && offsetof(BitmapInfoHeader, biYPelsPerMeter) == 28 &&
                  offsetof(BitmapInfoHeader, biClrUsed) == 32 && offsetof(BitmapInfoHeader, biClrImportant) == 36,
              "BITMAPINFOHEADER field offsets");

// Owning handle of a 32-bit pixel block (64-byte aligned, rows of width * 4 bytes, no padding).
// Movable, not copyable; empty when nothing was allocated.
class DibSection {
 public:
  DibSection() = default;
  DibSection(DibSection&& other) noexcept;
  DibSection& operator=(DibSection&& other) noexcept;
  DibSection(const DibSection&) = delete;
  DibSection& operator=(const DibSection&) = delete;
  ~DibSection();

  explicit operator bool() const { return bits_ != nullptr; }
  uint8_t* Bits() const { return bits_; }
  std::size_t Size() const { return size_; }  // bytes of the block
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }  // as passed: negative = top-down
  void Reset();                                // frees the block, leaves the handle empty

 private:
  friend DibSection CreateDibSection(int32_t, int32_t, BitmapInfoHeader*, uint8_t**);
  uint8_t* bits_ = nullptr;
  std::size_t size_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
};

// Fills *info (when not null) for a 32 bpp BI_RGB bitmap of width x height (height kept as passed;
// image size |height| * width * 4; resolutions and colour counts 0) and allocates its zeroed
// pixels. *bits (when not null) receives the pixel address, or nullptr when width or height is not
// positive in size, the image size does not fit 32 bits, or allocation fails; the handle is then
// empty. Never throws.
DibSection CreateDibSection(int32_t width, int32_t height, BitmapInfoHeader* info, uint8_t** bits);

// A view over a bitmap's pixels, row 0 being the top row: Buffer2D<Pixel4> for 32 bpp (rows of
// width * 4 bytes), Buffer2D<Pixel3> for 24 bpp (rows of ((width + 1) * 3) & ~3 bytes), null for
// any other depth, a negative width, a height of INT32_MIN, a row size beyond 32 bits or null bits
// with a non-empty size. Bottom-up bitmaps (positive height) give data at the last row in memory
// and a negative pitch. The pixels stay owned by the bitmap.
std::unique_ptr<IBuffer2D> BufferFromDib(const BitmapInfoHeader& info, uint8_t* bits);

}  // namespace gl
