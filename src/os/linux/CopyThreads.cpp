// The kept copying threads behind RunCopyShares: fixed records in static storage (nothing to
// destroy at exit while a helper waits). A run publishes its job and posts each helper's own
// semaphore, so that the helpers wake side by side; every participant claims shares from one
// counter; each helper posts the run's semaphore once it finds no share left, and the caller
// waits for every helper it woke, so no helper can see a finished run's context.
#include "os/linux/CopyThreads.h"

#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <thread>

namespace os {

namespace {

constexpr unsigned kMostHelpers = 15;
constexpr std::size_t kHelperStack = std::size_t{256} << 10;  // a copying thread needs little

struct Helper {
  sem_t wake;
};

struct Crew {
  std::atomic<bool> busy;
  pid_t owner;  // the process that started the helpers (a forked child has none of them)
  unsigned started;
  Helper helpers[kMostHelpers];
  sem_t finished;
  // The current run, written before the helpers are woken.
  CopyShareJob job;
  void* context;
  unsigned shares;
  std::atomic<unsigned> next;
};

Crew gCrew;

void Wait(sem_t* semaphore) {
  while (sem_wait(semaphore) != 0 && errno == EINTR) {
  }
}

void Claim() {
  for (unsigned share; (share = gCrew.next.fetch_add(1, std::memory_order_relaxed)) < gCrew.shares;)
    gCrew.job(gCrew.context, share);
}

void* HelperRun(void* record) {
  auto& helper = *static_cast<Helper*>(record);
  for (;;) {
    Wait(&helper.wake);
    Claim();
    sem_post(&gCrew.finished);
  }
  return nullptr;
}

// Starts helpers up to count; a thread the system refuses leaves fewer.
void StartHelpers(unsigned count) {
  if (gCrew.started == 0) {
    if (sem_init(&gCrew.finished, 0, 0) != 0) return;
    gCrew.owner = getpid();
  }
  pthread_attr_t small;
  const bool sized = pthread_attr_init(&small) == 0;
  if (sized) pthread_attr_setstacksize(&small, kHelperStack);
  while (gCrew.started < count) {
    Helper& helper = gCrew.helpers[gCrew.started];
    if (sem_init(&helper.wake, 0, 0) != 0) break;
    pthread_t thread;
    if (pthread_create(&thread, sized ? &small : nullptr, HelperRun, &helper) != 0) {
      sem_destroy(&helper.wake);
      break;
    }
    pthread_detach(thread);
    ++gCrew.started;
  }
  if (sized) pthread_attr_destroy(&small);
}

constexpr std::size_t kThreadMinimum = std::size_t{2} << 20;
constexpr unsigned kThreadsMaximum = 12;
constexpr unsigned kPartsPerThread = 2;
static_assert(kThreadsMaximum * kPartsPerThread <= kCopyPartsMaximum);
constexpr uint64_t kPage = 4096;

}  // namespace

CopyPlan PlanCopy(uint64_t address, std::size_t size) {
  CopyPlan plan;
  plan.bounds[1] = size;
  if (size < 2 * kThreadMinimum) return plan;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  plan.threads =
      static_cast<unsigned>(std::min<std::size_t>({kThreadsMaximum, cores, size / kThreadMinimum}));
  if (plan.threads <= 1) return plan;
  plan.parts = plan.threads * kPartsPerThread;
  for (unsigned i = 1; i < plan.parts; ++i) {
    const std::size_t even = size / plan.parts * i;
    const auto aligned = static_cast<std::size_t>(((address + even) & ~(kPage - 1)) - address);
    plan.bounds[i] = std::clamp(aligned, plan.bounds[i - 1], size);
  }
  plan.bounds[plan.parts] = size;
  return plan;
}

void RunCopyShares(CopyShareJob job, void* context, unsigned shares, unsigned threads) {
  bool idle = false;
  if (threads <= 1 || shares <= 1 ||
      !gCrew.busy.compare_exchange_strong(idle, true, std::memory_order_acquire)) {
    for (unsigned share = 0; share < shares; ++share) job(context, share);
    return;
  }
  if (gCrew.started != 0 && gCrew.owner != getpid()) {
    // A forked child: the helpers stayed with the parent, and are never started here.
    for (unsigned share = 0; share < shares; ++share) job(context, share);
    gCrew.busy.store(false, std::memory_order_release);
    return;
  }
  unsigned helpers = threads - 1;
  if (helpers > shares - 1) helpers = shares - 1;
  if (helpers > kMostHelpers) helpers = kMostHelpers;
  StartHelpers(helpers);
  if (helpers > gCrew.started) helpers = gCrew.started;
  gCrew.job = job;
  gCrew.context = context;
  gCrew.shares = shares;
  gCrew.next.store(0, std::memory_order_relaxed);
  for (unsigned i = 0; i < helpers; ++i) sem_post(&gCrew.helpers[i].wake);
  Claim();
  for (unsigned i = 0; i < helpers; ++i) Wait(&gCrew.finished);
  gCrew.busy.store(false, std::memory_order_release);
}

}  // namespace os
