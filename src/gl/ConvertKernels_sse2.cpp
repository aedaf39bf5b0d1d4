// SSE2 kernels (the x86-64 baseline): eight scalar greys, 5-6-5 pixels or bits per step, and the
// streaming copy of 4-byte rows.
//
// Greys: t = (v - minimum) * inverseSpan, u = t * 255 + 0.5, then the clamps. min(255.5, u) and
// a saturation of trunc(u) to [0, 255] give exactly trunc(clamp(t, 0, 1) * 255 + 0.5): for
// 0 <= t <= 1 nothing changes; t > 1 gives u >= 255.5; t <= 0 gives u <= 0.5, so trunc(u) <= 0;
// a NaN stays NaN through MINPD (it returns its second operand) and CVTTPD2DQ turns it, like any
// value beyond the int32 range, into INT32_MIN, which saturates to 0.
#include "gl/ConvertKernels.h"

#if (defined(__x86_64__) || defined(_M_X64)) && !defined(QUORVEL_GL_NO_SIMD)
#include <emmintrin.h>

namespace gl::kernels {
namespace {

// Four contiguous elements at p as exact doubles: elements 0 and 1 in lo, 2 and 3 in hi. No
// alignment is needed, and no bytes beyond the four elements are read.
template <typename T>
inline void Load4(const uint8_t* p, __m128d& lo, __m128d& hi) {
  if constexpr (std::is_same_v<T, float>) {
    const __m128 f = _mm_loadu_ps(reinterpret_cast<const float*>(p));
    lo = _mm_cvtps_pd(f);
    // The conversion reads only the lower two floats, so the upper two are moved down first.
    hi = _mm_cvtps_pd(_mm_movehl_ps(f, f));
  } else if constexpr (std::is_same_v<T, double>) {
    lo = _mm_loadu_pd(reinterpret_cast<const double*>(p));
    hi = _mm_loadu_pd(reinterpret_cast<const double*>(p + 16));
  } else {
    __m128i i;
    if constexpr (sizeof(T) == 2) {
      // Loads 8 bytes only; a full 16-byte load could run past the end of the row.
      const __m128i x = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
      // SSE2 has no widening conversion. Pairing x with itself puts each value in the upper half
      // of a 32-bit lane, and the arithmetic shift brings it down with its sign: -2 goes from
      // 0xFFFEFFFE to 0xFFFFFFFE. Unsigned values are paired with zeros instead.
      i = std::is_signed_v<T> ? _mm_srai_epi32(_mm_unpacklo_epi16(x, x), 16)
                              : _mm_unpacklo_epi16(x, _mm_setzero_si128());
    } else {
      i = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      // Only a signed conversion exists here, so u is turned into u - 2^31 by flipping its top bit
      // and 2^31 is added back as a double. For u = 5 the lane holds -2147483643, and the sum is 5
      // again.
      if constexpr (std::is_unsigned_v<T>) i = _mm_xor_si128(i, _mm_set1_epi32(INT32_MIN));
    }
    lo = _mm_cvtepi32_pd(i);
    // 0xEE brings lanes 2 and 3 to the bottom, where the conversion reads.
    hi = _mm_cvtepi32_pd(_mm_shuffle_epi32(i, 0xEE));
    if constexpr (sizeof(T) == 4 && std::is_unsigned_v<T>) {  // exact: both terms are integers below 2^33
      lo = _mm_add_pd(lo, _mm_set1_pd(2147483648.0));
      hi = _mm_add_pd(hi, _mm_set1_pd(2147483648.0));
    }
  }
}

// The streaming store faults unless d is 16-byte aligned; a step that writes several registers
// stays aligned because each is 16 bytes.
template <typename Streaming>
inline void Put(uint8_t* d, __m128i v) {
  if constexpr (Streaming::value) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(d), v);
  } else {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v);
  }
}

// Greys (0..255 or saturated) of eight int32 lanes to eight opaque grey words.
template <typename Streaming>
inline void PutGreys(uint8_t* d, __m128i g0, __m128i g1) {
  // The signed pack and then the unsigned one clamp to [0, 255], which is the lower clamp GreyRows
  // leaves undone. INT32_MIN first becomes -32768 and then 0.
  const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(g0, g1), _mm_setzero_si128());
  // Doubling bytes and then pairs copies a grey to all four bytes without a byte shuffle, which
  // SSE2 lacks: 0x64 becomes 0x6464, then 0x64646464, and the OR makes it 0xFF646464.
  const __m128i pairs = _mm_unpacklo_epi8(bytes, bytes);
  const __m128i opaque = _mm_set1_epi32(static_cast<int32_t>(kOpaque));
  Put<Streaming>(d, _mm_or_si128(_mm_unpacklo_epi16(pairs, pairs), opaque));
  Put<Streaming>(d + 16, _mm_or_si128(_mm_unpackhi_epi16(pairs, pairs), opaque));
}

template <typename T>
void GreyRows(const Span& span, double minimum, double inverseSpan) {
  const __m128d mn = _mm_set1_pd(minimum), inv = _mm_set1_pd(inverseSpan);
  const __m128d k255 = _mm_set1_pd(255.0), half = _mm_set1_pd(0.5), top = _mm_set1_pd(255.5);
  const auto grey2 = [&](__m128d v) {
    // The order and the separate multiply and add follow GreyWordOf, so both round alike. Swapping
    // the operands of the min below would turn a NaN into grey 255.
    const __m128d u = _mm_add_pd(_mm_mul_pd(_mm_mul_pd(_mm_sub_pd(v, mn), inv), k255), half);
    return _mm_cvttpd_epi32(_mm_min_pd(top, u));
  };
  const auto grey4 = [&](const uint8_t* p) {
    __m128d lo, hi;
    Load4<T>(p, lo, hi);
    // Each conversion leaves its two results in the low half and zeros above, so joining the low
    // halves gives four lanes in pixel order.
    return _mm_unpacklo_epi64(grey2(lo), grey2(hi));
  };
  constexpr std::ptrdiff_t kSize = sizeof(T);
  // Eight pixels are one full pack of greys and 32 output bytes. Alignment to 16 is enough, since
  // they leave in two 16-byte stores.
  EachRow<8, 16, kSize>(
      span,
      [&](auto streaming, const uint8_t* s, uint8_t* d) {
        PutGreys<decltype(streaming)>(d, grey4(s), grey4(s + 4 * kSize));
      },
      [&](const uint8_t* s, uint8_t* d) { StoreWord(d, GreyWordAt<T>(s, minimum, inverseSpan)); });
  if (span.stream) _mm_sfence();
}

void B5G6R5Rows(const Span& span) {
  const __m128i opaque = _mm_set1_epi32(static_cast<int32_t>(kOpaque));
  const auto words = [&](__m128i v) {  // v: four 5-6-5 values in 32-bit lanes
    // Each field moves straight to the top of its output byte and the low bits stay zero. For
    // 0x1234, blue 20 gives 0xA0, green 17 gives 0x44 and red 2 gives 0x10, so the word is
    // 0xFF1044A0.
    const __m128i b = _mm_slli_epi32(_mm_and_si128(v, _mm_set1_epi32(0x1F)), 3);
    const __m128i g = _mm_slli_epi32(_mm_and_si128(v, _mm_set1_epi32(0x7E0)), 5);
    const __m128i r = _mm_slli_epi32(_mm_and_si128(v, _mm_set1_epi32(0xF800)), 8);
    return _mm_or_si128(_mm_or_si128(b, g), _mm_or_si128(r, opaque));
  };
  EachRow<8, 16, 2>(
      span,
      [&](auto streaming, const uint8_t* s, uint8_t* d) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        // Pairing with zeros widens the first four pixels to 32-bit lanes, and the next line does
        // the other four.
        Put<decltype(streaming)>(d, words(_mm_unpacklo_epi16(x, _mm_setzero_si128())));
        Put<decltype(streaming)>(d + 16, words(_mm_unpackhi_epi16(x, _mm_setzero_si128())));
      },
      [](const uint8_t* s, uint8_t* d) {
        const uint32_t v = LoadAs<uint16_t>(s);
        StoreWord(d, kOpaque | ((v & 0x1Fu) << 3) | (((v >> 5) & 0x3Fu) << 10) | ((v >> 11) << 19));
      });
  if (span.stream) _mm_sfence();
}

// A plain copy that leaves the source alpha as it is. Its gain over a row copy lies in the
// streaming stores; otherwise it writes with unaligned ones.
void Bgra32Rows(const Span& span) {
  EachRow<16, 16, 4>(
      span,
      [](auto streaming, const uint8_t* s, uint8_t* d) {
        const auto* in = reinterpret_cast<const __m128i*>(s);
        const __m128i a = _mm_loadu_si128(in), b = _mm_loadu_si128(in + 1);
        const __m128i c = _mm_loadu_si128(in + 2), e = _mm_loadu_si128(in + 3);
        Put<decltype(streaming)>(d, a);
        Put<decltype(streaming)>(d + 16, b);
        Put<decltype(streaming)>(d + 32, c);
        Put<decltype(streaming)>(d + 48, e);
      },
      [](const uint8_t* s, uint8_t* d) { std::memcpy(d, s, 4); });
  if (span.stream) _mm_sfence();
}

// Eight pixels per source byte: lane j takes bit 7 - j.
void BitRows(const Span& span) {
  // high serves pixels 0 to 3 and low pixels 4 to 7 of the same source byte.
  const __m128i high = _mm_setr_epi32(0x80, 0x40, 0x20, 0x10), low = _mm_setr_epi32(8, 4, 2, 1);
  const __m128i grey = _mm_set1_epi32(0x00FEFEFE), opaque = _mm_set1_epi32(static_cast<int32_t>(kOpaque));
  for (int32_t r = 0; r < span.height; ++r) {
    const uint8_t* s = span.src + r * span.srcPitch;
    uint8_t* d = span.dst + r * span.dstPitch;
    // Single pixels ahead of the first aligned address would put the steps out of line with the
    // source bytes, so there are none: a row not on a 16-byte boundary uses ordinary stores. Eight
    // pixels advance d by 32 bytes, which keeps an aligned row aligned.
    const bool stream = span.stream && (reinterpret_cast<std::uintptr_t>(d) & 15) == 0;
    int32_t c = 0;
    for (; c + 8 <= span.width; c += 8) {
      const __m128i byte = _mm_set1_epi32(s[c >> 3]);
      // Comparing with the mask itself gives all ones where the bit is set; the AND then leaves
      // grey 254 and the OR adds alpha. Byte 0xA0 lights pixels 0 and 2 and leaves the rest opaque
      // black.
      const __m128i w0 =
          _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi32(_mm_and_si128(byte, high), high), grey), opaque);
      const __m128i w1 =
          _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi32(_mm_and_si128(byte, low), low), grey), opaque);
      if (stream) {
        Put<std::true_type>(d + std::ptrdiff_t{c} * 4, w0);
        Put<std::true_type>(d + std::ptrdiff_t{c} * 4 + 16, w1);
      } else {
        Put<std::false_type>(d + std::ptrdiff_t{c} * 4, w0);
        Put<std::false_type>(d + std::ptrdiff_t{c} * 4 + 16, w1);
      }
    }
    // At most seven pixels remain, all in one last byte, read from its top bit down.
    for (; c < span.width; ++c)
      StoreWord(d + std::ptrdiff_t{c} * 4, (s[c >> 3] >> (7 - (c & 7))) & 1 ? 0xFFFEFEFEu : kOpaque);
  }
  // Rows may have mixed streaming and ordinary stores, depending on their alignment, so the fence
  // goes by the span and not by the row.
  if (span.stream) _mm_sfence();
}

// Runs at compile time, so kSet is ready before any dynamic initialisation. The 8-bit greys, the
// bucket kernels and the 3-byte pixels stay null.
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

// Points to a constant that lives for the whole run; the caller does not free it.
const KernelSet* Sse2Kernels() {
  return &kSet;
}

}  // namespace gl::kernels

#else

const gl::kernels::KernelSet* gl::kernels::Sse2Kernels() {
  return nullptr;
}

#endif
