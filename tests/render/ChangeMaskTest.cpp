// The change mask of two reads element by element (bytes, graph elements, image pixels with their
// strides), what makes a read "all new", the grid's fade over the next reads, and the read cycle
// carrying them from a real file that changes between reads.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "SourceSettings.h"
#include "TempDir.h"
#include "model/ResolvedSettings.h"
#include "model/Settings.h"
#include "model/Vocabulary.h"
#include "render/ChangeMask.h"
#include "render/OffscreenImage.h"
#include "render/ReadCycle.h"

using namespace model;
using namespace render;

namespace {

std::shared_ptr<DataSetting2D> Picture(int w, int h, ColorFormat format, const std::string& lineStride = {},
                                       const std::string& pixelStride = {}) {
  auto s = std::make_shared<DataSetting2D>();
  s->width.Assign(support::Widen(std::to_string(w)));
  s->height.Assign(support::Widen(std::to_string(h)));
  s->colorFormat = static_cast<int32_t>(format);
  s->minimum.Assign(u"0");
  s->maximum.Assign(u"255");
  if (!lineStride.empty()) {
    s->lineStrideEnabled = true;
    s->lineStride.Assign(support::Widen(lineStride));
  }
  if (!pixelStride.empty()) {
    s->pixelStrideEnabled = true;
    s->pixelStride.Assign(support::Widen(pixelStride));
  }
  return s;
}

ChangeLayout PixelsOf(const DataSetting2D& s) {
  return ChangeLayout::Pixels(Resolve(s));
}

std::vector<uint64_t> ChangedElements(const ChangeMask& m) {
  std::vector<uint64_t> out;
  for (uint64_t i = 0; i < m.Mask().size(); ++i)
    if (m.Mask()[i] != 0) out.push_back(i);
  return out;
}

TEST(ChangeMask, FirstReadSizeAndLayoutChangesAreAllNew) {
  const std::vector<uint8_t> bytes(64, 7);
  const std::vector<uint8_t> shorter(48, 7);
  const ChangeLayout cells = ChangeLayout::Cells(64);
  ChangeMask m;
  m.Compare(nullptr, {}, bytes, cells);  // first read
  EXPECT_TRUE(m.IsAllNew());
  EXPECT_EQ(m.Count(), 64u);
  EXPECT_EQ(m.Box(), (ChangeBox{0, 0, 16, 4}));
  m.Compare(&shorter, ChangeLayout::Cells(48), bytes, cells);  // the size grew
  EXPECT_TRUE(m.IsAllNew());
  // The same bytes under another layout (graph elements of 4 bytes) are no stale comparison.
  m.Compare(&bytes, cells, bytes, ChangeLayout::Elements(16, 4));
  EXPECT_TRUE(m.IsAllNew());
  EXPECT_EQ(m.Count(), 16u);
  EXPECT_EQ(m.Box(), (ChangeBox{0, 0, 16, 1}));
  // A partial row: the box is as wide as the elements there are.
  m.AllNew(ChangeLayout::Cells(5));
  EXPECT_EQ(m.Box(), (ChangeBox{0, 0, 5, 1}));
}

TEST(ChangeMask, IdenticalFramesChangeNothing) {
  for (const ColorFormat format :
       {ColorFormat::B8G8R8A8, ColorFormat::B8G8R8, ColorFormat::U16, ColorFormat::F64, ColorFormat::Bit1}) {
    const auto s = Picture(37, 5, format);
    const ChangeLayout layout = PixelsOf(*s);
    const std::vector<uint8_t> a(layout.blockBytes, 0x5A);
    ChangeMask m;
    m.Compare(&a, layout, a, layout);
    EXPECT_FALSE(m.IsAllNew());
    EXPECT_EQ(m.Count(), 0u);
    EXPECT_EQ(m.Box(), ChangeBox{});
    EXPECT_EQ(m.Mask().size(), 37u * 5u);
  }
}

// One byte changed in each case: the pixel holding it, found through the format's size and the
// record's strides; a byte in a gap between pixels or lines is no pixel.
TEST(ChangeMask, PixelsByTheirOwnBytesAndStrides) {
  struct Case {
    const char* name;
    std::shared_ptr<DataSetting2D> setting;
    std::size_t changedByte;
    std::vector<uint64_t> pixels;  // y * width + x
    ChangeBox box;
  };
  const Case cases[] = {
      {"packed BGRA, last byte of pixel (2, 1)",
       Picture(4, 3, ColorFormat::B8G8R8A8),
       (1 * 4 + 2) * 4 + 3,
       {6},
       {2, 1, 3, 2}},
      {"B8G8R8, first byte of pixel (3, 0)", Picture(4, 2, ColorFormat::B8G8R8), 9, {3}, {3, 0, 4, 1}},
      {"line stride 20: byte 16 is in the gap", Picture(4, 2, ColorFormat::B8G8R8A8, "20"), 16, {}, {}},
      {"line stride 20: byte 24 is pixel (1, 1)",
       Picture(4, 2, ColorFormat::B8G8R8A8, "20"),
       24,
       {5},
       {1, 1, 2, 2}},
      {"pixel stride 6: byte 4 is a gap", Picture(3, 1, ColorFormat::B8G8R8A8, {}, "6"), 4, {}, {}},
      {"pixel stride 6: byte 7 is pixel 1",
       Picture(3, 1, ColorFormat::B8G8R8A8, {}, "6"),
       7,
       {1},
       {1, 0, 2, 1}},
      {"negative line stride: the first block line is the last image line",
       Picture(2, 3, ColorFormat::U8, "-2"),
       1,
       {5},
       {1, 2, 2, 3}},
      {"U16: the high byte of pixel 2", Picture(4, 1, ColorFormat::U16), 5, {2}, {2, 0, 3, 1}},
      {"1: bit 6 of byte 1 is pixel 9", Picture(16, 1, ColorFormat::Bit1), 1, {9}, {9, 0, 10, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ChangeLayout layout = PixelsOf(*c.setting);
    ASSERT_GT(layout.blockBytes, c.changedByte);
    std::vector<uint8_t> a(layout.blockBytes);
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = static_cast<uint8_t>(i * 7);
    std::vector<uint8_t> b = a;
    b[c.changedByte] ^= c.setting->colorFormat == static_cast<int32_t>(ColorFormat::Bit1) ? 0x40 : 0x01;
    ChangeMask m;
    m.Compare(&a, layout, b, layout);
    EXPECT_FALSE(m.IsAllNew());
    EXPECT_EQ(ChangedElements(m), c.pixels);
    EXPECT_EQ(m.Count(), c.pixels.size());
    EXPECT_EQ(m.Box(), c.box);
  }
}

// Large enough to be split over the worker pool: the count and the box gather every share's.
TEST(ChangeMask, SplitComparisonGathersEveryShare) {
  const auto s = Picture(1024, 512, ColorFormat::B8G8R8A8);
  const ChangeLayout layout = PixelsOf(*s);
  ASSERT_GE(layout.count, ChangeMask::kParallelElements);
  const std::vector<uint8_t> a(layout.blockBytes, 1);
  std::vector<uint8_t> b = a;
  b[(3 * 1024 + 1000) * 4] = 2;     // (1000, 3)
  b[(500 * 1024 + 7) * 4 + 2] = 2;  // (7, 500)
  b[(511 * 1024 + 1023) * 4] = 2;   // (1023, 511)
  ChangeMask m;
  m.Compare(&a, layout, b, layout);
  EXPECT_EQ(m.Count(), 3u);
  EXPECT_EQ(m.Box(), (ChangeBox{7, 3, 1024, 512}));
  EXPECT_EQ(ChangedElements(m), (std::vector<uint64_t>{3 * 1024 + 1000, 500 * 1024 + 7, 511 * 1024 + 1023}));
}

// A graph's elements: a change in any byte of an element marks it; the bytes past the last whole
// element are no element.
TEST(ChangeMask, GraphElements) {
  std::vector<uint8_t> a(4 * 10 + 3, 0);
  std::vector<uint8_t> b = a;
  b[4 * 6 + 2] = 9;
  b[4 * 10 + 1] = 9;  // the partial tail
  const ChangeLayout layout = ChangeLayout::Elements(10, 4);
  ChangeMask m;
  m.Compare(&a, layout, b, layout);
  EXPECT_EQ(ChangedElements(m), std::vector<uint64_t>{6});
  EXPECT_EQ(m.Box(), (ChangeBox{6, 0, 7, 1}));
}

TEST(ChangeFade, ChangedBytesFadeOverTheNextFourReads) {
  const ChangeLayout layout = ChangeLayout::Cells(3);
  const std::vector<uint8_t> r0{1, 2, 3};
  const std::vector<uint8_t> r1{1, 9, 3};
  const std::vector<uint8_t> r2{1, 9, 4};
  ChangeMask m;
  ChangeFade fade;
  m.Compare(nullptr, {}, r0, layout);
  fade.Step(m);
  EXPECT_EQ(fade.Levels(), (std::vector<uint8_t>{0, 0, 0}));  // all new: compared with nothing
  m.Compare(&r0, layout, r1, layout);
  fade.Step(m);
  EXPECT_EQ(fade.Levels(), (std::vector<uint8_t>{0, 4, 0}));
  m.Compare(&r1, layout, r2, layout);
  fade.Step(m);
  EXPECT_EQ(fade.Levels(), (std::vector<uint8_t>{0, 3, 4}));
  std::vector<std::vector<uint8_t>> seen;
  for (int i = 0; i < 4; ++i) {
    m.Compare(&r2, layout, r2, layout);
    fade.Step(m);
    seen.push_back(fade.Levels());
  }
  EXPECT_EQ(seen, (std::vector<std::vector<uint8_t>>{{0, 2, 3}, {0, 1, 2}, {0, 0, 1}, {0, 0, 0}}));
  // A size change starts the levels anew, with nothing shown.
  const std::vector<uint8_t> longer{1, 9, 4, 5};
  m.Compare(&r2, layout, longer, ChangeLayout::Cells(4));
  fade.Step(m);
  EXPECT_EQ(fade.Levels(), (std::vector<uint8_t>{0, 0, 0, 0}));
  m.Compare(&longer, ChangeLayout::Cells(4), longer, ChangeLayout::Cells(4));
  fade.Step(m);
  EXPECT_EQ(fade.Levels(), (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST(ChangeMask, MarkedPixelsTakeTheHighlightColour) {
  const auto s = Picture(3, 2, ColorFormat::U8);
  const ChangeLayout layout = PixelsOf(*s);
  const std::vector<uint8_t> a(6, 0);
  std::vector<uint8_t> b = a;
  b[4] = 1;  // (1, 1)
  ChangeMask m;
  m.Compare(&a, layout, b, layout);
  OffscreenImage image(3, 2);
  ASSERT_NE(image.Bits(), nullptr);
  image.imageWidth = 3;
  image.imageHeight = 2;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      uint8_t* p = image.Buffer().Row(y) + x * 4;
      p[0] = p[1] = p[2] = 0;
      p[3] = 255;
    }
  MarkChangedPixels(image, m, 256);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      const uint8_t* p = image.Buffer().Row(y) + x * 4;
      const bool changed = x == 1 && y == 1;
      EXPECT_EQ(p[2], changed ? kChangeHighlight.red : 0) << x << "," << y;
      EXPECT_EQ(p[1], changed ? kChangeHighlight.green : 0);
      EXPECT_EQ(p[0], changed ? kChangeHighlight.blue : 0);
    }
}

// The read cycle on a real file that changes between reads: the first read is all new, the next
// one names the changed bytes and carries the read before, a size change is all new again; the
// fade steps once per read and a Process keeps the changes.
TEST(ReadCycleChanges, ReadsOfAChangingFile) {
  support::TempDir dir;
  ASSERT_TRUE(dir.Valid());
  std::vector<uint8_t> bytes(32, 0x11);
  const auto path = dir.Write("c.bin", bytes);
  auto text = std::make_shared<DataSettingTEXT>();
  text->byteCount.Assign(u"32");
  const SettingsPair pair{support::File(path.string()), text};
  ReadCycle cycle;
  ReadRequest request{ReadRequest::Kind::Read, pair, false};
  request.changes = true;

  ReadFrame first = cycle.Run(request);
  ASSERT_TRUE(first.changes);
  EXPECT_TRUE(first.changes->mask.IsAllNew());
  EXPECT_FALSE(first.changes->previous);

  bytes[5] = 0x22;
  bytes[20] = 0x33;
  dir.Write("c.bin", bytes);
  ReadFrame second = cycle.Run(request);
  ASSERT_TRUE(second.changes);
  const ReadChanges& c = *second.changes;
  EXPECT_FALSE(c.mask.IsAllNew());
  EXPECT_EQ(ChangedElements(c.mask), (std::vector<uint64_t>{5, 20}));
  EXPECT_EQ(c.mask.Box(), (ChangeBox{4, 0, 6, 2}));
  ASSERT_TRUE(c.previous);
  EXPECT_EQ((*c.previous)[5], 0x11);
  EXPECT_EQ(c.fade.Level(5), ChangeFade::kFadeFull);
  EXPECT_EQ(c.fade.Level(6), 0);

  ReadRequest process = request;
  process.kind = ReadRequest::Kind::Process;
  const ReadFrame again = cycle.Run(process);
  EXPECT_EQ(again.changes, second.changes);

  text->byteCount.Assign(u"16");
  const ReadFrame shorter = cycle.Run(request);
  ASSERT_TRUE(shorter.changes);
  EXPECT_TRUE(shorter.changes->mask.IsAllNew());

  // Without the toggle no frame carries changes, and the next one with it starts all new.
  ReadRequest off = request;
  off.changes = false;
  EXPECT_FALSE(cycle.Run(off).changes);
  const ReadFrame on = cycle.Run(request);
  ASSERT_TRUE(on.changes);
  EXPECT_TRUE(on.changes->mask.IsAllNew());
}

}  // namespace
