/*
 * Checks the creation of a 32-bit pixel block with its bitmap header, the ownership of that block,
 * and the building of a typed buffer view from a header and a bits pointer. Creation fills the
 * header and the bits pointer through optional output arguments and returns a move-only style
 * handle that tests false when empty. The view tests hand their own arrays to the second function
 * and read back the pitch and first-row address derived from the sign of the height.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "gl/Buffer2D.h"
#include "gl/Color.h"
#include "gl/DibSection.h"

namespace {

uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

TEST(DibSection, HeaderBytesAreTheFortyByteBitmapInfoHeader) {
  gl::BitmapInfoHeader info;
  // Filling the header with a non-zero pattern first proves that the fields expected to be 0 are
  // really written.
  std::memset(static_cast<void*>(&info), 0x5A, sizeof info);
  uint8_t* bits = reinterpret_cast<uint8_t*>(&info);  // any non-null value, overwritten
  gl::DibSection dib = gl::CreateDibSection(7, -3, &info, &bits);
  ASSERT_TRUE(dib);
  ASSERT_NE(bits, nullptr);
  EXPECT_EQ(bits, dib.Bits());
  EXPECT_EQ(reinterpret_cast<uintptr_t>(bits) % 64, 0u);
  // The height is -3, yet the size uses its magnitude: 7 * 3 * 4 = 84 bytes.
  EXPECT_EQ(dib.Size(), 7u * 3 * 4);
  for (size_t i = 0; i < dib.Size(); ++i) ASSERT_EQ(bits[i], 0) << i;

  uint8_t raw[40];
  std::memcpy(raw, &info, 40);
  EXPECT_EQ(U32(raw + 0), 40u);
  EXPECT_EQ(U32(raw + 4), 7u);
  EXPECT_EQ(U32(raw + 8), static_cast<uint32_t>(-3));
  EXPECT_EQ(U16(raw + 12), 1);
  EXPECT_EQ(U16(raw + 14), 32);
  EXPECT_EQ(U32(raw + 16), 0u);
  EXPECT_EQ(U32(raw + 20), 7u * 3 * 4);
  for (int offset = 24; offset < 40; offset += 4) EXPECT_EQ(U32(raw + offset), 0u) << offset;
}

TEST(DibSection, InvalidSizesGiveAnEmptyHandle) {
  struct Case {
    int32_t w, h;
  };
  // The last case needs 65536 * 16384 * 4 = 2^32 bytes, one more than an unsigned 32-bit size can
  // hold. INT32_MIN has no positive counterpart in 32 bits.
  for (const Case& c : {Case{0, 5}, Case{5, 0}, Case{-1, 5}, Case{INT32_MAX, INT32_MAX}, Case{INT32_MIN, -1},
                        Case{5, INT32_MIN}, Case{65536, 16384}}) {
    gl::BitmapInfoHeader info;
    // The pointer starts non-null, so finding nullptr afterwards shows that a failed call clears
    // it.
    uint8_t dummy = 0;
    uint8_t* bits = &dummy;
    const gl::DibSection dib = gl::CreateDibSection(c.w, c.h, &info, &bits);
    EXPECT_FALSE(dib) << c.w << "x" << c.h;
    EXPECT_EQ(bits, nullptr);
    EXPECT_EQ(info.biWidth, c.w);
    EXPECT_EQ(info.biHeight, c.h);
    EXPECT_EQ(info.biSizeImage, 0u);
  }
}

TEST(DibSection, MovesOwnership) {
  uint8_t* bits = nullptr;
  gl::DibSection a = gl::CreateDibSection(4, 4, nullptr, &bits);
  // The pixel address stays the same through both moves, so a bits pointer taken at creation
  // remains usable until the final owner is reset.
  gl::DibSection b = std::move(a);
  EXPECT_FALSE(a);
  EXPECT_EQ(b.Bits(), bits);
  gl::DibSection c = gl::CreateDibSection(2, 2, nullptr, nullptr);
  c = std::move(b);  // frees c's own block
  EXPECT_EQ(c.Bits(), bits);
  EXPECT_EQ(c.Width(), 4);
  c.Reset();
  EXPECT_FALSE(c);
}

gl::BitmapInfoHeader Header(int32_t w, int32_t h, uint16_t bpp) {
  gl::BitmapInfoHeader info;
  info.biWidth = w;
  info.biHeight = h;
  info.biBitCount = bpp;
  return info;
}

TEST(BufferFromDib, BottomUpRowZeroIsTheLastRowInMemory) {
  uint8_t bits[5 * 3 * 4] = {};
  auto buffer = gl::BufferFromDib(Header(5, 3, 32), bits);
  // The cast succeeds just for the exact element type, so it checks which pixel type the bit count
  // selected.
  auto* typed = dynamic_cast<gl::Buffer2D<gl::Pixel4>*>(buffer.get());
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(typed->width, 5);
  EXPECT_EQ(typed->height, 3);
  EXPECT_EQ(typed->pitch, -20);
  EXPECT_EQ(typed->data, bits + 40);
  EXPECT_EQ(typed->At(0, 2), bits);
}

TEST(BufferFromDib, TopDownAndTwentyFourBitRows) {
  uint8_t bits[64] = {};
  auto top = gl::BufferFromDib(Header(5, -3, 32), bits);
  auto* t4 = dynamic_cast<gl::Buffer2D<gl::Pixel4>*>(top.get());
  ASSERT_NE(t4, nullptr);
  EXPECT_EQ(t4->data, bits);
  EXPECT_EQ(t4->pitch, 20);
  EXPECT_EQ(t4->height, 3);

  struct Case {
    int32_t w, rowSize;
  };
  // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and get 16. With two rows
  // stored bottom-up, row 0 starts one row size into the block.
  for (const Case& c : {Case{1, 4}, Case{2, 8}, Case{3, 12}, Case{4, 12}, Case{5, 16}}) {
    auto b = gl::BufferFromDib(Header(c.w, 2, 24), bits);
    auto* t3 = dynamic_cast<gl::Buffer2D<gl::Pixel3>*>(b.get());
    ASSERT_NE(t3, nullptr) << c.w;
    EXPECT_EQ(t3->pitch, -c.rowSize) << c.w;
    EXPECT_EQ(t3->data, bits + c.rowSize) << c.w;
  }
}

TEST(BufferFromDib, UnusableHeadersGiveNoBuffer) {
  // Covers unsupported bit counts, a negative width, a height whose magnitude does not fit, and a
  // row of INT32_MAX * 4 bytes, too long for a 32-bit pitch.
  uint8_t bits[16] = {};
  for (const gl::BitmapInfoHeader& info : {Header(2, 2, 16), Header(2, 2, 8), Header(2, 2, 0), Header(-2, 2, 32),
                                           Header(2, INT32_MIN, 32), Header(INT32_MAX, 1, 32)}) {
    EXPECT_EQ(gl::BufferFromDib(info, bits), nullptr) << info.biWidth << "x" << info.biHeight << "@" << info.biBitCount;
  }
  EXPECT_EQ(gl::BufferFromDib(Header(2, 2, 32), nullptr), nullptr);
}

}  // namespace
