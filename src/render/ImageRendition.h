#pragma once
// 2D: the bytes decoded into the rendition's own image once per read; the view shows that image
// zoomed and scrolled. The image is separate from the canvas of the graph and the grid.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "model/ResolvedSettings.h"
#include "render/DataRange.h"
#include "render/OffscreenImage.h"
#include "render/Rendition.h"

namespace render {

class ImageRendition final : public IRendition {
 public:
  ImageRendition();
  ~ImageRendition() override;

  model::DataKind Kind() const override { return model::DataKind::TwoD; }
  // Decodes the bytes; input that does not fit leaves the image and its recorded size as they were.
  PrepareResult Prepare(const std::vector<uint8_t>& bytes, const model::IDataSetting& setting) override;
  // Draws nothing: the view shows DecodedImage() through its zoom and scroll positions.
  DrawInputs ResolveDraw(const model::IDataSetting& /*setting*/) const override { return {}; }
  bool DrawResolved(OffscreenImage& canvas, const DrawInputs& inputs, const std::vector<uint8_t>& bytes,
                    const PixelRect& client, const PixelRect& repaint) override;
  // The image: 4 bytes for each pixel of the resolved size.
  uint64_t MadeBytes(const model::IDataSetting& setting, uint64_t byteCount) const override;
  bool CanZoom() const override { return true; }
  // Nothing until the first decoding.
  const OffscreenImage* DecodedImage() const override;
  // Image pixel (floor x, floor y) of the last decoding: its bytes in the block, its value (for
  // scalar formats and "1") and the colour shown.
  PointInfo Describe(const std::vector<uint8_t>& bytes, double x, double y) const override;

  // Tints the changed pixels of the decoded image (a mask of its layout) with the highlight colour,
  // strength of 256 parts.
  void MarkChanges(const class ChangeMask& mask, int strength);

  // The record of the last decoding, resolved (valid once DecodedImage() is not null).
  const model::Resolved2D& Layout() const { return last_; }
  // The grey range the last decoding took from the data; none when it took the record's own.
  const std::optional<DataRange>& UsedRange() const { return usedRange_; }

 private:
  std::unique_ptr<OffscreenImage> image_;
  bool decoded_ = false;
  model::Resolved2D last_;  // the record of the last decoding
  std::optional<DataRange> usedRange_;
  std::vector<uint32_t> bins_;  // the percentile histogram, kept from read to read
};

}  // namespace render
