// The GDB page: its fields to the record and back, and the stub's answer asked off the window's
// thread (the page is not held while a stub takes its time) and shown when it comes.

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "FakeGdbStub.h"
#include "model/GdbConnection.h"
#include "panel/CSettingDialog_Gdb.h"

using namespace panel;

// The stub tests wait with QTRY macros, which keep the event loop turning, so an answer worked out
// on another thread can still reach the page.
class GdbPageTest : public QObject {
  Q_OBJECT

 private slots:
  // The second record starts with its defaults, so each match shows that the value went through
  // the page's widgets and back.
  void FieldsRoundTrip() {
    CSettingDialog_Gdb page;
    model::GdbSetting in;
    in.address = u"/dev/ttyACM0";
    in.baud = 921600;
    in.runState = model::GdbSetting::kPause;
    in.symbols = u"/srv/fw.elf";
    in.sysroot = u"/srv/root";
    page.LoadSetting(in);
    model::GdbSetting out;
    page.StoreSetting(out);
    QCOMPARE(out.address, in.address);
    QCOMPARE(out.baud, in.baud);
    QCOMPARE(out.runState, in.runState);
    QCOMPARE(out.symbols, in.symbols);
    QCOMPARE(out.sysroot, in.sysroot);
    // The list is changed with no load in between, so kResume in the record shows that
    // StoreSetting reads the widget and not the setting loaded earlier.
    page.findChild<QComboBox*>(QStringLiteral("gdbRunState"))->setCurrentIndex(1);
    page.StoreSetting(out);
    QCOMPARE(out.runState, int32_t{model::GdbSetting::kResume});
  }

  void TheStubsAnswerComesWithoutHoldingThePage() {
    support::FakeStubOptions o;
    // 0x4000 is 16384, the decimal figure the answer has to show below.
    o.packetSize = 0x4000;
    o.memory = {1, 2, 3};
    o.targetXml = "<target><architecture>arm</architecture></target>";
    support::FakeGdbStub stub(o);
    CSettingDialog_Gdb page;
    page.findChild<QLineEdit*>(QStringLiteral("gdbAddress"))->setText(QString::fromStdString(stub.Address()));
    auto* ask = page.findChild<QPushButton*>(QStringLiteral("gdbAsk"));
    ask->click();
    // Back at once, still asking: the question runs elsewhere.
    QVERIFY(!ask->isEnabled());
    QVERIFY(page.AnswerText().startsWith(QStringLiteral("asking")));
    QTRY_VERIFY_WITH_TIMEOUT(ask->isEnabled(), 10000);
    const QString answer = page.AnswerText();
    QVERIFY2(answer.contains(QStringLiteral("target stopped")), qPrintable(answer));
    QVERIFY2(answer.contains(QStringLiteral("architecture arm")), qPrintable(answer));
    QVERIFY2(answer.contains(QStringLiteral("packet size 16384")), qPrintable(answer));
    // Runs while the stub is still in scope; the page and then the stub are destroyed when the
    // test returns.
    model::GdbConnection::CloseAll();
  }

  void NoStubIsSaidInPlainWords() {
    std::string gone;
    {
      // The stub lives only in this block. Its address is copied out first, and after the block
      // the stub is destroyed, so the page asks at an address where it no longer listens.
      support::FakeGdbStub stub({});
      gone = stub.Address();
    }
    CSettingDialog_Gdb page;
    page.findChild<QLineEdit*>(QStringLiteral("gdbAddress"))->setText(QString::fromStdString(gone));
    page.AskStub();
    // The answer text starts with "asking" until a result replaces it, so the wait ends on a
    // failure as well as on a success.
    QTRY_VERIFY_WITH_TIMEOUT(!page.AnswerText().startsWith(QStringLiteral("asking")), 10000);
    QCOMPARE(page.AnswerText(),
             QString::fromStdString("cannot connect to the GDB stub at " + gone + ": connection refused"));
  }
};

QTEST_MAIN(GdbPageTest)
#include "GdbPageTest.moc"
