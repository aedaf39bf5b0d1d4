#pragma once
// Line drawer interfaces.

#include "gl/Buffer2D.h"

namespace gl {

template <typename Coord, typename Color>
class ILineDrawer {
 public:
  // Adds the segment (x0, y0)-(x1, y1) in colour to the drawer's surface. The drawer may not
  // clip: callers keep the segment's footprint inside the surface.
  virtual void DrawLine(const Color& colour, Coord x0, Coord y0, Coord x1, Coord y1) = 0;
  virtual ~ILineDrawer() = default;
};

template <typename Coord, typename Color>
class IBufferLineDrawer : public ILineDrawer<Coord, Color> {
 public:
  // Makes target the buffer drawn into; a null target leaves the current one in place.
  virtual void SetTarget(Buffer2D<Color>* target) = 0;
};

}  // namespace gl
