#pragma once
// Additive blend with saturation at 0.995 (raw 254) per channel.

#include "gl/Color.h"
#include "gl/Fixed.h"

namespace gl {

template <typename Color, typename Coord>
struct AdditiveColorBlender;

template <typename Coord>
struct AdditiveColorBlender<Pixel4, Coord> {
  // Colour channels: dst + src * weight; alpha: dst + weight (the source alpha already scaled the
  // weight). Each sum is limited to 0.995 and stored as fixed, so a channel never exceeds 254.
  static Pixel4 Blend(const Pixel4& src, const Pixel4& dst, Coord weight) {
    Pixel4 out;
    out.b = Channel(dst.b.ToReal() + src.b.ToReal() * weight);
    out.g = Channel(dst.g.ToReal() + src.g.ToReal() * weight);
    out.r = Channel(dst.r.ToReal() + src.r.ToReal() * weight);
    out.a = Channel(dst.a.ToReal() + weight);
    return out;
  }

 private:
  static fixed8 Channel(double v) { return fixed8(v > 0.995 ? 0.995 : v); }
};

}  // namespace gl
