#pragma once
// Non-owning 2D views over memory: width, height, signed pitch in bytes, address of row 0.

#include <cstddef>
#include <cstdint>

namespace gl {

class IBuffer2D {
 public:
  virtual ~IBuffer2D() = default;
  // Elements per row.
  virtual int32_t Width() const = 0;
  // Number of rows.
  virtual int32_t Height() const = 0;
  // Bytes from the start of one row to the start of the next; negative for bottom-up storage.
  virtual int32_t Pitch() const = 0;
  // Address of element (x, y): data + y * pitch + x * sizeof(T). No bounds are checked.
  virtual const void* At(int32_t x, int32_t y) const = 0;
  virtual void* At(int32_t x, int32_t y) = 0;
};

template <typename T>
class Buffer2D : public IBuffer2D {
 public:
  Buffer2D() = default;
  Buffer2D(int32_t w, int32_t h, int32_t p, void* d) : width(w), height(h), pitch(p), data(static_cast<uint8_t*>(d)) {}
  Buffer2D(int32_t w, int32_t h, int32_t p, const void* d)
      : Buffer2D(w, h, p, const_cast<void*>(d)) {}  // read-only sources: never written through

  int32_t Width() const override { return width; }
  int32_t Height() const override { return height; }
  int32_t Pitch() const override { return pitch; }
  const void* At(int32_t x, int32_t y) const override { return Address(x, y); }
  void* At(int32_t x, int32_t y) override { return Address(x, y); }

  uint8_t* Row(int32_t y) const { return data + static_cast<std::ptrdiff_t>(y) * pitch; }
  T* Element(int32_t x, int32_t y) const { return reinterpret_cast<T*>(Address(x, y)); }

  int32_t width = 0;
  int32_t height = 0;
  int32_t pitch = 0;
  uint8_t* data = nullptr;  // first byte of the top row
  bool ownsData = false;    // always false: every buffer in the system is a view

 private:
  uint8_t* Address(int32_t x, int32_t y) const {
    return data + static_cast<std::ptrdiff_t>(y) * pitch + static_cast<std::ptrdiff_t>(x) * static_cast<std::ptrdiff_t>(sizeof(T));
  }
};

// One-bit buffer: eight elements per byte, most significant bit first; every row starts on a byte.
// At(x, y) and Element(x, y) give the byte that holds element (x, y); Bit(x, y) reads the element.
template <>
class Buffer2D<bool> : public IBuffer2D {
 public:
  Buffer2D() = default;
  Buffer2D(int32_t w, int32_t h, int32_t p, void* d) : width(w), height(h), pitch(p), data(static_cast<uint8_t*>(d)) {}
  Buffer2D(int32_t w, int32_t h, int32_t p, const void* d)
      : Buffer2D(w, h, p, const_cast<void*>(d)) {}  // read-only sources: never written through

  int32_t Width() const override { return width; }
  int32_t Height() const override { return height; }
  int32_t Pitch() const override { return pitch; }
  const void* At(int32_t x, int32_t y) const override { return Address(x, y); }
  void* At(int32_t x, int32_t y) override { return Address(x, y); }

  uint8_t* Row(int32_t y) const { return data + static_cast<std::ptrdiff_t>(y) * pitch; }
  uint8_t* Element(int32_t x, int32_t y) const { return Address(x, y); }
  bool Bit(int32_t x, int32_t y) const { return ((*Address(x, y) >> (7 - (x & 7))) & 1) != 0; }

  int32_t width = 0;
  int32_t height = 0;
  int32_t pitch = 0;
  uint8_t* data = nullptr;  // first byte of the top row
  bool ownsData = false;    // always false: every buffer in the system is a view

 private:
  uint8_t* Address(int32_t x, int32_t y) const {
    return data + static_cast<std::ptrdiff_t>(y) * pitch + (static_cast<std::ptrdiff_t>(x) >> 3);
  }
};

}  // namespace gl
