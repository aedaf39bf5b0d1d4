#pragma once
// Additive blend with saturation at 0.995 (raw 254) per channel.

#include <cstring>

#include "gl/Color.h"
#include "gl/Fixed.h"

#if (defined(__SSE2__) || defined(_M_X64)) && !defined(QUORVEL_GL_NO_SIMD)
#include <emmintrin.h>
#define QUORVEL_GL_BLEND_SSE2 1
#endif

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

  // Blend with one source colour, set up once per line: BlendInPlace(p, w) stores exactly
  // Blend(src, *p, w) into *p.
  class Prepared {
   public:
    explicit Prepared(const Pixel4& src) : src_(src) {}
    void BlendInPlace(Pixel4* p, Coord weight) const { *p = Blend(src_, *p, weight); }

   private:
    Pixel4 src_;
  };

 private:
  static fixed8 Channel(double v) { return fixed8(v > 0.995 ? 0.995 : v); }
};

#ifdef QUORVEL_GL_BLEND_SSE2
// Double coordinates on SSE2: the four channels in two pairs, with every double operation of
// Blend in the same order (raw * 2^-8, + src * weight, the 0.995 limit, * 256, the clamps of
// fixed8, truncation), so the bytes are identical.
template <>
class AdditiveColorBlender<Pixel4, double>::Prepared {
 public:
  explicit Prepared(const Pixel4& src)
      : srcBG_(_mm_set_pd(src.g.ToReal(), src.b.ToReal())), srcRA_(_mm_set_pd(1.0, src.r.ToReal())) {}

  void BlendInPlace(Pixel4* p, double weight) const {
    int32_t word;
    std::memcpy(&word, p, sizeof word);
    const __m128i zero = _mm_setzero_si128();
    const __m128i lanes = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero), zero);
    const __m128d w = _mm_set1_pd(weight);
    // Alpha: 1.0 * weight is weight exactly, so the pair (r, a) needs no special case.
    const __m128i bg = Channels(_mm_cvtepi32_pd(lanes), _mm_mul_pd(srcBG_, w));
    const __m128i ra = Channels(_mm_cvtepi32_pd(_mm_shuffle_epi32(lanes, 0xEE)), _mm_mul_pd(srcRA_, w));
    const __m128i packed = _mm_packs_epi32(_mm_unpacklo_epi64(bg, ra), zero);
    word = _mm_cvtsi128_si32(_mm_packus_epi16(packed, zero));
    std::memcpy(static_cast<void*>(p), &word, sizeof word);
  }

 private:
  // raw: destination bytes as doubles; product: src * weight per channel.
  static __m128i Channels(__m128d raw, __m128d product) {
    __m128d v = _mm_add_pd(_mm_mul_pd(raw, _mm_set1_pd(0.00390625)), product);
    v = _mm_min_pd(_mm_set1_pd(0.995), v);             // v > 0.995 ? 0.995 : v (NaN stays)
    __m128d scaled = _mm_mul_pd(v, _mm_set1_pd(256.0));
    scaled = _mm_max_pd(scaled, _mm_setzero_pd());      // scaled > 0 ? scaled : 0 (NaN -> 0)
    scaled = _mm_min_pd(_mm_set1_pd(255.0), scaled);    // scaled > 255 ? 255 : ...
    return _mm_cvttpd_epi32(scaled);
  }

  __m128d srcBG_, srcRA_;
};
#endif

}  // namespace gl
