// Conversions into Pixel4: the common size rules, the portable row loops, and the choice of the
// fastest kernel (ConvertKernels_*.cpp) that this processor runs. Each conversion picks its
// per-element operation once per call; the loops over a row have no calls through pointers and no
// format branches, and the contiguous cases use a compile-time stride so the compiler can
// vectorise them.
#include "gl/ConvertToColor4.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "base/WorkerPool.h"
#include "gl/ConvertKernels.h"

namespace gl {

static_assert(std::endian::native == std::endian::little,
              "the row loops load little-endian elements and store BGRA words directly");

namespace {

using kernels::KernelSet;
using kernels::kOpaque;
using kernels::LoadAs;
using kernels::Span;
using kernels::StoreWord;

std::atomic<int> highestPath{static_cast<int>(ConversionPath::Avx512)};
std::atomic<int64_t> streamingThreshold{int64_t{16} << 20};
// Outputs of at least parallelThreshold bytes are converted in bands of rows on up to
// conversionThreads threads (0: the default). Measured on a 4096 x 4096 decode, each thread up to
// four roughly doubles the speed and each further one adds less (six to eight: +10 %); an output
// that stays in the caches (below the streaming size) is slower on several threads (the rows
// move between the cores' caches and the helpers take time to wake), so the threshold is the
// streaming one.
constexpr int kDefaultThreads = 6;
constexpr int kBandsPerThread = 4;
constexpr int64_t kDefaultParallelThreshold = int64_t{16} << 20;
std::atomic<int> conversionThreads{0};
std::atomic<int64_t> parallelThreshold{kDefaultParallelThreshold};

// What the processor runs, asked once.
struct Processor {
  bool ssse3 = false, avx2 = false, avx512 = false, vbmi = false;
  Processor() {
#if (defined(__x86_64__) || defined(_M_X64)) && defined(__GNUC__) && !defined(QUORVEL_GL_NO_SIMD)
    __builtin_cpu_init();
    ssse3 = __builtin_cpu_supports("ssse3");
    avx2 = __builtin_cpu_supports("avx2");
    avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
             __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq");
    vbmi = avx512 && __builtin_cpu_supports("avx512vbmi");
#endif
  }
};

const Processor& TheProcessor() {
  static const Processor processor;
  return processor;
}

// The kernel sets of path that the processor runs, best first (at most two).
struct PathSets {
  const KernelSet* sets[2] = {};
};

PathSets SetsOf(ConversionPath path) {
  const Processor& cpu = TheProcessor();
  PathSets out;
  switch (path) {
    case ConversionPath::Sse2:
      out.sets[0] = kernels::Sse2Kernels();
      break;
    case ConversionPath::Ssse3:
      out.sets[0] = cpu.ssse3 ? kernels::Ssse3Kernels() : nullptr;
      break;
    case ConversionPath::Avx2:
      out.sets[0] = cpu.avx2 ? kernels::Avx2Kernels() : nullptr;
      break;
    case ConversionPath::Avx512:
      out.sets[0] = cpu.vbmi ? kernels::Avx512VbmiKernels() : nullptr;
      out.sets[1] = cpu.avx512 ? kernels::Avx512Kernels() : nullptr;
      break;
    case ConversionPath::Plain:
      break;
  }
  return out;
}

// The first non-null get(set) over the sets from the highest allowed path down to lowest
// (inclusive); null when none has one.
template <typename Get>
auto Best(Get get, ConversionPath lowest = ConversionPath::Sse2)
    -> decltype(get(std::declval<const KernelSet&>())) {
  for (int path = highestPath.load(std::memory_order_relaxed); path >= static_cast<int>(lowest); --path) {
    for (const KernelSet* set : SetsOf(static_cast<ConversionPath>(path)).sets) {
      if (set == nullptr) continue;
      if (auto kernel = get(*set)) return kernel;
    }
  }
  return nullptr;
}

template <typename T>
bool Prepare(const Buffer2D<Pixel4>& dst, const Buffer2D<T>& src, int32_t pixelStride, int32_t width,
             int32_t height, Span& span) {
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
  span.stream = int64_t{span.width} * span.height * 4 >= streamingThreshold.load(std::memory_order_relaxed);
  return true;
}

// Whether the rectangle's source and destination bytes may overlap (a buffer converted onto
// itself, or parts of one block); srcRowBytes is what one source row spans.
bool MayOverlap(const Span& span, std::ptrdiff_t srcRowBytes) {
  const auto extent = [&span](const uint8_t* p, std::ptrdiff_t pitch, std::ptrdiff_t rowBytes, uintptr_t& lo,
                              uintptr_t& hi) {
    const std::ptrdiff_t last = pitch * (span.height - 1);
    const auto a = reinterpret_cast<uintptr_t>(p);
    lo = last < 0 ? a + static_cast<uintptr_t>(last) : a;
    hi = (last < 0 ? a : a + static_cast<uintptr_t>(last)) + static_cast<uintptr_t>(rowBytes);
  };
  uintptr_t dLo, dHi, sLo, sHi;
  extent(span.dst, span.dstPitch, std::ptrdiff_t{span.width} * 4, dLo, dHi);
  extent(span.src, span.srcPitch, srcRowBytes, sLo, sHi);
  return dLo < sHi && sLo < dHi;
}

std::ptrdiff_t ElementRowBytes(const Span& span, std::ptrdiff_t elementSize) {
  return (std::ptrdiff_t{span.width} - 1) * span.stride + elementSize;
}

// Runs rows(band) over the whole span, or, for a large output, over contiguous bands of its rows
// side by side. Every band keeps the span's columns and streaming choice, so each row gets the
// bytes it gets alone. Overlapping buffers stay on one thread: their result depends on the order
// of the rows.
template <typename Rows>
void Banded(const Span& span, std::ptrdiff_t srcRowBytes, Rows rows) {
  int threads = conversionThreads.load(std::memory_order_relaxed);
  if (threads <= 0) threads = kDefaultThreads;
  threads = std::min({threads, base::MostShareThreads(), span.height});
  if (threads <= 1 ||
      int64_t{span.width} * span.height * 4 < parallelThreshold.load(std::memory_order_relaxed) ||
      MayOverlap(span, srcRowBytes)) {
    rows(span);
    return;
  }
  auto band = [&span, &rows](int share, int shares) {
    const int64_t first = int64_t{span.height} * share / shares;
    const int64_t end = int64_t{span.height} * (share + 1) / shares;
    Span part = span;
    part.dst += first * span.dstPitch;
    part.src += first * span.srcPitch;
    part.height = static_cast<int32_t>(end - first);
    if (part.height > 0) rows(std::as_const(part));
  };
  // Several bands a thread: a helper that wakes late leaves its rows to the others.
  base::RunShares(band, std::min(span.height, threads * kBandsPerThread), threads);
}

// Runs op(srcElementAddress) -> word over every row; Stride > 0 fixes the element distance at
// compile time (the contiguous case), 0 takes it from span.
template <std::ptrdiff_t Stride, typename Op>
void RowsWith(const Span& span, Op op) {
  for (int32_t r = 0; r < span.height; ++r) {
    const uint8_t* s = span.src + r * span.srcPitch;
    uint8_t* d = span.dst + r * span.dstPitch;
    const std::ptrdiff_t step = Stride > 0 ? Stride : span.stride;
    for (int32_t c = 0; c < span.width; ++c) StoreWord(d + std::ptrdiff_t{c} * 4, op(s + c * step));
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

template <typename T>
constexpr kernels::Scalar kScalarOf = std::is_same_v<T, signed char>      ? kernels::kS8
                                      : std::is_same_v<T, unsigned char>  ? kernels::kU8
                                      : std::is_same_v<T, short>          ? kernels::kS16
                                      : std::is_same_v<T, unsigned short> ? kernels::kU16
                                      : std::is_same_v<T, int>            ? kernels::kS32
                                      : std::is_same_v<T, unsigned int>   ? kernels::kU32
                                      : std::is_same_v<T, float>          ? kernels::kF32
                                                                          : kernels::kF64;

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
    return Cache().Get(range, pixelCount);
  }

  // For 16-bit types: the bucket tables of range (kept with the words), or null as For.
  static const kernels::BucketTables* BucketsFor(const ValueRange& range, int64_t pixelCount) {
    GreyTable& cache = Cache();
    if (cache.Get(range, pixelCount) == nullptr) return nullptr;
    if (!cache.bucketsMade_) {
      if (!cache.buckets_) cache.buckets_.reset(new (std::nothrow) kernels::BucketTables);
      if (!cache.buckets_) return nullptr;
      MakeBuckets(cache.words_.get(), range, *cache.buckets_);
      cache.bucketsMade_ = true;
    }
    return cache.buckets_.get();
  }

 private:
  static GreyTable& Cache() {
#ifdef _WIN32
    // mingw-w64 frees a thread's thread_local storage before it destroys the objects in it: the
    // table lives on the heap to the end of the process instead (one per converting thread).
    thread_local GreyTable* cache = nullptr;
    if (cache == nullptr) cache = new GreyTable();
    return *cache;
#else
    thread_local GreyTable cache;
    return cache;
#endif
  }

  // Bucket h holds the raw values h * 256 .. h * 256 + 255; its greys come from the words.
  static void MakeBuckets(const uint32_t* words, const ValueRange& range, kernels::BucketTables& t) {
    t.tables = 0;
    for (int h = 0; h < 256; ++h) {
      const uint32_t* bucket = words + h * 256;
      const auto first = static_cast<uint8_t>(bucket[0]);
      int changes = 0, step = 0;
      uint8_t last = first;
      for (int l = 1; l < 256; ++l) {
        const auto grey = static_cast<uint8_t>(bucket[l]);
        if (grey != last) {
          ++changes;
          step = l;
          last = grey;
        }
      }
      t.low[h] = first;
      t.high[h] = last;
      t.step[h] = static_cast<uint8_t>(step);
      t.mixed[h] = changes > 1 ? 0xFF : 0;
      if (changes > 1 && t.tables < 2) {
        t.buckets[t.tables] = static_cast<uint8_t>(h);
        for (int l = 0; l < 256; ++l) t.bucketGreys[t.tables][l] = static_cast<uint8_t>(bucket[l]);
        ++t.tables;
        t.mixed[h] = 0;
      }
    }
    t.minimum = range.minimum;
    t.inverseSpan = range.inverseSpan;
  }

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
      words_[i] = kernels::GreyWordOf(static_cast<double>(value), range.minimum, range.inverseSpan);
    }
    minimumBits_ = minimumBits;
    inverseBits_ = inverseBits;
    bucketsMade_ = false;
    return words_.get();
  }

  std::unique_ptr<uint32_t[]> words_;
  uint64_t minimumBits_ = 0;
  uint64_t inverseBits_ = 0;
  std::unique_ptr<kernels::BucketTables> buckets_;
  bool bucketsMade_ = false;
};

template <typename T>
void ConvertScalar(Buffer2D<Pixel4>& dst, const Buffer2D<T>& src, int32_t pixelStride, int32_t width,
                   int32_t height, const ValueRange& range) {
  Span span;
  if (!Prepare(dst, src, pixelStride, width, height, span)) return;
  const double minimum = range.minimum;
  const double inverseSpan = range.inverseSpan;
  const bool contiguous = span.stride == sizeof(T);
  const std::ptrdiff_t rowBytes = ElementRowBytes(span, sizeof(T));
  const auto grey = [](const KernelSet& set) { return set.grey[kScalarOf<T>]; };
  if constexpr (sizeof(T) <= 2) {
    // Computing eight or sixteen greys at a time beats the table's loads; the table beats the
    // narrower kernels.
    if (contiguous && sizeof(T) == 2) {
      // Buckets: a few byte permutations per 64 pixels where a bucket's greys change at most once.
      if (const auto kernel =
              Best([](const KernelSet& set) { return set.grey16[std::is_signed_v<T> ? 0 : 1]; })) {
        if constexpr (sizeof(T) == 2) {
          if (const kernels::BucketTables* buckets =
                  GreyTable<T>::BucketsFor(range, int64_t{span.width} * span.height)) {
            Banded(span, rowBytes, [&](const Span& band) { kernel(band, *buckets); });
            return;
          }
        }
      }
      if (const auto kernel = Best(grey, ConversionPath::Avx2)) {
        Banded(span, rowBytes, [&](const Span& band) { kernel(band, minimum, inverseSpan); });
        return;
      }
    }
    using Raw = typename GreyTable<T>::Raw;
    if (const uint32_t* table = GreyTable<T>::For(range, int64_t{span.width} * span.height)) {
      if constexpr (sizeof(T) == 1) {
        if (const auto kernel = contiguous ? Best([](const KernelSet& set) { return set.grey8; }) : nullptr) {
          uint8_t greys[256];
          for (int i = 0; i < 256; ++i) greys[i] = static_cast<uint8_t>(table[i]);
          Banded(span, rowBytes, [&](const Span& band) { kernel(band, greys); });
          return;
        }
      }
      Banded(span, rowBytes, [table](const Span& band) {
        Rows<sizeof(T)>(band, [table](const uint8_t* p) { return table[LoadAs<Raw>(p)]; });
      });
      return;
    }
  }
  if (contiguous) {
    if (const auto kernel = Best(grey)) {
      Banded(span, rowBytes, [&](const Span& band) { kernel(band, minimum, inverseSpan); });
      return;
    }
  }
  Banded(span, rowBytes, [=](const Span& band) {
    Rows<sizeof(T)>(band, [=](const uint8_t* p) { return kernels::GreyWordAt<T>(p, minimum, inverseSpan); });
  });
}

inline uint32_t B5G6R5Word(const uint8_t* p) {
  const uint32_t v = LoadAs<uint16_t>(p);
  return kOpaque | ((v & 0x1Fu) << 3) | (((v >> 5) & 0x3Fu) << 10) | ((v >> 11) << 19);
}

inline uint32_t Bgr24Word(const uint8_t* p) {
  return kOpaque | uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16);
}

// Contiguous colour rows through the best kernel of member, else the plain loop with op.
template <std::ptrdiff_t ElementSize, typename Op>
void ColourRows(const Span& span, kernels::ColourRows KernelSet::*member, Op op) {
  const std::ptrdiff_t rowBytes = ElementRowBytes(span, ElementSize);
  if (span.stride == ElementSize) {
    if (const auto kernel = Best([member](const KernelSet& set) { return set.*member; })) {
      Banded(span, rowBytes, kernel);
      return;
    }
  }
  Banded(span, rowBytes, [op](const Span& band) { Rows<ElementSize>(band, op); });
}

// The eight pixels of every byte of a one-bit row, most significant bit first.
struct BitPixels {
  uint32_t words[256][8];
  BitPixels() {
    for (int byte = 0; byte < 256; ++byte)
      for (int bit = 0; bit < 8; ++bit) words[byte][bit] = (byte >> (7 - bit)) & 1 ? 0xFFFEFEFEu : kOpaque;
  }
};

}  // namespace

void LimitConversionPath(ConversionPath highest) {
  highestPath.store(static_cast<int>(highest), std::memory_order_relaxed);
}

bool ConversionPathAvailable(ConversionPath path) {
  const PathSets sets = SetsOf(path);
  return path == ConversionPath::Plain || sets.sets[0] != nullptr || sets.sets[1] != nullptr;
}

void SetStreamingThreshold(int64_t outputBytes) {
  streamingThreshold.store(outputBytes, std::memory_order_relaxed);
}

void SetConversionThreads(int threads) {
  conversionThreads.store(threads < 0 ? 0 : threads, std::memory_order_relaxed);
}

void SetParallelThreshold(int64_t outputBytes) {
  parallelThreshold.store(outputBytes < 0 ? kDefaultParallelThreshold : outputBytes,
                          std::memory_order_relaxed);
}

void ConvertToColor4(Buffer2D<Pixel4>& dst, const Buffer2D<signed char>& src, int32_t pixelStride,
                     int32_t width, int32_t height, const ValueRange& range) {
  ConvertScalar(dst, src, pixelStride, width, height, range);
}
void ConvertToColor4(Buffer2D<Pixel4>& dst, const Buffer2D<unsigned char>& src, int32_t pixelStride,
                     int32_t width, int32_t height, const ValueRange& range) {
  ConvertScalar(dst, src, pixelStride, width, height, range);
}
void ConvertToColor4(Buffer2D<Pixel4>& dst, const Buffer2D<short>& src, int32_t pixelStride, int32_t width,
                     int32_t height, const ValueRange& range) {
  ConvertScalar(dst, src, pixelStride, width, height, range);
}
void ConvertToColor4(Buffer2D<Pixel4>& dst, const Buffer2D<unsigned short>& src, int32_t pixelStride,
                     int32_t width, int32_t height, const ValueRange& range) {
  ConvertScalar(dst, src, pixelStride, width, height, range);
}
void ConvertToColor4(Buffer2D<Pixel4>& dst, const Buffer2D<int>& src, int32_t pixelStride, int32_t width,
                     int32_t height, const ValueRange& range) {
  ConvertScalar(dst, src, pixelStride, width, height, range);
}
void ConvertToColor4(Buffer2D<Pixel4>& dst, const Buffer2D<unsigned int>& src, int32_t pixelStride,
                     int32_t width, int32_t height, const ValueRange& range) {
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

void ConvertToColor4(Buffer2D<Pixel4>& dst, const Buffer2D<ColorB5G6R5>& src, int32_t pixelStride,
                     int32_t width, int32_t height) {
  Span span;
  if (!Prepare(dst, src, pixelStride, width, height, span)) return;
  ColourRows<2>(span, &KernelSet::b5g6r5, B5G6R5Word);
}

void ConvertToColor4(Buffer2D<Pixel4>& dst, const Buffer2D<Pixel3>& src, int32_t pixelStride, int32_t width,
                     int32_t height) {
  Span span;
  if (!Prepare(dst, src, pixelStride, width, height, span)) return;
  ColourRows<3>(span, &KernelSet::bgr24, Bgr24Word);
}

void ConvertToColor4(Buffer2D<Pixel4>& dst, const Buffer2D<Pixel4>& src, int32_t pixelStride, int32_t width,
                     int32_t height) {
  Span span;
  if (!Prepare(dst, src, pixelStride, width, height, span)) return;
  const std::ptrdiff_t rowBytes = ElementRowBytes(span, 4);
  if (span.stride == 4) {
    if (span.stream && !MayOverlap(span, rowBytes)) {
      if (const auto kernel = Best([](const KernelSet& set) { return set.bgra32; })) {
        Banded(span, rowBytes, kernel);
        return;
      }
    }
    // memmove: a buffer converted onto itself is still well defined.
    Banded(span, rowBytes, [](const Span& band) {
      for (int32_t r = 0; r < band.height; ++r)
        std::memmove(band.dst + r * band.dstPitch, band.src + r * band.srcPitch, std::size_t(band.width) * 4);
    });
    return;
  }
  Banded(span, rowBytes,
         [](const Span& band) { RowsWith<0>(band, [](const uint8_t* p) { return LoadAs<uint32_t>(p); }); });
}

void ConvertToColor4(Buffer2D<Pixel4>& dst, const Buffer2D<bool>& src) {
  const int32_t width = src.Width() < dst.Width() ? src.Width() : dst.Width();
  const int32_t height = src.Height() < dst.Height() ? src.Height() : dst.Height();
  if (width <= 0 || height <= 0) return;
  Span span;
  span.dst = dst.data;
  span.src = src.data;
  span.dstPitch = dst.pitch;
  span.srcPitch = src.pitch;
  span.width = width;
  span.height = height;
  span.stream = int64_t{width} * height * 4 >= streamingThreshold.load(std::memory_order_relaxed);
  const std::ptrdiff_t rowBytes = (std::ptrdiff_t{width} + 7) / 8;
  if (const auto kernel = Best([](const KernelSet& set) { return set.bits; })) {
    Banded(span, rowBytes, kernel);
    return;
  }
  static const BitPixels table;
  Banded(span, rowBytes, [](const Span& band) {
    for (int32_t r = 0; r < band.height; ++r) {
      const uint8_t* s = band.src + r * band.srcPitch;
      uint8_t* d = band.dst + r * band.dstPitch;
      int32_t c = 0;
      for (; c + 8 <= band.width; c += 8) std::memcpy(d + std::ptrdiff_t{c} * 4, table.words[s[c >> 3]], 32);
      for (; c < band.width; ++c) StoreWord(d + std::ptrdiff_t{c} * 4, table.words[s[c >> 3]][c & 7]);
    }
  });
}

}  // namespace gl
