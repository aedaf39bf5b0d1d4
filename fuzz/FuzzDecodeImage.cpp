// DecodeImage with a fuzzed DataSetting2D (expression texts from a small grammar and random
// numbers), any byte count and any earlier offscreen image size. Checks against a reference of
// the acceptance rules: a rejected decoding leaves the image pixels, its block and its recorded
// size as they were; an accepted one records W x H, agrees with ReadSize on the byte count,
// reuses an image that is large enough (pixels outside W x H unchanged) or replaces it with one
// of exactly W x H, and writes every pixel as its format says. The byte list is an exact-size
// heap block, so any read beyond it is caught by AddressSanitizer.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "gl/ValueRange.h"
#include "model/ElementCodec.h"
#include "model/Expression.h"
#include "model/FormatTable.h"
#include "model/Settings.h"
#include "model/Vocabulary.h"
#include "render/DecodeImage.h"
#include "render/OffscreenImage.h"

using namespace model;
using namespace render;

namespace {

std::u16string Number(int64_t v) {
  const std::string s = std::to_string(v);
  return std::u16string(s.begin(), s.end());
}

// A size text: mostly small valid numbers, sometimes anything from the grammar.
std::u16string SizeText(FuzzedDataProvider& in, int small) {
  if (in.ConsumeIntegralInRange<int>(0, 3) != 0) return Number(in.ConsumeIntegralInRange<int>(-2, small));
  return fuzz::ExprText(in);
}

struct Expected {
  bool accept = false;
  int32_t w = 0, h = 0, p = 0;
  int64_t stride = 0;  // signed line stride
  uint64_t bytes = 0;  // |stride| * h
};

// The setting's size fields, evaluated once (each evaluation costs tens of microseconds here).
struct Values {
  double width, height, pixelStride, lineStride;
  explicit Values(const DataSetting2D& s)
      : width(Evaluate(s.width.View())),
        height(Evaluate(s.height.View())),
        pixelStride(Evaluate(s.pixelStride.View())),
        lineStride(Evaluate(s.lineStride.View())) {}
};

Expected Reference(const DataSetting2D& s, const Values& v, uint64_t count) {
  Expected e;
  const int32_t format = s.colorFormat;
  if (format < 0 || format >= kColorFormatCount) return e;
  e.w = fuzz::RefTrunc32(v.width);
  if (e.w <= 0) return e;
  e.h = fuzz::RefTrunc32(v.height);
  if (e.h <= 0) return e;
  const int32_t b = BytesPerPixel(format);
  e.p = b;
  if (s.pixelStrideEnabled) {
    e.p = fuzz::RefTrunc32(v.pixelStride);
    if (e.p <= 0 || e.p < b) return e;
  }
  const int64_t line =
      format == static_cast<int32_t>(ColorFormat::Bit1) ? (int64_t{e.w} + 7) / 8 : int64_t{e.p} * e.w;
  e.stride = s.lineStrideEnabled ? int64_t{fuzz::RefTrunc32(v.lineStride)} : line;
  if (e.stride == 0) return e;
  const int64_t abs = e.stride < 0 ? -e.stride : e.stride;
  if (abs < line) return e;
  // |L| * H can reach 2^64 and beyond: compare the exact product.
  const unsigned __int128 exact = static_cast<unsigned __int128>(abs) * static_cast<unsigned __int128>(e.h);
  e.bytes = exact > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(exact);
  e.accept = exact == count;
  return e;
}

uint8_t Grey(double value, const gl::ValueRange& range) {
  double t = (value - range.minimum) * range.inverseSpan;
  if (!(t > 0)) t = 0;  // NaN and below the range
  if (t > 1) t = 1;
  return static_cast<uint8_t>(t * 255 + 0.5);
}

// The pixel (x, y) of an accepted decoding, computed from the bytes.
void ExpectedPixel(const DataSetting2D& s, const Expected& e, const uint8_t* first, int32_t x, int32_t y,
                   const gl::ValueRange& range, uint8_t out[4]) {
  const uint8_t* line = first + static_cast<std::ptrdiff_t>(y) * e.stride;
  const uint8_t* px = line + static_cast<std::ptrdiff_t>(x) * e.p;
  out[3] = 255;
  auto grey = [&](double v) { out[0] = out[1] = out[2] = Grey(v, range); };
  const ColorFormatInfo* row = FindColorFormat(s.colorFormat);
  if (row == nullptr) return;  // never accepted
  switch (row->layout) {
    case PixelLayout::B5G6R5: {
      const auto v = LoadLittleEndian<uint16_t>(px);
      out[0] = static_cast<uint8_t>((v & 0x1F) << 3);
      out[1] = static_cast<uint8_t>(((v >> 5) & 0x3F) << 2);
      out[2] = static_cast<uint8_t>((v >> 11) << 3);
      break;
    }
    case PixelLayout::B8G8R8:
      std::memcpy(out, px, 3);
      break;
    case PixelLayout::B8G8R8A8:
      std::memcpy(out, px, 4);
      break;
    case PixelLayout::Bits1:
      out[0] = out[1] = out[2] = ((line[x >> 3] >> (7 - (x & 7))) & 1) ? 254 : 0;
      break;
    case PixelLayout::Grey:
      grey(ElementAsDouble(*row->element, px));
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  DataSetting2D s;
  const int formatPick = in.ConsumeIntegralInRange<int>(0, 15);
  s.colorFormat = formatPick < kColorFormatCount ? formatPick
                                                 : (formatPick == 12   ? -1
                                                    : formatPick == 13 ? 12
                                                                       : in.ConsumeIntegral<int32_t>());
  s.width.Assign(SizeText(in, 40));
  s.height.Assign(SizeText(in, 40));
  s.pixelStrideEnabled = in.ConsumeBool();
  if (s.pixelStrideEnabled) s.pixelStride.Assign(SizeText(in, 10));
  s.lineStrideEnabled = in.ConsumeBool();
  if (s.lineStrideEnabled) {
    s.lineStride.Assign(in.ConsumeBool() ? Number(in.ConsumeIntegralInRange<int>(-400, 400))
                                         : fuzz::ExprText(in));
  }
  s.addressedLine = in.ConsumeIntegralInRange<int32_t>(0, 1);
  s.minimum.Assign(fuzz::ExprText(in));
  s.maximum.Assign(fuzz::ExprText(in));

  // Earlier image: empty, small, or large enough.
  const int32_t oldW = in.ConsumeIntegralInRange<int32_t>(0, 160);
  const int32_t oldH = in.ConsumeIntegralInRange<int32_t>(0, 160);
  OffscreenImage image(oldW, oldH);
  const uint8_t fill = in.ConsumeIntegral<uint8_t>();
  if (image.Bits() != nullptr)
    std::memset(image.Bits(), fill, static_cast<size_t>(image.Pitch()) * image.Height());
  image.imageWidth = in.ConsumeIntegral<uint32_t>();
  image.imageHeight = in.ConsumeIntegral<uint32_t>();

  // Byte count: mostly what the setting asks (so decodings happen), sometimes one off or any.
  const Values values(s);
  const Expected probe = Reference(s, values, 0);
  uint64_t count = 0;
  switch (in.ConsumeIntegralInRange<int>(0, 5)) {
    case 0:
      count = in.ConsumeIntegralInRange<uint64_t>(0, 4096);
      break;
    case 1:
      count = probe.bytes + 1;
      break;
    case 2:
      count = probe.bytes ? probe.bytes - 1 : 0;
      break;
    default:
      count = probe.bytes;
      break;
  }
  if (count > (1u << 16)) count = in.ConsumeIntegralInRange<uint64_t>(0, 64);
  std::vector<uint8_t> bytes(count);
  const std::vector<uint8_t> content = in.ConsumeRemainingBytes<uint8_t>();
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = content.empty() ? static_cast<uint8_t>(i * 37) : content[i % content.size()];
  const std::vector<uint8_t> bytesBefore = bytes;

  const int32_t beforeW = image.Width(), beforeH = image.Height(), beforePitch = image.Pitch();
  const uint8_t* beforeBits = image.Bits();
  const uint32_t beforeImageW = image.imageWidth, beforeImageH = image.imageHeight;
  const std::vector<uint8_t> pixelsBefore(image.Bits(),
                                          image.Bits() + static_cast<size_t>(beforePitch) * beforeH);

  const bool accepted = DecodeImage(image, bytes.data(), bytes.size(), s);
  const Expected e = Reference(s, values, count);
  FUZZ_CHECK(bytes == bytesBefore);
  if (std::getenv("FUZZ_DEBUG")) {
    auto narrow = [](std::u16string_view t) { return std::string(t.begin(), t.end()); };
    std::fprintf(stderr,
                 "format %d w '%s' h '%s' ps %d '%s' ls %d '%s' count %llu old %dx%d -> accepted %d, "
                 "reference %d (w %d h %d p %d stride %lld bytes %llu)\n",
                 s.colorFormat, narrow(s.width.View()).c_str(), narrow(s.height.View()).c_str(),
                 s.pixelStrideEnabled, narrow(s.pixelStride.View()).c_str(), s.lineStrideEnabled,
                 narrow(s.lineStride.View()).c_str(), static_cast<unsigned long long>(count), beforeW,
                 beforeH, accepted, e.accept, e.w, e.h, e.p, static_cast<long long>(e.stride),
                 static_cast<unsigned long long>(e.bytes));
  }
  FUZZ_CHECK(accepted == e.accept);
  if (!accepted) {
    FUZZ_CHECK(image.Bits() == beforeBits && image.Width() == beforeW && image.Height() == beforeH);
    FUZZ_CHECK(image.imageWidth == beforeImageW && image.imageHeight == beforeImageH);
    FUZZ_CHECK(pixelsBefore.empty() ||
               std::memcmp(pixelsBefore.data(), image.Bits(), pixelsBefore.size()) == 0);
    return 0;
  }
  FUZZ_CHECK(s.ReadSize() == static_cast<int32_t>(count));  // the read asks exactly what the decoder takes
  FUZZ_CHECK(image.imageWidth == static_cast<uint32_t>(e.w) &&
             image.imageHeight == static_cast<uint32_t>(e.h));
  const bool fitted = beforeW >= e.w && beforeH >= e.h;
  if (fitted) {
    FUZZ_CHECK(image.Bits() == beforeBits && image.Width() == beforeW && image.Height() == beforeH);
  } else {
    FUZZ_CHECK(image.Width() == e.w && image.Height() == e.h && image.Pitch() == e.w * 4);
  }

  const uint8_t* first =
      e.stride > 0 ? bytes.data() : bytes.data() + (e.bytes - static_cast<uint64_t>(-e.stride));
  const bool scalar =
      IsScalarFormat(s.colorFormat) && s.colorFormat != static_cast<int32_t>(ColorFormat::Bit1);
  const gl::ValueRange range =
      scalar ? gl::ValueRange(Evaluate(s.minimum.View()), Evaluate(s.maximum.View())) : gl::ValueRange();
  for (int32_t y = 0; y < image.Height(); ++y) {
    const uint8_t* row = image.Bits() + static_cast<size_t>(y) * image.Pitch();
    for (int32_t x = 0; x < image.Width(); ++x) {
      const uint8_t* got = row + x * 4;
      if (x < e.w && y < e.h) {
        uint8_t want[4];
        ExpectedPixel(s, e, first, x, y, range, want);
        FUZZ_CHECK(std::memcmp(got, want, 4) == 0);
      } else if (fitted) {
        FUZZ_CHECK(std::memcmp(got, &pixelsBefore[static_cast<size_t>(y) * beforePitch + x * 4], 4) == 0);
      }
    }
  }
  return 0;
}
