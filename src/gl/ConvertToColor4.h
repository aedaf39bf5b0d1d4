#pragma once
// Conversions of every source element type into Color4 (Pixel4) buffers.
//
// Common rules (all but the one-bit source): nothing happens when the requested width or height
// is 0, when either buffer's Width() or Height() is not positive, or when pixelStride is not
// positive. Width and height are reduced to the smallest of the request (compared unsigned, so a
// negative request means "all"), the source's and the destination's size. Row r of the source
// starts at src.data + r * src.pitch, element c at that + c * pixelStride bytes, read as an
// unaligned little-endian value; destination element c of row r is written. No other byte of
// either buffer is touched.
//
// Scalars: t = (value - minimum) * inverseSpan, clamped to [0, 1] (NaN gives 0), grey =
// trunc(t * 255 + 0.5), alpha 255. 5-6-5: plain shifts; Pixel3: b, g, r, 255; Pixel4: copied.

#include <cstdint>

#include "gl/Buffer2D.h"
#include "gl/Color.h"
#include "gl/ValueRange.h"

namespace gl {

void ConvertToColor4(Buffer2D<Pixel4>& dst, const Buffer2D<signed char>& src, int32_t pixelStride,
                     int32_t width, int32_t height, const ValueRange& range);
void ConvertToColor4(Buffer2D<Pixel4>& dst, const Buffer2D<unsigned char>& src, int32_t pixelStride,
                     int32_t width, int32_t height, const ValueRange& range);
void ConvertToColor4(Buffer2D<Pixel4>& dst, const Buffer2D<short>& src, int32_t pixelStride, int32_t width,
                     int32_t height, const ValueRange& range);
void ConvertToColor4(Buffer2D<Pixel4>& dst, const Buffer2D<unsigned short>& src, int32_t pixelStride,
                     int32_t width, int32_t height, const ValueRange& range);
void ConvertToColor4(Buffer2D<Pixel4>& dst, const Buffer2D<int>& src, int32_t pixelStride, int32_t width,
                     int32_t height, const ValueRange& range);
void ConvertToColor4(Buffer2D<Pixel4>& dst, const Buffer2D<unsigned int>& src, int32_t pixelStride,
                     int32_t width, int32_t height, const ValueRange& range);
void ConvertToColor4(Buffer2D<Pixel4>& dst, const Buffer2D<float>& src, int32_t pixelStride, int32_t width,
                     int32_t height, const ValueRange& range);
void ConvertToColor4(Buffer2D<Pixel4>& dst, const Buffer2D<double>& src, int32_t pixelStride, int32_t width,
                     int32_t height, const ValueRange& range);

void ConvertToColor4(Buffer2D<Pixel4>& dst, const Buffer2D<ColorB5G6R5>& src, int32_t pixelStride,
                     int32_t width, int32_t height);
void ConvertToColor4(Buffer2D<Pixel4>& dst, const Buffer2D<Pixel3>& src, int32_t pixelStride, int32_t width,
                     int32_t height);
void ConvertToColor4(Buffer2D<Pixel4>& dst, const Buffer2D<Pixel4>& src, int32_t pixelStride, int32_t width,
                     int32_t height);

// One bit per element: walks src.Height() rows of src.Width() elements (no stride, no request);
// a set bit gives grey 254, a clear one 0, alpha 255. Rows and columns beyond dst's own size are
// skipped, so a destination smaller than the source is never overrun.
void ConvertToColor4(Buffer2D<Pixel4>& dst, const Buffer2D<bool>& src);

// Instruction sets the conversions can use, lowest first. Plain is the portable C++ loops; the
// others are chosen at run time where both the build and the processor have them. Every path
// gives the same bytes.
enum class ConversionPath : int { Plain, Sse2, Ssse3, Avx2, Avx512 };

// Keeps the conversions at or below highest (default: Avx512, that is the best available), so
// tests can check every path on one processor.
void LimitConversionPath(ConversionPath highest);
// Whether this build and processor run path (Plain always).
bool ConversionPathAvailable(ConversionPath path);

// Conversions whose output reaches this many bytes (default 16 MiB, beyond the caches) write it
// with non-temporal stores; a smaller output stays in the caches for the paint that follows.
void SetStreamingThreshold(int64_t outputBytes);

// Conversions whose output reaches the parallel threshold (default 16 MiB, as streaming; a negative value
// restores it) are split into contiguous bands of rows converted side by side on up to threads
// threads, the caller's among them (0, the default: 6, at most the processor's hardware threads;
// 1: the caller alone). The bands give the same bytes as one pass. Sources that overlap the
// destination are always converted by the caller alone, in row order.
void SetConversionThreads(int threads);
void SetParallelThreshold(int64_t outputBytes);

}  // namespace gl
