// The change comparison: row by row, element by element with fixed-size loads (packed words of
// 1, 2, 4 or 8 bytes with the element distance known at compile time); large layouts are split into
// ranges of elements over the worker pool, each range counting its own changes and box.

#include "render/ChangeMask.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "base/WorkerPool.h"
#include "model/FormatTable.h"
#include "model/Vocabulary.h"
#include "render/OffscreenImage.h"

namespace render {

namespace {

constexpr int kSharesPerThread = 4;

// A box with right <= left counts as empty and yields the other one unchanged; otherwise an
// all-zero box would pull the union's corner to (0, 0).
ChangeBox Unite(const ChangeBox& a, const ChangeBox& b) {
  if (a.right <= a.left) return b;
  if (b.right <= b.left) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

template <int N>
uint64_t Load(const uint8_t* p) {
  // The bytes above N stay zero, so two loads are equal exactly when their N bytes are. The memcpy
  // allows any alignment, which packed or odd strides need.
  uint64_t v = 0;
  std::memcpy(&v, p, N);
  return v;
}

// Marks columns [x0, x1) of one row; returns the changes found.
template <int N>
uint64_t CompareRow(const uint8_t* a, const uint8_t* b, int64_t step, int64_t x0, int64_t x1, uint8_t* mask) {
  uint64_t changed = 0;
  for (int64_t x = x0; x < x1; ++x) {
    const uint8_t m = Load<N>(a + x * step) != Load<N>(b + x * step) ? 1 : 0;
    // The mask pointer stands for column x0, whereas a and b point at column 0 of the row.
    mask[x - x0] = m;
    changed += m;
  }
  return changed;
}

uint64_t CompareBitsRow(const uint8_t* a, const uint8_t* b, int64_t x0, int64_t x1, uint8_t* mask) {
  uint64_t changed = 0;
  for (int64_t x = x0; x < x1; ++x) {
    // The XOR leaves a 1 where the bits differ, and the shift brings column x down to bit 0: x =
    // 10 is in byte 1, shifted right by 7 - 2 = 5.
    const auto m = static_cast<uint8_t>(((a[x >> 3] ^ b[x >> 3]) >> (7 - (x & 7))) & 1);
    mask[x - x0] = m;
    changed += m;
  }
  return changed;
}

uint64_t CompareRowOf(const ChangeLayout& l, const uint8_t* a, const uint8_t* b, int64_t x0, int64_t x1,
                      uint8_t* mask) {
  if (l.bits) return CompareBitsRow(a, b, x0, x1, mask);
  // Packed elements of 1, 2, 4 or 8 bytes compare as whole words, which the compiler vectorises:
  // faster than a memcmp of the row first.
  if (l.step == l.size) {
    // A packed size without a case here, such as 3, leaves through default and is taken by the
    // switch on size below.
    switch (l.size) {
      case 1:
        return CompareRow<1>(a, b, 1, x0, x1, mask);
      case 2:
        return CompareRow<2>(a, b, 2, x0, x1, mask);
      case 4:
        return CompareRow<4>(a, b, 4, x0, x1, mask);
      case 8:
        return CompareRow<8>(a, b, 8, x0, x1, mask);
      default:
        break;
    }
  }
  switch (l.size) {
    case 1:
      return CompareRow<1>(a, b, l.step, x0, x1, mask);
    case 2:
      return CompareRow<2>(a, b, l.step, x0, x1, mask);
    case 3:
      return CompareRow<3>(a, b, l.step, x0, x1, mask);
    case 4:
      return CompareRow<4>(a, b, l.step, x0, x1, mask);
    case 5:
      return CompareRow<5>(a, b, l.step, x0, x1, mask);
    case 6:
      return CompareRow<6>(a, b, l.step, x0, x1, mask);
    case 7:
      return CompareRow<7>(a, b, l.step, x0, x1, mask);
    case 8:
      return CompareRow<8>(a, b, l.step, x0, x1, mask);
    default:
      break;
  }
  // Elements of more than 8 bytes do not fit the word that Load returns, so they are compared with
  // memcmp.
  uint64_t changed = 0;
  const auto size = static_cast<std::size_t>(l.size);
  for (int64_t x = x0; x < x1; ++x) {
    const uint8_t m = std::memcmp(a + x * l.step, b + x * l.step, size) != 0 ? 1 : 0;
    mask[x - x0] = m;
    changed += m;
  }
  return changed;
}

// The columns of mask[0, n) that hold a change, as [first, last + 1) plus x0; n > 0 changes known.
void ChangedColumns(const uint8_t* mask, int64_t n, int64_t& first, int64_t& end) {
  // The results count from the start of the slice, and CompareRange adds x0 to them. For the mask
  // 0 1 0 1 0 the scans stop at f = 1 and e = 4.
  int64_t f = 0;
  while (f < n && mask[f] == 0) ++f;
  int64_t e = n;
  while (e > f && mask[e - 1] == 0) --e;
  first = f;
  end = e;
}

// What one share of the elements found. Each share fills its own, so the threads have no common
// counter to lock.
struct RangeResult {
  uint64_t count = 0;
  ChangeBox box;
};

// Elements [begin, end) of the layout, row by row.
RangeResult CompareRange(const ChangeLayout& l, const uint8_t* before, const uint8_t* now, uint64_t begin,
                         uint64_t end, uint8_t* mask) {
  RangeResult result;
  const auto width = static_cast<uint64_t>(l.width);
  for (uint64_t i = begin; i < end;) {
    // A range may begin and end in the middle of a row: with width 16, elements [20, 40) become
    // columns 4 to 16 of row 1, then columns 0 to 8 of row 2. The width must not be 0, which
    // Compare rules out beforehand.
    const auto y = static_cast<int64_t>(i / width);
    const auto x0 = static_cast<int64_t>(i % width);
    const auto x1 = static_cast<int64_t>(std::min<uint64_t>(width, x0 + (end - i)));
    const int64_t row = l.first + y * l.lineStep;
    uint8_t* m = mask + i;
    const uint64_t changed = CompareRowOf(l, before + row, now + row, x0, x1, m);
    if (changed > 0) {
      int64_t f = 0, e = 0;
      ChangedColumns(m, x1 - x0, f, e);
      result.count += changed;
      result.box = Unite(result.box, {x0 + f, y, x0 + e, y + 1});
    }
    i += static_cast<uint64_t>(x1 - x0);
  }
  return result;
}

}  // namespace

ChangeLayout ChangeLayout::Cells(uint64_t bytes) {
  ChangeLayout l;
  l.width = 16;
  // Rounds up so that a short last row is counted: 40 bytes give 3 rows, while count stays 40.
  l.height = static_cast<int64_t>((bytes + 15) / 16);
  l.count = bytes;
  l.lineStep = 16;
  l.step = 1;
  l.size = 1;
  l.blockBytes = bytes;
  return l;
}

ChangeLayout ChangeLayout::Elements(uint64_t count, int32_t size) {
  ChangeLayout l;
  l.width = static_cast<int64_t>(count);
  // Without elements both width and height are 0, and Compare then takes the all-new path with an
  // empty box.
  l.height = count > 0 ? 1 : 0;
  l.count = count;
  l.step = size;
  l.lineStep = static_cast<int64_t>(count) * size;
  l.size = size;
  l.blockBytes = count * static_cast<uint64_t>(size > 0 ? size : 0);
  return l;
}

ChangeLayout ChangeLayout::Pixels(const model::Resolved2D& r) {
  ChangeLayout l;
  // The default layout returned here has width 0, so Compare reports it as all new with no
  // elements.
  if (r.drawFault != model::SettingField::None || r.w <= 0 || r.h <= 0) return l;
  l.width = r.w;
  l.height = r.h;
  l.count = static_cast<uint64_t>(r.w) * static_cast<uint64_t>(r.h);
  const int64_t absStride = r.lineStep < 0 ? -r.lineStep : r.lineStep;
  // With a negative lineStep, row 0 lies at the highest offset: h = 3 and lineStep = -100 give
  // first = 200, and row 2 lands at offset 0.
  l.first = r.lineStep > 0 ? 0 : absStride * (r.h - 1);
  l.lineStep = r.lineStep;
  l.bits = r.colorFormat == static_cast<int32_t>(model::ColorFormat::Bit1);
  // CompareBitsRow finds a bit from the column alone, so step and size stay 0 for bit images;
  // Compare accepts a size of 0 only when bits is set.
  l.step = l.bits ? 0 : r.pixelStep;
  l.size = l.bits ? 0 : r.bytesPerPixel;
  l.blockBytes = r.blockBytes;
  return l;
}

void ChangeMask::Clear() {
  mask_.clear();
  count_ = 0;
  box_ = {};
  allNew_ = false;
  layout_ = {};
}

void ChangeMask::AllNew(const ChangeLayout& layout) {
  layout_ = layout;
  allNew_ = true;
  // When the mask cannot be allocated it is left empty, but count_ and box_ still report every
  // element as changed.
  try {
    mask_.assign(layout.count, 1);
  } catch (const std::bad_alloc&) {
    mask_.clear();
  }
  count_ = layout.count;
  // A grid that does not fill its first row gets a box only as wide as its elements: 5 bytes in
  // hex cells give right = 5, not 16.
  box_ = layout.count > 0 ? ChangeBox{0, 0,
                                      layout.count < static_cast<uint64_t>(layout.width)
                                          ? static_cast<int64_t>(layout.count)
                                          : layout.width,
                                      layout.height}
                          : ChangeBox{};
}

void ChangeMask::Compare(const std::vector<uint8_t>* before, const ChangeLayout& beforeLayout,
                         const std::vector<uint8_t>& now, const ChangeLayout& layout) {
  // CompareRange divides by the width and reads without bounds checks of its own, so both are
  // settled here. Since before must also have the length of now, this test covers both blocks.
  const bool fits = (layout.bits || layout.size > 0) && layout.width > 0 && now.size() >= layout.blockBytes;
  if (before == nullptr || !fits || !(beforeLayout == layout) || before->size() != now.size()) {
    AllNew(layout);
    return;
  }
  layout_ = layout;
  allNew_ = false;
  try {
    // Entries left from an earlier comparison need no clearing, because the shares together write
    // each of the count elements.
    mask_.resize(layout.count);
  } catch (const std::bad_alloc&) {
    // Without room for a mask the comparison ends as if nothing had changed: no count, an empty
    // box and a default layout.
    Clear();
    return;
  }
  const uint8_t* a = before->data();
  const uint8_t* b = now.data();
  uint8_t* mask = mask_.data();
  const uint64_t n = layout.count;
  const int threads = n >= kParallelElements ? base::MostShareThreads() : 1;
  const int shares = threads > 1 ? threads * kSharesPerThread : 1;
  // One slot per share: 16 * 4 = 64 slots hold the shares of at most 16 threads, so a higher
  // thread count needs a larger array.
  std::array<RangeResult, 16 * kSharesPerThread> parts{};
  auto work = [&](int share, int count) {
    // Multiplying before dividing makes neighbouring shares meet without gap or overlap: 10
    // elements in 4 shares are cut at 0, 2, 5, 7 and 10.
    const uint64_t begin = n * static_cast<uint64_t>(share) / static_cast<uint64_t>(count);
    const uint64_t end = n * static_cast<uint64_t>(share + 1) / static_cast<uint64_t>(count);
    parts[static_cast<std::size_t>(share)] = CompareRange(layout, a, b, begin, end, mask);
  };
  if (shares > 1) {
    base::RunShares(work, shares, threads);
  } else {
    work(0, 1);
  }
  count_ = 0;
  box_ = {};
  for (int s = 0; s < shares; ++s) {
    count_ += parts[static_cast<std::size_t>(s)].count;
    box_ = Unite(box_, parts[static_cast<std::size_t>(s)].box);
  }
}

void ChangeFade::Step(const ChangeMask& mask) {
  const std::vector<uint8_t>& m = mask.Mask();
  // A mask of another length describes other elements, so the old levels are dropped and the fade
  // starts again from 0.
  if (levels_.size() != m.size()) {
    try {
      levels_.assign(m.size(), 0);
    } catch (const std::bad_alloc&) {
      levels_.clear();
      return;
    }
  }
  // A read that is all new was compared with nothing: no byte stands out.
  if (mask.IsAllNew()) {
    std::fill(levels_.begin(), levels_.end(), uint8_t{0});
    return;
  }
  // A byte that changes once goes through 4, 3, 2, 1 and 0 on successive reads; the test for > 0
  // keeps a level of 0 from wrapping to 255.
  for (std::size_t i = 0; i < m.size(); ++i)
    levels_[i] = m[i] != 0 ? kFadeFull : static_cast<uint8_t>(levels_[i] > 0 ? levels_[i] - 1 : 0);
}

void MarkChangedPixels(OffscreenImage& image, const ChangeMask& mask, int strength) {
  const ChangeLayout& l = mask.Layout();
  // Image and mask are indexed with the same x and y, so their sizes must agree. The mask's length
  // is tested separately because AllNew can leave it empty while Count is not 0.
  if (image.Bits() == nullptr || mask.Count() == 0 || l.width != image.imageWidth ||
      l.height != image.imageHeight || mask.Mask().size() != l.count)
    return;
  const int s = std::clamp(strength, 0, 256);
  const int keep = 256 - s;
  // The weights keep and s add up to 256, so a mixed channel cannot exceed 255. At strength 128 a
  // red of 100 becomes (100 * 128 + 255 * 128) >> 8 = 177.
  const int blue = kChangeHighlight.blue * s, green = kChangeHighlight.green * s,
            red = kChangeHighlight.red * s;
  const ChangeBox& box = mask.Box();
  for (int64_t y = box.top; y < box.bottom; ++y) {
    uint8_t* row = image.Buffer().Row(static_cast<int32_t>(y));
    const uint8_t* m = mask.Mask().data() + y * l.width;
    for (int64_t x = box.left; x < box.right; ++x) {
      if (m[x] == 0) continue;
      uint8_t* p = row + x * 4;
      // The bytes of a pixel are in the order blue, green, red; the fourth is left as it is.
      p[0] = static_cast<uint8_t>((p[0] * keep + blue) >> 8);
      p[1] = static_cast<uint8_t>((p[1] * keep + green) >> 8);
      p[2] = static_cast<uint8_t>((p[2] * keep + red) >> 8);
    }
  }
}

}  // namespace render
