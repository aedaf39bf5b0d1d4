// Row loops of the conversions into Pixel4. Each conversion picks its per-element operation once
// per call; the loops over a row have no calls through pointers and no format branches, and the
// contiguous cases use a compile-time stride so the compiler can vectorise them.
#include "gl/ConvertToColor4.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

namespace gl {

static_assert(std::endian::native == std::endian::little,
              "the row loops load little-endian elements and store BGRA words directly");

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;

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
// trunc(t * 255 + 0.5). The two selects compile to max/min instructions with these operand orders.
inline uint32_t GreyPixel(double v, double minimum, double inverseSpan) {
  double t = (v - minimum) * inverseSpan;
  t = t > 0.0 ? t : 0.0;
  t = 1.0 > t ? t : 1.0;
  return GreyWord(static_cast<uint32_t>(static_cast<int32_t>(t * 255.0 + 0.5)));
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

// Direct evaluation of the formula for every element.
template <typename T>
void ConvertScalarDirect(const Span& span, const ValueRange& range) {
  const double minimum = range.minimum;
  const double inverseSpan = range.inverseSpan;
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
    using Raw = typename GreyTable<T>::Raw;
    if (const uint32_t* table = GreyTable<T>::For(range, int64_t{span.width} * span.height)) {
      Rows<sizeof(T)>(span, [table](const uint8_t* p) { return table[Load<Raw>(p)]; });
      return;
    }
  }
  ConvertScalarDirect<T>(span, range);
}

}  // namespace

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

void ConvertToColor4(Buffer2D<Pixel4>& dst, const Buffer2D<Pixel3>& src, int32_t pixelStride, int32_t width,
                     int32_t height) {
  Span span;
  if (!Prepare(dst, src, pixelStride, width, height, span)) return;
  Rows<3>(span, [](const uint8_t* p) {
    return kOpaque | uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16);
  });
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

void ConvertToColor4(Buffer2D<Pixel4>& dst, const Buffer2D<bool>& src) {
  int32_t width = src.Width() < dst.Width() ? src.Width() : dst.Width();
  int32_t height = src.Height() < dst.Height() ? src.Height() : dst.Height();
  for (int32_t r = 0; r < height; ++r) {
    const uint8_t* s = src.Row(r);
    uint8_t* d = dst.Row(r);
    for (int32_t c = 0; c < width; ++c) {
      const bool set = ((s[c >> 3] >> (7 - (c & 7))) & 1) != 0;
      Store(d + std::ptrdiff_t{c} * 4, set ? 0xFFFEFEFEu : kOpaque);
    }
  }
}

}  // namespace gl
