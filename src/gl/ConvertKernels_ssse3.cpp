// SSSE3 kernels: 3-byte pixels spread into words with byte shuffles.
#include "gl/ConvertKernels.h"

#if (defined(__x86_64__) || defined(_M_X64)) && defined(__GNUC__) && !defined(QUORVEL_GL_NO_SIMD)
#include <tmmintrin.h>

namespace gl::kernels {
namespace {

template <typename Streaming>
inline void Put(uint8_t* d, __m128i v) {
  if constexpr (Streaming::value) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(d), v);
  } else {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v);
  }
}

// 16 pixels (48 source bytes, read as three 16-byte loads that stay inside them) per step: the
// shuffles spread each 12 bytes into four words, then alpha is set.
void Bgr24Rows(const Span& span) {
  const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m128i opaque = _mm_set1_epi32(static_cast<int32_t>(kOpaque));
  EachRow<16, 16, 3>(
      span,
      [&](auto streaming, const uint8_t* in, uint8_t* out) {
        using S = decltype(streaming);
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16));
        const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 32));
        Put<S>(out, _mm_or_si128(_mm_shuffle_epi8(a, spread), opaque));  // 0..11
        Put<S>(out + 16,
               _mm_or_si128(_mm_shuffle_epi8(_mm_alignr_epi8(b, a, 12), spread), opaque));           // 12..23
        Put<S>(out + 32, _mm_or_si128(_mm_shuffle_epi8(_mm_alignr_epi8(e, b, 8), spread), opaque));  // 24..35
        Put<S>(out + 48, _mm_or_si128(_mm_shuffle_epi8(_mm_srli_si128(e, 4), spread), opaque));      // 36..47
      },
      [](const uint8_t* p, uint8_t* d) {
        StoreWord(d, kOpaque | uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16));
      });
  if (span.stream) _mm_sfence();
}

constexpr KernelSet MakeSet() {
  KernelSet set;
  set.bgr24 = Bgr24Rows;
  return set;
}

constexpr KernelSet kSet = MakeSet();

}  // namespace

const KernelSet* Ssse3Kernels() {
  return &kSet;
}

}  // namespace gl::kernels

#else

const gl::kernels::KernelSet* gl::kernels::Ssse3Kernels() {
  return nullptr;
}

#endif
