// 2D decoding: a typed view over the byte list, converted straight into the offscreen image.

#include "render/DecodeImage.h"

#include <cstdint>
#include <cstdlib>
#include <optional>

#include "gl/Buffer2D.h"
#include "gl/ConvertToColor4.h"
#include "gl/ValueRange.h"
#include "model/ElementCodec.h"
#include "model/FormatTable.h"
#include "model/ResolvedSettings.h"
#include "model/Vocabulary.h"
#include "render/OffscreenImage.h"

namespace render {

namespace {

template <typename T>
gl::Buffer2D<T> SourceView(int32_t w, int32_t h, int32_t pitch, const uint8_t* first) {
  return gl::Buffer2D<T>(w, h, pitch, static_cast<const void*>(first));
}

// A grey format: its pixels are numbers of the table's element type, read as that type's C++
// type (fixed per loop, so the row loops stay free of per-element branches).
template <model::ColorFormat F>
void ConvertGrey(gl::Buffer2D<gl::Pixel4>& dst, int32_t w, int32_t h, int32_t pitch, const uint8_t* first,
                 int32_t pixelStride, const gl::ValueRange& range) {
  // Taken from the format table while compiling, so a format without an element type stops the
  // build instead of being read as the wrong type.
  constexpr std::optional<model::ElementType> element = model::RowOf(F).element;
  static_assert(element.has_value(), "a grey format has an element type");
  using T = model::ElementValue<*element>;
  gl::ConvertToColor4(dst, SourceView<T>(w, h, pitch, first), pixelStride, w, h, range);
}

// T is the whole pixel here, not one channel, and no grey range is passed.
template <typename T>
void ConvertColour(gl::Buffer2D<gl::Pixel4>& dst, int32_t w, int32_t h, int32_t pitch, const uint8_t* first,
                   int32_t pixelStride) {
  gl::ConvertToColor4(dst, SourceView<T>(w, h, pitch, first), pixelStride, w, h);
}

}  // namespace

// Resolves the setting on every call; a caller that already holds the record saves that by using
// the next overload.
bool DecodeImage(OffscreenImage& image, const uint8_t* bytes, std::size_t count,
                 const model::DataSetting2D& setting) {
  return DecodeImage(image, bytes, count, model::Resolve(setting));
}

bool DecodeImage(OffscreenImage& image, const uint8_t* bytes, std::size_t count, const model::Resolved2D& r) {
  return DecodeImage(image, bytes, count, r, gl::ValueRange(r.minimum, r.maximum));
}

bool DecodeImage(OffscreenImage& image, const uint8_t* bytes, std::size_t count, const model::Resolved2D& r,
                 const gl::ValueRange& range) {
  // Every refusal, the failed allocation included, comes before the size is recorded, so false
  // leaves the old picture in place.
  if (r.drawFault != model::SettingField::None) return false;
  // The count must match exactly; a longer block is refused too. The address arithmetic below
  // relies on this.
  if (bytes == nullptr || r.blockBytes != count) return false;
  const int32_t w = r.w;
  const int32_t h = r.h;
  const int32_t pixelStride = r.pixelStep;
  const int64_t absStride = r.lineStep < 0 ? -r.lineStep : r.lineStep;
  const uint8_t* first =
      r.lineStep > 0 ? bytes : bytes + static_cast<std::size_t>(absStride) * static_cast<std::size_t>(h - 1);

  // A larger image is kept and only its top-left part is used. A 100 x 50 image asked for 60 x 80
  // becomes 60 x 80, not 100 x 80.
  if (image.Width() < w || image.Height() < h) {
    if (!image.Replace(w, h)) return false;  // allocation failure: everything stays
  }
  image.imageWidth = static_cast<uint32_t>(w);
  image.imageHeight = static_cast<uint32_t>(h);

  // Fetched only after the possible Replace, which may have changed the buffer.
  auto& dst = image.Buffer();
  const auto pitch = static_cast<int32_t>(r.lineStep);
  // Still a success: the new size is already recorded, but no pixel is written.
  if (model::FindColorFormat(r.colorFormat) == nullptr) return true;  // no conversion for an unknown code
  using model::ColorFormat;
  switch (static_cast<ColorFormat>(r.colorFormat)) {
    case ColorFormat::B5G6R5:
      ConvertColour<ColorB5G6R5>(dst, w, h, pitch, first, pixelStride);
      break;
    case ColorFormat::B8G8R8:
      ConvertColour<gl::Pixel3>(dst, w, h, pitch, first, pixelStride);
      break;
    case ColorFormat::B8G8R8A8:
      ConvertColour<gl::Pixel4>(dst, w, h, pitch, first, pixelStride);
      break;
    case ColorFormat::Bit1:
      // One-bit pixels have no step in whole bytes, so no pixel stride is passed; the size comes
      // from the view alone.
      gl::ConvertToColor4(dst, gl::Buffer2D<bool>(w, h, pitch, static_cast<const void*>(first)));
      break;
    // The format is a template argument and must be a constant, hence one case for each grey
    // format.
    case ColorFormat::F32:
      ConvertGrey<ColorFormat::F32>(dst, w, h, pitch, first, pixelStride, range);
      break;
    case ColorFormat::F64:
      ConvertGrey<ColorFormat::F64>(dst, w, h, pitch, first, pixelStride, range);
      break;
    case ColorFormat::U8:
      ConvertGrey<ColorFormat::U8>(dst, w, h, pitch, first, pixelStride, range);
      break;
    case ColorFormat::U16:
      ConvertGrey<ColorFormat::U16>(dst, w, h, pitch, first, pixelStride, range);
      break;
    case ColorFormat::U32:
      ConvertGrey<ColorFormat::U32>(dst, w, h, pitch, first, pixelStride, range);
      break;
    case ColorFormat::S8:
      ConvertGrey<ColorFormat::S8>(dst, w, h, pitch, first, pixelStride, range);
      break;
    case ColorFormat::S16:
      ConvertGrey<ColorFormat::S16>(dst, w, h, pitch, first, pixelStride, range);
      break;
    case ColorFormat::S32:
      ConvertGrey<ColorFormat::S32>(dst, w, h, pitch, first, pixelStride, range);
      break;
  }
  return true;
}

}  // namespace render
