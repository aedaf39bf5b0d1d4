/*
 * Allocates zero-filled blocks of 4-byte pixels together with a matching bitmap header, and wraps
 * bitmap memory described by such a header in typed buffer views. Each block has one owning
 * section: moves hand it over, and Reset, also run by the destructor, frees it. The sign of the
 * height gives the row order and is kept in both header and section; the view turns it into a
 * start address and a signed pitch.
 */
#include "gl/DibSection.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "gl/Color.h"

namespace gl {
namespace {

constexpr std::size_t kAlignment = 64;

// The alignment must equal the one given to operator new[] in CreateDibSection.
void FreeBlock(uint8_t* p) { ::operator delete[](p, std::align_val_t(kAlignment)); }

}  // namespace

DibSection::DibSection(DibSection&& other) noexcept
    : bits_(std::exchange(other.bits_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)) {}

DibSection& DibSection::operator=(DibSection&& other) noexcept {
  if (this != &other) {
    Reset();
    bits_ = std::exchange(other.bits_, nullptr);
    size_ = std::exchange(other.size_, 0);
    width_ = std::exchange(other.width_, 0);
    height_ = std::exchange(other.height_, 0);
  }
  return *this;
}

DibSection::~DibSection() { Reset(); }

void DibSection::Reset() {
  if (bits_ != nullptr) FreeBlock(bits_);
  bits_ = nullptr;
  size_ = 0;
  width_ = 0;
  height_ = 0;
}

DibSection CreateDibSection(int32_t width, int32_t height, BitmapInfoHeader* info, uint8_t** bits) {
  // Widened before negating, so INT32_MIN gives 2^31 rows instead of overflowing.
  const int64_t rows = height < 0 ? -static_cast<int64_t>(height) : height;
  // rows * width stays below 2^62; the image size must fit the header's 32-bit field.
  const int64_t pixels = width > 0 ? rows * static_cast<int64_t>(width) : 0;
  // At most 1073741823 pixels: 32768 x 32767 passes, 32768 x 32768 is refused.
  const bool valid = pixels > 0 && pixels <= 0xFFFFFFFFLL / 4;
  const int64_t bytes = valid ? pixels * 4 : 0;
  if (info != nullptr) {
    *info = BitmapInfoHeader{};
    info->biWidth = width;
    info->biHeight = height;
    info->biSizeImage = valid ? static_cast<uint32_t>(bytes) : 0;
  }
  if (bits != nullptr) *bits = nullptr;
  DibSection section;
  if (!valid) return section;
  auto* block = static_cast<uint8_t*>(
      ::operator new[](static_cast<std::size_t>(bytes), std::align_val_t(kAlignment), std::nothrow));
  if (block == nullptr) return section;
  std::memset(block, 0, static_cast<std::size_t>(bytes));
  section.bits_ = block;
  section.size_ = static_cast<std::size_t>(bytes);
  section.width_ = width;
  section.height_ = height;
  // The section still owns this block; the pointer dies with the last section it is moved to.
  if (bits != nullptr) *bits = block;
  return section;
}

namespace {

template <typename T>
std::unique_ptr<IBuffer2D> MakeView(int32_t width, int32_t headerHeight, int64_t rowSize, uint8_t* bits) {
  const int32_t height = headerHeight < 0 ? -headerHeight : headerHeight;
  const auto pitch = static_cast<int32_t>(rowSize);
  if (headerHeight > 0) {
    // Bottom-up: the top row is the last one in memory.
    uint8_t* top = bits + static_cast<std::ptrdiff_t>(height - 1) * pitch;
    // With 3 rows of 8 bytes, row 0 starts at bits + 16 and row 2 at bits.
    return std::make_unique<Buffer2D<T>>(width, height, -pitch, static_cast<void*>(top));
  }
  return std::make_unique<Buffer2D<T>>(width, height, pitch, static_cast<void*>(bits));
}

}  // namespace

std::unique_ptr<IBuffer2D> BufferFromDib(const BitmapInfoHeader& info, uint8_t* bits) {
  const int32_t width = info.biWidth;
  // INT32_MIN is refused because MakeView negates the height in 32 bits.
  if (width < 0 || info.biHeight == INT32_MIN) return nullptr;
  int64_t rowSize;
  if (info.biBitCount == 32) {
    rowSize = static_cast<int64_t>(width) * 4;
  } else if (info.biBitCount == 24) {
    // Rounds the row up to a multiple of 4 bytes: width 5 gives 18, masked to 16.
    rowSize = ((static_cast<int64_t>(width) + 1) * 3) & ~int64_t{3};
  } else {
    return nullptr;
  }
  if (rowSize > INT32_MAX) return nullptr;
  // Null bits pass only for an image without bytes.
  if (bits == nullptr && rowSize != 0 && info.biHeight != 0) return nullptr;
  try {
    if (info.biBitCount == 32) return MakeView<Pixel4>(width, info.biHeight, rowSize, bits);
    return MakeView<Pixel3>(width, info.biHeight, rowSize, bits);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace gl
