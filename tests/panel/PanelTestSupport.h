/*
 * Converts between the records' fixed-size text fields and QString, compares two records through
 * their base class, and picks list items by keyboard. Texts go in through Field and Expr and come
 * out through Q, both by way of the panel's own conversions, so a mismatch is reported as readable
 * text. The compare functions find the real type by dynamic_cast and then go through its fields.
 * QCOMPARE and QVERIFY return only from the function they stand in, so after a mismatch the
 * calling test runs on unless it checks for the failure itself.
 */
#pragma once
// Small helpers shared by the panel tests: record comparison field by field and text helpers.

#include <QComboBox>
#include <QString>
#include <QTest>
#include <memory>

#include "model/Settings.h"
#include "panel/PanelText.h"

namespace paneltest {

template <std::size_t N>
QString Q(const model::TextField<N>& field) {
  return panel::ToQString(field);
}

// The size cannot be deduced from a QString, so callers name it, as in Field<1024>(text).
template <std::size_t N>
model::TextField<N> Field(const QString& text) {
  model::TextField<N> field;
  panel::AssignText(field, text);
  return field;
}

inline model::ExpressionText Expr(const QString& text) { return Field<1024>(text); }

inline void CompareSource(const model::SourceSetting& a, const model::SourceSetting& b) {
  QCOMPARE(Q(a.addressBase), Q(b.addressBase));
  QCOMPARE(Q(a.addressOffset), Q(b.addressOffset));
  QCOMPARE(a.offsetMultiplier, b.offsetMultiplier);
  const auto* pa = dynamic_cast<const model::ProcessSetting*>(&a);
  const auto* pb = dynamic_cast<const model::ProcessSetting*>(&b);
  // Both must be process records or neither. After this check pb can be used wherever pa is not
  // null.
  QCOMPARE(pa != nullptr, pb != nullptr);
  if (pa != nullptr) {
    QCOMPARE(pa->targetKind, pb->targetKind);
    QCOMPARE(Q(pa->processName), Q(pb->processName));
    QCOMPARE(pa->processId, pb->processId);
    return;
  }
  const auto* fa = dynamic_cast<const model::FileSetting*>(&a);
  const auto* fb = dynamic_cast<const model::FileSetting*>(&b);
  QVERIFY(fa != nullptr && fb != nullptr);
  QCOMPARE(Q(fa->path), Q(fb->path));
}

inline void CompareData(const model::IDataSetting& a, const model::IDataSetting& b) {
  // The type of the first record picks the branch, and the second must have the same type.
  // Whatever is neither 1D nor 2D has to be TEXT.
  if (const auto* a1 = dynamic_cast<const model::DataSetting1D*>(&a)) {
    const auto* b1 = dynamic_cast<const model::DataSetting1D*>(&b);
    QVERIFY2(b1 != nullptr, "expected a 1D record");
    QCOMPARE(a1->elementType, b1->elementType);
    QCOMPARE(Q(a1->count), Q(b1->count));
    QCOMPARE(a1->viewAuto, b1->viewAuto);
    QCOMPARE(Q(a1->viewMin), Q(b1->viewMin));
    QCOMPARE(Q(a1->viewMax), Q(b1->viewMax));
  } else if (const auto* a2 = dynamic_cast<const model::DataSetting2D*>(&a)) {
    const auto* b2 = dynamic_cast<const model::DataSetting2D*>(&b);
    QVERIFY2(b2 != nullptr, "expected a 2D record");
    QCOMPARE(Q(a2->width), Q(b2->width));
    QCOMPARE(Q(a2->height), Q(b2->height));
    QCOMPARE(a2->pixelStrideEnabled, b2->pixelStrideEnabled);
    QCOMPARE(Q(a2->pixelStride), Q(b2->pixelStride));
    QCOMPARE(a2->lineStrideEnabled, b2->lineStrideEnabled);
    QCOMPARE(Q(a2->lineStride), Q(b2->lineStride));
    QCOMPARE(a2->addressedLine, b2->addressedLine);
    QCOMPARE(a2->colorFormat, b2->colorFormat);
    QCOMPARE(Q(a2->minimum), Q(b2->minimum));
    QCOMPARE(Q(a2->maximum), Q(b2->maximum));
  } else {
    const auto* at = dynamic_cast<const model::DataSettingTEXT*>(&a);
    const auto* bt = dynamic_cast<const model::DataSettingTEXT*>(&b);
    QVERIFY2(at != nullptr && bt != nullptr, "expected TEXT records");
    QCOMPARE(Q(at->byteCount), Q(bt->byteCount));
  }
}

// Selects item index of a non-editable list the way a user does with the keyboard.
inline void SelectByKeys(QComboBox* box, int index) {
  // Home selects the first item whatever was chosen before, so index presses of Down end on the
  // item wanted; index 0 needs none.
  QTest::keyClick(box, Qt::Key_Home);
  for (int i = 0; i < index; ++i) QTest::keyClick(box, Qt::Key_Down);
}

}  // namespace paneltest
