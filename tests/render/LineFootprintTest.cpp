#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "gl/Color.h"
#include "gl/LineDrawer_Nelson.h"
#include "render/LineFootprint.h"

namespace {

struct Line {
  double x0, y0, x1, y1;
};

struct RecordingDrawer {
  std::vector<Line> lines;
  void DrawLine(int /*colour*/, double x0, double y0, double x1, double y1) { lines.push_back({x0, y0, x1, y1}); }
};

// The pixels the drawer touches, as its documentation states them.
bool FootprintInImage(const Line& l, int w, int h) {
  const bool xMajor = std::fabs(l.x1 - l.x0) > std::fabs(l.y1 - l.y0);
  double a0 = std::min(l.x0, l.x1), a1 = std::max(l.x0, l.x1), c0 = std::min(l.y0, l.y1), c1 = std::max(l.y0, l.y1);
  int along = w, across = h;
  if (!xMajor) {
    a0 = std::min(l.y0, l.y1), a1 = std::max(l.y0, l.y1), c0 = std::min(l.x0, l.x1), c1 = std::max(l.x0, l.x1);
    along = h, across = w;
  }
  return a0 >= 0 && std::floor(a1) + 1 <= along - 1 && std::floor(c0) - 2 >= 0 && std::floor(c1) + 3 <= across - 1;
}

TEST(LineFootprint, EveryLinePassedOnLiesInsideAndInsideLinesPassUnchanged) {
  std::mt19937 rng(7);
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  const double specials[] = {-1e300, -5, -0.5, 0, 1.9, 2, 3.5, 1e9, 1e300, inf, -inf, nan};
  for (int size : {0, 1, 4, 5, 6, 7, 30, 200}) {
    for (int other : {3, 7, 150}) {
      RecordingDrawer drawer;
      LineFootprint<RecordingDrawer> guard(drawer, size, other);
      std::uniform_real_distribution<double> coord(-40.0, size + 40.0);
      for (int i = 0; i < 4000; ++i) {
        Line l{coord(rng), coord(rng), coord(rng), coord(rng)};
        if (i % 4 == 0) l.x0 = specials[static_cast<std::size_t>(i / 4) % std::size(specials)];
        if (i % 5 == 0) l.y1 = specials[static_cast<std::size_t>(i / 5) % std::size(specials)];
        if (i % 7 == 0) l.y1 = l.y0;  // horizontal
        if (i % 11 == 0) l.x1 = l.x0;  // vertical
        drawer.lines.clear();
        guard.Draw(0, l.x0, l.y0, l.x1, l.y1);
        const bool finite = std::isfinite(l.x0) && std::isfinite(l.y0) && std::isfinite(l.x1) && std::isfinite(l.y1);
        const bool longEnough = finite && std::fabs(l.x1 - l.x0) + std::fabs(l.y1 - l.y0) > 0;
        if (longEnough && FootprintInImage(l, size, other)) {
          ASSERT_EQ(drawer.lines.size(), 1u);
          EXPECT_EQ(drawer.lines[0].x0, l.x0);
          EXPECT_EQ(drawer.lines[0].y1, l.y1);
        }
        if (!finite) {
          EXPECT_TRUE(drawer.lines.empty());
        }
        for (const Line& d : drawer.lines) {
          ASSERT_TRUE(FootprintInImage(d, size, other))
              << size << "x" << other << ": " << d.x0 << "," << d.y0 << " - " << d.x1 << "," << d.y1;
        }
      }
    }
  }
}

TEST(LineFootprint, LineLeavingTheImageIsCutAtTheFootprintMargin) {
  RecordingDrawer drawer;
  LineFootprint<RecordingDrawer> guard(drawer, 100, 50);
  guard.Draw(0, -20.0, 10.0, 150.0, 10.0);  // x-major, both ends outside left and right
  ASSERT_EQ(drawer.lines.size(), 1u);
  EXPECT_DOUBLE_EQ(drawer.lines[0].x0, 0.0);
  EXPECT_DOUBLE_EQ(drawer.lines[0].x1, 98.0);
  guard.Draw(0, 10.0, 1.0, 90.0, 1.0);  // runs along rows 0..4 of its footprint: above the margin
  EXPECT_EQ(drawer.lines.size(), 1u);
}

// With the real drawer: an image that is a window into a larger surface gets random lines through
// the guard, and not one pixel of the surface outside the window changes (a stray column would
// land there, also one that wraps into the neighbouring row).
TEST(LineFootprint, RealDrawerNeverTouchesAPixelOutsideTheImage) {
  constexpr int kSurface = 160, kMargin = 40;
  const gl::Pixel4 background = gl::Pixel4::FromBytes(1, 2, 3, 4);
  const gl::Pixel4 grey = gl::Pixel4::FromBytes(230, 230, 230, 255);
  std::mt19937 rng(3);
  for (auto [w, h] : std::initializer_list<std::pair<int, int>>{{80, 80}, {80, 5}, {6, 80}, {3, 3}, {40, 60}}) {
    std::vector<gl::Pixel4> surface(kSurface * kSurface, background);
    gl::Buffer2D<gl::Pixel4> image(w, h, kSurface * 4, static_cast<void*>(&surface[kMargin * kSurface + kMargin]));
    gl::LineDrawer_Nelson<double, gl::Pixel4, gl::AdditiveColorBlender<gl::Pixel4, double>, 513, 128> drawer(&image);
    LineFootprint<decltype(drawer)> guard(drawer, w, h);
    std::uniform_real_distribution<double> coord(-30.0, 110.0);
    for (int i = 0; i < 3000; ++i) guard.Draw(grey, coord(rng), coord(rng), coord(rng), coord(rng));
    int changedInside = 0;
    for (int y = 0; y < kSurface; ++y) {
      for (int x = 0; x < kSurface; ++x) {
        const bool inside = x >= kMargin && x < kMargin + w && y >= kMargin && y < kMargin + h;
        const bool changed = !(surface[static_cast<std::size_t>(y * kSurface + x)] == background);
        if (inside) {
          changedInside += changed;
        } else {
          ASSERT_FALSE(changed) << w << "x" << h << " at " << x - kMargin << "," << y - kMargin;
        }
      }
    }
    if (w >= 6 && h >= 6) {
      EXPECT_GT(changedInside, 0);
    }
  }
}

}  // namespace
