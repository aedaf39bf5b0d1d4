/*
 * Edits a two-dimensional interpretation setting, with LoadSetting filling the controls from a
 * record and MakeSetting reading them into a new one. Two helpers keep the enabled states right:
 * the stride fields follow their check boxes, and the minimum and maximum fields follow the
 * selected colour format. Disabled fields keep their text and it is still stored, so switching an
 * option off and on loses nothing. The constructor's connections cover user actions, while
 * LoadSetting calls both helpers itself.
 */
#include "panel/CSettingDialog_2D.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>

#include "model/Vocabulary.h"
#include "panel/PanelText.h"

namespace panel {

namespace {

// The parent owns the returned field and deletes it. The name must be Latin-1 text, and becomes
// the object name by which the field can be found.
QLineEdit* NewField(QWidget* parent, const char* name) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(QString::fromLatin1(name));
  return field;
}

}  // namespace

CSettingDialog_2D::CSettingDialog_2D(QWidget* parent) : QWidget(parent) {
  width_ = NewField(this, "width");
  height_ = NewField(this, "height");
  firstLine_ = new QRadioButton(QStringLiteral("&first line"), this);
  firstLine_->setObjectName(QStringLiteral("firstLine"));
  lastLine_ = new QRadioButton(QStringLiteral("&last line"), this);
  lastLine_->setObjectName(QStringLiteral("lastLine"));
  // The group makes the two buttons exclusive. The ids 0 and 1 equal the addressedLine values,
  // though loading and storing look at the buttons themselves.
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
  // Only digits, or nothing at all, can be entered by the user. The validator does not filter text
  // set by LoadSetting.
  pixelStride_->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), pixelStride_));
  // Both stride fields start disabled to match their unticked boxes, because toggled is not
  // emitted before a first change.
  pixelStride_->setEnabled(false);
  lineStrideEnabled_ = new QCheckBox(QStringLiteral("line stride:"), this);
  lineStrideEnabled_->setObjectName(QStringLiteral("lineStrideEnabled"));
  lineStride_ = NewField(this, "lineStride");
  lineStride_->setEnabled(false);
  minimum_ = NewField(this, "minimum");
  maximum_ = NewField(this, "maximum");

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  // A label takes the current row and the field after it advances the counter, so both share a
  // row. Eight rows are filled, 0 to 7, and the counter ends at 8.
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
  grid->setColumnStretch(2, 1);
  // Row 8 is empty and takes the spare height, which keeps the filled rows together at the top.
  grid->setRowStretch(row, 1);

  // The activated signal comes from a user's choice and not from setCurrentIndex, so code that
  // selects a format must call ApplyRangeEnabling afterwards.
  connect(format_, &QComboBox::activated, this, &CSettingDialog_2D::ApplyRangeEnabling);
  connect(pixelStrideEnabled_, &QCheckBox::toggled, this, &CSettingDialog_2D::ApplyStrideEnabling);
  connect(lineStrideEnabled_, &QCheckBox::toggled, this, &CSettingDialog_2D::ApplyStrideEnabling);
  // One line is chosen from the start, so a record made before any load has a definite addressed
  // line.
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
  // A value range applies to scalar formats except Bit1. With nothing selected, the test is made
  // for code 0.
  const bool range = model::IsScalarFormat(code) && code != static_cast<int32_t>(model::ColorFormat::Bit1);
  minimum_->setEnabled(range);
  maximum_->setEnabled(range);
}

void CSettingDialog_2D::ApplyStrideEnabling() {
  pixelStride_->setEnabled(pixelStrideEnabled_->isChecked());
  lineStride_->setEnabled(lineStrideEnabled_->isChecked());
}

void CSettingDialog_2D::LoadSetting(const model::DataSetting2D& setting) {
  width_->setText(panel::ToQString(setting.width));
  height_->setText(panel::ToQString(setting.height));
  // Only 0 and 1 change the buttons; a value such as 2 leaves the present choice standing.
  if (setting.addressedLine == 0) {
    firstLine_->setChecked(true);
  } else if (setting.addressedLine == 1) {
    lastLine_->setChecked(true);
  }
  // If no item begins with the format's name, the earlier selection stays and is what MakeSetting
  // will store.
  panel::SelectItemBeginningWith(format_, panel::ToQString(model::ColorFormatName(setting.colorFormat)));
  pixelStrideEnabled_->setChecked(setting.pixelStrideEnabled);
  pixelStride_->setText(panel::ToQString(setting.pixelStride));
  lineStrideEnabled_->setChecked(setting.lineStrideEnabled);
  ApplyStrideEnabling();  // both fields at once, also when neither box changed
  lineStride_->setText(panel::ToQString(setting.lineStride));
  minimum_->setText(panel::ToQString(setting.minimum));
  maximum_->setText(panel::ToQString(setting.maximum));
  // This has to come after the format is selected, since the helper reads the code back from the
  // combo box.
  ApplyRangeEnabling();
}

std::shared_ptr<model::DataSetting2D> CSettingDialog_2D::MakeSetting() const {
  auto setting = std::make_shared<model::DataSetting2D>();
  panel::AssignText(setting->width, width_->text());
  panel::AssignText(setting->height, height_->text());
  // The first line wins if its button is checked, otherwise a checked last line gives 1. With
  // neither checked the result is 0.
  setting->addressedLine = firstLine_->isChecked() ? 0 : (lastLine_->isChecked() ? 1 : 0);
  setting->colorFormat = SelectedFormat();
  setting->pixelStrideEnabled = pixelStrideEnabled_->isChecked();
  panel::AssignText(setting->pixelStride, pixelStride_->text());
  setting->lineStrideEnabled = lineStrideEnabled_->isChecked();
  panel::AssignText(setting->lineStride, lineStride_->text());
  panel::AssignText(setting->minimum, minimum_->text());
  panel::AssignText(setting->maximum, maximum_->text());
  return setting;
}

}  // namespace panel
