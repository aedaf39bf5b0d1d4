#pragma once
// Additive blend with saturation at 0.995 (raw 254) per channel.

#include <cstring>

#include "gl/Color.h"
#include "gl/Fixed.h"

#if (defined(__SSE2__) || defined(_M_X64)) && !defined(QUORVEL_GL_NO_SIMD)
#include <emmintrin.h>
#define QUORVEL_GL_BLEND_SSE2 1
#if defined(__GNUC__)
#include <immintrin.h>
#define QUORVEL_GL_BLEND_WIDE 1  // AVX2 code compiled per function, chosen at run time
#endif
#endif

namespace gl {

template <typename Color, typename Coord>
struct AdditiveColorBlender;

// Extra blends for some coordinate types: none by default.
template <typename Coord>
struct AdditiveWideBlend {};

#ifdef QUORVEL_GL_BLEND_WIDE
// Double coordinates: WidePrepared is the blend for code compiled for AVX2 (defined below), and
// WideAvailable() tells whether the processor runs it.
template <>
struct AdditiveWideBlend<double> {
  struct WidePrepared;
  static bool WideAvailable();
};
#endif

template <typename Coord>
struct AdditiveColorBlender<Pixel4, Coord> : AdditiveWideBlend<Coord> {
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
    // p[0], p[1], p[2] with weights w0, w1, w2.
    void BlendAdjacent3(Pixel4* p, Coord w0, Coord w1, Coord w2) const {
      BlendInPlace(p, w0);
      BlendInPlace(p + 1, w1);
      BlendInPlace(p + 2, w2);
    }

   private:
    Pixel4 src_;
  };

 private:
  static fixed8 Channel(double v) { return fixed8(v > 0.995 ? 0.995 : v); }
};

#ifdef QUORVEL_GL_BLEND_SSE2
// Double coordinates on SSE2: the four channels in two pairs, worked in units of 1/256. Blend
// computes v = round(d / 256 + round(s / 256 * w)) for raw bytes d, s; scaling by a power of two
// is exact, so v * 256 = round(d + round(s * w)) whenever s * w is zero or at least 2^-1014, and
// for smaller products both sides leave d unchanged (d >= 1) or truncate to 0 (d = 0). The limit
// v > 0.995 is then x > 0.995 * 256 (an exact product), and the alpha channel (d / 256 + w) uses
// s = 256. The 255 clamp of fixed8 cannot act after the limit. The exactness tests compare this
// with Blend for every byte pair.
template <>
class AdditiveColorBlender<Pixel4, double>::Prepared {
 public:
  explicit Prepared(const Pixel4& src)
      : srcBG_(_mm_set_pd(src.g.raw, src.b.raw)), srcRA_(_mm_set_pd(256.0, src.r.raw)) {}

  void BlendInPlace(Pixel4* p, double weight) const {
    int32_t word;
    std::memcpy(&word, p, sizeof word);
    const __m128i zero = _mm_setzero_si128();
    const __m128i packed = _mm_packs_epi32(Pixel(_mm_unpacklo_epi16(Widen(_mm_cvtsi32_si128(word)), zero), weight), zero);
    word = _mm_cvtsi128_si32(_mm_packus_epi16(packed, zero));
    std::memcpy(static_cast<void*>(p), &word, sizeof word);
  }

  // p[0], p[1], p[2] with weights w0, w1, w2: one 8-byte and one 4-byte access each way.
  void BlendAdjacent3(Pixel4* p, double w0, double w1, double w2) const {
    const __m128i zero = _mm_setzero_si128();
    const __m128i first = Widen(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    int32_t word;
    std::memcpy(&word, p + 2, sizeof word);
    const __m128i p0 = Pixel(_mm_unpacklo_epi16(first, zero), w0);
    const __m128i p1 = Pixel(_mm_unpackhi_epi16(first, zero), w1);
    const __m128i p2 = Pixel(_mm_unpacklo_epi16(Widen(_mm_cvtsi32_si128(word)), zero), w2);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(_mm_packs_epi32(p0, p1), zero));
    word = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(p2, zero), zero));
    std::memcpy(static_cast<void*>(p + 2), &word, sizeof word);
  }

 private:
  static __m128i Widen(__m128i bytes) { return _mm_unpacklo_epi8(bytes, _mm_setzero_si128()); }

  // One pixel's channels as 32-bit lanes b, g, r, a -> the blended channels in the same lanes.
  __m128i Pixel(__m128i lanes, double weight) const {
    const __m128d w = _mm_set1_pd(weight);
    const __m128i bg = Channels(_mm_cvtepi32_pd(lanes), _mm_mul_pd(srcBG_, w));
    const __m128i ra = Channels(_mm_cvtepi32_pd(_mm_shuffle_epi32(lanes, 0xEE)), _mm_mul_pd(srcRA_, w));
    return _mm_unpacklo_epi64(bg, ra);
  }

  // raw: destination bytes as doubles; product: s * weight per channel.
  static __m128i Channels(__m128d raw, __m128d product) {
    __m128d x = _mm_add_pd(raw, product);
    x = _mm_min_pd(_mm_set1_pd(0.995 * 256.0), x);  // x > 254.72 ? 254.72 : x (NaN stays)
    x = _mm_max_pd(x, _mm_setzero_pd());           // x > 0 ? x : 0 (NaN -> 0)
    return _mm_cvttpd_epi32(x);
  }

  __m128d srcBG_, srcRA_;
};

#ifdef QUORVEL_GL_BLEND_WIDE
// The same arithmetic with the four channels of a pixel in one AVX vector (the operations are
// the same IEEE operations lane by lane, so the bytes are the same). Used only inside functions
// compiled for AVX2, after WideAvailable().
struct AdditiveWideBlend<double>::WidePrepared {
  [[gnu::target("avx2")]] explicit WidePrepared(const Pixel4& src)
      : src_(_mm256_set_pd(256.0, src.r.raw, src.g.raw, src.b.raw)) {}

  [[gnu::target("avx2")]] void BlendInPlace(Pixel4* p, double weight) const {
    int32_t word;
    std::memcpy(&word, p, sizeof word);
    const __m128i c = Pixel(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(word)), weight);
    word = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(c, c), c));
    std::memcpy(static_cast<void*>(p), &word, sizeof word);
  }

  [[gnu::target("avx2")]] void BlendAdjacent3(Pixel4* p, double w0, double w1, double w2) const {
    const __m128i first = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    int32_t word;
    std::memcpy(&word, p + 2, sizeof word);
    const __m128i p0 = Pixel(_mm_cvtepu8_epi32(first), w0);
    const __m128i p1 = Pixel(_mm_cvtepu8_epi32(_mm_srli_si128(first, 4)), w1);
    const __m128i p2 = Pixel(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(word)), w2);
    const __m128i p01 = _mm_packs_epi32(p0, p1);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(p01, p01));
    const __m128i p22 = _mm_packs_epi32(p2, p2);
    word = _mm_cvtsi128_si32(_mm_packus_epi16(p22, p22));
    std::memcpy(static_cast<void*>(p + 2), &word, sizeof word);
  }

 private:
  [[gnu::target("avx2")]] __m128i Pixel(__m128i lanes, double weight) const {
    __m256d x = _mm256_add_pd(_mm256_cvtepi32_pd(lanes), _mm256_mul_pd(src_, _mm256_set1_pd(weight)));
    x = _mm256_min_pd(_mm256_set1_pd(0.995 * 256.0), x);
    x = _mm256_max_pd(x, _mm256_setzero_pd());
    return _mm256_cvttpd_epi32(x);
  }

  __m256d src_;
};

inline bool AdditiveWideBlend<double>::WideAvailable() {
  static const bool available = __builtin_cpu_supports("avx2");
  return available;
}
#endif
#endif

}  // namespace gl
