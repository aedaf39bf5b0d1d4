#include "panel/ExpressionField.h"

#include <QLineEdit>
#include <QString>

#include "model/Expression.h"
#include "model/TextField.h"
#include "panel/PanelText.h"

namespace panel {

QLineEdit* NewTextField(QWidget* parent, const char* name) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(QString::fromLatin1(name));
  // Longer text is refused as it is typed or pasted, so nothing is cut when it is stored.
  field->setMaxLength(static_cast<int>(model::ExpressionText::kCapacity));
  return field;
}

QLineEdit* NewExpressionField(QWidget* parent, const char* name) {
  QLineEdit* field = NewTextField(parent, name);
  QObject::connect(field, &QLineEdit::textChanged, field, [field] { ShowExpressionValidity(field); });
  return field;
}

void ShowExpressionValidity(QLineEdit* field) {
  const QString text = field->text();
  const QString reason = QString::fromStdString(model::ExpressionError(ToU16(text)));
  const bool invalid = !reason.isEmpty();
  if (field->property("invalid").toBool() != invalid || field->styleSheet().isEmpty() == invalid) {
    field->setProperty("invalid", invalid);
    field->setStyleSheet(invalid
                             ? QStringLiteral("QLineEdit { border: 1px solid #d02020; background: #ffe4e4; }")
                             : QString());
  }
  field->setToolTip(invalid ? text + QLatin1Char('\n') + reason : text);
}

}  // namespace panel
