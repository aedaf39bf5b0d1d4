#pragma once
// The offset multiplier: a digits-only, right-aligned field with spin arrows. The arrows (and
// the Up/Down keys) step the value within 0 ... 10000 and write it as a plain integer; a typed
// value above 10000 stays as typed until the arrows are used.

#include <QAbstractSpinBox>

namespace panel {

class CMultiplierBox : public QAbstractSpinBox {
  Q_OBJECT

 public:
  static constexpr int kMinimum = 0;
  static constexpr int kMaximum = 10000;

  explicit CMultiplierBox(QWidget* parent = nullptr);

  void SetText(const QString& text);

  // Steps the value read from the text (leading digits, 0 without) by steps, keeps the result
  // within 0 ... 10000 and writes it back in decimal without separators.
  void stepBy(int steps) override;

  // Accepts exactly the texts made of decimal digits (the empty text included).
  QValidator::State validate(QString& input, int& pos) const override;

 protected:
  // Both arrows stay usable: the value may be out of the stepping range after typing.
  StepEnabled stepEnabled() const override;
};

}  // namespace panel
