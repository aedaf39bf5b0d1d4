#pragma once
// Row kernels of the conversions into Pixel4, one set per instruction set: ConvertKernels_NAME.cpp
// is compiled for that set alone and ConvertToColor4.cpp picks, per conversion, the best set the
// processor runs. Every kernel works on contiguous source elements and gives exactly the bytes
// of the plain loops in ConvertToColor4.cpp.
//
// The helpers below have internal linkage (static): each kernel file gets its own copy compiled
// for its own instruction set, and none of them can stand in for another file's copy at link
// time.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace gl::kernels {

// Rectangle, row starts and strides of one conversion, after the common size reductions.
struct Span {
  uint8_t* dst = nullptr;
  const uint8_t* src = nullptr;
  std::ptrdiff_t dstPitch = 0;
  std::ptrdiff_t srcPitch = 0;
  std::ptrdiff_t stride = 0;
  int32_t width = 0;
  int32_t height = 0;
  // The output is too large to stay in the caches: the kernels write it with non-temporal stores
  // (where a row is 4-byte aligned) and end with a store fence.
  bool stream = false;
};

enum Scalar : int { kS8, kU8, kS16, kU16, kS32, kU32, kF32, kF64, kScalarCount };

// Grey words of contiguous scalar elements through the range's formula.
using GreyRows = void (*)(const Span&, double minimum, double inverseSpan);
// Grey words of contiguous 8-bit elements from a table of 256 grey bytes (indexed by raw byte).
using TableRows = void (*)(const Span&, const uint8_t* greys);
// Grey bytes of 16-bit elements by their high byte h and low byte l: low[h] where l < step[h],
// high[h] where l >= step[h], exact for every element of a bucket h whose 256 greys change at
// most once. Up to two buckets whose greys change more often have a whole table (bucketGreys,
// by l, for h = buckets[i]); elements of any other such bucket (mixed[h] != 0) take the formula
// (minimum, inverseSpan).
struct BucketTables {
  uint8_t low[256], high[256], step[256], mixed[256];
  int tables = 0;
  uint8_t buckets[2] = {};
  uint8_t bucketGreys[2][256];
  double minimum, inverseSpan;
};
using BucketRows = void (*)(const Span&, const BucketTables&);
// Contiguous colour elements (5-6-5, 3-byte, 4-byte) or packed bits (eight pixels per byte).
using ColourRows = void (*)(const Span&);

// One instruction set's kernels; a null entry means nothing better than the set below it.
struct KernelSet {
  GreyRows grey[kScalarCount] = {};
  TableRows grey8 = nullptr;
  BucketRows grey16[2] = {};  // signed, unsigned
  ColourRows b5g6r5 = nullptr;
  ColourRows bgr24 = nullptr;
  ColourRows bgra32 = nullptr;
  ColourRows bits = nullptr;
};

// Each set, or null when this build has no code for it. They do not ask the processor: the
// caller (compiled for the baseline) checks first and calls only a set the processor runs. The
// AVX-512 set needs F, BW, VL and DQ, the VBMI set those and VBMI.
const KernelSet* Sse2Kernels();
const KernelSet* Ssse3Kernels();
const KernelSet* Avx2Kernels();
const KernelSet* Avx512Kernels();
const KernelSet* Avx512VbmiKernels();

constexpr uint32_t kOpaque = 0xFF000000u;

template <typename T>
static inline T LoadAs(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

static inline void StoreWord(uint8_t* p, uint32_t word) {
  std::memcpy(p, &word, sizeof word);
}

// The scalar formula: t = (v - minimum) * inverseSpan clamped to [0, 1] (NaN -> 0), grey =
// trunc(t * 255 + 0.5), alpha 255. The build never contracts the multiply-add.
static inline uint32_t GreyWordOf(double v, double minimum, double inverseSpan) {
  double t = (v - minimum) * inverseSpan;
  t = t > 0.0 ? t : 0.0;
  t = 1.0 > t ? t : 1.0;
  const double scaled = t * 255.0 + 0.5;  // truncated below: the formula's rounding
  const auto grey = static_cast<uint32_t>(static_cast<int32_t>(scaled));
  return kOpaque | grey | (grey << 8) | (grey << 16);
}

template <typename T>
static inline uint32_t GreyWordAt(const uint8_t* p, double minimum, double inverseSpan) {
  return GreyWordOf(static_cast<double>(LoadAs<T>(p)), minimum, inverseSpan);
}

// Runs every row of span: body(streaming, s, d) converts N pixels starting at source s and
// destination d (streaming is std::true_type when d is Align-byte aligned and the output streams,
// std::false_type otherwise); one(s, d) converts a single pixel, for the pixels before the first
// aligned one and for the tail. ElementSize is the source bytes per pixel.
template <int N, int Align, std::ptrdiff_t ElementSize, typename Body, typename One>
static inline void EachRow(const Span& span, Body body, One one) {
  for (int32_t r = 0; r < span.height; ++r) {
    const uint8_t* s = span.src + r * span.srcPitch;
    uint8_t* d = span.dst + r * span.dstPitch;
    const auto address = reinterpret_cast<std::uintptr_t>(d);
    int32_t c = 0;
    if (span.stream && (address & 3) == 0) {
      const auto head = static_cast<int32_t>(((Align - (address & (Align - 1))) & (Align - 1)) / 4);
      for (; c < head && c < span.width; ++c) one(s + c * ElementSize, d + std::ptrdiff_t{c} * 4);
      for (; c + N <= span.width; c += N)
        body(std::true_type{}, s + c * ElementSize, d + std::ptrdiff_t{c} * 4);
    } else {
      for (; c + N <= span.width; c += N)
        body(std::false_type{}, s + c * ElementSize, d + std::ptrdiff_t{c} * 4);
    }
    for (; c < span.width; ++c) one(s + c * ElementSize, d + std::ptrdiff_t{c} * 4);
  }
}

}  // namespace gl::kernels
