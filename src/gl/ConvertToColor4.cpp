// Row loops of the conversions into Pixel4. Each conversion picks its per-element operation once
// per call; the loops over a row have no calls through pointers and no format branches, and the
// contiguous cases use a compile-time stride so the compiler can vectorise them.
#include "gl/ConvertToColor4.h"

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

#if (defined(__SSE2__) || defined(_M_X64)) && !defined(QUORVEL_GL_NO_SIMD)
#include <emmintrin.h>
#define QUORVEL_GL_SSE2 1
#if defined(__GNUC__)
#include <immintrin.h>
#include <tmmintrin.h>
#define QUORVEL_GL_SSSE3 1  // SSSE3 and AVX2 code compiled per function, used only where the
#define QUORVEL_GL_AVX2 1   // processor has it
#endif
#endif

namespace gl {

static_assert(std::endian::native == std::endian::little,
              "the row loops load little-endian elements and store BGRA words directly");

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;

std::atomic<bool> wideAllowed{true};
[[maybe_unused]] bool WideAllowed() { return wideAllowed.load(std::memory_order_relaxed); }

// Rectangle, row starts and strides of one conversion, after the common size reductions.
struct Span {
  uint8_t* dst = nullptr;
  const uint8_t* src = nullptr;
  std::ptrdiff_t dstPitch = 0;
  std::ptrdiff_t srcPitch = 0;
  std::ptrdiff_t stride = 0;
  int32_t width = 0;
  int32_t height = 0;
};

template <typename T>
bool Prepare(const Buffer2D<Pixel4>& dst, const Buffer2D<T>& src, int32_t pixelStride, int32_t width, int32_t height,
             Span& span) {
  if (width == 0 || height == 0) return false;
  if (src.Width() <= 0 || src.Height() <= 0 || dst.Width() <= 0 || dst.Height() <= 0) return false;
  if (pixelStride <= 0) return false;
  uint32_t w = static_cast<uint32_t>(width);
  uint32_t h = static_cast<uint32_t>(height);
  if (w > static_cast<uint32_t>(src.Width())) w = static_cast<uint32_t>(src.Width());
  if (w > static_cast<uint32_t>(dst.Width())) w = static_cast<uint32_t>(dst.Width());
  if (h > static_cast<uint32_t>(src.Height())) h = static_cast<uint32_t>(src.Height());
  if (h > static_cast<uint32_t>(dst.Height())) h = static_cast<uint32_t>(dst.Height());
  span.dst = dst.data;
  span.src = src.data;
  span.dstPitch = dst.pitch;
  span.srcPitch = src.pitch;
  span.stride = pixelStride;
  span.width = static_cast<int32_t>(w);
  span.height = static_cast<int32_t>(h);
  return true;
}

inline uint32_t GreyWord(uint32_t grey) { return kOpaque | grey | (grey << 8) | (grey << 16); }

// The scalar formula: t = (v - minimum) * inverseSpan clamped to [0, 1] (NaN -> 0), grey =
// trunc(t * 255 + 0.5). MAXSD a, b is exactly "a > b ? a : b" and MINSD a, b "a < b ? a : b",
// so the clamps need no branch on data.
inline uint32_t GreyPixel(double v, double minimum, double inverseSpan) {
#ifdef QUORVEL_GL_SSE2
  __m128d t = _mm_mul_sd(_mm_sub_sd(_mm_set_sd(v), _mm_set_sd(minimum)), _mm_set_sd(inverseSpan));
  t = _mm_max_sd(t, _mm_setzero_pd());
  t = _mm_min_sd(t, _mm_set_sd(1.0));
  t = _mm_add_sd(_mm_mul_sd(t, _mm_set_sd(255.0)), _mm_set_sd(0.5));
  return GreyWord(static_cast<uint32_t>(_mm_cvttsd_si32(t)));
#else
  double t = (v - minimum) * inverseSpan;
  t = t > 0.0 ? t : 0.0;
  t = 1.0 > t ? t : 1.0;
  return GreyWord(static_cast<uint32_t>(static_cast<int32_t>(t * 255.0 + 0.5)));
#endif
}

template <typename T>
inline T Load(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void Store(uint8_t* p, uint32_t word) { std::memcpy(p, &word, sizeof word); }

// Exact double of each element type; the unsigned 32-bit case avoids a scalar-only conversion.
template <typename T>
inline double ToDouble(T v) {
  if constexpr (std::is_same_v<T, unsigned int>) {
    return static_cast<double>(static_cast<int32_t>(v ^ 0x80000000u)) + 2147483648.0;
  } else {
    return static_cast<double>(v);
  }
}

// Runs op(srcElementAddress) -> word over every row; Stride > 0 fixes the element distance at
// compile time (the contiguous case), 0 takes it from span.
template <std::ptrdiff_t Stride, typename Op>
void RowsWith(const Span& span, Op op) {
  for (int32_t r = 0; r < span.height; ++r) {
    const uint8_t* s = span.src + r * span.srcPitch;
    uint8_t* d = span.dst + r * span.dstPitch;
    const std::ptrdiff_t step = Stride > 0 ? Stride : span.stride;
    for (int32_t c = 0; c < span.width; ++c) Store(d + std::ptrdiff_t{c} * 4, op(s + c * step));
  }
}

template <std::ptrdiff_t ElementSize, typename Op>
void Rows(const Span& span, Op op) {
  if (span.stride == ElementSize) {
    RowsWith<ElementSize>(span, op);
  } else {
    RowsWith<0>(span, op);
  }
}

#ifdef QUORVEL_GL_SSE2
// Four contiguous elements at p as exact doubles, in two pairs.
template <typename T>
inline void Load4(const uint8_t* p, __m128d& lo, __m128d& hi) {
  if constexpr (std::is_same_v<T, float>) {
    const __m128 f = _mm_loadu_ps(reinterpret_cast<const float*>(p));
    lo = _mm_cvtps_pd(f);
    hi = _mm_cvtps_pd(_mm_movehl_ps(f, f));
  } else if constexpr (std::is_same_v<T, double>) {
    lo = _mm_loadu_pd(reinterpret_cast<const double*>(p));
    hi = _mm_loadu_pd(reinterpret_cast<const double*>(p + 16));
  } else {
    __m128i i;
    if constexpr (sizeof(T) == 2) {
      const __m128i x = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
      i = std::is_signed_v<T> ? _mm_srai_epi32(_mm_unpacklo_epi16(x, x), 16) : _mm_unpacklo_epi16(x, _mm_setzero_si128());
    } else {
      i = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      if constexpr (std::is_unsigned_v<T>) i = _mm_xor_si128(i, _mm_set1_epi32(INT32_MIN));
    }
    lo = _mm_cvtepi32_pd(i);
    hi = _mm_cvtepi32_pd(_mm_shuffle_epi32(i, 0xEE));
    if constexpr (sizeof(T) == 4 && std::is_unsigned_v<T>) {
      lo = _mm_add_pd(lo, _mm_set1_pd(2147483648.0));
      hi = _mm_add_pd(hi, _mm_set1_pd(2147483648.0));
    }
  }
}

// Contiguous rows, four pixels per step with the same operations as GreyPixel, then the tail.
template <typename T>
void ConvertScalarVector(const Span& span, double minimum, double inverseSpan) {
  const __m128d mn = _mm_set1_pd(minimum), inv = _mm_set1_pd(inverseSpan);
  const __m128d zero = _mm_setzero_pd(), one = _mm_set1_pd(1.0), k255 = _mm_set1_pd(255.0), half = _mm_set1_pd(0.5);
  const __m128i opaque = _mm_set1_epi32(static_cast<int32_t>(kOpaque));
  const auto grey2 = [&](__m128d v) {
    __m128d t = _mm_mul_pd(_mm_sub_pd(v, mn), inv);
    t = _mm_max_pd(t, zero);
    t = _mm_min_pd(t, one);
    return _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(t, k255), half));
  };
  for (int32_t r = 0; r < span.height; ++r) {
    const uint8_t* s = span.src + r * span.srcPitch;
    uint8_t* d = span.dst + r * span.dstPitch;
    int32_t c = 0;
    for (; c + 4 <= span.width; c += 4) {
      __m128d lo, hi;
      Load4<T>(s + std::ptrdiff_t{c} * std::ptrdiff_t{sizeof(T)}, lo, hi);
      const __m128i g = _mm_unpacklo_epi64(grey2(lo), grey2(hi));
      const __m128i word = _mm_or_si128(_mm_or_si128(g, opaque), _mm_or_si128(_mm_slli_epi32(g, 8), _mm_slli_epi32(g, 16)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + std::ptrdiff_t{c} * 4), word);
    }
    for (; c < span.width; ++c)
      Store(d + std::ptrdiff_t{c} * 4,
            GreyPixel(ToDouble(Load<T>(s + std::ptrdiff_t{c} * std::ptrdiff_t{sizeof(T)})), minimum, inverseSpan));
  }
}
#endif

#ifdef QUORVEL_GL_AVX2
bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has && WideAllowed();
}

// Eight contiguous elements at p as exact doubles, in two quadruples.
template <typename T>
[[gnu::target("avx2")]] inline void Load8(const uint8_t* p, __m256d& lo, __m256d& hi) {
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

// Four greys of GreyPixel's formula.
[[gnu::target("avx2")]] inline __m128i Grey4(__m256d v, __m256d minimum, __m256d inverseSpan) {
  __m256d t = _mm256_mul_pd(_mm256_sub_pd(v, minimum), inverseSpan);
  t = _mm256_max_pd(t, _mm256_setzero_pd());
  t = _mm256_min_pd(t, _mm256_set1_pd(1.0));
  return _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(t, _mm256_set1_pd(255.0)), _mm256_set1_pd(0.5)));
}

// ConvertScalarVector with four doubles per operation: the same IEEE operations lane by lane.
template <typename T>
[[gnu::target("avx2")]] void ConvertScalarAvx2(const Span& span, double minimum, double inverseSpan) {
  const __m256d mn = _mm256_set1_pd(minimum), inv = _mm256_set1_pd(inverseSpan);
  const __m256i opaque = _mm256_set1_epi32(static_cast<int32_t>(kOpaque));
  for (int32_t r = 0; r < span.height; ++r) {
    const uint8_t* s = span.src + r * span.srcPitch;
    uint8_t* d = span.dst + r * span.dstPitch;
    int32_t c = 0;
    for (; c + 8 <= span.width; c += 8) {
      __m256d lo, hi;
      Load8<T>(s + std::ptrdiff_t{c} * std::ptrdiff_t{sizeof(T)}, lo, hi);
      const __m256i g = _mm256_inserti128_si256(_mm256_castsi128_si256(Grey4(lo, mn, inv)), Grey4(hi, mn, inv), 1);
      const __m256i word =
          _mm256_or_si256(_mm256_or_si256(g, opaque), _mm256_or_si256(_mm256_slli_epi32(g, 8), _mm256_slli_epi32(g, 16)));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + std::ptrdiff_t{c} * 4), word);
    }
    for (; c < span.width; ++c)
      Store(d + std::ptrdiff_t{c} * 4,
            GreyPixel(ToDouble(Load<T>(s + std::ptrdiff_t{c} * std::ptrdiff_t{sizeof(T)})), minimum, inverseSpan));
  }
}
#endif

// Direct evaluation of the formula for every element.
template <typename T>
void ConvertScalarDirect(const Span& span, const ValueRange& range) {
  const double minimum = range.minimum;
  const double inverseSpan = range.inverseSpan;
#ifdef QUORVEL_GL_SSE2
  if constexpr (sizeof(T) >= 2) {
    if (span.stride == sizeof(T)) {
#ifdef QUORVEL_GL_AVX2
      if (HasAvx2()) {
        ConvertScalarAvx2<T>(span, minimum, inverseSpan);
        return;
      }
#endif
      ConvertScalarVector<T>(span, minimum, inverseSpan);
      return;
    }
  }
#endif
  Rows<sizeof(T)>(span, [=](const uint8_t* p) { return GreyPixel(ToDouble(Load<T>(p)), minimum, inverseSpan); });
}

// Word per raw element value of an 8- or 16-bit type for one range, kept for the next call with
// the same range (the decoder converts every second with an unchanged range). One per thread.
template <typename T>
class GreyTable {
 public:
  using Raw = std::conditional_t<sizeof(T) == 1, uint8_t, uint16_t>;
  static constexpr std::size_t kEntries = std::size_t{1} << (8 * sizeof(T));

  // The table for range, or null when it is not built and building it would not pay for
  // pixelCount elements (or memory is short); the caller then evaluates directly.
  static const uint32_t* For(const ValueRange& range, int64_t pixelCount) {
    thread_local GreyTable cache;
    return cache.Get(range, pixelCount);
  }

 private:
  const uint32_t* Get(const ValueRange& range, int64_t pixelCount) {
    uint64_t minimumBits, inverseBits;
    std::memcpy(&minimumBits, &range.minimum, 8);
    std::memcpy(&inverseBits, &range.inverseSpan, 8);
    if (words_ && minimumBits == minimumBits_ && inverseBits == inverseBits_) return words_.get();
    if (pixelCount < static_cast<int64_t>(kEntries / 4)) return nullptr;
    if (!words_) {
      words_.reset(new (std::nothrow) uint32_t[kEntries]);
      if (!words_) return nullptr;
    }
    for (std::size_t i = 0; i < kEntries; ++i) {
      const T value = std::bit_cast<T>(static_cast<Raw>(i));
      words_[i] = GreyPixel(static_cast<double>(value), range.minimum, range.inverseSpan);
    }
    minimumBits_ = minimumBits;
    inverseBits_ = inverseBits;
    return words_.get();
  }

  std::unique_ptr<uint32_t[]> words_;
  uint64_t minimumBits_ = 0;
  uint64_t inverseBits_ = 0;
};

template <typename T>
void ConvertScalar(Buffer2D<Pixel4>& dst, const Buffer2D<T>& src, int32_t pixelStride, int32_t width, int32_t height,
                   const ValueRange& range) {
  Span span;
  if (!Prepare(dst, src, pixelStride, width, height, span)) return;
  if constexpr (sizeof(T) <= 2) {
#ifdef QUORVEL_GL_AVX2
    // Contiguous 16-bit rows: computing eight greys at a time beats the 256 KiB table's loads.
    if (sizeof(T) == 2 && span.stride == 2 && HasAvx2()) {
      ConvertScalarAvx2<T>(span, range.minimum, range.inverseSpan);
      return;
    }
#endif
    using Raw = typename GreyTable<T>::Raw;
    if (const uint32_t* table = GreyTable<T>::For(range, int64_t{span.width} * span.height)) {
      Rows<sizeof(T)>(span, [table](const uint8_t* p) { return table[Load<Raw>(p)]; });
      return;
    }
  }
  ConvertScalarDirect<T>(span, range);
}

}  // namespace

void AllowWideConversions(bool allow) { wideAllowed.store(allow, std::memory_order_relaxed); }

void ConvertToColor4(Buffer2D<Pixel4>& dst, const Buffer2D<signed char>& src, int32_t pixelStride, int32_t width,
                     int32_t height, const ValueRange& range) {
  ConvertScalar(dst, src, pixelStride, width, height, range);
}
void ConvertToColor4(Buffer2D<Pixel4>& dst, const Buffer2D<unsigned char>& src, int32_t pixelStride, int32_t width,
                     int32_t height, const ValueRange& range) {
  ConvertScalar(dst, src, pixelStride, width, height, range);
}
void ConvertToColor4(Buffer2D<Pixel4>& dst, const Buffer2D<short>& src, int32_t pixelStride, int32_t width,
                     int32_t height, const ValueRange& range) {
  ConvertScalar(dst, src, pixelStride, width, height, range);
}
void ConvertToColor4(Buffer2D<Pixel4>& dst, const Buffer2D<unsigned short>& src, int32_t pixelStride, int32_t width,
                     int32_t height, const ValueRange& range) {
  ConvertScalar(dst, src, pixelStride, width, height, range);
}
void ConvertToColor4(Buffer2D<Pixel4>& dst, const Buffer2D<int>& src, int32_t pixelStride, int32_t width,
                     int32_t height, const ValueRange& range) {
  ConvertScalar(dst, src, pixelStride, width, height, range);
}
void ConvertToColor4(Buffer2D<Pixel4>& dst, const Buffer2D<unsigned int>& src, int32_t pixelStride, int32_t width,
                     int32_t height, const ValueRange& range) {
  ConvertScalar(dst, src, pixelStride, width, height, range);
}
void ConvertToColor4(Buffer2D<Pixel4>& dst, const Buffer2D<float>& src, int32_t pixelStride, int32_t width,
                     int32_t height, const ValueRange& range) {
  ConvertScalar(dst, src, pixelStride, width, height, range);
}
void ConvertToColor4(Buffer2D<Pixel4>& dst, const Buffer2D<double>& src, int32_t pixelStride, int32_t width,
                     int32_t height, const ValueRange& range) {
  ConvertScalar(dst, src, pixelStride, width, height, range);
}

void ConvertToColor4(Buffer2D<Pixel4>& dst, const Buffer2D<ColorB5G6R5>& src, int32_t pixelStride, int32_t width,
                     int32_t height) {
  Span span;
  if (!Prepare(dst, src, pixelStride, width, height, span)) return;
  Rows<2>(span, [](const uint8_t* p) {
    const uint32_t v = Load<uint16_t>(p);
    return kOpaque | ((v & 0x1Fu) << 3) | (((v >> 5) & 0x3Fu) << 10) | ((v >> 11) << 19);
  });
}

namespace {

inline uint32_t Bgr24Word(const uint8_t* p) {
  return kOpaque | uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16);
}

#ifdef QUORVEL_GL_SSSE3
// Contiguous 3-byte rows, 16 pixels (48 source bytes, read as three 16-byte loads that stay
// inside them) per step: byte shuffles spread each 12 bytes into four words, then alpha is set.
__attribute__((target("ssse3"))) void Bgr24RowsSsse3(const Span& span) {
  const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m128i opaque = _mm_set1_epi32(static_cast<int32_t>(kOpaque));
  for (int32_t r = 0; r < span.height; ++r) {
    const uint8_t* s = span.src + r * span.srcPitch;
    uint8_t* d = span.dst + r * span.dstPitch;
    int32_t c = 0;
    for (; c + 16 <= span.width; c += 16) {
      const uint8_t* in = s + std::ptrdiff_t{c} * 3;
      __m128i* out = reinterpret_cast<__m128i*>(d + std::ptrdiff_t{c} * 4);
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16));
      const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 32));
      _mm_storeu_si128(out, _mm_or_si128(_mm_shuffle_epi8(a, spread), opaque));                       // bytes 0..11
      _mm_storeu_si128(out + 1, _mm_or_si128(_mm_shuffle_epi8(_mm_alignr_epi8(b, a, 12), spread), opaque));  // 12..23
      _mm_storeu_si128(out + 2, _mm_or_si128(_mm_shuffle_epi8(_mm_alignr_epi8(e, b, 8), spread), opaque));   // 24..35
      _mm_storeu_si128(out + 3, _mm_or_si128(_mm_shuffle_epi8(_mm_srli_si128(e, 4), spread), opaque));       // 36..47
    }
    for (; c < span.width; ++c) Store(d + std::ptrdiff_t{c} * 4, Bgr24Word(s + std::ptrdiff_t{c} * 3));
  }
}

bool HasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has && WideAllowed();
}
#endif

}  // namespace

void ConvertToColor4(Buffer2D<Pixel4>& dst, const Buffer2D<Pixel3>& src, int32_t pixelStride, int32_t width,
                     int32_t height) {
  Span span;
  if (!Prepare(dst, src, pixelStride, width, height, span)) return;
#ifdef QUORVEL_GL_SSSE3
  if (span.stride == 3 && HasSsse3()) {
    Bgr24RowsSsse3(span);
    return;
  }
#endif
  Rows<3>(span, Bgr24Word);
}

void ConvertToColor4(Buffer2D<Pixel4>& dst, const Buffer2D<Pixel4>& src, int32_t pixelStride, int32_t width,
                     int32_t height) {
  Span span;
  if (!Prepare(dst, src, pixelStride, width, height, span)) return;
  if (span.stride == 4) {
    // memmove: a buffer converted onto itself is still well defined.
    for (int32_t r = 0; r < span.height; ++r)
      std::memmove(span.dst + r * span.dstPitch, span.src + r * span.srcPitch, std::size_t(span.width) * 4);
    return;
  }
  RowsWith<0>(span, [](const uint8_t* p) { return Load<uint32_t>(p); });
}

namespace {

// The eight pixels of every byte of a one-bit row, most significant bit first.
struct BitPixels {
  uint32_t words[256][8];
  BitPixels() {
    for (int byte = 0; byte < 256; ++byte)
      for (int bit = 0; bit < 8; ++bit) words[byte][bit] = (byte >> (7 - bit)) & 1 ? 0xFFFEFEFEu : kOpaque;
  }
};

}  // namespace

void ConvertToColor4(Buffer2D<Pixel4>& dst, const Buffer2D<bool>& src) {
  static const BitPixels table;
  const int32_t width = src.Width() < dst.Width() ? src.Width() : dst.Width();
  const int32_t height = src.Height() < dst.Height() ? src.Height() : dst.Height();
  for (int32_t r = 0; r < height; ++r) {
    const uint8_t* s = src.Row(r);
    uint8_t* d = dst.Row(r);
    int32_t c = 0;
    for (; c + 8 <= width; c += 8) std::memcpy(d + std::ptrdiff_t{c} * 4, table.words[s[c >> 3]], 32);
    for (; c < width; ++c) Store(d + std::ptrdiff_t{c} * 4, table.words[s[c >> 3]][c & 7]);
  }
}

}  // namespace gl
