// The panel's "variable" field and the address field's completion of variable names, against a
// running demo built with debug information: the look-ups run on the panel's worker, never on
// the window's thread, and their answers arrive later.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCompleter>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "DemoProcess.h"
#include "SourceSettings.h"
#include "TempDir.h"
#include "cli/VariableDocument.h"
#include "model/Vocabulary.h"
#include "panel/CSettingDialog.h"
#include "panel/VariableCompleter.h"

using namespace panel;

// Drives the settings panel through simulated keys and clicks and checks what its fields, popup
// and messages then show. One demo process serves the whole run, while each test function and each
// data row gets a new panel from init(), so nothing typed in one leaks into the next. Where a test
// must see the panel while a look-up is still pending, it installs a Gate as the look-up watch,
// checks the waiting state, and then opens it. Results are awaited with the QTRY macros, which
// keep the event loop running so that answers can arrive.
extern char** environ;

namespace {

// A variable fixture program of the model tests, run as it was built, ended by closing its
// standard input.
class Running {
 public:
  // Returns only once the program has printed its first line or closed its output, so Ready() is
  // final after construction. If a pipe cannot be made, pid_ stays -1 and ready_ false.
  explicit Running(const std::string& program) {
    int in[2], out[2];
    // Close-on-exec keeps the original pipe ends out of the program; only the copies made on
    // descriptors 0 and 1 survive. If it inherited the write end of its own input, closing input_
    // here would never give it end of file.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    // The pid is not specified after a failed spawn, so it is put back to -1, which the destructor
    // tests before waiting.
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    // With this end still open here, fgets below would never see end of file if the program exited
    // without printing.
    close(out[1]);
    input_ = in[1];
    char line[2048] = {};
    FILE* from = fdopen(out[0], "r");
    ready_ = pid_ > 0 && from && std::fgets(line, sizeof line, from) && std::strncmp(line, "ready ", 6) == 0;
    if (from) std::fclose(from);
  }
  ~Running() {
    // The order matters: closing the pipe gives the program the end of input on which it exits,
    // and waitpid then reaps it. Waiting first would block for good.
    if (input_ >= 0) close(input_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  // A copy would close the same descriptor and wait for the same child a second time.
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;
  bool Ready() const { return ready_; }
  // Meaningful only when Ready() is true: a pid_ of -1 would come out as 4294967295.
  uint32_t Pid() const { return static_cast<uint32_t>(pid_); }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  bool ready_ = false;
};

// Holds every look-up until opened, and notes the thread each ran on.
class Gate {
 public:
  // The thread is noted before the wait, so a test can tell from Threads() that a look-up has
  // begun while it is still held.
  void Pass() {
    std::unique_lock lock(mutex_);
    threads_.push_back(std::this_thread::get_id());
    // Waiting releases the mutex, so Open() and Threads() can be called meanwhile. After 20
    // seconds the look-up goes on even if the gate was not opened, so a failed test cannot hang
    // the worker. Once open, the gate stays open and later look-ups pass at once.
    wake_.wait_for(lock, std::chrono::seconds(20), [this] { return open_; });
  }
  void Open() {
    {
      // Setting the flag under the mutex keeps a waiter from missing the wake-up between testing
      // open_ and going to sleep.
      const std::lock_guard lock(mutex_);
      open_ = true;
    }
    wake_.notify_all();
  }
  // Hands out a copy, since a worker may append to the list while the caller goes through it.
  std::vector<std::thread::id> Threads() {
    const std::lock_guard lock(mutex_);
    return threads_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool open_ = false;
  std::vector<std::thread::id> threads_;
};

}  // namespace

class VariableFieldTest : public QObject {
  Q_OBJECT

  std::unique_ptr<support::TempDir> dir_;
  std::unique_ptr<support::DemoProcess> demo_;
  std::unique_ptr<CSettingDialog> panel_;

  // A missing control or one of another type ends the run through qFatal, so callers may use the
  // result without a null check.
  template <typename T>
  T* C(const char* name) const {
    auto* w = panel_->findChild<T*>(QString::fromLatin1(name));
    if (w == nullptr) qFatal("no control %s", name);
    return w;
  }
  // Reads the completer's source model, not the popup's rows, so names can be listed here while
  // the popup is closed; tests therefore check the popup's visibility separately.
  QStringList Offered() const {
    auto* model = qobject_cast<QStringListModel*>(panel_->AddressCompleter()->Completer()->model());
    return model != nullptr ? model->stringList() : QStringList();
  }
  QAbstractItemView* Popup() const { return panel_->AddressCompleter()->Completer()->popup(); }

 private slots:
  void initTestCase() {
    dir_ = std::make_unique<support::TempDir>("panel-var");
    demo_ = std::make_unique<support::DemoProcess>(dir_->Path(), "qpanel-var-demo");
    // A failure here makes Qt Test skip the test functions, none of which would have a target to
    // read.
    QVERIFY(demo_->Started());
  }
  void cleanupTestCase() { demo_.reset(); }

  void init() {
    panel_ = std::make_unique<CSettingDialog>();
    panel_->SetVariableFiller(cli::FillSettingsFromVariable);
    panel_->LoadSettings(support::ById(demo_->Id(), 0), nullptr);
    // Starts the base empty whatever LoadSettings put there, so a test can tell that a fill leaves
    // it alone.
    C<QLineEdit>("addressBase")->clear();
    panel_->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel_.get()));
  }
  void cleanup() { panel_.reset(); }

  void pathAtTheCursor_data() {
    QTest::addColumn<QString>("text");
    // -1 stands for the end of the text.
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("typed");  // "-" for none
    QTest::newRow("var") << "var(\"demo_p" << -1 << "demo_p";
    QTest::newRow("len") << "len(\"g.fr" << -1 << "g.fr";
    QTest::newRow("sizeof") << "1 + sizeof(\"p->x" << -1 << "p->x";
    QTest::newRow("empty path") << "u32(var(\"" << -1 << "";
    QTest::newRow("second call") << "var(\"a\") + var(\"b.c" << -1 << "b.c";
    // Five characters come before the path, var(" among them, so cursor 8 leaves "dem" as typed;
    // what follows the cursor is ignored.
    QTest::newRow("inside, text after") << "var(\"demo_named\")" << 8 << "dem";
    QTest::newRow("after the string") << "var(\"a\") + 8" << -1 << "-";
    QTest::newRow("sym") << "sym(\"demo_p" << -1 << "-";
    // The function's name must match whole: ending in "var" is not enough.
    QTest::newRow("longer name") << "myvar(\"demo_p" << -1 << "-";
    QTest::newRow("no call") << "\"demo" << -1 << "-";
    QTest::newRow("before the quote") << "var(\"abc" << 3 << "-";
  }
  void pathAtTheCursor() {
    QFETCH(QString, text);
    QFETCH(int, cursor);
    QFETCH(QString, typed);
    const auto at = VariablePathAt(text, cursor < 0 ? static_cast<int>(text.size()) : cursor);
    // "-" keeps "no path here" apart from an empty path, which is a valid result just after the
    // opening quote.
    QCOMPARE(at ? at->typed : QStringLiteral("-"), typed);
  }

  // Names after a prefix, then members after '.', each chosen from the popup by keys; the names
  // come from the worker, after the keys have been handled.
  void completesNamesAndMembers() {
    Gate gate;
    panel_->SetLookUpWatch([&gate] { gate.Pass(); });
    auto* offset = C<QLineEdit>("addressOffset");
    offset->setFocus();
    QTest::keyClicks(offset, QStringLiteral("var(\"demo_p"));
    // The look-up is held, and the window goes on: nothing is offered yet.
    QTRY_VERIFY(!gate.Threads().empty());
    // Runs the event loop for a moment, so a popup opened too early would have time to show.
    QTest::qWait(50);
    QVERIFY(!Popup()->isVisible());
    QCOMPARE(offset->text(), QStringLiteral("var(\"demo_p"));
    gate.Open();
    QTRY_VERIFY_WITH_TIMEOUT(Popup()->isVisible(), 10000);
    QCOMPARE(Offered(), (QStringList{"demo_picture", "demo_picture_size"}));
    QTest::keyClick(Popup(), Qt::Key_Down);
    // The first Down reaches "demo_picture", the second "demo_picture_size". Accepting it also
    // adds the closing quote and bracket, which had not been typed.
    QTest::keyClick(Popup(), Qt::Key_Down);
    QTest::keyClick(Popup(), Qt::Key_Return);
    QCOMPARE(offset->text(), QStringLiteral("var(\"demo_picture_size\")"));

    offset->clear();
    QTest::keyClicks(offset, QStringLiteral("u32(var(\"demo_named."));
    QTRY_VERIFY_WITH_TIMEOUT(Popup()->isVisible(), 10000);
    QCOMPARE(Offered(), (QStringList{"demo_named.height", "demo_named.pixels", "demo_named.stride",
                                     "demo_named.width"}));
    // Typing on narrows the names; the chosen one replaces the path inside the call only.
    QTest::keyClicks(offset, QStringLiteral("w"));
    QTRY_COMPARE_WITH_TIMEOUT(Offered(), QStringList{"demo_named.width"}, 10000);
    QTRY_VERIFY(Popup()->isVisible());
    // Inside a call with text after it: "u32(var(\"demo_named.|\") * 2)".
    offset->setText(offset->text() + QStringLiteral("\") * 2)"));
    // Position 21 is just after the "w": 9 characters up to the quote, 10 for "demo_named", the
    // dot, and the letter. Backspace then removes the "w", and "s" takes its place. The quote and
    // bracket already there must not be doubled by the choice.
    offset->setCursorPosition(21);
    QTest::keyClick(offset, Qt::Key_Backspace);
    QTest::keyClicks(offset, QStringLiteral("s"));
    QTRY_COMPARE_WITH_TIMEOUT(Offered(), QStringList{"demo_named.stride"}, 10000);
    QTRY_VERIFY(Popup()->isVisible());
    QTest::keyClick(Popup(), Qt::Key_Down);
    QTest::keyClick(Popup(), Qt::Key_Return);
    QCOMPARE(offset->text(), QStringLiteral("u32(var(\"demo_named.stride\") * 2)"));

    // A member step on a name that has none offers nothing.
    offset->clear();
    QTest::keyClicks(offset, QStringLiteral("var(\"demo_picture_size.q"));
    // There is no event to wait for when nothing should appear, so a fixed time is given instead.
    QTest::qWait(300);
    QVERIFY(!Popup()->isVisible());

    const auto threads = gate.Threads();
    // Keeps the loop below from passing on an empty or nearly empty list.
    QVERIFY(threads.size() >= 4);
    for (const std::thread::id id : threads) QVERIFY(id != std::this_thread::get_id());
  }

  // Enter in the field fills the address and the 2D page from the struct, once the worker has
  // answered; the fields show the expressions that follow the variable.
  void fillsTheFieldsFromTheVariable() {
    Gate gate;
    panel_->SetLookUpWatch([&gate] { gate.Pass(); });
    QSignalSpy said(panel_.get(), &CSettingDialog::variableMessage);
    auto* variable = C<QLineEdit>("variable");
    // A value the fill has to replace with the pointer expression.
    C<QLineEdit>("addressOffset")->setText(QStringLiteral("12"));
    QTest::keyClicks(variable, QStringLiteral("demo_named"));
    QTest::keyClick(variable, Qt::Key_Return);
    QTRY_VERIFY(!gate.Threads().empty());
    // While the look-up is held no field has changed yet, and the fill button is disabled until
    // the answer is in.
    QCOMPARE(C<QLineEdit>("width")->text(), QString());
    QVERIFY(!C<QToolButton>("variableFill")->isEnabled());
    gate.Open();
    QTRY_COMPARE_WITH_TIMEOUT(C<QLineEdit>("width")->text(), QStringLiteral("u32(var(\"demo_named.width\"))"),
                              10000);
    QCOMPARE(C<QLineEdit>("height")->text(), QStringLiteral("u32(var(\"demo_named.height\"))"));
    QCOMPARE(C<QLineEdit>("lineStride")->text(), QStringLiteral("u32(var(\"demo_named.stride\"))"));
    // The pixels member is a pointer, so the address is the value it holds, not the place of the
    // member itself.
    QCOMPARE(C<QLineEdit>("addressOffset")->text(), QStringLiteral("ptr(var(\"demo_named.pixels\"))"));
    QCOMPARE(C<QLineEdit>("addressBase")->text(), QString());
    QCOMPARE(C<QTabBar>("dataTabs")->currentIndex(), static_cast<int>(model::DataKind::TwoD));
    QVERIFY(C<QToolButton>("variableFill")->isEnabled());
    QCOMPARE(said.size(), 1);
    QCOMPARE(said.at(0).at(0).toString(), QStringLiteral("filled from variable \"demo_named\""));
    for (const std::thread::id id : gate.Threads()) QVERIFY(id != std::this_thread::get_id());

    // What Read hands on holds them too.
    const model::SettingsPair pair = panel_->BuildSettings();
    const auto* two = dynamic_cast<const model::DataSetting2D*>(pair.data.get());
    QVERIFY(two != nullptr);
    QVERIFY(two->lineStrideEnabled);
  }

  // An array of numbers on the 2D page makes the 1D document it maps to, of its element type;
  // the pixel stride and range the 2D page held do not matter then.
  void twoDPageGivesWayToAnArray() {
    Running fixture(std::string(QUORVEL_VARFIX_DIR) + "/quorvel_varfix_c5");
    QVERIFY(fixture.Ready());
    // Points the same panel at the fixture instead of the demo; the base is cleared again because
    // loading may set it.
    panel_->LoadSettings(support::ById(fixture.Pid(), 0), nullptr);
    C<QLineEdit>("addressBase")->clear();
    // Confirms the starting page, so that the 1D tab found later proves a switch.
    QCOMPARE(C<QTabBar>("dataTabs")->currentIndex(), static_cast<int>(model::DataKind::TwoD));
    QSignalSpy said(panel_.get(), &CSettingDialog::variableMessage);
    QTest::keyClicks(C<QLineEdit>("variable"), QStringLiteral("samples"));
    QTest::keyClick(C<QLineEdit>("variable"), Qt::Key_Return);
    // The message is what ends a fill, whether it worked or was refused, so the fields are checked
    // only after it.
    QTRY_COMPARE_WITH_TIMEOUT(said.size(), 1, 10000);
    QCOMPARE(said.at(0).at(0).toString(), QStringLiteral("filled from variable \"samples\""));
    QCOMPARE(C<QTabBar>("dataTabs")->currentIndex(), static_cast<int>(model::DataKind::OneD));
    QCOMPARE(C<QLineEdit>("count")->text(), QStringLiteral("len(\"samples\")"));
    QCOMPARE(C<QLineEdit>("addressOffset")->text(), QStringLiteral("var(\"samples\")"));
    const model::SettingsPair pair = panel_->BuildSettings();
    const auto* one = dynamic_cast<const model::DataSetting1D*>(pair.data.get());
    QVERIFY(one != nullptr);
    QCOMPARE(one->elementType, static_cast<int32_t>(model::ElementType::UnsignedShort));
  }

  // The shown tab chooses what is made where the type allows it; a type that maps to nothing is
  // refused beside the field and in the message, and no field changes.
  void choosesOrRefuses_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("said");  // the message's start, or "" when it fills
    QTest::addColumn<int>("tabAfter");
    QTest::addColumn<QString>("field");  // a control filled, and its text
    QTest::addColumn<QString>("text");
    const int oneD = static_cast<int>(model::DataKind::OneD);
    const int twoD = static_cast<int>(model::DataKind::TwoD);
    const int text = static_cast<int>(model::DataKind::Text);
    // The same variable is refused on the 1D tab in the next row: only the tab differs.
    QTest::newRow("text of a number") << text << "demo::g_frame"
                                      << "" << text << "byteCount"
                                      << "sizeof(\"demo::g_frame\")";
    QTest::newRow("1D of a number")
        << oneD << "demo::g_frame"
        << "variable \"demo::g_frame\": its type \"uint32_t\" maps to no interpretation" << oneD << ""
        << "";
    QTest::newRow("2D without pixels")
        << twoD << "demo_picture_size"
        << "variable \"demo_picture_size\": its type \"NamedPictureSize\" has no "
           "member for the pixels"
        << twoD << ""
        << "";
    // The expected text stops at "not found in" because it is compared as a prefix; the rest of
    // the message is left open.
    QTest::newRow("no such variable")
        << twoD << "no_such_thing"
        << "variable \"no_such_thing\": variable \"no_such_thing\" not found in" << twoD << ""
        << "";
    QTest::newRow("no member") << text << "demo_named.depth"
                               << "variable \"demo_named.depth\": \"demo_named\" has no member \"depth\""
                               << text << ""
                               << "";
  }
  void choosesOrRefuses() {
    QFETCH(int, tab);
    QFETCH(QString, path);
    QFETCH(QString, said);
    QFETCH(int, tabAfter);
    QFETCH(QString, field);
    QFETCH(QString, text);
    auto* tabs = C<QTabBar>("dataTabs");
    // The DataKind value serves as the tab's index, and a real click takes the path a user's
    // choice would.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
    QCOMPARE(tabs->currentIndex(), tab);
    // Stands in for earlier input: a fill must overwrite it, a refusal must leave it as "12".
    C<QLineEdit>("addressOffset")->setText(QStringLiteral("12"));
    QSignalSpy spy(panel_.get(), &CSettingDialog::variableMessage);
    QTest::keyClicks(C<QLineEdit>("variable"), path);
    // Starts the fill from the button, where the tests above use Enter.
    QTest::mouseClick(C<QToolButton>("variableFill"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 1, 10000);
    const QString message = spy.at(0).at(0).toString();
    QCOMPARE(tabs->currentIndex(), tabAfter);
    if (said.isEmpty()) {
      QCOMPARE(message, QStringLiteral("filled from variable \"%1\"").arg(path));
      QCOMPARE(C<QLineEdit>(qPrintable(field))->text(), text);
      QCOMPARE(C<QLineEdit>("addressOffset")->text(), QStringLiteral("var(\"%1\")").arg(path));
      QVERIFY(!C<QLineEdit>("variable")->property("refused").toBool());
    } else {
      QVERIFY2(message.startsWith(said), qPrintable(message));
      QCOMPARE(C<QLineEdit>("variable")->toolTip(), message);
      QVERIFY(C<QLineEdit>("variable")->property("refused").toBool());
      // Any edit of the name withdraws the refusal mark, without waiting for another look-up.
      QTest::keyClick(C<QLineEdit>("variable"), Qt::Key_Backspace);
      QVERIFY(!C<QLineEdit>("variable")->property("refused").toBool());
      QCOMPARE(C<QLineEdit>("addressOffset")->text(), QStringLiteral("12"));
    }
  }
};

// Supplies main() with the application object that widgets need. The moc output is included after
// it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(VariableFieldTest)
#include "VariableFieldTest.moc"
