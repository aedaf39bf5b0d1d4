#pragma once
// 1D: the bytes converted into the value list once per read, the graph drawn on every paint.

#include <cstdint>
#include <vector>

#include "render/Rendition.h"

namespace render {

class GraphRendition final : public IRendition {
 public:
  model::DataKind Kind() const override { return model::DataKind::OneD; }
  // Converts the bytes under the record's element type; an unknown type keeps the values.
  PrepareResult Prepare(const std::vector<uint8_t>& bytes, const model::IDataSetting& setting) override;
  // Frame, zero line and polyline of the values under the current record's count and range (as
  // resolved for it). The picture is drawn for the whole client area (as a full repaint
  // draws it) and only when something it shows changed: new values, another client area, count
  // or range, or another canvas; otherwise the canvas still holds it and nothing is drawn.
  DrawInputs ResolveDraw(const model::IDataSetting& setting) const override;
  bool DrawResolved(OffscreenImage& canvas, const DrawInputs& inputs, const std::vector<uint8_t>& bytes,
                    const PixelRect& client, const PixelRect& repaint) override;
  // The values: 8 bytes for each whole element of the bytes.
  uint64_t MadeBytes(const model::IDataSetting& setting, uint64_t byteCount) const override;
  bool CanZoom() const override { return false; }
  // The previous read's values drawn faintly behind the current ones.
  void ShowChanges(const ReadChanges* changes) override { changes_ = changes; }
  // The sample nearest to column x of the plot as the last Draw laid it out (anywhere between
  // the plot's left and right edges).
  PointInfo Describe(const std::vector<uint8_t>& bytes, double x, double y) const override;

  // Values of the last conversion; they stay when a conversion cannot be done.
  const std::vector<double>& Values() const { return values_; }

 private:
  std::vector<double> values_;
  int32_t elementType_ = 0;  // of the last conversion
  int32_t elementSize_ = 0;
  // What the picture on the canvas was drawn from; a Draw with the same draws nothing again.
  struct Drawn {
    PixelRect client;
    uint32_t samples = 0;
    bool viewAuto = true;
    int32_t viewAutoMode = 0;
    uint64_t viewMin = 0, viewMax = 0;  // the bits, so that a NaN compares equal to itself
    uint64_t values = 0;                // conversion count
    const void* canvas = nullptr;
    int32_t canvasWidth = 0, canvasHeight = 0;
    const void* changes = nullptr;
    friend bool operator==(const Drawn&, const Drawn&) = default;
  };
  Drawn picture_;
  const ReadChanges* changes_ = nullptr;
  uint64_t conversions_ = 0;
  // Layout of the last Draw.
  bool drawn_ = false;
  PixelRect client_;
  uint32_t n_ = 0;           // N of that paint
  std::size_t samples_ = 0;  // samples drawn: min(N, values)
};

}  // namespace render
