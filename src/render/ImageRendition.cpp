#include "render/ImageRendition.h"

#include <cmath>
#include <cstring>
#include <new>
#include <optional>

#include "model/ElementCodec.h"
#include "model/FormatTable.h"
#include "model/Vocabulary.h"
#include "render/ChangeMask.h"
#include "render/DecodeImage.h"

namespace render {

namespace {

// The number a grey pixel holds; 0 for the other formats.
double ScalarValue(int32_t format, const uint8_t* p) {
  const std::optional<model::ElementType> element = model::ScalarElementType(format);
  return element ? model::ElementAsDouble(*element, p) : 0.0;
}

}  // namespace

ImageRendition::ImageRendition() : image_(std::make_unique<OffscreenImage>(0, 0)) {}

ImageRendition::~ImageRendition() = default;

PrepareResult ImageRendition::Prepare(const std::vector<uint8_t>& bytes, const model::IDataSetting& setting) {
  if (bytes.empty()) return {};
  const model::Resolved2D r = model::Resolve(static_cast<const model::DataSetting2D&>(setting));
  if (r.drawFault != model::SettingField::None) return {PrepareResult::Status::Unusable, r.drawFault};
  if (r.blockBytes != bytes.size()) return {PrepareResult::Status::Unusable, model::SettingField::None};
  // A range from the data is found here, on the reader's thread, from the bytes being decoded.
  const std::optional<DataRange> range = FindDataRange(r, bytes.data(), bytes.size(), bins_);
  const bool decoded = range ? DecodeImage(*image_, bytes.data(), bytes.size(), r, ConversionRange(*range))
                             : DecodeImage(*image_, bytes.data(), bytes.size(), r);
  if (!decoded) return {PrepareResult::Status::OutOfMemory};
  decoded_ = true;
  last_ = r;
  usedRange_ = range;
  return {PrepareResult::Status::Ready};
}

uint64_t ImageRendition::MadeBytes(const model::IDataSetting& setting, uint64_t /*byteCount*/) const {
  const model::Resolved2D r = model::Resolve(static_cast<const model::DataSetting2D&>(setting));
  // Widened before multiplying: 70000 x 70000 pixels alone exceed 32 bits.
  return r.drawFault == model::SettingField::None ? uint64_t(r.w) * uint64_t(r.h) * 4 : 0;
}

bool ImageRendition::DrawResolved(OffscreenImage&, const DrawInputs&, const std::vector<uint8_t>&,
                                  const PixelRect&, const PixelRect&) {
  return false;
}

void ImageRendition::MarkChanges(const ChangeMask& mask, int strength) {
  if (decoded_) MarkChangedPixels(*image_, mask, strength);
}

const OffscreenImage* ImageRendition::DecodedImage() const {
  return decoded_ ? image_.get() : nullptr;
}

PointInfo ImageRendition::Describe(const std::vector<uint8_t>& bytes, double x, double y) const {
  PointInfo info;
  // The comparisons are negated so that NaN is turned away too. With x and y known to be
  // non-negative, the casts below round down.
  if (!decoded_ || !(x >= 0.0 && y >= 0.0) || !(x < last_.w && y < last_.h)) return info;
  const auto px = static_cast<int32_t>(x);
  const auto py = static_cast<int32_t>(y);
  info.what = PointInfo::What::Pixel;
  info.x = px;
  info.y = py;
  info.index = static_cast<int64_t>(py) * last_.w + px;
  std::memcpy(&info.shown, image_->Buffer().Row(py) + static_cast<std::size_t>(px) * 4, 4);

  // Line py starts lineStep * py bytes from the first line, which is the block's last line for
  // a negative stride.
  const bool bit1 = last_.colorFormat == static_cast<int32_t>(model::ColorFormat::Bit1);
  const int64_t absStride = last_.lineStep < 0 ? -last_.lineStep : last_.lineStep;
  const int64_t first = last_.lineStep > 0 ? 0 : absStride * (last_.h - 1);
  const int64_t inLine = bit1 ? px / 8 : static_cast<int64_t>(px) * last_.pixelStep;
  // With lineStep -16, h 4 and pixelStep 2, pixel (5, 1) lies at 48 - 16 + 10 = 42.
  const int64_t offset = first + last_.lineStep * py + inLine;
  const uint32_t count = bit1 ? 1u : static_cast<uint32_t>(last_.bytesPerPixel);
  // Set before the length check, so the position is reported even when the bytes and the value
  // cannot be.
  info.byteOffset = static_cast<uint64_t>(offset);
  // The bytes held now are those of the last decoding only when their length still matches it.
  if (bytes.size() != last_.blockBytes || count == 0 || count > info.raw.size()) return info;
  info.byteCount = count;
  std::memcpy(info.raw.data(), bytes.data() + offset, count);
  if (bit1) {
    // The leftmost pixel of a byte is its highest bit: px 10 is in byte 1 of the line, bit 5.
    info.bit = 7 - px % 8;
    info.hasValue = true;
    info.value = (info.raw[0] >> info.bit) & 1;
  } else if (last_.usesRange) {
    info.hasValue = true;
    info.value = ScalarValue(last_.colorFormat, info.raw.data());
  }
  return info;
}

}  // namespace render
