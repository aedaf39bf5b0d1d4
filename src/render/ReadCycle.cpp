#include "render/ReadCycle.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <utility>

#include "model/ExpressionSource.h"
#include "model/MemoryBudget.h"
#include "model/ReadMessages.h"
#include "model/SourceName.h"
#include "render/ImageRendition.h"

namespace render {

namespace {

std::size_t KindIndex(model::DataKind kind) {
  return static_cast<std::size_t>(kind);
}

}  // namespace

ReadCycle::ReadCycle(DocumentReader::SourceMaker sources) : sources_(std::move(sources)) {}

IRendition& ReadCycle::Spare(model::DataKind kind) {
  std::unique_ptr<IRendition>& spare = spares_.at(KindIndex(kind));
  if (!spare) spare = MakeRendition(kind);
  return *spare;
}

void ReadCycle::Recycle(std::unique_ptr<IRendition> rendition, SharedBytes bytes) {
  if (rendition) {
    std::unique_ptr<IRendition>& spare = spares_.at(KindIndex(rendition->Kind()));
    if (!spare) spare = std::move(rendition);
  }
  // Only a buffer that nobody else holds may be written again; the bytes of the last read stay
  // with last_ in any case.
  if (bytes && bytes.get() != last_.get() && bytes.use_count() == 1 && !spare_)
    spare_ = std::const_pointer_cast<Bytes>(std::move(bytes));
}

std::shared_ptr<Bytes> ReadCycle::FreeBuffer() {
  if (spare_) return std::exchange(spare_, nullptr);
  try {
    return std::make_shared<Bytes>();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Converting is the rendition's: the graph converts, the image decodes, the grid needs nothing.
// The spare rendition of the kind is prepared; it goes with the frame only when it is ready, so
// that a conversion that cannot be done leaves the window's picture as it was.
void ReadCycle::Prepare(ReadFrame& frame, const SharedBytes& bytes) {
  frame.reprepared = true;
  if (!bytes || bytes->empty()) return;
  const model::IDataSetting& data = *frame.settings.data;
  IRendition& rendition = Spare(data.Kind());
  frame.prepared = rendition.Prepare(*bytes, data);
  if (frame.prepared.status == PrepareResult::Status::Ready) {
    if (rendition.CanZoom()) {
      frame.layout = static_cast<const ImageRendition&>(rendition).Layout();
      frame.usedRange = static_cast<const ImageRendition&>(rendition).UsedRange();
    }
    frame.rendition = std::move(spares_.at(KindIndex(data.Kind())));
  } else if (data.Kind() == model::DataKind::TwoD) {
    static constexpr model::MessageNames kNames{"quorvel", false};
    try {
      frame.drawFailure =
          model::DecodeFailureMessage(static_cast<const model::DataSetting2D&>(data), bytes->size(), kNames);
    } catch (const std::bad_alloc&) {
      frame.drawFailure.clear();
    }
  }
}

// The words of the read, made here: its messages evaluate the record's fields again (which may
// peek into the source) and name the process it opened.
void ReadCycle::Describe(ReadFrame& frame, const model::ExpressionSourceScope& scope) {
  static constexpr model::MessageNames kNames{"quorvel", false};
  const model::ReadOutcome& outcome = frame.outcome;
  ReadWords& words = frame.words;
  try {
    if (outcome.status != model::ReadStatus::Ok || !outcome.wentAhead)
      words.failure = model::ReadFailureMessage(*frame.settings.source, *frame.settings.data, outcome,
                                                words.size, kNames);
    const model::ExpressionFailure& failure = scope.FirstFailure();
    if (failure.kind != model::ExpressionFailureKind::None) words.expressionFailure = failure.message;
    words.sourceName = model::ReadSourceName(*frame.settings.source, outcome.processId);
  } catch (const std::bad_alloc&) {
    // Words that cannot be held are left out; the outcome itself stays.
  }
}

ReadFrame ReadCycle::Run(const ReadRequest& request) {
  const auto start = std::chrono::steady_clock::now();
  ReadFrame frame;
  frame.kind = request.kind;
  frame.settings = request.settings;
  frame.bytes = last_;
  if (!frame.settings.source || !frame.settings.data) return frame;
  const model::SourceSetting& setting = *frame.settings.source;
  const model::IDataSetting& data = *frame.settings.data;
  // One source object for the whole request: its peeks and its read see the same process. The
  // usual one is made in place (a steady read allocates nothing).
  std::optional<model::LocalSource> local;
  std::unique_ptr<model::ISource> made;
  model::ISource* source = nullptr;
  if (sources_) {
    made = sources_(setting);
    source = made.get();
  } else {
    source = local.emplace(setting).Get();
  }
  if (source == nullptr) return frame;
  const model::ExpressionSourceScope scope(source);  // sym, mod and peeks read this source

  if (request.kind == ReadRequest::Kind::Process) {
    Prepare(frame, last_);
  } else {
    const int32_t size = data.ReadSize();
    frame.words.size = size;
    // What the interpretation makes of the bytes must fit too (the graph's values, 8 bytes a
    // sample; the image, 4 bytes a pixel): when it could not be held, the read would only replace
    // the bytes behind a picture that stays. Nothing is read then; everything stays.
    const uint64_t made = size > 0 ? Spare(data.Kind()).MadeBytes(data, static_cast<uint64_t>(size)) : 0;
    std::shared_ptr<Bytes> buffer = model::BufferFitsMemory(made) ? FreeBuffer() : nullptr;
    if (!buffer) {
      frame.outcome.status = model::ReadStatus::OutOfMemory;
    } else {
      // The read starts from the bytes held: it keeps them where it copies nothing, with zeros
      // where the count grew. The buffer is made their length first (what the read may grow
      // from); what it holds is set right after the read, where the read delivered nothing.
      const std::size_t held = last_ ? last_->size() : 0;
      bool sized = true;
      try {
        buffer->resize(held);
      } catch (const std::bad_alloc&) {
        sized = false;
        frame.outcome.status = model::ReadStatus::OutOfMemory;
      }
      if (sized)
        frame.outcome = model::ReadSourceBytes(*buffer, *source, setting, size, data.ReadStartShift());
      if (sized && frame.outcome.wentAhead) {
        const std::size_t copied = std::min(frame.outcome.bytesCopied, buffer->size());
        const std::size_t kept = std::clamp(held, copied, buffer->size());
        if (kept > copied) std::memcpy(buffer->data() + copied, last_->data() + copied, kept - copied);
        if (buffer->size() > kept) std::memset(buffer->data() + kept, 0, buffer->size() - kept);
        last_ = buffer;
        frame.bytes = last_;
        Prepare(frame, last_);
      } else if (!spare_) {
        spare_ = std::move(buffer);
      }
    }
  }
  frame.draw = frame.rendition ? frame.rendition->ResolveDraw(data) : Spare(data.Kind()).ResolveDraw(data);
  if (request.kind == ReadRequest::Kind::Read) Describe(frame, scope);
  frame.took = std::chrono::steady_clock::now() - start;
  return frame;
}

}  // namespace render
