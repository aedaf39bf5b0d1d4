// Conversions of a 4096 x 4096 source of every element type into Pixel4, beside a memcpy of the
// destination's size (64 MiB) and, for the scalar types, a plain per-pixel loop of the same formula.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "gl/Buffer2D.h"
#include "gl/Color.h"
#include "gl/ConvertToColor4.h"
#include "gl/ValueRange.h"

namespace {

// A multiple of 8, so a row of one-bit pixels fills exactly 4096 / 8 = 512 bytes with no padding
// bits.
constexpr int32_t kSide = 4096;
constexpr size_t kPixels = size_t{kSide} * kSide;

struct Block {
  // new leaves the bytes uninitialised; writing all of them here makes the system supply the pages
  // now, not inside a timed loop.
  explicit Block(size_t n) : bytes(new uint8_t[n]), size(n) { std::memset(bytes.get(), 0, n); }
  std::unique_ptr<uint8_t[]> bytes;
  size_t size;
};

// Allocated on the first call and kept to the end of the program. Ours, PlainLoop and Memcpy all
// write here, so they are timed on the same destination memory.
Block& Destination() {
  static Block block(kPixels * 4);
  return block;
}
Block& CopySource() {
  static Block block(kPixels * 4);
  return block;
}

// One source block shared by all types (large enough for double), refilled when the type changes:
// random bits for integer and colour types, values around the range for the floating types.
template <typename T>
const uint8_t* Source() {
  // Statics of a template belong to one instantiation: each T has a block, a filledFor and a tag
  // of its own. A block takes 16,777,216 * 8 bytes = 128 MiB.
  static Block block(kPixels * 8);
  static const void* filledFor = nullptr;
  static const char tag = 0;
  if (filledFor != &tag) {
    // The fixed seed gives the same source bytes in every run, so timings stay comparable.
    std::mt19937_64 random(42);
    if constexpr (std::is_floating_point_v<T>) {
      // Wider than the -1 to 1 of RangeFor, so about a third of the values lie outside it and
      // reach the clamps.
      std::uniform_real_distribution<double> value(-1.5, 1.5);
      for (size_t i = 0; i < kPixels; ++i) {
        const T v = static_cast<T>(value(random));
        std::memcpy(block.bytes.get() + i * sizeof(T), &v, sizeof v);
      }
    } else {
      // Fills the whole block whatever the size of T; its size is a multiple of 8, so the last
      // write ends exactly at its end.
      for (size_t i = 0; i < block.size; i += 8) {
        const uint64_t bits = random();
        std::memcpy(block.bytes.get() + i, &bits, 8);
      }
    }
    filledFor = &tag;
  }
  return block.bytes.get();
}

gl::Buffer2D<gl::Pixel4> DestinationBuffer() {
  return gl::Buffer2D<gl::Pixel4>(kSide, kSide, kSide * 4, static_cast<void*>(Destination().bytes.get()));
}

template <typename T>
gl::ValueRange RangeFor() {
  if constexpr (std::is_floating_point_v<T>) {
    return gl::ValueRange(-1.0, 1.0);
  } else {
    // Half of the type's limits, so about half of the random values fall outside: signed char gets
    // -64 to 63.5, unsigned char 0 to 127.5. The division is done in double, so no bound is
    // rounded to an integer.
    return gl::ValueRange(static_cast<double>(std::numeric_limits<T>::min()) / 2,
                          static_cast<double>(std::numeric_limits<T>::max()) / 2);
  }
}

template <typename T>
void Ours(benchmark::State& state) {
  const uint8_t* bytes = Source<T>();
  gl::Buffer2D<gl::Pixel4> dst = DestinationBuffer();
  if constexpr (std::is_same_v<T, bool>) {
    // bool means packed bits here, not one byte per pixel, hence the row pitch of kSide / 8.
    const gl::Buffer2D<bool> src(kSide, kSide, kSide / 8, static_cast<const void*>(bytes));
    for (auto _ : state) {
      gl::ConvertToColor4(dst, src);
      benchmark::ClobberMemory();
    }
  } else {
    const gl::Buffer2D<T> src(kSide, kSide, kSide * static_cast<int32_t>(sizeof(T)), static_cast<const void*>(bytes));
    for (auto _ : state) {
      // Only number types need a range to map onto grey; the colour types are converted without
      // one.
      if constexpr (std::is_arithmetic_v<T>) {
        gl::ConvertToColor4(dst, src, sizeof(T), kSide, kSide, RangeFor<T>());
      } else {
        gl::ConvertToColor4(dst, src, sizeof(T), kSide, kSide);
      }
      benchmark::ClobberMemory();
    }
  }
}

// The straightforward loop: load, formula, store, per pixel.
template <typename T>
void PlainLoop(benchmark::State& state) {
  const uint8_t* bytes = Source<T>();
  uint8_t* dst = Destination().bytes.get();
  const gl::ValueRange range = RangeFor<T>();
  for (auto _ : state) {
    for (int32_t y = 0; y < kSide; ++y) {
      const uint8_t* s = bytes + size_t(y) * kSide * sizeof(T);
      uint8_t* d = dst + size_t(y) * kSide * 4;
      for (int32_t x = 0; x < kSide; ++x) {
        T v;
        std::memcpy(&v, s + size_t(x) * sizeof(T), sizeof v);
        // Example for unsigned char, with inverseSpan as 1 / 127.5: the value 51 gives t = 0.4,
        // then 0.4 * 255 + 0.5 = 102.5, stored as 102.
        double t = (static_cast<double>(v) - range.minimum) * range.inverseSpan;
        // A NaN fails the comparison and becomes 0, so the cast below never sees one. The next
        // line caps t at 1, which keeps the sum at most 255.5 and the result within a byte.
        t = t > 0 ? t : 0;
        t = 1 > t ? t : 1;
        const auto grey = static_cast<uint8_t>(t * 255 + 0.5);
        d[x * 4 + 0] = grey;
        d[x * 4 + 1] = grey;
        d[x * 4 + 2] = grey;
        d[x * 4 + 3] = 255;
      }
    }
    benchmark::ClobberMemory();
  }
}

void Memcpy(benchmark::State& state) {
  const uint8_t* src = CopySource().bytes.get();
  uint8_t* dst = Destination().bytes.get();
  for (auto _ : state) {
    std::memcpy(dst, src, kPixels * 4);
    benchmark::ClobberMemory();
  }
}

template <typename T>
void Register(const char* type) {
  const std::string group = std::string("convert_") + type;
  benchmark::RegisterBenchmark((group + "/ours").c_str(), Ours<T>)->Unit(benchmark::kMillisecond);
  // bool is left out because PlainLoop loads sizeof(T) whole bytes per pixel, which does not fit
  // packed bits.
  if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) {
    benchmark::RegisterBenchmark((group + "/plainloop").c_str(), PlainLoop<T>)->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark((group + "/memcpy").c_str(), Memcpy)->Unit(benchmark::kMillisecond);
}

// Runs during static initialisation, so the benchmarks are registered before main asks for them. A
// new element type needs a line here.
const bool registered = [] {
  Register<bool>("1");
  Register<signed char>("s8");
  Register<unsigned char>("u8");
  Register<short>("s16");
  Register<unsigned short>("u16");
  Register<int>("s32");
  Register<unsigned int>("u32");
  Register<float>("f32");
  Register<double>("f64");
  Register<ColorB5G6R5>("b5g6r5");
  Register<gl::Pixel3>("b8g8r8");
  Register<gl::Pixel4>("b8g8r8a8");
  return true;
}();

}  // namespace
