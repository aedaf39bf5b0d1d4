#include "render/DocumentReader.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "render/ReadCycle.h"

namespace render {

namespace {

// Reader threads alive, abandoned ones included; guarded by its own lock so that a waiter can
// sleep on it.
std::mutex gAliveMutex;
std::condition_variable gAliveChanged;
int gAlive = 0;

// How long ending a reader waits for a request under way before it abandons the thread.
constexpr std::chrono::milliseconds kJoinWait{20};

}  // namespace

struct DocumentReader::State {
  explicit State(Wake w, SourceMaker sources) : wake(std::move(w)), cycle(std::move(sources)) {}

  mutable std::mutex mutex;
  std::condition_variable changed;
  Wake wake;                       // cleared when the reader ends
  std::deque<ReadRequest> queue;   // at most one Read and one Process, in order
  std::optional<ReadFrame> frame;  // finished, not yet taken
  bool working = false;            // the thread carries out a request
  std::chrono::steady_clock::time_point since;
  bool stopping = false;
  bool finished = false;                                     // the thread has left its loop
  std::vector<std::unique_ptr<IRendition>> givenRenditions;  // handed back, for the thread's cycle
  std::vector<SharedBytes> givenBytes;

  ReadCycle cycle;  // the thread's alone
};

namespace {

void Work(const std::shared_ptr<DocumentReader::State>& s) {
  std::unique_lock lock(s->mutex);
  for (;;) {
    s->changed.wait(lock, [&] { return s->stopping || (!s->queue.empty() && !s->frame); });
    if (s->stopping) break;
    ReadRequest request = std::move(s->queue.front());
    s->queue.pop_front();
    std::vector<std::unique_ptr<IRendition>> renditions = std::move(s->givenRenditions);
    std::vector<SharedBytes> bytes = std::move(s->givenBytes);
    s->givenRenditions.clear();
    s->givenBytes.clear();
    s->working = true;
    s->since = std::chrono::steady_clock::now();
    lock.unlock();

    for (auto& r : renditions) s->cycle.Recycle(std::move(r), nullptr);
    for (auto& b : bytes) s->cycle.Recycle(nullptr, std::move(b));
    renditions.clear();
    bytes.clear();
    std::optional<ReadFrame> frame;
    try {
      frame.emplace(s->cycle.Run(request));
    } catch (const std::exception&) {
      // Out of memory somewhere in the cycle: the window keeps what it shows and says why.
      frame.reset();
      try {
        frame.emplace();
        frame->kind = request.kind;
        frame->settings = request.settings;
        frame->outcome.status = model::ReadStatus::OutOfMemory;
      } catch (const std::exception&) {
        frame.reset();
      }
    }
    request = {};

    lock.lock();
    s->working = false;
    if (s->stopping) {
      lock.unlock();
      frame.reset();  // nobody takes it: dropped here, away from the window
      lock.lock();
      break;
    }
    if (frame) {
      s->frame = std::move(frame);
      if (s->wake) s->wake();
    }
    s->changed.notify_all();
  }
  s->finished = true;
  s->changed.notify_all();
}

void ThreadMain(std::shared_ptr<DocumentReader::State> s) {
  Work(s);
  s.reset();  // the state goes with the last holder, perhaps here
  const std::lock_guard alive(gAliveMutex);
  --gAlive;
  gAliveChanged.notify_all();
}

}  // namespace

DocumentReader::DocumentReader(Wake wake, SourceMaker sources)
    : state_(std::make_shared<State>(std::move(wake), std::move(sources))) {}

DocumentReader::~DocumentReader() {
  std::unique_lock lock(state_->mutex);
  state_->stopping = true;
  state_->wake = nullptr;
  state_->queue.clear();
  state_->changed.notify_all();
  // An idle thread leaves at once; one in a read that does not come back is left to end alone.
  state_->changed.wait_for(lock, kJoinWait, [&] { return state_->finished || !started_; });
  std::optional<ReadFrame> dropped = std::move(state_->frame);
  state_->frame.reset();
  const bool finished = state_->finished;
  lock.unlock();
  if (thread_.joinable()) {
    if (finished)
      thread_.join();
    else
      thread_.detach();
  }
}

bool DocumentReader::Submit(ReadRequest request) {
  std::unique_lock lock(state_->mutex);
  if (state_->stopping) return false;
  const bool busy = state_->working || state_->frame || !state_->queue.empty();
  if (request.tick && busy) return false;
  if (!started_) {
    try {
      {
        const std::lock_guard alive(gAliveMutex);
        ++gAlive;
      }
      thread_ = std::thread(ThreadMain, state_);
      started_ = true;
    } catch (const std::system_error&) {
      const std::lock_guard alive(gAliveMutex);
      --gAlive;
      return false;
    }
  }
  // A request of the same kind as the last one kept replaces it (the newest settings count);
  // another kind waits behind it. More than two never wait.
  if (!state_->queue.empty() && state_->queue.back().kind == request.kind)
    state_->queue.back() = std::move(request);
  else
    state_->queue.push_back(std::move(request));
  while (state_->queue.size() > 2) state_->queue.pop_front();
  state_->changed.notify_all();
  return true;
}

std::optional<ReadFrame> DocumentReader::Take() {
  std::optional<ReadFrame> frame;
  {
    const std::lock_guard lock(state_->mutex);
    frame = std::move(state_->frame);
    state_->frame.reset();
  }
  if (frame) state_->changed.notify_all();
  return frame;
}

void DocumentReader::Recycle(std::unique_ptr<IRendition> rendition, SharedBytes bytes) {
  const std::lock_guard lock(state_->mutex);
  try {
    if (rendition) state_->givenRenditions.push_back(std::move(rendition));
    if (bytes) state_->givenBytes.push_back(std::move(bytes));
  } catch (const std::bad_alloc&) {
    // Not kept: the next cycle makes new ones.
  }
}

bool DocumentReader::Busy() const {
  const std::lock_guard lock(state_->mutex);
  return state_->working || state_->frame || !state_->queue.empty();
}

bool DocumentReader::WaitForFrame(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(state_->mutex);
  state_->changed.wait_for(lock, timeout, [&] {
    return state_->frame.has_value() || !(state_->working || !state_->queue.empty());
  });
  return state_->frame.has_value();
}

std::optional<std::chrono::steady_clock::time_point> DocumentReader::RunningSince() const {
  const std::lock_guard lock(state_->mutex);
  if (!state_->working) return std::nullopt;
  return state_->since;
}

int DocumentReader::RunningReaders() {
  const std::lock_guard alive(gAliveMutex);
  return gAlive;
}

bool DocumentReader::WaitForReaders(std::chrono::milliseconds timeout) {
  std::unique_lock alive(gAliveMutex);
  return gAliveChanged.wait_for(alive, timeout, [] { return gAlive == 0; });
}

}  // namespace render
