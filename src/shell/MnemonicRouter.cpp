/*
 * An event filter that looks only at ambiguous shortcut events and decides by the keyboard focus
 * whether the menu bar or the panel acts on them. If the preferred side received the event, it is
 * sent on as an unambiguous one; otherwise a search by mnemonic finds the menu or control to
 * trigger.
 */
#include "shell/MnemonicRouter.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QShortcutEvent>

namespace shell {

MnemonicRouter::MnemonicRouter(QMenuBar* menuBar_, QWidget* panel_, QObject* parent)
    : QObject(parent), menuBar(menuBar_), panel(panel_) {}

bool MnemonicRouter::eventFilter(QObject* receiver, QEvent* event) {
  if (event->type() != QEvent::Shortcut) return false;
  auto* shortcut = static_cast<QShortcutEvent*>(event);
  auto* widget = qobject_cast<QWidget*>(receiver);
  if (!shortcut->isAmbiguous() || !widget || widget->window() != menuBar->window()) return false;

  QWidget* focus = QApplication::focusWidget();
  const bool focusInPanel = focus && (focus == panel || panel->isAncestorOf(focus));
  const bool receiverInPanel = widget == panel || panel->isAncestorOf(widget);
  const bool receiverIsMenu = widget == menuBar;
  // From here on a receiver outside the panel is the menu bar, which the comparison below relies
  // on.
  if (!receiverInPanel && !receiverIsMenu) return false;

  if (receiverInPanel == focusInPanel) {
    // The preferred owner got the key: let it act as if the key were its alone.
    QShortcutEvent plain(shortcut->key(), shortcut->shortcutId(), false);
    // This may pass through the filter again; the copy is not ambiguous, so it is let through
    // instead of looping.
    QCoreApplication::sendEvent(receiver, &plain);
    return true;
  }
  // The other owner got the key: act for the preferred one instead, if it is there.
  return focusInPanel ? ActivatePanelControl(shortcut->key()) : OpenMenu(shortcut->key());
}

bool MnemonicRouter::OpenMenu(const QKeySequence& key) {
  for (QAction* action : menuBar->actions()) {
    if (action->isVisible() && action->isEnabled() && QKeySequence::mnemonic(action->text()) == key) {
      menuBar->setActiveAction(action);
      return true;
    }
  }
  return false;
}

bool MnemonicRouter::ActivatePanelControl(const QKeySequence& key) {
  for (QWidget* child : panel->findChildren<QWidget*>()) {
    // Controls on a hidden page must not take the key from a visible one with the same letter.
    if (!child->isVisible() || !child->isEnabled()) continue;
    if (auto* button = qobject_cast<QAbstractButton*>(child);
        button && QKeySequence::mnemonic(button->text()) == key) {
      // The click follows after a short delay, so the button's handlers run after this event is
      // finished.
      button->animateClick();
      return true;
    }
    if (auto* label = qobject_cast<QLabel*>(child);
        label && label->buddy() && QKeySequence::mnemonic(label->text()) == key) {
      label->buddy()->setFocus(Qt::ShortcutFocusReason);
      return true;
    }
  }
  return false;
}

}  // namespace shell
