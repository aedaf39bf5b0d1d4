#pragma once
// Keeps the footprint of every anti-aliased line inside its target image.
//
// The line drawer does not clip: for an x-major line it touches the columns floor(min x) ..
// floor(max x) + 1 and the rows floor(min y) - 2 .. floor(max y) + 3 (axes exchanged for a
// y-major line), and it needs non-negative coordinates. A line whose footprint lies inside the
// image is passed on unchanged, so the output stays bit-exact there. Any other line is clipped
// pixel by pixel: cut to the reach beyond which it touches no pixel of the image, drawn into a
// scratch copy of the pixels around it (moved by whole pixels so that its coordinates are
// non-negative), and only the pixels inside the image are copied back. Non-finite end points
// are dropped.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "gl/Buffer2D.h"
#include "gl/ClipSegment.h"

namespace render {

namespace line_footprint {
template <typename Buffer>
struct ElementOf;
template <typename T>
struct ElementOf<gl::Buffer2D<T>> {
  using type = T;
};
}  // namespace line_footprint

// Drawer: DrawLine(colour, x0, y0, x1, y1) over double coordinates, and a public `target`, a
// pointer to the Buffer2D it draws into (the image).
template <typename Drawer>
class LineFootprint {
 public:
  LineFootprint(Drawer& drawer, int32_t width, int32_t height)
      : drawer_(drawer), width_(width), height_(height) {}

  // Limits the drawing to the image's rows begin .. end - 1 (a band drawn beside others, see
  // the drawer's SetRows): lines leaving the image read and write only the band's rows too.
  void SetRows(int32_t begin, int32_t end) {
    rowBegin_ = begin;
    rowEnd_ = end;
    drawer_.SetRows(begin, end);
  }

  template <typename Colour>
  void Draw(const Colour& colour, double x0, double y0, double x1, double y1) {
    if (!Finite(x0, y0, x1, y1)) return;
    const double adx = std::fabs(x1 - x0), ady = std::fabs(y1 - y0);
    if (adx + ady == 0.0) return;  // the drawer draws nothing for it
    if (Inside(adx > ady, x0, y0, x1, y1, width_, height_)) {
      drawer_.Drawer::DrawLine(colour, x0, y0, x1, y1);  // direct call, no virtual dispatch
      return;
    }
    DrawPartly(colour, x0, y0, x1, y1);
  }

  // True when the footprint of the line (x0, y0)-(x1, y1), drawn with the given major axis,
  // lies inside a width x height image.
  static bool Inside(bool xMajor, double x0, double y0, double x1, double y1, double width, double height) {
    double majorLo = std::min(x0, x1), majorHi = std::max(x0, x1);
    double crossLo = std::min(y0, y1), crossHi = std::max(y0, y1);
    double majorSize = width, crossSize = height;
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
  static constexpr bool kBanded = requires(Drawer & d) { d.SetRows(0, 0); };
  using Pixel = typename line_footprint::ElementOf<std::remove_pointer_t<decltype(Drawer::target)>>::type;

  static bool Finite(double x0, double y0, double x1, double y1) {
    return std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1);
  }

  // A line whose footprint leaves the image: its pixels inside the image, exactly as a larger
  // image would hold them (up to the rounding of the whole-pixel move).
  template <typename Colour>
  void DrawPartly(const Colour& colour, double x0, double y0, double x1, double y1) {
    auto* image = drawer_.target;
    if (image == nullptr || width_ <= 0 || height_ <= 0) return;
    // Beyond 2 pixels along its main axis and 4 across, a line touches no pixel of the image;
    // cutting it there keeps the scratch block small and changes no pixel inside.
    const bool xMajor = std::fabs(x1 - x0) > std::fabs(y1 - y0);
    const double reachX = xMajor ? 2.0 : 4.0, reachY = xMajor ? 4.0 : 2.0;
    const gl::ClipRect reach{-reachX, -reachY, width_ + reachX, height_ + reachY};
    if (gl::ClipSegment(x0, y0, x1, y1, reach) < 0 || !Finite(x0, y0, x1, y1)) return;
    const double adx = std::fabs(x1 - x0), ady = std::fabs(y1 - y0);
    if (adx + ady == 0.0) return;

    // The scratch block: every pixel the footprint can touch, one more on each side.
    const auto left = static_cast<int32_t>(std::floor(std::min(x0, x1))) - 3;
    const auto top = static_cast<int32_t>(std::floor(std::min(y0, y1))) - 3;
    const auto right = static_cast<int32_t>(std::floor(std::max(x0, x1))) + 4;
    const auto bottom = static_cast<int32_t>(std::floor(std::max(y0, y1))) + 4;
    const int32_t w = right - left + 1, h = bottom - top + 1;
    // The part of the block inside the image (and the band), in image coordinates.
    const int32_t ix0 = std::max(left, 0), iy0 = std::max({top, 0, rowBegin_});
    const int32_t ix1 = std::min(right + 1, width_), iy1 = std::min({bottom + 1, height_, rowEnd_});
    if (ix0 >= ix1 || iy0 >= iy1) return;
    try {
      scratch_.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    } catch (const std::bad_alloc&) {
      return;
    }
    gl::Buffer2D<Pixel> block(w, h, w * static_cast<int32_t>(sizeof(Pixel)),
                              static_cast<void*>(scratch_.data()));
    const std::size_t run = static_cast<std::size_t>(ix1 - ix0) * sizeof(Pixel);
    for (int32_t y = iy0; y < iy1; ++y)
      std::memcpy(block.Row(y - top) + static_cast<std::size_t>(ix0 - left) * sizeof(Pixel),
                  image->Row(y) + static_cast<std::size_t>(ix0) * sizeof(Pixel), run);

    const double dx = -static_cast<double>(left), dy = -static_cast<double>(top);
    const double bx0 = x0 + dx, by0 = y0 + dy, bx1 = x1 + dx, by1 = y1 + dy;
    const double bdx = std::fabs(bx1 - bx0), bdy = std::fabs(by1 - by0);
    if (bdx + bdy == 0.0 || !Inside(bdx > bdy, bx0, by0, bx1, by1, w, h)) return;
    // The block is this band's own: the drawer draws all of it, and only the band's rows go back.
    // Its rows outside the band were not copied in and are not copied back.
    drawer_.target = &block;
    if constexpr (kBanded) drawer_.SetRows(INT32_MIN, INT32_MAX);
    drawer_.Drawer::DrawLine(colour, bx0, by0, bx1, by1);
    if constexpr (kBanded) drawer_.SetRows(rowBegin_, rowEnd_);
    drawer_.target = image;

    for (int32_t y = iy0; y < iy1; ++y)
      std::memcpy(image->Row(y) + static_cast<std::size_t>(ix0) * sizeof(Pixel),
                  block.Row(y - top) + static_cast<std::size_t>(ix0 - left) * sizeof(Pixel), run);
  }

  Drawer& drawer_;
  int32_t width_, height_;
  int32_t rowBegin_ = INT32_MIN, rowEnd_ = INT32_MAX;
  std::vector<Pixel> scratch_;  // kept for the next line that leaves the image
};

}  // namespace render
