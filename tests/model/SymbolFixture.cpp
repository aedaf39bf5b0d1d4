// A target for the symbol tests: globals of several types in a position-independent executable,
// globals of a shared object it links, and a heap picture reached through a pointer chain
// (fixture_picture -> {width, height, pixels}). It uses libc's environ and libstdc++'s std::cout,
// which the linker copies into the executable, and maps its shared object a second time, plainly
// and below its load, and the file named by its first argument, if any. Prints "ready PID SUM
// &environ &std::cout LIBRARY-BASE", then waits until its standard input closes.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <iostream>

#include "SymbolFixtureLib.h"

struct Picture {
  uint32_t width;
  uint32_t height;
  uint8_t* pixels;
};

extern "C" {
FIXTURE_EXPORT uint32_t fixture_counter = 0x11223344;
FIXTURE_EXPORT Picture* fixture_picture = nullptr;
FIXTURE_EXPORT extern const char fixture_text[] = "named";
}

namespace fixture {
FIXTURE_EXPORT double g_scale = 2.5;
FIXTURE_EXPORT int16_t g_negative = -1234;
FIXTURE_EXPORT float g_ratio = 0.75f;
FIXTURE_EXPORT int64_t g_big = -5000000000;
}  // namespace fixture

// The executable and its shared object both define fixture_counter on purpose (the search order
// is tested); under AddressSanitizer that is an ODR report, not a fault of this program.
extern "C" FIXTURE_EXPORT const char* __asan_default_options() {
  return "detect_odr_violation=0";
}

// In .symtab only: a stripped copy no longer has it.
static volatile uint32_t local_only = 0xCAFE;

// Maps a whole file read-only, near hint when that is free; leaves it mapped.
void MapPlainly(const char* path, void* hint) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0 || st.st_size == 0) return;
  (void)mmap(hint, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
}

int main(int argc, char** argv) {
  prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
  Dl_info library{};
  if (dladdr(reinterpret_cast<void*>(&fixture_lib_touch), &library) == 0 || !library.dli_fname) return 1;
  MapPlainly(library.dli_fname, reinterpret_cast<void*>(uintptr_t{0x10000000}));
  if (argc > 1) MapPlainly(argv[1], nullptr);
  auto* picture = new Picture{kFixtureWidth, kFixtureHeight, nullptr};
  picture->pixels = new uint8_t[kFixtureWidth * kFixtureHeight * 4];
  for (uint32_t i = 0; i < kFixtureWidth * kFixtureHeight * 4; ++i) picture->pixels[i] = FixturePixelByte(i);
  fixture_picture = picture;
  std::printf("ready %d %u %p %p %p\n", static_cast<int>(getpid()), fixture_lib_touch() + local_only,
              static_cast<void*>(&environ), static_cast<void*>(&std::cout), library.dli_fbase);
  std::fflush(stdout);
  char c = 0;
  while (read(0, &c, 1) > 0) {
  }
  return 0;
}
