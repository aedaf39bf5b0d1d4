/*
 * Keeps the number only as the editor's text: typing is checked for digits alone, and the range
 * applies when a step parses, clamps and rewrites it.
 */
#include "panel/CMultiplierBox.h"

#include <QLineEdit>
#include <algorithm>

#include "panel/PanelText.h"

namespace panel {

CMultiplierBox::CMultiplierBox(QWidget* parent) : QAbstractSpinBox(parent) {
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
  setAccelerated(false);
}

void CMultiplierBox::SetText(const QString& text) { lineEdit()->setText(text); }

void CMultiplierBox::stepBy(int steps) {
  // The sum is made in 64 bits, so a large typed value cannot overflow. "20000" stepped by -1
  // gives 19999, which is clamped to 10000.
  const int64_t current = panel::ParseLeadingInt32(text());
  const int64_t next = std::clamp<int64_t>(current + steps, kMinimum, kMaximum);
  lineEdit()->setText(QString::number(next));
  lineEdit()->selectAll();
}

QValidator::State CMultiplierBox::validate(QString& input, int& /*pos*/) const {
  for (const QChar c : input)
    if (c < u'0' || c > u'9') return QValidator::Invalid;
  return QValidator::Acceptable;
}

QAbstractSpinBox::StepEnabled CMultiplierBox::stepEnabled() const {
  return StepUpEnabled | StepDownEnabled;
}

}  // namespace panel
