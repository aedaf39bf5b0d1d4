#pragma once
// Page of the interpretation tab "2D": image size, the addressed line, the colour format,
// optional pixel and line strides, and the value range of the scalar formats.

#include <QWidget>
#include <memory>

#include "model/Settings.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace panel {

class CSettingDialog_2D : public QWidget {
  Q_OBJECT

 public:
  explicit CSettingDialog_2D(QWidget* parent = nullptr);

  // Record -> page: width, height, addressedLine, colorFormat, pixel stride flag with its
  // field's enabling, pixelStride, line stride flag with its enabling, lineStride, minimum,
  // maximum, and last the enabling of the range fields.
  void LoadSetting(const model::DataSetting2D& setting);
  // A new record with every field set from the page, in the same order.
  std::shared_ptr<model::DataSetting2D> MakeSetting() const;

 private:
  int32_t SelectedFormat() const;
  void ApplyRangeEnabling();
  void ApplyStrideEnabling();

  QLineEdit* width_;
  QLineEdit* height_;
  QRadioButton* firstLine_;
  QRadioButton* lastLine_;
  QComboBox* format_;
  QCheckBox* pixelStrideEnabled_;
  QLineEdit* pixelStride_;
  QCheckBox* lineStrideEnabled_;
  QLineEdit* lineStride_;
  QLineEdit* minimum_;
  QLineEdit* maximum_;
};

}  // namespace panel
