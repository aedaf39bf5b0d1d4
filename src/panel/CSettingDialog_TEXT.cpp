/*
 * Edits the byte count of a text interpretation as an unevaluated expression: LoadSetting shows
 * the record's text and MakeSetting returns a new record with the field's.
 */
#include "panel/CSettingDialog_TEXT.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "panel/ExpressionField.h"
#include "panel/PanelText.h"

namespace panel {

CSettingDialog_TEXT::CSettingDialog_TEXT(QWidget* parent) : QWidget(parent) {
  byteCount_ = NewExpressionField(this, "byteCount");
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(new QLabel(QStringLiteral("bytes :"), this), 0, 0);
  grid->addWidget(byteCount_, 0, 1);
  grid->setColumnStretch(1, 1);
  // The empty second row takes the spare height, which keeps the field at the top of the page.
  grid->setRowStretch(1, 1);
}

void CSettingDialog_TEXT::LoadSetting(const model::DataSettingTEXT& setting) {
  byteCount_->setText(panel::ToQString(setting.byteCount));
}

// Each call allocates a record, so later typing cannot change one handed out before.
std::shared_ptr<model::DataSettingTEXT> CSettingDialog_TEXT::MakeSetting() const {
  auto setting = std::make_shared<model::DataSettingTEXT>();
  panel::AssignText(setting->byteCount, byteCount_->text());
  return setting;
}

}  // namespace panel
