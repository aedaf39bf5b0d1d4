// Steady state allocates nothing: repeated decodings of the same or a smaller size and repeated
// plots and grids reuse the offscreen image. Every global allocation function is replaced by a
// counting one.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "RenderTestSupport.h"
#include "model/Expression.h"
#include "render/DecodeImage.h"
#include "render/HexText.h"
#include "render/OffscreenImage.h"
#include "render/PlotGraph.h"

namespace {
std::atomic<long> gAllocations{0};
std::atomic<std::size_t> gLargest{0};

void* Allocate(std::size_t size, std::size_t alignment) {
  ++gAllocations;
  if (size > gLargest.load()) gLargest = size;
  if (size == 0) size = 1;
  void* p = nullptr;
#ifdef _WIN32
  // Windows has no aligned allocation that free() releases: every block comes from
  // _aligned_malloc and goes back through _aligned_free.
  p = _aligned_malloc(size, alignment < alignof(std::max_align_t) ? alignof(std::max_align_t) : alignment);
#else
  if (alignment <= alignof(std::max_align_t)) {
    p = std::malloc(size);
  } else if (posix_memalign(&p, alignment, size) != 0) {
    p = nullptr;
  }
#endif
  return p;
}

// Out of line, so that the compiler does not pair a new-expression with free() itself.
#ifdef _WIN32
[[gnu::noinline]] void Release(void* p) noexcept { _aligned_free(p); }
#else
[[gnu::noinline]] void Release(void* p) noexcept { std::free(p); }
#endif
}  // namespace

void* operator new(std::size_t size) {
  if (void* p = Allocate(size, 0)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, std::align_val_t a) {
  if (void* p = Allocate(size, static_cast<std::size_t>(a))) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t a) { return operator new(size, a); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return Allocate(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return Allocate(size, static_cast<std::size_t>(a));
}
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { Release(p); }

namespace {

// The expression parser (shared, owned by the data model) may allocate while it parses a text;
// this is what the evaluations of one round cost on their own, in the same order.
long ParserAllocationsOfOneRound() {
  const long before = gAllocations.load();
  for (const char16_t* text : {u"320", u"240", u"0", u"65535", u"100", u"30", u"4000", u"256"}) Evaluate(text);
  return gAllocations.load() - before;
}

TEST(SteadyState, RepeatedDecodingsPlotsAndGridsAllocateNothing) {
  OffscreenImage image(640, 480);
  const std::vector<uint8_t> big(320 * 240 * 2, 0x5A), small(100 * 30 * 2, 0x33);
  const DataSetting2D decodeBig = rt::Setting2D{"320", "240", 7, "", "", "0", "65535"}.Make();
  const DataSetting2D decodeSmall = rt::Setting2D{"100", "30", 0}.Make();
  std::vector<double> values;
  const std::vector<uint8_t> raw(4000 * 4, 0x41);
  const DataSetting1D plot = rt::Setting1D(8, "4000");
  ConvertValues(values, plot, raw.data(), raw.size());
  std::array<GlyphSet::Glyph, 256> cells;
  for (auto& g : cells) g = {12, 10, std::vector<uint8_t>(12 * 10 * 4, 0xFF)};
  const GlyphSet glyphs(cells);
  DataSettingTEXT text;
  text.byteCount = rt::U16("256");
  const std::vector<uint8_t> textBytes(256, 0xAB);

  const PixelRect client{0, 0, 600, 400};
  // One warm-up round: the expression parser may build its caches on first use.
  ASSERT_TRUE(DecodeImage(image, big.data(), big.size(), decodeBig));
  ASSERT_TRUE(PlotGraph(image, values, plot, client, client));
  ASSERT_TRUE(DrawHexText(image, glyphs, textBytes, text));

  const uint8_t* bits = image.Bits();
  ParserAllocationsOfOneRound();
  const long parser = ParserAllocationsOfOneRound();
  gLargest = 0;
  const long before = gAllocations.load();
  for (int round = 0; round < 5; ++round) {
    ASSERT_TRUE(DecodeImage(image, big.data(), big.size(), decodeBig));
    ASSERT_TRUE(DecodeImage(image, small.data(), small.size(), decodeSmall));
    ConvertValues(values, plot, raw.data(), raw.size());
    ASSERT_TRUE(PlotGraph(image, values, plot, client, client));
    ASSERT_TRUE(DrawHexText(image, glyphs, textBytes, text));
  }
  // Nothing but the parser's own work: no image, no value list, no drawer state.
  EXPECT_EQ(gAllocations.load() - before, 5 * parser);
  EXPECT_LT(gLargest.load(), 4096u);
  EXPECT_EQ(image.Bits(), bits);
  EXPECT_EQ(image.Width(), 640);

  // A larger decoding does allocate: the counter sees the image's block.
  const std::vector<uint8_t> larger(700 * 10, 1);
  ASSERT_TRUE(DecodeImage(image, larger.data(), larger.size(), rt::Setting2D{"700", "10", 6}.Make()));
  EXPECT_GT(gAllocations.load() - before, 0);
}

}  // namespace
