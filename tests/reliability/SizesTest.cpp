// Sizes from expressions: 0, -1, 2^31 - 1, 2^31, 1e12, -1e12, NaN and infinity as the count,
// byte count, width, height and strides, through the view's path (ReadSize, ReadSourceBytes
// from a real file, then the renderer). No crash, no single allocation beyond what the read
// size asks for (plus a small allowance for the parser), and the heap returns to where it was.

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "SourceSettings.h"
#include "model/Acquisition.h"
#include "model/Settings.h"
#include "model/Vocabulary.h"
#include "render/DecodeImage.h"
#include "render/HexText.h"
#include "render/OffscreenImage.h"
#include "render/PlotGraph.h"

using namespace model;
using namespace render;

namespace fs = std::filesystem;
using namespace support;

namespace {

constexpr std::size_t kAllowance = 1 << 20;  // parser, vectors of a few elements, glyphs
constexpr std::size_t kLargestConverted = std::size_t{1} << 28;  // see the 1D case below

struct Value {
  const char16_t* text;
  int64_t trunc;  // trunc32 of its value: INT32_MIN for NaN and out of range
};
constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
const std::array<Value, 8> kValues = {{
    {u"0", 0}, {u"-1", -1}, {u"2147483647", 2147483647}, {u"2147483648", kMin},
    {u"1e12", kMin}, {u"-1e12", kMin}, {u"sqrt(-1)", kMin}, {u"1/0", kMin},
}};

int64_t Abs(int64_t v) { return v < 0 ? -v : v; }
int32_t Fit(int64_t v) { return v < kMin || v > 2147483647 ? 0 : static_cast<int32_t>(v); }

enum class Kind { OneD, TwoD, Text };
struct Field {
  const char* name;
  Kind kind;
  std::function<void(DataSetting1D&, DataSetting2D&, DataSettingTEXT&, const char16_t*)> set;
  std::function<int32_t(int64_t)> expectedSize;  // from trunc32 of the value
};

const std::vector<Field>& Fields() {
  static const std::vector<Field> fields = {
      {"1D count (char)", Kind::OneD, [](auto& d, auto&, auto&, auto t) { d.elementType = 0, d.count.Assign(t); },
       [](int64_t t) { return Fit(t); }},
      {"TEXT byte count", Kind::Text, [](auto&, auto&, auto& x, auto t) { x.byteCount.Assign(t); },
       [](int64_t t) { return Fit(t); }},
      {"2D width (U8, height 1)", Kind::TwoD, [](auto&, auto& s, auto&, auto t) { s.width.Assign(t), s.height.Assign(u"1"); },
       [](int64_t t) { return Fit(Abs(t)); }},
      {"2D height (U8, width 1)", Kind::TwoD, [](auto&, auto& s, auto&, auto t) { s.width.Assign(u"1"), s.height.Assign(t); },
       [](int64_t t) { return Fit(Abs(t)); }},
      {"2D pixel stride (1 x 1)", Kind::TwoD,
       [](auto&, auto& s, auto&, auto t) { s.width.Assign(u"1"), s.height.Assign(u"1"), s.pixelStrideEnabled = true, s.pixelStride.Assign(t); },
       [](int64_t t) { return Fit(t); }},
      {"2D line stride (1 x 1)", Kind::TwoD,
       [](auto&, auto& s, auto&, auto t) { s.width.Assign(u"1"), s.height.Assign(u"1"), s.lineStrideEnabled = true, s.lineStride.Assign(t); },
       [](int64_t t) { return Fit(Abs(t)); }},
  };
  return fields;
}

GlyphSet SmallGlyphs() {
  std::array<GlyphSet::Glyph, 256> glyphs;
  for (auto& g : glyphs) g.width = 8, g.height = 10, g.bgra.assign(8 * 10 * 4, 0xFF);
  return GlyphSet(std::move(glyphs));
}

TEST(SizesFromExpressions, NoCrashNoOversizedAllocationMemoryComesBack) {
  const fs::path path = fs::temp_directory_path() / ("quorvel-sizes-" + std::to_string(getpid()) + ".bin");
  std::ofstream(path, std::ios::binary) << std::string(4096, '\x7f');
  const auto source = File(path.string());
  const GlyphSet glyphs = SmallGlyphs();

  for (const Field& field : Fields()) {
    for (const Value& value : kValues) {
      SCOPED_TRACE(std::string(field.name) + " = " + std::string(value.text, value.text + std::char_traits<char16_t>::length(value.text)));
      const std::size_t liveBefore = LiveHeapBytes();
      {
        DataSetting1D d1;
        DataSetting2D d2;
        d2.colorFormat = 6;  // "U8"
        DataSettingTEXT text;
        field.set(d1, d2, text, value.text);
        const IDataSetting& setting = field.kind == Kind::OneD ? static_cast<const IDataSetting&>(d1)
                                      : field.kind == Kind::TwoD ? static_cast<const IDataSetting&>(d2)
                                                                 : static_cast<const IDataSetting&>(text);
        const int32_t size = setting.ReadSize();
        if (value.trunc == kMin) {
          EXPECT_LE(size, 0) << "a value with no exact 32-bit size must read nothing";
        } else {
          EXPECT_EQ(size, field.expectedSize(value.trunc));
        }

        std::vector<uint8_t> buffer(16, 0x11);
        OffscreenImage image(64, 64);
        ResetLargestRequest();
        const ReadOutcome r = ReadSourceBytes(buffer, *source, size);
        const std::size_t asked = size > 0 ? static_cast<std::size_t>(size) : 0;
        EXPECT_LE(LargestRequestSinceReset(), asked + kAllowance);
        if (size <= 0) {
          EXPECT_FALSE(r.wentAhead);
          EXPECT_EQ(r.status, ReadStatus::NothingToRead);
          EXPECT_EQ(buffer, std::vector<uint8_t>(16, 0x11));
          continue;
        }
        if (r.status == ReadStatus::OutOfMemory) {
          EXPECT_EQ(buffer, std::vector<uint8_t>(16, 0x11));
          continue;
        }
        ASSERT_TRUE(r.wentAhead);
        // The file holds 4096 bytes: the buffer grows no further than it can fill.
        ASSERT_EQ(buffer.size(), std::min<std::size_t>(asked, 4096));
        EXPECT_EQ(r.status, size > 4096 ? ReadStatus::ShortRead : ReadStatus::Ok);

        // The renderer of the interpretation, as the view calls it.
        ResetLargestRequest();
        std::size_t renderAllowance = kAllowance;
        switch (field.kind) {
          case Kind::OneD:
            // The value list holds 8 bytes per "char": a 2 GiB read would ask 16 GiB of it, which
            // a test machine cannot spare; those conversions are left to the fuzzer's small sizes.
            if (buffer.size() <= kLargestConverted) {
              std::vector<double> values;
              ConvertValues(values, d1, buffer.data(), buffer.size());
              EXPECT_EQ(values.size(), buffer.size());
              renderAllowance += buffer.size() * sizeof(double);
              PlotGraph(image, values, d1, PixelRect{0, 0, 64, 64}, PixelRect{0, 0, 64, 64});
            }
            break;
          case Kind::TwoD:
            // Accepted only when |line stride| x height is the read size; the image then
            // grows to W x H at most.
            DecodeImage(image, buffer.data(), buffer.size(), d2);
            renderAllowance += static_cast<std::size_t>(image.Width()) * image.Height() * 4;
            break;
          case Kind::Text:
            DrawHexText(image, glyphs, buffer, text);
            break;
        }
        EXPECT_LE(LargestRequestSinceReset(), renderAllowance);
      }
      EXPECT_EQ(LiveHeapBytes(), liveBefore) << "memory did not come back";
    }
  }
  fs::remove(path);
}

}  // namespace
