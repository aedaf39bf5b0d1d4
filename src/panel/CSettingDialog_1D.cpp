#include "panel/CSettingDialog_1D.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "model/Vocabulary.h"
#include "panel/ExpressionField.h"
#include "panel/PanelText.h"

namespace panel {

CSettingDialog_1D::CSettingDialog_1D(QWidget* parent) : QWidget(parent) {
  type_ = new QComboBox(this);
  type_->setObjectName(QStringLiteral("elementType"));
  for (int32_t code = 0; code < model::kElementTypeCount; ++code)
    type_->addItem(panel::ToQString(model::ElementTypeName(code)));
  type_->setCurrentIndex(0);
  count_ = NewExpressionField(this, "count");
  viewAuto_ = new QCheckBox(QStringLiteral("view auto :"), this);
  viewAuto_->setObjectName(QStringLiteral("viewAuto"));
  viewAuto_->setLayoutDirection(Qt::RightToLeft);  // text left of the box
  viewFinite_ = new QCheckBox(QStringLiteral("ignore NaN and infinities"), this);
  viewFinite_->setObjectName(QStringLiteral("viewFinite"));
  viewMin_ = NewExpressionField(this, "viewMin");
  viewMax_ = NewExpressionField(this, "viewMax");

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(new QLabel(QStringLiteral("type :"), this), 0, 0);
  grid->addWidget(type_, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("count :"), this), 1, 0);
  grid->addWidget(count_, 1, 1);
  grid->addWidget(viewAuto_, 2, 0, Qt::AlignLeft);
  grid->addWidget(viewFinite_, 2, 1, Qt::AlignLeft);
  grid->addWidget(new QLabel(QStringLiteral("view min :"), this), 3, 0);
  grid->addWidget(viewMin_, 3, 1);
  grid->addWidget(new QLabel(QStringLiteral("view max :"), this), 4, 0);
  grid->addWidget(viewMax_, 4, 1);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(5, 1);

  connect(viewAuto_, &QCheckBox::toggled, this, &CSettingDialog_1D::ApplyRangeEnabling);
}

void CSettingDialog_1D::ApplyRangeEnabling() {
  const bool manual = !viewAuto_->isChecked();
  viewMin_->setEnabled(manual);
  viewMax_->setEnabled(manual);
  viewFinite_->setEnabled(!manual);
}

void CSettingDialog_1D::LoadSetting(const model::DataSetting1D& setting) {
  panel::SelectItemBeginningWith(type_, panel::ToQString(model::ElementTypeName(setting.elementType)));
  count_->setText(panel::ToQString(setting.count));
  viewAuto_->setChecked(setting.viewAuto);
  viewFinite_->setChecked(setting.viewAutoMode == 1);
  ApplyRangeEnabling();
  viewMin_->setText(panel::ToQString(setting.viewMin));
  viewMax_->setText(panel::ToQString(setting.viewMax));
}

std::shared_ptr<model::DataSetting1D> CSettingDialog_1D::MakeSetting() const {
  auto setting = std::make_shared<model::DataSetting1D>();
  setting->elementType =
      type_->currentIndex() < 0 ? 0 : model::ElementTypeFromName(panel::ToU16(type_->currentText()));
  panel::AssignText(setting->count, count_->text());
  setting->viewAuto = viewAuto_->isChecked();
  setting->viewAutoMode = viewFinite_->isChecked() ? 1 : 0;
  panel::AssignText(setting->viewMin, viewMin_->text());
  panel::AssignText(setting->viewMax, viewMax_->text());
  return setting;
}

}  // namespace panel
