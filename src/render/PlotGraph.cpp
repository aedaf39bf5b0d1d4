// 1D graph: frame, zero line and polyline of the value list, drawn with the anti-aliased line
// drawer into the offscreen image.

#include "render/PlotGraph.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>

#include "base/WorkerPool.h"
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

ValueBounds FiniteAutoRange(const std::vector<double>& values, std::size_t samples) {
  const std::size_t n = std::min(samples, values.size());
  double lo = std::numeric_limits<double>::infinity();
  double hi = -std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < n; ++i) {
    const double v = values[i];
    if (!std::isfinite(v)) continue;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  if (lo > hi) return {};
  return {lo, hi};
}

ValueBounds AutoRange(const std::vector<double>& values, std::size_t samples,
                      const model::Resolved1D& setting) {
  return setting.viewAutoMode == 1 ? FiniteAutoRange(values, samples) : AutoRange(values, samples);
}

namespace {

using Drawer =
    gl::LineDrawer_Nelson<double, gl::Pixel4, gl::AdditiveColorBlender<gl::Pixel4, double>, 513, 128>;

constexpr gl::Pixel4 kBackground = gl::Pixel4::FromBytes(0, 0, 0, 255);
constexpr gl::Pixel4 kLineColour(gl::fixed8(0.9), gl::fixed8(0.9), gl::fixed8(0.9), gl::fixed8::FromRaw(255));
// The previous read's curve: a dim blue, so that the current one stays in front.
constexpr gl::Pixel4 kPreviousColour(gl::fixed8(0.25), gl::fixed8(0.35), gl::fixed8(0.6),
                                     gl::fixed8::FromRaw(255));

// One line, cut to the clip rectangle, in the line colour.
template <typename Lines>
void ClippedLine(Lines& lines, const gl::ClipRect& clip, double x0, double y0, double x1, double y1) {
  if (!(std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1))) return;
  if (gl::ClipSegment(x0, y0, x1, y1, clip) >= 0) lines.Draw(kLineColour, x0, y0, x1, y1);
}

// The lowest and highest finite value of v[begin, end) (begin < end): one tight pass, a second
// one only where the first met a NaN first or an infinity. lo > hi when none is finite. Out of
// line, so that its bounds stay in registers whatever the drawing around its caller needs.
[[gnu::noinline]] ValueBounds ColumnBounds(const double* v, std::size_t begin, std::size_t end) {
  double lo = v[begin], hi = v[begin];
  for (std::size_t i = begin + 1; i < end; ++i) {
    lo = v[i] < lo ? v[i] : lo;  // a NaN never replaces a bound
    hi = v[i] > hi ? v[i] : hi;
  }
  if (!std::isfinite(lo) || !std::isfinite(hi)) {  // a NaN first, or infinities: finite ones only
    lo = INFINITY;
    hi = -INFINITY;
    for (std::size_t i = begin; i < end; ++i) {
      if (!std::isfinite(v[i])) continue;
      lo = std::min(lo, v[i]);
      hi = std::max(hi, v[i]);
    }
  }
  return {lo, hi};
}

// The envelope of the samples: pixel column c (x in [c, c + 1)) gets a vertical span at its
// centre from the lowest to the highest finite sample whose x lies in it, and a segment from the
// last sample of the column before to its first one, so that the columns join. One pass over the
// samples (a tight minimum and maximum per column), two lines per column.
template <typename Lines>
void DrawEnvelope(Lines& lines, const std::vector<double>& values, std::size_t samples,
                  const LinearMapResult& xs, const LinearMapResult& ys, double left, double right,
                  const gl::ClipRect& clip) {
  const auto sampleX = [&](std::size_t i) { return xs.offset + xs.scale * static_cast<double>(i); };
  const double* v = values.data();
  const double first = std::floor(std::min(left, right));
  const double last = std::floor(sampleX(samples - 1));
  double prevX = 0.0, prevY = 0.0;
  bool joined = false;  // prevX, prevY hold the last sample of the column before
  std::size_t begin = 0;
  for (double column = first; column <= last && begin < samples; column += 1.0) {
    // The samples whose x lies before column + 1: first guess from the map, then exact.
    const double edge = column + 1.0;
    double guess = std::ceil((edge - xs.offset) / xs.scale);
    guess = std::clamp(guess, static_cast<double>(begin), static_cast<double>(samples));
    auto end = static_cast<std::size_t>(guess);
    while (end > begin && sampleX(end - 1) >= edge) --end;
    while (end < samples && sampleX(end) < edge) ++end;
    if (end == begin) continue;
    const auto [lo, hi] = ColumnBounds(v, begin, end);
    const double x = column + 0.5;
    const double entry = ys.offset + ys.scale * v[begin];
    if (joined) ClippedLine(lines, clip, prevX, prevY, x, entry);
    if (lo <= hi) ClippedLine(lines, clip, x, ys.offset + ys.scale * lo, x, ys.offset + ys.scale * hi);
    prevX = x;
    prevY = ys.offset + ys.scale * v[end - 1];
    joined = std::isfinite(prevY);
    begin = end;
  }
}

}  // namespace

namespace {

// Polylines from this many segments on, or on images of this many pixels (the background fill
// alone pays), on images of at least two bands' rows, are drawn in bands: below that, waking the
// helpers costs more than it saves.
constexpr std::size_t kBandedSegments = 2048;
constexpr int64_t kBandedPixels = int64_t{1} << 20;
constexpr int32_t kRowsPerBand = 64;
constexpr int kDefaultPlotThreads = 4;
std::atomic<int> plotThreads{0};

int PlotThreads() {
  const int threads = plotThreads.load(std::memory_order_relaxed);
  return std::min(threads > 0 ? threads : kDefaultPlotThreads, base::MostShareThreads());
}

}  // namespace

void SetPlotThreads(int threads) {
  plotThreads.store(threads < 0 ? 0 : threads, std::memory_order_relaxed);
}

bool UsesEnvelope(std::size_t samples, double plotWidth) {
  return plotWidth > 0.0 && static_cast<double>(samples) > 8.0 * plotWidth;
}

bool PlotGraph(OffscreenImage& image, const std::vector<double>& values, const model::DataSetting1D& setting,
               const PixelRect& client, const PixelRect& repaint) {
  if (values.empty()) return false;  // nothing to evaluate either
  return PlotGraph(image, values, model::Resolve(setting), client, repaint);
}

bool PlotGraph(OffscreenImage& image, const std::vector<double>& values, const model::Resolved1D& setting,
               const PixelRect& client, const PixelRect& repaint) {
  return PlotGraphOver(image, values, nullptr, setting, client, repaint);
}

bool PlotGraphOver(OffscreenImage& image, const std::vector<double>& values,
                   const std::vector<double>* previous, const model::Resolved1D& setting,
                   const PixelRect& client, const PixelRect& repaint) {
  if (values.empty()) return false;
  if (image.Width() <= 0 || image.Height() <= 0 || image.Bits() == nullptr) return false;

  // Sample count; never more than the value list holds (the count may have changed since the read).
  const uint32_t n = setting.samples;
  const std::size_t samples = std::min<std::size_t>(n, values.size());

  double lo = setting.viewMin, hi = setting.viewMax;
  if (setting.viewAuto) {
    const ValueBounds bounds = AutoRange(values, samples, setting);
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

  // Many more samples than pixel columns: the envelope of each column instead of one segment per
  // sample, so the cost follows the pixels, not the samples.
  const bool envelope = samples >= 2 && UsesEnvelope(samples, right - left);

  // The whole picture of the rows begin .. end - 1: background, frame, zero line, polyline.
  const auto drawRows = [&](int32_t begin, int32_t end) {
    gl::Buffer2D<gl::Pixel4>& buffer = image.Buffer();
    gl::Buffer2D<gl::Pixel4> rows(buffer.width, end - begin, buffer.pitch,
                                  static_cast<void*>(buffer.Row(begin)));
    gl::Fill(rows, image.Width(), end - begin, kBackground);
    Drawer drawer(&buffer);
    LineFootprint<Drawer> lines(drawer, image.Width(), image.Height());
    if (begin != 0 || end != image.Height()) lines.SetRows(begin, end);

    lines.Draw(kLineColour, left, top, right, top);
    lines.Draw(kLineColour, left, bottom, right, bottom);
    lines.Draw(kLineColour, left, top, left, bottom);
    lines.Draw(kLineColour, right, top, right, bottom);

    const double zeroRow = ys.offset;
    if (top <= zeroRow && zeroRow <= bottom) {
      lines.Draw(kLineColour, xs.offset, zeroRow, xs.offset + static_cast<double>(n) * xs.scale, zeroRow);
    }

    if (envelope) {
      DrawEnvelope(lines, values, samples, xs, ys, left, right, clip);
      return;
    }

    // Polyline. A sample whose point is not finite (NaN, infinity, or an infinite range) breaks
    // the line: both segments touching it are left out. A segment lying well above or below the
    // band (its footprint reaches 3 rows beyond its ends; clipping keeps its rows) is skipped.
    // The maps and the values in locals: the drawing's stores could alias them for the compiler.
    const double reachBegin = static_cast<double>(begin) - 8.0, reachEnd = static_cast<double>(end) + 8.0;
    const double xOffset = xs.offset, xScale = xs.scale, yOffset = ys.offset, yScale = ys.scale;
    const auto polyline = [&](const double* const v, std::size_t samples, const gl::Pixel4& colour) {
      if (samples >= 2) {
        double py = yOffset + yScale * v[0];
        for (std::size_t i = 1; i < samples; ++i) {
          const double qy = yOffset + yScale * v[i];
          if ((py < reachBegin && qy < reachBegin) || (py > reachEnd && qy > reachEnd)) {
            py = qy;
            continue;
          }
          const double px = i == 1 ? xOffset : xOffset + xScale * static_cast<double>(i - 1);
          const double qx = xOffset + xScale * static_cast<double>(i);
          if (std::isfinite(py) && std::isfinite(qy) && std::isfinite(px) && std::isfinite(qx)) {
            double x0 = px, y0 = py, x1 = qx, y1 = qy;
            if (gl::ClipSegment(x0, y0, x1, y1, clip) >= 0) lines.Draw(colour, x0, y0, x1, y1);
          }
          py = qy;
        }
      }
    };
    // The read before, faintly behind, under the current read's mapping.
    if (previous != nullptr)
      polyline(previous->data(), std::min<std::size_t>(n, previous->size()), kPreviousColour);
    polyline(values.data(), samples, kLineColour);
  };

  // A long polyline or a large image: bands of rows side by side, each drawing every line in
  // the same order into its own rows only, which gives the bytes of one drawing.
  const int32_t height = image.Height();
  const bool large = samples >= kBandedSegments || int64_t{image.Width()} * height >= kBandedPixels;
  int bands = 1;
  if (!envelope && large && height >= 2 * kRowsPerBand) {
    bands = std::min(PlotThreads(), height / kRowsPerBand);
  }
  if (bands <= 1) {
    drawRows(0, height);
    return true;
  }
  auto band = [&](int share, int shares) {
    drawRows(static_cast<int32_t>(int64_t{height} * share / shares),
             static_cast<int32_t>(int64_t{height} * (share + 1) / shares));
  };
  base::RunShares(band, bands, bands);
  return true;
}

}  // namespace render
