#pragma once
// TEXT: the byte list itself, drawn as a grid of hexadecimal cells on every paint.

#include <cstdint>
#include <vector>

#include "render/HexText.h"
#include "render/Rendition.h"

namespace render {

class HexRendition final : public IRendition {
 public:
  explicit HexRendition(const GlyphSet* glyphs) : glyphs_(glyphs) {}

  model::DataKind Kind() const override { return model::DataKind::Text; }
  // Nothing to convert: the grid works on the byte list at paint time.
  PrepareResult Prepare(const std::vector<uint8_t>& bytes, const model::IDataSetting& setting) override;
  DrawInputs ResolveDraw(const model::IDataSetting& setting) const override;
  // The grid of the current record's byte count (as resolved for it).
  bool DrawResolved(OffscreenImage& canvas, const DrawInputs& inputs, const std::vector<uint8_t>& bytes,
                    const PixelRect& client, const PixelRect& repaint) override;
  void AttachGlyphs(const GlyphSet* glyphs) override { glyphs_ = glyphs; }
  bool UsesGlyphs() const override { return true; }
  bool CanZoom() const override { return false; }
  // The bytes that changed, highlighted by their fade level.
  void ShowChanges(const ReadChanges* changes) override { changes_ = changes; }
  // The row drawn at the top of the canvas (the grid's scroll position in rows); 0 unless set.
  void SetFirstRow(uint64_t row) { firstRow_ = row; }
  uint64_t FirstRow() const { return firstRow_; }
  // The cell under (x, y) of the whole grid (row 0 at y = 0, whatever the first row drawn), as the
  // last Draw counted its cells.
  PointInfo Describe(const std::vector<uint8_t>& bytes, double x, double y) const override;

 private:
  const GlyphSet* glyphs_;
  uint64_t cells_ = 0;  // cells the last Draw showed
  uint64_t firstRow_ = 0;
  const ReadChanges* changes_ = nullptr;
};

}  // namespace render
