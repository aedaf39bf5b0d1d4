// ParseVariablePath on any text: it ends with a path or a reason, within its bounds, and the
// path it gives reads back as the same path.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "model/VariablePath.h"

using namespace model;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const VariablePathParse p = ParseVariablePath(text);
  if (!p.ok) {
    FUZZ_CHECK(!p.error.empty());
    return 0;
  }
  FUZZ_CHECK(size <= VariablePath::kMaxText);
  FUZZ_CHECK(p.path.steps.size() <= VariablePath::kMaxSteps);
  FUZZ_CHECK(!p.path.name.empty());
  for (std::size_t i = 0; i < p.path.steps.size(); ++i) {
    FUZZ_CHECK(p.path.steps[i].textEnd <= p.path.text.size());
    FUZZ_CHECK(i == 0 || p.path.steps[i].textEnd > p.path.steps[i - 1].textEnd);
  }
  // The path as messages name it is itself a path of the same name and steps (where it is within
  // the length a path may have: hexadecimal indexes are named in decimal, which can be longer).
  if (p.path.text.size() > VariablePath::kMaxText) return 0;
  const VariablePathParse again = ParseVariablePath(p.path.text);
  FUZZ_CHECK(again.ok);
  FUZZ_CHECK(again.path.name == p.path.name);
  FUZZ_CHECK(again.path.steps.size() == p.path.steps.size());
  FUZZ_CHECK(again.path.text == p.path.text);
  return 0;
}
