/*
 * Turns the bytes of a read into a list of doubles, draws them as a graph and finds the sample
 * under a point. Each completed conversion raises a counter, and drawing compares it, along with
 * the rest of what the last picture was made from, to skip unchanged paints. A successful draw
 * also stores the layout that point lookups depend on, so these answer nothing before it.
 */
#include "render/GraphRendition.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "model/Vocabulary.h"
#include "render/OffscreenImage.h"
#include "render/ReadFrame.h"

namespace render {

PrepareResult GraphRendition::Prepare(const std::vector<uint8_t>& bytes, const model::IDataSetting& setting) {
  if (bytes.empty()) return {};
  // The cast is unchecked: the caller must pass a 1D setting.
  const auto& s = static_cast<const model::DataSetting1D&>(setting);
  const int32_t size = model::ElementTypeSize(s.elementType);
  if (size <= 0) return {PrepareResult::Status::Unusable, model::SettingField::ElementType};
  ConvertValues(values_, s, bytes.data(), bytes.size());
  // Complete means one value per whole element: 10 bytes of a 4-byte type give 2, and the odd 2
  // bytes are dropped.
  if (values_.size() != bytes.size() / static_cast<std::size_t>(size))
    return {PrepareResult::Status::OutOfMemory};
  elementType_ = s.elementType;
  elementSize_ = size;
  // Marks new values without comparing them, so even an identical read is drawn again.
  ++conversions_;
  return {PrepareResult::Status::Ready};
}

uint64_t GraphRendition::MadeBytes(const model::IDataSetting& setting, uint64_t byteCount) const {
  const int32_t size = model::ElementTypeSize(static_cast<const model::DataSetting1D&>(setting).elementType);
  // Divides first to drop a partial element: 10 bytes of a 4-byte type make 2 values, 16 bytes.
  return size > 0 ? byteCount / static_cast<uint64_t>(size) * sizeof(double) : 0;
}

DrawInputs GraphRendition::ResolveDraw(const model::IDataSetting& setting) const {
  return model::Resolve(static_cast<const model::DataSetting1D&>(setting));
}

bool GraphRendition::DrawResolved(OffscreenImage& canvas, const DrawInputs& inputs,
                                  const std::vector<uint8_t>&, const PixelRect& client,
                                  const PixelRect& repaint) {
  const auto* resolved = std::get_if<model::Resolved1D>(&inputs);
  if (values_.empty() || resolved == nullptr) return false;
  const model::Resolved1D& r = *resolved;
  Drawn picture{client,
                r.samples,
                r.viewAuto,
                r.viewAutoMode,
                std::bit_cast<uint64_t>(r.viewMin),
                std::bit_cast<uint64_t>(r.viewMax),
                conversions_,
                canvas.Bits(),
                canvas.Width(),
                canvas.Height(),
                changes_};
  if (drawn_ && picture == picture_) return true;
  (void)repaint;  // drawn whole: every repaint rectangle shows the same picture
  const std::vector<double>* previous =
      changes_ != nullptr && !changes_->previousValues.empty() ? &changes_->previousValues : nullptr;
  if (!PlotGraphOver(canvas, values_, previous, r, client, client)) {
    // Forces the next paint to draw again, and Describe to answer nothing until one succeeds.
    drawn_ = false;
    return false;
  }
  picture_ = picture;
  drawn_ = true;
  client_ = client;
  n_ = r.samples;
  samples_ = std::min<std::size_t>(r.samples, values_.size());
  return true;
}

PointInfo GraphRendition::Describe(const std::vector<uint8_t>& bytes, double x, double y) const {
  PointInfo info;
  // A NaN would slip through the comparisons below, and zero samples would wrap samples_ - 1.
  if (!drawn_ || samples_ == 0 || !std::isfinite(x) || !std::isfinite(y)) return info;
  const double left = static_cast<double>(static_cast<int64_t>(client_.left) + kPlotMarginLeft);
  const double right = static_cast<double>(static_cast<int64_t>(client_.right) - kPlotMarginRight);
  if (!(left < right) || x < left || x > right || y < client_.top || y >= client_.bottom) return info;
  // Sample i lies at left + i * (right - left) / N: the nearest one to x.
  const double at = std::floor((x - left) * static_cast<double>(n_) / (right - left) + 0.5);
  // With left 50, right 250 and N 100, samples lie 2 apart: x 57 gives 4, while x 250 gives 100
  // and is clamped to 99.
  const auto i = static_cast<std::size_t>(std::clamp(at, 0.0, static_cast<double>(samples_ - 1)));
  info.what = PointInfo::What::Sample;
  info.index = static_cast<int64_t>(i);
  info.hasValue = true;
  info.value = values_[i];
  const std::size_t size = static_cast<std::size_t>(elementSize_);
  info.byteOffset = static_cast<uint64_t>(i) * size;
  // The value is reported even when the bytes no longer reach this element; only the raw copy is
  // left out.
  if (size <= info.raw.size() && (i + 1) * size <= bytes.size()) {
    info.byteCount = static_cast<uint32_t>(size);
    std::memcpy(info.raw.data(), bytes.data() + i * size, size);
  }
  return info;
}

}  // namespace render
