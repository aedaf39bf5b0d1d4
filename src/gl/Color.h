#pragma once
// Pixel types of the raster kit. Each is a plain structure of fixed<8> channels in memory order.

#include <cstdint>

#include "gl/Fixed.h"

namespace gl {

template <typename Channel>
struct ColorBGR {
  Channel b, g, r;
};

template <typename Channel>
struct ColorBGRA {
  Channel b, g, r, a;  // as a little-endian 32-bit word: 0xAARRGGBB
};

// Three-channel colour of 24-bit buffers, over ColorBGR.
template <typename Base>
struct Color3 : Base {
  constexpr Color3() = default;
};

// Four-channel colour of every image surface, over ColorBGRA.
template <typename Base>
struct Color4 : Base {
  using Channel = decltype(Base::b);

  constexpr Color4() = default;
  // Channels given as red, green, blue, alpha raw bytes; stored in memory order b, g, r, a.
  constexpr Color4(Channel red, Channel green, Channel blue, Channel alpha) : Base{blue, green, red, alpha} {}
  // Grey: b, g and r all take the grey value.
  constexpr Color4(Channel grey, Channel alpha) : Base{grey, grey, grey, alpha} {}

  static constexpr Color4 FromBytes(uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
    return Color4(Channel::FromRaw(r), Channel::FromRaw(g), Channel::FromRaw(b), Channel::FromRaw(a));
  }
  friend constexpr bool operator==(const Color4& x, const Color4& y) {
    return x.b == y.b && x.g == y.g && x.r == y.r && x.a == y.a;
  }
};

// The two concrete colours used everywhere.
using Pixel3 = Color3<ColorBGR<fixed8>>;   // 3 bytes b, g, r
using Pixel4 = Color4<ColorBGRA<fixed8>>;  // 4 bytes b, g, r, a ("Color4" in the documentation)

static_assert(sizeof(Pixel3) == 3 && sizeof(Pixel4) == 4, "pixel types must be packed");

}  // namespace gl

// 5-6-5 packed colour, little-endian in memory: blue bits 0-4, green 5-10, red 11-15.
struct ColorB5G6R5 {
  uint16_t value;
};
static_assert(sizeof(ColorB5G6R5) == 2, "ColorB5G6R5 must be 2 bytes");
