#pragma once
// One request of a document carried out where it may take its time: the settings evaluated (with
// their peeks into the source), the bytes read, the rendition prepared and what a paint needs
// resolved, all into a frame. Keeps the bytes of the last read (for the next read, which starts
// from them, and for Process) and what frames handed back, so that a steady cycle allocates
// nothing. Used by one thread at a time.

#include <array>
#include <cstddef>
#include <memory>

#include "render/DocumentReader.h"
#include "render/ReadFrame.h"

namespace model {
class ExpressionSourceScope;
}

namespace render {

class ReadCycle {
 public:
  // sources: the maker of each request's source object (OpenSource's when empty).
  explicit ReadCycle(DocumentReader::SourceMaker sources = {});

  ReadFrame Run(const ReadRequest& request);

  // What the window no longer holds.
  void Recycle(std::unique_ptr<IRendition> rendition, SharedBytes bytes);

 private:
  IRendition& Spare(model::DataKind kind);
  std::shared_ptr<Bytes> FreeBuffer();
  void Prepare(ReadFrame& frame, const SharedBytes& bytes);
  void FindChanges(ReadFrame& frame, const SharedBytes& previous);
  static void Describe(ReadFrame& frame, const model::ExpressionSourceScope& scope);

  DocumentReader::SourceMaker sources_;
  std::shared_ptr<Bytes> last_;   // the bytes of the last read that went ahead (shared with frames)
  std::shared_ptr<Bytes> spare_;  // a buffer no frame holds any more
  // What the next comparison starts from: the layout of the last read compared, the fade of the
  // grid, a graph's values, and the changes the last read found (for Process).
  ChangeLayout changeLayout_;
  ChangeFade fade_;
  std::vector<double> changeValues_;
  std::shared_ptr<const ReadChanges> lastChanges_;
  std::array<std::unique_ptr<IRendition>, model::kDataKindCount>
      spares_;  // one of each kind, for the next Prepare
};

}  // namespace render
