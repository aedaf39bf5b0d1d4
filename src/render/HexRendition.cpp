#include "render/HexRendition.h"

#include <algorithm>
#include <cmath>

#include "gl/Fill.h"
#include "render/OffscreenImage.h"
#include "render/ReadFrame.h"

namespace render {

PrepareResult HexRendition::Prepare(const std::vector<uint8_t>& bytes, const model::IDataSetting&) {
  if (bytes.empty()) return {};
  return {PrepareResult::Status::Ready};
}

DrawInputs HexRendition::ResolveDraw(const model::IDataSetting& setting) const {
  return model::Resolve(static_cast<const model::DataSettingTEXT&>(setting));
}

bool HexRendition::DrawResolved(OffscreenImage& canvas, const DrawInputs& inputs,
                                const std::vector<uint8_t>& bytes, const PixelRect& client,
                                const PixelRect&) {
  const auto* resolved = std::get_if<model::ResolvedText>(&inputs);
  if (glyphs_ == nullptr || bytes.empty() || resolved == nullptr) return false;
  const model::ResolvedText& r = *resolved;
  if (r.cells == 0) return false;
  // The canvas is shared with the graph, and the grid clears only its own strip: the rest of the
  // client area is cleared too, so no earlier picture shows beside or below the grid.
  if (canvas.Bits() != nullptr && client.right > 0 && client.bottom > 0)
    gl::Fill(canvas.Buffer(), std::min(client.right, canvas.Width()),
             std::min(client.bottom, canvas.Height()), gl::Pixel4::FromBytes(0, 0, 0, 255));
  if (!DrawHexText(canvas, *glyphs_, bytes, r, firstRow_)) return false;
  cells_ = std::min<uint64_t>(r.cells, bytes.size());
  if (changes_ != nullptr)
    HighlightHexCells(canvas, *glyphs_, bytes, cells_, changes_->fade.Levels(), firstRow_);
  return true;
}

PointInfo HexRendition::Describe(const std::vector<uint8_t>& bytes, double x, double y) const {
  PointInfo info;
  if (!(x >= 0.0 && y >= 0.0) || !std::isfinite(x) || !std::isfinite(y)) return info;
  const double column = std::floor(x / kHexCell);
  const double row = std::floor(y / kHexCell);
  if (column >= kHexPerRow) return info;
  const double index = row * kHexPerRow + column;
  if (index >= static_cast<double>(std::min<uint64_t>(cells_, bytes.size()))) return info;
  const auto i = static_cast<std::size_t>(index);
  info.what = PointInfo::What::Byte;
  info.index = static_cast<int64_t>(i);
  info.x = static_cast<int32_t>(column);
  info.y = static_cast<int32_t>(row);
  info.byteOffset = i;
  info.byteCount = 1;
  info.raw[0] = bytes[i];
  info.hasValue = true;
  info.value = bytes[i];
  return info;
}

}  // namespace render
