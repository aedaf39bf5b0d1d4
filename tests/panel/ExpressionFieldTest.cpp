// The panel's expression fields: every one shows a typical name expression whole, its tooltip
// has the whole text (and a problem on its own line), and Ctrl+E or its button opens a larger
// editor that puts its text back or leaves the field alone.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTest>
#include <memory>

#include "panel/CSettingDialog.h"
#include "panel/ExpressionField.h"

using namespace panel;

namespace {

const char* const kFields[] = {"addressOffset", "count",      "viewMin", "viewMax", "width",
                               "height",        "lineStride", "minimum", "maximum", "byteCount"};

// The width the field gives its text: its contents less the button at its right end.
int TextRoom(QLineEdit* field) {
  QStyleOptionFrame option;
  option.initFrom(field);
  option.lineWidth = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field);
  const QRect contents = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
  const QMargins margins = field->textMargins();
  // Qt keeps room for each trailing action: its icon and a margin either side.
  return contents.width() - margins.left() - margins.right() - 16 - 2 * 4;
}

}  // namespace

class ExpressionFieldTest : public QObject {
  Q_OBJECT

  std::unique_ptr<CSettingDialog> panel;

  QLineEdit* Field(const char* name) { return panel->findChild<QLineEdit*>(QString::fromLatin1(name)); }
  void ShowPageOf(const char* name) {
    // The 1D, 2D and TEXT pages: show the one that holds the field.
    auto* tabs = panel->findChild<QTabBar*>(QStringLiteral("dataTabs"));
    for (int i = 0; i < tabs->count() && !Field(name)->isVisible(); ++i) tabs->setCurrentIndex(i);
  }

 private slots:
  void init() {
    panel = std::make_unique<CSettingDialog>();
    panel->adjustSize();
    panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
  }
  void cleanup() { panel.reset(); }

  void everyFieldShowsANameExpressionWhole() {
    const QString sample = QString::fromLatin1(kExpressionSample);
    for (const char* name : kFields) {
      QLineEdit* field = Field(name);
      QVERIFY2(field, name);
      ShowPageOf(name);
      QVERIFY2(field->isVisible(), name);
      const int needed = field->fontMetrics().horizontalAdvance(sample);
      QVERIFY2(TextRoom(field) >= needed,
               qPrintable(QStringLiteral("%1: %2 of %3 pixels").arg(name).arg(TextRoom(field)).arg(needed)));
    }
  }

  void toolTipHasTheWholeText() {
    QLineEdit* field = Field("addressOffset");
    QCOMPARE(field->toolTip(), QString());
    const QString longText = QStringLiteral("u32(sym(\"a\"))+") + QString(150, QLatin1Char('7'));
    field->setText(longText);
    QStringList lines = field->toolTip().split(QLatin1Char('\n'));
    QCOMPARE(lines.join(QString()), longText);
    for (const QString& line : lines) QVERIFY(line.size() <= 80);
    // Line breaks pasted into the text stay out of the tip's own lines.
    field->setText(QStringLiteral("1\n+\t2"));
    QCOMPARE(field->toolTip(), QStringLiteral("1 + 2"));
    // A problem of the expression: a line of its own, set through the one function.
    field->setProperty(kExpressionProblemProperty, QStringLiteral("unexpected \")\" at 3"));
    UpdateExpressionToolTip(field);
    QCOMPARE(field->toolTip(), QStringLiteral("1 + 2\nunexpected \")\" at 3"));
    // Typing sets the problem from the parser: a text that parses has none, one that does not
    // has the parser's reason on the second line.
    field->setText(QStringLiteral("2"));
    QCOMPARE(field->toolTip(), QStringLiteral("2"));
    field->setText(QStringLiteral("2+"));
    lines = field->toolTip().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], QStringLiteral("2+"));
    QVERIFY(!lines[1].isEmpty());
  }

  void largerEditorAppliesOrCancels() {
    QLineEdit* field = Field("addressOffset");
    field->setText(QStringLiteral("16"));
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClick(field, Qt::Key_E, Qt::ControlModifier);
    auto* popup = qobject_cast<ExpressionEditor*>(QApplication::activePopupWidget());
    QVERIFY(popup);
    QCOMPARE(popup->Editor()->toPlainText(), QStringLiteral("16"));
    QVERIFY(popup->width() >= field->width());
    QTest::keyClicks(popup->Editor(), QStringLiteral(" +"));
    QTest::keyClick(popup->Editor(), Qt::Key_Return);
    QTest::keyClicks(popup->Editor(), QStringLiteral("sym(\"x\")"));
    QCOMPARE(field->text(), QStringLiteral("16"));  // not before it is applied
    QTest::keyClick(popup->Editor(), Qt::Key_Return, Qt::ControlModifier);
    QTRY_COMPARE(QApplication::activePopupWidget(), nullptr);
    QCOMPARE(field->text(), QStringLiteral("16 + sym(\"x\")"));

    // The button opens it as well; Escape leaves the field as it was.
    QAction* button = field->findChild<QAction*>(QStringLiteral("addressOffsetEditor"));
    QVERIFY(button);
    button->trigger();
    popup = qobject_cast<ExpressionEditor*>(QApplication::activePopupWidget());
    QVERIFY(popup);
    QTest::keyClicks(popup->Editor(), QStringLiteral("*2"));
    QTest::keyClick(popup->Editor(), Qt::Key_Escape);
    QTRY_COMPARE(QApplication::activePopupWidget(), nullptr);
    QCOMPARE(field->text(), QStringLiteral("16 + sym(\"x\")"));
    QCOMPARE(panel->BuildSettings().source->addressOffset.View(), std::u16string_view(u"16 + sym(\"x\")"));
  }
};

QTEST_MAIN(ExpressionFieldTest)
#include "ExpressionFieldTest.moc"
