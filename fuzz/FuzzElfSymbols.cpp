// ElfSymbols::Load on any bytes as a file: damaged headers, string tables that end early or
// overlap, version sections that point anywhere. Checks: it returns (a fault or a sanitizer
// report ends the run), a refused file says nothing or why, and look-ups on a table read give
// the same answer twice.

#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "FuzzSupport.h"
#include "os/ElfSymbols.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One memory file, rewritten for each input, opened by path as the look-ups open theirs.
  static const int fd = memfd_create("fuzz-elf", MFD_CLOEXEC);
  static const std::string path = "/proc/self/fd/" + std::to_string(fd);
  if (fd < 0 || ftruncate(fd, 0) != 0) return 0;
  if (size > 0 && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
  std::string why;
  const auto table = os::ElfSymbols::Load(path, "/nonexistent", &why);
  if (!table) return 0;
  FUZZ_CHECK(why.empty());
  for (const char* name : {"a", "main", "a@V1", "a@@V1", "ns::f", "_Z1fv", "environ"}) {
    const auto first = table->Find(name);
    FUZZ_CHECK(first == table->Find(name));
  }
  (void)table->AddressOfFileOffset(0);
  (void)table->SoName();
  return 0;
}
