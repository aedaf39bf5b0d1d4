// A target process for the tests that read another process. It maps a region at a fixed address
// (anywhere when that is taken), fills it with a pattern derived from its marker byte, prints
// "ready <region address in hex> <page size>" and then answers commands on standard input:
//   hash   -> "<FNV-1a 64 of the whole region, hex>"
//   hole   -> unmaps the region's second page, answers "ok"
//   exec MARKER [PATH] -> replaces itself (exec) with PATH (default: this program) started with
//             MARKER; the new program answers with its own "ready" line
//   fill P B -> fills page P (decimal) with byte B (hex) itself, answers "ok" ("failed" for a
//             page outside the region or the hole), so readers can see the data change
// It ends at end of input or on any signal that ends a process.
//
// Region layout (kPages pages): page 0 holds the marker byte everywhere, page 1 the marker
// xor 0xFF, every further page byte i of the region: (i * 31 + marker) & 0xFF.

#include <sys/mman.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {

// Above the AddressSanitizer shadow and below its allocator, so sanitizer builds get it too.
constexpr uintptr_t kPreferred = 0x300000000000;
constexpr std::size_t kPages = 64;

uint64_t Fnv1a(const uint8_t* p, std::size_t n) {
  uint64_t h = 1469598103934665603ull;
  for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

}  // namespace

int main(int argc, char** argv) {
  const unsigned marker = argc > 1 ? static_cast<unsigned>(std::strtoul(argv[1], nullptr, 16)) & 0xFF : 0xA1;
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t size = page * kPages;
  // Filled first, then moved to the fixed address in one step, so a reader never sees the
  // region half filled.
  void* where = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (where == MAP_FAILED) return 3;
  auto* region = static_cast<uint8_t*>(where);
  std::memset(region, static_cast<int>(marker), page);
  std::memset(region + page, static_cast<int>(marker ^ 0xFF), page);
  for (std::size_t i = 2 * page; i < size; ++i) region[i] = static_cast<uint8_t>((i * 31 + marker) & 0xFF);
  void* probe = mmap(reinterpret_cast<void*>(kPreferred), size, PROT_NONE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  if (probe == reinterpret_cast<void*>(kPreferred)) {
    void* moved = mremap(region, size, size, MREMAP_MAYMOVE | MREMAP_FIXED, probe);
    if (moved != MAP_FAILED) region = static_cast<uint8_t*>(moved);
  } else if (probe != MAP_FAILED) {
    munmap(probe, size);
  }

  std::printf("ready %" PRIxPTR " %zu\n", reinterpret_cast<uintptr_t>(region), page);
  std::fflush(stdout);
  bool holed = false;
  std::string command;
  while (std::getline(std::cin, command)) {
    if (command == "hash") {
      // The hole, once made, is left out of the hash.
      uint64_t h = Fnv1a(region, page);
      h ^= holed ? 0 : Fnv1a(region + page, page);
      h ^= Fnv1a(region + 2 * page, size - 2 * page) * 3;
      std::printf("%016" PRIx64 "\n", h);
    } else if (command.rfind("exec ", 0) == 0) {
      char marker[16] = {};
      char path[4096] = {};
      const int n = std::sscanf(command.c_str(), "exec %15s %4095s", marker, path);
      const std::string self = n == 2 ? std::string(path) : std::string("/proc/self/exe");
      char* args[] = {const_cast<char*>(self.c_str()), marker, nullptr};
      execv(self.c_str(), args);
      std::printf("failed\n");
    } else if (command == "hole") {
      holed = holed || munmap(region + page, page) == 0;
      std::printf(holed ? "ok\n" : "failed\n");
    } else if (command.rfind("fill ", 0) == 0) {
      std::size_t index = 0;
      unsigned value = 0;
      const bool parsed = std::sscanf(command.c_str() + 5, "%zu %x", &index, &value) == 2;
      const bool usable = parsed && index < kPages && !(holed && index == 1);
      if (usable) std::memset(region + index * page, static_cast<int>(value & 0xFF), page);
      std::printf(usable ? "ok\n" : "failed\n");
    } else {
      std::printf("unknown\n");
    }
    std::fflush(stdout);
  }
  return 0;
}
