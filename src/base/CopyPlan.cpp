#include "base/CopyPlan.h"

#include <algorithm>
#include <thread>

namespace base {

CopyPlan PlanCopy(uint64_t address, std::size_t size, unsigned cores) {
  CopyPlan plan;
  plan.bounds[1] = size;
  if (size < 2 * kCopyThreadMinimum) return plan;
  plan.threads = static_cast<unsigned>(
      std::min<std::size_t>({kCopyThreadsMaximum, std::max(1u, cores), size / kCopyThreadMinimum}));
  if (plan.threads <= 1) return plan;
  plan.parts = plan.threads * kCopyPartsPerThread;
  // Even shares, each boundary moved down to the start of its page of the source; the address
  // arithmetic wraps modulo 2^64 like the source's own addresses, and pages divide 2^64.
  for (unsigned i = 1; i < plan.parts; ++i) {
    const std::size_t even = size / plan.parts * i;
    const auto aligned = static_cast<std::size_t>(((address + even) & ~(kCopyPage - 1)) - address);
    plan.bounds[i] = std::clamp(aligned, plan.bounds[i - 1], size);
  }
  plan.bounds[plan.parts] = size;
  return plan;
}

CopyPlan PlanCopy(uint64_t address, std::size_t size) {
  static const unsigned cores = std::thread::hardware_concurrency();
  return PlanCopy(address, size, cores);
}

}  // namespace base
