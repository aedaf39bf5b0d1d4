#pragma once
// A document window: holds exactly one data view with its own settings pair. When it becomes
// the active document window its view becomes the frame's active view and the panel shows the
// view's settings.

#include <QMdiSubWindow>

class CDataView;
class CMainFrame;

class CChildFrame : public QMdiSubWindow {
  Q_OBJECT

 public:
  explicit CChildFrame(CMainFrame* mainFrame);
  // Tells the frame, so that its active view never outlives this window's view.
  ~CChildFrame() override;

  CDataView* View() const { return view; }
  // True once a close of this window has been accepted; it is then no longer counted as open.
  bool IsClosing() const { return closing; }

  // Applies the activation rule for this window gaining activation.
  void OnActivated();
  // Forgets the frame; called by the frame as it goes away before its document windows do.
  void DetachFrame() { mainFrame = nullptr; }

 protected:
  // Marks the window as closing when the close goes ahead, so that the frame does not count it
  // among the open documents while the activation moves on.
  void closeEvent(QCloseEvent* event) override;

 private:
  CMainFrame* mainFrame;  // not owning
  CDataView* view;        // owned through the widget tree
  bool closing = false;
};
