#pragma once
// Page of the interpretation tab "TEXT": the expression giving how many bytes are shown.

#include <QWidget>
#include <memory>

#include "model/Settings.h"

class QLineEdit;

class CSettingDialog_TEXT : public QWidget {
  Q_OBJECT

 public:
  explicit CSettingDialog_TEXT(QWidget* parent = nullptr);

  void LoadSetting(const DataSettingTEXT& setting);
  std::shared_ptr<DataSettingTEXT> MakeSetting() const;

 private:
  QLineEdit* byteCount_;
};
