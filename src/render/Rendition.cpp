#include "render/Rendition.h"

#include <array>
#include <new>

#include "render/GraphRendition.h"
#include "render/HexRendition.h"
#include "render/ImageRendition.h"
#include "render/OffscreenImage.h"

namespace render {

namespace {

// The rendition of each kind, in the order of the kinds' enumerators.
struct RenditionRow {
  model::DataKind kind;
  std::unique_ptr<IRendition> (*make)(const GlyphSet* glyphs);
};

constexpr std::array<RenditionRow, model::kDataKindCount> kRenditions = {{
    {model::DataKind::OneD,
     [](const GlyphSet*) -> std::unique_ptr<IRendition> { return std::make_unique<GraphRendition>(); }},
    {model::DataKind::TwoD,
     [](const GlyphSet*) -> std::unique_ptr<IRendition> { return std::make_unique<ImageRendition>(); }},
    {model::DataKind::Text,
     [](const GlyphSet* glyphs) -> std::unique_ptr<IRendition> {
       return std::make_unique<HexRendition>(glyphs);
     }},
}};

constexpr bool InKindOrder() {
  for (std::size_t i = 0; i < kRenditions.size(); ++i)
    if (static_cast<std::size_t>(kRenditions[i].kind) != i) return false;
  return true;
}
static_assert(InKindOrder(), "one rendition per interpretation kind, in the enumerators' order");

}  // namespace

std::unique_ptr<IRendition> MakeRendition(model::DataKind kind, const GlyphSet* glyphs) {
  const auto index = static_cast<std::size_t>(kind);
  return index < kRenditions.size() ? kRenditions[index].make(glyphs) : nullptr;
}

bool EnsureCanvas(std::unique_ptr<OffscreenImage>& canvas, int32_t width, int32_t height) {
  // The margin is slack against repeated reallocation: asking for 800 makes 810, and later
  // requests up to 810 reuse that canvas.
  const int64_t w = static_cast<int64_t>(std::max(width, 0)) + kCanvasMargin;
  const int64_t h = static_cast<int64_t>(std::max(height, 0)) + kCanvasMargin;
  if (canvas && canvas->Width() >= w - kCanvasMargin && canvas->Height() >= h - kCanvasMargin &&
      canvas->Bits() != nullptr)
    return true;
  if (w > INT32_MAX || h > INT32_MAX) return false;
  // Grow each side to what is asked, keeping the larger side of the old canvas.
  const auto newW = static_cast<int32_t>(canvas ? std::max<int64_t>(w, canvas->Width()) : w);
  const auto newH = static_cast<int32_t>(canvas ? std::max<int64_t>(h, canvas->Height()) : h);
  // A failed Replace leaves the old, smaller canvas in place.
  if (canvas) return canvas->Replace(newW, newH);
  try {
    canvas = std::make_unique<OffscreenImage>(newW, newH);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // The constructor reports failure as an empty image, so canvas can be non-null here without
  // pixels; a later call then goes through Replace.
  return canvas->Bits() != nullptr;
}

}  // namespace render
