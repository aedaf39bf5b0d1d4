#pragma once
// Keeps the footprint of every anti-aliased line inside its target image.
//
// The line drawer does not clip: for an x-major line it touches the columns floor(min x) ..
// floor(max x) + 1 and the rows floor(min y) - 2 .. floor(max y) + 3 (axes exchanged for a
// y-major line), and it needs non-negative coordinates. A line whose footprint already lies
// inside the image is passed on unchanged, so the output stays bit-exact there; any other line
// is first clipped to the rectangle of end points whose footprint is inside for its major
// direction, and dropped when nothing of it remains. Non-finite end points are dropped.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "gl/ClipSegment.h"

// Drawer: anything with DrawLine(colour, x0, y0, x1, y1) over double coordinates.
template <typename Drawer>
class LineFootprint {
 public:
  LineFootprint(Drawer& drawer, int32_t width, int32_t height)
      : drawer_(drawer), width_(width), height_(height) {
    // End points with a footprint inside: major axis 0 .. size - 2, cross axis 2 .. size - 4.
    xMajor_ = {0.0, 2.0, width_ - 2.0, height_ - 4.0};
    yMajor_ = {2.0, 0.0, width_ - 4.0, height_ - 2.0};
  }

  template <typename Colour>
  void Draw(const Colour& colour, double x0, double y0, double x1, double y1) {
    if (!Finite(x0, y0, x1, y1)) return;
    const double adx = std::fabs(x1 - x0), ady = std::fabs(y1 - y0);
    if (adx + ady == 0.0) return;  // the drawer draws nothing for it
    const bool xMajor = adx > ady;
    if (Inside(xMajor, x0, y0, x1, y1)) {
      drawer_.Drawer::DrawLine(colour, x0, y0, x1, y1);  // direct call, no virtual dispatch
      return;
    }
    const gl::ClipRect& rect = xMajor ? xMajor_ : yMajor_;
    if (rect.minX > rect.maxX || rect.minY > rect.maxY) return;  // image too small for any line
    if (gl::ClipSegment(x0, y0, x1, y1, rect) < 0) return;
    // Clipping keeps the direction up to rounding: check the result as the drawer will see it.
    if (!Finite(x0, y0, x1, y1)) return;
    const double cdx = std::fabs(x1 - x0), cdy = std::fabs(y1 - y0);
    if (cdx + cdy == 0.0 || !Inside(cdx > cdy, x0, y0, x1, y1)) return;
    drawer_.Drawer::DrawLine(colour, x0, y0, x1, y1);  // direct call, no virtual dispatch
  }

  // True when the footprint of the line (x0, y0)-(x1, y1), drawn with the given major axis,
  // lies inside the image.
  bool Inside(bool xMajor, double x0, double y0, double x1, double y1) const {
    double majorLo = std::min(x0, x1), majorHi = std::max(x0, x1);
    double crossLo = std::min(y0, y1), crossHi = std::max(y0, y1);
    double majorSize = width_, crossSize = height_;
    if (!xMajor) {
      std::swap(majorLo, crossLo);
      std::swap(majorHi, crossHi);
      std::swap(majorSize, crossSize);
    }
    // For whole sizes, floor(v) + k <= size - 1 is v < size - k, and floor(v) - 2 >= 0 is v >= 2.
    // The drawer's last main-axis step is trunc(end + 1) computed in double, which rounds up to
    // one more than floor(end) + 1 when end lies within half an ulp below 2^k: test end + 1 as
    // the drawer computes it.
    return majorLo >= 0.0 && majorHi + 1.0 < majorSize && crossLo >= 2.0 && crossHi < crossSize - 3.0;
  }

 private:
  static bool Finite(double x0, double y0, double x1, double y1) {
    return std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1);
  }

  Drawer& drawer_;
  double width_, height_;
  gl::ClipRect xMajor_, yMajor_;
};
