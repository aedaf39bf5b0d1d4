#pragma once
// The one owner of every document's "auto" timing. "auto" belongs to the document (its
// CChildFrame), and so does its interval; the scheduler keeps each live document's interval and
// when it is due, runs one timer at the nearest due time, and on each tick hands each due
// document's view a pair to read: the pair that the caller builds for it (the panel's current
// controls for the active document, the document's own pair for the others). A tick that finds
// the document's reader still busy is skipped by the reader; the next one is due one interval
// later, so no queue builds up. A document read as fast as possible is due again once the frame
// of its last read has been shown, never before: at most one of its reads is under way.
//
// It also measures what each document achieves: reads a second over its last reads, the time a
// read takes, and whether that keeps up with the interval.

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "view/CDataView.h"

namespace shell {

class CChildFrame;

class AutoReadScheduler : public QObject {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kDefaultInterval{1000};
  // The interval of a document read as fast as possible.
  static constexpr std::chrono::milliseconds kAsFastAsPossible{0};

  // pairFor gives the pair a due document reads with.
  using PairFor = std::function<model::SettingsPair(CChildFrame& document)>;
  explicit AutoReadScheduler(PairFor pairFor, QObject* parent = nullptr);

  // Ticks or unticks "auto" of the document: a ticked one is first due one interval from now
  // (at once when read as fast as possible).
  void SetAuto(CChildFrame* document, bool on);
  bool IsAuto(const CChildFrame* document) const;
  // Sets the document's interval (kAsFastAsPossible, or one of the listed intervals); a document
  // on "auto" is due at the latest one new interval from now.
  void SetInterval(CChildFrame* document, std::chrono::milliseconds interval);
  static std::chrono::milliseconds Interval(const CChildFrame* document);
  // Documents on "auto", in the order they were ticked.
  std::vector<CChildFrame*> AutoDocuments() const;
  // The timer's next firing is due; for tests.
  bool Running() const { return timer_.isActive(); }

  // What a document on "auto" achieves, over its last reads.
  struct Rate {
    int reads = 0;              // the frames measured (the rate needs two)
    double readsPerSecond = 0;  // 0 until two frames arrived
    double readSeconds = 0;     // the mean time from a read's start to its frame
    bool keepsUp = true;        // false when the reads take longer than the interval
    std::chrono::milliseconds interval{kDefaultInterval};
  };
  std::optional<Rate> AchievedRate(const CChildFrame* document) const;
  // The rate's words for the status bar ("auto 0.1 s: 9.9 reads/s, 12 ms a read", and when the
  // source cannot keep up, so).
  static QString RateText(const Rate& rate);

 signals:
  // A frame of a document on "auto" has been shown: its rate changed.
  void rateChanged(CChildFrame* document);

 private:
  struct Entry {
    QPointer<CChildFrame> document;
    std::chrono::milliseconds interval = kDefaultInterval;
    std::chrono::steady_clock::time_point due;
    bool waiting = false;  // as fast as possible: a read is under way, due when its frame is shown
    QMetaObject::Connection shown;
    // The last frames' arrival times and read times, newest last.
    std::deque<std::chrono::steady_clock::time_point> arrivals;
    std::deque<std::chrono::steady_clock::duration> took;
  };
  Entry* Find(const CChildFrame* document);
  const Entry* Find(const CChildFrame* document) const;
  void FrameShown(CChildFrame* document, std::chrono::steady_clock::duration took);
  void Tick();
  void Arm();

  PairFor pairFor_;
  std::vector<Entry> entries_;
  QTimer timer_;
};

}  // namespace shell
