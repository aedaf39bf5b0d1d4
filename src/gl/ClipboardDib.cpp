/*
 * Builds an uncompressed bitmap block from a pixel view and can wrap that block as a bitmap file.
 * MakeClipboardDib checks the size, allocates once, writes the header, then copies the rows; its
 * result is what MakeBmpFile expects as input. Both report refusal through an empty vector, and an
 * empty block passed on yields an empty file. Nothing is shared between calls.
 */
#include "gl/ClipboardDib.h"

#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include "gl/DibSection.h"

namespace gl {
namespace {

void Put16(uint8_t* at, uint16_t v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
}

// Storing byte by byte makes the result independent of host byte order and lets the target be
// unaligned, as at file offset 2; 54 becomes 36 00 00 00 in hex.
void Put32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

std::vector<uint8_t> MakeClipboardDib(const Buffer2D<Pixel4>& image, uint32_t width, uint32_t height) {
  if (width == 0 || height == 0 || image.data == nullptr) return {};
  if (image.width < 0 || image.height < 0 || width > static_cast<uint32_t>(image.width) ||
      height > static_cast<uint32_t>(image.height))
    return {};
  // The header stores width and height as signed 32-bit values.
  constexpr uint32_t kMaxSide = static_cast<uint32_t>(std::numeric_limits<int32_t>::max());
  if (width > kMaxSide || height > kMaxSide) return {};

  const uint64_t rowBytes = uint64_t{width} * 4;
  // Cannot wrap in 64 bits, since both sides are below 2^31. A 3 x 2 image gives 40 + 12 * 2 = 64.
  const uint64_t total = kDibHeaderSize + rowBytes * height;
  if (total > std::numeric_limits<std::size_t>::max() / 2) return {};

  std::vector<uint8_t> block;
  try {
    block.assign(static_cast<std::size_t>(total), 0);
  } catch (const std::bad_alloc&) {
    return {};
  } catch (const std::length_error&) {
    return {};
  }

  BitmapInfoHeader info;
  info.biWidth = static_cast<int32_t>(width);
  info.biHeight = static_cast<int32_t>(height);  // positive: rows bottom-up
  // planes 1, 32 bits, BI_RGB; image size, resolutions and colour counts 0.
  uint8_t* h = block.data();
  Put32(h + 0, info.biSize);
  Put32(h + 4, static_cast<uint32_t>(info.biWidth));
  Put32(h + 8, static_cast<uint32_t>(info.biHeight));
  Put16(h + 12, info.biPlanes);
  Put16(h + 14, info.biBitCount);
  Put32(h + 16, info.biCompression);
  Put32(h + 20, info.biSizeImage);
  Put32(h + 24, static_cast<uint32_t>(info.biXPelsPerMeter));
  Put32(h + 28, static_cast<uint32_t>(info.biYPelsPerMeter));
  Put32(h + 32, info.biClrUsed);
  Put32(h + 36, info.biClrImportant);

  uint8_t* out = h + kDibHeaderSize;
  for (uint32_t k = 0; k < height; ++k) {
    // Counts back from the requested height, not image.height, so a crop keeps the top rows:
    // height 3 reads rows 2, 1, 0. Row applies the signed pitch, so either storage direction
    // works.
    const uint8_t* row = image.Row(static_cast<int32_t>(height - 1 - k));
    std::memcpy(out, row, static_cast<std::size_t>(rowBytes));
    out += rowBytes;
  }
  return block;
}

std::vector<uint8_t> MakeBmpFile(const std::vector<uint8_t>& dib) {
  // Only the length is tested; the header's contents are taken as given.
  if (dib.size() < kDibHeaderSize) return {};
  const uint64_t fileSize = uint64_t{kBmpFileHeaderSize} + dib.size();
  if (fileSize > std::numeric_limits<uint32_t>::max()) return {};

  std::vector<uint8_t> file;
  try {
    file.resize(static_cast<std::size_t>(fileSize));
  } catch (const std::bad_alloc&) {
    return {};
  }
  uint8_t* f = file.data();
  f[0] = 'B';
  f[1] = 'M';
  Put32(f + 2, static_cast<uint32_t>(fileSize));
  Put32(f + 6, 0);  // reserved
  Put32(f + 10, static_cast<uint32_t>(kBmpFileHeaderSize + kDibHeaderSize));
  std::memcpy(f + kBmpFileHeaderSize, dib.data(), dib.size());
  return file;
}

}  // namespace gl
