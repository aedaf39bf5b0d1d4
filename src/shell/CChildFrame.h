#pragma once
// A document window: holds exactly one data view with its own settings pair. It knows nothing of
// the frame; the frame watches its document area for activation changes and each document window
// for its destruction.

#include <QMdiSubWindow>
#include <QTime>

#include <chrono>

namespace view {
class CDataView;
}  // namespace view

namespace shell {

class CChildFrame : public QMdiSubWindow {
  Q_OBJECT

 public:
  explicit CChildFrame(QWidget* parent = nullptr);

  view::CDataView* View() const { return view; }
  // True once a close of this window has been accepted; it is then no longer counted as open.
  bool IsClosing() const { return closing; }
  // "auto" ticked for this document (opened with --auto): the frame reads it once a second with
  // its own pair while another document is active; the panel's ticks read it while it is active.
  bool AutoRead() const { return autoRead; }
  void SetAutoRead(bool on) { autoRead = on; }
  // The interval of its "auto" reads (0: as fast as possible), kept while "auto" is off; the
  // scheduler sets it.
  std::chrono::milliseconds AutoInterval() const { return autoInterval; }
  void SetAutoInterval(std::chrono::milliseconds interval) { autoInterval = interval; }
  // Nothing of the document shows: it is minimised, or a maximised document lies over it.
  bool Covered() const;
  // Tells the view whether its frames are painted as they arrive or when it shows again.
  void UpdateCovered();

  // The title: "Document", then what the document shows (the words of its pair), then, while
  // its last read failed, since when its picture is stale. The tooltip has the whole
  // description and the reason of the failure.
  void SetDescription(const QString& words);
  const QString& Description() const { return description; }
  // The last read failed at since (a run of failures keeps the time of its first), for reason;
  // a null time: the last read was good and the marker goes.
  void SetStale(QTime since, const QString& reason);
  bool IsStale() const { return !staleSince.isNull(); }
  QTime StaleSince() const { return staleSince; }
  // The coloured frame drawn in the window's border around the view while the document is stale
  // (hidden while the window has no border: maximised).
  QWidget* StaleMarker() const { return staleMarker; }

 protected:
  // Marks the window as closing when the close goes ahead, so that it is not counted among the
  // open documents while the activation moves on.
  void closeEvent(QCloseEvent* event) override;
  // No tooltip over the view itself, only over the title bar and the border.
  bool event(QEvent* event) override;
  // Keeps the stale marker around the view as the view is moved and resized.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void UpdateTitle();
  void PlaceStaleMarker();

  view::CDataView* view;  // owned through the widget tree
  QWidget* staleMarker;   // owned through the widget tree
  QString description;
  QString staleReason;
  QTime staleSince;
  bool closing = false;
  bool autoRead = false;
  std::chrono::milliseconds autoInterval{1000};
};

}  // namespace shell
