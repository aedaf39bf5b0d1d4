/*
 * Checks the clipping of a segment to a rectangle whose borders count as inside. The call edits
 * the four coordinates in place and returns 1 when it moved an end, 0 when the segment already
 * fitted and -1 when it rejected the segment. Each case therefore loads fresh variables, and the
 * coordinates are compared just for results of 0 and 1.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "gl/ClipSegment.h"

namespace {

TEST(ClipRect, SetOrdersTheCorners) {
  gl::ClipRect r;
  r.Set(100, 5, -3, 50);
  EXPECT_EQ(r.minX, -3);
  EXPECT_EQ(r.maxX, 100);
  EXPECT_EQ(r.minY, 5);
  EXPECT_EQ(r.maxY, 50);
}

TEST(ClipSegment, Examples) {
  gl::ClipRect rect;
  rect.Set(0, 0, 100, 100);
  struct Case {
    double in[4];
    int result;
    double out[4];  // checked unless the segment is rejected
  };
  // The fourth case runs along x + y = 40, so its ends land on (0, 40) and (40, 0). The segment
  // {-10, 5, 5, -10} runs along x + y = -5 and misses the corner, though neither the left nor the
  // top border alone rules it out.
  const Case cases[] = {
      {{-50, 50, 50, 50}, 1, {0, 50, 50, 50}},
      {{50, 50, -50, 50}, 1, {50, 50, 0, 50}},
      {{-50, -10, -10, 90}, -1, {}},
      {{-10, 50, 50, -10}, 1, {0, 40, 40, 0}},
      {{50, 50, 60, 60}, 0, {50, 50, 60, 60}},
      {{0, 0, 100, 0}, 0, {0, 0, 100, 0}},
      {{100, 0, 100, 100}, 0, {100, 0, 100, 100}},
      {{-10, 100, 10, 100}, 1, {0, 100, 10, 100}},
      {{0, -10, 0, 10}, 1, {0, 0, 0, 10}},
      {{-10, 5, 5, -10}, -1, {}},
      {{-10, -10, 110, 110}, 1, {0, 0, 100, 100}},
      {{50, 150, 50, -50}, 1, {50, 100, 50, 0}},
      {{150, 50, 50, 50}, 1, {100, 50, 50, 50}},
      {{200, 300, 300, 200}, -1, {}},
      {{-20, 120, 120, -20}, 1, {0, 100, 100, 0}},
  };
  for (const Case& c : cases) {
    double x0 = c.in[0], y0 = c.in[1], x1 = c.in[2], y1 = c.in[3];
    EXPECT_EQ(gl::ClipSegment(x0, y0, x1, y1, rect), c.result) << c.in[0] << "," << c.in[1] << " " << c.in[2] << "," << c.in[3];
    if (c.result >= 0) {
      EXPECT_EQ(x0, c.out[0]);
      EXPECT_EQ(y0, c.out[1]);
      EXPECT_EQ(x1, c.out[2]);
      EXPECT_EQ(y1, c.out[3]);
    }
  }
}

TEST(ClipSegment, NaNCountsAsInside) {
  gl::ClipRect rect;
  rect.Set(0, 0, 100, 100);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  double x0 = nan, y0 = 50, x1 = 50, y1 = 50;
  EXPECT_EQ(gl::ClipSegment(x0, y0, x1, y1, rect), 0);
  // An outside end moved along a line through a NaN end fails every border test.
  double a0 = nan, b0 = 50, a1 = 150, b1 = 50;
  EXPECT_EQ(gl::ClipSegment(a0, b0, a1, b1, rect), -1);
  const double inf = std::numeric_limits<double>::infinity();
  double c0 = -inf, d0 = 50, c1 = 50, d1 = 50;
  EXPECT_EQ(gl::ClipSegment(c0, d0, c1, d1, rect), -1);
}

}  // namespace
