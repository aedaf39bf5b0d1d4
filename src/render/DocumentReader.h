#pragma once
// A document's reader: one thread of its own that carries out the document's requests away from
// the window's thread: it evaluates the settings (expressions with their peeks into the source),
// reads the bytes and prepares the rendition, then leaves the finished frame in a guarded slot and
// wakes the window, which takes the frame and only paints it.
//
// At most one request is under way at a time, and the next one starts only once the window has
// taken the last frame, so no queue of frames builds up. While one is under way, an "auto" tick is
// skipped, a Read is kept once (a newer Read replaces it: it runs with the newest settings) and a
// Process is kept to run after it, on the bytes it produced.
//
// Ending the reader never waits for a read that does not come back: the thread is abandoned (it
// ends on its own once its read returns, and its frame is dropped); RunningReaders() counts the
// threads still alive, so that a program can leave without waiting for them once nothing remains
// to be written.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "model/Acquisition.h"
#include "model/Settings.h"
#include "model/Source.h"
#include "render/ReadFrame.h"

namespace render {

class DocumentReader {
 public:
  // Makes the source object that a request reads through (its peeks and its read): OpenSource's
  // unless replaced (a source that answers slowly, in tests and benchmarks). Called on the
  // reader's thread, once a request.
  using SourceMaker = std::function<std::unique_ptr<model::ISource>(const model::SourceSetting& setting)>;
  // Called on the reader's thread when a frame is ready to be taken. It must only post: the
  // window takes the frame on its own thread.
  using Wake = std::function<void()>;

  explicit DocumentReader(Wake wake, SourceMaker sources = {});
  // Stops taking requests, drops what is queued, and ends the thread: joined when it is idle or
  // ends within a short wait, else abandoned. The wake is never called after this returns.
  ~DocumentReader();
  DocumentReader(const DocumentReader&) = delete;
  DocumentReader& operator=(const DocumentReader&) = delete;

  // Hands a request over. False when it was skipped (an "auto" tick while another request is
  // under way) or cannot be taken (the thread could not be started).
  bool Submit(ReadRequest request);

  // The finished frame, if one waits; taking it lets the next request start.
  std::optional<ReadFrame> Take();

  // Gives back what the window no longer holds (a rendition it replaced, the bytes it let go of)
  // for the next requests, so that a steady read allocates nothing. Either may be null.
  void Recycle(std::unique_ptr<IRendition> rendition, SharedBytes bytes);

  // A request is under way or queued, or a frame waits to be taken.
  bool Busy() const;
  // Waits until a frame waits to be taken (true) or nothing is under way any more or the time is
  // up (false).
  bool WaitForFrame(std::chrono::milliseconds timeout) const;
  // Since when the request under way runs; nothing while none does.
  std::optional<std::chrono::steady_clock::time_point> RunningSince() const;

  // Reader threads alive in the program, abandoned ones included.
  static int RunningReaders();
  // Waits until no reader thread is alive or the time is up; true when none is.
  static bool WaitForReaders(std::chrono::milliseconds timeout);

  struct State;

 private:
  std::shared_ptr<State> state_;
  std::thread thread_;  // started with the first request
  bool started_ = false;
};

}  // namespace render
