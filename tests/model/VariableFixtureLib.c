/* The shared object of the C++ variable target: a variable of its own. */
#include <stdint.h>

struct lib_block {
  uint32_t count;
  int32_t values[12];
};

__attribute__((visibility("default"))) struct lib_block lib_block = {12, {1, 2, 3}};

__attribute__((visibility("default"))) int lib_touch(void) {
  return lib_block.values[0];
}
