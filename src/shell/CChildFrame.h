#pragma once
// A document window: holds exactly one data view with its own settings pair. It knows nothing of
// the frame; the frame watches its document area for activation changes and each document window
// for its destruction.

#include <QMdiSubWindow>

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

 protected:
  // Marks the window as closing when the close goes ahead, so that it is not counted among the
  // open documents while the activation moves on.
  void closeEvent(QCloseEvent* event) override;

 private:
  view::CDataView* view;  // owned through the widget tree
  bool closing = false;
  bool autoRead = false;
  std::chrono::milliseconds autoInterval{1000};
};

}  // namespace shell
