#pragma once
// What a document's reader hands to its window: one request carried out (a read, or a
// re-interpretation of the bytes held), with everything a paint needs already made, so that the
// window only takes it and paints.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/Acquisition.h"
#include "model/ResolvedSettings.h"
#include "model/Settings.h"
#include "render/ChangeMask.h"
#include "render/DataRange.h"
#include "render/Rendition.h"

namespace render {

struct ReadRequest {
  enum class Kind {
    Read,     // read the bytes anew under the pair, then prepare them
    Process,  // prepare the bytes the last read produced under the pair, without reading
  };
  Kind kind = Kind::Read;
  model::SettingsPair settings;
  // An "auto" tick: skipped (not kept) while the reader has another request under way.
  bool tick = false;
  // Whether the frame carries what changed since the read before (the "show changes" toggle).
  bool changes = false;
};

using Bytes = std::vector<uint8_t>;
using SharedBytes = std::shared_ptr<const Bytes>;

// What the status bar says of a read, in words made where the read was done (inside its
// expression scope).
struct ReadWords {
  int32_t size = 0;               // the read size, as evaluated for the read
  std::string failure;            // why the read copied nothing usable; empty after a good read
  std::string expressionFailure;  // the first name or peek of the read's expressions that failed
  std::string parseFailure;       // the first field in use whose text does not parse (counted as 0)
  std::string sourceName;         // "quorvel-demo (pid 4242)", "pid 4242", or the file's path
};

// What changed between the read of a frame and the read before it, made by the reader.
struct ReadChanges {
  ChangeMask mask;  // per element of the interpretation
  ChangeFade fade;  // the hex grid's highlight level per byte
  // The read before: its bytes (for what a value was), and a graph's values (for its faint
  // curve); empty when this read is all new.
  SharedBytes previous;
  std::vector<double> previousValues;
};

struct ReadFrame {
  ReadRequest::Kind kind = ReadRequest::Kind::Read;
  model::SettingsPair settings;  // the pair the frame was made under: the window takes it
  model::ReadOutcome outcome;    // Read: what the read did
  ReadWords words;               // Read: what the status bar says of it
  // The bytes held from now on: new ones when a read went ahead, else those held before.
  SharedBytes bytes;
  // Whether the window shows bytes anew (a read that went ahead, or Process): it then takes the
  // rendition below when there is one, repaints and tells the readout again.
  bool reprepared = false;
  // Prepared from bytes under settings.data; null when nothing was prepared or preparing failed,
  // so that what the window shows stays (the previous picture).
  std::unique_ptr<IRendition> rendition;
  PrepareResult prepared;
  DrawInputs draw;                             // what a paint of settings.data needs
  std::optional<model::Resolved2D> layout;     // 2D prepared: the layout of the image
  std::optional<DataRange> usedRange;          // 2D prepared with a range from the data: that range
  std::string drawFailure;                     // 2D not prepared from non-empty bytes: why, in plain words
  std::shared_ptr<const ReadChanges> changes;  // with ReadRequest::changes, once prepared
  std::chrono::steady_clock::duration took{};  // from the start of the request to the frame
};

}  // namespace render
