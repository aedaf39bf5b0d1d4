#pragma once
// The panel's thread for look-ups in a target's debug information (filling from a variable,
// completing its names), which never run on the window's thread. One job waits per slot: a
// newer job of the same slot replaces one not yet started. The destructor lets the running job
// end and drops the waiting ones.

#include <array>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace panel {

class VariableWorker {
 public:
  enum Slot { kFill, kComplete, kSlotCount };

  VariableWorker() = default;
  ~VariableWorker();
  VariableWorker(const VariableWorker&) = delete;
  VariableWorker& operator=(const VariableWorker&) = delete;

  // Runs job on the worker's thread (started at the first job).
  void Post(Slot slot, std::function<void()> job);

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::array<std::function<void()>, kSlotCount> waiting_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace panel
