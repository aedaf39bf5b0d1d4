// The file, 1D, 2D and TEXT pages on their own: enabling rules, name <-> code mapping, text
// limits and file drops.

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <QUrl>

#include "PanelTestSupport.h"
#include "panel/CSettingDialog_1D.h"
#include "panel/CSettingDialog_2D.h"
#include "panel/CSettingDialog_File.h"
#include "panel/CSettingDialog_TEXT.h"

using namespace model;
using namespace panel;

using namespace paneltest;

namespace {

// Finds a child at any depth by its object name and type. A missing child ends the whole test
// program through qFatal, so callers use the pointer without a check; renaming a widget in a page
// has to be followed here.
template <typename T>
T* Child(QWidget* parent, const char* name) {
  T* child = parent->findChild<T*>(QString::fromLatin1(name));
  if (child == nullptr) qFatal("no child %s", name);
  return child;
}

// Delivers a drag and drop at the centre of widget the way a window does: to the widget under
// the cursor, or its nearest ancestor that accepts drops. Returns whether the drop was taken.
bool DropOn(QWidget* widget, QMimeData* mime) {
  QWidget* target = widget;
  // Climbs until a widget accepts drops, but not past the window: a window that does not accept
  // them ends the search and the drop counts as not taken.
  while (target != nullptr && !target->acceptDrops() && !target->isWindow())
    target = target->parentWidget();
  if (target == nullptr || !target->acceptDrops()) return false;
  // Drag and drop events carry positions relative to the widget that receives them, so the centre
  // is mapped from the widget to the ancestor found above.
  const QPoint at = widget->mapTo(target, widget->rect().center());
  QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  // A target that refuses the enter event gets no drop, as in a real drag, so a refusal here is
  // already the final answer.
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(at), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  return drop.isAccepted();
}

}  // namespace

// Each test builds its own page, so no state passes from one to the next. It drives the child
// widgets by object name and reads the outcome back through StoreSetting or MakeSetting, which
// checks the widgets and the record together.
class PanelPagesTest : public QObject {
  Q_OBJECT

 private slots:
  // An empty path column has two meanings in fileDrop: the drop must be refused, and the text
  // typed beforehand must still be there.
  void fileDrop_data() {
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<QString>("text");  // plain text carried by the drop besides the URLs
    QTest::addColumn<QString>("path");  // expected path; empty: the typed text stays
    const QString spaces = QStringLiteral("/tmp/my data/a b  c.raw");
    QTest::newRow("three files: the first counts")
        << QList<QUrl>{QUrl::fromLocalFile("/tmp/one.bin"), QUrl::fromLocalFile("/tmp/two.bin"),
                       QUrl::fromLocalFile("/tmp/three.bin")}
        << QString() << "/tmp/one.bin";
    QTest::newRow("path with spaces unchanged")
        << QList<QUrl>{QUrl::fromLocalFile(spaces)} << QString() << spaces;
    // The first URL is not a local file and is passed over, so "the first counts" means the first
    // local file, not the first entry.
    QTest::newRow("web address before a file")
        << QList<QUrl>{QUrl("https://example.org/x.bin"), QUrl::fromLocalFile("/tmp/x.bin")}
        << QString() << "/tmp/x.bin";
    // Plain text alone is refused, even when it looks like a path: the drop needs a local file
    // URL.
    QTest::newRow("no files") << QList<QUrl>{} << "/tmp/just text" << "";
    QTest::newRow("only web addresses")
        << QList<QUrl>{QUrl("https://example.org/x.bin")} << QString() << "";
    // A slash and 1100 letters make 1101 characters, so the last 78 are lost when the path is cut
    // to 1023.
    const QString longPath = QStringLiteral("/") + QString(1100, QLatin1Char('d'));
    QTest::newRow("long path cut to 1023")
        << QList<QUrl>{QUrl::fromLocalFile(longPath)} << QString() << longPath.left(1023);
  }
  void fileDrop() {
    QFETCH(QList<QUrl>, urls);
    QFETCH(QString, text);
    QFETCH(QString, path);
    CSettingDialog_File page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto* field = Child<QPlainTextEdit>(&page, "filePath");
    field->setFocus();
    // Gives the field a text of its own, to tell the outcomes apart: a drop that is taken replaces
    // it whole and is not inserted into it, and a refused one leaves it.
    QTest::keyClicks(field, QStringLiteral("typed before"));

    QMimeData mime;
    if (!urls.isEmpty()) mime.setUrls(urls);
    if (!text.isEmpty()) mime.setText(text);
    // A text edit shows its text in a viewport, the widget that lies under the cursor. DropOn
    // climbs from there if the viewport does not accept drops itself.
    const bool taken = DropOn(field->viewport(), &mime);
    QCOMPARE(taken, !path.isEmpty());
    // The system's own form of the name: backslashes on Windows.
    const QString expected = path.isEmpty() ? QStringLiteral("typed before") : QDir::toNativeSeparators(path);
    QCOMPARE(field->toPlainText(), expected);
    FileSetting setting;
    page.StoreSetting(setting);
    QCOMPARE(Q(setting.path), expected);
  }

  void filePathIsOneLineAndRoundTrips() {
    CSettingDialog_File page;
    auto* field = Child<QPlainTextEdit>(&page, "filePath");
    QTest::keyClicks(field, QStringLiteral("/tmp/a"));
    // Return must add nothing: "/tmp/a", Return and "b" give "/tmp/ab", with no line break or
    // space between.
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClicks(field, QStringLiteral("b"));
    FileSetting built;
    page.StoreSetting(built);
    QCOMPARE(Q(built.path), QStringLiteral("/tmp/ab"));
    FileSetting loaded;
    // 1023 characters are the longest text a field of 1024 gives back, so this load and store must
    // not lose the last one.
    loaded.path = Field<1024>(QString(1023, QLatin1Char('p')));
    page.LoadSetting(loaded);
    page.StoreSetting(built);
    QCOMPARE(Q(built.path), Q(loaded.path));
    // Sets the text from code, past the keyboard, to show that the limit holds on this way in too:
    // of 1500 characters 1023 reach the record.
    field->setPlainText(QString(1500, QLatin1Char('q')));
    page.StoreSetting(built);
    QCOMPARE(Q(built.path), QString(1023, QLatin1Char('q')));
  }

  void page1DViewAuto() {
    CSettingDialog_1D page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto* viewAuto = Child<QCheckBox>(&page, "viewAuto");
    auto* viewMin = Child<QLineEdit>(&page, "viewMin");
    auto* viewMax = Child<QLineEdit>(&page, "viewMax");
    auto* type = Child<QComboBox>(&page, "elementType");
    // At creation: "char" selected, box not ticked, range fields editable.
    QCOMPARE(type->currentText(), QStringLiteral("char"));
    QCOMPARE(type->count(), 10);
    QVERIFY(!viewAuto->isChecked());
    QVERIFY(viewMin->isEnabled() && viewMax->isEnabled());

    // Typed before the box is ticked, so the checks below can show that greying the fields neither
    // clears nor changes their texts.
    QTest::keyClicks(viewMin, QStringLiteral("-5"));
    QTest::keyClicks(viewMax, QStringLiteral("5"));
    QTest::mouseClick(viewAuto, Qt::LeftButton);
    QVERIFY(viewAuto->isChecked());
    QVERIFY(!viewMin->isEnabled() && !viewMax->isEnabled());
    auto built = page.MakeSetting();  // greyed texts are still handed on
    QVERIFY(built->viewAuto);
    QCOMPARE(Q(built->viewMin), QStringLiteral("-5"));
    QCOMPARE(Q(built->viewMax), QStringLiteral("5"));
    QCOMPARE(built->elementType, 0);
    QTest::mouseClick(viewAuto, Qt::LeftButton);
    QVERIFY(viewMin->isEnabled() && viewMax->isEnabled());
    QCOMPARE(viewMin->text(), QStringLiteral("-5"));

    DataSetting1D loaded;
    loaded.elementType = 4;
    loaded.viewAuto = true;
    loaded.viewMin = Expr(QStringLiteral("1"));
    loaded.viewMax = Expr(QStringLiteral("2"));
    // Loading has to bring the greying along with the tick: nobody clicks the box here, yet both
    // range fields must end up disabled.
    page.LoadSetting(loaded);
    QCOMPARE(type->currentText(), QStringLiteral("int"));  // not "unsigned int"... nor earlier
    QVERIFY(viewAuto->isChecked());
    QVERIFY(!viewMin->isEnabled() && !viewMax->isEnabled());
    QCOMPARE(viewMin->text(), QStringLiteral("1"));

    // Index 9 is the last of the ten types, so this also shows that the keyboard reaches the end
    // of the list.
    SelectByKeys(type, 9);
    QCOMPARE(page.MakeSetting()->elementType, 9);
  }

  // Minimum and maximum follow the user's choice of format: enabled for the scalar formats
  // other than "1".
  void page2DRangeEnabling_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("enabled");
    const char* names[] = {"B5G6R5", "B8G8R8", "B8G8R8A8", "F32", "F64", "1",
                           "U8",     "U16",    "U32",      "S8",  "S16", "S32"};
    // The rule leaves indices 0, 1, 2 and 5 disabled, which are the three B…G…R formats and "1".
    // The other eight are enabled. The indices follow the order of names, which must match the
    // order of the list in the page.
    for (int i = 0; i < 12; ++i)
      QTest::newRow(names[i]) << i << (i >= 3 && i != 5);
  }
  void page2DRangeEnabling() {
    QFETCH(int, index);
    QFETCH(bool, enabled);
    CSettingDialog_2D page;
    auto* format = Child<QComboBox>(&page, "colorFormat");
    auto* minimum = Child<QLineEdit>(&page, "minimum");
    auto* maximum = Child<QLineEdit>(&page, "maximum");
    // Not applied at creation: nothing selected, both fields editable.
    QCOMPARE(format->currentIndex(), -1);
    QCOMPARE(format->count(), 12);
    QVERIFY(minimum->isEnabled() && maximum->isEnabled());
    // Typed while the field is still enabled; the text must survive both format changes below,
    // whichever of them greys the field.
    QTest::keyClicks(minimum, QStringLiteral("10"));
    // Start from "1" (disabled) or "U16" (enabled) so that every row sees a change.
    SelectByKeys(format, enabled ? 5 : 7);
    // The state before the row's own choice is the opposite of the expected one. Row "F32" starts
    // from "1" with the fields off, row "B8G8R8" from "U16" with them on, so a change that is not
    // handled cannot pass.
    QCOMPARE(minimum->isEnabled(), !enabled);
    SelectByKeys(format, index);
    QCOMPARE(format->currentIndex(), index);
    QCOMPARE(minimum->isEnabled(), enabled);
    QCOMPARE(maximum->isEnabled(), enabled);
    QCOMPARE(minimum->text(), QStringLiteral("10"));
    QCOMPARE(page.MakeSetting()->colorFormat, index);
  }

  void page2DLoading() {
    CSettingDialog_2D page;
    auto* format = Child<QComboBox>(&page, "colorFormat");
    auto* minimum = Child<QLineEdit>(&page, "minimum");
    auto* lineStride = Child<QLineEdit>(&page, "lineStride");
    auto* pixelStride = Child<QLineEdit>(&page, "pixelStride");
    auto* first = Child<QRadioButton>(&page, "firstLine");
    auto* last = Child<QRadioButton>(&page, "lastLine");
    // A new page starts with the first line addressed and both strides off. The loads below have
    // to move away from this.
    QVERIFY(first->isChecked() && !last->isChecked());
    QVERIFY(!lineStride->isEnabled() && !pixelStride->isEnabled());

    DataSetting2D setting;
    setting.colorFormat = 1;
    setting.lineStrideEnabled = true;
    setting.addressedLine = 1;
    // Unlike creation, a load applies the enabling rule of the format at once: index 1 is
    // "B8G8R8", so the minimum is greyed without any choice by the user.
    page.LoadSetting(setting);
    QCOMPARE(format->currentText(), QStringLiteral("B8G8R8"));
    QVERIFY(!minimum->isEnabled());
    QVERIFY(lineStride->isEnabled() && !pixelStride->isEnabled());
    QVERIFY(last->isChecked() && !first->isChecked());

    // The same page is loaded again with the stride flags swapped and a scalar format, so the load
    // must both enable what was greyed and grey what was enabled.
    setting.colorFormat = 11;
    setting.lineStrideEnabled = false;
    setting.pixelStrideEnabled = true;
    setting.addressedLine = 5;  // neither: the radio buttons stay as they are
    page.LoadSetting(setting);
    QCOMPARE(format->currentText(), QStringLiteral("S32"));
    QVERIFY(minimum->isEnabled());
    QVERIFY(!lineStride->isEnabled() && pixelStride->isEnabled());
    QVERIFY(last->isChecked());
    // The 5 does not come back. The record is built from the radio buttons, and "last" is still
    // chosen from the first load, which gives 1.
    QCOMPARE(page.MakeSetting()->addressedLine, 1);
  }

  void page2DStrideCheckboxes() {
    CSettingDialog_2D page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto* pixelCheck = Child<QCheckBox>(&page, "pixelStrideEnabled");
    auto* pixelStride = Child<QLineEdit>(&page, "pixelStride");
    auto* lineCheck = Child<QCheckBox>(&page, "lineStrideEnabled");
    auto* lineStride = Child<QLineEdit>(&page, "lineStride");
    QTest::mouseClick(pixelCheck, Qt::LeftButton);
    QVERIFY(pixelStride->isEnabled() && !lineStride->isEnabled());
    // Of the three keys only "4" is taken; the letter and the minus sign are refused, and the
    // record below holds "4".
    QTest::keyClicks(pixelStride, QStringLiteral("4x-"));  // digits only
    QTest::mouseClick(pixelCheck, Qt::LeftButton);
    QVERIFY(!pixelStride->isEnabled());
    QTest::mouseClick(lineCheck, Qt::LeftButton);
    QVERIFY(lineStride->isEnabled());
    // Unlike the pixel stride, the line stride takes an expression, so the sign, the operator and
    // the name all have to stay.
    QTest::keyClicks(lineStride, QStringLiteral("-4*w"));
    QTest::mouseClick(Child<QRadioButton>(&page, "lastLine"), Qt::LeftButton);
    const auto built = page.MakeSetting();
    QVERIFY(!built->pixelStrideEnabled);
    QCOMPARE(Q(built->pixelStride), QStringLiteral("4"));  // handed on while greyed
    QVERIFY(built->lineStrideEnabled);
    QCOMPARE(Q(built->lineStride), QStringLiteral("-4*w"));
    QCOMPARE(built->addressedLine, 1);
  }

  void pageTEXT() {
    CSettingDialog_TEXT page;
    auto* field = Child<QLineEdit>(&page, "byteCount");
    // A new page hands on an empty text, not a default number.
    QVERIFY(page.MakeSetting()->byteCount.Empty());
    // Text set from code is cut as well: 1100 digits go in and the first 1023 remain, in the
    // record and, as the next step shows, in the field.
    field->setText(QString(1100, QLatin1Char('1')));
    QCOMPARE(Q(page.MakeSetting()->byteCount), QString(1023, QLatin1Char('1')));
    QTest::keyClicks(field, QStringLiteral("2"));  // a full field takes no more
    QCOMPARE(field->text(), QString(1023, QLatin1Char('1')));
    DataSettingTEXT loaded;
    loaded.byteCount = Expr(QStringLiteral("16*4"));
    // A load replaces the full text rather than adding to it, so the short expression fits
    // although the field had no room left.
    page.LoadSetting(loaded);
    QCOMPARE(field->text(), QStringLiteral("16*4"));
  }
};

QTEST_MAIN(PanelPagesTest)
#include "PanelPagesTest.moc"
