#include "shell/AutoReadScheduler.h"

#include <algorithm>
#include <numeric>

#include "shell/CChildFrame.h"
#include "view/CDataView.h"

namespace shell {
namespace {

using Clock = std::chrono::steady_clock;
// How many of the last frames the rate is measured over.
constexpr std::size_t kMeasuredFrames = 11;
// A document read as fast as possible whose read could not be handed over (no reader to take it)
// tries again this much later.
constexpr std::chrono::milliseconds kRetry{50};
// The longest the timer waits in one go, so that a far due time never overflows it.
constexpr std::chrono::milliseconds kLongestWait{60000};

QString Seconds(double seconds) {
  if (seconds < 0.01) return QStringLiteral("%1 ms").arg(seconds * 1000.0, 0, 'f', 1);
  if (seconds < 1.0) return QStringLiteral("%1 ms").arg(seconds * 1000.0, 0, 'f', 0);
  return QStringLiteral("%1 s").arg(seconds, 0, 'f', 1);
}

}  // namespace

AutoReadScheduler::AutoReadScheduler(PairFor pairFor, QObject* parent)
    : QObject(parent), pairFor_(std::move(pairFor)) {
  timer_.setObjectName(QStringLiteral("autoReadTimer"));
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &AutoReadScheduler::Tick);
}

AutoReadScheduler::Entry* AutoReadScheduler::Find(const CChildFrame* document) {
  const auto found =
      std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.document == document; });
  return found == entries_.end() ? nullptr : &*found;
}

const AutoReadScheduler::Entry* AutoReadScheduler::Find(const CChildFrame* document) const {
  return const_cast<AutoReadScheduler*>(this)->Find(
      document);  // NOLINT(cppcoreguidelines-pro-type-const-cast)
}

void AutoReadScheduler::SetAuto(CChildFrame* document, bool on) {
  if (document == nullptr) return;
  const auto found =
      std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.document == document; });
  document->SetAutoRead(on);
  if (!on) {
    if (found != entries_.end()) {
      disconnect(found->shown);
      entries_.erase(found);
    }
  } else if (found == entries_.end()) {
    Entry entry;
    entry.document = document;
    entry.interval = document->AutoInterval();
    entry.due = Clock::now() + entry.interval;
    if (view::CDataView* view = document->View()) {
      QPointer<CChildFrame> watched(document);
      entry.shown = connect(view, &view::CDataView::frameShown, this, [this, watched](Clock::duration took) {
        if (watched) FrameShown(watched, took);
      });
    }
    entries_.push_back(std::move(entry));
  }
  Arm();
}

bool AutoReadScheduler::IsAuto(const CChildFrame* document) const {
  return document != nullptr && Find(document) != nullptr;
}

void AutoReadScheduler::SetInterval(CChildFrame* document, std::chrono::milliseconds interval) {
  if (document == nullptr) return;
  interval = std::max(interval, kAsFastAsPossible);
  document->SetAutoInterval(interval);
  Entry* e = Find(document);
  if (e == nullptr || e->interval == interval) return;
  e->interval = interval;
  e->arrivals.clear();  // the rate of the old interval says nothing of the new one
  e->took.clear();
  const auto now = Clock::now();
  if (interval == kAsFastAsPossible) {
    // Due at once unless a read is under way; its frame makes it due.
    const view::CDataView* view = document->View();
    e->waiting = view != nullptr && view->ReadPending();
    e->due = now;
  } else {
    e->waiting = false;
    e->due = std::min(e->due, now + interval);
  }
  Arm();
}

std::chrono::milliseconds AutoReadScheduler::Interval(const CChildFrame* document) {
  return document != nullptr ? document->AutoInterval() : kDefaultInterval;
}

std::vector<CChildFrame*> AutoReadScheduler::AutoDocuments() const {
  std::vector<CChildFrame*> documents;
  for (const Entry& e : entries_)
    if (e.document) documents.push_back(e.document);
  return documents;
}

std::optional<AutoReadScheduler::Rate> AutoReadScheduler::AchievedRate(const CChildFrame* document) const {
  const Entry* e = Find(document);
  if (e == nullptr) return std::nullopt;
  Rate rate;
  rate.interval = e->interval;
  rate.reads = static_cast<int>(e->arrivals.size());
  if (e->arrivals.size() >= 2) {
    const double span = std::chrono::duration<double>(e->arrivals.back() - e->arrivals.front()).count();
    if (span > 0) rate.readsPerSecond = static_cast<double>(e->arrivals.size() - 1) / span;
  }
  if (!e->took.empty()) {
    const Clock::duration sum = std::accumulate(e->took.begin(), e->took.end(), Clock::duration{});
    rate.readSeconds = std::chrono::duration<double>(sum).count() / static_cast<double>(e->took.size());
  }
  if (e->interval != kAsFastAsPossible) {
    const double interval = std::chrono::duration<double>(e->interval).count();
    // The reads take longer than the interval, or ticks were skipped while reads were under way
    // (the rate measured over a few frames stays well under the one asked for).
    rate.keepsUp = rate.readSeconds <= interval && (rate.reads < 4 || rate.readsPerSecond * interval >= 0.8);
  }
  return rate;
}

QString AutoReadScheduler::RateText(const Rate& rate) {
  const QString interval = rate.interval == kAsFastAsPossible
                               ? QStringLiteral("as fast as possible")
                               : Seconds(std::chrono::duration<double>(rate.interval).count());
  QString text = QStringLiteral("auto %1: ").arg(interval);
  if (rate.reads >= 2)
    text +=
        QStringLiteral("%1 reads/s, ").arg(rate.readsPerSecond, 0, 'f', rate.readsPerSecond < 1.0 ? 2 : 1);
  text += QStringLiteral("%1 a read").arg(Seconds(rate.readSeconds));
  if (!rate.keepsUp) text += QStringLiteral(" \u2014 the source cannot keep up");
  return text;
}

void AutoReadScheduler::FrameShown(CChildFrame* document, Clock::duration took) {
  Entry* e = Find(document);
  if (e == nullptr) return;
  const auto now = Clock::now();
  e->arrivals.push_back(now);
  e->took.push_back(took);
  while (e->arrivals.size() > kMeasuredFrames) e->arrivals.pop_front();
  while (e->took.size() > kMeasuredFrames) e->took.pop_front();
  if (e->interval == kAsFastAsPossible) {
    // The last frame has been shown: the next read may start, from the event loop, once what
    // waits there (the paints, the user's input) has been handled.
    e->waiting = false;
    e->due = now;
    Arm();
  }
  emit rateChanged(document);
}

void AutoReadScheduler::Tick() {
  const auto now = Clock::now();
  // Gone documents leave; the others read when due. A document that fell behind (its read took
  // longer than its interval) is due again one interval from now, not at once.
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [](const Entry& e) { return !e.document || e.document->IsClosing(); }),
                 entries_.end());
  // Reading may open or close nothing, but the pair's maker may: work on a list of the due ones.
  std::vector<QPointer<CChildFrame>> due;
  for (Entry& e : entries_) {
    if (e.due > now || e.waiting) continue;
    due.push_back(e.document);
    if (e.interval == kAsFastAsPossible) {
      e.waiting = true;
      continue;
    }
    e.due += e.interval;
    if (e.due <= now) e.due = now + e.interval;
  }
  for (const QPointer<CChildFrame>& document : due) {
    if (!document) continue;
    const model::SettingsPair pair = pairFor_(*document);
    if (!document || !document->View()) continue;
    view::CDataView* view = document->View();
    const bool handed = view->AutoRead(pair.source, pair.data);
    // As fast as possible waits for the frame of the read under way, this one or another; with
    // none under way it tries again shortly.
    if (Entry* e = Find(document);
        e != nullptr && e->interval == kAsFastAsPossible && !handed && !view->ReadPending()) {
      e->waiting = false;
      e->due = Clock::now() + kRetry;
    }
  }
  Arm();
}

void AutoReadScheduler::Arm() {
  std::optional<Clock::time_point> next;
  for (const Entry& e : entries_)
    if (!e.waiting) next = next ? std::min(*next, e.due) : e.due;
  if (!next) {
    timer_.stop();
    return;
  }
  const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(*next - Clock::now());
  timer_.start(std::clamp(wait, std::chrono::milliseconds{0}, kLongestWait));
}

}  // namespace shell
