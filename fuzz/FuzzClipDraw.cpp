// ClipSegment against a reference of the clipping rules, then DrawLine of the clipped segment
// into a buffer surrounded by guard pixels. Checks: the clip result and coordinates match the
// reference bit for bit; no guard byte changes; every changed pixel lies in the drawer's
// documented footprint; changed channels stay at or below 254; a non-finite end point draws
// nothing at all.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "gl/AdditiveColorBlender.h"
#include "gl/Buffer2D.h"
#include "gl/ClipSegment.h"
#include "gl/Color.h"
#include "gl/LineDrawer_Nelson.h"

namespace {

using Drawer = gl::LineDrawer_Nelson<double, gl::Pixel4, gl::AdditiveColorBlender<gl::Pixel4, double>, 513, 128>;

int Outcode(double x, double y, const gl::ClipRect& r) {
  int c = 0;
  if (r.minX > x) c |= 2;
  if (x > r.maxX) c |= 4;
  if (r.minY > y) c |= 8;
  if (y > r.maxY) c |= 16;
  return c;
}

bool MovePoint(double& px, double& py, int code, double x0, double y0, double x1, double y1, const gl::ClipRect& r) {
  if (code & 2) {
    const double y = x1 != x0 ? y0 + (r.minX - x0) / (x1 - x0) * (y1 - y0) : y0;
    if (r.minY <= y && y <= r.maxY) return px = r.minX, py = y, true;
  }
  if (code & 4) {
    const double y = x1 != x0 ? y0 + (r.maxX - x0) / (x1 - x0) * (y1 - y0) : y0;
    if (r.minY <= y && y <= r.maxY) return px = r.maxX, py = y, true;
  }
  if (code & 8) {
    const double x = y1 != y0 ? x0 + (r.minY - y0) / (y1 - y0) * (x1 - x0) : x0;
    if (r.minX <= x && x <= r.maxX) return px = x, py = r.minY, true;
  }
  if (code & 16) {
    const double x = y1 != y0 ? x0 + (r.maxY - y0) / (y1 - y0) * (x1 - x0) : x0;
    if (r.minX <= x && x <= r.maxX) return px = x, py = r.maxY, true;
  }
  return false;
}

int RefClip(double& x0, double& y0, double& x1, double& y1, const gl::ClipRect& r) {
  const int c0 = Outcode(x0, y0, r);
  const int c1 = Outcode(x1, y1, r);
  if (c0 == 0 && c1 == 0) return 0;
  if (c0 & c1) return -1;
  if (c0 != 0 && !MovePoint(x0, y0, c0, x0, y0, x1, y1, r)) return -1;
  if (c1 != 0 && !MovePoint(x1, y1, c1, x0, y0, x1, y1, r)) return -1;
  return 1;
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

double Coordinate(FuzzedDataProvider& in, double extent) {
  switch (in.ConsumeIntegralInRange<int>(0, 5)) {
    case 0: return in.ConsumeFloatingPoint<double>();
    case 1: return static_cast<double>(in.ConsumeIntegralInRange<int>(-4, static_cast<int>(extent) + 4));
    case 2: {
      static const double kSpecial[] = {NAN, INFINITY, -INFINITY, 0.0, -0.0, 1e300, -1e300, 2147483648.0, 0.5};
      return kSpecial[in.ConsumeIntegralInRange<int>(0, 8)];
    }
    default: return in.ConsumeFloatingPointInRange<double>(-2 * extent, 3 * extent);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  constexpr int kGuard = 8;
  const int w = in.ConsumeIntegralInRange<int>(8, 96);
  const int h = in.ConsumeIntegralInRange<int>(8, 96);
  const bool bottomUp = in.ConsumeBool();
  const int outerW = w + 2 * kGuard;
  const int outerH = h + 2 * kGuard;
  const int stride = outerW * 4;
  std::vector<uint8_t> block(static_cast<size_t>(stride) * outerH, 0xA5);
  // Inside pixels start at 255 in every channel: any pixel the drawer touches drops to 254 or
  // below, so "changed" equals "touched".
  for (int y = 0; y < h; ++y) std::memset(&block[(y + kGuard) * stride + kGuard * 4], 0xFF, w * 4);
  const std::vector<uint8_t> before = block;
  uint8_t* row0 = &block[kGuard * stride + kGuard * 4];
  gl::Buffer2D<gl::Pixel4> target = bottomUp ? gl::Buffer2D<gl::Pixel4>(w, h, -stride, row0 + (h - 1) * stride)
                                             : gl::Buffer2D<gl::Pixel4>(w, h, stride, row0);

  // The rectangle inside which the drawer's footprint (2 pixels before, 3 after) stays in the
  // buffer; a fuzzed rectangle is used for clipping alone when it reaches beyond.
  gl::ClipRect safe;
  safe.Set(2, 2, w - 4, h - 4);
  gl::ClipRect rect = safe;
  if (in.ConsumeBool()) rect.Set(Coordinate(in, w), Coordinate(in, h), Coordinate(in, w), Coordinate(in, h));
  const bool rectIsSafe = rect.minX >= safe.minX && rect.maxX <= safe.maxX && rect.minY >= safe.minY && rect.maxY <= safe.maxY;

  double x0 = Coordinate(in, w), y0 = Coordinate(in, h), x1 = Coordinate(in, w), y1 = Coordinate(in, h);
  double rx0 = x0, ry0 = y0, rx1 = x1, ry1 = y1;
  const double ox0 = x0, oy0 = y0, ox1 = x1, oy1 = y1;
  const int result = gl::ClipSegment(x0, y0, x1, y1, rect);
  const int expected = RefClip(rx0, ry0, rx1, ry1, rect);
  FUZZ_CHECK(result == expected);
  if (result >= 0) {
    FUZZ_CHECK(SameBits(x0, rx0) && SameBits(y0, ry0) && SameBits(x1, rx1) && SameBits(y1, ry1));
    FUZZ_CHECK(Outcode(x0, y0, rect) == 0 && Outcode(x1, y1, rect) == 0);
  }
  if (result == 0) FUZZ_CHECK(SameBits(x0, ox0) && SameBits(y0, oy0) && SameBits(x1, ox1) && SameBits(y1, oy1));
  if (result < 0 || !rectIsSafe) return 0;

  const gl::Pixel4 colour = gl::Pixel4::FromBytes(in.ConsumeIntegral<uint8_t>(), in.ConsumeIntegral<uint8_t>(),
                                                  in.ConsumeIntegral<uint8_t>(), in.ConsumeIntegral<uint8_t>());
  Drawer drawer(&target);
  drawer.DrawLine(colour, x0, y0, x1, y1);

  const bool finite = std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1);
  int colFirst = 0, colLast = -1, rowFirst = 0, rowLast = -1;
  if (finite) {
    const bool xMajor = std::fabs(x1 - x0) > std::fabs(y1 - y0);
    colFirst = static_cast<int>(std::floor(std::fmin(x0, x1))) - (xMajor ? 0 : 2);
    // The main axis ends at floor(max + 1) as computed in double, which rounds up to one more
    // than floor(max) + 1 when max lies within half an ulp of the next integer.
    colLast = xMajor ? static_cast<int>(std::floor(std::fmax(x0, x1) + 1.0))
                     : static_cast<int>(std::floor(std::fmax(x0, x1))) + 3;
    rowFirst = static_cast<int>(std::floor(std::fmin(y0, y1))) - (xMajor ? 2 : 0);
    rowLast = xMajor ? static_cast<int>(std::floor(std::fmax(y0, y1))) + 3
                     : static_cast<int>(std::floor(std::fmax(y0, y1) + 1.0));
  }
  for (int oy = 0; oy < outerH; ++oy) {
    for (int ox = 0; ox < outerW; ++ox) {
      const size_t at = static_cast<size_t>(oy) * stride + ox * 4;
      if (std::memcmp(&block[at], &before[at], 4) == 0) continue;
      const int x = ox - kGuard;
      const int y = bottomUp ? (h - 1) - (oy - kGuard) : oy - kGuard;
      FUZZ_CHECK(x >= 0 && x < w && y >= 0 && y < h);  // no guard pixel changes
      FUZZ_CHECK(finite);                                // a non-finite end point draws nothing
      if (std::getenv("FUZZ_DEBUG")) std::fprintf(stderr, "seg (%.17g,%.17g)-(%.17g,%.17g) pixel %d,%d footprint cols %d..%d rows %d..%d\n", x0, y0, x1, y1, x, y, colFirst, colLast, rowFirst, rowLast);
      FUZZ_CHECK(x >= colFirst && x <= colLast && y >= rowFirst && y <= rowLast);
      for (int c = 0; c < 4; ++c) FUZZ_CHECK(block[at + c] <= 254);
    }
  }
  return 0;
}
