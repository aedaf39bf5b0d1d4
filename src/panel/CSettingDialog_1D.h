#pragma once
// Page of the interpretation tab "1D": element type, count, and the graph's vertical range
// (automatic or given by two expressions).

#include <QWidget>
#include <memory>

#include "model/Settings.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace panel {

class CSettingDialog_1D : public QWidget {
  Q_OBJECT

 public:
  explicit CSettingDialog_1D(QWidget* parent = nullptr);

  // Record -> page: elementType, count, viewAuto, range enabling, viewMin, viewMax.
  void LoadSetting(const model::DataSetting1D& setting);
  // A new record from the page: elementType, count, viewAuto, viewMin, viewMax.
  std::shared_ptr<model::DataSetting1D> MakeSetting() const;

 private:
  void ApplyRangeEnabling();

  QComboBox* type_;
  QLineEdit* count_;
  QCheckBox* viewAuto_;
  QCheckBox* viewFinite_;  // the automatic range from the finite samples only
  QLineEdit* viewMin_;
  QLineEdit* viewMax_;
};

}  // namespace panel
