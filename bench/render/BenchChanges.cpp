// Speed of the change comparison: two 4096 x 4096 "B8G8R8A8" frames compared pixel by pixel
// (mask, count and box, split over the worker pool as the decode is) beside memcmp of two
// identical 64 MiB buffers, which cannot stop early. Two pairs of frames: one pixel changed in
// every eighth row (a counter-like picture), and every pixel changed (the slowest case).

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "model/ResolvedSettings.h"
#include "model/Settings.h"
#include "model/Vocabulary.h"
#include "render/ChangeMask.h"

using namespace model;
using namespace render;

namespace {

constexpr int kSide = 4096;

ChangeLayout Layout() {
  DataSetting2D s;
  s.width.Assign(u"4096");
  s.height.Assign(u"4096");
  s.colorFormat = static_cast<int32_t>(ColorFormat::B8G8R8A8);
  return ChangeLayout::Pixels(Resolve(s));
}

const std::vector<uint8_t>& Before() {
  static const std::vector<uint8_t> bytes = [] {
    std::vector<uint8_t> b(std::size_t{kSide} * kSide * 4);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
    return b;
  }();
  return bytes;
}

void Compare(benchmark::State& state, const std::vector<uint8_t>& now) {
  const ChangeLayout layout = Layout();
  ChangeMask mask;
  mask.Compare(&Before(), layout, now, layout);  // the mask's storage, as a steady cycle has it
  for (auto _ : state) {
    mask.Compare(&Before(), layout, now, layout);
    benchmark::DoNotOptimize(mask.Count());
  }
}

void ChangesOurs(benchmark::State& state) {
  static const std::vector<uint8_t> now = [] {
    std::vector<uint8_t> b = Before();
    for (int y = 0; y < kSide; y += 8) b[(std::size_t(y) * kSide + std::size_t(y % kSide)) * 4] ^= 1;
    return b;
  }();
  Compare(state, now);
}

void ChangesAllOurs(benchmark::State& state) {
  static const std::vector<uint8_t> now = [] {
    std::vector<uint8_t> b = Before();
    for (std::size_t i = 0; i < b.size(); i += 4) b[i] ^= 1;
    return b;
  }();
  Compare(state, now);
}

void ChangesMemcmp(benchmark::State& state) {
  static const std::vector<uint8_t> copy = Before();
  for (auto _ : state) benchmark::DoNotOptimize(std::memcmp(Before().data(), copy.data(), copy.size()));
}

}  // namespace

BENCHMARK(ChangesOurs)->Name("changes_B8G8R8A8_4096/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ChangesMemcmp)->Name("changes_B8G8R8A8_4096/memcmp")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ChangesAllOurs)
    ->Name("changes_all_B8G8R8A8_4096/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(ChangesMemcmp)
    ->Name("changes_all_B8G8R8A8_4096/memcmp")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
