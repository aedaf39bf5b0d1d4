/*
 * Copies a zoomed source image into a clipped rectangle of dst by nearest sample. Destination
 * columns are mapped to source columns once, into columns, and each row then reuses that map; a
 * row with the same source row as the one before is duplicated from dst itself. The result bounds
 * the pixels written and keeps its default value when there are none.
 */
#include "gl/ZoomBlit.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace gl {
namespace {

// floor((at + 0.5 + origin) / zoom) as an index below limit, or -1.
int32_t SourceIndex(int64_t at, double origin, double zoom, int32_t limit) {
  // Samples at the pixel centre: with zoom 2 and origin 0, at = 3 gives floor(3.5 / 2) = 1.
  const double v = std::floor((static_cast<double>(at) + 0.5 + origin) / zoom);
  // The range is tested in double, so the cast never sees a value outside int32_t.
  return v >= 0.0 && v < static_cast<double>(limit) ? static_cast<int32_t>(v) : -1;
}

}  // namespace

BlitRect ZoomBlit(Buffer2D<Pixel4>& dst, int32_t left, int32_t top, int32_t width, int32_t height,
                  const Buffer2D<Pixel4>& src, double zoom, double originX, double originY,
                  std::vector<int32_t>& columns) {
  BlitRect written;
  // The negated test also turns away a NaN zoom.
  if (!(zoom >= 1.0) || !std::isfinite(zoom) || !std::isfinite(originX) || !std::isfinite(originY))
    return written;
  if (dst.data == nullptr || src.data == nullptr || src.width <= 0 || src.height <= 0) return written;
  // The rectangle inside dst, in 64 bits.
  const int64_t x0 = left < 0 ? 0 : left, y0 = top < 0 ? 0 : top;
  const int64_t x1 = std::min<int64_t>(int64_t{left} + (width > 0 ? width : 0), dst.width);
  const int64_t y1 = std::min<int64_t>(int64_t{top} + (height > 0 ? height : 0), dst.height);
  if (x0 >= x1 || y0 >= y1) return written;

  const auto count = static_cast<std::size_t>(x1 - x0);
  // Grows but never shrinks, so a caller that keeps the vector avoids reallocating; entries from
  // count on may be left from earlier calls.
  if (columns.size() < count) columns.resize(count);
  std::size_t first = count, last = 0;  // the columns with a source, a contiguous run
  for (std::size_t c = 0; c < count; ++c) {
    columns[c] = SourceIndex(x0 + static_cast<int64_t>(c), originX, zoom, src.width);
    if (columns[c] >= 0) {
      if (first == count) first = c;
      last = c + 1;
    }
  }
  if (first >= last) return written;
  const std::size_t bytes = (last - first) * 4;
  // Zoom 1 with whole origins maps a run of columns onto a run of source pixels.
  const bool straight = columns[last - 1] - columns[first] == static_cast<int32_t>(last - 1 - first);

  int32_t madeSource = -1;
  const uint8_t* made = nullptr;
  for (int64_t y = y0; y < y1; ++y) {
    const int32_t sy = SourceIndex(y, originY, zoom, src.height);
    if (sy < 0) continue;
    if (written.bottom == written.top) written.top = static_cast<int32_t>(y);  // the first row written
    written.bottom = static_cast<int32_t>(y + 1);
    uint8_t* row = dst.Row(static_cast<int32_t>(y)) +
                   (static_cast<std::ptrdiff_t>(x0) + static_cast<std::ptrdiff_t>(first)) * 4;
    // Source rows never decrease as y grows, so rows sharing one are adjacent and remembering the
    // last suffices.
    if (sy == madeSource) {
      std::memcpy(row, made, bytes);
      continue;
    }
    const uint8_t* from = src.Row(sy);
    if (straight) {
      std::memcpy(row, from + static_cast<std::ptrdiff_t>(columns[first]) * 4, bytes);
    } else {
      for (std::size_t c = first; c < last; ++c)
        std::memcpy(row + (c - first) * 4, from + static_cast<std::ptrdiff_t>(columns[c]) * 4, 4);
    }
    madeSource = sy;
    made = row;
  }
  if (written.bottom > written.top) {
    written.left = static_cast<int32_t>(x0 + static_cast<int64_t>(first));
    written.right = static_cast<int32_t>(x0 + static_cast<int64_t>(last));
  }
  return written;
}

}  // namespace gl
