// 1D graph: frame, zero line and polyline of the value list, drawn with the anti-aliased line
// drawer into the offscreen image.

#include "render/PlotGraph.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "gl/ClipSegment.h"
#include "gl/Color.h"
#include "gl/Fill.h"
#include "gl/LineDrawer_Nelson.h"
#include "model/ResolvedSettings.h"
#include "render/LineFootprint.h"
#include "render/OffscreenImage.h"

namespace render {

LinearMapResult LinearMap(double a0, double b0, double a1, double b1) {
  if (a0 == a1 || (a0 == b0 && a1 == b1)) return {};
  const double scale = (b1 - b0) / (a1 - a0);
  return {scale, b0 - a0 * scale};
}

ValueBounds AutoRange(const std::vector<double>& values, std::size_t samples) {
  if (values.empty()) return {};
  ValueBounds bounds{values[0], values[0]};
  const std::size_t n = std::min(samples, values.size());
  for (std::size_t i = 1; i < n; ++i) {
    const double v = values[i];
    if (v < bounds.lo) bounds.lo = v;
    if (v > bounds.hi) bounds.hi = v;
  }
  return bounds;
}

namespace {

using Drawer = gl::LineDrawer_Nelson<double, gl::Pixel4, gl::AdditiveColorBlender<gl::Pixel4, double>, 513, 128>;

constexpr gl::Pixel4 kBackground = gl::Pixel4::FromBytes(0, 0, 0, 255);
constexpr gl::Pixel4 kLineColour(gl::fixed8(0.9), gl::fixed8(0.9), gl::fixed8(0.9), gl::fixed8::FromRaw(255));

}  // namespace

bool PlotGraph(OffscreenImage& image, const std::vector<double>& values, const model::DataSetting1D& setting,
               const PixelRect& client, const PixelRect& repaint) {
  if (values.empty()) return false;  // nothing to evaluate either
  return PlotGraph(image, values, model::Resolve(setting), client, repaint);
}

bool PlotGraph(OffscreenImage& image, const std::vector<double>& values, const model::Resolved1D& setting,
               const PixelRect& client, const PixelRect& repaint) {
  if (values.empty()) return false;
  if (image.Width() <= 0 || image.Height() <= 0 || image.Bits() == nullptr) return false;

  // Sample count; never more than the value list holds (the count may have changed since the read).
  const uint32_t n = setting.samples;
  const std::size_t samples = std::min<std::size_t>(n, values.size());

  double lo = setting.viewMin, hi = setting.viewMax;
  if (setting.viewAuto) {
    const ValueBounds bounds = AutoRange(values, samples);
    lo = bounds.lo;
    hi = bounds.hi;
  }
  // An empty range (a constant series, or view min = view max) would map every value onto the
  // row equal to it: show [lo - 1, hi + 1] instead, a constant then runs across the middle.
  if (lo == hi) {
    lo -= 1.0;
    hi += 1.0;
  }

  // Plot rectangle in 64 bits: a client rectangle near the int32 limits must not overflow.
  const double left = static_cast<double>(static_cast<int64_t>(client.left) + kPlotMarginLeft);
  const double top = static_cast<double>(static_cast<int64_t>(client.top) + kPlotMarginTop);
  const double right = static_cast<double>(static_cast<int64_t>(client.right) - kPlotMarginRight);
  const double bottom = static_cast<double>(static_cast<int64_t>(client.bottom) - kPlotMarginBottom);
  if (bottom < kPlotMinimumClientHeight - kPlotMarginBottom) return false;

  const LinearMapResult xs = LinearMap(0.0, left, static_cast<double>(n), right);
  const LinearMapResult ys = LinearMap(lo, bottom, hi, top);

  // Clip rectangle of the data: plot rectangle and repaint rectangle (an empty repaint adds nothing).
  gl::ClipRect clip;
  double cx0 = std::min(left, right), cy0 = std::min(top, bottom);
  double cx1 = std::max(left, right), cy1 = std::max(top, bottom);
  if (repaint.right > repaint.left && repaint.bottom > repaint.top) {  // Width() could overflow
    cx0 = std::min(cx0, static_cast<double>(repaint.left));
    cy0 = std::min(cy0, static_cast<double>(repaint.top));
    cx1 = std::max(cx1, static_cast<double>(repaint.right));
    cy1 = std::max(cy1, static_cast<double>(repaint.bottom));
  }
  clip.Set(cx0, cy0, cx1, cy1);

  gl::Fill(image.Buffer(), image.Width(), image.Height(), kBackground);
  Drawer drawer(&image.Buffer());
  LineFootprint<Drawer> lines(drawer, image.Width(), image.Height());

  lines.Draw(kLineColour, left, top, right, top);
  lines.Draw(kLineColour, left, bottom, right, bottom);
  lines.Draw(kLineColour, left, top, left, bottom);
  lines.Draw(kLineColour, right, top, right, bottom);

  const double zeroRow = ys.offset;
  if (top <= zeroRow && zeroRow <= bottom) {
    lines.Draw(kLineColour, xs.offset, zeroRow, xs.offset + static_cast<double>(n) * xs.scale, zeroRow);
  }

  // Polyline. A sample whose point is not finite (NaN, infinity, or an infinite range) breaks
  // the line: both segments touching it are left out.
  if (samples >= 2) {
    double px = xs.offset;
    double py = ys.offset + ys.scale * values[0];
    for (std::size_t i = 1; i < samples; ++i) {
      const double qx = xs.offset + xs.scale * static_cast<double>(i);
      const double qy = ys.offset + ys.scale * values[i];
      if (std::isfinite(py) && std::isfinite(qy) && std::isfinite(px) && std::isfinite(qx)) {
        double x0 = px, y0 = py, x1 = qx, y1 = qy;
        if (gl::ClipSegment(x0, y0, x1, y1, clip) >= 0) lines.Draw(kLineColour, x0, y0, x1, y1);
      }
      px = qx;
      py = qy;
    }
  }
  return true;
}

}  // namespace render
