#include "SymbolFixtureLib.h"

extern "C" {
FIXTURE_EXPORT uint64_t fixture_lib_value = 0x0001020304050607;
// Also defined by the executable: a search without a module finds the executable's.
FIXTURE_EXPORT uint32_t fixture_counter = 0xDEAD;
FIXTURE_EXPORT uint32_t fixture_lib_touch() {
  return static_cast<uint32_t>(fixture_lib_value);
}
}

namespace fixlib {
FIXTURE_EXPORT int32_t g_table[4] = {10, -20, 30, -40};
}
