/*
 * Turns plain test values into the settings, pixels and byte lists that the render tests feed in
 * and compare. Setting text goes through U16 on its way into a model setting. For pictures, a test
 * paints an image, draws into it, then compares its Snapshot with one of a reference image; both
 * must start from the same seed, or untouched pixels differ.
 */
#pragma once
// Small builders shared by the render tests.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gl/Color.h"
#include "model/Settings.h"
#include "render/OffscreenImage.h"

namespace rt {

inline model::ExpressionText U16(std::string_view s) {
  // Each char becomes one UTF-16 unit with no decoding, so the text must be ASCII.
  return model::ExpressionText(std::u16string(s.begin(), s.end()));
}

inline gl::Pixel4 Bgra(uint8_t b, uint8_t g, uint8_t r, uint8_t a) { return gl::Pixel4::FromBytes(b, g, r, a); }

inline gl::Pixel4 PixelAt(const render::OffscreenImage& image, int32_t x, int32_t y) {
  return *image.Buffer().Element(x, y);
}

// Writes a recognisable pattern into every pixel, so that untouched pixels can be told apart.
inline void Paint(render::OffscreenImage& image, uint8_t seed) {
  // Blue and green wrap at 256: with seed 3, the pixel at x = 600 gets blue 603 - 512 = 91.
  for (int32_t y = 0; y < image.Height(); ++y)
    for (int32_t x = 0; x < image.Width(); ++x)
      *image.Buffer().Element(x, y) = gl::Pixel4::FromBytes(static_cast<uint8_t>(x + seed), static_cast<uint8_t>(y),
                                                            static_cast<uint8_t>(seed), 77);
}

// Copy of the image's pixels, row by row.
inline std::vector<uint8_t> Snapshot(const render::OffscreenImage& image) {
  std::vector<uint8_t> out;
  for (int32_t y = 0; y < image.Height(); ++y) {
    // Only width * 4 bytes of a row are taken, so images with different pitches still compare
    // equal.
    const uint8_t* row = image.Buffer().Row(y);
    out.insert(out.end(), row, row + static_cast<std::size_t>(image.Width()) * 4);
  }
  return out;
}

template <typename T>
void Append(std::vector<uint8_t>& bytes, T value) {
  const std::size_t at = bytes.size();
  bytes.resize(at + sizeof(T));
  // Copied bytewise because the end of the list may not be aligned for T; the value keeps the
  // host's byte order.
  std::memcpy(bytes.data() + at, &value, sizeof(T));
}

struct Setting2D {
  Setting2D(std::string w, std::string h, int32_t f, std::string ps = "", std::string ls = "", std::string mn = "",
            std::string mx = "")
      : width(std::move(w)), height(std::move(h)), format(f), pixelStride(std::move(ps)), lineStride(std::move(ls)),
        minimum(std::move(mn)), maximum(std::move(mx)) {}

  std::string width, height;
  int32_t format = 0;
  std::string pixelStride;  // empty: not enabled
  std::string lineStride;   // empty: not enabled
  std::string minimum, maximum;

  model::DataSetting2D Make() const {
    model::DataSetting2D s;
    s.width = U16(width);
    s.height = U16(height);
    s.colorFormat = format;
    // Only emptiness switches a stride off; the text "0" still enables it.
    s.pixelStrideEnabled = !pixelStride.empty();
    s.pixelStride = U16(pixelStride);
    s.lineStrideEnabled = !lineStride.empty();
    s.lineStride = U16(lineStride);
    s.minimum = U16(minimum);
    s.maximum = U16(maximum);
    return s;
  }
};

inline model::DataSetting1D Setting1D(int32_t elementType, std::string_view count, bool viewAuto = true,
                               std::string_view viewMin = "", std::string_view viewMax = "") {
  model::DataSetting1D s;
  s.elementType = elementType;
  s.count = U16(count);
  s.viewAuto = viewAuto;
  // The limits are stored even when viewAuto is true.
  s.viewMin = U16(viewMin);
  s.viewMax = U16(viewMax);
  return s;
}

}  // namespace rt
