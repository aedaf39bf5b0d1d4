/*
 * Runs posted jobs one at a time on a single thread, with the slots and the stop flag guarded by
 * one mutex.
 */
#include "panel/VariableWorker.h"

#include <utility>

namespace panel {

VariableWorker::~VariableWorker() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void VariableWorker::Post(Slot slot, std::function<void()> job) {
  {
    const std::lock_guard lock(mutex_);
    waiting_[slot] = std::move(job);
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
  }
  wake_.notify_all();
}

void VariableWorker::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] {
      if (stop_) return true;
      for (const auto& job : waiting_)
        if (job) return true;
      return false;
    });
    if (stop_) return;
    std::function<void()> job;
    for (auto& waiting : waiting_)
      if (waiting) {
        job = std::move(waiting);
        // A moved-from std::function has an unspecified value, so the slot is emptied explicitly;
        // otherwise the same slot could look occupied again.
        waiting = nullptr;
        break;
      }
    lock.unlock();
    // Runs without the mutex, so Post can queue a newer job meanwhile instead of blocking.
    job();
    lock.lock();
  }
}

}  // namespace panel
