#pragma once
// Page of the source tab "Process": how the process is named (by executable name or by id),
// the name box with its list of running executables, and the id.

#include <QModelIndex>
#include <QWidget>

#include "model/Settings.h"

class QKeyEvent;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace panel {

class CAutoCombo;

class CSettingDialog_Process : public QWidget {
  Q_OBJECT

 public:
  explicit CSettingDialog_Process(QWidget* parent = nullptr);

  // Record -> page: the radio choice (for targetKind 0 and 1 only), the name and the id.
  void LoadSetting(const model::ProcessSetting& setting);
  // Page -> record: targetKind, processName, processId. The address fields are the panel's.
  void StoreSetting(model::ProcessSetting& setting) const;

  // Rebuilds the name box's list from the running processes, keeping the typed text.
  void UpdateProcessList();

  // Sees every key press that reaches the panel; hands it to the name box's key filter.
  void KeyFilter(const QKeyEvent& event);

  CAutoCombo* NameBox() const { return nameBox_; }

  // The item role that holds a process's id, set on the items of a name that several running
  // processes share; the list shows those items as "NAME (pid ID)".
  static constexpr int kProcessIdRole = Qt::UserRole + 1;
  // An item of the name box's list as the list shows it.
  static QString ShownItem(const QModelIndex& index);

 private:
  QRadioButton* byName_;
  QRadioButton* byPid_;
  CAutoCombo* nameBox_;
  QPushButton* refresh_;
  QLineEdit* processId_;
};

}  // namespace panel
