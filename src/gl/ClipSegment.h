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

namespace clip_segment {

enum : int { kLeft = 2, kRight = 4, kTop = 8, kBottom = 16 };

// NaN fails every comparison and so gets no bit.
inline int Outcode(double x, double y, const ClipRect& r) {
  int code = 0;
  if (r.minX > x) code |= kLeft;
  if (x > r.maxX) code |= kRight;
  if (r.minY > y) code |= kTop;
  if (y > r.maxY) code |= kBottom;
  return code;
}

// ClipSegment for a segment with an end outside: c0, c1 are the ends' outcodes, not both 0.
int ClipOutside(double& x0, double& y0, double& x1, double& y1, int c0, int c1, const ClipRect& rect);

}  // namespace clip_segment

// Returns 0 when both ends lie inside (nothing changed), 1 when one or both ends were moved onto
// the border, -1 when nothing of the segment lies inside (the ends may be partly changed). A NaN
// coordinate fails every comparison and counts as inside. The test of both ends is inline: most
// segments of a graph lie inside.
inline int ClipSegment(double& x0, double& y0, double& x1, double& y1, const ClipRect& rect) {
  const int c0 = clip_segment::Outcode(x0, y0, rect);
  const int c1 = clip_segment::Outcode(x1, y1, rect);
  if (c0 == 0 && c1 == 0) return 0;
  return clip_segment::ClipOutside(x0, y0, x1, y1, c0, c1, rect);
}

}  // namespace gl
