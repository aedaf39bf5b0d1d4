#pragma once
// Settles Alt+letter keys that both a menu title of the frame and a control of the setting
// panel claim ("&Edit" and "&E", "&File" and "&first line"). As in a dialog beside a menu bar:
// while the focus is in the panel the panel's control takes the key, otherwise the menu opens.
// Without this, Qt treats such keys as ambiguous and each press only moves between the two.

#include <QObject>

class QMenuBar;
class QWidget;

namespace shell {

class MnemonicRouter : public QObject {
  Q_OBJECT

 public:
  // Watches the shortcuts of the window that holds menuBar; panel is the setting panel.
  MnemonicRouter(QMenuBar* menuBar, QWidget* panel, QObject* parent);

  // Takes ambiguous mnemonic shortcut events of the watched window and hands them to the owner
  // the focus prefers; every other event passes untouched.
  bool eventFilter(QObject* receiver, QEvent* event) override;

 private:
  bool OpenMenu(const class QKeySequence& key);
  bool ActivatePanelControl(const class QKeySequence& key);

  QMenuBar* menuBar;
  QWidget* panel;
};

}  // namespace shell
