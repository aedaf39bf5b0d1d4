#pragma once
// The one owner of every document's "auto" timing. "auto" belongs to the document (its
// CChildFrame); the scheduler keeps each live document's interval and when it is due, runs one
// timer at the nearest due time, and on each tick hands each due document's view a pair to read:
// the pair that the caller builds for it (the panel's current controls for the active document,
// the document's own pair for the others). A tick that finds the document's reader still busy is
// skipped by the reader; the next one is due one interval later, so no queue builds up.

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <vector>

#include "view/CDataView.h"

namespace shell {

class CChildFrame;

class AutoReadScheduler : public QObject {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kDefaultInterval{1000};

  // pairFor gives the pair a due document reads with.
  using PairFor = std::function<model::SettingsPair(CChildFrame& document)>;
  explicit AutoReadScheduler(PairFor pairFor, QObject* parent = nullptr);

  // Ticks or unticks "auto" of the document: a ticked one is first due one interval from now.
  void SetAuto(CChildFrame* document, bool on);
  bool IsAuto(const CChildFrame* document) const;
  // Documents on "auto", in the order they were ticked.
  std::vector<CChildFrame*> AutoDocuments() const;
  // The timer's next firing is due; for tests.
  bool Running() const { return timer_.isActive(); }

 private:
  struct Entry {
    QPointer<CChildFrame> document;
    std::chrono::milliseconds interval = kDefaultInterval;
    std::chrono::steady_clock::time_point due;
  };
  void Tick();
  void Arm();

  PairFor pairFor_;
  std::vector<Entry> entries_;
  QTimer timer_;
};

}  // namespace shell
