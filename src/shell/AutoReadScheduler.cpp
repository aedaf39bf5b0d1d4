#include "shell/AutoReadScheduler.h"

#include <algorithm>

#include "shell/CChildFrame.h"
#include "view/CDataView.h"

namespace shell {

AutoReadScheduler::AutoReadScheduler(PairFor pairFor, QObject* parent)
    : QObject(parent), pairFor_(std::move(pairFor)) {
  timer_.setObjectName(QStringLiteral("autoReadTimer"));
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &AutoReadScheduler::Tick);
}

void AutoReadScheduler::SetAuto(CChildFrame* document, bool on) {
  if (document == nullptr) return;
  const auto found =
      std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.document == document; });
  document->SetAutoRead(on);
  if (!on) {
    if (found != entries_.end()) entries_.erase(found);
  } else if (found == entries_.end()) {
    entries_.push_back({document, kDefaultInterval, std::chrono::steady_clock::now() + kDefaultInterval});
  }
  Arm();
}

bool AutoReadScheduler::IsAuto(const CChildFrame* document) const {
  return document != nullptr && std::any_of(entries_.begin(), entries_.end(),
                                            [&](const Entry& e) { return e.document == document; });
}

std::vector<CChildFrame*> AutoReadScheduler::AutoDocuments() const {
  std::vector<CChildFrame*> documents;
  for (const Entry& e : entries_)
    if (e.document) documents.push_back(e.document);
  return documents;
}

void AutoReadScheduler::Tick() {
  const auto now = std::chrono::steady_clock::now();
  // Gone documents leave; the others read when due. A document that fell behind (its read took
  // longer than its interval) is due again one interval from now, not at once.
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [](const Entry& e) { return !e.document || e.document->IsClosing(); }),
                 entries_.end());
  // Reading may open or close nothing, but the pair's maker may: work on a copy of the list.
  const std::vector<Entry> due = entries_;
  for (Entry& e : entries_) {
    if (e.due > now) continue;
    e.due += e.interval;
    if (e.due <= now) e.due = now + e.interval;
  }
  for (const Entry& e : due) {
    if (e.due > now || !e.document) continue;
    const model::SettingsPair pair = pairFor_(*e.document);
    if (e.document && e.document->View()) e.document->View()->AutoRead(pair.source, pair.data);
  }
  Arm();
}

void AutoReadScheduler::Arm() {
  if (entries_.empty()) {
    timer_.stop();
    return;
  }
  auto next = entries_.front().due;
  for (const Entry& e : entries_) next = std::min(next, e.due);
  const auto wait =
      std::chrono::duration_cast<std::chrono::milliseconds>(next - std::chrono::steady_clock::now());
  timer_.start(std::max(wait, std::chrono::milliseconds{0}));
}

}  // namespace shell
