// Large conversions run in bands of rows on several threads: every output byte must be the one
// the single-threaded pass writes, on every conversion path, streaming or not.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "gl/Buffer2D.h"
#include "gl/Color.h"
#include "gl/ConvertToColor4.h"
#include "gl/ValueRange.h"

namespace {

constexpr uint32_t kGuard = 0x5AC3A55Au;

struct Shape {
  int32_t width, height;
  int32_t strideExtra;  // bytes added to the element size between pixels
  bool bottomUp;        // negative pitches
};

// Small and odd shapes (one row, fewer rows than threads, odd pitches) and one large enough for
// the 16-bit tables (16,384 pixels).
const Shape kShapes[] = {
    {1, 1, 0, false}, {67, 1, 0, false},  {5, 2, 0, true},   {17, 3, 1, false},
    {33, 7, 0, true}, {64, 13, 0, false}, {29, 23, 3, true}, {130, 129, 0, false},
};

// A source block whose rows sit at an odd address with an odd pitch; a destination with a
// guard frame. Both described by buffers for either pitch sign.
struct Case {
  Case(const Shape& s, int32_t elementBytes, bool bits, uint32_t seed) {
    stride = elementBytes + s.strideExtra;
    const int32_t rowBytes = bits ? (s.width + 7) / 8 : (s.width - 1) * stride + elementBytes;
    pitch = rowBytes + 5;
    source.resize(static_cast<size_t>(s.height) * pitch + 1);
    for (auto& b : source) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 23);
    first = source.data() + 1 + (s.bottomUp ? static_cast<size_t>(s.height - 1) * pitch : 0);
    dstPitchWords = s.width + 3;
    height = s.height;
    width = s.width;
    bottomUp = s.bottomUp;
  }
  int32_t SrcPitch() const { return bottomUp ? -pitch : pitch; }

  // The destination words after convert(dst) with the given thread count.
  template <typename Convert>
  std::vector<uint32_t> Run(int threads, Convert convert) const {
    std::vector<uint32_t> words(static_cast<size_t>(dstPitchWords) * (height + 2), kGuard);
    uint32_t* top = words.data() + dstPitchWords * (bottomUp ? height : 1);
    gl::Buffer2D<gl::Pixel4> dst(width, height, (bottomUp ? -dstPitchWords : dstPitchWords) * 4,
                                 static_cast<void*>(top));
    gl::SetConversionThreads(threads);
    convert(dst);
    gl::SetConversionThreads(0);
    return words;
  }

  std::vector<uint8_t> source;
  const uint8_t* first = nullptr;
  int32_t stride = 0, pitch = 0, dstPitchWords = 0, width = 0, height = 0;
  bool bottomUp = false;
};

template <typename T>
std::string Mismatch(const Case& c, int threads) {
  const auto convert = [&c](gl::Buffer2D<gl::Pixel4>& dst) {
    const gl::Buffer2D<T> src(c.width, c.height, c.SrcPitch(), static_cast<const void*>(c.first));
    if constexpr (std::is_same_v<T, bool>) {
      gl::ConvertToColor4(dst, src);
    } else if constexpr (std::is_arithmetic_v<T>) {
      gl::ConvertToColor4(dst, src, c.stride, c.width, c.height, gl::ValueRange(-100.0, 40000.0));
    } else {
      gl::ConvertToColor4(dst, src, c.stride, c.width, c.height);
    }
  };
  const std::vector<uint32_t> one = c.Run(1, convert), many = c.Run(threads, convert);
  for (size_t i = 0; i < one.size(); ++i)
    if (one[i] != many[i]) return "word " + std::to_string(i);
  return {};
}

template <typename T>
void Check(const char* name, int32_t elementBytes) {
  const gl::ConversionPath paths[] = {gl::ConversionPath::Plain, gl::ConversionPath::Sse2,
                                      gl::ConversionPath::Ssse3, gl::ConversionPath::Avx2,
                                      gl::ConversionPath::Avx512};
  for (const gl::ConversionPath path : paths) {
    if (!gl::ConversionPathAvailable(path)) continue;
    gl::LimitConversionPath(path);
    for (const bool streaming : {false, true}) {
      gl::SetStreamingThreshold(streaming ? 0 : INT64_MAX);
      uint32_t seed = 7;
      for (const Shape& shape : kShapes) {
        if (std::is_same_v<T, bool> && shape.strideExtra != 0) continue;  // bits have no stride
        const Case c(shape, elementBytes, std::is_same_v<T, bool>, seed++);
        for (const int threads : {2, 3, 7}) {
          const std::string where = Mismatch<T>(c, threads);
          EXPECT_EQ(where, "") << name << " path " << static_cast<int>(path) << " streaming " << streaming
                               << " " << shape.width << "x" << shape.height << " stride +"
                               << shape.strideExtra << (shape.bottomUp ? " bottom-up" : "") << " threads "
                               << threads;
        }
      }
    }
  }
  gl::LimitConversionPath(gl::ConversionPath::Avx512);
  gl::SetStreamingThreshold(int64_t{16} << 20);
}

class ConvertBands : public ::testing::Test {
 protected:
  void SetUp() override { gl::SetParallelThreshold(0); }
  void TearDown() override { gl::SetParallelThreshold(-1); }
};

TEST_F(ConvertBands, EveryFormatGivesTheSingleThreadBytes) {
  Check<signed char>("S8", 1);
  Check<unsigned char>("U8", 1);
  Check<short>("S16", 2);
  Check<unsigned short>("U16", 2);
  Check<int>("S32", 4);
  Check<unsigned int>("U32", 4);
  Check<float>("F32", 4);
  Check<double>("F64", 8);
  Check<ColorB5G6R5>("B5G6R5", 2);
  Check<gl::Pixel3>("B8G8R8", 3);
  Check<gl::Pixel4>("B8G8R8A8", 4);
  Check<bool>("1", 0);
}

// Just below and at the default threshold (16 MiB of output), with the default thread count.
TEST(ConvertBandsThreshold, OutputsAroundTheDefaultThresholdMatch) {
  for (const int32_t height : {2047, 2048, 2053}) {
    EXPECT_EQ(Mismatch<unsigned short>(Case({2048, height, 0, false}, 2, false, 3), 0), "") << height;
    EXPECT_EQ(Mismatch<double>(Case({2048, height, 0, true}, 8, false, 5), 0), "") << height;
  }
}

// A destination that overlaps its source a row further on: the rows' order decides the result,
// so the bands must not change it.
TEST_F(ConvertBands, OverlappingBuffersKeepTheRowOrder) {
  const int32_t w = 1024, h = 1024, pitch = w * 4;
  std::vector<uint32_t> reference, banded;
  for (const int threads : {1, 6}) {
    std::vector<uint32_t> words(static_cast<size_t>(w) * (h + 1));
    for (size_t i = 0; i < words.size(); ++i) words[i] = static_cast<uint32_t>(i * 2654435761u);
    const gl::Buffer2D<gl::Pixel4> src(w, h, pitch, static_cast<const void*>(words.data()));
    gl::Buffer2D<gl::Pixel4> dst(w, h, pitch, static_cast<void*>(words.data() + w));
    gl::SetConversionThreads(threads);
    gl::ConvertToColor4(dst, src, 4, w, h);
    gl::SetConversionThreads(0);
    (threads == 1 ? reference : banded) = words;
  }
  EXPECT_EQ(reference, banded);
}

}  // namespace
