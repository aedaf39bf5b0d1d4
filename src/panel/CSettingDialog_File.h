#pragma once
// Page of the source tab "File": the path of the file to read, typed or dropped from a file
// manager.

#include <QWidget>

#include "model/Settings.h"

class QPlainTextEdit;

namespace panel {

class CSettingDialog_File : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMaxPathUnits = static_cast<int>(model::PathText::kCapacity);  // 1023

  explicit CSettingDialog_File(QWidget* parent = nullptr);

  void LoadSetting(const model::FileSetting& setting);
  // Page -> record: the path. The address fields are the panel's.
  void StoreSetting(model::FileSetting& setting) const;

 protected:
  // Keeps Return and Enter out of the path field: a path is one line, shown wrapped.
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Accepts drags that carry at least one local file.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  // The first local file's path (at most 1023 units) replaces the text; a drop without files
  // changes nothing.
  void dropEvent(QDropEvent* event) override;

 private:
  QPlainTextEdit* path_;
};

}  // namespace panel
