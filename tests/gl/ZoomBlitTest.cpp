/*
 * Checks gl::ZoomBlit against a slow reference that works out the source pixel for each
 * destination pixel. The source holds pseudo-random words and the destination one guard word
 * throughout, so a misplaced copy and a stray write both show up as a wrong word. The first test
 * also compares the returned rectangle with the pixels the reference expects; the second passes
 * unusable arguments and expects the destination untouched.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "gl/Buffer2D.h"
#include "gl/Color.h"
#include "gl/ZoomBlit.h"

namespace {

constexpr uint32_t kGuard = 0xA5A5A5A5u;

struct Image {
  Image(int32_t w, int32_t h, uint32_t seed) : words(static_cast<std::size_t>(w) * h) {
    for (auto& v : words) v = seed == 0 ? kGuard : (seed = seed * 1103515245u + 12345u);
    // The rows are w * 4 bytes apart with no padding, which At relies on when it indexes words
    // directly.
    buffer = gl::Buffer2D<gl::Pixel4>(w, h, w * 4, static_cast<void*>(words.data()));
  }
  uint32_t At(int32_t x, int32_t y) const { return words[static_cast<std::size_t>(y) * buffer.width + x]; }
  std::vector<uint32_t> words;
  gl::Buffer2D<gl::Pixel4> buffer;
};

// The mapping written out per pixel: the source pixel under the destination pixel's centre.
int64_t SourceOf(int64_t at, double origin, double zoom) {
  // With zoom 3 and origin 5, pixel 0 gives 5.5 / 3 and so column 1, pixel 1 gives 6.5 / 3 and so
  // column 2.
  return static_cast<int64_t>(std::floor((static_cast<double>(at) + 0.5 + origin) / zoom));
}

TEST(ZoomBlit, EveryPixelTakesTheSourcePixelUnderItsCentre) {
  const Image src(37, 23, 7);
  std::vector<int32_t> columns;
  for (double zoom : {1.0, 2.0, 3.0, 3.07, 16.0, 128.0}) {
    for (double origin : {0.0, 5.0, 40.0}) {
      Image dst(70, 50, 0);
      // A rectangle that reaches beyond both images on every side.
      const gl::BlitRect written =
          gl::ZoomBlit(dst.buffer, -3, 2, 80, 60, src.buffer, zoom, origin, origin / 2, columns);
      // Starts inside out so that min and max can grow it. It stays empty when no pixel is hit, as
      // at zoom 1 and origin 40, where column 0 already maps to source column 40 of 37.
      gl::BlitRect expected{70, 50, 0, 0};
      for (int32_t y = 0; y < 50; ++y) {
        for (int32_t x = 0; x < 70; ++x) {
          const int64_t sx = SourceOf(x, origin, zoom), sy = SourceOf(y, origin / 2, zoom);
          // The top edge at 2 is the one side of the rectangle that falls inside dst, so it alone
          // needs a test here.
          const bool inside = y >= 2 && sx >= 0 && sx < 37 && sy >= 0 && sy < 23;
          ASSERT_EQ(dst.At(x, y), inside ? src.At(int32_t(sx), int32_t(sy)) : kGuard)
              << "zoom " << zoom << " origin " << origin << " at " << x << "," << y;
          if (inside) {
            expected = {std::min(expected.left, x), std::min(expected.top, y),
                        std::max(expected.right, x + 1), std::max(expected.bottom, y + 1)};
          }
        }
      }
      EXPECT_TRUE(expected.Empty() ? written.Empty()
                                   : written.left == expected.left && written.top == expected.top &&
                                         written.right == expected.right && written.bottom == expected.bottom)
          << "zoom " << zoom << " origin " << origin;
    }
  }
}

TEST(ZoomBlit, UnusableZoomOrRectangleCopiesNothing) {
  const Image src(8, 8, 3);
  std::vector<int32_t> columns;
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  for (double zoom : {0.5, 0.0, -2.0, nan, inf}) {
    Image dst(16, 16, 0);
    gl::ZoomBlit(dst.buffer, 0, 0, 16, 16, src.buffer, zoom, 0, 0, columns);
    EXPECT_EQ(dst.words, std::vector<uint32_t>(256, kGuard)) << zoom;
  }
  Image dst(16, 16, 0);
  EXPECT_TRUE(gl::ZoomBlit(dst.buffer, 0, 0, 16, 16, src.buffer, 2.0, nan, 0, columns).Empty());
  EXPECT_TRUE(gl::ZoomBlit(dst.buffer, 20, 0, 16, 16, src.buffer, 2.0, 0, 0, columns).Empty());
  EXPECT_TRUE(gl::ZoomBlit(dst.buffer, 0, 0, -5, 16, src.buffer, 2.0, 0, 0, columns).Empty());
  EXPECT_TRUE(
      gl::ZoomBlit(dst.buffer, 0, 0, 16, 16, src.buffer, 2.0, 100, 0, columns).Empty());  // past the picture
  // The four calls above share dst, so a write by one of them shows here.
  EXPECT_EQ(dst.words, std::vector<uint32_t>(256, kGuard));
}

}  // namespace
