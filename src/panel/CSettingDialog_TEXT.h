#pragma once
// Page of the interpretation tab "TEXT": the expression giving how many bytes are shown.

#include <QWidget>
#include <memory>

#include "model/Settings.h"

class QLineEdit;

namespace panel {

class CSettingDialog_TEXT : public QWidget {
  Q_OBJECT

 public:
  explicit CSettingDialog_TEXT(QWidget* parent = nullptr);

  void LoadSetting(const model::DataSettingTEXT& setting);
  std::shared_ptr<model::DataSettingTEXT> MakeSetting() const;

 private:
  QLineEdit* byteCount_;
};

}  // namespace panel
