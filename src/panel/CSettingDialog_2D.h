#pragma once
// Page of the interpretation tab "2D": image size, the addressed line, the colour format,
// optional pixel and line strides, and the value range of the scalar formats.

#include <QWidget>
#include <memory>

#include "model/Settings.h"

class QCheckBox;
class QComboBox;
class QLabel;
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

  // The grey range the last read took from the data: shown in the (greyed) minimum and maximum
  // fields while the range is automatic. The typed texts stay the record's and come back when
  // the range is given again.
  void ShowUsedRange(double minimum, double maximum);
  // No range from the data to show (another document, or none was taken yet).
  void ClearUsedRange();

 private:
  int32_t SelectedFormat() const;
  void ApplyRangeEnabling();
  void ApplyStrideEnabling();
  // The range mode chosen (0 given, 1 finite minimum and maximum, 2 percentiles); percentiles
  // that cannot stand fall back to 1, and the page says why.
  int32_t SelectedRangeMode() const;
  bool RangeIsAutomatic() const;
  void ShowPercentilesFault();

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
  QComboBox* rangeMode_;
  QLineEdit* lowPercent_;
  QLineEdit* highPercent_;
  QLabel* rangeFault_;
  QString typedMinimum_, typedMaximum_;  // the record's texts while the fields show a used range
  bool showingUsed_ = false;
};

}  // namespace panel
