// AVX-512 VBMI kernels: byte permutations across a whole register, for 8-bit greys from a
// 256-entry table (64 pixels per step) and 3-byte pixels (16 per step).
#include "gl/ConvertKernels.h"

#if (defined(__x86_64__) || defined(_M_X64)) && defined(__GNUC__) && !defined(QUORVEL_GL_NO_SIMD)
#include <immintrin.h>

namespace gl::kernels {
namespace {

template <typename Streaming>
inline void Put(uint8_t* d, __m512i v) {
  if constexpr (Streaming::value) {
    _mm512_stream_si512(reinterpret_cast<__m512i*>(d), v);
  } else {
    _mm512_storeu_si512(d, v);
  }
}

// Byte 4j + i (i < 3) of the result takes byte first + j of the source; byte 4j + 3 takes any
// byte (alpha is set afterwards).
__m512i Spread(int first) {
  alignas(64) uint8_t index[64];
  for (int j = 0; j < 16; ++j)
    for (int i = 0; i < 4; ++i) index[4 * j + i] = static_cast<uint8_t>(i < 3 ? first + j : 0);
  return _mm512_load_si512(index);
}

void Grey8Rows(const Span& span, const uint8_t* greys) {
  const __m512i t0 = _mm512_loadu_si512(greys), t1 = _mm512_loadu_si512(greys + 64);
  const __m512i t2 = _mm512_loadu_si512(greys + 128), t3 = _mm512_loadu_si512(greys + 192);
  const __m512i e0 = Spread(0), e1 = Spread(16), e2 = Spread(32), e3 = Spread(48);
  const __m512i opaque = _mm512_set1_epi32(static_cast<int32_t>(kOpaque));
  EachRow<64, 64, 1>(
      span,
      [&](auto streaming, const uint8_t* s, uint8_t* d) {
        using S = decltype(streaming);
        const __m512i raw = _mm512_loadu_si512(s);
        const __m512i low = _mm512_permutex2var_epi8(t0, raw, t1);   // raw bytes 0..127
        const __m512i high = _mm512_permutex2var_epi8(t2, raw, t3);  // raw bytes 128..255
        const __m512i g = _mm512_mask_blend_epi8(_mm512_movepi8_mask(raw), low, high);
        Put<S>(d, _mm512_or_si512(_mm512_permutexvar_epi8(e0, g), opaque));
        Put<S>(d + 64, _mm512_or_si512(_mm512_permutexvar_epi8(e1, g), opaque));
        Put<S>(d + 128, _mm512_or_si512(_mm512_permutexvar_epi8(e2, g), opaque));
        Put<S>(d + 192, _mm512_or_si512(_mm512_permutexvar_epi8(e3, g), opaque));
      },
      [greys](const uint8_t* s, uint8_t* d) { StoreWord(d, kOpaque | uint32_t{greys[*s]} * 0x010101u); });
  if (span.stream) _mm_sfence();
}

void Bgr24Rows(const Span& span) {
  alignas(64) uint8_t index[64];
  for (int j = 0; j < 16; ++j)
    for (int i = 0; i < 4; ++i) index[4 * j + i] = static_cast<uint8_t>(i < 3 ? 3 * j + i : 0);
  const __m512i spread = _mm512_load_si512(index);
  const __m512i opaque = _mm512_set1_epi32(static_cast<int32_t>(kOpaque));
  EachRow<16, 64, 3>(
      span,
      [&](auto streaming, const uint8_t* s, uint8_t* d) {
        // 48 bytes, none beyond: 32 + 16.
        const __m512i in = _mm512_inserti32x4(
            _mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32)), 2);
        Put<decltype(streaming)>(d, _mm512_or_si512(_mm512_permutexvar_epi8(spread, in), opaque));
      },
      [](const uint8_t* p, uint8_t* d) {
        StoreWord(d, kOpaque | uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16));
      });
  if (span.stream) _mm_sfence();
}

constexpr KernelSet MakeSet() {
  KernelSet set;
  set.grey8 = Grey8Rows;
  set.bgr24 = Bgr24Rows;
  return set;
}

constexpr KernelSet kSet = MakeSet();

}  // namespace

const KernelSet* Avx512VbmiKernels() {
  return &kSet;
}

}  // namespace gl::kernels

#else

const gl::kernels::KernelSet* gl::kernels::Avx512VbmiKernels() {
  return nullptr;
}

#endif
