// AVX-512 VBMI kernels: byte permutations across a whole register, for 8-bit greys from a
// 256-entry table (64 pixels per step) and 3-byte pixels (16 per step).
#include "gl/ConvertKernels.h"

#if (defined(__x86_64__) || defined(_M_X64)) && defined(__GNUC__) && !defined(QUORVEL_GL_NO_SIMD)
#include <immintrin.h>

namespace gl::kernels {
namespace {

// The streaming form needs d on a 64-byte boundary, which EachRow's Align argument of 64 provides
// in each kernel below.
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
  // Aligned because the load below requires it. Spread(16) starts 16, 16, 16, 0, 17, 17, 17, 0:
  // grey 16 fills the first word's colour bytes, and the 0 in the alpha position is overridden by
  // the OR with opaque.
  alignas(64) uint8_t index[64];
  for (int j = 0; j < 16; ++j)
    for (int i = 0; i < 4; ++i) index[4 * j + i] = static_cast<uint8_t>(i < 3 ? first + j : 0);
  return _mm512_load_si512(index);
}

// The 256 table bytes fill four registers, so a lookup needs no memory access per pixel. All 256
// must be readable, whatever values the source holds.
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
        // The two-register permute uses only the low seven bits of each index, so both halves of
        // the table are looked up for each pixel and the top bit of the raw byte picks the result.
        // Raw byte 200 has low bits 72, which finds greys[128 + 72] in the t2, t3 pair.
        const __m512i low = _mm512_permutex2var_epi8(t0, raw, t1);   // raw bytes 0..127
        const __m512i high = _mm512_permutex2var_epi8(t2, raw, t3);  // raw bytes 128..255
        const __m512i g = _mm512_mask_blend_epi8(_mm512_movepi8_mask(raw), low, high);
        // 64 greys widen to 256 output bytes, 16 pixels per store, in source order. All four
        // stores stay aligned because each covers 64 bytes.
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
  // The largest index is 3 * 15 + 2 = 47, so the undefined bytes 48 to 63 of the input register
  // are not picked. Pixel 1 takes bytes 3, 4 and 5, in the order they lie in the source.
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
        // Byte by byte, because a four-byte load would read past the last pixel of a row.
        StoreWord(d, kOpaque | uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16));
      });
  if (span.stream) _mm_sfence();
}

// Grey words of 16 contiguous elements at s through the formula, as the AVX-512 grey kernels.
template <typename T, typename Streaming>
inline void FormulaGreys16(const uint8_t* s, uint8_t* d, double minimum, double inverseSpan) {
  // Must agree bit for bit with GreyWordOf, since neighbouring steps of the same row may come from
  // the tables and its head and tail from the scalar formula.
  const __m512d mn = _mm512_set1_pd(minimum), inv = _mm512_set1_pd(inverseSpan);
  const auto grey8 = [&](const uint8_t* p) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m512d v =
        _mm512_cvtepi32_pd(std::is_signed_v<T> ? _mm256_cvtepi16_epi32(x) : _mm256_cvtepu16_epi32(x));
    const __m512d u = _mm512_add_pd(
        _mm512_mul_pd(_mm512_mul_pd(_mm512_sub_pd(v, mn), inv), _mm512_set1_pd(255.0)), _mm512_set1_pd(0.5));
    return _mm512_cvttpd_epi32(_mm512_min_pd(_mm512_set1_pd(255.5), u));
  };
  // The second eight elements start 16 bytes on, two bytes each. The max turns negatives and the
  // INT32_MIN of a NaN into 0 before the shuffle, which looks at the low byte alone.
  const __m512i g = _mm512_max_epi32(_mm512_inserti64x4(_mm512_castsi256_si512(grey8(s)), grey8(s + 16), 1),
                                     _mm512_setzero_si512());
  const __m512i spread =
      _mm512_broadcast_i32x4(_mm_setr_epi8(0, 0, 0, -1, 4, 4, 4, -1, 8, 8, 8, -1, 12, 12, 12, -1));
  Put<Streaming>(
      d, _mm512_or_si512(_mm512_shuffle_epi8(g, spread), _mm512_set1_epi32(static_cast<int32_t>(kOpaque))));
}

// 64 pixels per step: the high and low bytes of 64 elements picked apart, the bucket tables
// looked up by the high byte; a step with an element of a mixed bucket takes the formula.
template <typename T>
void Grey16Rows(const Span& span, const BucketTables& t) {
  // Copies a 256-byte table into four registers, in the layout lookup expects.
  const auto table = [](const uint8_t* bytes, __m512i(&out)[4]) {
    for (int i = 0; i < 4; ++i) out[i] = _mm512_loadu_si512(bytes + 64 * i);
  };
  __m512i low[4], high[4], step[4], mixed[4];
  table(t.low, low);
  table(t.high, high);
  table(t.step, step);
  table(t.mixed, mixed);
  __m512i whole[2][4];
  // Only the first t.tables entries are loaded; the others stay uninitialised and must not be
  // read. whole has room for two, so t.tables may not exceed 2.
  for (int i = 0; i < t.tables; ++i) table(t.bucketGreys[i], whole[i]);
  const int tables = t.tables;
  // An unused bucket number defaults to 0, which is also a valid high byte. Comparing alone cannot
  // tell them apart, hence the tests of tables before each use below.
  const __m512i bucket0 = _mm512_set1_epi8(static_cast<char>(t.buckets[0]));
  const __m512i bucket1 = _mm512_set1_epi8(static_cast<char>(t.buckets[1]));
  // upper must be the top-bit mask of index. It is passed in so that several lookups by the same
  // bytes share one mask.
  const auto lookup = [](const __m512i(&tab)[4], __m512i index, __mmask64 upper) {
    return _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(tab[0], index, tab[1]),
                                  _mm512_permutex2var_epi8(tab[2], index, tab[3]));
  };
  // On this little-endian processor the low byte of element j lies at 2j and the high byte at 2j +
  // 1. The indices run to 127 across the register pair, so one permute gathers 64 bytes in pixel
  // order.
  alignas(64) uint8_t evens[64], odds[64];
  for (int j = 0; j < 64; ++j) {
    evens[j] = static_cast<uint8_t>(2 * j);
    odds[j] = static_cast<uint8_t>(2 * j + 1);
  }
  const __m512i lowBytes = _mm512_load_si512(evens), highBytes = _mm512_load_si512(odds);
  const __m512i e0 = Spread(0), e1 = Spread(16), e2 = Spread(32), e3 = Spread(48);
  const __m512i opaque = _mm512_set1_epi32(static_cast<int32_t>(kOpaque));
  // Needed even when no bucket is mixed: the single pixels before the first aligned address and
  // after the last full step use the formula.
  const double minimum = t.minimum, inverseSpan = t.inverseSpan;
  EachRow<64, 64, 2>(
      span,
      [&](auto streaming, const uint8_t* s, uint8_t* d) {
        using S = decltype(streaming);
        const __m512i a = _mm512_loadu_si512(s), b = _mm512_loadu_si512(s + 64);
        const __m512i lo = _mm512_permutex2var_epi8(a, lowBytes, b);
        const __m512i hi = _mm512_permutex2var_epi8(a, highBytes, b);
        const __mmask64 upper = _mm512_movepi8_mask(hi);
        // A single mixed element sends all 64 pixels through the formula, in four groups of 16.
        // This test comes before the whole tables, so a bucket that has one must have mixed zero
        // for its table to be used. The return leaves only this step, not the row.
        if (_mm512_test_epi8_mask(lookup(mixed, hi, upper), lookup(mixed, hi, upper)) != 0) {
          for (int q = 0; q < 4; ++q) FormulaGreys16<T, S>(s + 32 * q, d + 64 * q, minimum, inverseSpan);
          return;
        }
        // The comparison is unsigned. For element 0x1264, h is 0x12 and l is 100: with step[h] =
        // 100 it takes high[h], while 0x1263 takes low[h]. A step of 0 sends the whole bucket to
        // high. T plays no part in this path, so the tables must have been built for the same
        // signedness as T.
        const __mmask64 atStep = _mm512_cmpge_epu8_mask(lo, lookup(step, hi, upper));
        __m512i g = _mm512_mask_blend_epi8(atStep, lookup(low, hi, upper), lookup(high, hi, upper));
        if (tables > 0) {
          // The whole tables are indexed by the low byte, so they need its own top-bit mask, not
          // the one made from hi.
          const __mmask64 loUpper = _mm512_movepi8_mask(lo);
          const __mmask64 in0 = _mm512_cmpeq_epi8_mask(hi, bucket0);
          // Replaces the step result only for pixels in this bucket, and skips the lookup when the
          // 64 pixels have none.
          if (in0 != 0) g = _mm512_mask_blend_epi8(in0, g, lookup(whole[0], lo, loUpper));
          if (tables > 1) {
            const __mmask64 in1 = _mm512_cmpeq_epi8_mask(hi, bucket1);
            if (in1 != 0) g = _mm512_mask_blend_epi8(in1, g, lookup(whole[1], lo, loUpper));
          }
        }
        Put<S>(d, _mm512_or_si512(_mm512_permutexvar_epi8(e0, g), opaque));
        Put<S>(d + 64, _mm512_or_si512(_mm512_permutexvar_epi8(e1, g), opaque));
        Put<S>(d + 128, _mm512_or_si512(_mm512_permutexvar_epi8(e2, g), opaque));
        Put<S>(d + 192, _mm512_or_si512(_mm512_permutexvar_epi8(e3, g), opaque));
      },
      [&](const uint8_t* s, uint8_t* d) { StoreWord(d, GreyWordAt<T>(s, minimum, inverseSpan)); });
  // One fence after the last row covers the streaming stores of both the table and the formula
  // path.
  if (span.stream) _mm_sfence();
}

constexpr KernelSet MakeSet() {
  KernelSet set;
  set.grey8 = Grey8Rows;
  // Index 0 is the signed kernel and index 1 the unsigned one, as the grey16 field lays down.
  set.grey16[0] = Grey16Rows<short>;
  set.grey16[1] = Grey16Rows<unsigned short>;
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
