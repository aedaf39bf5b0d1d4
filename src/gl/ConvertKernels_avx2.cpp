// AVX2 kernels: scalar greys with four doubles per operation, eight pixels per step. The
// arithmetic and the clamps are those of the SSE2 kernels (see there), lane by lane.
#include "gl/ConvertKernels.h"

#if (defined(__x86_64__) || defined(_M_X64)) && defined(__GNUC__) && !defined(QUORVEL_GL_NO_SIMD)
#include <immintrin.h>

namespace gl::kernels {
namespace {

// Eight contiguous elements at p as exact doubles, in two quadruples.
template <typename T>
inline void Load8(const uint8_t* p, __m256d& lo, __m256d& hi) {
  if constexpr (std::is_same_v<T, float>) {
    const __m256 f = _mm256_loadu_ps(reinterpret_cast<const float*>(p));
    lo = _mm256_cvtps_pd(_mm256_castps256_ps128(f));
    hi = _mm256_cvtps_pd(_mm256_extractf128_ps(f, 1));
  } else if constexpr (std::is_same_v<T, double>) {
    lo = _mm256_loadu_pd(reinterpret_cast<const double*>(p));
    hi = _mm256_loadu_pd(reinterpret_cast<const double*>(p + 32));
  } else {
    __m256i i;
    if constexpr (sizeof(T) == 2) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      i = std::is_signed_v<T> ? _mm256_cvtepi16_epi32(x) : _mm256_cvtepu16_epi32(x);
    } else {
      i = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
      // Flipping the top bit maps an unsigned value u to the signed value u - 2^31, which the
      // signed conversion below can take; adding 2^31 afterwards restores it. 3000000000 becomes
      // 852516352 and returns to 3000000000. A plain signed conversion would turn it negative.
      if constexpr (std::is_unsigned_v<T>) i = _mm256_xor_si256(i, _mm256_set1_epi32(INT32_MIN));
    }
    lo = _mm256_cvtepi32_pd(_mm256_castsi256_si128(i));
    hi = _mm256_cvtepi32_pd(_mm256_extracti128_si256(i, 1));
    if constexpr (sizeof(T) == 4 && std::is_unsigned_v<T>) {
      lo = _mm256_add_pd(lo, _mm256_set1_pd(2147483648.0));
      hi = _mm256_add_pd(hi, _mm256_set1_pd(2147483648.0));
    }
  }
}

template <typename T>
void GreyRows(const Span& span, double minimum, double inverseSpan) {
  const __m256d mn = _mm256_set1_pd(minimum), inv = _mm256_set1_pd(inverseSpan);
  const __m256d k255 = _mm256_set1_pd(255.0), half = _mm256_set1_pd(0.5), top = _mm256_set1_pd(255.5);
  // The byte shuffle works inside each 128-bit half, so the same sixteen indices stand twice. An
  // index of -1 writes a zero byte, which the OR with opaque turns into alpha 255.
  const __m256i spread = _mm256_setr_epi8(0, 0, 0, -1, 4, 4, 4, -1, 8, 8, 8, -1, 12, 12, 12, -1, 0, 0, 0, -1,
                                          4, 4, 4, -1, 8, 8, 8, -1, 12, 12, 12, -1);
  const __m256i opaque = _mm256_set1_epi32(static_cast<int32_t>(kOpaque));
  const auto grey4 = [&](__m256d v) {
    // Same operations in the same order as GreyWordOf, with the multiply and the add kept apart: a
    // fused one would round once and could change a grey. In the min below, u has to stay the
    // second operand; swapped, a NaN would become 255.5 and come out white.
    const __m256d u = _mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(_mm256_sub_pd(v, mn), inv), k255), half);
    return _mm256_cvttpd_epi32(_mm256_min_pd(top, u));
  };
  constexpr std::ptrdiff_t kSize = sizeof(T);
  EachRow<8, 32, kSize>(
      span,
      [&](auto streaming, const uint8_t* s, uint8_t* d) {
        __m256d lo, hi;
        Load8<T>(s, lo, hi);
        // The two packs do the lower clamp: negative lanes and INT32_MIN saturate to 0. The
        // 128-bit forms keep the eight pixels in order, whereas the 256-bit packs would interleave
        // halves.
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(grey4(lo), grey4(hi)), _mm_setzero_si128());
        const __m256i words =
            _mm256_or_si256(_mm256_shuffle_epi8(_mm256_cvtepu8_epi32(bytes), spread), opaque);
        if constexpr (decltype(streaming)::value) {
          // Faults unless d is 32-byte aligned. EachRow passes true_type only after its
          // single-pixel head has reached such an address, and eight pixels advance d by exactly
          // 32 bytes.
          _mm256_stream_si256(reinterpret_cast<__m256i*>(d), words);
        } else {
          _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), words);
        }
      },
      [&](const uint8_t* s, uint8_t* d) { StoreWord(d, GreyWordAt<T>(s, minimum, inverseSpan)); });
  // Non-temporal stores are weakly ordered; the fence puts them ahead of any store that follows
  // the conversion.
  if (span.stream) _mm_sfence();
}

// The 8-bit, bucket and colour entries stay null here.
constexpr KernelSet MakeSet() {
  KernelSet set;
  set.grey[kS16] = GreyRows<short>;
  set.grey[kU16] = GreyRows<unsigned short>;
  set.grey[kS32] = GreyRows<int>;
  set.grey[kU32] = GreyRows<unsigned int>;
  set.grey[kF32] = GreyRows<float>;
  set.grey[kF64] = GreyRows<double>;
  return set;
}

constexpr KernelSet kSet = MakeSet();

}  // namespace

const KernelSet* Avx2Kernels() {
  return &kSet;
}

}  // namespace gl::kernels

#else

// The guard also asks for __GNUC__, which the SSE2 file does not, so a build can have the SSE2 set
// and still get null here.
const gl::kernels::KernelSet* gl::kernels::Avx2Kernels() {
  return nullptr;
}

#endif
