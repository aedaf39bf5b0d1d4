#include "panel/CSettingDialog_2D.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QRegularExpressionValidator>

#include "model/ResolvedSettings.h"
#include "model/Vocabulary.h"
#include "panel/ExpressionField.h"
#include "panel/PanelText.h"

namespace panel {

namespace {

QLineEdit* NewField(QWidget* parent, const char* name) {
  return NewExpressionField(parent, name);
}

}  // namespace

CSettingDialog_2D::CSettingDialog_2D(QWidget* parent) : QWidget(parent) {
  width_ = NewField(this, "width");
  height_ = NewField(this, "height");
  firstLine_ = new QRadioButton(QStringLiteral("&first line"), this);
  firstLine_->setObjectName(QStringLiteral("firstLine"));
  lastLine_ = new QRadioButton(QStringLiteral("&last line"), this);
  lastLine_->setObjectName(QStringLiteral("lastLine"));
  auto* lineGroup = new QButtonGroup(this);
  lineGroup->addButton(firstLine_, 0);
  lineGroup->addButton(lastLine_, 1);

  format_ = new QComboBox(this);
  format_->setObjectName(QStringLiteral("colorFormat"));
  for (int32_t code = 0; code < model::kColorFormatCount; ++code)
    format_->addItem(panel::ToQString(model::ColorFormatName(code)));
  format_->setCurrentIndex(-1);  // nothing selected until the user or a load picks one

  pixelStrideEnabled_ = new QCheckBox(QStringLiteral("pixel stride:"), this);
  pixelStrideEnabled_->setObjectName(QStringLiteral("pixelStrideEnabled"));
  pixelStride_ = NewField(this, "pixelStride");
  pixelStride_->setAlignment(Qt::AlignRight);
  pixelStride_->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), pixelStride_));
  pixelStride_->setEnabled(false);
  lineStrideEnabled_ = new QCheckBox(QStringLiteral("line stride:"), this);
  lineStrideEnabled_->setObjectName(QStringLiteral("lineStrideEnabled"));
  lineStride_ = NewField(this, "lineStride");
  lineStride_->setEnabled(false);
  minimum_ = NewField(this, "minimum");
  maximum_ = NewField(this, "maximum");
  rangeMode_ = new QComboBox(this);
  rangeMode_->setObjectName(QStringLiteral("rangeMode"));
  rangeMode_->addItems(
      {QStringLiteral("given"), QStringLiteral("auto: min and max"), QStringLiteral("auto: percentiles")});
  lowPercent_ = NewTextField(this, "lowPercent");
  highPercent_ = NewTextField(this, "highPercent");
  // Short fields: the row must not widen the panel.
  const int percentWidth = fontMetrics().horizontalAdvance(QStringLiteral("99.999")) + 16;
  lowPercent_->setMaximumWidth(percentWidth);
  highPercent_->setMaximumWidth(percentWidth);
  rangeFault_ = new QLabel(this);
  rangeFault_->setObjectName(QStringLiteral("rangeFault"));
  rangeFault_->setWordWrap(true);

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  int row = 0;
  grid->addWidget(new QLabel(QStringLiteral("width:"), this), row, 0);
  grid->addWidget(width_, row++, 1);
  grid->addWidget(new QLabel(QStringLiteral("height:"), this), row, 0);
  grid->addWidget(height_, row++, 1);
  grid->addWidget(new QLabel(QStringLiteral("addressed line:"), this), row, 0);
  auto* lines = new QHBoxLayout;
  lines->addWidget(firstLine_);
  lines->addWidget(lastLine_);
  lines->addStretch(1);
  grid->addLayout(lines, row++, 1, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("color format:"), this), row, 0);
  grid->addWidget(format_, row++, 1);
  grid->addWidget(pixelStrideEnabled_, row, 0);
  grid->addWidget(pixelStride_, row++, 1);
  grid->addWidget(lineStrideEnabled_, row, 0);
  grid->addWidget(lineStride_, row++, 1);
  grid->addWidget(new QLabel(QStringLiteral("minimum:"), this), row, 0);
  grid->addWidget(minimum_, row++, 1);
  grid->addWidget(new QLabel(QStringLiteral("maximum:"), this), row, 0);
  grid->addWidget(maximum_, row++, 1);
  grid->addWidget(new QLabel(QStringLiteral("auto range:"), this), row, 0);
  grid->addWidget(rangeMode_, row++, 1);
  grid->addWidget(new QLabel(QStringLiteral("percentiles:"), this), row, 0);
  auto* percentiles = new QHBoxLayout;
  percentiles->addWidget(lowPercent_);
  percentiles->addWidget(new QLabel(QStringLiteral("to"), this));
  percentiles->addWidget(highPercent_);
  percentiles->addWidget(new QLabel(QStringLiteral("%"), this));
  percentiles->addStretch(1);
  grid->addLayout(percentiles, row++, 1);
  grid->addWidget(rangeFault_, row++, 0, 1, 3);
  grid->setColumnStretch(2, 1);
  grid->setRowStretch(row, 1);

  connect(format_, &QComboBox::activated, this, &CSettingDialog_2D::ApplyRangeEnabling);
  connect(rangeMode_, &QComboBox::activated, this, &CSettingDialog_2D::ApplyRangeEnabling);
  connect(lowPercent_, &QLineEdit::textChanged, this, &CSettingDialog_2D::ShowPercentilesFault);
  connect(highPercent_, &QLineEdit::textChanged, this, &CSettingDialog_2D::ShowPercentilesFault);
  connect(pixelStrideEnabled_, &QCheckBox::toggled, this, &CSettingDialog_2D::ApplyStrideEnabling);
  connect(lineStrideEnabled_, &QCheckBox::toggled, this, &CSettingDialog_2D::ApplyStrideEnabling);
  firstLine_->setChecked(true);
}

// Finds the format code through the shown name. No selection gives 0, and so does a name for which
// the lookup returns a negative code, so callers never see a negative value.
int32_t CSettingDialog_2D::SelectedFormat() const {
  if (format_->currentIndex() < 0) return 0;
  const int32_t code = model::ColorFormatFromName(panel::ToU16(format_->currentText()));
  return code < 0 ? 0 : code;
}

void CSettingDialog_2D::ApplyRangeEnabling() {
  const int32_t code = SelectedFormat();
  const bool range = model::IsScalarFormat(code) && code != static_cast<int32_t>(model::ColorFormat::Bit1);
  const bool automatic = rangeMode_->currentIndex() > 0;
  // While the range comes from the data the fields are greyed; typed texts come back after.
  if (!automatic && showingUsed_) ClearUsedRange();
  minimum_->setEnabled(range && !automatic);
  maximum_->setEnabled(range && !automatic);
  rangeMode_->setEnabled(range);
  lowPercent_->setEnabled(range && rangeMode_->currentIndex() == 2);
  highPercent_->setEnabled(range && rangeMode_->currentIndex() == 2);
  ShowPercentilesFault();
}

bool CSettingDialog_2D::RangeIsAutomatic() const {
  const int32_t code = SelectedFormat();
  return rangeMode_->currentIndex() > 0 && model::IsScalarFormat(code) &&
         code != static_cast<int32_t>(model::ColorFormat::Bit1);
}

int32_t CSettingDialog_2D::SelectedRangeMode() const {
  const int index = rangeMode_->currentIndex();
  if (index == 1) return model::kRangeFiniteMinMax;
  if (index != 2) return model::kRangeGiven;
  bool lowOk = false;
  bool highOk = false;
  const double low = lowPercent_->text().trimmed().toDouble(&lowOk);
  const double high = highPercent_->text().trimmed().toDouble(&highOk);
  if (!lowOk || !highOk || *model::PercentilesFault(low, high) != '\0') return model::kRangeFiniteMinMax;
  return model::kRangePercentiles;
}

void CSettingDialog_2D::ShowPercentilesFault() {
  QString why;
  if (rangeMode_->isEnabled() && rangeMode_->currentIndex() == 2) {
    bool lowOk = false;
    bool highOk = false;
    const double low = lowPercent_->text().trimmed().toDouble(&lowOk);
    const double high = highPercent_->text().trimmed().toDouble(&highOk);
    if (!lowOk || !highOk)
      why = QStringLiteral("the percentiles are two numbers from 0 to 100");
    else
      why = QString::fromLatin1(model::PercentilesFault(low, high));
    if (!why.isEmpty()) why += QStringLiteral("; the finite minimum and maximum are used instead");
  }
  rangeFault_->setText(why);
  rangeFault_->setVisible(!why.isEmpty());
}

void CSettingDialog_2D::ShowUsedRange(double minimum, double maximum) {
  if (!RangeIsAutomatic()) return;
  if (!showingUsed_) {
    typedMinimum_ = minimum_->text();
    typedMaximum_ = maximum_->text();
    showingUsed_ = true;
  }
  minimum_->setText(QString::number(minimum, 'g', QLocale::FloatingPointShortest));
  maximum_->setText(QString::number(maximum, 'g', QLocale::FloatingPointShortest));
}

void CSettingDialog_2D::ClearUsedRange() {
  if (!showingUsed_) return;
  showingUsed_ = false;
  minimum_->setText(typedMinimum_);
  maximum_->setText(typedMaximum_);
}

void CSettingDialog_2D::ApplyStrideEnabling() {
  pixelStride_->setEnabled(pixelStrideEnabled_->isChecked());
  lineStride_->setEnabled(lineStrideEnabled_->isChecked());
}

void CSettingDialog_2D::LoadSetting(const model::DataSetting2D& setting) {
  width_->setText(panel::ToQString(setting.width));
  height_->setText(panel::ToQString(setting.height));
  if (setting.addressedLine == 0) {
    firstLine_->setChecked(true);
  } else if (setting.addressedLine == 1) {
    lastLine_->setChecked(true);
  }
  panel::SelectItemBeginningWith(format_, panel::ToQString(model::ColorFormatName(setting.colorFormat)));
  pixelStrideEnabled_->setChecked(setting.pixelStrideEnabled);
  pixelStride_->setText(panel::ToQString(setting.pixelStride));
  lineStrideEnabled_->setChecked(setting.lineStrideEnabled);
  ApplyStrideEnabling();  // both fields at once, also when neither box changed
  lineStride_->setText(panel::ToQString(setting.lineStride));
  showingUsed_ = false;
  minimum_->setText(panel::ToQString(setting.minimum));
  maximum_->setText(panel::ToQString(setting.maximum));
  rangeMode_->setCurrentIndex(setting.rangeMode == model::kRangeFiniteMinMax  ? 1
                              : setting.rangeMode == model::kRangePercentiles ? 2
                                                                              : 0);
  lowPercent_->setText(QString::number(setting.lowPercent, 'g', QLocale::FloatingPointShortest));
  highPercent_->setText(QString::number(setting.highPercent, 'g', QLocale::FloatingPointShortest));
  ApplyRangeEnabling();
}

std::shared_ptr<model::DataSetting2D> CSettingDialog_2D::MakeSetting() const {
  auto setting = std::make_shared<model::DataSetting2D>();
  panel::AssignText(setting->width, width_->text());
  panel::AssignText(setting->height, height_->text());
  setting->addressedLine = firstLine_->isChecked() ? 0 : (lastLine_->isChecked() ? 1 : 0);
  setting->colorFormat = SelectedFormat();
  setting->pixelStrideEnabled = pixelStrideEnabled_->isChecked();
  panel::AssignText(setting->pixelStride, pixelStride_->text());
  setting->lineStrideEnabled = lineStrideEnabled_->isChecked();
  panel::AssignText(setting->lineStride, lineStride_->text());
  panel::AssignText(setting->minimum, showingUsed_ ? typedMinimum_ : minimum_->text());
  panel::AssignText(setting->maximum, showingUsed_ ? typedMaximum_ : maximum_->text());
  setting->rangeMode = SelectedRangeMode();
  if (setting->rangeMode == model::kRangePercentiles) {
    setting->lowPercent = lowPercent_->text().trimmed().toDouble();
    setting->highPercent = highPercent_->text().trimmed().toDouble();
  }
  return setting;
}

}  // namespace panel
