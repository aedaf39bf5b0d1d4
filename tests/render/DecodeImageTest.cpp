/*
 * Exercises the decoding of a byte block into an offscreen image: which pixel each byte reaches,
 * how values become greys, and which settings are refused. Tests describe a picture with text
 * settings, decode it through DecodeImage and read single pixels back. Images are often painted
 * with a pattern beforehand, so that pixels which must stay untouched can be recognised.
 * Hand-computed cases come first; two seeded random tests then cover memory bounds and compare
 * whole images with a one-pixel reference conversion. The image class's own replacement rules are
 * tested as well, because decoding relies on them when a picture does not fit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "model/Vocabulary.h"
#include "gl/ConvertToColor4.h"
#include "render/DecodeImage.h"
#include "render/OffscreenImage.h"

using namespace model;
using namespace render;

namespace {

using rt::Bgra;
using rt::PixelAt;

// These numbers are the codes that go into the setting's format field, so they must stay in step
// with the decoder. They run from 0 to 11 without gaps, which lets the tests loop over them and
// use -1 and 12 as the nearest invalid codes.
constexpr int32_t kB5G6R5 = 0, kB8G8R8 = 1, kB8G8R8A8 = 2, kF32 = 3, kF64 = 4, kBit1 = 5, kU8 = 6, kU16 = 7,
                  kU32 = 8, kS8 = 9, kS16 = 10, kS32 = 11;

gl::Pixel4 Grey(uint8_t v) { return Bgra(v, v, v, 255); }

bool Decode(OffscreenImage& image, const std::vector<uint8_t>& bytes, const rt::Setting2D& s) {
  return DecodeImage(image, bytes.data(), bytes.size(), s.Make());
}

// Each byte holds its own index, so a decoded grey over the range 0 to 255 names the byte it came
// from. Indices above 255 wrap, so larger blocks lose that property.
std::vector<uint8_t> Iota(std::size_t n) {
  std::vector<uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i);
  return v;
}

TEST(DecodeImage, WorkedExampleAndNegativeLineStride) {
  std::vector<uint8_t> bytes;
  for (uint16_t v : {1000, 2000, 3000, 4000, 32768, 65535}) rt::Append(bytes, v);
  OffscreenImage image(64, 64);
  ASSERT_TRUE(Decode(image, bytes, {"3", "2", kU16, "", "", "0", "65535"}));
  EXPECT_EQ(image.imageWidth, 3u);
  EXPECT_EQ(image.imageHeight, 2u);
  EXPECT_EQ(PixelAt(image, 1, 1), Grey(128));  // bytes 8 and 9: 32768
  EXPECT_EQ(PixelAt(image, 2, 1), Grey(255));
  EXPECT_EQ(PixelAt(image, 0, 0), Grey(4));    // trunc(1000 / 65535 * 255 + 0.5)

  // A negative stride starts at the last line of the block, (2 - 1) * 6 = byte 6, and walks back
  // towards byte 0.
  ASSERT_TRUE(Decode(image, bytes, {"3", "2", kU16, "", "-6", "0", "65535"}));
  EXPECT_EQ(PixelAt(image, 1, 0), Grey(128));  // image line 0 is bytes 6 to 11
  EXPECT_EQ(PixelAt(image, 0, 1), Grey(4));    // image line 1 is bytes 0 to 5
}

// The byte count must match exactly, so one byte too many is refused like one too few. Several
// cases supply the count that the bad stride itself would ask for, such as 45 = 5 * 9, so that
// only the stride check can refuse them. In the wrapping case 65536 * 65536 is 2^32, which would
// be 0 in 32 bits and pass for a short line.
TEST(DecodeImage, InputThatDoesNotFitLeavesPictureAndSize) {
  struct Case {
    const char* name;
    std::size_t bytes;
    rt::Setting2D setting;
  } cases[] = {
      {"49 bytes for 10 x 5 U8", 49, {"10", "5", kU8}},
      {"51 bytes for 10 x 5 U8", 51, {"10", "5", kU8}},
      {"width 0", 50, {"0", "5", kU8}},
      {"negative width", 50, {"-10", "5", kU8}},
      {"invalid width", 50, {"10+", "5", kU8}},
      {"height 0", 50, {"10", "", kU8}},
      {"negative height", 50, {"10", "-5", kU8}},
      {"NaN height", 50, {"10", "0/0", kU8}},
      {"pixel stride 0", 50, {"10", "5", kU8, "0"}},
      {"negative pixel stride", 50, {"10", "5", kU8, "-1"}},
      {"pixel stride 1 for U16", 50, {"10", "5", kU16, "1"}},
      {"pixel stride 0 for 1", 10, {"10", "5", kBit1, "0"}},
      {"line stride 0", 50, {"10", "5", kU8, "", "0"}},
      {"line stride below line length", 45, {"10", "5", kU8, "", "9"}},
      {"negative line stride below line length", 45, {"10", "5", kU8, "", "-9"}},
      {"NaN line stride", 50, {"10", "5", kU8, "", "0/0"}},
      {"format code -1", 50, {"10", "5", -1, "", "10"}},
      {"format code 12", 50, {"10", "5", 12, "", "10"}},
      {"format code 12 without stride", 50, {"10", "5", 12}},
      {"line length beyond 32 bits", 8, {"2147483647", "1", kF64}},
      {"pixel stride times width wraps 32 bits", 1, {"65536", "1", kU8, "65536", "1"}},
      {"huge width, short line stride", 64, {"2147483647", "1", kU8, "", "64"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OffscreenImage image(40, 30);
    rt::Paint(image, 9);
    // The decoded size is set to values that no case asks for. A decoder that stored the new size
    // before it finished checking would be caught here, just as the snapshot catches early pixel
    // writes.
    image.imageWidth = 7;
    image.imageHeight = 3;
    const auto before = rt::Snapshot(image);
    const auto bytes = Iota(c.bytes);
    EXPECT_FALSE(Decode(image, bytes, c.setting));
    EXPECT_EQ(image.Width(), 40);
    EXPECT_EQ(image.Height(), 30);
    EXPECT_EQ(image.imageWidth, 7u);
    EXPECT_EQ(image.imageHeight, 3u);
    EXPECT_TRUE(rt::Snapshot(image) == before);
  }
}

TEST(DecodeImage, PixelStridesAndOneBitLines) {
  OffscreenImage image(64, 64);
  // U8 with pixel stride 4: 40-byte lines, only the first byte of every 4 is shown.
  ASSERT_TRUE(Decode(image, Iota(200), {"10", "5", kU8, "4", "", "0", "255"}));
  EXPECT_EQ(PixelAt(image, 1, 0), Grey(4));
  EXPECT_EQ(PixelAt(image, 2, 1), Grey(48));
  // U16 with pixel stride 3 (above its 2 bytes) is accepted.
  ASSERT_TRUE(Decode(image, std::vector<uint8_t>(12, 0xFF), {"2", "2", kU16, "3", "", "0", "65535"}));
  // "1" with width 10: two bytes per line; an enabled pixel stride has no effect.
  const std::vector<uint8_t> bits = {0xA0, 0xC0, 0xFF, 0xFF, 0x00, 0x00};
  for (const char* stride : {"", "7"}) {
    SCOPED_TRACE(stride);
    // Painting again in each pass keeps the pixels of the previous pass from satisfying the
    // checks.
    rt::Paint(image, 1);
    ASSERT_TRUE(Decode(image, bits, {"10", "3", kBit1, stride}));
    // The highest bit of a byte is the leftmost pixel: 0xA0 is 10100000 and fills columns 0 to 7,
    // and the top two bits of 0xC0 fill columns 8 and 9. A set bit shows as 254, not 255.
    const int expected[10] = {1, 0, 1, 0, 0, 0, 0, 0, 1, 1};
    for (int x = 0; x < 10; ++x) EXPECT_EQ(PixelAt(image, x, 0), Grey(expected[x] ? 254 : 0)) << x;
    EXPECT_EQ(PixelAt(image, 9, 1), Grey(254));
    EXPECT_EQ(PixelAt(image, 9, 2), Grey(0));
    EXPECT_NE(PixelAt(image, 10, 0), Grey(0));  // beyond the width: untouched
  }
}

TEST(DecodeImage, LineStridesSkipGapsAndRunUpsideDown) {
  OffscreenImage image(16, 16);
  // Lines of 2 bytes, 5 apart: bytes 2..4 and 7..9 are skipped.
  ASSERT_TRUE(Decode(image, Iota(15), {"2", "3", kU8, "", "5", "0", "255"}));
  EXPECT_EQ(PixelAt(image, 0, 1), Grey(5));
  EXPECT_EQ(PixelAt(image, 1, 2), Grey(11));
  // -(line length): the block upside down.
  ASSERT_TRUE(Decode(image, Iota(6), {"2", "3", kU8, "", "-2", "0", "255"}));
  EXPECT_EQ(PixelAt(image, 0, 0), Grey(4));
  EXPECT_EQ(PixelAt(image, 1, 0), Grey(5));
  EXPECT_EQ(PixelAt(image, 0, 2), Grey(0));
}

// A grey is trunc((v - min) / (max - min) * 255 + 0.5), held within 0 to 255, and NaN gives 0.
// With min 255 and max 0, the value 51 becomes -204 / -255 * 255 = 204. When both ends are equal
// there is nothing to divide by, so the test is strictly above: 100 against 100 stays black and
// 101 is white.
TEST(DecodeImage, ValueRanges) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<uint8_t> f32;
  for (float v : {0.5f, 2.0f, -1.0f, nan}) rt::Append(f32, v);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    rt::Setting2D setting;
    std::vector<uint8_t> greys;
  } cases[] = {
      {"F32 0..1", f32, {"4", "1", kF32, "", "", "0", "1"}, {128, 255, 0, 0}},
      {"min = max: above white, else black", {0, 1, 200, 0}, {"4", "1", kU8, "", "", "", ""}, {0, 255, 255, 0}},
      {"min = max = 100", {99, 100, 101, 0}, {"4", "1", kU8, "", "", "100", "100"}, {0, 0, 255, 0}},
      {"min > max inverts", {0, 255, 51, 204}, {"4", "1", kU8, "", "", "255", "0"}, {255, 0, 204, 51}},
      {"S8 signed", {0x80, 0x7F, 0x00, 0xFF}, {"4", "1", kS8, "", "", "-128", "127"}, {0, 255, 128, 127}},
      {"invalid range expression counts as 0", {0, 1, 2, 3}, {"4", "1", kU8, "", "", "x", "4"}, {0, 64, 128, 191}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OffscreenImage image(8, 8);
    ASSERT_TRUE(Decode(image, c.bytes, c.setting));
    for (int x = 0; x < 4; ++x) EXPECT_EQ(PixelAt(image, x, 0), Grey(c.greys[static_cast<std::size_t>(x)])) << x;
  }
}

TEST(DecodeImage, EveryFormatDecodesItsFirstPixel) {
  // Puts the value's own bytes into a block, so that the cases can be written as typed numbers.
  auto bytesOf = [](auto value) {
    std::vector<uint8_t> b;
    rt::Append(b, value);
    return b;
  };
  // The range 0 to 255 maps a value to itself, so expected greys can be read off the input. For
  // B5G6R5 the fields are only shifted up, 31 * 8 = 248 and 63 * 4 = 252, so full white stays
  // below 255. 0x80000000 as U32 clamps to 255, whereas a signed reading would be negative and
  // come out black.
  struct Case {
    int32_t format;
    std::vector<uint8_t> bytes;
    gl::Pixel4 expected;
  } cases[] = {
      {kB5G6R5, bytesOf(uint16_t{0xFFFF}), Bgra(248, 252, 248, 255)},
      {kB5G6R5, bytesOf(uint16_t{0xF800}), Bgra(0, 0, 248, 255)},
      {kB8G8R8, {10, 20, 30}, Bgra(10, 20, 30, 255)},
      {kB8G8R8A8, {10, 20, 30, 40}, Bgra(10, 20, 30, 40)},  // alpha kept
      {kF32, bytesOf(100.0f), Grey(100)},
      {kF64, bytesOf(63.7), Grey(64)},
      {kBit1, {0x80}, Grey(254)},
      {kU8, {200}, Grey(200)},
      {kU16, bytesOf(uint16_t{255}), Grey(255)},
      {kU32, bytesOf(uint32_t{0x80000000u}), Grey(255)},  // stays positive
      {kS8, {0xFF}, Grey(0)},
      {kS16, bytesOf(int16_t{-5}), Grey(0)},
      {kS32, bytesOf(int32_t{128}), Grey(128)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    OffscreenImage image(4, 4);
    rt::Paint(image, 3);
    ASSERT_TRUE(Decode(image, c.bytes, {"1", "1", c.format, "", "", "0", "255"}));
    EXPECT_EQ(PixelAt(image, 0, 0), c.expected);
    // The neighbour must still hold its paint, which shows that a 1 x 1 decoding does not spill to
    // the right.
    EXPECT_NE(PixelAt(image, 1, 0), c.expected);
  }
}

TEST(DecodeImage, ReusesALargeEnoughImageAndReplacesOneTooSmall) {
  OffscreenImage image(1930, 1090);
  rt::Paint(image, 5);
  const uint8_t* bits = image.Bits();
  // Column 100 is the first one right of the coming 100 x 100 picture; it is remembered here to
  // prove that reuse leaves the rest of the buffer alone.
  const gl::Pixel4 outside = PixelAt(image, 100, 0);
  ASSERT_TRUE(Decode(image, std::vector<uint8_t>(100 * 100, 7), {"100", "100", kU8, "", "", "0", "255"}));
  // The same pointer means that the buffer was not reallocated. Width and Height keep describing
  // the buffer, while imageWidth and imageHeight describe the picture inside it.
  EXPECT_EQ(image.Bits(), bits);
  EXPECT_EQ(image.Width(), 1930);
  EXPECT_EQ(image.Height(), 1090);
  EXPECT_EQ(image.imageWidth, 100u);
  EXPECT_EQ(image.imageHeight, 100u);
  EXPECT_EQ(PixelAt(image, 99, 99), Grey(7));
  EXPECT_EQ(PixelAt(image, 100, 0), outside);

  // 2000 columns exceed the 1930 present, so the image is replaced even though 50 rows would fit.
  // One dimension being too small is enough.
  ASSERT_TRUE(Decode(image, std::vector<uint8_t>(2000 * 50, 9), {"2000", "50", kU8, "", "", "0", "255"}));
  EXPECT_EQ(image.Width(), 2000);  // exactly W x H, lower than before
  EXPECT_EQ(image.Height(), 50);
  EXPECT_EQ(image.Pitch(), 8000);
  EXPECT_EQ(image.imageWidth, 2000u);
  EXPECT_EQ(image.imageHeight, 50u);
  EXPECT_EQ(PixelAt(image, 1999, 49), Grey(9));

  // Wider but lower than the current image: replaced again by exactly that size.
  ASSERT_TRUE(Decode(image, std::vector<uint8_t>(10 * 60, 1), {"10", "60", kU8, "", "", "0", "255"}));
  // Here the height forces the replacement: 60 rows do not fit into 50, although 10 columns would.
  EXPECT_EQ(image.Width(), 10);
  EXPECT_EQ(image.Height(), 60);
}

TEST(OffscreenImage, ReplaceMakesExactSizeAndFailureLeavesEverything) {
  OffscreenImage image(30, 20);
  EXPECT_EQ(image.Width(), 30);
  EXPECT_EQ(image.Pitch(), 120);
  ASSERT_NE(image.Bits(), nullptr);
  EXPECT_EQ(image.Buffer().Row(1), image.Bits() + 120);  // top-down, contiguous

  rt::Paint(image, 2);
  image.imageWidth = 5;
  const auto before = rt::Snapshot(image);
  const uint8_t* bits = image.Bits();
  // 40000 x 40000 needs 6.4 billion bytes, and 600000000 x 1 has a line of 2.4 billion bytes, more
  // than a signed 32-bit pitch can hold. The last pair has a positive product, so each dimension
  // must be checked by itself.
  for (auto [w, h] : std::initializer_list<std::pair<int32_t, int32_t>>{
           {40000, 40000}, {600000000, 1}, {0, 10}, {10, -1}, {INT32_MIN, INT32_MIN}}) {
    EXPECT_FALSE(image.Replace(w, h)) << w << "x" << h;
    EXPECT_EQ(image.Bits(), bits);
    EXPECT_EQ(image.Width(), 30);
    EXPECT_EQ(image.Height(), 20);
    EXPECT_EQ(image.imageWidth, 5u);
  }
  EXPECT_TRUE(rt::Snapshot(image) == before);

  ASSERT_TRUE(image.Replace(7, 3));
  EXPECT_EQ(image.Width(), 7);
  EXPECT_EQ(image.Height(), 3);
  EXPECT_EQ(image.Pitch(), 28);

  OffscreenImage empty(40000, 40000);  // cannot be made: empty, and decoding into it works later
  EXPECT_EQ(empty.Width(), 0);
  EXPECT_EQ(empty.Bits(), nullptr);
  // The 0 x 0 image is too small for the 2 x 1 picture, so decoding replaces it like any other.
  ASSERT_TRUE(Decode(empty, {1, 2}, {"2", "1", kU8, "", "", "0", "255"}));
  EXPECT_EQ(empty.Width(), 2);
  EXPECT_EQ(PixelAt(empty, 1, 0), Grey(2));
}

}  // namespace

namespace {

// Random settings and block sizes: a decoding either refuses or fits its image; AddressSanitizer
// checks that no byte outside the block or the image is touched.
TEST(DecodeImage, RandomSettingsNeverReadOrWriteOutside) {
  // The fixed seed repeats the same sequence on each run with a given standard library, so a
  // failure can be reproduced.
  std::mt19937 rng(11);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  int decoded = 0;
  for (int i = 0; i < 3000; ++i) {
    const int32_t format = pick(-1, 12);
    const int w = pick(-3, 40), h = pick(-3, 20);
    const int bpp = std::max(1, BytesPerPixel(format));
    const std::string ps = pick(0, 2) == 0 ? std::to_string(pick(-2, 10)) : "";
    // The line length is computed as the decoder would need it and then shifted by -2 to 3, so the
    // strides fall on both sides of the shortest permitted one.
    const int line = std::abs(w) * (ps.empty() ? bpp : std::max(1, std::atoi(ps.c_str()))) + pick(-2, 3);
    const std::string ls = pick(0, 1) == 0 ? std::to_string(pick(0, 1) ? line : -line) : "";
    // The count usually matches the layout and is sometimes off by one. The floor of 0 matters
    // because a negative number cast to size_t would become enormous.
    const std::size_t count = static_cast<std::size_t>(std::max(0, std::abs(line) * std::abs(h) + pick(-1, 1) * pick(0, 1)));
    std::vector<uint8_t> bytes(std::max<std::size_t>(count, 1));
    for (auto& b : bytes) b = static_cast<uint8_t>(rng());
    bytes.resize(count);
    // Dropping the spare capacity lets the allocation end at the last byte, so that
    // AddressSanitizer can notice a read just past it.
    bytes.shrink_to_fit();
    OffscreenImage image(pick(1, 50), pick(1, 25));
    const bool drawn =
        DecodeImage(image, bytes.data(), bytes.size(), rt::Setting2D(std::to_string(w), std::to_string(h), format, ps, ls, "0", "255").Make());
    if (drawn) {
      ++decoded;
      EXPECT_GE(image.Width(), w);
      EXPECT_GE(image.Height(), h);
      EXPECT_EQ(image.imageWidth, static_cast<uint32_t>(w));
    }
  }
  EXPECT_GT(decoded, 300);  // the mix must exercise real decodings, not only refusals
}

}  // namespace

namespace {

// The image pixel that element bytes at p give, through the kit's own one-element conversion.
template <typename T, typename... Range>
gl::Pixel4 OneElement(const uint8_t* p, int32_t stride, const Range&... range) {
  // A recognisable start value makes a conversion that writes nothing show up as a wrong pixel.
  gl::Pixel4 out = Bgra(1, 2, 3, 4);
  gl::Buffer2D<gl::Pixel4> dst(1, 1, 4, &out);
  const gl::Buffer2D<T> src(1, 1, stride, p);
  // The range pack is empty for the colour formats and holds one ValueRange for the numeric ones,
  // which selects the matching overload.
  gl::ConvertToColor4(dst, src, stride, 1, 1, range...);
  return out;
}

// One-bit pixels have no element of their own and must be handled by the caller before this point;
// here they would fall into the default, which is meant for S32.
gl::Pixel4 ReferencePixel(int32_t format, const uint8_t* p, int32_t stride, const gl::ValueRange& r) {
  switch (format) {
    case kB5G6R5: return OneElement<ColorB5G6R5>(p, stride);
    case kB8G8R8: return OneElement<gl::Pixel3>(p, stride);
    case kB8G8R8A8: return OneElement<gl::Pixel4>(p, stride);
    case kF32: return OneElement<float>(p, stride, r);
    case kF64: return OneElement<double>(p, stride, r);
    case kU8: return OneElement<unsigned char>(p, stride, r);
    case kU16: return OneElement<unsigned short>(p, stride, r);
    case kU32: return OneElement<unsigned int>(p, stride, r);
    case kS8: return OneElement<signed char>(p, stride, r);
    case kS16: return OneElement<short>(p, stride, r);
    default: return OneElement<int>(p, stride, r);
  }
}

// Every decoded pixel comes from the element at first line + y * line stride + x * pixel stride,
// for every format, packed or strided, with gaps between lines, upside down and at unaligned
// positions; pixels right of and below the decoded size keep what they held.
TEST(DecodeImage, EveryPixelComesFromItsLineAndColumnInAnyLayout) {
  std::mt19937 rng(5);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int32_t format = 0; format < 12; ++format) {
    const int32_t b = BytesPerPixel(format);
    for (int round = 0; round < 24; ++round) {
      const int32_t w = pick(1, 13), h = pick(1, 6);
      // The remainders by 3 and by 2 combine over six rounds, so packed and strided pixels both
      // meet packed and strided lines. One-bit lines take no pixel stride, and their length rounds
      // up to whole bytes: 10 pixels need (10 + 7) / 8 = 2.
      const bool strided = format != kBit1 && round % 3 != 0;
      const int32_t p = strided ? b + pick(0, 5) : std::max(b, 1);
      const int32_t lineLength = format == kBit1 ? (w + 7) / 8 : p * w;
      const bool lineStrided = round % 2 == 1;
      const int32_t gap = lineStrided ? pick(0, 3) : 0;
      const int32_t l = (lineStrided && pick(0, 1) ? -1 : 1) * (lineLength + gap);
      SCOPED_TRACE(::testing::Message() << "format " << format << " w " << w << " h " << h << " p " << p << " l " << l);
      std::vector<uint8_t> bytes(static_cast<std::size_t>(std::abs(l) * h));
      for (auto& v : bytes) v = static_cast<uint8_t>(rng());
      const rt::Setting2D setting(std::to_string(w), std::to_string(h), format, strided ? std::to_string(p) : "",
                                  lineStrided ? std::to_string(l) : "", "-100", "200");
      // 16 x 8 is larger than the biggest picture of 13 x 6, so the image is never replaced and
      // there are always columns and rows outside to check.
      OffscreenImage image(16, 8);
      rt::Paint(image, 9);
      // A twin with the same paint supplies the expected value for pixels outside the picture.
      OffscreenImage untouched(16, 8);
      rt::Paint(untouched, 9);
      ASSERT_TRUE(Decode(image, bytes, setting));
      // For h = 3 and l = -5 the first image line starts at byte 2 * 5 = 10, followed by 5 and 0.
      const uint8_t* first = bytes.data() + (l < 0 ? static_cast<std::ptrdiff_t>(h - 1) * -l : 0);
      // Must equal the "-100" and "200" given to the setting above, or the reference would scale
      // differently from the decoder.
      const gl::ValueRange range(-100, 200);
      for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 16; ++x) {
          gl::Pixel4 want = PixelAt(untouched, x, y);
          if (x < w && y < h) {
            const uint8_t* line = first + static_cast<std::ptrdiff_t>(y) * l;
            if (format == kBit1) {
              const bool set = (line[x / 8] >> (7 - x % 8)) & 1;
              want = Grey(set ? 254 : 0);
            } else {
              want = ReferencePixel(format, line + static_cast<std::ptrdiff_t>(x) * p, p, range);
            }
          }
          ASSERT_EQ(PixelAt(image, x, y), want) << x << "," << y;
        }
    }
  }
}

}  // namespace
