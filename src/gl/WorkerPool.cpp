// The helper threads behind RunShares: one process-wide set on fixed records. A run publishes its
// job under the lock and wakes the helpers; every participant (caller included) claims shares
// from one atomic counter until none is left. The run ends once every share is done and no
// helper still holds the job, so a helper that wakes late never sees a finished job's context.
#include "gl/WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>

namespace gl {

namespace {

constexpr int kMostThreads = 16;

class Pool {
 public:
  Pool() = default;
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  ~Pool() {
    {
      const std::lock_guard<std::mutex> hold(lock_);
      stop_ = true;
    }
    wake_.notify_all();
    for (int i = 0; i < started_; ++i) threads_[i].join();
  }

  void Run(ShareJob job, void* context, int shares, int threads) {
    bool idle = false;
    if (threads <= 1 || shares <= 1 ||
        !busy_.compare_exchange_strong(idle, true, std::memory_order_acquire)) {
      for (int share = 0; share < shares; ++share) job(context, share, shares);
      return;
    }
    const int helpers = std::min({threads, shares, MostShareThreads()}) - 1;
    {
      const std::lock_guard<std::mutex> hold(lock_);
      StartHelpers(helpers);
      job_ = job;
      context_ = context;
      shares_ = shares;
      helpers_ = std::min(helpers, started_);
      done_ = 0;
      next_.store(0, std::memory_order_relaxed);
      ++generation_;
    }
    if (helpers_ > 0) wake_.notify_all();
    const int mine = Claim(job, context, shares);
    {
      std::unique_lock<std::mutex> hold(lock_);
      done_ += mine;
      finished_.wait(hold, [this, shares] { return done_ == shares && active_ == 0; });
      job_ = nullptr;
      context_ = nullptr;
    }
    busy_.store(false, std::memory_order_release);
  }

 private:
  // Starts helpers up to count (under lock_); a thread the system refuses leaves fewer.
  void StartHelpers(int count) {
    while (started_ < count) {
      try {
        threads_[started_] = std::thread(&Pool::Help, this, started_, generation_);
      } catch (const std::system_error&) {
        return;
      }
      ++started_;
    }
  }

  int Claim(ShareJob job, void* context, int shares) {
    int done = 0;
    for (int share; (share = next_.fetch_add(1, std::memory_order_relaxed)) < shares; ++done)
      job(context, share, shares);
    return done;
  }

  void Help(int index, uint64_t seen) {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      wake_.wait(hold, [this, seen] { return stop_ || generation_ != seen; });
      if (stop_) return;
      seen = generation_;
      if (job_ == nullptr || index >= helpers_) continue;
      const ShareJob job = job_;
      void* const context = context_;
      const int shares = shares_;
      ++active_;
      hold.unlock();
      const int mine = Claim(job, context, shares);
      hold.lock();
      --active_;
      done_ += mine;
      if (done_ == shares && active_ == 0) finished_.notify_one();
    }
  }

  std::atomic<bool> busy_{false};
  std::mutex lock_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  std::thread threads_[kMostThreads - 1];
  int started_ = 0;
  bool stop_ = false;
  uint64_t generation_ = 0;
  // The current run (job_ null between runs), guarded by lock_; shares are claimed from next_.
  ShareJob job_ = nullptr;
  void* context_ = nullptr;
  int shares_ = 0;
  int helpers_ = 0;
  int done_ = 0;
  int active_ = 0;
  std::atomic<int> next_{0};
};

Pool& ThePool() {
  static Pool pool;
  return pool;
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

}  // namespace gl
