// ConvertValues and PlotGraph: any element type and bytes (NaN, infinities, huge and tiny
// values), count and range expressions that may disagree with the value list, client
// rectangles from 0 x 0 to 5000 x 5000, repaint rectangles inside and outside the client, and
// offscreen images smaller than the client. Checks: the conversion matches a reference
// little-endian load (and leaves the list alone for unknown types); the plot never replaces
// the image, draws nothing when it reports so, and leaves every pixel either background or a
// grey at most 254. The image block is an exact-size heap block, so a write past it is caught.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "model/ElementCodec.h"
#include "model/Settings.h"
#include "model/Vocabulary.h"
#include "render/OffscreenImage.h"
#include "render/PlotGraph.h"

using namespace model;
using namespace render;

namespace {

// The element as the codec reads it (a type code inside the table).
double Reference(int32_t type, const uint8_t* p) {
  return ElementAsDouble(static_cast<ElementType>(type), p);
}

bool SameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

int32_t Coord(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange<int>(0, 4)) {
    case 0:
      return in.ConsumeIntegral<int32_t>();
    case 1:
      return in.ConsumeIntegralInRange<int32_t>(-100, 100);
    default:
      return in.ConsumeIntegralInRange<int32_t>(0, 5000);
  }
}

std::u16string Number(int64_t v) {
  const std::string s = std::to_string(v);
  return std::u16string(s.begin(), s.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  DataSetting1D s;
  const int typePick = in.ConsumeIntegralInRange<int>(0, 12);
  s.elementType = typePick < 10    ? typePick
                  : typePick == 10 ? -1
                  : typePick == 11 ? 10
                                   : in.ConsumeIntegral<int32_t>();
  s.viewAuto = in.ConsumeBool();
  if (!s.viewAuto) {
    s.viewMin.Assign(fuzz::ExprText(in));
    s.viewMax.Assign(fuzz::ExprText(in));
  }
  PixelRect client;
  if (in.ConsumeIntegralInRange<int>(0, 3) == 0) {
    client = {Coord(in), Coord(in), Coord(in), Coord(in)};
  } else {
    client = {0, 0, in.ConsumeIntegralInRange<int32_t>(0, 5000), in.ConsumeIntegralInRange<int32_t>(0, 5000)};
  }
  PixelRect repaint = client;
  if (in.ConsumeBool()) repaint = {Coord(in), Coord(in), Coord(in), Coord(in)};
  const int32_t imageW = in.ConsumeIntegralInRange<int32_t>(0, 100);
  const int32_t imageH = in.ConsumeIntegralInRange<int32_t>(0, 100);

  // Old values from an earlier conversion, then the bytes of this read.
  std::vector<double> values(in.ConsumeIntegralInRange<size_t>(0, 3), 7.0);
  const size_t byteCount = in.ConsumeIntegralInRange<size_t>(0, 1200);
  const int countPick = in.ConsumeIntegralInRange<int>(0, 3);
  std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(byteCount);
  // Doubles that break naive code: non-finite, extreme, and values a rounding step below an
  // integer (x + 1 then rounds up to the next one).
  if (s.elementType == 9 && bytes.size() >= 8 && in.ConsumeBool()) {
    for (size_t at = 0; at + 8 <= bytes.size(); at += 8) {
      double v = 0;
      switch (in.ConsumeIntegralInRange<int>(0, 5)) {
        case 0:
          v = NAN;
          break;
        case 1:
          v = in.ConsumeBool() ? INFINITY : -INFINITY;
          break;
        case 2:
          v = in.ConsumeBool() ? 1e308 : 5e-324;
          break;
        case 3:
          v = std::nextafter(static_cast<double>(in.ConsumeIntegralInRange<int>(-8, 300)), -INFINITY);
          break;
        case 4:
          v = static_cast<double>(in.ConsumeIntegralInRange<int>(-8, 300));
          break;
        default:
          continue;
      }
      std::memcpy(&bytes[at], &v, 8);
    }
  }
  const int32_t elementSize = ElementTypeSize(s.elementType);
  const size_t elements = elementSize > 0 ? bytes.size() / static_cast<size_t>(elementSize) : 0;
  switch (countPick) {
    case 0:
      s.count.Assign(fuzz::ExprText(in));
      break;
    case 1:
      s.count.Assign(Number(static_cast<int64_t>(elements) + in.ConsumeIntegralInRange<int>(-3, 3)));
      break;
    default:
      s.count.Assign(Number(static_cast<int64_t>(elements)));
      break;
  }

  const std::vector<double> oldValues = values;
  ConvertValues(values, s, bytes.data(), bytes.size());
  if (s.elementType < 0 || s.elementType >= kElementTypeCount) {
    FUZZ_CHECK(values.size() == oldValues.size());
    for (size_t i = 0; i < values.size(); ++i) FUZZ_CHECK(SameBits(values[i], oldValues[i]));
  } else {
    FUZZ_CHECK(values.size() == elements);
    for (size_t i = 0; i < elements; ++i) {
      FUZZ_CHECK(SameBits(values[i], Reference(s.elementType, bytes.data() + i * elementSize)));
    }
  }

  OffscreenImage image(imageW, imageH);
  if (image.Bits() != nullptr)
    std::memset(image.Bits(), in.ConsumeIntegral<uint8_t>(),
                static_cast<size_t>(image.Pitch()) * image.Height());
  const uint8_t* bits = image.Bits();
  const int32_t w = image.Width(), h = image.Height();
  const bool mustRefuse = values.empty() || w <= 0 || h <= 0 || static_cast<int64_t>(client.bottom) - 60 < 2;
  std::vector<uint8_t> before;
  if (mustRefuse && bits != nullptr) before.assign(bits, bits + static_cast<size_t>(image.Pitch()) * h);

  const bool drew = PlotGraph(image, values, s, client, repaint);
  FUZZ_CHECK(drew == !mustRefuse);
  FUZZ_CHECK(image.Bits() == bits && image.Width() == w && image.Height() == h);
  if (!drew) {
    FUZZ_CHECK(before.empty() || std::memcmp(before.data(), bits, before.size()) == 0);
    return 0;
  }
  // Background is opaque black; the line colour is a grey, and every blend keeps b == g == r
  // and stops at 254.
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = bits + static_cast<size_t>(y) * image.Pitch();
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* p = row + x * 4;
      const bool background = p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 255;
      FUZZ_CHECK(background || (p[0] == p[1] && p[1] == p[2] && p[0] <= 254 && p[3] <= 254));
    }
  }
  return 0;
}
