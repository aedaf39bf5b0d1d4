#include "shell/CChildFrame.h"

#include <QAction>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMenu>

#include "shell/Icons.h"
#include "view/CDataView.h"

namespace shell {

CChildFrame::CChildFrame(QWidget* parent) : QMdiSubWindow(parent), view(new view::CDataView) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Document"));
  setWindowIcon(DocumentIcon());
  // The view starts with its own default pair (a process source, a 1D "int" interpretation).
  setWidget(view);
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

void CChildFrame::closeEvent(QCloseEvent* event) {
  // The base class moves the activation on while it handles the close, so the flag is set first.
  closing = true;
  QMdiSubWindow::closeEvent(event);
  if (!event->isAccepted()) closing = false;
}

}  // namespace shell
