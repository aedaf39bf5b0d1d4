#include "render/ReadCycle.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <utility>

#include "model/ExpressionSource.h"
#include "model/GdbSource.h"
#include "model/MemoryBudget.h"
#include "model/ReadMessages.h"
#include "model/SourceName.h"
#include "render/GraphRendition.h"
#include "render/ImageRendition.h"

namespace render {

namespace {

// How strongly the window's overlay tints a changed pixel, of 256.
constexpr int kChangeTint = 128;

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
    const std::vector<std::string> unparsed =
        model::ParseFailureMessages(*frame.settings.source, *frame.settings.data, kNames);
    if (!unparsed.empty()) words.parseFailure = unparsed.front();
    words.sourceName =
        model::ReadSourceName(*frame.settings.source, outcome.processId, outcome.processMatches);
  } catch (const std::bad_alloc&) {
    // Words that cannot be held are left out; the outcome itself stays.
  }
}

// The layout of the elements the frame shows: the image's pixels, the graph's elements, the grid's
// bytes. Compared with the read before under the same layout, else all new.
void ReadCycle::FindChanges(ReadFrame& frame, const SharedBytes& previous) {
  if (!frame.rendition || !frame.bytes) return;
  ChangeLayout layout;
  const model::IDataSetting& data = *frame.settings.data;
  switch (data.Kind()) {
    case model::DataKind::TwoD:
      if (!frame.layout) return;
      layout = ChangeLayout::Pixels(*frame.layout);
      break;
    case model::DataKind::OneD: {
      const int32_t size = model::Resolve(static_cast<const model::DataSetting1D&>(data)).elementSize;
      if (size <= 0) return;
      layout = ChangeLayout::Elements(frame.bytes->size() / static_cast<std::size_t>(size), size);
      break;
    }
    case model::DataKind::Text:
      layout = ChangeLayout::Cells(frame.bytes->size());
      break;
  }
  try {
    auto changes = std::make_shared<ReadChanges>();
    changes->mask.Compare(previous.get(), changeLayout_, *frame.bytes, layout);
    if (data.Kind() == model::DataKind::Text) {
      fade_.Step(changes->mask);
      changes->fade = fade_;
    }
    if (!changes->mask.IsAllNew()) changes->previous = previous;
    if (data.Kind() == model::DataKind::OneD) {
      const std::vector<double>& values = static_cast<const GraphRendition&>(*frame.rendition).Values();
      if (!changes->mask.IsAllNew()) changes->previousValues = changeValues_;
      changeValues_ = values;
    }
    changeLayout_ = layout;
    lastChanges_ = std::move(changes);
    frame.changes = lastChanges_;
  } catch (const std::bad_alloc&) {
    // Changes that cannot be held are not shown; the frame itself stays.
    lastChanges_.reset();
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
  // A source that holds its target still for a read (a stopped GDB target) does so from the
  // first peek to the last word of the read.
  std::optional<model::SourceCycle> cycle;
  if (request.kind == ReadRequest::Kind::Read) cycle.emplace(source);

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
        const SharedBytes previous = std::exchange(last_, buffer);
        frame.bytes = last_;
        Prepare(frame, last_);
        if (request.changes) FindChanges(frame, previous);
      } else if (!spare_) {
        spare_ = std::move(buffer);
      }
    }
  }
  frame.draw = frame.rendition ? frame.rendition->ResolveDraw(data) : Spare(data.Kind()).ResolveDraw(data);
  if (request.kind == ReadRequest::Kind::Read) {
    Describe(frame, scope);
    cycle.reset();
    if (auto* gdb = dynamic_cast<model::GdbSource*>(source)) {
      try {
        frame.words.sourceName += ", target " + gdb->StateText();
      } catch (const std::bad_alloc&) {
      }
    }
  } else if (request.changes && lastChanges_ && frame.rendition) {
    // Process keeps the changes of the last read while the elements stay the same.
    const ChangeLayout layout =
        frame.layout ? ChangeLayout::Pixels(*frame.layout) : lastChanges_->mask.Layout();
    if (layout == lastChanges_->mask.Layout()) frame.changes = lastChanges_;
  }
  // The image's overlay: its changed pixels tinted (a read that is all new marks nothing).
  if (frame.changes && frame.rendition && frame.rendition->Kind() == model::DataKind::TwoD &&
      !frame.changes->mask.IsAllNew())
    static_cast<ImageRendition&>(*frame.rendition).MarkChanges(frame.changes->mask, kChangeTint);
  if (!request.changes) {
    changeLayout_ = {};
    fade_.Clear();
    changeValues_.clear();
    lastChanges_.reset();
  }
  frame.took = std::chrono::steady_clock::now() - start;
  return frame;
}

}  // namespace render
