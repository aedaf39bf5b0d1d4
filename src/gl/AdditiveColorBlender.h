#pragma once
// Additive blend with saturation at 0.995 (raw 254) per channel.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "gl/Color.h"
#include "gl/Fixed.h"
#include "gl/LineTables.h"

#if (defined(__SSE2__) || defined(_M_X64)) && !defined(QUORVEL_GL_NO_SIMD)
#include <emmintrin.h>
#define QUORVEL_GL_BLEND_SSE2 1
// AVX-512 code compiled per function, chosen at run time; not on Windows, whose 16-byte stack
// alignment GCC's spills of wider registers do not respect.
#if defined(__GNUC__) && !defined(_WIN32)
#include <immintrin.h>
#define QUORVEL_GL_BLEND_AVX512 1
#endif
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
    // p[0], p[1], p[2] with weights w0, w1, w2.
    void BlendAdjacent3(Pixel4* p, Coord w0, Coord w1, Coord w2) const {
      BlendInPlace(p, w0);
      BlendInPlace(p + 1, w1);
      BlendInPlace(p + 2, w2);
    }
    // The pixels at p, p + step bytes and p + 2 * step bytes, in that order, with w0, w1, w2.
    void BlendStrided3(Pixel4* p, std::ptrdiff_t step, Coord w0, Coord w1, Coord w2) const {
      BlendInPlace(p, w0);
      BlendInPlace(At(p, step), w1);
      BlendInPlace(At(p, 2 * step), w2);
    }

   private:
    Pixel4 src_;
  };

  static Pixel4* At(Pixel4* p, std::ptrdiff_t bytes) {
    return reinterpret_cast<Pixel4*>(reinterpret_cast<uint8_t*>(p) + bytes);
  }

 private:
  static fixed8 Channel(double v) { return fixed8(v > 0.995 ? 0.995 : v); }
};

#ifdef QUORVEL_GL_BLEND_SSE2
// Double coordinates on SSE2, in units of 1/256. Blend computes v = round(d / 256 + round(s / 256
// * w)) for raw bytes d, s; scaling by a power of two is exact, so v * 256 = round(d + p) with p =
// round(s * w) whenever s * w is zero or at least 2^-1014, and for smaller products both sides
// leave d unchanged (d >= 1) or truncate to 0 (d = 0). The limit v > 0.995 is then x > 0.995 * 256
// (an exact product), and the alpha channel (d / 256 + w) uses s = 256. The 255 clamp of fixed8
// cannot act after the limit. The exactness tests compare both forms below with Blend for every
// byte pair.
//
// DoubleBlend does exactly that arithmetic, two channels per operation. Prepared adds whole
// bytes instead: for 0 <= p < 2^31 whose fraction f = p - trunc(p) is at most 1 - 2^-30,
// trunc(round(d + p)) = d + trunc(p) for every byte d (d + p is below 512, where the spacing of
// doubles is at most 2^-43, so the sum cannot round up to the next whole number), and the limit
// makes the result min(d + trunc(p), 254). So each weight gives one byte increment per channel
// (trunc(p) capped at 255), a blend is a saturating byte add and a byte minimum, and the
// increments of the last three weights are kept, since a line repeats them step after step.
// Weights outside that rule (negative, not a number, a product just below a whole number) take
// DoubleBlend.
class AdditiveDoubleBlend {
 public:
  explicit AdditiveDoubleBlend(const Pixel4& src)
      : srcBG_(_mm_set_pd(src.g.raw, src.b.raw)), srcRA_(_mm_set_pd(256.0, src.r.raw)) {}

  void BlendInPlace(Pixel4* p, double weight) const {
    int32_t word;
    std::memcpy(&word, p, sizeof word);
    const __m128i zero = _mm_setzero_si128();
    const __m128i packed =
        _mm_packs_epi32(Pixel(_mm_unpacklo_epi16(Widen(_mm_cvtsi32_si128(word)), zero), weight), zero);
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

  // The pixels at p, p + step bytes and p + 2 * step bytes, in that order, with w0, w1, w2.
  void BlendStrided3(Pixel4* p, std::ptrdiff_t step, double w0, double w1, double w2) const {
    BlendInPlace(p, w0);
    BlendInPlace(reinterpret_cast<Pixel4*>(reinterpret_cast<uint8_t*>(p) + step), w1);
    BlendInPlace(reinterpret_cast<Pixel4*>(reinterpret_cast<uint8_t*>(p) + 2 * step), w2);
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
    x = _mm_max_pd(x, _mm_setzero_pd());            // x > 0 ? x : 0 (NaN -> 0)
    return _mm_cvttpd_epi32(x);
  }

  __m128d srcBG_, srcRA_;
};

// The middle steps' increments of a few line weights (Prepared::MiddleIncrements), kept by a
// drawer from line to line.
struct AdditiveMiddleCache {
  static constexpr uint32_t kSlots = 64;
  struct Slot {
    alignas(16) __m128i increments[32];
    double weight = __builtin_nan("");  // NaN: empty
    uint32_t colour = 0, generation = 0;
    bool valid = false;
  };
  Slot entries[kSlots];
  // Middle steps drawn and not yet spent on making a slot: a slot is made only when they pay
  // for it, so that lines whose weights keep changing cost only a share more.
  int64_t credit = 0;
};

template <>
class AdditiveColorBlender<Pixel4, double>::Prepared {
 public:
  explicit Prepared(const Pixel4& src)
      : exact_(src),
        src_{double(src.b.raw), double(src.g.raw), double(src.r.raw)},
        grey_(src.b.raw == src.g.raw && src.g.raw == src.r.raw),
        colour_(uint32_t{src.b.raw} | uint32_t{src.g.raw} << 8 | uint32_t{src.r.raw} << 16) {}

  // The increments of the middle steps of a line of weight w for every filter entry k = 80 ..
  // 111 a step can take: entry k - 80 holds what Prepare3(filter[k] * w, filter[k - 32] * w,
  // filter[k - 64] * w) prepares (the same products and rule). Kept in the cache under key (a
  // line's slope index, so that the usual few weights of a drawing each keep a slot), made again
  // when w, the colour or the shared tables differ from the slot's, once the middle steps drawn
  // (steps: this line's) pay for the making, about kMakeSteps of them. Null where the slot does
  // not hold them or some triple breaks the rule: the walk then prepares step by step.
  static constexpr int32_t kMakeSteps = 64;
  const __m128i* MiddleIncrements(AdditiveMiddleCache& cache, uint32_t key, double w, const double* filter,
                                  int32_t steps) const {
    AdditiveMiddleCache::Slot& slot = cache.entries[key % AdditiveMiddleCache::kSlots];
    cache.credit += steps;
    if (!Holds(slot, w)) {
      if (cache.credit < kMakeSteps) return nullptr;
      cache.credit -= kMakeSteps;
      bool valid = true;
      for (int k = 80; k < 112 && valid; ++k) {
        uint32_t words[3] = {};
        valid = Increment(filter[k] * w, words[0]) && Increment(filter[k - 32] * w, words[1]) &&
                Increment(filter[k - 64] * w, words[2]);
        slot.increments[k - 80] =
            _mm_setr_epi32(static_cast<int32_t>(words[0]), static_cast<int32_t>(words[1]),
                           static_cast<int32_t>(words[2]), 0);
      }
      Take(slot, w, valid);
    }
    return slot.valid ? slot.increments : nullptr;
  }

  // p[0], p[1], p[2] plus the increments of one triple (b, g, r, a of each pixel; the fourth
  // word unused), each byte limited to 254.
  static void ApplyIncrements(Pixel4* p, __m128i increments) {
    int32_t third;
    std::memcpy(&third, p + 2, sizeof third);
    const __m128i pixels =
        _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_cvtsi32_si128(third));
    const __m128i sum =
        _mm_min_epu8(_mm_adds_epu8(pixels, increments), _mm_set1_epi8(static_cast<char>(254)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), sum);
    third = _mm_cvtsi128_si32(_mm_unpackhi_epi64(sum, sum));
    std::memcpy(static_cast<void*>(p + 2), &third, sizeof third);
  }
  // The pixels at p, p + step bytes and p + 2 * step bytes plus the increments of one triple.
  static void ApplyIncrementsStrided(Pixel4* p, std::ptrdiff_t step, __m128i increments) {
    Add(p, static_cast<uint32_t>(_mm_cvtsi128_si32(increments)));
    Add(At(p, step), static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(increments, 4))));
    Add(At(p, 2 * step), static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(increments, 8))));
  }

  // Steps that repeat one triple of weights: Prepare3 takes the triple (false when one of them
  // does not follow the rule; the steps then take BlendAdjacent3Once or BlendStrided3Once), and
  // Apply3 or ApplyStrided3 blend the three pixels of a step with it.
  bool Prepare3(double w0, double w1, double w2) const { return Cached(w0, w1, w2); }
  void Apply3(Pixel4* p) const { ApplyIncrements(p, increments_); }
  void ApplyStrided3(Pixel4* p, std::ptrdiff_t step) const {
    Add(p, words_[0]);
    Add(At(p, step), words_[1]);
    Add(At(p, 2 * step), words_[2]);
  }

  void BlendInPlace(Pixel4* p, double weight) const {
    uint32_t increment;
    if (Increment(weight, increment)) {
      Add(p, increment);
    } else {
      exact_.BlendInPlace(p, weight);
    }
  }

  // For weights that come once (a line's end steps): the double form, the increments kept.
  void BlendAdjacent3Once(Pixel4* p, double w0, double w1, double w2) const {
    exact_.BlendAdjacent3(p, w0, w1, w2);
  }
  void BlendStrided3Once(Pixel4* p, std::ptrdiff_t step, double w0, double w1, double w2) const {
    exact_.BlendStrided3(p, step, w0, w1, w2);
  }

  // p[0], p[1], p[2] with weights w0, w1, w2: one 8-byte and one 4-byte access each way.
  void BlendAdjacent3(Pixel4* p, double w0, double w1, double w2) const {
    if (Cached(w0, w1, w2)) {
      Apply3(p);
    } else {
      exact_.BlendAdjacent3(p, w0, w1, w2);
    }
  }

  // The pixels at p, p + step bytes and p + 2 * step bytes, in that order, with w0, w1, w2.
  void BlendStrided3(Pixel4* p, std::ptrdiff_t step, double w0, double w1, double w2) const {
    if (Cached(w0, w1, w2)) {
      ApplyStrided3(p, step);
    } else {
      exact_.BlendStrided3(p, step, w0, w1, w2);
    }
  }

 private:
  static Pixel4* At(Pixel4* p, std::ptrdiff_t bytes) {
    return reinterpret_cast<Pixel4*>(reinterpret_cast<uint8_t*>(p) + bytes);
  }

  // The byte increments of weight, one per channel, in one word; false where the rule above
  // does not hold.
  bool Increment(double weight, uint32_t& word) const {
    uint32_t colour, alpha;
    if (!Byte(src_[0], weight, colour) || !Byte(256.0, weight, alpha)) return false;
    word = colour | alpha << 24;
    if (grey_) {
      word |= colour << 8 | colour << 16;
      return true;
    }
    uint32_t green, red;
    if (!Byte(src_[1], weight, green) || !Byte(src_[2], weight, red)) return false;
    word |= green << 8 | red << 16;
    return true;
  }

  // trunc(s * weight) capped at 255, when the product follows the rule.
  static bool Byte(double s, double weight, uint32_t& byte) {
    const double product = s * weight;
    if (!(product >= 0.0 && product < 2147483648.0)) return false;
    const auto whole = static_cast<int32_t>(product);
    if (product - whole > 1.0 - 0x1p-30) return false;
    byte = static_cast<uint32_t>(whole > 255 ? 255 : whole);
    return true;
  }

  // Whether the increments of w0, w1, w2 all follow the rule; refreshes them when the weights
  // differ from the last call's.
  bool Cached(double w0, double w1, double w2) const {
    if (!(w0 == weights_[0] && w1 == weights_[1] && w2 == weights_[2])) {
      weights_[0] = w0;
      weights_[1] = w1;
      weights_[2] = w2;
      valid_ = Increment(w0, words_[0]) && Increment(w1, words_[1]) && Increment(w2, words_[2]);
      if (!valid_) weights_[0] = kUnset;  // NaN: compare unequal next time
      increments_ = _mm_setr_epi32(static_cast<int32_t>(words_[0]), static_cast<int32_t>(words_[1]),
                                   static_cast<int32_t>(words_[2]), 0);
    }
    return valid_;
  }

  static void Add(Pixel4* p, uint32_t increment) {
    int32_t word;
    std::memcpy(&word, p, sizeof word);
    const __m128i sum = _mm_min_epu8(
        _mm_adds_epu8(_mm_cvtsi32_si128(word), _mm_cvtsi32_si128(static_cast<int32_t>(increment))),
        _mm_set1_epi8(static_cast<char>(254)));
    word = _mm_cvtsi128_si32(sum);
    std::memcpy(static_cast<void*>(p), &word, sizeof word);
  }

  AdditiveDoubleBlend exact_;
  double src_[3];
  bool grey_;

 protected:
  // Whether the slot holds the increments of w for this colour and the current tables.
  bool Holds(const AdditiveMiddleCache::Slot& slot, double w) const {
    return slot.weight == w && slot.colour == colour_ && slot.generation == LineTableGeneration();
  }
  // Marks the slot as holding w's increments (just made; valid: all follow the rule).
  void Take(AdditiveMiddleCache::Slot& slot, double w, bool valid) const {
    slot.weight = w;  // a NaN weight never matches: it is made again each time
    slot.colour = colour_;
    slot.generation = LineTableGeneration();
    slot.valid = valid;
  }

  uint32_t colour_;  // b | g << 8 | r << 16: the cache slots' colour

  // the last weights and their increments, also kept by the AVX-512 form
  static constexpr double kUnset = __builtin_nan("");
  mutable double weights_[3] = {kUnset, kUnset, kUnset};
  mutable uint32_t words_[3] = {};
  mutable bool valid_ = false;
  mutable __m128i increments_ = _mm_setzero_si128();
};
#endif

#ifdef QUORVEL_GL_BLEND_AVX512
// Prepared with the end steps' double arithmetic on AVX-512: the twelve channels of three
// adjacent pixels in one and a half registers, the same IEEE operations lane by lane as
// AdditiveDoubleBlend (operands in the same order, so NaN and the limits act alike), hence the
// same bytes. Its members run only inside code compiled for AVX-512, after Available().
#define QUORVEL_GL_AVX512_TARGET gnu::target("avx512f,avx512bw,avx512vl,avx512dq")
// GCC 12's AVX-512 intrinsics pass _mm512_undefined_*() values that its own warnings flag.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#ifndef __clang__
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
class AdditiveBlendAvx512 : public AdditiveColorBlender<Pixel4, double>::Prepared {
 public:
  explicit AdditiveBlendAvx512(const Pixel4& src)
      : Prepared(src), src_{double(src.b.raw), double(src.g.raw), double(src.r.raw), 256.0} {}

  static bool Available() {
    static const bool available = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                                  __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq");
    return available;
  }

  // Prepare3 with the twelve products in one and a half registers: the same products, the same
  // rule (a whole part from 0 to 2^31 - 1 and a fraction from 0 to 1 - 2^-30; CVTTPD2DQ gives
  // INT32_MIN to anything else, NaN included), the same increments.
  [[QUORVEL_GL_AVX512_TARGET]] bool Prepare3(double w0, double w1, double w2) const {
    if (w0 == weights_[0] && w1 == weights_[1] && w2 == weights_[2]) return valid_;
    weights_[0] = w0;
    weights_[1] = w1;
    weights_[2] = w2;
    valid_ = Increments3(w0, w1, w2, increments_);
    if (!valid_) {
      weights_[0] = kUnset;
      return false;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(spill_), increments_);
    std::memcpy(words_, spill_, sizeof words_);
    return true;
  }

  // MiddleIncrements with the twelve products of a triple in one and a half registers, which
  // makes a slot for the price of about eight middle steps.
  static constexpr int32_t kMakeSteps = 8;
  [[QUORVEL_GL_AVX512_TARGET]] const __m128i* MiddleIncrements(AdditiveMiddleCache& cache, uint32_t key,
                                                               double w, const double* filter,
                                                               int32_t steps) const {
    AdditiveMiddleCache::Slot& slot = cache.entries[key % AdditiveMiddleCache::kSlots];
    cache.credit += steps;
    if (!Holds(slot, w)) {
      if (cache.credit < kMakeSteps) return nullptr;
      cache.credit -= kMakeSteps;
      bool valid = true;
      for (int k = 80; k < 112; ++k) {
        valid &= Increments3(filter[k] * w, filter[k - 32] * w, filter[k - 64] * w, slot.increments[k - 80]);
      }
      Take(slot, w, valid);
    }
    return slot.valid ? slot.increments : nullptr;
  }

  [[QUORVEL_GL_AVX512_TARGET]] void BlendAdjacent3Once(Pixel4* p, double w0, double w1, double w2) const {
    int32_t third;
    std::memcpy(&third, p + 2, sizeof third);
    const __m128i bytes =
        _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_cvtsi32_si128(third));
    const __m512i lanes = _mm512_cvtepu8_epi32(bytes);  // b0 g0 r0 a0 b1 .. a2, then zeros
    const __m256d src = _mm256_loadu_pd(src_);
    const __m512d weights01 = _mm512_insertf64x4(_mm512_set1_pd(w0), _mm256_set1_pd(w1), 1);
    __m512d x01 = _mm512_add_pd(_mm512_cvtepi32_pd(_mm512_castsi512_si256(lanes)),
                                _mm512_mul_pd(_mm512_broadcast_f64x4(src), weights01));
    x01 = _mm512_min_pd(_mm512_set1_pd(0.995 * 256.0), x01);
    x01 = _mm512_max_pd(x01, _mm512_setzero_pd());
    __m256d x2 = _mm256_add_pd(_mm256_cvtepi32_pd(_mm512_extracti32x4_epi32(lanes, 2)),
                               _mm256_mul_pd(src, _mm256_set1_pd(w2)));
    x2 = _mm256_min_pd(_mm256_set1_pd(0.995 * 256.0), x2);
    x2 = _mm256_max_pd(x2, _mm256_setzero_pd());
    // Every channel is 0 .. 254 here: the narrowing keeps it.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm256_cvtepi32_epi8(_mm512_cvttpd_epi32(x01)));
    third = _mm_cvtsi128_si32(_mm_cvtepi32_epi8(_mm256_cvttpd_epi32(x2)));
    std::memcpy(static_cast<void*>(p + 2), &third, sizeof third);
  }

 private:
  // The byte increments of w0, w1, w2 (each pixel's b, g, r, a; the fourth word 0) into out;
  // false when one of the twelve products breaks the rule.
  [[QUORVEL_GL_AVX512_TARGET]] bool Increments3(double w0, double w1, double w2, __m128i& out) const {
    const __m256d src = _mm256_loadu_pd(src_);
    const __m512d p01 = _mm512_mul_pd(_mm512_broadcast_f64x4(src),
                                      _mm512_insertf64x4(_mm512_set1_pd(w0), _mm256_set1_pd(w1), 1));
    const __m256d p2 = _mm256_mul_pd(src, _mm256_set1_pd(w2));
    const __m256i i01 = _mm512_cvttpd_epi32(p01);
    const __m128i i2 = _mm256_cvttpd_epi32(p2);
    const __m512d f01 = _mm512_sub_pd(p01, _mm512_cvtepi32_pd(i01));
    const __m256d f2 = _mm256_sub_pd(p2, _mm256_cvtepi32_pd(i2));
    const __m512d top = _mm512_set1_pd(1.0 - 0x1p-30);
    const __mmask8 ok01 = _mm512_cmp_pd_mask(f01, top, _CMP_LE_OQ) &
                          _mm512_cmp_pd_mask(f01, _mm512_setzero_pd(), _CMP_GE_OQ) &
                          _mm256_cmpge_epi32_mask(i01, _mm256_setzero_si256());
    const __mmask8 ok2 = _mm256_cmp_pd_mask(f2, _mm512_castpd512_pd256(top), _CMP_LE_OQ) &
                         _mm256_cmp_pd_mask(f2, _mm256_setzero_pd(), _CMP_GE_OQ) &
                         _mm_cmpge_epi32_mask(i2, _mm_setzero_si128());
    const __m128i b01 = _mm256_cvtepi32_epi8(_mm256_min_epi32(i01, _mm256_set1_epi32(255)));
    const __m128i b2 = _mm_cvtepi32_epi8(_mm_min_epi32(i2, _mm_set1_epi32(255)));
    out = _mm_unpacklo_epi64(b01, b2);
    return ok01 == 0xFF && (ok2 & 0xF) == 0xF;
  }

  double src_[4];
  mutable uint32_t spill_[4] = {};
};
#pragma GCC diagnostic pop
#endif

}  // namespace gl
