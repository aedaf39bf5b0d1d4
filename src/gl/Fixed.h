#pragma once
// gl::fixed<8, unsigned char>: unsigned 8-bit fixed point with 8 fractional bits (raw / 256).

#include <cstdint>

namespace gl {

template <int FractionBits, typename Raw>
struct fixed;

template <>
struct fixed<8, unsigned char> {
  unsigned char raw = 0;

  constexpr fixed() = default;
  // From a real x >= 0: trunc(min(x * 256, 255)). 0.995 -> 254, 0.9 -> 230, 0.5 -> 128, 1.0 -> 255.
  constexpr explicit fixed(double x) : raw(FromReal(x)) {}

  static constexpr fixed FromRaw(unsigned char r) {
    fixed f;
    f.raw = r;
    return f;
  }
  static constexpr unsigned char FromReal(double x) {
    const double scaled = x * 256.0;
    return static_cast<unsigned char>(scaled > 255.0 ? 255.0 : (scaled > 0.0 ? scaled : 0.0));
  }
  constexpr double ToReal() const { return raw * 0.00390625; }

  friend constexpr bool operator==(fixed a, fixed b) { return a.raw == b.raw; }
};

using fixed8 = fixed<8, unsigned char>;

}  // namespace gl
