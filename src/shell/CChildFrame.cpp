#include "shell/CChildFrame.h"

#include <QAction>
#include <QCloseEvent>
#include <QHelpEvent>
#include <QMdiArea>
#include <QMenu>
#include <QRegion>
#include <algorithm>

#include "panel/DocumentTitle.h"
#include "shell/Icons.h"
#include "view/CDataView.h"

namespace shell {

namespace {

// The width of the stale marker's frame around the view, in pixels, at most (the window's border
// may be narrower).
constexpr int kMarkerWidth = 3;

// The tooltip's lines are cut to this many characters, so that it never grows wider than a screen.
constexpr int kTipLineLength = 200;

}  // namespace

CChildFrame::CChildFrame(QWidget* parent)
    : QMdiSubWindow(parent), view(new view::CDataView), staleMarker(new QWidget(this)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Document"));
  setWindowIcon(DocumentIcon());
  // The view starts with its own default pair (a process source, a 1D "int" interpretation).
  setWidget(view);
  // A frame in the warning colour over the view's edges: only its outline is part of the widget,
  // and the mouse goes through it to the view.
  staleMarker->setObjectName(QStringLiteral("staleMarker"));
  staleMarker->setAttribute(Qt::WA_TransparentForMouseEvents);
  staleMarker->setAutoFillBackground(true);
  QPalette warning = staleMarker->palette();
  warning.setColor(QPalette::Window, QColor(0xD0, 0x20, 0x20));
  staleMarker->setPalette(warning);
  staleMarker->hide();
  view->installEventFilter(this);
  // Qt makes every sub-window a focus cycle of its own, which Tab cannot leave again. Tab and
  // Shift+Tab belong to the setting panel's controls; a document takes the focus on activation
  // and by the mouse.
  setFocusPolicy(Qt::ClickFocus);
  // The frame's multiple-document keys (Ctrl+F4 among them) work wherever the focus is; the
  // system menu's own copies would make those keys ambiguous while a document has the focus.
  if (QMenu* menu = systemMenu())
    for (QAction* action : menu->actions()) action->setShortcuts({});
}

bool CChildFrame::Covered() const {
  if (isMinimized() || isHidden()) return true;
  QMdiArea* area = mdiArea();
  if (area == nullptr) return false;
  // Stacking order, the top last: a maximised window above this one covers it whole.
  const QList<QMdiSubWindow*> stack = area->subWindowList(QMdiArea::StackingOrder);
  const auto at =
      stack.indexOf(const_cast<CChildFrame*>(this));  // NOLINT(cppcoreguidelines-pro-type-const-cast)
  if (at < 0) return false;
  for (auto i = at + 1; i < stack.size(); ++i)
    if (stack[i]->isMaximized() && !stack[i]->isHidden()) return true;
  return false;
}

void CChildFrame::UpdateCovered() {
  view->SetPaintDeferred(Covered());
}

void CChildFrame::SetDescription(const QString& words) {
  if (words == description) return;
  description = words;
  UpdateTitle();
}

void CChildFrame::SetStale(QTime since, const QString& reason) {
  // The time of the first failure of a run stays: the title does not tick with each read.
  if (since.isNull())
    staleSince = QTime();
  else if (staleSince.isNull())
    staleSince = since;
  staleReason = since.isNull() ? QString() : reason;
  PlaceStaleMarker();
  UpdateTitle();
}

void CChildFrame::UpdateTitle() {
  QString title = QStringLiteral("Document");
  if (!description.isEmpty()) title += QStringLiteral(" \u2014 ") + description;
  if (!staleSince.isNull())
    title += QStringLiteral(" \u2014 stale since ") + staleSince.toString(QStringLiteral("HH:mm:ss"));
  if (title != windowTitle()) setWindowTitle(title);
  QString tip = panel::OneLine(description, kTipLineLength);
  if (!staleSince.isNull()) {
    if (!tip.isEmpty()) tip += QLatin1Char('\n');
    tip += QStringLiteral("stale since %1: %2")
               .arg(staleSince.toString(QStringLiteral("HH:mm:ss")),
                    panel::OneLine(staleReason, kTipLineLength));
  }
  setToolTip(tip);
}

void CChildFrame::PlaceStaleMarker() {
  if (staleSince.isNull() || widget() == nullptr) {
    staleMarker->hide();
    return;
  }
  // The window's own border around the view, below the title bar: the picture is never covered
  // (a maximised document, which has no border, says it in the frame's title).
  const QRect view = widget()->geometry();
  // The outermost line of the border stays the window's own, which sets windows side by side apart.
  const int border = std::max(0, std::min(view.left() - 1, kMarkerWidth));
  const QRect around = view.adjusted(-border, -border, border, border).intersected(rect());
  staleMarker->setGeometry(around);
  QRegion outline(QRect(QPoint(0, 0), around.size()));
  outline -= QRegion(view.translated(-around.topLeft()));
  staleMarker->setMask(outline.isEmpty() ? QRegion(0, 0, 1, 1) : outline);
  staleMarker->setVisible(!outline.isEmpty());
  staleMarker->raise();
}

bool CChildFrame::event(QEvent* event) {
  // The reason shows over the title bar and the border; over the picture it would hide what the
  // readout is pointing at.
  if (event->type() == QEvent::ToolTip && widget() != nullptr &&
      widget()->geometry().contains(static_cast<QHelpEvent*>(event)->pos())) {
    event->ignore();
    return true;
  }
  return QMdiSubWindow::event(event);
}

bool CChildFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
    PlaceStaleMarker();
  return QMdiSubWindow::eventFilter(watched, event);
}

void CChildFrame::closeEvent(QCloseEvent* event) {
  // The base class moves the activation on while it handles the close, so the flag is set first.
  closing = true;
  QMdiSubWindow::closeEvent(event);
  if (!event->isAccepted()) closing = false;
}

}  // namespace shell
