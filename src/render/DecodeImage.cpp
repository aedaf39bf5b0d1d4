// 2D decoding: a typed view over the byte list, converted straight into the offscreen image.

#include "render/DecodeImage.h"

#include <cstdint>
#include <cstdlib>

#include "gl/Buffer2D.h"
#include "gl/ConvertToColor4.h"
#include "gl/ValueRange.h"
#include "model/ResolvedSettings.h"
#include "model/Vocabulary.h"
#include "render/OffscreenImage.h"

namespace render {

namespace {

// first must be the address of image row 0, which is not the lowest address of the block when
// pitch is negative: later rows then lie at lower addresses.
template <typename T>
gl::Buffer2D<T> SourceView(int32_t w, int32_t h, int32_t pitch, const uint8_t* first) {
  return gl::Buffer2D<T>(w, h, pitch, static_cast<const void*>(first));
}

// For formats that hold one number per pixel: range takes part in turning that number into a
// colour. pixelStride is the distance in bytes from one pixel to the next within a line.
template <typename T>
void ConvertScalar(gl::Buffer2D<gl::Pixel4>& dst, int32_t w, int32_t h, int32_t pitch, const uint8_t* first,
                   int32_t pixelStride, const gl::ValueRange& range) {
  gl::ConvertToColor4(dst, SourceView<T>(w, h, pitch, first), pixelStride, w, h, range);
}

// For formats whose elements already are colours, so the conversion takes no value range.
template <typename T>
void ConvertColour(gl::Buffer2D<gl::Pixel4>& dst, int32_t w, int32_t h, int32_t pitch, const uint8_t* first,
                   int32_t pixelStride) {
  gl::ConvertToColor4(dst, SourceView<T>(w, h, pitch, first), pixelStride, w, h);
}

}  // namespace

bool DecodeImage(OffscreenImage& image, const uint8_t* bytes, std::size_t count,
                 const model::DataSetting2D& setting) {
  return DecodeImage(image, bytes, count, model::Resolve(setting));
}

bool DecodeImage(OffscreenImage& image, const uint8_t* bytes, std::size_t count, const model::Resolved2D& r) {
  if (r.drawFault != model::SettingField::None) return false;
  // The conversions below receive a pointer and strides but no byte count, so this test is what
  // ties their reads to the length of the list. A longer list is refused as well as a shorter one.
  if (bytes == nullptr || r.blockBytes != count) return false;
  const int32_t w = r.w;
  const int32_t h = r.h;
  const int32_t pixelStride = r.pixelStep;
  // Image row 0 is the block's last line when the stride is negative. With lineStep -16 and h 4,
  // first is bytes + 48, and the rows then lie at offsets 48, 32, 16 and 0.
  const int64_t absStride = r.lineStep < 0 ? -r.lineStep : r.lineStep;
  const uint8_t* first =
      r.lineStep > 0 ? bytes : bytes + static_cast<std::size_t>(absStride) * static_cast<std::size_t>(h - 1);

  // A larger image is reused, and its pixels outside w x h are not part of the picture. One
  // direction being too small is enough to replace it: an 800 x 600 image asked for 640 x 700
  // becomes 640 x 700, so it can also get narrower.
  if (image.Width() < w || image.Height() < h) {
    if (!image.Replace(w, h)) return false;  // allocation failure: everything stays
  }
  // Recorded only after the allocation has succeeded; set earlier, a failure would pair the new
  // size with the old pixels.
  image.imageWidth = static_cast<uint32_t>(w);
  image.imageHeight = static_cast<uint32_t>(h);

  auto& dst = image.Buffer();
  const auto pitch = static_cast<int32_t>(r.lineStep);
  const auto kind = static_cast<model::ColorFormat>(r.colorFormat);
  switch (kind) {
    case model::ColorFormat::B5G6R5: ConvertColour<ColorB5G6R5>(dst, w, h, pitch, first, pixelStride); break;
    case model::ColorFormat::B8G8R8: ConvertColour<gl::Pixel3>(dst, w, h, pitch, first, pixelStride); break;
    case model::ColorFormat::B8G8R8A8: ConvertColour<gl::Pixel4>(dst, w, h, pitch, first, pixelStride); break;
    // Eight pixels share one byte here, so there is no step in bytes between pixels to pass on.
    case model::ColorFormat::Bit1:
      gl::ConvertToColor4(dst, gl::Buffer2D<bool>(w, h, pitch, static_cast<const void*>(first)));
      break;
    default: {
      // Only the scalar formats depend on minimum and maximum, so the range is built in this
      // branch alone.
      const gl::ValueRange range(r.minimum, r.maximum);
      switch (kind) {
        case model::ColorFormat::F32:
          ConvertScalar<float>(dst, w, h, pitch, first, pixelStride, range);
          break;
        case model::ColorFormat::F64:
          ConvertScalar<double>(dst, w, h, pitch, first, pixelStride, range);
          break;
        case model::ColorFormat::U8:
          ConvertScalar<unsigned char>(dst, w, h, pitch, first, pixelStride, range);
          break;
        case model::ColorFormat::U16:
          ConvertScalar<unsigned short>(dst, w, h, pitch, first, pixelStride, range);
          break;
        case model::ColorFormat::U32:
          ConvertScalar<unsigned int>(dst, w, h, pitch, first, pixelStride, range);
          break;
        case model::ColorFormat::S8:
          ConvertScalar<signed char>(dst, w, h, pitch, first, pixelStride, range);
          break;
        case model::ColorFormat::S16:
          ConvertScalar<short>(dst, w, h, pitch, first, pixelStride, range);
          break;
        case model::ColorFormat::S32: ConvertScalar<int>(dst, w, h, pitch, first, pixelStride, range); break;
        default: break;
      }
    }
  }
  return true;
}

}  // namespace render
