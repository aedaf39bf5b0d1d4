#pragma once
// Clipping of a segment to an axis-aligned rectangle (borders count as inside).

namespace gl {

struct ClipRect {
  double minX = 0.0;
  double minY = 0.0;
  double maxX = 0.0;
  double maxY = 0.0;

  // Rectangle spanned by two corners given in any order.
  void Set(double x0, double y0, double x1, double y1) {
    minX = x0 < x1 ? x0 : x1;
    maxX = x0 < x1 ? x1 : x0;
    minY = y0 < y1 ? y0 : y1;
    maxY = y0 < y1 ? y1 : y0;
  }
};

// Returns 0 when both ends lie inside (nothing changed), 1 when one or both ends were moved onto
// the border, -1 when nothing of the segment lies inside (the ends may be partly changed). A NaN
// coordinate fails every comparison and counts as inside.
int ClipSegment(double& x0, double& y0, double& x1, double& y1, const ClipRect& rect);

}  // namespace gl
