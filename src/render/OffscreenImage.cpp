// The view's drawing surface over a top-down 32-bit pixel block.

#include "render/OffscreenImage.h"

#include <cstdint>
#include <new>
#include <utility>

#include "gl/DibSection.h"
#include "model/MemoryBudget.h"

namespace render {

// The pixel block, its header and the buffer object that views it.
struct OffscreenImage::Block {
  gl::DibSection dib;
  gl::BitmapInfoHeader header;
  std::unique_ptr<gl::IBuffer2D> view;
};

OffscreenImage::OffscreenImage(int32_t width, int32_t height) {
  Replace(width, height);
}

OffscreenImage::~OffscreenImage() = default;

bool OffscreenImage::Replace(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return false;
  // pitch = width * 4 must fit the buffer's 32-bit pitch (CreateDibSection refuses blocks beyond 32 bits).
  if (static_cast<int64_t>(width) * 4 > INT32_MAX) return false;
  if (!model::BufferFitsMemory(uint64_t{static_cast<uint32_t>(width)} * static_cast<uint32_t>(height) * 4))
    return false;
  auto block = std::unique_ptr<Block>(new (std::nothrow) Block);
  if (!block) return false;
  uint8_t* bits = nullptr;
  block->dib = gl::CreateDibSection(width, -height, &block->header, &bits);
  if (!block->dib || bits == nullptr) return false;
  try {
    block->view = gl::BufferFromDib(block->header, bits);
  } catch (const std::bad_alloc&) {
    return false;
  }
  auto* pixels = dynamic_cast<gl::Buffer2D<gl::Pixel4>*>(block->view.get());
  if (pixels == nullptr || pixels->width != width || pixels->height != height || pixels->pitch != width * 4) {
    return false;
  }
  buffer_ = gl::Buffer2D<gl::Pixel4>(pixels->width, pixels->height, pixels->pitch,
                                     static_cast<void*>(pixels->data));
  block_ = std::move(block);  // releases the old block only now that the new one exists
  return true;
}

}  // namespace render
