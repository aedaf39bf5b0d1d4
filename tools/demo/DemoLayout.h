#pragma once
// Where quorvel-demo keeps its data, and the fixed pattern it writes with --static.
// Standard library only, so that tests can compute the bytes they expect.
//
// One region of kRegionSize bytes, at kPreferredBase when that address is free:
//   offset      0  text:    256 bytes of counters            (TEXT, 256 bytes)
//   offset   4096  picture: 256 x 256 "B8G8R8A8", 1024 B/line (2D)
//   offset 266240  u16:     512 x 512 "U16", 1024 B/line      (2D, range 0 .. 65535)
//   offset 790528  wave:    1024 "float" samples              (1D)
//
// Named data, found by symbol rather than by address: a picture in a heap block whose address
// differs every run, described by exported globals of the executable:
//   demo_picture       pointer to the first pixel (ptr(sym("demo_picture")))
//   demo_picture_size  32-bit width, height and bytes per line at offsets 0, 4 and 8
//   demo::g_frame      32-bit frame counter (a C++ name; 0 with --static)

#include <cstddef>
#include <cstdint>

namespace demo {

inline constexpr uint64_t kPreferredBase = 0x10000000;
inline constexpr std::size_t kRegionSize = 1 << 20;

inline constexpr std::size_t kTextOffset = 0;
inline constexpr std::size_t kTextBytes = 256;

inline constexpr std::size_t kPictureOffset = 4096;
inline constexpr int kPictureWidth = 256;
inline constexpr int kPictureHeight = 256;
inline constexpr std::size_t kPictureBytes = std::size_t{kPictureWidth} * kPictureHeight * 4;

inline constexpr std::size_t kU16Offset = kPictureOffset + kPictureBytes;  // 266240
inline constexpr int kU16Width = 512;
inline constexpr int kU16Height = 512;
inline constexpr std::size_t kU16Bytes = std::size_t{kU16Width} * kU16Height * 2;

inline constexpr std::size_t kWaveOffset = kU16Offset + kU16Bytes;  // 790528
inline constexpr int kWaveCount = 1024;
inline constexpr std::size_t kWaveBytes = std::size_t{kWaveCount} * 4;

static_assert(kWaveOffset + kWaveBytes <= kRegionSize);

inline constexpr int kNamedWidth = 320;
inline constexpr int kNamedHeight = 200;
inline constexpr std::size_t kNamedLineBytes = std::size_t{kNamedWidth} * 4;
inline constexpr std::size_t kNamedBytes = kNamedLineBytes * kNamedHeight;

// The --static pattern. Every value is exact (no library functions), so tests can compare bytes.

// Byte i of the text block: i.
constexpr uint8_t StaticTextByte(int i) { return static_cast<uint8_t>(i); }

struct Bgra {
  uint8_t b, g, r, a;
};
// Picture pixel (x, y): blue x, green y, red (x xor y), opaque.
constexpr Bgra StaticPicturePixel(int x, int y) {
  return {static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(x ^ y), 255};
}

// Named picture pixel (x, y): blue y, green x / 2, red 255 - y, opaque.
constexpr Bgra StaticNamedPixel(int x, int y) {
  return {static_cast<uint8_t>(y), static_cast<uint8_t>(x / 2), static_cast<uint8_t>(255 - y), 255};
}

// U16 value at (x, y): a diagonal ramp, (x + y) * 64 (0 at the top left, 65408 at the bottom right).
constexpr uint16_t StaticU16(int x, int y) { return static_cast<uint16_t>((x + y) * 64); }

// Wave sample i: a sawtooth of period 256 from -1 up to 127/128.
constexpr float StaticWave(int i) { return static_cast<float>((i % 256) - 128) / 128.0f; }

}  // namespace demo
