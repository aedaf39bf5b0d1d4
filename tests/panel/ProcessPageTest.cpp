// The process page: name completion, the list of running programs, the id field and the
// radio choice.

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include "PanelTestSupport.h"
#include "panel/CAutoCombo.h"
#include "panel/CSettingDialog.h"
#include "panel/CSettingDialog_Process.h"

using namespace model;
using namespace panel;

using namespace paneltest;

namespace {

#ifdef _WIN32
const QString kDemo = QStringLiteral(QUORVEL_BINARY_DIR "/tools/demo/quorvel-demo.exe");
// A program that waits a minute: a copy of the demo, named with the suffix Windows lists.
const QString kSuffix = QStringLiteral(".exe");
// The waiting program is the demo here, which takes its time as an option, and not sleep, which
// takes a bare number.
const QStringList kWaitArguments{QStringLiteral("--seconds"), QStringLiteral("60")};
#else
const QString kDemo = QStringLiteral(QUORVEL_BINARY_DIR "/tools/demo/quorvel-demo");
// A program that waits a minute: a copy of sleep.
const QString kSuffix;
const QStringList kWaitArguments{QStringLiteral("60")};
#endif

// A running program with a known executable name, ended when the object goes.
class Program {
 public:
  // Waits up to ten seconds for the start. A constructor cannot fail a test, so the result is kept
  // for the caller to check through Started().
  Program(const QString& path, const QStringList& args) {
    process_.start(path, args);
    started_ = process_.waitForStarted(10000);
  }
  ~Program() {
    // Kills the program rather than waiting out its minute, then waits for its end so that
    // process_ is not destroyed while it still runs.
    process_.kill();
    process_.waitForFinished(10000);
  }
  bool Started() const { return started_; }

 private:
  QProcess process_;
  bool started_ = false;
};

// Gives the items' own texts. The process id is not part of them; it is added by
// CSettingDialog_Process::ShownItem when the list shows a name twice.
QStringList Items(const QComboBox* box) {
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items.append(box->itemText(i));
  return items;
}

}  // namespace

// Each test gets a page of its own: init builds it, shows it and puts the focus in the name box,
// and cleanup destroys it. The temporary folder belongs to the test object instead, so programs
// copied into it stay for the whole run.
class ProcessPageTest : public QObject {
  Q_OBJECT

  std::unique_ptr<CSettingDialog_Process> page_;
  // Points into page_, which owns the box. It is valid from init to cleanup and must be looked up
  // again for each new page.
  CAutoCombo* box_ = nullptr;
  QTemporaryDir temp_;

  // A copy of sleep under a name that no other process has.
  QString UniqueProgram(const QString& name) {
    const QString path = temp_.filePath(name);
#ifdef _WIN32
    if (!QFile::exists(path)) QFile::copy(kDemo, path);  // a Windows program that waits
#else
    // QFile::copy does not overwrite, and a copy from an earlier call may be running, so an
    // existing file is used as it is.
    if (!QFile::exists(path)) QFile::copy(QStringLiteral("/bin/sleep"), path);
#endif
    // The copy needs the owner's execute permission to be started, whatever the copying carried
    // over.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
    return path;
  }

  // Replaces the list with known names in place of the programs that happen to run. The text is
  // emptied last because a combo box can take its first item as the current one while it is
  // filled, and typing would then start from that name.
  void UseNames(const QStringList& names) {
    box_->clear();
    for (const QString& name : names) box_->AddName(name);
    box_->setEditText(QString());
  }

 private slots:
  void init() {
    page_ = std::make_unique<CSettingDialog_Process>();
    page_->show();
    QVERIFY(QTest::qWaitForWindowExposed(page_.get()));
    // Focus and shortcuts work only in the active window, and the tests type into the box and
    // press Alt+E, so the window is activated before the focus is set.
    page_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(page_.get()));
    box_ = page_->findChild<CAutoCombo*>(QStringLiteral("processName"));
    QVERIFY(box_ != nullptr);
    box_->setFocus();
  }
  void cleanup() { page_.reset(); }

  void namesAreSortedWithoutRegardToCase() {
    UseNames({QStringLiteral("beta"), QStringLiteral("Alpha"), QStringLiteral("alpha"),
              QStringLiteral("ALPHA2"), QStringLiteral("Zeta.exe"), QStringLiteral("alpha")});
    // Names that differ only in case count as equal in the order and keep the order they were
    // added in, so "Alpha" stays before both "alpha". Equal names are all kept, which the list of
    // running programs relies on.
    QCOMPARE(Items(box_), (QStringList{"Alpha", "alpha", "alpha", "ALPHA2", "beta", "Zeta.exe"}));
  }

  // Typing a prefix completes to the first item in list order and highlights the tail.
  void completion_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<int>("cursor");
    QTest::newRow("first letter") << "b"
                                  << "beta"
                                  << "eta" << 4;
    QTest::newRow("case-insensitive, item's own case") << "ZE"
                                                       << "Zeta.exe"
                                                       << "ta.exe" << 8;
    // Three names start with "al". In sorted order "alpha" comes before "ALPHA2" and "Alphabet",
    // so it wins although it was added fourth.
    QTest::newRow("first of several matches") << "al"
                                              << "alpha"
                                              << "pha" << 5;
    // "alpha" and "ALPHA2" match only up to the fifth letter. The sixth rules them out, and the
    // completion moves on to "Alphabet".
    QTest::newRow("longer than an earlier item") << "alphab"
                                                 << "Alphabet"
                                                 << "et" << 8;
    QTest::newRow("whole item") << "beta"
                                << "beta"
                                << "" << 4;
    // After "al" the box shows "alpha". The "q" overwrites the highlighted "pha", and as nothing
    // starts with "alq" no tail is added.
    QTest::newRow("no match keeps the typed text") << "alq"
                                                   << "alq"
                                                   << "" << 3;
  }
  void completion() {
    QFETCH(QString, typed);
    QFETCH(QString, text);
    QFETCH(QString, selected);
    QFETCH(int, cursor);
    UseNames({QStringLiteral("Zeta.exe"), QStringLiteral("beta"), QStringLiteral("Alphabet"),
              QStringLiteral("alpha"), QStringLiteral("ALPHA2")});
    // The keys come one at a time, and each completion highlights its tail so that the next key
    // replaces it: "a" gives "alpha" with "lpha" selected, and "l" then gives "alpha" with "pha"
    // selected.
    QTest::keyClicks(box_, typed);
    QCOMPARE(box_->currentText(), text);
    QCOMPARE(box_->lineEdit()->selectedText(), selected);
    QCOMPARE(box_->lineEdit()->cursorPosition(), cursor);
  }

  void backspaceDoesNotCompleteAgain() {
    UseNames({QStringLiteral("quorvel-demo"), QStringLiteral("bash")});
    QLineEdit* edit = box_->lineEdit();
    QTest::keyClicks(box_, QStringLiteral("qu"));
    QCOMPARE(edit->text(), QStringLiteral("quorvel-demo"));
    QCOMPARE(edit->selectedText(), QStringLiteral("orvel-demo"));
    QTest::keyClick(box_, Qt::Key_Backspace);  // removes the highlighted tail
    QCOMPARE(edit->text(), QStringLiteral("qu"));
    QVERIFY(!edit->hasSelectedText());
    // "q" is still the start of a listed name. If deleting completed again, the user could never
    // shorten the text.
    QTest::keyClick(box_, Qt::Key_Backspace);  // removes a character, no completion
    QCOMPARE(edit->text(), QStringLiteral("q"));
    QTest::keyClick(box_, Qt::Key_U);  // the next letter completes again
    QCOMPARE(edit->text(), QStringLiteral("quorvel-demo"));
    QCOMPARE(edit->selectedText(), QStringLiteral("orvel-demo"));
    // End drops the highlight and Left steps before the last letter, so Delete has exactly the "o"
    // to remove. The rest is still a prefix of the listed name and must stay as it is.
    QTest::keyClick(box_, Qt::Key_End);
    QTest::keyClick(box_, Qt::Key_Left);
    QTest::keyClick(box_, Qt::Key_Delete);  // Delete inside the text: no completion either
    QCOMPARE(edit->text(), QStringLiteral("quorvel-dem"));
  }

  // Typing inside a text that matches nothing leaves the caret where it was.
  void noMatchKeepsTheCaret() {
    UseNames({QStringLiteral("bash")});
    QTest::keyClicks(box_, QStringLiteral("xyz"));
    // Home and Right put the caret after the "x". The "k" goes in there, so the caret must be at 2
    // and not at the end of the four letters.
    QTest::keyClick(box_, Qt::Key_Home);
    QTest::keyClick(box_, Qt::Key_Right);
    QTest::keyClicks(box_, QStringLiteral("k"));
    QCOMPARE(box_->currentText(), QStringLiteral("xkyz"));
    QCOMPARE(box_->lineEdit()->cursorPosition(), 2);
    QVERIFY(!box_->lineEdit()->hasSelectedText());
  }

  // Clearing the box does not refill it with the first item.
  void clearedTextStaysEmpty() {
    UseNames({QStringLiteral("bash")});
    QTest::keyClicks(box_, QStringLiteral("b"));
    // The "b" has become "bash"; selecting all and cutting removes it whole. An empty text is a
    // prefix of every name, so a plain prefix search would bring "bash" straight back.
    QTest::keyClick(box_, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box_, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(box_->currentText(), QString());
  }

  void runningInstancesAreListedEach() {
    // Uses the demo if it has been built, otherwise a copy of sleep. The two take their time
    // differently, so the arguments are chosen along with the path.
    const bool demo = QFile::exists(kDemo);
    const QString path = demo ? kDemo : UniqueProgram(QStringLiteral("qvpanel-twice"));
    const QStringList args = demo ? QStringList{"--seconds", "60"} : QStringList{"60"};
    const QString name = QFileInfo(path).fileName();
    Program first(path, args);
    Program second(path, args);
    QVERIFY(first.Started() && second.Started());

    // A text that matches no name, so that any change to it can only come from the refresh and not
    // from completion.
    QTest::keyClicks(box_, QStringLiteral("zzq typed"));
    QTest::mouseClick(page_->findChild<QPushButton*>(QStringLiteral("refreshProcesses")), Qt::LeftButton);
    const QStringList items = Items(box_);
    const qsizetype at = items.indexOf(name);
    QVERIFY2(at >= 0, qPrintable(name + " is not listed"));
    // Keeps the next line inside the list if only one of the two programs was found.
    QVERIFY(at + 1 < items.size());
    QCOMPARE(items[at + 1], name);
    QCOMPARE(box_->currentText(), QStringLiteral("zzq typed"));
    // The list tells the two apart by their ids, in ascending order; a name of one process shows alone.
    const QModelIndex one = box_->model()->index(static_cast<int>(at), 0);
    const QModelIndex other = box_->model()->index(static_cast<int>(at + 1), 0);
    const auto firstId = one.data(CSettingDialog_Process::kProcessIdRole).toUInt();
    const auto secondId = other.data(CSettingDialog_Process::kProcessIdRole).toUInt();
    // toUInt gives 0 when an item has no id, so the first check catches a missing id, and the
    // second covers both the order and two entries for the same process.
    QVERIFY(firstId != 0 && firstId < secondId);
    QCOMPARE(CSettingDialog_Process::ShownItem(one), QStringLiteral("%1 (pid %2)").arg(name).arg(firstId));
    QCOMPARE(CSettingDialog_Process::ShownItem(other), QStringLiteral("%1 (pid %2)").arg(name).arg(secondId));
    // Choosing one puts the name alone in the box.
    box_->setCurrentIndex(static_cast<int>(at + 1));
    QCOMPARE(box_->currentText(), name);
    // Puts the unmatched text back, so that the second refresh is checked for leaving it alone
    // too.
    box_->setEditText(QStringLiteral("zzq typed"));

    // A program started after the last rebuild appears with the next "&E".
    // Named after this test's process, as another run of the suite may be at this point too.
    const QString lateName =
        QStringLiteral("qvpanel-late-%1").arg(QCoreApplication::applicationPid()) + kSuffix;
    const QString late = UniqueProgram(lateName);
    // Shows that the name is new; without this, the check after the refresh could pass on an entry
    // that was there before.
    QVERIFY(!Items(box_).contains(lateName));
    Program third(late, kWaitArguments);
    QVERIFY(third.Started());
    // Sent to the page and not to the button, so it also checks that Alt+E works while the focus
    // is in the name box.
    QTest::keyClick(page_.get(), Qt::Key_E, Qt::AltModifier);
    QTRY_VERIFY(Items(box_).contains(lateName));
    const auto lateAt = static_cast<int>(Items(box_).indexOf(lateName));
    // Only one process has this name, so it is shown without an id.
    QCOMPARE(CSettingDialog_Process::ShownItem(box_->model()->index(lateAt, 0)), lateName);
    QCOMPARE(box_->currentText(), QStringLiteral("zzq typed"));
    const QStringList sorted = Items(box_);
    // Checks the order over the whole rebuilt list, where the other running programs are not known
    // beforehand. Equal names may follow each other.
    for (qsizetype i = 1; i < sorted.size(); ++i)
      QVERIFY(QString::compare(sorted[i - 1], sorted[i], Qt::CaseInsensitive) <= 0);
  }

  void processIdField_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<uint>("id");
    QTest::newRow("empty") << ""
                           << "" << 0u;
    QTest::newRow("digits") << "1234"
                            << "1234" << 1234u;
    // Refused keys do not end the input: "a", "b" and "-" are dropped and the "3" after them is
    // still taken.
    QTest::newRow("digits only are taken") << "12ab-3"
                                           << "123" << 123u;
    QTest::newRow("largest") << "4294967295"
                             << "4294967295" << 4294967295u;
    // One past the largest 32-bit number. The field keeps the digits as typed, and the limit is
    // applied only when the record is stored, which gives 4294967295 and not a value wrapped round
    // to 0.
    QTest::newRow("one more") << "4294967296"
                              << "4294967296" << 4294967295u;
    // Leading zeros stay in the text, and a number far too long for 32 bits still ends at the
    // largest id.
    QTest::newRow("many digits") << "000099999999999999999999"
                                 << "000099999999999999999999" << 4294967295u;
  }
  void processIdField() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(uint, id);
    auto* field = page_->findChild<QLineEdit*>(QStringLiteral("processId"));
    QTest::keyClicks(field, typed);
    QCOMPARE(field->text(), shown);
    ProcessSetting setting;
    page_->StoreSetting(setting);
    QCOMPARE(setting.processId, id);
  }

  void radioChoice_data() {
    QTest::addColumn<int>("loaded");  // -1: nothing loaded
    QTest::addColumn<bool>("byName");
    QTest::addColumn<bool>("byPid");
    QTest::addColumn<int>("built");
    // With no button chosen the record gets 0, the same value as for "by name", so the record
    // alone does not tell the two apart.
    QTest::newRow("neither at start") << -1 << false << false << 0;
    QTest::newRow("by name") << 0 << true << false << 0;
    QTest::newRow("by id") << 1 << false << true << 1;
    // An unknown value chooses no button and is not kept: 7 goes in and 0 comes out.
    QTest::newRow("other value leaves both") << 7 << false << false << 0;
  }
  void radioChoice() {
    QFETCH(int, loaded);
    QFETCH(bool, byName);
    QFETCH(bool, byPid);
    QFETCH(int, built);
    // The row with -1 skips the load and checks the page as it was created.
    if (loaded >= 0) {
      ProcessSetting setting;
      setting.targetKind = loaded;
      setting.processName = Expr(QStringLiteral("bash"));
      setting.processId = 77;
      page_->LoadSetting(setting);
      // Name and id are both filled in whichever kind is loaded, so switching the choice later
      // finds the other value ready.
      QCOMPARE(box_->currentText(), QStringLiteral("bash"));
      QCOMPARE(page_->findChild<QLineEdit*>(QStringLiteral("processId"))->text(), QStringLiteral("77"));
    }
    auto* name = page_->findChild<QRadioButton*>(QStringLiteral("byName"));
    auto* pid = page_->findChild<QRadioButton*>(QStringLiteral("byPid"));
    QCOMPARE(name->isChecked(), byName);
    QCOMPARE(pid->isChecked(), byPid);
    ProcessSetting out;
    page_->StoreSetting(out);
    QCOMPARE(out.targetKind, built);
    // After a load by id, the user's click on "name:" switches the choice.
    if (loaded == 1) {
      QTest::mouseClick(name, Qt::LeftButton);
      QVERIFY(name->isChecked() && !pid->isChecked());
    }
  }

  // Keys that reach the panel anywhere decide whether the next change completes.
  void panelForwardsKeysToTheNameBox() {
    // This test needs a whole panel, as the key has to travel from a field outside the process
    // page; the page made by init plays no part.
    CSettingDialog panel;
    auto* box = panel.ProcessPage()->NameBox();
    auto* base = panel.findChild<QLineEdit*>(QStringLiteral("addressBase"));
    // The key goes to the address field, not to the name box, so the box can learn of it only
    // through the panel. Backspace and Delete turn completion off, and a letter turns it on again.
    QTest::keyClick(base, Qt::Key_Backspace);
    QVERIFY(!box->CompletionEnabled());
    QTest::keyClick(base, Qt::Key_A);
    QVERIFY(box->CompletionEnabled());
    QTest::keyClick(base, Qt::Key_Delete);
    QVERIFY(!box->CompletionEnabled());
  }
};

QTEST_MAIN(ProcessPageTest)
#include "ProcessPageTest.moc"
