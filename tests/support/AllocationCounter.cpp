// Replaced global allocation functions that keep a size header in front of every block, so
// that live bytes and the largest request can be counted. Aligned forms over-allocate by the
// alignment and keep the real start beside the header.

#include "AllocationCounter.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

// Backs the global new and delete operators with malloc and free while keeping three atomic
// counters. The new forms go through Allocate, which hides a header just below the pointer it
// returns; the delete forms go through Release, which reads that header back. The functions in
// support read the counters, and the count of allocations is not lowered by a release.
std::atomic<long> gCount{0};
std::atomic<std::size_t> gLive{0};
std::atomic<std::size_t> gLargest{0};

struct Header {
  void* start;        // what malloc returned
  std::size_t size;   // bytes requested
};

void* Allocate(std::size_t size, std::size_t alignment) {
  // The plain new forms pass 0, which is raised here. The mask below needs a power of two.
  if (alignment < alignof(std::max_align_t)) alignment = alignof(std::max_align_t);
  const std::size_t extra = sizeof(Header) + alignment;
  // Without this check a huge size would wrap round and malloc would return too small a block.
  if (size > SIZE_MAX - extra) return nullptr;
  void* start = std::malloc(size + extra);
  if (start == nullptr) return nullptr;
  // Leaves room for the header, then rounds up. With a 16-byte header, alignment 64 and start
  // 0x1010, 0x105F is masked to 0x1040 and the header sits at 0x1030.
  auto user = (reinterpret_cast<uintptr_t>(start) + sizeof(Header) + alignment - 1) & ~(uintptr_t{alignment} - 1);
  auto* header = reinterpret_cast<Header*>(user) - 1;
  header->start = start;
  header->size = size;
  ++gCount;
  gLive += size;
  std::size_t largest = gLargest.load();
  // A failed exchange reloads largest, so the loop ends once another thread has stored an equal or
  // larger value.
  while (size > largest && !gLargest.compare_exchange_weak(largest, size)) {
  }
  return reinterpret_cast<void*>(user);
}

// Accepts only null or a pointer from Allocate, since it steps back one Header to find the size
// and the malloc start.
void Release(void* p) {
  if (p == nullptr) return;
  auto* header = static_cast<Header*>(p) - 1;
  gLive -= header->size;
  std::free(header->start);
}

void* AllocateOrThrow(std::size_t size, std::size_t alignment) {
  void* p = Allocate(size, alignment);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

namespace support {
long AllocationCount() { return gCount.load(); }
std::size_t LiveHeapBytes() { return gLive.load(); }
std::size_t LargestRequestSinceReset() { return gLargest.load(); }
// Blocks still live are not counted again; only later requests raise the value.
void ResetLargestRequest() { gLargest = 0; }
}  // namespace support

void* operator new(std::size_t n) { return AllocateOrThrow(n, 0); }
void* operator new[](std::size_t n) { return AllocateOrThrow(n, 0); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n, 0); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n, 0); }
void* operator new(std::size_t n, std::align_val_t a) { return AllocateOrThrow(n, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return AllocateOrThrow(n, static_cast<std::size_t>(a)); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { return Allocate(n, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { return Allocate(n, static_cast<std::size_t>(a)); }
// The size and alignment passed to other delete forms are ignored because the header holds what
// Release needs.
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
