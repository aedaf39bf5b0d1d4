#pragma once
// 1D: conversion of raw elements into the value list, and the line graph drawn from it.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace model {
class DataSetting1D;
struct Resolved1D;
}  // namespace model

namespace render {

class OffscreenImage;

// Client-area rectangle; right and bottom are exclusive, as a window's client rectangle is.
struct PixelRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  // In 64 bits: the difference of two extreme coordinates does not fit 32 bits.
  int64_t Width() const { return static_cast<int64_t>(right) - left; }
  int64_t Height() const { return static_cast<int64_t>(bottom) - top; }
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The plot rectangle is the client rectangle inset by these margins.
inline constexpr int32_t kPlotMarginLeft = 60;
inline constexpr int32_t kPlotMarginTop = 20;
inline constexpr int32_t kPlotMarginRight = 20;
inline constexpr int32_t kPlotMarginBottom = 60;
// The lowest client height that leaves room for a plot (its bottom edge at 2 or below).
inline constexpr int32_t kPlotMinimumClientHeight = kPlotMarginBottom + 2;

// Fills values from bytes[0, count) under the setting's element type: floor(count / size)
// elements, little-endian. An element type with no converter leaves values unchanged.
void ConvertValues(std::vector<double>& values, const model::DataSetting1D& setting, const uint8_t* bytes,
                   std::size_t count);

struct LinearMapResult {
  double scale = 1.0;
  double offset = 0.0;
};
// The map taking a0 to b0 and a1 to b1 (identity when a0 == a1, or a0 == b0 and a1 == b1).
LinearMapResult LinearMap(double a0, double b0, double a1, double b1);

// The automatic value range of a graph: the smallest and largest of values[0, samples), starting
// from values[0] and compared with < and > (a NaN never replaces a bound). Only values[0] counts
// when samples is 0 or 1; {0, 0} for an empty list.
struct ValueBounds {
  double lo = 0.0;
  double hi = 0.0;
};
ValueBounds AutoRange(const std::vector<double>& values, std::size_t samples);
// The automatic range from the finite values of values[0, samples) only (NaN and infinities
// ignored, so that one of them cannot spread the range); {0, 0} when none is finite.
ValueBounds FiniteAutoRange(const std::vector<double>& values, std::size_t samples);
// The automatic range of a resolved record: AutoRange, or FiniteAutoRange under its finite mode.
ValueBounds AutoRange(const std::vector<double>& values, std::size_t samples,
                      const model::Resolved1D& setting);

// Whether a graph of this many samples on a plot this wide (right - left, in pixels) is drawn as
// the envelope of each pixel column rather than one segment per sample: above 8 samples a pixel.
bool UsesEnvelope(std::size_t samples, double plotWidth);

// Draws frame, zero line and polyline of values into image for a client rectangle and the
// repaint rectangle of the current paint. Above 8 samples a pixel column the polyline is the
// envelope of each column (a vertical span from its lowest to its highest sample, joined to the
// columns beside it); up to that it is one segment per pair of samples. Returns true when it
// drew (the caller then copies the repaint rectangle to the window), false when nothing was
// drawn (empty value list, client too low). Never touches a pixel outside the image.
bool PlotGraph(OffscreenImage& image, const std::vector<double>& values, const model::DataSetting1D& setting,
               const PixelRect& client, const PixelRect& repaint);
// A polyline of 2,048 segments and more, or one on an image of 2^20 pixels or more (not the
// envelope), on an image of 128 rows or more is drawn in bands of rows side by side on up to
// threads threads, the caller's among them (0, the default: 4, at most the processor's hardware
// threads; 1: the caller alone). The bands give the same bytes as one drawing.
void SetPlotThreads(int threads);

// The same plot under a record resolved by the caller (count and range evaluated for this paint).
bool PlotGraph(OffscreenImage& image, const std::vector<double>& values, const model::Resolved1D& setting,
               const PixelRect& client, const PixelRect& repaint);

// The same plot with a previous read's values drawn faintly behind the current ones, under the
// current values' range (not in the envelope of a graph of more than 8 samples a column).
bool PlotGraphOver(OffscreenImage& image, const std::vector<double>& values,
                   const std::vector<double>* previous, const model::Resolved1D& setting,
                   const PixelRect& client, const PixelRect& repaint);

}  // namespace render
