// The range choices of the 2D and 1D pages: a range from the data, the range used shown greyed
// in the minimum and maximum fields, percentiles that cannot stand refused with the reason, and
// the graph's range from the finite samples.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "PanelTestSupport.h"
#include "model/ResolvedSettings.h"
#include "panel/CSettingDialog_1D.h"
#include "panel/CSettingDialog_2D.h"

using namespace model;
using namespace panel;
using namespace paneltest;

namespace {

constexpr int32_t kB8G8R8A8 = 2, kF32 = 3, kU16 = 7;

DataSetting2D Image(int32_t format, int32_t mode, double low = 0, double high = 100) {
  DataSetting2D s;
  s.width = Expr(QStringLiteral("64"));
  s.height = Expr(QStringLiteral("32"));
  s.colorFormat = format;
  s.minimum = Expr(QStringLiteral("0"));
  s.maximum = Expr(QStringLiteral("65535"));
  s.rangeMode = mode;
  s.lowPercent = low;
  s.highPercent = high;
  return s;
}

void Choose(QComboBox* box, int index) {
  box->setCurrentIndex(index);
  emit box->activated(index);  // as a user's choice does
}

}  // namespace

class RangeChoiceTest : public QObject {
  Q_OBJECT

  template <typename T>
  static T* C(QWidget* page, const char* name) {
    T* child = page->findChild<T*>(QString::fromLatin1(name));
    if (child == nullptr) qFatal("no child %s", name);
    return child;
  }

 private slots:
  void automaticRangeGreysTheFieldsAndShowsTheRangeUsed() {
    CSettingDialog_2D page;
    page.LoadSetting(Image(kF32, kRangeFiniteMinMax));
    auto* minimum = C<QLineEdit>(&page, "minimum");
    auto* maximum = C<QLineEdit>(&page, "maximum");
    auto* mode = C<QComboBox>(&page, "rangeMode");
    QCOMPARE(mode->currentIndex(), 1);
    QVERIFY(!minimum->isEnabled() && !maximum->isEnabled());
    QVERIFY(!C<QLineEdit>(&page, "lowPercent")->isEnabled());

    page.ShowUsedRange(0.5, 3);
    QCOMPARE(minimum->text(), QStringLiteral("0.5"));
    QCOMPARE(maximum->text(), QStringLiteral("3"));
    page.ShowUsedRange(-1.25, 1e30);
    QCOMPARE(minimum->text(), QStringLiteral("-1.25"));
    QCOMPARE(maximum->text(), QStringLiteral("1e+30"));
    // The record keeps the typed texts, not the range shown.
    auto made = page.MakeSetting();
    QCOMPARE(made->rangeMode, kRangeFiniteMinMax);
    QCOMPARE(Q(made->minimum), QStringLiteral("0"));
    QCOMPARE(Q(made->maximum), QStringLiteral("65535"));

    // Back to the given range: the typed texts come back, editable.
    Choose(mode, 0);
    QVERIFY(minimum->isEnabled());
    QCOMPARE(minimum->text(), QStringLiteral("0"));
    QCOMPARE(maximum->text(), QStringLiteral("65535"));
    page.ShowUsedRange(7, 8);  // a given range shows no range from the data
    QCOMPARE(minimum->text(), QStringLiteral("0"));
    QCOMPARE(page.MakeSetting()->rangeMode, kRangeGiven);
  }

  void percentilesThatCannotStandAreRefusedWithTheReason_data() {
    QTest::addColumn<QString>("low");
    QTest::addColumn<QString>("high");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("why");
    QTest::newRow("good") << "1"
                          << "99" << kRangePercentiles << "";
    QTest::newRow("whole range") << "0"
                                 << "100" << kRangePercentiles << "";
    QTest::newRow("out of order") << "60"
                                  << "40" << kRangeFiniteMinMax << "below the high one";
    QTest::newRow("equal") << "50"
                           << "50" << kRangeFiniteMinMax << "below the high one";
    QTest::newRow("above 100") << "1"
                               << "101" << kRangeFiniteMinMax << "between 0 and 100";
    QTest::newRow("negative") << "-1"
                              << "99" << kRangeFiniteMinMax << "between 0 and 100";
    QTest::newRow("no number") << "one"
                               << "99" << kRangeFiniteMinMax << "two numbers";
  }
  void percentilesThatCannotStandAreRefusedWithTheReason() {
    QFETCH(QString, low);
    QFETCH(QString, high);
    QFETCH(int, mode);
    QFETCH(QString, why);
    CSettingDialog_2D page;
    page.LoadSetting(Image(kU16, kRangeGiven));
    Choose(C<QComboBox>(&page, "rangeMode"), 2);
    QVERIFY(C<QLineEdit>(&page, "lowPercent")->isEnabled());
    C<QLineEdit>(&page, "lowPercent")->setText(low);
    C<QLineEdit>(&page, "highPercent")->setText(high);
    auto* fault = C<QLabel>(&page, "rangeFault");
    QCOMPARE(fault->isHidden(), why.isEmpty());
    QVERIFY(fault->text().contains(why));
    const auto made = page.MakeSetting();
    QCOMPARE(made->rangeMode, mode);
    if (mode == kRangePercentiles) {
      QCOMPARE(made->lowPercent, low.toDouble());
      QCOMPARE(made->highPercent, high.toDouble());
    }
    // Loaded back, the page shows the same choice.
    CSettingDialog_2D again;
    again.LoadSetting(*made);
    QCOMPARE(again.MakeSetting()->rangeMode, mode);
  }

  void formatsWithoutARangeOfferNone() {
    CSettingDialog_2D page;
    page.LoadSetting(Image(kB8G8R8A8, kRangeFiniteMinMax));
    QVERIFY(!C<QComboBox>(&page, "rangeMode")->isEnabled());
    QVERIFY(!C<QLineEdit>(&page, "minimum")->isEnabled());
    page.ShowUsedRange(1, 2);
    QCOMPARE(C<QLineEdit>(&page, "minimum")->text(), QStringLiteral("0"));
  }

  void graphRangeFromFiniteSamples() {
    CSettingDialog_1D page;
    DataSetting1D s;
    s.count = Expr(QStringLiteral("100"));
    s.viewAutoMode = 1;
    page.LoadSetting(s);
    auto* finite = C<QCheckBox>(&page, "viewFinite");
    QVERIFY(finite->isChecked() && finite->isEnabled());
    QCOMPARE(page.MakeSetting()->viewAutoMode, 1);
    C<QCheckBox>(&page, "viewAuto")->setChecked(false);
    QVERIFY(!finite->isEnabled());
    finite->setChecked(false);
    C<QCheckBox>(&page, "viewAuto")->setChecked(true);
    QCOMPARE(page.MakeSetting()->viewAutoMode, 0);
  }
};

QTEST_MAIN(RangeChoiceTest)
#include "RangeChoiceTest.moc"
