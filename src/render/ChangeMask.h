#pragma once
// What changed between two reads, element by element of the interpretation: a hex grid's bytes,
// a graph's elements, an image's pixels (by their own bytes and strides). A change is judged on
// the raw bytes. A read with nothing before it, or with another size or layout than the read
// before, is "all new": every element counts as changed and nothing stale is compared.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/ResolvedSettings.h"

namespace render {

class OffscreenImage;

// The colour that changes are drawn in (red, green, blue): amber.
struct ChangeColour {
  uint8_t red, green, blue;
};
inline constexpr ChangeColour kChangeHighlight{255, 176, 0};

// Where each element lies in a block of bytes: a grid of width x height elements (count of them
// in all; the last row may be short), element (x, y) at first + y * lineStep + x * step, size
// bytes each; with bits, element x of a row is bit 7 - x % 8 of byte x / 8 of the row.
struct ChangeLayout {
  int64_t width = 0, height = 0;
  uint64_t count = 0;
  int64_t first = 0;
  int64_t lineStep = 0;
  int64_t step = 0;
  int32_t size = 0;
  bool bits = false;
  uint64_t blockBytes = 0;  // the bytes the layout covers (a graph's last partial element is none)
  friend bool operator==(const ChangeLayout&, const ChangeLayout&) = default;

  // The hex grid: one element a byte, 16 to a row.
  static ChangeLayout Cells(uint64_t bytes);
  // A graph: count elements of size bytes one after the other, in one row.
  static ChangeLayout Elements(uint64_t count, int32_t size);
  // An image decoded under r (which must have no draw fault).
  static ChangeLayout Pixels(const model::Resolved2D& r);
};

// The smallest rectangle holding every changed element, in element columns and rows; right and
// bottom exclusive; empty (all zero) when nothing changed.
struct ChangeBox {
  int64_t left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const ChangeBox&, const ChangeBox&) = default;
};

class ChangeMask {
 public:
  // Compares now with before under layout (before was read under beforeLayout). Before missing or
  // of another length than now, now too short for the layout, or the layouts differing: all new.
  void Compare(const std::vector<uint8_t>* before, const ChangeLayout& beforeLayout,
               const std::vector<uint8_t>& now, const ChangeLayout& layout);
  // Every element of layout changed (a first read).
  void AllNew(const ChangeLayout& layout);
  void Clear();

  // One entry an element, in row order (y * width + x): 1 changed, 0 not.
  const std::vector<uint8_t>& Mask() const { return mask_; }
  bool Changed(uint64_t element) const { return element < mask_.size() && mask_[element] != 0; }
  uint64_t Count() const { return count_; }
  const ChangeBox& Box() const { return box_; }
  bool IsAllNew() const { return allNew_; }
  const ChangeLayout& Layout() const { return layout_; }

  // Comparisons of layouts of this many elements and more are split over the worker pool.
  static constexpr uint64_t kParallelElements = uint64_t{1} << 18;

 private:
  std::vector<uint8_t> mask_;
  uint64_t count_ = 0;
  ChangeBox box_;
  bool allNew_ = false;
  ChangeLayout layout_;
};

// The fade of the hex grid's highlight: a level per byte, kFadeFull for a byte that changed in the
// last read, one less for each read since, down to 0 (not shown) after kFadeFull further reads.
class ChangeFade {
 public:
  static constexpr uint8_t kFadeFull = 4;

  // One read: bytes the mask marks changed go to full, the others one level down. The levels
  // follow the mask's length; a read that is all new (a first read, a size change) shows none.
  void Step(const ChangeMask& mask);
  void Clear() { levels_.clear(); }
  const std::vector<uint8_t>& Levels() const { return levels_; }
  uint8_t Level(uint64_t byte) const { return byte < levels_.size() ? levels_[byte] : 0; }

 private:
  std::vector<uint8_t> levels_;
};

// Marks the changed pixels of a decoded image (the mask of its own layout): each pixel mixed with
// the highlight colour, strength of 256 parts (256: the highlight colour itself). Nothing when
// the mask is not of the image's size.
void MarkChangedPixels(OffscreenImage& image, const ChangeMask& mask, int strength);

}  // namespace render
