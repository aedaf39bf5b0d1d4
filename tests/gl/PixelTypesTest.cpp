/*
 * Pins down the number format, byte layout and addressing that the drawing code builds on:
 * fixed-point channels, pixels made of them, buffers that locate pixels by a signed byte pitch,
 * and Fill, which writes through such a buffer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "gl/Buffer2D.h"
#include "gl/Color.h"
#include "gl/Fill.h"
#include "gl/Fixed.h"
#include "gl/ValueRange.h"

namespace {

TEST(Fixed, FromRealTruncatesAndSaturates) {
  struct Case {
    double x;
    int raw;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The raw byte is x * 256 truncated and held to 0..255: 0.996 gives 254.976, so 254, while
  // 0.9961 gives 255.0016, so 255. NaN ends at 0.
  for (const Case& c : {Case{1.0, 255}, Case{0.996, 254}, Case{0.9961, 255}, Case{0.995, 254}, Case{0.9, 230},
                        Case{0.5, 128}, Case{0.0, 0}, Case{1e300, 255}, Case{-0.5, 0}, Case{nan, 0}}) {
    EXPECT_EQ(gl::fixed8(c.x).raw, c.raw) << c.x;
  }
  EXPECT_EQ(gl::fixed8().raw, 0);
  EXPECT_EQ(gl::fixed8::FromRaw(128).ToReal(), 0.5);
  EXPECT_EQ(gl::fixed8::FromRaw(255).ToReal(), 255.0 / 256.0);
}

TEST(Color, MemoryOrderIsBlueGreenRedAlpha) {
  // This constructor takes red, green, blue, alpha, whereas FromBytes takes memory order, blue
  // first; mixing them up exchanges red and blue. The word below is as a little-endian machine
  // reads it.
  const gl::Pixel4 p(gl::fixed8::FromRaw(1), gl::fixed8::FromRaw(2), gl::fixed8::FromRaw(3), gl::fixed8::FromRaw(4));
  uint32_t word;
  std::memcpy(&word, &p, 4);
  EXPECT_EQ(word, 0x04010203u);  // 0xAARRGGBB
  const gl::Pixel4 grey(gl::fixed8::FromRaw(9), gl::fixed8::FromRaw(200));
  EXPECT_EQ(grey, gl::Pixel4::FromBytes(9, 9, 9, 200));
}

TEST(ValueRange, InverseSpanHasNoZeroTest) {
  EXPECT_EQ(gl::ValueRange(0, 255).inverseSpan, 1.0 / 255.0);
  EXPECT_TRUE(std::isinf(gl::ValueRange(3, 3).inverseSpan));
  EXPECT_EQ(gl::ValueRange(10, 0).inverseSpan, -0.1);
}

TEST(Buffer2D, AddressesFollowSignedPitch) {
  uint8_t block[64] = {};
  // Row 0 starts at byte 32 and each further row 16 bytes lower, so row 2 is at byte 0; x = 1 then
  // adds one 2-byte short.
  const gl::Buffer2D<short> up(4, 3, -16, block + 32);
  EXPECT_EQ(up.At(1, 2), block + 32 - 32 + 2);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(up.Element(3, 1)), block + 16 + 6);
  EXPECT_EQ(up.Row(1), block + 16);
  const gl::IBuffer2D& base = up;
  EXPECT_EQ(base.Width(), 4);
  EXPECT_EQ(base.Height(), 3);
  EXPECT_EQ(base.Pitch(), -16);
  EXPECT_FALSE(up.ownsData);
}

TEST(Buffer2D, OneBitBufferPacksMostSignificantBitFirst) {
  const uint8_t bytes[4] = {0xA0, 0xC0, 0x01, 0x80};
  const gl::Buffer2D<bool> bits(10, 2, 2, bytes);
  const bool row0[10] = {true, false, true, false, false, false, false, false, true, true};
  for (int x = 0; x < 10; ++x) EXPECT_EQ(bits.Bit(x, 0), row0[x]) << x;
  EXPECT_TRUE(bits.Bit(7, 1));
  EXPECT_TRUE(bits.Bit(8, 1));
  EXPECT_FALSE(bits.Bit(9, 1));
  // Pixel 9 is in its row's second byte (9 / 8 = 1), and row 1 starts after 2 bytes: 2 + 1 = 3.
  EXPECT_EQ(bits.At(9, 1), bytes + 3);
}

TEST(Fill, WritesTheRectangleOnlyAndStaysInsideTheBuffer) {
  // 5 x 4 buffer with 2 spare pixels per row and a guard row below.
  std::vector<uint32_t> block(7 * 5, 0x11111111u);
  gl::Buffer2D<gl::Pixel4> dst(5, 4, 7 * 4, block.data());
  const gl::Pixel4 colour = gl::Pixel4::FromBytes(1, 2, 3, 4);
  struct Case {
    int32_t w, h, filledW, filledH;
  };
  // Oversized requests are cut to 5 x 4, and a zero or negative size in one direction writes
  // nothing even if the other is positive.
  for (const Case& c : {Case{3, 2, 3, 2}, Case{5, 4, 5, 4}, Case{100, 100, 5, 4}, Case{0, 4, 0, 0},
                        Case{-1, 3, 0, 0}, Case{3, INT32_MIN, 0, 0}}) {
    std::fill(block.begin(), block.end(), 0x11111111u);
    gl::Fill(dst, c.w, c.h, colour);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x)
        EXPECT_EQ(block[y * 7 + x], x < c.filledW && y < c.filledH ? 0x04030201u : 0x11111111u)
            << c.w << "x" << c.h << " at " << x << "," << y;
  }
}

}  // namespace
