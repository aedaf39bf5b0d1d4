#pragma once
// A view's drawing surface: a 32-bit top-down BGRA block (pitch = width * 4, contiguous, as made
// by gl::CreateDibSection) with a Pixel4 buffer over it, and the size of the last decoded 2D image.
// Replaced only by a decoding that does not fit; never shrinks an image that is large enough.

#include <cstdint>
#include <memory>

#include "gl/Buffer2D.h"
#include "gl/Color.h"

namespace render {

class OffscreenImage {
 public:
  // Creates a width x height image (uncleared pixels). A size that cannot be allocated gives an
  // empty image (0 x 0, no pixels); every renderer then draws nothing.
  OffscreenImage(int32_t width, int32_t height);
  ~OffscreenImage();
  OffscreenImage(const OffscreenImage&) = delete;
  OffscreenImage& operator=(const OffscreenImage&) = delete;

  // Replaces the block with one of exactly width x height. On allocation failure returns false
  // and leaves everything as it was.
  bool Replace(int32_t width, int32_t height);

  gl::Buffer2D<gl::Pixel4>& Buffer() { return buffer_; }
  const gl::Buffer2D<gl::Pixel4>& Buffer() const { return buffer_; }
  int32_t Width() const { return buffer_.width; }
  int32_t Height() const { return buffer_.height; }
  int32_t Pitch() const { return buffer_.pitch; }
  uint8_t* Bits() { return buffer_.data; }
  const uint8_t* Bits() const { return buffer_.data; }

  // Size of the last decoded 2D image; 0 x 0 until the first successful decoding.
  uint32_t imageWidth = 0;
  uint32_t imageHeight = 0;

 private:
  struct Block;
  std::unique_ptr<Block> block_;
  gl::Buffer2D<gl::Pixel4> buffer_;
};

}  // namespace render
