#include "gl/ClipSegment.h"

#include <initializer_list>

namespace gl {
namespace clip_segment {
namespace {

// Moves (px, py), an end of the segment (x0, y0)-(x1, y1), onto the first border named in code
// where the segment's line crosses inside the rectangle's extent. False when none does.
bool MoveOntoBorder(double& px, double& py, int code, double x0, double y0, double x1, double y1,
                    const ClipRect& r) {
  for (int bit : {kLeft, kRight}) {
    if ((code & bit) == 0) continue;
    const double bx = bit == kLeft ? r.minX : r.maxX;
    const double y = x1 != x0 ? y0 + (bx - x0) / (x1 - x0) * (y1 - y0) : y0;
    if (r.minY <= y && y <= r.maxY) {
      px = bx;
      py = y;
      return true;
    }
  }
  for (int bit : {kTop, kBottom}) {
    if ((code & bit) == 0) continue;
    const double by = bit == kTop ? r.minY : r.maxY;
    const double x = y1 != y0 ? x0 + (by - y0) / (y1 - y0) * (x1 - x0) : x0;
    if (r.minX <= x && x <= r.maxX) {
      px = x;
      py = by;
      return true;
    }
  }
  return false;
}

}  // namespace

int ClipOutside(double& x0, double& y0, double& x1, double& y1, int c0, int c1, const ClipRect& rect) {
  if ((c0 & c1) != 0) return -1;
  if (c0 != 0 && !MoveOntoBorder(x0, y0, c0, x0, y0, x1, y1, rect)) return -1;
  if (c1 != 0 && !MoveOntoBorder(x1, y1, c1, x0, y0, x1, y1, rect)) return -1;
  return 1;
}

}  // namespace clip_segment
}  // namespace gl
