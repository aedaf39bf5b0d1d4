/*
 * Compares the conversion of scalar, colour and one-bit buffers to 32-bit pixels with separately
 * computed values. The geometry checks fill a source block with seeded bytes, convert it into a
 * framed destination, then test each pixel against its source element and the frame against its
 * preset word. They and the raw-value checks run inside a helper that switches the conversion path
 * and the streaming threshold; both settings outlast a call, so the helper puts them back at the
 * end. The other tests use small fixed inputs with results worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "gl/Buffer2D.h"
#include "gl/Color.h"
#include "gl/ConvertToColor4.h"
#include "gl/ValueRange.h"

namespace {

// The top byte is 0xA5, while grey, 5-6-5, 24-bit and one-bit results have 0xFF there, so such a
// pixel cannot be mistaken for an untouched word.
constexpr uint32_t kGuard = 0xA5A5A5A5u;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Destination with a guard frame: `extra` spare pixels at the end of every row and one guard row
// above and below the w x h rectangle, all preset to kGuard.
struct Dest {
  // The stride counts pixels, and the buffer takes bytes, hence the factor 4. Row 0 starts one
  // stride into the block, past the upper guard row; bottom-up it starts at memory row h, and the
  // negative pitch walks back to memory row 1.
  Dest(int32_t w, int32_t h, bool bottomUp = false, int32_t extra = 3)
      : width(w), height(h), stride(w + extra), words(static_cast<size_t>(stride) * (h + 2), kGuard) {
    uint32_t* top = words.data() + stride * (bottomUp ? h : 1);
    buffer = gl::Buffer2D<gl::Pixel4>(w, h, (bottomUp ? -stride : stride) * 4, static_cast<void*>(top));
  }
  uint32_t At(int32_t x, int32_t y) const {
    uint32_t v;
    std::memcpy(&v, buffer.Element(x, y), 4);
    return v;
  }
  // Number of words outside the rectangle that lost their guard value.
  int GuardDamage() const {
    // Works on addresses instead of indices, so the same test serves both pitch signs: a word is
    // inside when it falls in the width * 4 bytes of some row. Each word may scan all rows, so the
    // cost grows with words times height.
    int damaged = 0;
    for (size_t i = 0; i < words.size(); ++i) {
      const auto* p = reinterpret_cast<const uint8_t*>(&words[i]);
      bool inside = false;
      for (int32_t y = 0; y < height && !inside; ++y) {
        const uint8_t* row = buffer.Row(y);
        inside = p >= row && p < row + width * 4;
      }
      if (!inside && words[i] != kGuard) ++damaged;
    }
    return damaged;
  }
  // The constructor sizes words from the member stride, so stride must stay declared before words:
  // members are initialised in declaration order.
  int32_t width, height, stride;
  std::vector<uint32_t> words;
  gl::Buffer2D<gl::Pixel4> buffer;
};

// Source block of exactly the bytes the w x h elements occupy (so AddressSanitizer sees any read
// past either end), starting at an odd address, with 3 padding bytes between rows.
template <typename T>
struct Source {
  Source(int32_t w, int32_t h, int32_t stride, bool bottomUp, uint32_t seed) {
    // The last element of a row takes its own size and not a full stride. Three 2-byte elements at
    // stride 5 give 2 * 5 + 2 = 12 bytes and a pitch of 15; the block ends with the last row's
    // final element, without padding.
    const int32_t rowBytes = (w - 1) * stride + static_cast<int32_t>(sizeof(T));
    pitch = rowBytes + 3;
    bytes.resize(static_cast<size_t>(h - 1) * pitch + rowBytes + 1);
    // The same seed gives the same bytes, so a failure can be repeated. The shift takes bits 23 to
    // 30 of the state, because the low bits of such a generator repeat after short periods.
    for (auto& b : bytes) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 23);
    uint8_t* first = bytes.data() + 1;
    // Bottom-up, row 0 is the last row in memory and the pitch is negative. The buffer points into
    // bytes, so it is valid for as long as that vector is neither resized nor destroyed.
    buffer = gl::Buffer2D<T>(w, h, bottomUp ? -pitch : pitch,
                             static_cast<void*>(first + (bottomUp ? (h - 1) * pitch : 0)));
    this->stride = stride;
  }
  const uint8_t* ElementBytes(int32_t x, int32_t y) const { return buffer.Row(y) + x * stride; }
  std::vector<uint8_t> bytes;
  int32_t pitch = 0, stride = 0;
  gl::Buffer2D<T> buffer;
};

// The multiplication copies g into the three colour bytes, which holds for 0 to 255; a larger g
// would carry into the next byte.
uint32_t Grey(int g) {
  return 0xFF000000u | static_cast<uint32_t>(g) * 0x010101u;
}

// The grey formula written out independently of the kit.
uint32_t ReferenceGrey(double v, const gl::ValueRange& range) {
  // The negated comparison also sends NaN to 0. That covers a zero span, where a value equal to
  // the minimum gives 0 times infinity. Adding 0.5 before truncating rounds to nearest: 63.7 in
  // [0, 255] becomes 64.2 and then 64.
  double t = (v - range.minimum) * range.inverseSpan;
  if (!(t > 0)) t = 0;
  if (t > 1) t = 1;
  return Grey(static_cast<int>(std::trunc(t * 255 + 0.5)));
}

// The bytes are copied out because an element may lie at an address unsuitable for T. Widening to
// double is exact for each scalar type tested, so the reference adds no rounding of its own before
// the formula.
template <typename T>
uint32_t Reference(const uint8_t* p, const gl::ValueRange& range) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return ReferenceGrey(static_cast<double>(v), range);
}
template <>
uint32_t Reference<ColorB5G6R5>(const uint8_t* p, const gl::ValueRange&) {
  // The low byte comes first. Each field moves to the top of its output byte and the freed low
  // bits stay zero, so full green, 63, becomes 63 << 2 = 252 and not 255.
  const uint32_t v = p[0] | (p[1] << 8);
  return 0xFF000000u | ((v >> 11) << 19) | (((v >> 5) & 0x3F) << 10) | ((v & 0x1F) << 3);
}
template <>
uint32_t Reference<gl::Pixel3>(const uint8_t* p, const gl::ValueRange&) {
  return 0xFF000000u | (p[2] << 16) | (p[1] << 8) | p[0];
}
template <>
uint32_t Reference<gl::Pixel4>(const uint8_t* p, const gl::ValueRange&) {
  // The fourth byte is widened to unsigned before the shift, since a promoted int would be shifted
  // into its sign bit for values of 128 and above.
  return static_cast<uint32_t>(p[3]) << 24 | (p[2] << 16) | (p[1] << 8) | p[0];
}

template <typename T>
void Convert(gl::Buffer2D<gl::Pixel4>& dst, const gl::Buffer2D<T>& src, int32_t stride, int32_t w, int32_t h,
             const gl::ValueRange& range) {
  // Scalars need a range and colours have an overload without one. The branch is chosen at compile
  // time, so the call that does not fit T is discarded and not compiled for it.
  if constexpr (std::is_arithmetic_v<T>) {
    gl::ConvertToColor4(dst, src, stride, w, h, range);
  } else {
    gl::ConvertToColor4(dst, src, stride, w, h);
  }
}

// Floating sources get mostly in-range values, with NaN, infinities and -0 among them.
template <typename T>
void PlantValues(Source<T>& s, int32_t w, int32_t h) {
  if constexpr (std::is_floating_point_v<T>) {
    const double specials[] = {kNaN, kInf, -kInf, -0.0, 1e300};
    int n = 0;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x, ++n) {
        // Every seventh element from n = 3 on is special. As 7 and 5 share no factor, n = 3, 10,
        // 17, 24 and 31 pick entries 3, 0, 2, 4 and 1, so 32 elements are enough to meet all five.
        // The others spread over -185 to 184.63.
        const T v = static_cast<T>(n % 7 == 3 ? specials[n % 5] : (n * 37 % 1000 - 500) * 0.37);
        std::memcpy(const_cast<uint8_t*>(s.ElementBytes(x, y)), &v, sizeof v);
      }
  }
}

// Widths 1..64 and a few long rows (every kernel runs its aligned body, its head and its tail).
std::vector<int32_t> Widths() {
  std::vector<int32_t> widths;
  for (int32_t w = 1; w <= 64; ++w) widths.push_back(w);
  for (int32_t w : {95, 128, 131, 200}) widths.push_back(w);
  return widths;
}

// Runs check once for every conversion path this build and processor have, each with the
// output written through the caches and with streaming stores (threshold 0), then restores the
// defaults.
template <typename Check>
void OnEveryPath(Check check) {
  const gl::ConversionPath paths[] = {gl::ConversionPath::Plain, gl::ConversionPath::Sse2,
                                      gl::ConversionPath::Ssse3, gl::ConversionPath::Avx2,
                                      gl::ConversionPath::Avx512};
  const char* names[] = {"plain", "SSE2", "SSSE3", "AVX2", "AVX-512"};
  for (int i = 0; i < 5; ++i) {
    // Skipping paths that are not available keeps the suite usable on any processor.
    if (!gl::ConversionPathAvailable(paths[i])) continue;
    for (bool streaming : {false, true}) {
      // The trace adds the path's name to each failure reported from check(), whose own messages
      // do not know which path is in force.
      SCOPED_TRACE(std::string(names[i]) + (streaming ? " streaming" : ""));
      gl::LimitConversionPath(paths[i]);
      gl::SetStreamingThreshold(streaming ? 0 : INT64_MAX);
      check();
    }
  }
  // Reached even after a failed ASSERT in check(), because that returns from the function holding
  // it and not from this one. Without the reset, later tests would run with the last path and
  // threshold set here.
  gl::LimitConversionPath(gl::ConversionPath::Avx512);
  gl::SetStreamingThreshold(int64_t{16} << 20);
}

// Every width, both row orders, contiguous and odd strides: each pixel matches the reference
// and nothing outside the rectangle changes.
template <typename T>
void CheckGeometry(const gl::ValueRange& range) {
  const int32_t size = static_cast<int32_t>(sizeof(T));
  // Covers packed elements, one spare byte, and a gap wider than the element; the last two put
  // neighbouring elements at changing alignments.
  for (int32_t stride : {size, size + 1, 2 * size + 1}) {
    for (bool srcUp : {false, true}) {
      for (int32_t w : Widths()) {
        for (int32_t h : {1, 3}) {
          Source<T> src(w, h, stride, srcUp, static_cast<uint32_t>(w * 131 + h + stride));
          PlantValues(src, w, h);
          // The destination runs in the opposite row order to the source, so rows must be matched
          // by index; a copy in plain memory order would turn the image upside down and fail for h
          // = 3.
          Dest dst(w, h, !srcUp);
          Convert(dst.buffer, src.buffer, stride, w, h, range);
          const std::string where = "stride " + std::to_string(stride) + " w " + std::to_string(w) + " h " +
                                    std::to_string(h) + (srcUp ? " bottom-up" : "");
          for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
              ASSERT_EQ(dst.At(x, y), Reference<T>(src.ElementBytes(x, y), range))
                  << where << " at " << x << "," << y;
          ASSERT_EQ(dst.GuardDamage(), 0) << where;
        }
      }
    }
  }
}

// The ranges are mostly narrower than what the type can hold, so clamping at both ends is
// exercised as well as the ramp. The double range has its maximum below its minimum.
TEST(ConvertToColor4Geometry, ScalarSources) {
  OnEveryPath([] {
    CheckGeometry<signed char>(gl::ValueRange(-100, 100));
    CheckGeometry<unsigned char>(gl::ValueRange(10, 200));
    CheckGeometry<short>(gl::ValueRange(-20000, 30000));
    CheckGeometry<unsigned short>(gl::ValueRange(0, 65535));
    CheckGeometry<int>(gl::ValueRange(-2e9, 2e9));
    CheckGeometry<unsigned int>(gl::ValueRange(0, 4294967295.0));
    CheckGeometry<float>(gl::ValueRange(-200, 200));
    CheckGeometry<double>(gl::ValueRange(150, -150));
  });
}

TEST(ConvertToColor4Geometry, ColourSources) {
  // The empty range is a placeholder: colour conversions take none, and their references ignore
  // it.
  OnEveryPath([] {
    CheckGeometry<ColorB5G6R5>({});
    CheckGeometry<gl::Pixel3>({});
    CheckGeometry<gl::Pixel4>({});
  });
}

// One-bit rows of every width, both row orders, against the bit order most significant first.
TEST(ConvertToColor4Geometry, OneBitSources) {
  OnEveryPath([] {
    for (bool up : {false, true}) {
      for (int32_t w : Widths()) {
        // Rows are rounded up to whole bytes, plus one spare byte: w = 9 needs 2 bytes and gets a
        // pitch of 3. The bits beyond w are random too, so using them as pixels would show up as
        // guard damage.
        const int32_t h = 3, pitch = (w + 7) / 8 + 1;
        std::vector<uint8_t> bytes(static_cast<size_t>(pitch) * h);
        uint32_t seed = static_cast<uint32_t>(w);
        for (auto& b : bytes) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 23);
        const gl::Buffer2D<bool> src(w, h, up ? -pitch : pitch,
                                     static_cast<const void*>(bytes.data() + (up ? (h - 1) * pitch : 0)));
        Dest dst(w, h, up);
        gl::ConvertToColor4(dst.buffer, src);
        for (int32_t y = 0; y < h; ++y)
          for (int32_t x = 0; x < w; ++x)
            ASSERT_EQ(dst.At(x, y), src.Bit(x, y) ? 0xFFFEFEFEu : 0xFF000000u)
                << "w " << w << " at " << x << "," << y;
        ASSERT_EQ(dst.GuardDamage(), 0) << "w " << w;
      }
    }
  });
}

// Converts the values as one packed row and returns the raw words. The output has no guard frame
// here.
template <typename T>
std::vector<uint32_t> ConvertRow(const std::vector<T>& values, const gl::ValueRange& range) {
  std::vector<uint32_t> out(values.size(), kGuard);
  const auto n = static_cast<int32_t>(values.size());
  gl::Buffer2D<gl::Pixel4> dst(n, 1, n * 4, static_cast<void*>(out.data()));
  const gl::Buffer2D<T> src(n, 1, n * static_cast<int32_t>(sizeof(T)),
                            static_cast<const void*>(values.data()));
  gl::ConvertToColor4(dst, src, sizeof(T), n, 1, range);
  return out;
}

TEST(ConvertToColor4Scalar, WorkedValues) {
  EXPECT_EQ(
      ConvertRow<float>({0, 100, 63.7f, 255, 300, -5, static_cast<float>(kNaN)}, gl::ValueRange(0, 255)),
      (std::vector<uint32_t>{Grey(0), Grey(100), Grey(64), Grey(255), Grey(255), Grey(0), Grey(0)}));
  EXPECT_EQ(ConvertRow<double>({kNaN, -kInf, kInf}, gl::ValueRange(0, 1)),
            (std::vector<uint32_t>{Grey(0), Grey(0), Grey(255)}));
  // Equal ends: infinite inverse span, a step at the minimum.
  EXPECT_EQ(ConvertRow<double>({4, 5, 5.0000001, 6}, gl::ValueRange(5, 5)),
            (std::vector<uint32_t>{Grey(0), Grey(0), Grey(255), Grey(255)}));
  // Maximum below minimum: inverted ramp.
  EXPECT_EQ(ConvertRow<unsigned char>({0, 255, 128}, gl::ValueRange(255, 0)),
            (std::vector<uint32_t>{Grey(255), Grey(0), Grey(127)}));
  // 32768 / 65535 * 255 is about 127.502, and adding 0.5 carries it just past 128.
  EXPECT_EQ(ConvertRow<unsigned short>({32768, 65535, 0}, gl::ValueRange(0, 65535)),
            (std::vector<uint32_t>{Grey(128), Grey(255), Grey(0)}));
  // Unsigned 32-bit values of 2^31 and above stay positive.
  EXPECT_EQ(ConvertRow<unsigned int>({2147483648u, 4294967295u, 1u}, gl::ValueRange(0, 4294967295.0)),
            (std::vector<uint32_t>{Grey(128), Grey(255), Grey(0)}));
  // INT32_MIN lies far below the range and clamps to 0, -1 sits on the minimum and also gives 0,
  // and INT32_MAX clamps to 255.
  EXPECT_EQ(ConvertRow<int>({INT32_MIN, -1, INT32_MAX}, gl::ValueRange(-1, 1)),
            (std::vector<uint32_t>{Grey(0), Grey(0), Grey(255)}));
  EXPECT_EQ(ConvertRow<signed char>({-128, 0, 127}, gl::ValueRange(-128, 127)),
            (std::vector<uint32_t>{Grey(0), Grey(128), Grey(255)}));
}

// The 8- and 16-bit conversions answer from per-range tables for large images and evaluate the
// formula directly for small ones; both must give the formula's result for every raw value, also
// right after the range changes.
template <typename T>
void CheckEveryRawValue(const std::vector<gl::ValueRange>& ranges) {
  using Raw = std::conditional_t<sizeof(T) == 1, uint8_t, uint16_t>;
  // One element for each bit pattern: 256 as a 16 x 16 image, or 65536 as 256 x 256.
  constexpr int32_t kCount = 1 << (8 * sizeof(T));
  std::vector<Raw> raw(kCount);
  for (int32_t i = 0; i < kCount; ++i) raw[i] = static_cast<Raw>(i);
  const int32_t w = sizeof(T) == 1 ? 16 : 256, h = kCount / w;
  for (const gl::ValueRange& range : ranges) {
    for (bool rowByRow : {true, false}) {
      std::vector<uint32_t> out(kCount, kGuard);
      // The first pass makes h calls of one row each, the second a single call for the whole
      // image. In the first pass the buffers still describe all remaining rows, and the requested
      // height of 1 limits each call.
      for (int32_t first = 0; first < h; first += rowByRow ? 1 : h) {
        gl::Buffer2D<gl::Pixel4> dst(w, h - first, w * 4, static_cast<void*>(out.data() + first * w));
        const gl::Buffer2D<T> src(w, h - first, w * static_cast<int32_t>(sizeof(T)),
                                  static_cast<const void*>(raw.data() + first * w));
        gl::ConvertToColor4(dst, src, sizeof(T), w, rowByRow ? 1 : h, range);
      }
      for (int32_t i = 0; i < kCount; ++i) {
        // Copying the bits reads the raw pattern as T, so 0xFF is -1 for signed char. In the
        // message, +v promotes it so that it prints as a number and not as a character.
        T v;
        std::memcpy(&v, &raw[i], sizeof v);
        ASSERT_EQ(out[i], ReferenceGrey(v, range)) << +v << " in [" << range.minimum << ", " << range.maximum
                                                   << "]" << (rowByRow ? " row by row" : "");
      }
    }
  }
}

TEST(ConvertToColor4Scalar, EveryEightAndSixteenBitValue) {
  // Includes a zero span (7, 7), an inverted range and a NaN end. The first range comes back at
  // the end, after different ones, so a table kept from another range would give wrong greys.
  const std::vector<gl::ValueRange> ranges = {
      gl::ValueRange(0, 255), gl::ValueRange(-1000, 1000), gl::ValueRange(0, 2000), gl::ValueRange(0, 65535),
      gl::ValueRange(7, 7),   gl::ValueRange(300, -300),   gl::ValueRange(kNaN, 1), gl::ValueRange(0, 255)};
  OnEveryPath([&ranges] {
    CheckEveryRawValue<signed char>(ranges);
    CheckEveryRawValue<unsigned char>(ranges);
    CheckEveryRawValue<short>(ranges);
    CheckEveryRawValue<unsigned short>(ranges);
  });
}

TEST(ConvertToColor4Colour, FiveSixFiveUsesPlainShifts) {
  struct Case {
    uint16_t v;
    uint32_t word;
  };
  for (const Case& c : {Case{0xF800, 0xFFF80000u}, Case{0x07E0, 0xFF00FC00u}, Case{0x001F, 0xFF0000F8u},
                        Case{0xFFFF, 0xFFF8FCF8u}, Case{0x0000, 0xFF000000u}}) {
    const uint8_t bytes[2] = {static_cast<uint8_t>(c.v), static_cast<uint8_t>(c.v >> 8)};
    uint32_t out = kGuard;
    gl::Buffer2D<gl::Pixel4> dst(1, 1, 4, static_cast<void*>(&out));
    gl::ConvertToColor4(dst, gl::Buffer2D<ColorB5G6R5>(1, 1, 2, static_cast<const void*>(bytes)), 2, 1, 1);
    EXPECT_EQ(out, c.word) << std::hex << c.v;
  }
}

TEST(ConvertToColor4Common, SizeIsTheSmallestOfRequestSourceAndDestination) {
  std::vector<uint8_t> bytes(40 * 30, 200);
  const gl::Buffer2D<unsigned char> src(40, 30, 40, static_cast<const void*>(bytes.data()));
  struct Case {
    int32_t srcW, srcH, dstW, dstH, reqW, reqH, wroteW, wroteH;
  };
  // The fields are source, destination and requested sizes, then the size expected to be written.
  // A negative request sets no limit, so -1 x -5 gives the full 40 x 30, while a request of 0
  // writes nothing. An empty or negative source size writes nothing either.
  for (const Case& c : {Case{40, 30, 1000, 1000, 100, 100, 40, 30}, Case{40, 30, 1000, 1000, -1, -5, 40, 30},
                        Case{40, 30, 10, 1000, 100, 100, 10, 30}, Case{40, 30, 1000, 1000, 7, 3, 7, 3},
                        Case{40, 30, 1000, 1000, 0, 100, 0, 0}, Case{0, 30, 1000, 1000, 100, 100, 0, 0},
                        Case{40, -2, 1000, 1000, 100, 100, 0, 0}}) {
    Dest dst(c.dstW, c.dstH, false, 1);
    const gl::Buffer2D<unsigned char> s(c.srcW, c.srcH, 40, static_cast<const void*>(bytes.data()));
    gl::ConvertToColor4(dst.buffer, s, 1, c.reqW, c.reqH, gl::ValueRange(0, 255));
    int written = 0;
    // Counts changed words over the whole block, frame included, so the total must equal the
    // expected area; the last corner is then checked for position.
    for (uint32_t word : dst.words) written += word != kGuard;
    EXPECT_EQ(written, c.wroteW * c.wroteH) << c.reqW << "x" << c.reqH;
    if (c.wroteW > 0) {
      EXPECT_EQ(dst.At(c.wroteW - 1, c.wroteH - 1), Grey(200));
    }
  }
  // A pixel stride that is not positive converts nothing.
  for (int32_t stride : {0, -1, INT32_MIN}) {
    Dest dst(40, 30);
    gl::ConvertToColor4(dst.buffer, src, stride, 40, 30, gl::ValueRange(0, 255));
    EXPECT_EQ(dst.GuardDamage(), 0) << stride;
    EXPECT_EQ(dst.At(0, 0), kGuard) << stride;
  }
}

TEST(ConvertToColor4OneBit, SetBitsAre254AndTheDestinationIsNeverOverrun) {
  // Each row is 2 bytes, most significant bit first: 0xA0, 0xC0 sets pixels 0, 2, 8 and 9. The low
  // six bits of the second byte belong to no pixel.
  const uint8_t bytes[6] = {0xA0, 0xC0, 0xFF, 0xC0, 0x00, 0x00};
  const gl::Buffer2D<bool> src(10, 3, 2, bytes);
  const uint32_t S = 0xFFFEFEFEu, C = 0xFF000000u;
  Dest dst(10, 3);
  gl::ConvertToColor4(dst.buffer, src);
  const uint32_t expected[3][10] = {
      {S, C, S, C, C, C, C, C, S, S}, {S, S, S, S, S, S, S, S, S, S}, {C, C, C, C, C, C, C, C, C, C}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 10; ++x) EXPECT_EQ(dst.At(x, y), expected[y][x]) << x << "," << y;
  EXPECT_EQ(dst.GuardDamage(), 0);

  // A destination smaller than the source, and bottom-up: the result is cut to 4 x 2 and rows
  // still match by index.
  Dest small(4, 2, true);
  gl::ConvertToColor4(small.buffer, src);
  EXPECT_EQ(small.GuardDamage(), 0);
  EXPECT_EQ(small.At(3, 1), S);
  EXPECT_EQ(small.At(2, 0), S);
}

}  // namespace
