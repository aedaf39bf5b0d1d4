#pragma once
// What the status bar says about the reads of one view: after a good read the source and what
// was read, after a failure the reason in plain words (quorvel-snap's wording) and since when the
// picture shown is stale.

#include <QString>
#include <QTime>

#include <cstdint>

#include "model/Acquisition.h"
#include "model/Settings.h"
#include "render/ReadFrame.h"

namespace view {

class ReadReport {
 public:
  // Takes the outcome of one read, with the words its reader made of it, done at when.
  // drawFailure, when not empty, says why the bytes read could not be drawn (the picture stays
  // as it was). A failed sym, mod or peek of the read's expressions leads the reason.
  void Add(const render::ReadWords& words, const model::ReadOutcome& outcome, QTime when,
           const QString& drawFailure = {});

  // Empty before the first read.
  const QString& Text() const { return text_; }
  // True while the last read (or drawing) failed and the picture is an older one.
  bool Failed() const { return failed_; }

 private:
  QString text_;
  QTime shownSince_;  // when the bytes of the picture shown were read; null before any
  bool failed_ = false;
};

// An address as the status bar shows it: "0x" and uppercase hexadecimal digits ("0x1000D990").
QString StatusAddress(uint64_t address);

}  // namespace view
