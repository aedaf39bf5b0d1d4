#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "gl/Color.h"
#include "gl/LineDrawer_Nelson.h"
#include "render/LineFootprint.h"

using namespace render;

namespace {

struct Line {
  double x0, y0, x1, y1;
};

// Records each line with the size of the target it was drawn into (the image, or the scratch
// block of a line that leaves it).
struct RecordingDrawer {
  struct Drawn {
    Line line;
    int32_t width, height;
  };
  gl::Buffer2D<gl::Pixel4>* target = nullptr;
  std::vector<Drawn> lines;
  void DrawLine(int /*colour*/, double x0, double y0, double x1, double y1) {
    lines.push_back({{x0, y0, x1, y1}, target->width, target->height});
  }
};

using RealDrawer =
    gl::LineDrawer_Nelson<double, gl::Pixel4, gl::AdditiveColorBlender<gl::Pixel4, double>, 513, 128>;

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
      std::vector<gl::Pixel4> pixels(static_cast<std::size_t>(size * other) + 1);
      gl::Buffer2D<gl::Pixel4> image(size, other, size * 4, static_cast<void*>(pixels.data()));
      RecordingDrawer drawer;
      drawer.target = &image;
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
          EXPECT_EQ(drawer.lines[0].line.x0, l.x0);
          EXPECT_EQ(drawer.lines[0].line.y1, l.y1);
          EXPECT_EQ(drawer.lines[0].width, size);
        }
        if (!finite) {
          EXPECT_TRUE(drawer.lines.empty());
        }
        EXPECT_EQ(drawer.target, &image);  // a scratch block is the target only while it is drawn into
        for (const auto& d : drawer.lines) {
          ASSERT_TRUE(FootprintInImage(d.line, d.width, d.height))
              << size << "x" << other << ": " << d.line.x0 << "," << d.line.y0 << " - " << d.line.x1 << ","
              << d.line.y1;
        }
      }
    }
  }
}

// A line whose footprint leaves the image keeps every pixel it has inside: the image shows
// what a larger image would show there (the lines have exact coordinates and slopes, so moving
// them by whole pixels changes no arithmetic), and nothing outside the image changes.
TEST(LineFootprint, LinesLeavingTheImageAreClippedPixelByPixel) {
  constexpr int kW = 126, kH = 50, kMargin = 40, kSurface = 220;
  const gl::Pixel4 background = gl::Pixel4::FromBytes(1, 2, 3, 4);
  const gl::Pixel4 grey = gl::Pixel4::FromBytes(230, 230, 230, 255);
  const Line lines[] = {
      {10, 1, 90, 1},            // along the top rows: its footprint starts above the image
      {-1.75, 10, 126.25, 18},   // out on the left and the right, slope 1/16
      {123.5, 5, 124.5, 37},     // y-major along the right edge
      {50, 40, 82, 49},          // into the bottom rows, slope 9/32
      {30.5, -1.5, 31.5, 30.5},  // y-major from above the image
  };
  for (const Line& l : lines) {
    SCOPED_TRACE(::testing::Message() << l.x0 << "," << l.y0 << " - " << l.x1 << "," << l.y1);
    // Through the guard, into a window of a surface ...
    std::vector<gl::Pixel4> surface(kSurface * kSurface, background);
    gl::Buffer2D<gl::Pixel4> window(kW, kH, kSurface * 4,
                                    static_cast<void*>(&surface[kMargin * kSurface + kMargin]));
    RealDrawer drawer(&window);
    LineFootprint<RealDrawer> guard(drawer, kW, kH);
    guard.Draw(grey, l.x0, l.y0, l.x1, l.y1);
    // ... against the line drawn straight onto the whole surface.
    std::vector<gl::Pixel4> whole(kSurface * kSurface, background);
    gl::Buffer2D<gl::Pixel4> all(kSurface, kSurface, kSurface * 4, static_cast<void*>(whole.data()));
    RealDrawer(&all).DrawLine(grey, l.x0 + kMargin, l.y0 + kMargin, l.x1 + kMargin, l.y1 + kMargin);
    int drawn = 0;
    for (int y = 0; y < kSurface; ++y) {
      for (int x = 0; x < kSurface; ++x) {
        const std::size_t at = static_cast<std::size_t>(y * kSurface + x);
        const bool inside = x >= kMargin && x < kMargin + kW && y >= kMargin && y < kMargin + kH;
        if (inside) {
          ASSERT_EQ(surface[at], whole[at]) << x - kMargin << "," << y - kMargin;
          drawn += !(surface[at] == background);
        } else {
          ASSERT_EQ(surface[at], background) << x - kMargin << "," << y - kMargin;
        }
      }
    }
    EXPECT_GT(drawn, 0);
  }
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
    RealDrawer drawer(&image);
    LineFootprint<RealDrawer> guard(drawer, w, h);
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
