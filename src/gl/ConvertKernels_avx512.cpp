// AVX-512 kernels (F, BW, VL, DQ): scalar greys with eight doubles per operation, 5-6-5 pixels,
// bits and the streaming 4-byte copy, sixteen pixels per step. The grey arithmetic and clamps
// are those of the SSE2 kernels (see there), lane by lane.
#include "gl/ConvertKernels.h"

#if (defined(__x86_64__) || defined(_M_X64)) && defined(__GNUC__) && !defined(QUORVEL_GL_NO_SIMD)
#include <immintrin.h>

namespace gl::kernels {
namespace {

// Streaming is std::true_type or std::false_type, so the choice is made at compile time and costs
// no branch per step. The streaming form faults unless d is 64-byte aligned.
template <typename Streaming>
inline void Put(uint8_t* d, __m512i v) {
  if constexpr (Streaming::value) {
    _mm512_stream_si512(reinterpret_cast<__m512i*>(d), v);
  } else {
    _mm512_storeu_si512(d, v);
  }
}

// Eight contiguous elements at p as exact doubles.
template <typename T>
inline __m512d Load8(const uint8_t* p) {
  // Each branch reads exactly eight elements (16, 32 or 64 bytes) with unaligned loads, so the
  // caller must have that many left in the row but owes no alignment.
  if constexpr (std::is_same_v<T, float>) {
    return _mm512_cvtps_pd(_mm256_loadu_ps(reinterpret_cast<const float*>(p)));
  } else if constexpr (std::is_same_v<T, double>) {
    return _mm512_loadu_pd(p);
  } else if constexpr (sizeof(T) == 4) {
    const __m256i i = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    // AVX-512 converts unsigned 32-bit integers directly, so the sign-bit detour of the narrower
    // sets is not needed.
    return std::is_signed_v<T> ? _mm512_cvtepi32_pd(i) : _mm512_cvtepu32_pd(i);
  } else {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return _mm512_cvtepi32_pd(std::is_signed_v<T> ? _mm256_cvtepi16_epi32(x) : _mm256_cvtepu16_epi32(x));
  }
}

template <typename T>
void GreyRows(const Span& span, double minimum, double inverseSpan) {
  const __m512d mn = _mm512_set1_pd(minimum), inv = _mm512_set1_pd(inverseSpan);
  const __m512d k255 = _mm512_set1_pd(255.0), half = _mm512_set1_pd(0.5), top = _mm512_set1_pd(255.5);
  // One 16-byte pattern repeated in all four 128-bit lanes, because the shuffle cannot cross them.
  // It copies the low byte of each word to its three lower bytes and zeroes the fourth.
  const __m512i spread =
      _mm512_broadcast_i32x4(_mm_setr_epi8(0, 0, 0, -1, 4, 4, 4, -1, 8, 8, 8, -1, 12, 12, 12, -1));
  const __m512i opaque = _mm512_set1_epi32(static_cast<int32_t>(kOpaque));
  const auto grey8 = [&](__m512d v) {
    // Multiply and add stay separate to round like the scalar formula. With u as the second
    // operand of the min, a NaN passes through and converts to INT32_MIN instead of becoming
    // 255.5.
    const __m512d u = _mm512_add_pd(_mm512_mul_pd(_mm512_mul_pd(_mm512_sub_pd(v, mn), inv), k255), half);
    return _mm512_cvttpd_epi32(_mm512_min_pd(top, u));
  };
  constexpr std::ptrdiff_t kSize = sizeof(T);
  EachRow<16, 64, kSize>(
      span,
      [&](auto streaming, const uint8_t* s, uint8_t* d) {
        // The cast leaves the upper half undefined; the insert fills it with pixels 8 to 15.
        const __m512i g =
            _mm512_inserti64x4(_mm512_castsi256_si512(grey8(Load8<T>(s))), grey8(Load8<T>(s + 8 * kSize)), 1);
        // No saturating pack follows here, so the lower clamp has to be explicit; the min has
        // already capped the top at 255. For t = -0.01, u is -2.05 and truncates to -2, whose low
        // byte alone would show as grey 254.
        const __m512i greys = _mm512_max_epi32(g, _mm512_setzero_si512());
        Put<decltype(streaming)>(d, _mm512_or_si512(_mm512_shuffle_epi8(greys, spread), opaque));
      },
      [&](const uint8_t* s, uint8_t* d) { StoreWord(d, GreyWordAt<T>(s, minimum, inverseSpan)); });
  if (span.stream) _mm_sfence();
}

void B5G6R5Rows(const Span& span) {
  const __m512i opaque = _mm512_set1_epi32(static_cast<int32_t>(kOpaque));
  EachRow<16, 64, 2>(
      span,
      [&](auto streaming, const uint8_t* s, uint8_t* d) {
        const __m512i v = _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s)));
        // Each field is masked in place and shifted once to the top of its output byte, leaving
        // the low bits zero rather than replicated: full blue gives 248 and full green 252. 0xFFFF
        // becomes 0xFFF8FCF8. The single-pixel version below must keep giving the same words.
        const __m512i b = _mm512_slli_epi32(_mm512_and_si512(v, _mm512_set1_epi32(0x1F)), 3);
        const __m512i g = _mm512_slli_epi32(_mm512_and_si512(v, _mm512_set1_epi32(0x7E0)), 5);
        const __m512i r = _mm512_slli_epi32(_mm512_and_si512(v, _mm512_set1_epi32(0xF800)), 8);
        // 0xFE is the truth table of a three-input OR: its only zero is for three zero bits.
        Put<decltype(streaming)>(
            d, _mm512_ternarylogic_epi32(b, g, _mm512_or_si512(r, opaque), 0xFE));  // b | g | r
      },
      [](const uint8_t* s, uint8_t* d) {
        const uint32_t v = LoadAs<uint16_t>(s);
        StoreWord(d, kOpaque | ((v & 0x1Fu) << 3) | (((v >> 5) & 0x3Fu) << 10) | ((v >> 11) << 19));
      });
  if (span.stream) _mm_sfence();
}

// Words are copied unchanged, source alpha included; this is the one kernel here that does not
// force alpha to 255.
void Bgra32Rows(const Span& span) {
  EachRow<32, 64, 4>(
      span,
      [](auto streaming, const uint8_t* s, uint8_t* d) {
        const __m512i a = _mm512_loadu_si512(s), b = _mm512_loadu_si512(s + 64);
        Put<decltype(streaming)>(d, a);
        Put<decltype(streaming)>(d + 64, b);
      },
      [](const uint8_t* s, uint8_t* d) { std::memcpy(d, s, 4); });
  if (span.stream) _mm_sfence();
}

// Sixteen pixels per two source bytes: lane j takes bit 7 - (j mod 8) of byte j / 8.
void BitRows(const Span& span) {
  // x below holds two source bytes, the first in bits 0 to 7 and the second in bits 8 to 15. Lanes
  // 0 to 7 therefore test the first byte from its top bit down, and lanes 8 to 15 the second.
  const __m512i bits = _mm512_setr_epi32(0x80, 0x40, 0x20, 0x10, 8, 4, 2, 1, 0x8000, 0x4000, 0x2000, 0x1000,
                                         0x800, 0x400, 0x200, 0x100);
  // A set bit gives grey 254, not 255; the tail loop repeats the same constant.
  const __m512i set = _mm512_set1_epi32(static_cast<int32_t>(0xFFFEFEFEu));
  const __m512i clear = _mm512_set1_epi32(static_cast<int32_t>(kOpaque));
  for (int32_t r = 0; r < span.height; ++r) {
    const uint8_t* s = span.src + r * span.srcPitch;
    uint8_t* d = span.dst + r * span.dstPitch;
    // EachRow is not used because source addresses here advance by bits, not whole bytes per
    // pixel, and a head of single pixels would break the byte alignment of the steps. A row that
    // does not start on a 64-byte boundary takes ordinary stores instead, even when the span
    // streams.
    const bool stream = span.stream && (reinterpret_cast<std::uintptr_t>(d) & 63) == 0;
    int32_t c = 0;
    for (; c + 16 <= span.width; c += 16) {
      // c is a multiple of 16, so these two bytes hold just the pixels of this step. Bytes 0x80
      // and 0x01 give x = 0x0180, which sets lanes 0 and 15.
      const __m512i x = _mm512_set1_epi32(s[c >> 3] | (s[(c >> 3) + 1] << 8));
      const __m512i words = _mm512_mask_blend_epi32(_mm512_test_epi32_mask(x, bits), clear, set);
      if (stream) {
        Put<std::true_type>(d + std::ptrdiff_t{c} * 4, words);
      } else {
        Put<std::false_type>(d + std::ptrdiff_t{c} * 4, words);
      }
    }
    // Up to 15 pixels remain. With width 20, c runs from 16 to 19 and reads bits 7 to 4 of s[2].
    for (; c < span.width; ++c)
      StoreWord(d + std::ptrdiff_t{c} * 4, (s[c >> 3] >> (7 - (c & 7))) & 1 ? 0xFFFEFEFEu : kOpaque);
  }
  if (span.stream) _mm_sfence();
}

// The 8-bit greys, the bucket kernels and the 3-byte pixels stay null in this set.
constexpr KernelSet MakeSet() {
  KernelSet set;
  set.grey[kS16] = GreyRows<short>;
  set.grey[kU16] = GreyRows<unsigned short>;
  set.grey[kS32] = GreyRows<int>;
  set.grey[kU32] = GreyRows<unsigned int>;
  set.grey[kF32] = GreyRows<float>;
  set.grey[kF64] = GreyRows<double>;
  set.b5g6r5 = B5G6R5Rows;
  set.bgra32 = Bgra32Rows;
  set.bits = BitRows;
  return set;
}

constexpr KernelSet kSet = MakeSet();

}  // namespace

const KernelSet* Avx512Kernels() {
  return &kSet;
}

}  // namespace gl::kernels

#else

// Taken on other processors, without __GNUC__, or when QUORVEL_GL_NO_SIMD is defined.
const gl::kernels::KernelSet* gl::kernels::Avx512Kernels() {
  return nullptr;
}

#endif
