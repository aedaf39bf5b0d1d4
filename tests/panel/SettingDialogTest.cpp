// The setting panel as a whole: building and loading pairs, tabs, the address fields, Read,
// "process", auto-read and F5.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <vector>

#include "PanelTestSupport.h"
#include "panel/CMultiplierBox.h"
#include "panel/CSettingDialog.h"
#include "panel/CSettingDialog_1D.h"
#include "panel/CSettingDialog_2D.h"
#include "panel/CSettingDialog_File.h"
#include "panel/CSettingDialog_Process.h"
#include "panel/CSettingDialog_TEXT.h"

using namespace model;
using namespace panel;

using namespace paneltest;

namespace {

// Counts the F5 presses that reach one widget.
class F5Recorder : public QObject {
 public:
  // Counts F5 press events, auto-repeats included, so a test must compare it before it sends a
  // repeat of its own.
  int presses = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The type is tested first because only a key event may be cast to QKeyEvent; releases are
    // left out, so one full key click adds one.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F5) ++presses;
    // The base class returns false, which lets the event go on to the watched widget. Returning
    // true would swallow the key and change what the test observes.
    return QObject::eventFilter(watched, event);
  }
};

// Fills both the name and the id whatever targetKind says, so a round trip also shows that the
// identification not in use is kept.
std::shared_ptr<ProcessSetting> SampleProcess(int32_t targetKind) {
  auto p = std::make_shared<ProcessSetting>();
  p->addressBase = Expr(QStringLiteral("0x7ffd1234abcd"));
  p->addressOffset = Expr(QStringLiteral("16*4 + sin(0)"));
  p->offsetMultiplier = 12345;  // above the arrows' range: loaded and kept as it is
  p->targetKind = targetKind;
  p->processName = Expr(QStringLiteral("Grüße demo.bin"));
  // 4294967295 is 2^32 - 1, the largest 32-bit unsigned value; a path through a signed int would
  // turn it into -1.
  p->processId = 4294967295u;
  return p;
}

// Uses a negative offset, a multiplier of 0 and a path with a space and non-ASCII letters, values
// that a careless conversion would alter or drop.
std::shared_ptr<FileSetting> SampleFile() {
  auto f = std::make_shared<FileSetting>();
  f->addressBase = Expr(QStringLiteral("10"));
  f->addressOffset = Expr(QStringLiteral("-3"));
  f->offsetMultiplier = 0;
  f->path = Field<1024>(QStringLiteral("/tmp/a dir/ünïcode file.raw"));
  return f;
}

// The view limits are set even when viewAuto is true, so a load and build must preserve them while
// they are not in use. The 127 nines in viewMax are as long as a text can be without being cut, as
// longTextsAreCut shows with 200 characters reduced to 127.
std::shared_ptr<DataSetting1D> Sample1D(int32_t type, bool viewAuto) {
  auto d = std::make_shared<DataSetting1D>();
  d->elementType = type;
  d->count = Expr(QStringLiteral("1024"));
  d->viewAuto = viewAuto;
  d->viewMin = Expr(QStringLiteral("-1.5"));
  d->viewMax = Expr(QString(127, QLatin1Char('9')));
  return d;
}

// "pixel" and "stride" are only the enable flags. Both stride texts are filled regardless, so a
// round trip with a flag off still expects "4" and "-1024" back.
std::shared_ptr<DataSetting2D> Sample2D(int32_t format, int32_t line, bool pixel, bool stride) {
  auto d = std::make_shared<DataSetting2D>();
  d->width = Expr(QStringLiteral("256"));
  d->height = Expr(QStringLiteral("128+128"));
  d->pixelStrideEnabled = pixel;
  d->pixelStride = Expr(QStringLiteral("4"));
  d->lineStrideEnabled = stride;
  d->lineStride = Expr(QStringLiteral("-1024"));
  d->addressedLine = line;
  d->colorFormat = format;
  d->minimum = Expr(QStringLiteral("0"));
  d->maximum = Expr(QStringLiteral("65535"));
  return d;
}

std::shared_ptr<DataSettingTEXT> SampleText(const QString& count) {
  auto d = std::make_shared<DataSettingTEXT>();
  d->byteCount = Expr(count);
  return d;
}

// Searches the whole object tree below parent for an object with this type and object name. A miss
// aborts the test run through qFatal instead of returning null, which is why callers use the
// result unchecked. Renaming a control in the panel therefore breaks the tests here.
template <typename T>
T* Child(QWidget* parent, const char* name) {
  T* child = parent->findChild<T*>(QString::fromLatin1(name));
  if (child == nullptr) qFatal("no child %s", name);
  return child;
}

}  // namespace

class SettingDialogTest : public QObject {
  Q_OBJECT

  std::unique_ptr<CSettingDialog> panel_;
  std::vector<SettingsPair> reads_;
  std::vector<SettingsPair> processes_;

  // Makes the panel append each requested pair to reads_ or processes_ in order of arrival. It is
  // not part of init because some tests need a panel without handlers; a test that inspects either
  // vector must call it before making a request.
  void Install() {
    panel_->SetReadHandler([this](SourceSettingPtr s, DataSettingPtr d) {
      reads_.push_back({std::move(s), std::move(d)});
    });
    panel_->SetProcessHandler([this](SourceSettingPtr s, DataSettingPtr d) {
      processes_.push_back({std::move(s), std::move(d)});
    });
  }
  template <typename T>
  T* C(const char* name) {
    return Child<T>(panel_.get(), name);
  }

  // Clicks the centre of the tab with the mouse, so the panel's own reaction to a user's switch is
  // tested. tabRect is in the strip's coordinates, which mouseClick expects too; the index must
  // belong to an existing tab.
  void ClickTab(const char* strip, int index) {
    auto* tabs = C<QTabBar>(strip);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
  }

 private slots:
  // The order matters: the window has to be shown and exposed before it can become active, and
  // focus moves and the Alt+R mnemonic depend on an active window.
  void init() {
    reads_.clear();
    processes_.clear();
    panel_ = std::make_unique<CSettingDialog>();
    panel_->resize(360, 640);
    panel_->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel_.get()));
    panel_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(panel_.get()));
  }
  // Destroys the panel with its child objects, the auto-read timer among them, so no tick can
  // reach the next test.
  void cleanup() { panel_.reset(); }

  void initialStateAndUninstalledHandlers() {
    QCOMPARE(C<QTabBar>("sourceTabs")->currentIndex(), 0);
    QCOMPARE(C<QTabBar>("sourceTabs")->tabText(0), QStringLiteral("Process"));
    QCOMPARE(C<QTabBar>("sourceTabs")->tabText(1), QStringLiteral("File"));
    QCOMPARE(C<QTabBar>("dataTabs")->currentIndex(), 1);
    QVERIFY(panel_->ProcessPage()->isVisible());
    QVERIFY(!panel_->FilePage()->isVisible());
    QVERIFY(panel_->Page2D()->isVisible());
    QVERIFY(!panel_->Page1D()->isVisible() && !panel_->PageTEXT()->isVisible());
    QVERIFY(!C<QCheckBox>("autoCheck")->isChecked());
    QVERIFY(panel_->findChild<QTimer*>() == nullptr);  // the panel times no reads of its own
    // Nothing installed: Read, "process" and F5 do nothing and do not fail.
    QTest::mouseClick(C<QPushButton>("readButton"), Qt::LeftButton);
    QTest::mouseClick(C<QPushButton>("processButton"), Qt::LeftButton);
    QTest::keyClick(C<QLineEdit>("addressBase"), Qt::Key_F5);
  }

  // Every pair kind, loaded into the panel and built back, equals the loaded records.
  void roundTrip_data() {
    QTest::addColumn<int>("source");  // 0, 1: process with targetKind 0 / 1; 2: file
    QTest::addColumn<int>("data");    // 0..1: 1D; 2..4: 2D; 5: TEXT
    const char* sources[] = {"process by name", "process by id", "file"};
    const char* datas[] = {"1D int auto",         "1D double manual",  "2D B8G8R8 first",
                           "2D U16 last strides", "2D 1 pixel stride", "TEXT"};
    // Crosses 3 sources with 6 data kinds into 18 rows; s = 2 with d = 5, for example, gives "file
    // + TEXT".
    for (int s = 0; s < 3; ++s)
      for (int d = 0; d < 6; ++d) QTest::addRow("%s + %s", sources[s], datas[d]) << s << d;
  }
  void roundTrip() {
    QFETCH(int, source);
    QFETCH(int, data);
    Install();
    // The explicit conversion gives both branches a common pointer type. For values 0 and 1 the
    // column doubles as the targetKind handed to SampleProcess.
    SourceSettingPtr s = source == 2 ? SourceSettingPtr(SampleFile()) : SampleProcess(source);
    DataSettingPtr d;
    switch (data) {
      case 0:
        d = Sample1D(4, true);
        break;
      case 1:
        d = Sample1D(9, false);
        break;
      case 2:
        d = Sample2D(1, 0, false, false);
        break;
      case 3:
        d = Sample2D(7, 1, true, true);
        break;
      case 4:
        d = Sample2D(5, 0, true, false);
        break;
      default:
        d = SampleText(QStringLiteral("16*4"));
        break;
    }
    panel_->LoadSettings(s, d);
    QTest::mouseClick(C<QPushButton>("readButton"), Qt::LeftButton);
    // QCOMPARE leaves the test on a mismatch, so the element below is only accessed once it is
    // known to exist.
    QCOMPARE(reads_.size(), std::size_t(1));
    CompareSource(*s, *reads_[0].source);
    CompareData(*d, *reads_[0].data);
    QTest::mouseClick(C<QPushButton>("processButton"), Qt::LeftButton);
    QCOMPARE(processes_.size(), std::size_t(1));
    CompareSource(*s, *processes_[0].source);
    CompareData(*d, *processes_[0].data);
    // Both vectors still hold their records here, so different addresses really mean two objects
    // and not one address used again.
    QVERIFY(reads_[0].data != processes_[0].data);  // a fresh pair per request
  }

  // Every element type and colour format code survives a load and a build.
  void everyCodeRoundTrips() {
    // Goes through LoadSettings and BuildSettings directly, so no handler is needed. Codes 0 to 9
    // are covered for 1D and 0 to 11 for 2D; a new code needs the matching bound raised.
    for (int32_t code = 0; code < 10; ++code) {
      panel_->LoadSettings(SampleProcess(0), Sample1D(code, false));
      const auto built = panel_->BuildSettings();
      // The cast to a reference throws if the built record is of another kind, so a wrong page
      // cannot pass unnoticed.
      QCOMPARE(dynamic_cast<const DataSetting1D&>(*built.data).elementType, code);
    }
    for (int32_t code = 0; code < 12; ++code) {
      panel_->LoadSettings(SampleProcess(0), Sample2D(code, 0, false, false));
      const auto built = panel_->BuildSettings();
      QCOMPARE(dynamic_cast<const DataSetting2D&>(*built.data).colorFormat, code);
    }
  }

  // Loading fills only the pages of the pair; the others keep what they showed.
  void onlyMatchingPagesAreLoaded() {
    Install();
    const auto d1 = Sample1D(8, false);
    const auto d2 = Sample2D(3, 1, false, true);
    panel_->LoadSettings(SampleProcess(1), d1);
    panel_->LoadSettings(SampleProcess(1), d2);
    // The last load decides which tabs are current, hence File at 1 and TEXT at 2 below, while the
    // 1D and 2D pages still hold d1 and d2.
    panel_->LoadSettings(SampleFile(), SampleText(QStringLiteral("64")));
    QCOMPARE(C<QTabBar>("sourceTabs")->currentIndex(), 1);
    QCOMPARE(C<QTabBar>("dataTabs")->currentIndex(), 2);
    QVERIFY(panel_->PageTEXT()->isVisible());
    QVERIFY(!panel_->Page1D()->isVisible() && !panel_->Page2D()->isVisible());
    QVERIFY(panel_->FilePage()->isVisible() && !panel_->ProcessPage()->isVisible());

    // The way back is by tab clicks and not by another load, so the following reads can only
    // deliver what the pages kept.
    ClickTab("dataTabs", 0);
    ClickTab("sourceTabs", 0);
    QVERIFY(panel_->Page1D()->isVisible() && !panel_->PageTEXT()->isVisible());
    QTest::mouseClick(C<QPushButton>("readButton"), Qt::LeftButton);
    ClickTab("dataTabs", 1);
    QTest::mouseClick(C<QPushButton>("readButton"), Qt::LeftButton);
    QCOMPARE(reads_.size(), std::size_t(2));
    CompareData(*d1, *reads_[0].data);
    CompareData(*d2, *reads_[1].data);
    // The process page kept the name and id loaded before the file source; the address
    // fields are the file's.
    auto expected = SampleProcess(1);
    // The address fields are shared by both source kinds, so the last load wins: base "10", offset
    // "-3" and multiplier 0 replace the process values in the expected record.
    const auto file = SampleFile();
    expected->addressBase = file->addressBase;
    expected->addressOffset = file->addressOffset;
    expected->offsetMultiplier = file->offsetMultiplier;
    CompareSource(*expected, *reads_[0].source);
  }

  // A source or data record of an unknown kind (or none) leaves the pages and strips alone.
  void loadingNullRecordsChangesNothing() {
    // Null is accepted for both records; the checks that follow expect the same state as in a
    // newly made panel.
    panel_->LoadSettings(nullptr, nullptr);
    QCOMPARE(C<QTabBar>("sourceTabs")->currentIndex(), 0);
    QCOMPARE(C<QTabBar>("dataTabs")->currentIndex(), 1);
    QVERIFY(panel_->Page2D()->isVisible());
  }

  void initial2DRecord() {
    Install();
    panel_->LoadSettings(SampleProcess(0), Sample1D(2, false));  // 2D page never loaded
    ClickTab("dataTabs", 1);
    QTest::keyClick(panel_.get(), Qt::Key_R, Qt::AltModifier);  // "&Read" mnemonic
    // A mnemonic presses the button through a short timed animation, so the read arrives only
    // after the event loop has run; an immediate comparison would still find no read.
    QTRY_COMPARE(reads_.size(), std::size_t(1));
    const auto* d = dynamic_cast<const DataSetting2D*>(reads_[0].data.get());
    QVERIFY(d != nullptr);
    QCOMPARE(d->colorFormat, 0);
    QCOMPARE(d->addressedLine, 0);
    QVERIFY(!d->pixelStrideEnabled && !d->lineStrideEnabled);
    for (const ExpressionText* t :
         {&d->width, &d->height, &d->pixelStride, &d->lineStride, &d->minimum, &d->maximum})
      QVERIFY(t->Empty());
  }

  // The panel's fields hold no more than the record's capacity: what they show is handed on whole.
  void longTextsAreHeldToTheCapacity() {
    Install();
    const QString longText(1100, QLatin1Char('a'));
    const QString cut = longText.left(1023);
    for (const char* name :
         {"addressBase", "addressOffset", "width", "height", "minimum", "maximum", "lineStride"})
      C<QLineEdit>(name)->setText(longText);
    C<QComboBox>("processName")->setEditText(longText);
    QTest::mouseClick(C<QCheckBox>("pixelStrideEnabled"), Qt::LeftButton);
    C<QLineEdit>("pixelStride")->setText(QString(1023, QLatin1Char('7')));
    QTest::keyClicks(C<QLineEdit>("pixelStride"), QStringLiteral("7"));
    panel_->RequestRead();
    const auto& p = dynamic_cast<const ProcessSetting&>(*reads_.at(0).source);
    const auto& d = dynamic_cast<const DataSetting2D&>(*reads_.at(0).data);
    for (const ExpressionText* t : {&p.addressBase, &p.addressOffset, &p.processName, &d.width, &d.height,
                                    &d.minimum, &d.maximum, &d.lineStride})
      QCOMPARE(Q(*t), cut);
    QCOMPARE(Q(d.pixelStride), QString(1023, QLatin1Char('7')));
    QCOMPARE(C<QComboBox>("processName")->currentText(), cut);
  }

  // An expression field whose text does not parse is shown invalid, with the parser's reason on
  // its tooltip's second line; the text stays and is handed on as typed.
  void fieldsThatDoNotParseAreShownInvalid() {
    Install();
    for (const char* name : {"addressOffset", "width", "lineStride"}) {
      auto* field = C<QLineEdit>(name);
      field->setText(QStringLiteral("0x10*2"));
      QVERIFY(!field->property("invalid").toBool());
      QCOMPARE(field->toolTip(), QStringLiteral("0x10*2"));
      QVERIFY(field->styleSheet().isEmpty());
      field->setText(QStringLiteral("w+"));
      QVERIFY2(field->property("invalid").toBool(), name);
      QVERIFY(!field->styleSheet().isEmpty());
      QCOMPARE(field->toolTip().section(QLatin1Char('\n'), 0, 0), QStringLiteral("w+"));
      QVERIFY2(field->toolTip().section(QLatin1Char('\n'), 1).contains(QStringLiteral("Unexpected token")),
               qPrintable(field->toolTip()));
      field->setText(QStringLiteral("round(2.5)"));
      QVERIFY(!field->property("invalid").toBool());
      QVERIFY(field->styleSheet().isEmpty());
    }
    C<QLineEdit>("addressOffset")->setText(QStringLiteral("1+"));
    panel_->RequestRead();
    QCOMPARE(Q(reads_.at(0).source->addressOffset), QStringLiteral("1+"));
  }

  // "shown" is the text left in the box and "multiplier" the number in the built record. They are
  // separate columns because they can differ: an empty box builds 0.
  void multiplierField_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<int>>("keys");  // arrow keys pressed after typing
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("multiplier");
    QTest::newRow("empty gives 0") << "" << QList<int>{} << "" << 0;
    QTest::newRow("digits") << "42" << QList<int>{} << "42" << 42;
    // Unsuitable characters are dropped one by one while the digits around them stay: "4a2-"
    // becomes "42". The minus sign goes too, so a negative value cannot be typed.
    QTest::newRow("letters are not taken") << "4a2-" << QList<int>{} << "42" << 42;
    QTest::newRow("typed above the arrows' range") << "20000" << QList<int>{} << "20000" << 20000;
    // The text stays as typed while the record gets 2147483647, which is 2^31 - 1, the largest
    // signed 32-bit value.
    QTest::newRow("beyond 32 bits saturates") << "99999999999" << QList<int>{} << "99999999999" << 2147483647;
    QTest::newRow("arrow up from empty") << "" << QList<int>{Qt::Key_Up} << "1" << 1;
    QTest::newRow("arrow down stops at 0") << "1" << QList<int>{Qt::Key_Down, Qt::Key_Down} << "0" << 0;
    QTest::newRow("arrow up stops at 10000")
        << "9999" << QList<int>{Qt::Key_Up, Qt::Key_Up} << "10000" << 10000;
    // Stepping limits the result to 10000 instead of going on to 20001; typing alone is not
    // limited this way, as the 20000 row above shows.
    QTest::newRow("arrow brings a typed value into range")
        << "20000" << QList<int>{Qt::Key_Up} << "10000" << 10000;
    QTest::newRow("plain integer without separators") << "1234" << QList<int>{Qt::Key_Up} << "1235" << 1235;
  }
  void multiplierField() {
    QFETCH(QString, typed);
    QFETCH(QList<int>, keys);
    QFETCH(QString, shown);
    QFETCH(int, multiplier);
    Install();
    auto* box = C<CMultiplierBox>("multiplier");
    // Emptied first, since typed digits would otherwise be added to whatever the box already
    // shows.
    box->SetText(QString());
    box->setFocus();
    QTest::keyClicks(box, typed);
    for (int key : keys) QTest::keyClick(box, static_cast<Qt::Key>(key));
    // Losing focus is the moment when an input field may rewrite its text, for example "" into
    // "0"; moving away before the comparison would reveal that.
    C<QLineEdit>("addressBase")->setFocus();  // leaving the field keeps what it shows
    QCOMPARE(box->text(), shown);
    panel_->RequestRead();
    QCOMPARE(reads_.at(0).source->offsetMultiplier, multiplier);
  }

  // The box shows the active document's "auto" and tells when the user changes it; it reads
  // nothing itself, and loading a pair leaves it alone.
  void autoBoxTellsWithoutReading() {
    Install();
    auto* autoCheck = C<QCheckBox>("autoCheck");
    QSignalSpy toggled(panel_.get(), &CSettingDialog::autoToggled);
    QTest::mouseClick(autoCheck, Qt::LeftButton);
    QVERIFY(autoCheck->isChecked() && panel_->AutoShown());
    QCOMPARE(toggled.count(), 1);
    QCOMPARE(toggled.at(0).at(0).toBool(), true);
    panel_->LoadSettings(SampleProcess(0), SampleText(QStringLiteral("8")));
    QVERIFY(autoCheck->isChecked());
    panel_->ShowAuto(false);  // another document: shown, not told
    QVERIFY(!autoCheck->isChecked());
    QCOMPARE(toggled.count(), 1);
    autoCheck->setFocus();
    QTest::keyClick(autoCheck, Qt::Key_Space);
    QCOMPARE(toggled.count(), 2);
    QCOMPARE(toggled.at(1).at(0).toBool(), true);
    QTest::qWait(1200);
    QVERIFY(reads_.empty());
    panel_->SetAutoEnabled(false);
    QTest::mouseClick(autoCheck, Qt::LeftButton);
    QCOMPARE(toggled.count(), 2);
  }

  // F5 reads once per press wherever the focus is, and the key still reaches its widget.
  void f5_data() {
    QTest::addColumn<QString>("target");
    QTest::newRow("page field") << "count";
    QTest::newRow("2D page field") << "width";
    QTest::newRow("panel field") << "addressBase";
    QTest::newRow("name box") << "processName";
    // An empty target stands for the line edit in the separate window that the test creates.
    QTest::newRow("another window") << "";
  }
  void f5() {
    QFETCH(QString, target);
    Install();
    // Has no parent and is therefore a top-level window of its own, which shows that F5 works
    // beyond the panel's window.
    QWidget other;
    auto* otherEdit = new QLineEdit(&other);
    new QVBoxLayout(&other);
    other.layout()->addWidget(otherEdit);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    // Shows the 1D page, so the "width" row sends its key to a field on a page that is hidden at
    // that moment.
    ClickTab("dataTabs", 0);

    QWidget* widget =
        target.isEmpty() ? static_cast<QWidget*>(otherEdit) : panel_->findChild<QWidget*>(target);
    QVERIFY(widget != nullptr);
    F5Recorder recorder;
    // The recorder is a local object and goes before the panel does; Qt drops a destroyed event
    // filter by itself, so it needs no removal.
    widget->installEventFilter(&recorder);
    QTest::keyClick(widget, Qt::Key_F5);
    QCOMPARE(reads_.size(), std::size_t(1));
    // Checked together with the read count: the panel has to notice the key without consuming it,
    // and the widget must get it just once.
    QCOMPARE(recorder.presses, 1);
    QTest::keyClick(widget, Qt::Key_F5);
    QCOMPARE(reads_.size(), std::size_t(2));
    QCOMPARE(recorder.presses, 2);

    // A held key's repeats read nothing more; other keys read nothing.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier, QString(), true);
    // Sent by hand because keyClick produces only fresh presses; the last constructor argument
    // above marks this one as an auto-repeat.
    QApplication::sendEvent(widget, &repeat);
    QTest::keyClick(widget, Qt::Key_F6);
    QCOMPARE(reads_.size(), std::size_t(2));
  }

  // F5 does not read behind a modal dialog; once the dialog is gone it reads again.
  void f5BehindAModalDialogDoesNothing() {
    Install();
    QDialog dialog;
    auto* field = new QLineEdit(&dialog);
    new QVBoxLayout(&dialog);
    dialog.layout()->addWidget(field);
    bool pressed = false;
    // exec() blocks, so the key press is queued beforehand and runs inside the dialog's own event
    // loop while the dialog is modal.
    QTimer::singleShot(0, &dialog, [&] {
      QVERIFY(QTest::qWaitForWindowExposed(&dialog));
      QTest::keyClick(field, Qt::Key_F5);
      pressed = true;
      dialog.accept();
    });
    dialog.exec();
    // Without this check the count of 0 below would also hold if the key had never been sent.
    QVERIFY(pressed);
    QCOMPARE(reads_.size(), std::size_t(0));
    QTest::keyClick(C<QLineEdit>("addressBase"), Qt::Key_F5);
    QCOMPARE(reads_.size(), std::size_t(1));
  }

  // Tab goes from the source page through the address fields, Read, "auto", the
  // interpretation tabs and "process" on into the shown interpretation page, and from that
  // page's last control round to the source tabs; Shift+Tab retraces the steps.
  void tabOrderFollowsThePanel_data() {
    QTest::addColumn<int>("dataTab");
    QTest::addColumn<QString>("firstInPage");
    QTest::newRow("1D") << 0 << "elementType";
    QTest::newRow("2D") << 1 << "width";
    QTest::newRow("TEXT") << 2 << "byteCount";
  }
  void tabOrderFollowsThePanel() {
    QFETCH(int, dataTab);
    QFETCH(QString, firstInPage);
    ClickTab("dataTabs", dataTab);
    // Focuses a widget, sends it one key and returns whatever has the focus afterwards, possibly
    // null. Backtab is sent with Shift, as a keyboard delivers it.
    const auto focusAfter = [](QWidget* from, Qt::Key key) {
      from->setFocus(Qt::TabFocusReason);
      QTest::keyClick(from, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
      return QApplication::focusWidget();
    };
    QWidget* process = C<QPushButton>("processButton");
    QWidget* first = panel_->findChild<QWidget*>(firstInPage);
    QVERIFY(first != nullptr);
    QWidget* reached = focusAfter(process, Qt::Key_Tab);
    // The focus may land on an inner widget of the named control, so a descendant counts as well.
    // The step back then starts from the widget actually reached.
    QVERIFY2(
        reached == first || first->isAncestorOf(reached),
        qPrintable(
            QStringLiteral("Tab from process reached %1").arg(reached ? reached->objectName() : "nothing")));
    QCOMPARE(focusAfter(reached, Qt::Key_Backtab), process);
    QCOMPARE(focusAfter(C<QCheckBox>("autoCheck"), Qt::Key_Tab), C<QTabBar>("dataTabs"));
    QCOMPARE(focusAfter(C<QTabBar>("dataTabs"), Qt::Key_Tab), process);
    QCOMPARE(focusAfter(C<QLineEdit>("processId"), Qt::Key_Tab), C<QLineEdit>("addressBase"));

    // Round the whole panel: every stop lies in a shown control, and it comes back.
    QWidget* start = C<QTabBar>("sourceTabs");
    start->setFocus(Qt::TabFocusReason);
    bool cameBack = false;
    // The limit of 40 steps ends the loop if the focus gets caught in a cycle that never includes
    // the source tabs; cameBack then stays false and the test fails.
    for (int i = 0; i < 40 && !cameBack; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QVERIFY(QApplication::focusWidget()->isVisible());
      cameBack = QApplication::focusWidget() == start;
    }
    QVERIFY(cameBack);
  }

  // Tab clicks show the page of the clicked tab and keep every page's contents.
  void tabClicksSwitchPages() {
    Install();
    ClickTab("sourceTabs", 1);
    QVERIFY(panel_->FilePage()->isVisible() && !panel_->ProcessPage()->isVisible());
    ClickTab("dataTabs", 2);
    // Typed before switching to 1D and back, so the "256" found in the read proves that a hidden
    // page keeps its input.
    QTest::keyClicks(C<QLineEdit>("byteCount"), QStringLiteral("256"));
    ClickTab("dataTabs", 0);
    QVERIFY(panel_->Page1D()->isVisible());
    QVERIFY(!panel_->Page2D()->isVisible() && !panel_->PageTEXT()->isVisible());
    ClickTab("dataTabs", 2);
    panel_->RequestRead();
    QVERIFY(dynamic_cast<const FileSetting*>(reads_.at(0).source.get()) != nullptr);
    const auto* text = dynamic_cast<const DataSettingTEXT*>(reads_.at(0).data.get());
    QVERIFY(text != nullptr);
    QCOMPARE(Q(text->byteCount), QStringLiteral("256"));
  }

  // A handler may replace itself while it runs.
  void handlerReplacingItself() {
    int calls = 0;
    panel_->SetReadHandler([&](SourceSettingPtr, DataSettingPtr) {
      ++calls;
      // Replaces the callable while it is still executing, so the panel must keep the running one
      // alive until it returns.
      panel_->SetReadHandler({});
    });
    panel_->RequestRead();
    // Finds no handler any more and must do nothing, which leaves calls at 1.
    panel_->RequestRead();
    QCOMPARE(calls, 1);
  }
};

// Provides main() with a QApplication, which the widgets need. The moc output is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(SettingDialogTest)
#include "SettingDialogTest.moc"
