// 2D decoding: a typed view over the byte list, converted straight into the offscreen image.

#include "render/DecodeImage.h"

#include <cstdint>
#include <cstdlib>

#include "gl/Buffer2D.h"
#include "gl/ConvertToColor4.h"
#include "gl/ValueRange.h"
#include "model/Expression.h"
#include "model/Settings.h"
#include "model/Vocabulary.h"
#include "render/OffscreenImage.h"

namespace {

template <typename T>
gl::Buffer2D<T> SourceView(int32_t w, int32_t h, int32_t pitch, const uint8_t* first) {
  return gl::Buffer2D<T>(w, h, pitch, static_cast<const void*>(first));
}

template <typename T>
void ConvertScalar(gl::Buffer2D<gl::Pixel4>& dst, int32_t w, int32_t h, int32_t pitch, const uint8_t* first,
                   int32_t pixelStride, const gl::ValueRange& range) {
  gl::ConvertToColor4(dst, SourceView<T>(w, h, pitch, first), pixelStride, w, h, range);
}

template <typename T>
void ConvertColour(gl::Buffer2D<gl::Pixel4>& dst, int32_t w, int32_t h, int32_t pitch, const uint8_t* first,
                   int32_t pixelStride) {
  gl::ConvertToColor4(dst, SourceView<T>(w, h, pitch, first), pixelStride, w, h);
}

}  // namespace

bool DecodeImage(OffscreenImage& image, const uint8_t* bytes, std::size_t count, const DataSetting2D& setting) {
  const int32_t format = setting.colorFormat;
  // A code outside the table has nothing to convert: refuse it like any input that does not fit.
  if (format < 0 || format >= kColorFormatCount) return false;
  const auto kind = static_cast<ColorFormat>(format);

  const int32_t w = Trunc32(Evaluate(setting.width.View()));
  if (w <= 0) return false;
  const int32_t h = Trunc32(Evaluate(setting.height.View()));
  if (h <= 0) return false;
  const int32_t bpp = BytesPerPixel(format);

  int32_t pixelStride = bpp;
  if (setting.pixelStrideEnabled) {
    pixelStride = Trunc32(Evaluate(setting.pixelStride.View()));
    if (pixelStride <= 0 || pixelStride < bpp) return false;
  }

  // Sizes in 64 bits: no product may wrap and let a short block pass.
  const int64_t lineLength = kind == ColorFormat::Bit1 ? (static_cast<int64_t>(w) + 7) / 8
                                                       : static_cast<int64_t>(pixelStride) * w;
  int64_t lineStride = lineLength;
  if (setting.lineStrideEnabled) lineStride = Trunc32(Evaluate(setting.lineStride.View()));
  if (lineStride == 0) return false;
  const int64_t absStride = lineStride < 0 ? -lineStride : lineStride;
  if (absStride < lineLength) return false;
  if (absStride > INT32_MAX && lineStride > 0) return false;  // the source pitch is 32-bit
  if (bytes == nullptr || static_cast<uint64_t>(absStride) * static_cast<uint64_t>(h) != count) return false;

  const uint8_t* first = lineStride > 0 ? bytes : bytes + static_cast<std::size_t>(absStride) * static_cast<std::size_t>(h - 1);

  if (image.Width() < w || image.Height() < h) {
    if (!image.Replace(w, h)) return false;  // allocation failure: everything stays
  }
  image.imageWidth = static_cast<uint32_t>(w);
  image.imageHeight = static_cast<uint32_t>(h);

  auto& dst = image.Buffer();
  const auto pitch = static_cast<int32_t>(lineStride);
  switch (kind) {
    case ColorFormat::B5G6R5: ConvertColour<ColorB5G6R5>(dst, w, h, pitch, first, pixelStride); break;
    case ColorFormat::B8G8R8: ConvertColour<gl::Pixel3>(dst, w, h, pitch, first, pixelStride); break;
    case ColorFormat::B8G8R8A8: ConvertColour<gl::Pixel4>(dst, w, h, pitch, first, pixelStride); break;
    case ColorFormat::Bit1: gl::ConvertToColor4(dst, gl::Buffer2D<bool>(w, h, pitch, static_cast<const void*>(first))); break;
    default: {
      const double minimum = Evaluate(setting.minimum.View());
      const double maximum = Evaluate(setting.maximum.View());
      const gl::ValueRange range(minimum, maximum);
      switch (kind) {
        case ColorFormat::F32: ConvertScalar<float>(dst, w, h, pitch, first, pixelStride, range); break;
        case ColorFormat::F64: ConvertScalar<double>(dst, w, h, pitch, first, pixelStride, range); break;
        case ColorFormat::U8: ConvertScalar<unsigned char>(dst, w, h, pitch, first, pixelStride, range); break;
        case ColorFormat::U16: ConvertScalar<unsigned short>(dst, w, h, pitch, first, pixelStride, range); break;
        case ColorFormat::U32: ConvertScalar<unsigned int>(dst, w, h, pitch, first, pixelStride, range); break;
        case ColorFormat::S8: ConvertScalar<signed char>(dst, w, h, pitch, first, pixelStride, range); break;
        case ColorFormat::S16: ConvertScalar<short>(dst, w, h, pitch, first, pixelStride, range); break;
        case ColorFormat::S32: ConvertScalar<int>(dst, w, h, pitch, first, pixelStride, range); break;
        default: break;
      }
    }
  }
  return true;
}
