// The helper threads behind RunShares: one process-wide set on fixed records. A run publishes
// its job and opens the run; each helper it needs has a wake counter of its own, bumped so that
// the helpers wake side by side. A helper joins the run only while it is open (one atomic word
// holds "closed" and the count of helpers inside), and every participant, caller included,
// claims shares from one counter until none is left. The caller then closes the run and waits
// for the helpers inside to leave: a helper that wakes late finds the run closed and never sees
// a finished run's context, and one that never wakes (a forked child has none) is not waited for.
#include "base/WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>

namespace base {

namespace {

constexpr int kMostThreads = 16;
constexpr int kMostHelpers = kMostThreads - 1;
// The run word: kClosed while no run is open, the most helpers the run takes (threads - 1) from
// kLimitShift up, and the count of helpers inside it below.
constexpr uint32_t kClosed = uint32_t{1} << 31;
constexpr int kLimitShift = 16;
constexpr uint32_t kInside = (uint32_t{1} << kLimitShift) - 1;
// How long leaving the program waits for a helper still inside a share.
constexpr auto kStopWait = std::chrono::milliseconds(200);

// A counter that one thread waits on until it changes, and a wake for a waiter of a condition.
// Where std::atomic's wait is the system's own (a futex on Linux) it is used as it is; elsewhere
// (mingw-w64's libstdc++ waits through a shared proxy that can miss a wake) a mutex and a
// condition variable serve.
#if defined(__linux__)
struct alignas(64) Wake {
  std::atomic<uint32_t> calls{0};
  uint32_t Load() const { return calls.load(std::memory_order_relaxed); }
  void Bump() {
    calls.fetch_add(1, std::memory_order_release);
    calls.notify_one();
  }
  // Returns the count once it is no longer seen.
  uint32_t WaitChange(uint32_t seen) {
    calls.wait(seen, std::memory_order_acquire);
    return calls.load(std::memory_order_acquire);
  }
};
#else
struct alignas(64) Wake {
  std::mutex lock;
  std::condition_variable changed;
  uint32_t calls = 0;
  uint32_t Load() {
    const std::lock_guard<std::mutex> hold(lock);
    return calls;
  }
  void Bump() {
    {
      const std::lock_guard<std::mutex> hold(lock);
      ++calls;
    }
    changed.notify_one();
  }
  uint32_t WaitChange(uint32_t seen) {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [&] { return calls != seen; });
    return calls;
  }
};
#endif

class Pool {
 public:
  Pool() = default;
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  void Run(ShareJob job, void* context, int shares, int threads) {
    bool idle = false;
    if (threads <= 1 || shares <= 1 || stop_.load(std::memory_order_relaxed) ||
        !busy_.compare_exchange_strong(idle, true, std::memory_order_acquire)) {
      for (int share = 0; share < shares; ++share) job(context, share, shares);
      return;
    }
    if (!startedAll_) {
      // All at once: a child forked later has its parent's count and never starts its own.
      StartHelpers(MostShareThreads() - 1);
      startedAll_ = true;
    }
    const int wanted = std::min({threads, shares, MostShareThreads()}) - 1;
    const int helpers = std::min(wanted, started_.load(std::memory_order_relaxed));
    job_ = job;
    context_ = context;
    shares_ = shares;
    next_.store(0, std::memory_order_relaxed);
    run_.store(static_cast<uint32_t>(helpers) << kLimitShift, std::memory_order_release);
    for (int i = 0; i < helpers; ++i) Call(i);
    Claim(job, context, shares);
    uint32_t run = run_.fetch_or(kClosed, std::memory_order_acq_rel) | kClosed;
#if defined(__linux__)
    while ((run & kInside) != 0) {
      run_.wait(run, std::memory_order_acquire);
      run = run_.load(std::memory_order_acquire);
    }
#else
    if ((run & kInside) != 0) {
      std::unique_lock<std::mutex> hold(leftLock_);
      left_run_.wait(hold, [&] { return (run_.load(std::memory_order_acquire) & kInside) == 0; });
    }
#endif
    busy_.store(false, std::memory_order_release);
  }

  // At exit: every helper is asked to stop; those that leave within kStopWait are joined, the
  // others (inside a share that does not end, or absent in a forked child) are left as they
  // are. Runs from now on go alone; the pool itself is never destroyed, so a helper left behind
  // stays safe.
  void Stop() {
    stop_.store(true, std::memory_order_release);
    const int started = started_.load(std::memory_order_acquire);
    for (int i = 0; i < started; ++i) Call(i);
    std::unique_lock<std::mutex> hold(exitLock_);
    exited_.wait_for(hold, kStopWait, [this, started] { return left_ == started; });
    // A thread left behind keeps its handle: detaching a forked child's copy of the parent's
    // thread fails, and the pool is never destroyed.
    for (int i = 0; i < started; ++i)
      if (gone_[i]) threads_[i].join();
  }

 private:
  void Call(int helper) {
    wakes_[helper].Bump();
  }

  // Starts helpers up to count (by the run that holds busy_); a thread the system refuses
  // leaves fewer for good.
  void StartHelpers(int count) {
    for (int started = started_.load(std::memory_order_relaxed); started < count; ++started) {
      try {
        threads_[started] = std::thread(&Pool::Help, this, started, wakes_[started].Load());
      } catch (const std::system_error&) {
        return;
      }
      started_.store(started + 1, std::memory_order_release);
    }
  }

  void Claim(ShareJob job, void* context, int shares) {
    for (int share; (share = next_.fetch_add(1, std::memory_order_relaxed)) < shares;)
      job(context, share, shares);
  }

  // Joins the open run, if there is one with room for another helper, and claims shares until
  // none is left.
  void Join() {
    uint32_t run = run_.load(std::memory_order_relaxed);
    do {
      if ((run & kClosed) != 0 || (run & kInside) >= (run & ~kClosed) >> kLimitShift) return;
    } while (!run_.compare_exchange_weak(run, run + 1, std::memory_order_acquire, std::memory_order_relaxed));
    Claim(job_, context_, shares_);
    const uint32_t left = run_.fetch_sub(1, std::memory_order_acq_rel);
#if defined(__linux__)
    if ((left & kClosed) != 0 && (left & kInside) == 1) run_.notify_one();
#else
    if ((left & kInside) == 1) {
      // The caller may be closing the run right now: it checks under the lock, so taking it here
      // before the wake means the wake cannot fall between its check and its wait.
      { const std::lock_guard<std::mutex> hold(leftLock_); }
      left_run_.notify_all();
    }
#endif
  }

  void Help(int index, uint32_t seen) {
    Wake& wake = wakes_[index];
    for (;;) {
      seen = wake.WaitChange(seen);
      if (stop_.load(std::memory_order_acquire)) break;
      Join();
    }
    {
      const std::lock_guard<std::mutex> hold(exitLock_);
      gone_[index] = true;
      ++left_;
    }
    exited_.notify_all();
  }

  std::atomic<bool> busy_{false};
  std::atomic<bool> stop_{false};
  std::atomic<int> started_{0};
  bool startedAll_ = false;  // by the run that holds busy_
  std::thread threads_[kMostHelpers];
  Wake wakes_[kMostHelpers];
  // The current run, written by its caller before it opens the run and read by the helpers
  // inside it; shares are claimed from next_.
  std::atomic<uint32_t> run_{kClosed};
  ShareJob job_ = nullptr;
  void* context_ = nullptr;
  int shares_ = 0;
  alignas(64) std::atomic<int> next_{0};
#if !defined(__linux__)
  // Where the run word is not waited on directly: the caller waits here for the helpers to leave.
  std::mutex leftLock_;
  std::condition_variable left_run_;
#endif
  // The helpers that have ended, for Stop.
  std::mutex exitLock_;
  std::condition_variable exited_;
  bool gone_[kMostHelpers] = {};
  int left_ = 0;
};

// The pool lives until the process ends (never destroyed: a helper left inside a share may
// still touch it); the holder's destructor stops the helpers at exit.
struct Kept {
  Pool* pool = new Pool;
  Kept() = default;
  Kept(const Kept&) = delete;
  Kept& operator=(const Kept&) = delete;
  ~Kept() { pool->Stop(); }
};

Pool& ThePool() {
  static Kept kept;
  return *kept.pool;
}

}  // namespace

int MostShareThreads() {
  static const int most = [] {
    const unsigned hardware = std::thread::hardware_concurrency();
    return hardware == 0 ? 1 : std::min(static_cast<int>(hardware), kMostThreads);
  }();
  return most;
}

void RunShares(ShareJob job, void* context, int shares, int threads) {
  if (job == nullptr || shares <= 0) return;
  ThePool().Run(job, context, shares, threads);
}

}  // namespace base
