// The frame with its real panel and real views, driven by real key and mouse events.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <memory>

#include "QuorvelVersion.h"
#include "panel/CSettingDialog.h"
#include "shell/AutoReadScheduler.h"
#include "shell/CChildFrame.h"
#include "shell/CMainFrame.h"
#include "shell/Commands.h"
#include "shell/StatusField.h"
#include "view/CDataView.h"
#include "view/DragMode.h"

using namespace model;
using namespace view;
using namespace panel;
using namespace shell;

namespace {

template <std::size_t N>
QString Text(const TextField<N>& text) {
  return QString::fromStdU16String(text.String());
}

QStringList MenuTitles(QMenuBar* bar) {
  QStringList titles;
  for (QAction* action : bar->actions()) titles << action->text();
  return titles;
}

QMenu* MenuNamed(QMenuBar* bar, const QString& title) {
  for (QAction* action : bar->actions())
    if (action->text() == title) return action->menu();
  return nullptr;
}

// Item texts of a menu, "-" for a separator.
QStringList ItemTexts(QMenu* menu) {
  QStringList texts;
  for (QAction* action : menu->actions())
    texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
  return texts;
}

void TypeInto(QWidget* root, const char* name, const QString& text) {
  auto* edit = root->findChild<QLineEdit*>(QString::fromLatin1(name));
  QVERIFY2(edit, name);
  edit->setFocus();
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
}

// Shows every frame that the documents' readers have under way.
void Settle(CMainFrame& frame) {
  for (QMdiSubWindow* window : frame.MdiArea()->subWindowList())
    if (auto* child = qobject_cast<CChildFrame*>(window)) QVERIFY(child->View()->WaitForFrames());
}

void ClickRead(CMainFrame& frame) {
  auto* read = frame.SettingPanel()->findChild<QPushButton*>(QStringLiteral("readButton"));
  QVERIFY(read);
  QTest::mouseClick(read, Qt::LeftButton);
  Settle(frame);
}

void ClickProcess(CMainFrame& frame) {
  auto* process = frame.SettingPanel()->findChild<QPushButton*>(QStringLiteral("processButton"));
  QVERIFY(process);
  QTest::mouseClick(process, Qt::LeftButton);
  Settle(frame);
}

void ClickTab(QWidget* root, const char* strip, int index) {
  auto* tabs = root->findChild<QTabBar*>(QString::fromLatin1(strip));
  QVERIFY2(tabs, strip);
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
  QCOMPARE(tabs->currentIndex(), index);
}

bool WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray Held(const CDataView* view) {
  const std::vector<uint8_t>& bytes = view->Bytes();
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// Types a file source and a TEXT interpretation of count bytes into the panel and reads.
void ReadFileAsText(CMainFrame& frame, const QString& path, const QString& count) {
  CSettingDialog* panel = frame.SettingPanel();
  ClickTab(panel, "sourceTabs", 1);
  auto* field = panel->findChild<QPlainTextEdit*>(QStringLiteral("filePath"));
  QVERIFY(field);
  field->setFocus();
  field->selectAll();
  QTest::keyClick(field, Qt::Key_Delete);
  QTest::keyClicks(field, path);
  ClickTab(panel, "dataTabs", 2);
  TypeInto(panel, "byteCount", count);
  ClickRead(frame);
}

// A drag with the left button across the middle of a view.
void Drag(CDataView* view, QPoint from, QPoint to) {
  QWidget* target = view->viewport();
  QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, from);
  QTest::mouseMove(target, from + (to - from) / 2);
  QTest::mouseMove(target, to);
  QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, to);
}

// The walk-through of the end-to-end test: sections of xdotool "key" and "type" lines.
QMap<QString, QStringList> ReadWalkthrough() {
  QMap<QString, QStringList> sections;
  QFile file(QStringLiteral(QUORVEL_WALKTHROUGH));
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return sections;
  QString section;
  for (const QString& raw : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
    const QString line = raw.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')))
      section = line.mid(1, line.size() - 2);
    else
      sections[section] << line;
  }
  return sections;
}

// An xdotool key name such as "ctrl+n", "shift+Tab" or "Right" as a Qt key and modifiers.
bool ParseXdoKey(const QString& word, Qt::Key& key, Qt::KeyboardModifiers& modifiers) {
  const QStringList parts = word.split(QLatin1Char('+'));
  modifiers = Qt::NoModifier;
  for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
    const QString m = parts[i].toLower();
    if (m == QLatin1String("ctrl"))
      modifiers |= Qt::ControlModifier;
    else if (m == QLatin1String("alt"))
      modifiers |= Qt::AltModifier;
    else if (m == QLatin1String("shift"))
      modifiers |= Qt::ShiftModifier;
    else
      return false;
  }
  const QString name = parts.last();
  static const QMap<QString, Qt::Key> named = {
      {"Tab", Qt::Key_Tab},       {"Right", Qt::Key_Right},   {"Left", Qt::Key_Left},
      {"Up", Qt::Key_Up},         {"Down", Qt::Key_Down},     {"space", Qt::Key_Space},
      {"Return", Qt::Key_Return}, {"Escape", Qt::Key_Escape}, {"Home", Qt::Key_Home},
      {"End", Qt::Key_End},       {"F4", Qt::Key_F4},         {"F5", Qt::Key_F5},
      {"F6", Qt::Key_F6},         {"Delete", Qt::Key_Delete}, {"BackSpace", Qt::Key_Backspace}};
  if (name.size() == 1 && name[0].isLetterOrNumber()) {
    key = static_cast<Qt::Key>(name[0].toUpper().unicode());
  } else if (named.contains(name)) {
    key = named[name];
  } else {
    return false;
  }
  // X11 turns Shift+Tab into Backtab.
  if (key == Qt::Key_Tab && (modifiers & Qt::ShiftModifier)) key = Qt::Key_Backtab;
  return true;
}

QWidget* KeyTarget(QWidget* fallback) {
  if (QWidget* popup = QApplication::activePopupWidget()) return popup;
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return QApplication::focusWidget() ? QApplication::focusWidget() : fallback;
}

// Replays one section; fails the test on words it cannot map.
void Replay(const QStringList& lines, const QMap<QString, QString>& values, QWidget* fallback) {
  for (QString line : lines) {
    for (auto it = values.begin(); it != values.end(); ++it) line.replace("${" + it.key() + "}", it.value());
    if (line.startsWith(QLatin1String("type "))) {
      QTest::keyClicks(KeyTarget(fallback), line.mid(5));
    } else if (line.startsWith(QLatin1String("key "))) {
      for (const QString& word : line.mid(4).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        Qt::Key key = Qt::Key_unknown;
        Qt::KeyboardModifiers modifiers;
        QVERIFY2(ParseXdoKey(word, key, modifiers), qPrintable(word));
        QTest::keyClick(KeyTarget(fallback), key, modifiers);
      }
    } else {
      QFAIL(qPrintable("unknown walk-through line: " + line));
    }
  }
}

}  // namespace

// The name typed into the name box. The box completes from the process list without regard to
// case (a running "Qv List 123" turns the typed "q" into "Q"), so the test empties that list
// first: the programs running beside the test, other tests' demos among them, are not its to know.
constexpr const char* kWalkthroughName = "qv-walkthrough-no-such-program";

class ShellTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<CMainFrame> frame;

  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : frame.get();
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
    Settle(*frame);
  }
  QList<QMdiSubWindow*> Documents() const { return frame->MdiArea()->subWindowList(); }

 private slots:
  void init() {
    SetCurrentDragMode(DragMode::Pan);
    frame = std::make_unique<CMainFrame>();
    frame->show();
    frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(frame.get()));
  }
  void cleanup() { frame.reset(); }

  void startState() {
    QCOMPARE(frame->windowTitle(), QStringLiteral("Quorvel"));
    QCOMPARE(frame->size(), QSize(1024, 768));
    QVERIFY(Documents().isEmpty());
    QCOMPARE(frame->ActiveView(), nullptr);

    QCOMPARE(frame->CurrentMenu(), CMainFrame::kFrameMenu);
    QCOMPARE(MenuTitles(frame->menuBar()), QStringList({"&File", "&View"}));
    QCOMPARE(ItemTexts(MenuNamed(frame->menuBar(), "&File")),
             QStringList({"&New", "&Open Session...", "-", "E&xit"}));
    QCOMPARE(ItemTexts(MenuNamed(frame->menuBar(), "&View")), QStringList({"&Toolbar", "&Status Bar"}));
    QVERIFY(frame->CommandAction(Command::Toolbar)->isChecked());
    QVERIFY(frame->CommandAction(Command::StatusBar)->isChecked());

    // The toolbar: New, pan, zoom rectangle, show changes, About; pan checked because the drag
    // mode is Pan.
    QList<int> buttons;
    for (QAction* action : frame->ToolBar()->actions())
      if (!action->isSeparator()) buttons << action->data().toInt();
    QCOMPARE(buttons, QList<int>({Command::New, Command::Pan, Command::ZoomRectangle, Command::ShowChanges,
                                  Command::About}));
    QVERIFY(frame->CommandAction(Command::Pan)->isChecked());
    QVERIFY(!frame->CommandAction(Command::ZoomRectangle)->isChecked());

    auto* ready = frame->statusBar()->findChild<QLabel*>(QStringLiteral("readyLabel"));
    QVERIFY(ready && ready->isVisible());
    QCOMPARE(ready->text(), QStringLiteral("Ready"));

    // The panel is shown in its initial state: process source, 2D interpretation.
    QVERIFY(frame->SettingPanel()->isVisible());
    QCOMPARE(frame->SettingPane()->findChild<QLabel*>(QStringLiteral("settingTitle"))->text(),
             QStringLiteral("setting"));
    const SettingsPair initial = frame->SettingPanel()->BuildSettings();
    QVERIFY(dynamic_cast<const ProcessSetting*>(initial.source.get()));
    QVERIFY(dynamic_cast<const DataSetting2D*>(initial.data.get()));

    // Alt+F opens the File menu at start, although the panel's "&first line" shares the key.
    Key(Qt::Key_F, Qt::AltModifier);
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(popup);
    QCOMPARE(popup->title(), QStringLiteral("&File"));
    popup->close();

    // Read, F5 and Ctrl+0 do nothing without a document.
    ClickRead(*frame);
    Key(Qt::Key_F5);
    Key(Qt::Key_0, Qt::ControlModifier);
    QVERIFY(Documents().isEmpty());
    QCOMPARE(frame->ActiveView(), nullptr);
    QCOMPARE(frame->CurrentMenu(), CMainFrame::kFrameMenu);
  }

  void menusFollowDocuments() {
    Key(Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(Documents().size(), 1);
    auto* first = qobject_cast<CChildFrame*>(Documents().first());
    QVERIFY(first);
    QCOMPARE(first->windowTitle(), QStringLiteral("Document"));
    QCOMPARE(frame->ActiveView(), first->View());
    QCOMPARE(frame->CurrentMenu(), CMainFrame::kDocumentMenu);
    QMenuBar* bar = frame->menuBar();
    QCOMPARE(MenuTitles(bar), QStringList({"&File", "&Edit", "&View", "&Window"}));
    QCOMPARE(ItemTexts(MenuNamed(bar, "&File")),
             QStringList({"&New", "&Close", "-", "&Open Session...", "Save &Session...", "-",
                          "Save Image &As...", "Save &Bytes As...", "-", "E&xit"}));
    QCOMPARE(ItemTexts(MenuNamed(bar, "&Edit")),
             QStringList({"&Copy", "&Paste", "Copy &Image To Clipboard", "Copy Settings As Co&mmand Line"}));
    QCOMPARE(ItemTexts(MenuNamed(bar, "&View")),
             QStringList({"Zoom In", "Zoom Out", "Zoom Reset", "-", "show &changes", "&Address Column",
                          "C&haracters Column", "-", "&Toolbar", "&Status Bar"}));
    // The two arrangements (the list of the open documents is made as the menu opens).
    QCOMPARE(ItemTexts(MenuNamed(bar, "&Window")).mid(0, 2), QStringList({"&Cascade", "&Tile"}));
    QVERIFY(!frame->CommandAction(Command::Copy)->isEnabled());
    QVERIFY(!frame->CommandAction(Command::Paste)->isEnabled());
    QVERIFY(frame->CommandAction(Command::CopyImage)->isEnabled());

    // The new document starts with the default pair, now shown by the panel.
    const SettingsPair shown = frame->SettingPanel()->BuildSettings();
    auto* process = dynamic_cast<const ProcessSetting*>(shown.source.get());
    auto* data = dynamic_cast<const DataSetting1D*>(shown.data.get());
    QVERIFY(process && data);
    QVERIFY(process->processName.Empty());
    QCOMPARE(data->elementType, 4);
    QVERIFY(data->count.Empty());

    Key(Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(Documents().size(), 2);
    QVERIFY(frame->ActiveView() != first->View());

    // Ctrl+F4 closes the active document, also with the focus in the panel; the remaining one
    // becomes active.
    Key(Qt::Key_B, Qt::AltModifier);
    QVERIFY(frame->SettingPanel()->isAncestorOf(QApplication::focusWidget()));
    Key(Qt::Key_F4, Qt::ControlModifier);
    QTRY_COMPARE(Documents().size(), 1);
    QCOMPARE(frame->ActiveView(), first->View());
    QCOMPARE(frame->CurrentMenu(), CMainFrame::kDocumentMenu);

    Key(Qt::Key_F4, Qt::ControlModifier);
    QTRY_VERIFY(Documents().isEmpty());
    QCOMPARE(frame->ActiveView(), nullptr);
    QCOMPARE(frame->CurrentMenu(), CMainFrame::kFrameMenu);
    QCOMPARE(MenuTitles(bar), QStringList({"&File", "&View"}));

    // With the last document gone, requests from the panel and zoom keys reach nothing.
    ClickRead(*frame);
    Key(Qt::Key_0, Qt::ControlModifier);
    frame->SettingPanel()->RequestProcess();
    frame->OnCommand(Command::ZoomIn);
    frame->OnCommand(Command::CopyImage);
    QVERIFY(Documents().isEmpty());
  }

  void closingTheActiveDocumentByItsCloseButtonClearsTheView() {
    CChildFrame* only = frame->OpenDocumentWindow();
    QCOMPARE(frame->ActiveView(), only->View());
    only->close();
    QTRY_VERIFY(Documents().isEmpty());
    QCOMPARE(frame->ActiveView(), nullptr);
    QCOMPARE(frame->CurrentMenu(), CMainFrame::kFrameMenu);
  }

  // The commands that act on a view are enabled exactly while a document is active, also when
  // a document window is deleted outright rather than closed.
  void viewCommandsFollowTheActiveDocument() {
    const int viewCommands[] = {Command::CopyImage, Command::ZoomIn, Command::ZoomOut, Command::ZoomReset};
    for (int id : viewCommands) QVERIFY(!frame->CommandAction(id)->isEnabled());
    CChildFrame* first = frame->OpenDocumentWindow();
    CChildFrame* second = frame->OpenDocumentWindow();
    for (int id : viewCommands) QVERIFY(frame->CommandAction(id)->isEnabled());

    delete second;
    QCOMPARE(frame->ActiveView(), first->View());
    QCOMPARE(frame->CurrentMenu(), CMainFrame::kDocumentMenu);
    for (int id : viewCommands) QVERIFY(frame->CommandAction(id)->isEnabled());

    delete first;
    QCOMPARE(frame->ActiveView(), nullptr);
    QCOMPARE(frame->CurrentMenu(), CMainFrame::kFrameMenu);
    for (int id : viewCommands) QVERIFY(!frame->CommandAction(id)->isEnabled());
    QVERIFY(!frame->CommandAction(Command::Copy)->isEnabled());
    QVERIFY(frame->CommandAction(Command::New)->isEnabled());
  }

  // "show changes" belongs to each document: the command's check and the status bar's words
  // follow the active one, and the command sets only the active one's.
  void showChangesBelongsToTheDocument() {
    QAction* command = frame->CommandAction(Command::ShowChanges);
    QVERIFY(command && command->isCheckable());
    QVERIFY(!command->isEnabled());
    CChildFrame* first = frame->OpenDocumentWindow();
    CChildFrame* second = frame->OpenDocumentWindow();
    QVERIFY(command->isEnabled());
    QVERIFY(!command->isChecked());
    command->trigger();
    QVERIFY(second->View()->ShowsChanges());
    QVERIFY(!first->View()->ShowsChanges());
    QVERIFY(command->isChecked());
    frame->MdiArea()->setActiveSubWindow(first);
    QCOMPARE(frame->ActiveView(), first->View());
    QVERIFY(!command->isChecked());
    QCOMPARE(frame->ChangesField()->FullText(), QString());
    frame->MdiArea()->setActiveSubWindow(second);
    QVERIFY(command->isChecked());
    command->trigger();
    QVERIFY(!second->View()->ShowsChanges());
    QVERIFY(!command->isChecked());
    delete first;
    delete second;
  }

  void keysWithoutHandlerChangeNothing_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Ctrl+P") << int(Qt::Key_P) << int(Qt::ControlModifier);
    QTest::newRow("F6") << int(Qt::Key_F6) << int(Qt::NoModifier);
    QTest::newRow("Shift+F6") << int(Qt::Key_F6) << int(Qt::ShiftModifier);
  }
  void keysWithoutHandlerChangeNothing() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    CChildFrame* first = frame->OpenDocumentWindow();
    CChildFrame* second = frame->OpenDocumentWindow();
    second->View()->ZoomIn();
    Key(key, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(Documents().size(), 2);
    QCOMPARE(frame->ActiveView(), second->View());
    QCOMPARE(second->View()->Zoom(), 2.0);
    QCOMPARE(first->View()->Zoom(), 1.0);
    QVERIFY(frame->isVisible());
  }

  void zoomCommandsActOnTheActiveView() {
    CChildFrame* first = frame->OpenDocumentWindow();
    CChildFrame* second = frame->OpenDocumentWindow();
    frame->CommandAction(Command::ZoomIn)->trigger();
    frame->CommandAction(Command::ZoomIn)->trigger();
    QCOMPARE(second->View()->Zoom(), 4.0);
    frame->CommandAction(Command::ZoomOut)->trigger();
    QCOMPARE(second->View()->Zoom(), 2.0);
    QCOMPARE(first->View()->Zoom(), 1.0);
    Key(Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(second->View()->Zoom(), 1.0);
  }

  void switchingDocumentsLoadsEachPair() {
    // First document: a process by name at a typed address, read as 2D (the panel's start page
    // is replaced by the document's 1D default, so the address and the source are what differ).
    CChildFrame* first = frame->OpenDocumentWindow();
    CSettingDialog* panel = frame->SettingPanel();
    TypeInto(panel, "addressBase", "10000000");
    TypeInto(panel, "addressOffset", "4096");
    ClickRead(*frame);
    const SourceSettingPtr firstSource = first->View()->Source();
    QCOMPARE(Text(firstSource->addressBase), QStringLiteral("10000000"));

    // A second document starts from the defaults, and the panel shows them.
    CChildFrame* second = frame->OpenDocumentWindow();
    QVERIFY(panel->BuildSettings().source->addressBase.Empty());
    TypeInto(panel, "addressBase", "7fff0000");
    TypeInto(panel, "addressOffset", "16*3");
    ClickRead(*frame);
    QCOMPARE(Text(second->View()->Source()->addressOffset), QStringLiteral("16*3"));

    // Switching back and forth loads each document's pair exactly as last read.
    for (int round = 0; round < 2; ++round) {
      Key(Qt::Key_F6, Qt::ControlModifier);
      QCOMPARE(frame->ActiveView(), first->View());
      SettingsPair shown = panel->BuildSettings();
      QCOMPARE(Text(shown.source->addressBase), QStringLiteral("10000000"));
      QCOMPARE(Text(shown.source->addressOffset), QStringLiteral("4096"));
      QCOMPARE(first->View()->Source(), firstSource);  // activation hands on, never replaces

      Key(Qt::Key_Tab, Qt::ControlModifier);
      QCOMPARE(frame->ActiveView(), second->View());
      shown = panel->BuildSettings();
      QCOMPARE(Text(shown.source->addressBase), QStringLiteral("7fff0000"));
      QCOMPARE(Text(shown.source->addressOffset), QStringLiteral("16*3"));
    }

    // Read goes to the active document only.
    TypeInto(panel, "addressBase", "1234");
    ClickRead(*frame);
    QCOMPARE(Text(second->View()->Source()->addressBase), QStringLiteral("1234"));
    QCOMPARE(first->View()->Source(), firstSource);
  }

  // Without a document there is nothing to keep reading: the box is disabled, before the first
  // document and after the last one has closed.
  void autoWithoutADocumentIsDisabled() {
    CSettingDialog* panel = frame->SettingPanel();
    auto* autoCheck = panel->findChild<QCheckBox*>(QStringLiteral("autoCheck"));
    QVERIFY(autoCheck);
    QVERIFY(!autoCheck->isEnabled() && !autoCheck->isChecked());
    QTest::mouseClick(autoCheck, Qt::LeftButton);
    QVERIFY(!autoCheck->isChecked());
    QVERIFY(!frame->AutoReads()->Running());

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("t.bin"));
    QVERIFY(WriteBytes(path, QByteArray(4, '\x5a')));
    CChildFrame* child = frame->OpenDocumentWindow();
    QVERIFY(autoCheck->isEnabled() && !autoCheck->isChecked());
    ReadFileAsText(*frame, path, QStringLiteral("4"));
    QTest::mouseClick(autoCheck, Qt::LeftButton);
    QVERIFY(autoCheck->isChecked());
    QVERIFY(frame->AutoReads()->IsAuto(child));
    Key(Qt::Key_F4, Qt::ControlModifier);
    QTRY_VERIFY(Documents().isEmpty());
    QCOMPARE(frame->ActiveView(), nullptr);
    QVERIFY(!autoCheck->isEnabled() && !autoCheck->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(frame->AutoReads()->AutoDocuments().empty(), 5000);
    QCOMPARE(frame->CurrentMenu(), CMainFrame::kFrameMenu);
  }

  // The View menu's two column checks start on and switch the grid's columns of every document.
  void textColumnChecksSwitchEveryGrid() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("t.bin"));
    QVERIFY(WriteBytes(path, QByteArray(64, 'k')));
    CChildFrame* first = frame->OpenDocumentWindow();
    ReadFileAsText(*frame, path, QStringLiteral("64"));
    CChildFrame* second = frame->OpenDocumentWindow();
    ReadFileAsText(*frame, path, QStringLiteral("32"));
    auto* address = frame->findChild<QAction*>(QStringLiteral("addressColumn"));
    auto* characters = frame->findChild<QAction*>(QStringLiteral("charactersColumn"));
    QVERIFY(address && characters && address->isChecked() && characters->isChecked());
    for (CChildFrame* child : {first, second}) QTRY_VERIFY(child->View()->Grid().AddressWidth() > 0);
    const int both = first->View()->Grid().ContentWidth();
    address->trigger();
    for (CChildFrame* child : {first, second}) QCOMPARE(child->View()->Grid().AddressWidth(), 0);
    characters->trigger();
    QCOMPARE(first->View()->Grid().ContentWidth(), 600);
    address->trigger();
    characters->trigger();
    QCOMPARE(second->View()->Grid().ContentWidth(), both);
  }

  // "auto" belongs to the document: the box shows and sets the active one's. The active document
  // reads with what the panel shows at each tick (an edit counts without Read), the others with
  // their own pair; switching documents moves nothing.
  void autoBelongsToTheDocument() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString pathA = dir.filePath(QStringLiteral("a.bin"));
    const QString pathB = dir.filePath(QStringLiteral("b b.bin"));
    QVERIFY(WriteBytes(pathA, QByteArray(16, '\x11')));
    QVERIFY(WriteBytes(pathB, QByteArray(8, '\x22')));

    CChildFrame* first = frame->OpenDocumentWindow();
    ReadFileAsText(*frame, pathA, QStringLiteral("16"));
    QCOMPARE(Held(first->View()), QByteArray(16, '\x11'));
    CChildFrame* second = frame->OpenDocumentWindow();
    ReadFileAsText(*frame, pathB, QStringLiteral("8"));
    QCOMPARE(Held(second->View()), QByteArray(8, '\x22'));

    // Ticked on the second document, then Ctrl+F6 to the first: the first is not on "auto", the
    // second stays on it and follows its file with its own pair.
    auto* autoCheck = frame->SettingPanel()->findChild<QCheckBox*>(QStringLiteral("autoCheck"));
    QVERIFY(autoCheck);
    QTest::mouseClick(autoCheck, Qt::LeftButton);
    QVERIFY(autoCheck->isChecked());
    Key(Qt::Key_F6, Qt::ControlModifier);
    QCOMPARE(frame->ActiveView(), first->View());
    QVERIFY(!autoCheck->isChecked());
    QVERIFY(frame->AutoReads()->IsAuto(second) && !frame->AutoReads()->IsAuto(first));
    const DataSettingPtr secondData = second->View()->Data();
    QVERIFY(WriteBytes(pathA, QByteArray(16, '\x33')));
    QVERIFY(WriteBytes(pathB, QByteArray(8, '\x44')));
    QTRY_COMPARE_WITH_TIMEOUT(Held(second->View()), QByteArray(8, '\x44'), 10000);
    QCOMPARE(Held(first->View()), QByteArray(16, '\x11'));
    QCOMPARE(second->View()->Data(), secondData);

    // Back on the second: its box is ticked, and a count typed into the panel counts at the next
    // tick without Read.
    Key(Qt::Key_F6, Qt::ControlModifier);
    QCOMPARE(frame->ActiveView(), second->View());
    QVERIFY(autoCheck->isChecked());
    TypeInto(frame->SettingPanel(), "byteCount", QStringLiteral("4"));
    QTRY_COMPARE_WITH_TIMEOUT(Held(second->View()), QByteArray(4, '\x44'), 10000);
    const auto* secondSource = dynamic_cast<const FileSetting*>(second->View()->Source().get());
    QVERIFY(secondSource);
    QCOMPARE(Text(secondSource->path), pathB);
    QTest::mouseClick(autoCheck, Qt::LeftButton);
    QVERIFY(!autoCheck->isChecked());
    QVERIFY(frame->AutoReads()->AutoDocuments().empty());
  }

  // "process" hands the panel's pair to the active document without reading; switching away
  // and back shows that pair, interpretation page included, and each document keeps its kind.
  void switchingDocumentsShowsThePairLastProcessed() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("pixels.bin"));
    QVERIFY(WriteBytes(path, QByteArray(64, '\x7f')));
    CChildFrame* first = frame->OpenDocumentWindow();
    CSettingDialog* panel = frame->SettingPanel();
    ReadFileAsText(*frame, path, QStringLiteral("64"));
    ClickTab(panel, "dataTabs", 1);
    TypeInto(panel, "width", QStringLiteral("8"));  // 8 x 4 "B5G6R5" pixels: the 64 bytes held
    TypeInto(panel, "height", QStringLiteral("4"));
    ClickProcess(*frame);
    const auto* processed = dynamic_cast<const DataSetting2D*>(first->View()->Data().get());
    QVERIFY(processed);
    QCOMPARE(Text(processed->width), QStringLiteral("8"));
    QCOMPARE(Held(first->View()), QByteArray(64, '\x7f'));  // processed, not read again
    QCOMPARE(first->View()->DecodedImage()->imageWidth, 8u);
    QCOMPARE(first->View()->DecodedImage()->imageHeight, 4u);

    CChildFrame* second = frame->OpenDocumentWindow();
    auto* dataTabs = panel->findChild<QTabBar*>(QStringLiteral("dataTabs"));
    auto* sourceTabs = panel->findChild<QTabBar*>(QStringLiteral("sourceTabs"));
    QCOMPARE(dataTabs->currentIndex(), 0);    // the new document's 1D default
    QCOMPARE(sourceTabs->currentIndex(), 0);  // ... and its process source

    Key(Qt::Key_F6, Qt::ControlModifier);
    QCOMPARE(frame->ActiveView(), first->View());
    QCOMPARE(dataTabs->currentIndex(), 1);
    QCOMPARE(sourceTabs->currentIndex(), 1);
    const SettingsPair shown = panel->BuildSettings();
    const auto* data = dynamic_cast<const DataSetting2D*>(shown.data.get());
    QVERIFY(data);
    QCOMPARE(Text(data->width), QStringLiteral("8"));
    QCOMPARE(Text(data->height), QStringLiteral("4"));
    const auto* source = dynamic_cast<const FileSetting*>(shown.source.get());
    QVERIFY(source);
    QCOMPARE(Text(source->path), path);

    Key(Qt::Key_F6, Qt::ControlModifier);
    QCOMPARE(frame->ActiveView(), second->View());
    QCOMPARE(dataTabs->currentIndex(), 0);
    QCOMPARE(sourceTabs->currentIndex(), 0);
  }

  void dragModeButtonsReachEveryView() {
    CChildFrame* before = frame->OpenDocumentWindow();
    QAction* pan = frame->CommandAction(Command::Pan);
    QAction* zoomRect = frame->CommandAction(Command::ZoomRectangle);

    QTest::mouseClick(frame->ToolBar()->widgetForAction(zoomRect), Qt::LeftButton);
    QVERIFY(zoomRect->isChecked());
    QVERIFY(!pan->isChecked());
    QCOMPARE(CurrentDragMode(), DragMode::ZoomRectangle);

    CChildFrame* after = frame->OpenDocumentWindow();
    // A view opened before the click zooms into a dragged rectangle.
    frame->MdiArea()->setActiveSubWindow(before);
    Drag(before->View(), QPoint(20, 20), QPoint(80, 80));
    QVERIFY2(before->View()->Zoom() > 1.0, "zoom rectangle drag did not zoom");

    QTest::mouseClick(frame->ToolBar()->widgetForAction(pan), Qt::LeftButton);
    QVERIFY(pan->isChecked());
    QVERIFY(!zoomRect->isChecked());
    QCOMPARE(CurrentDragMode(), DragMode::Pan);
    // Clicking the checked button again keeps it checked.
    QTest::mouseClick(frame->ToolBar()->widgetForAction(pan), Qt::LeftButton);
    QVERIFY(pan->isChecked());

    frame->MdiArea()->setActiveSubWindow(after);
    Drag(after->View(), QPoint(20, 20), QPoint(80, 80));
    QCOMPARE(after->View()->Zoom(), 1.0);
  }

  void resizeKeepsSettingPaneWidth_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("wider") << QSize(1400, 900);
    QTest::newRow("narrower") << QSize(800, 700);
    QTest::newRow("lower") << QSize(1024, 500);
  }
  void resizeKeepsSettingPaneWidth() {
    QFETCH(QSize, size);
    size = size.expandedTo(frame->minimumSizeHint());
    frame->OpenDocumentWindow();
    const int width = frame->SettingPane()->width();
    QVERIFY(width >= frame->SettingPanel()->sizeHint().width());
    frame->resize(size);
    QTRY_COMPARE(frame->size(), size);
    QCOMPARE(frame->SettingPane()->width(), width);
    frame->resize(1024, 768);
    QTRY_COMPARE(frame->size(), QSize(1024, 768));
    QCOMPARE(frame->SettingPane()->width(), width);

    // A width the user dragged the bar to is kept the same way.
    QWidget* handle = frame->Splitter()->handle(1);
    const QPoint grip = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, grip);
    QTest::mouseMove(handle, grip + QPoint(30, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, grip + QPoint(30, 0));
    const int dragged = frame->SettingPane()->width();
    QVERIFY(dragged > width);
    frame->resize(size);
    QTRY_COMPARE(frame->size(), size);
    QCOMPARE(frame->SettingPane()->width(), dragged);
  }

  void barTogglesKeepTheirPlaces() {
    QToolBar* toolBar = frame->ToolBar();
    QAction* toggle = frame->CommandAction(Command::Toolbar);
    toggle->trigger();
    QVERIFY(toolBar->isHidden());
    QVERIFY(!toggle->isChecked());
    toggle->trigger();
    QVERIFY(!toolBar->isHidden());
    QVERIFY(toggle->isChecked());
    // Back on its own row below the menu bar.
    QCOMPARE(frame->toolBarArea(toolBar), Qt::TopToolBarArea);
    QTRY_VERIFY(toolBar->geometry().top() >= frame->menuBar()->geometry().bottom());
    QVERIFY(toolBar->geometry().bottom() < frame->centralWidget()->geometry().top());

    QAction* status = frame->CommandAction(Command::StatusBar);
    status->trigger();
    QVERIFY(frame->statusBar()->isHidden());
    QVERIFY(!status->isChecked());
    status->trigger();
    QVERIFY(frame->statusBar()->isVisible());
    QVERIFY(status->isChecked());
  }

  void helpTextsAndTooltips() {
    // Hovering a menu item shows its help in the status bar instead of "Ready".
    QMenu* file = MenuNamed(frame->menuBar(), "&File");
    file->popup(frame->mapToGlobal(QPoint(10, 10)));
    QVERIFY(QTest::qWaitForWindowExposed(file));
    QAction* newItem = frame->CommandAction(Command::New);
    QTest::mouseMove(file, file->actionGeometry(newItem).center());
    QTRY_COMPARE(frame->statusBar()->currentMessage(), QStringLiteral("Create a new document"));
    file->close();

    QCOMPARE(frame->ToolBar()->widgetForAction(newItem)->toolTip(), QStringLiteral("New"));
    QCOMPARE(frame->ToolBar()->widgetForAction(frame->CommandAction(Command::About))->toolTip(),
             QStringLiteral("About"));
    QVERIFY(frame->ToolBar()->widgetForAction(frame->CommandAction(Command::Pan))->toolTip().isEmpty());
    QCOMPARE(frame->CommandAction(Command::Tile)->statusTip(),
             QStringLiteral("Arrange windows as non-overlapping tiles"));
    QCOMPARE(frame->CommandAction(Command::Tile)->toolTip(), QStringLiteral("Tile Windows"));
  }

  void aboutBox_data() {
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("Escape") << true;
    QTest::newRow("OK") << false;
  }
  void aboutBox() {
    QFETCH(bool, byEscape);
    bool seen = false;
    QPair<QSize, QSize> sizes;
    Qt::WindowFlags buttons;
    QTimer::singleShot(0, this, [&] {
      QWidget* dialog = QApplication::activeModalWidget();
      if (!dialog) return;
      seen = true;
      sizes = {dialog->minimumSize(), dialog->maximumSize()};
      buttons = dialog->windowFlags() & (Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
      QCOMPARE(dialog->windowTitle(), QStringLiteral("About"));
      QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("aboutText"))->text(),
               QStringLiteral("Quorvel v" QUORVEL_VERSION));
      QVERIFY(!dialog->findChild<QLabel*>(QStringLiteral("aboutIcon"))->pixmap().isNull());
      auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("aboutOk"));
      QCOMPARE(ok->text(), QStringLiteral("OK"));
      QVERIFY(ok->isDefault());
      // F5 reads nothing behind the box.
      QTest::keyClick(dialog, Qt::Key_F5);
      if (byEscape)
        QTest::keyClick(dialog, Qt::Key_Escape);
      else
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    CChildFrame* child = frame->OpenDocumentWindow();
    const SourceSettingPtr before = child->View()->Source();
    QTest::mouseClick(frame->ToolBar()->widgetForAction(frame->CommandAction(Command::About)),
                      Qt::LeftButton);
    QVERIFY(seen);
    // Fixed in size, with a close button and neither minimise nor maximise.
    QCOMPARE(sizes.first, sizes.second);
    QCOMPARE(buttons, Qt::WindowFlags(Qt::WindowCloseButtonHint));
    QCOMPARE(child->View()->Source(), before);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
  }

  void newWindowFollowsMaximisedState() {
    CChildFrame* first = frame->OpenDocumentWindow();
    CChildFrame* second = frame->OpenDocumentWindow();
    QVERIFY(!second->isMaximized());
    second->showMaximized();
    CChildFrame* third = frame->OpenDocumentWindow();
    QVERIFY(third->isMaximized());
    QCOMPARE(frame->ActiveView(), third->View());
    (void)first;
  }

  void tileStacksDocumentsAndCascadeOverlaps() {
    QList<CChildFrame*> children;
    for (int i = 0; i < 3; ++i) children << frame->OpenDocumentWindow();
    children.last()->showMaximized();
    frame->CommandAction(Command::Tile)->trigger();
    const QRect area = frame->MdiArea()->viewport()->rect();
    QList<QRect> rects;
    for (CChildFrame* child : children) {
      QVERIFY(!child->isMaximized());
      QCOMPARE(child->geometry().width(), area.width());
      rects << child->geometry();
    }
    std::sort(rects.begin(), rects.end(), [](const QRect& a, const QRect& b) { return a.top() < b.top(); });
    QCOMPARE(rects.first().top(), area.top());
    QCOMPARE(rects.last().bottom(), area.bottom());
    for (int i = 1; i < rects.size(); ++i) QCOMPARE(rects[i].top(), rects[i - 1].bottom() + 1);

    frame->CommandAction(Command::Cascade)->trigger();
    QVERIFY(children[0]->geometry().intersects(children[1]->geometry()));
    QVERIFY(children[0]->geometry().topLeft() != children[1]->geometry().topLeft());
  }

  // Window > Tile with more than three documents lays them out as a grid in their opening order,
  // three columns of two rows for six, rather than six low strips.
  void tileMakesAGridOfManyDocuments() {
    QList<CChildFrame*> children;
    for (int i = 0; i < 6; ++i) children << frame->OpenDocumentWindow();
    children[3]->showMaximized();
    Key(Qt::Key_W, Qt::AltModifier);
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(popup);
    QCOMPARE(popup->title(), QStringLiteral("&Window"));
    QTest::keyClick(popup, Qt::Key_T);
    const QRect area = frame->MdiArea()->viewport()->rect();
    const QSize cell(area.width() / 3, area.height() / 2);
    for (int i = 0; i < children.size(); ++i) {
      QVERIFY(!children[i]->isMaximized());
      QCOMPARE(children[i]->geometry(),
               QRect(area.topLeft() + QPoint(i % 3 * cell.width(), i / 3 * cell.height()), cell));
    }
  }

  void walkthroughKeysReachTheirControls() {
    const QMap<QString, QStringList> walkthrough = ReadWalkthrough();
    QVERIFY(walkthrough.contains("settings") && walkthrough.contains("auto"));
    const QMap<QString, QString> values = {{"BASE", "10000000"},       {"OFFSET", "4096"},
                                           {"NAME", kWalkthroughName}, {"WIDTH", "256"},
                                           {"HEIGHT", "256"},          {"FORMAT", "B8G8R8A8"}};
    for (QComboBox* names : frame->SettingPanel()->findChildren<QComboBox*>(QStringLiteral("processName")))
      names->clear();
    Replay(walkthrough["settings"], values, frame.get());
    QCOMPARE(Documents().size(), 1);
    CDataView* view = frame->ActiveView();
    QVERIFY(view);
    // Read (clicked by its mnemonic, which animates the click first) hands the typed pair to
    // the new document's view.
    QTRY_VERIFY(dynamic_cast<const DataSetting2D*>(view->Data().get()));
    auto* source = dynamic_cast<const ProcessSetting*>(view->Source().get());
    auto* data = dynamic_cast<const DataSetting2D*>(view->Data().get());
    QVERIFY(source && data);
    QCOMPARE(source->targetKind, 0);
    QCOMPARE(Text(source->processName), QString(kWalkthroughName));
    QCOMPARE(Text(source->addressBase), QStringLiteral("10000000"));
    QCOMPARE(Text(source->addressOffset), QStringLiteral("4096"));
    QCOMPARE(source->offsetMultiplier, 1);
    QCOMPARE(Text(data->width), QStringLiteral("256"));
    QCOMPARE(Text(data->height), QStringLiteral("256"));
    QCOMPARE(data->colorFormat, 2);  // B8G8R8A8
    QCOMPARE(data->addressedLine, 0);
    QVERIFY(!data->pixelStrideEnabled && !data->lineStrideEnabled);

    Replay(walkthrough["auto"], values, frame.get());
    auto* autoCheck = frame->SettingPanel()->findChild<QCheckBox*>(QStringLiteral("autoCheck"));
    QVERIFY(autoCheck);
    QTRY_VERIFY(autoCheck->isChecked());
    autoCheck->click();
  }

  void tabStaysInThePanel() {
    frame->OpenDocumentWindow();
    QTest::keyClick(KeyTarget(frame.get()), Qt::Key_B, Qt::AltModifier);
    QWidget* start = QApplication::focusWidget();
    QVERIFY(start && frame->SettingPanel()->isAncestorOf(start));
    // Forward and back, Tab moves among the panel's controls and comes round again.
    for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
      bool cameBack = false;
      for (int i = 0; i < 60 && !cameBack; ++i) {
        QTest::keyClick(QApplication::focusWidget(), key,
                        key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        QWidget* focus = QApplication::focusWidget();
        QVERIFY2(focus && frame->SettingPanel()->isAncestorOf(focus), "Tab left the panel");
        cameBack = focus == start;
      }
      QVERIFY(cameBack);
    }
  }

  void menuMnemonicsFollowTheFocus() {
    CChildFrame* child = frame->OpenDocumentWindow();
    // "&Edit" and the panel's "&E" share Alt+E: from a document it opens the menu, every time.
    for (int press = 0; press < 2; ++press) {
      child->View()->setFocus();
      QTest::keyClick(child->View(), Qt::Key_E, Qt::AltModifier);
      auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      QVERIFY(popup);
      QCOMPARE(popup->title(), QStringLiteral("&Edit"));
      popup->close();
    }
    // From the panel it stays with the panel's control.
    QTest::keyClick(child->View(), Qt::Key_B, Qt::AltModifier);
    for (int press = 0; press < 2; ++press) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::AltModifier);
      QCOMPARE(QApplication::activePopupWidget(), nullptr);
      QVERIFY(frame->SettingPanel()->isAncestorOf(QApplication::focusWidget()));
    }
  }

  // Another program taking the focus and giving it back changes no document: what the panel
  // shows, typed but not yet read, stays, the chosen source tab included.
  void focusComingBackKeepsThePanel() {
    CChildFrame* child = frame->OpenDocumentWindow();
    CSettingDialog* panel = frame->SettingPanel();
    ClickTab(panel, "sourceTabs", 1);
    TypeInto(panel, "addressOffset", "16*3");
    // The program loses the focus to another window and gets it back, with the application
    // events that tell it so when the other window belongs to another program.
    QSignalSpy activations(frame->MdiArea(), &QMdiArea::subWindowActivated);
    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QEvent deactivate(QEvent::ApplicationDeactivate);
    QApplication::sendEvent(qApp, &deactivate);
    frame->activateWindow();
    QEvent activate(QEvent::ApplicationActivate);
    QApplication::sendEvent(qApp, &activate);
    QVERIFY(QTest::qWaitForWindowActive(frame.get()));
    QVERIFY(activations.count() > 0);  // the document area saw the activation come back
    QCOMPARE(frame->ActiveView(), child->View());
    QCOMPARE(panel->findChild<QTabBar*>(QStringLiteral("sourceTabs"))->currentIndex(), 1);
    QCOMPARE(panel->findChild<QLineEdit*>(QStringLiteral("addressOffset"))->text(), QStringLiteral("16*3"));
  }

  // New documents cascade inside the document area: each lies wholly within it, a step below and
  // right of the one before, and starts again at the top left when the next step would leave it.
  void newDocumentsCascadeInsideTheArea() {
    const QRect area = frame->MdiArea()->viewport()->rect();
    QList<CChildFrame*> children;
    for (int i = 0; i < 12; ++i) children << frame->OpenDocumentWindow();
    int restarts = 0;
    for (int i = 0; i < children.size(); ++i) {
      const QRect r = children[i]->geometry();
      QVERIFY2(area.contains(r), qPrintable(QStringLiteral("document %1 leaves the area").arg(i)));
      QVERIFY(r.width() >= area.width() / 2 && r.height() >= area.height() / 2);
      if (i == 0) continue;
      const QPoint step = r.topLeft() - children[i - 1]->geometry().topLeft();
      if (step.x() > 0 && step.y() > 0) continue;
      QCOMPARE(r.topLeft(), area.topLeft());
      ++restarts;
    }
    QVERIFY(restarts >= 1);
    QCOMPARE(frame->ActiveView(), children.last()->View());
  }

  // A document beyond the area's edge (the frame made smaller) is reached through scroll bars,
  // which go again once every document is inside.
  void documentBeyondTheAreaShowsScrollBars() {
    CChildFrame* child = frame->OpenDocumentWindow();
    QMdiArea* area = frame->MdiArea();
    QVERIFY(!area->horizontalScrollBar()->isVisible() && !area->verticalScrollBar()->isVisible());
    frame->resize(500, 400);
    child->setGeometry(area->viewport()->width() - 40, area->viewport()->height() - 40, 300, 200);
    QTRY_VERIFY(area->horizontalScrollBar()->isVisible() && area->verticalScrollBar()->isVisible());
    QVERIFY(area->horizontalScrollBar()->maximum() > 0 && area->verticalScrollBar()->maximum() > 0);
    frame->CommandAction(Command::Tile)->trigger();
    QTRY_VERIFY(!area->horizontalScrollBar()->isVisible() && !area->verticalScrollBar()->isVisible());
  }

  // Window > Cascade keeps a useful size: the area less the offsets of the windows behind.
  void cascadeKeepsAUsefulSize() {
    QList<CChildFrame*> children;
    for (int i = 0; i < 3; ++i) children << frame->OpenDocumentWindow();
    frame->CommandAction(Command::Cascade)->trigger();
    const QRect area = frame->MdiArea()->viewport()->rect();
    QList<QRect> rects;
    for (CChildFrame* child : children) rects << child->geometry();
    std::sort(rects.begin(), rects.end(), [](const QRect& a, const QRect& b) { return a.top() < b.top(); });
    QCOMPARE(rects.first().topLeft(), area.topLeft());
    const QPoint step = rects[1].topLeft() - rects[0].topLeft();
    QVERIFY(step.x() > 0 && step.y() > 0);
    for (int i = 0; i < rects.size(); ++i) {
      QVERIFY(area.contains(rects[i]));
      QCOMPARE(rects[i].topLeft(), area.topLeft() + i * step);
      QCOMPARE(rects[i].size(), area.size() - QSize(2 * step.x(), 2 * step.y()));
    }
    // The active document stays active and in front.
    QCOMPARE(frame->ActiveView(), children.last()->View());
    QCOMPARE(rects.last(), children.last()->geometry());
  }

  // Closing the active document activates the one used most recently, not the first made.
  void closingActivatesTheDocumentUsedLast() {
    CChildFrame* a = frame->OpenDocumentWindow();
    CChildFrame* b = frame->OpenDocumentWindow();
    CChildFrame* c = frame->OpenDocumentWindow();
    frame->MdiArea()->setActiveSubWindow(b);
    TypeInto(frame->SettingPanel(), "addressBase", "bbbb");
    ClickRead(*frame);
    frame->MdiArea()->setActiveSubWindow(a);
    frame->MdiArea()->setActiveSubWindow(b);
    frame->MdiArea()->setActiveSubWindow(c);
    QCOMPARE(frame->ActiveView(), c->View());
    Key(Qt::Key_F4, Qt::ControlModifier);
    QTRY_COMPARE(Documents().size(), 2);
    QCOMPARE(frame->ActiveView(), b->View());
    QCOMPARE(Text(frame->SettingPanel()->BuildSettings().source->addressBase), QStringLiteral("bbbb"));
    b->close();
    QTRY_COMPARE(Documents().size(), 1);
    QCOMPARE(frame->ActiveView(), a->View());
  }

  // The next and previous document keys walk the documents in the order they were opened, round
  // in both directions, whatever order they were used in.
  void nextAndPreviousWalkEveryDocument_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("F6") << int(Qt::Key_F6);
    QTest::newRow("Tab") << int(Qt::Key_Tab);
  }
  void nextAndPreviousWalkEveryDocument() {
    QFETCH(int, key);
    QList<CChildFrame*> children;
    for (int i = 0; i < 4; ++i) children << frame->OpenDocumentWindow();
    frame->MdiArea()->setActiveSubWindow(children[2]);
    frame->MdiArea()->setActiveSubWindow(children[0]);
    frame->MdiArea()->setActiveSubWindow(children[1]);
    const auto active = [this, &children] {
      for (int i = 0; i < children.size(); ++i)
        if (frame->ActiveView() == children[i]->View()) return i;
      return -1;
    };
    QList<int> forward, backward;
    for (int i = 0; i < 5; ++i) {
      Key(key, Qt::ControlModifier);
      forward << active();
    }
    QCOMPARE(forward, QList<int>({2, 3, 0, 1, 2}));
    for (int i = 0; i < 5; ++i) {
      Key(key == Qt::Key_Tab ? Qt::Key_Backtab : key, Qt::ControlModifier | Qt::ShiftModifier);
      backward << active();
    }
    QCOMPARE(backward, QList<int>({1, 0, 3, 2, 1}));
  }

  // The Edit menu's Copy and Paste stay disabled but still show their help while highlighted.
  void disabledItemsShowTheirHelp() {
    frame->OpenDocumentWindow();
    QMenu* edit = MenuNamed(frame->menuBar(), "&Edit");
    QVERIFY(edit);
    edit->popup(frame->mapToGlobal(QPoint(10, 10)));
    QVERIFY(QTest::qWaitForWindowExposed(edit));
    QTest::mouseMove(edit, edit->actionGeometry(frame->CommandAction(Command::Copy)).center());
    QTRY_COMPARE(frame->statusBar()->currentMessage(),
                 QStringLiteral("Copy the selection and put it on the Clipboard"));
    QTest::mouseMove(edit, edit->actionGeometry(frame->CommandAction(Command::Paste)).center());
    QTRY_COMPARE(frame->statusBar()->currentMessage(), QStringLiteral("Insert Clipboard contents"));
    QVERIFY(!frame->CommandAction(Command::Copy)->isEnabled());
    edit->close();
  }

  // The outcome of every read of the active document stands in the status bar: the source and
  // what was read after a good read; after a failure the reason, and that the picture is older.
  void readOutcomeInTheStatusBar() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("o.bin"));
    QVERIFY(WriteBytes(path, QByteArray(4096, '\x21')));
    StatusField* field = frame->ReadOutcomeField();
    QVERIFY(field->isVisible());
    QVERIFY(field->FullText().isEmpty());
    CChildFrame* first = frame->OpenDocumentWindow();
    ReadFileAsText(*frame, path, QStringLiteral("4096"));
    const QString clock = QStringLiteral("\\d\\d:\\d\\d:\\d\\d");
    const QString dot = QStringLiteral(" \u00B7 ");
    QVERIFY2(QRegularExpression("^" + QRegularExpression::escape(path + dot + "4,096 bytes at 0x0" + dot) +
                                clock + "$")
                 .match(field->FullText())
                 .hasMatch(),
             qPrintable(field->FullText()));
    QVERIFY(!field->IsWarning());

    QVERIFY(QFile::remove(path));
    ClickRead(*frame);
    const QString failed = "^" + QRegularExpression::escape("file \"" + path + "\" does not exist" + dot) +
                           clock + QRegularExpression::escape(dot + "the picture is from the read of ") +
                           clock + "$";
    QVERIFY2(QRegularExpression(failed).match(field->FullText()).hasMatch(), qPrintable(field->FullText()));
    QVERIFY(field->IsWarning());
    QCOMPARE(Held(first->View()), QByteArray(4096, '\x21'));  // the picture stays

    // Each document has its own: a new one has read nothing, and its first read says why not.
    frame->OpenDocumentWindow();
    QVERIFY(field->FullText().isEmpty());
    ClickRead(*frame);  // its 1D default has no count
    QCOMPARE(
        field->FullText().left(field->FullText().indexOf(dot)),
        QStringLiteral("nothing to read: count \"\" evaluated to 0, so there is nothing to read (an empty or "
                       "invalid expression counts as 0)"));
    Key(Qt::Key_F6, Qt::ControlModifier);
    QCOMPARE(frame->ActiveView(), first->View());
    QVERIFY(QRegularExpression(failed).match(field->FullText()).hasMatch());
    Key(Qt::Key_F4, Qt::ControlModifier);
    Key(Qt::Key_F4, Qt::ControlModifier);
    QTRY_VERIFY(Documents().isEmpty());
    QVERIFY(field->FullText().isEmpty());
  }

  // A field that does not parse is named with the parser's reason in the read outcome; a
  // hexadecimal count reads as its number.
  void fieldThatDoesNotParseIsNamedInTheStatusBar() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("p.bin"));
    QVERIFY(WriteBytes(path, QByteArray(64, '\x21')));
    StatusField* field = frame->ReadOutcomeField();
    frame->OpenDocumentWindow();
    ReadFileAsText(*frame, path, QStringLiteral("0x10"));
    QVERIFY2(field->FullText().contains(QStringLiteral("16 bytes at 0x0")), qPrintable(field->FullText()));
    QVERIFY(!field->FullText().contains(QStringLiteral("does not parse")));
    ReadFileAsText(*frame, path, QStringLiteral("0x10+"));
    QVERIFY2(field->FullText().contains(
                 QStringLiteral("byte count \"0x10+\" does not parse (Unexpected end of expression")),
             qPrintable(field->FullText()));
    QVERIFY(field->IsWarning());
    Key(Qt::Key_F4, Qt::ControlModifier);
    QTRY_VERIFY(Documents().isEmpty());
  }

  // A failure too long for the bar keeps the start of its reason and the times at its end in
  // sight; it has the room up to the size grip while the readout is empty.
  void longReadOutcomeKeepsItsStartAndTimes() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QString(200, QLatin1Char('n')));
    QVERIFY(WriteBytes(path, QByteArray(64, '\x21')));
    CChildFrame* child = frame->OpenDocumentWindow();
    ReadFileAsText(*frame, path, QStringLiteral("64"));
    QVERIFY(QFile::remove(path));
    ClickRead(*frame);
    StatusField* field = frame->ReadOutcomeField();
    const QRegularExpression end(
        QStringLiteral("\u00B7 \\d\\d:\\d\\d:\\d\\d \u00B7 the picture is from the "
                       "read of \\d\\d:\\d\\d:\\d\\d$"));
    QVERIFY2(end.match(field->FullText()).hasMatch(), qPrintable(field->FullText()));
    const auto seen = [field, &end, &path] {
      return field->text().startsWith(QStringLiteral("file \"") + path.left(1)) &&
             field->text().contains(QChar(0x2026)) && end.match(field->text()).hasMatch();
    };
    QTRY_VERIFY2(seen(), qPrintable(field->text()));
    QStatusBar* bar = frame->statusBar();
    QVERIFY(frame->ReadoutField()->FullText().isEmpty());
    QVERIFY2(field->geometry().right() > bar->width() - 40,
             qPrintable(QStringLiteral("%1 of %2").arg(field->geometry().right()).arg(bar->width())));

    // With the mouse over the picture the readout takes its room; the outcome still ends with the times.
    QTest::mouseMove(child->View()->viewport(), QPoint(2, 2));
    QTRY_VERIFY(!frame->ReadoutField()->FullText().isEmpty());
    QTRY_VERIFY(field->geometry().right() < frame->ReadoutField()->geometry().left());
    QTRY_VERIFY2(seen(), qPrintable(field->text()));
  }

  // Sizes read from the file itself: a good read, then a peek past its end named first.
  void namedSizesInTheStatusBar() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("n.bin"));
    QByteArray bytes(64, '\0');
    bytes[10] = 16;
    QVERIFY(WriteBytes(path, bytes));
    frame->OpenDocumentWindow();
    const QString dot = QStringLiteral(" \u00B7 ");
    ReadFileAsText(*frame, path, QStringLiteral("u8(10)"));
    StatusField* field = frame->ReadOutcomeField();
    QVERIFY2(field->FullText().startsWith(path + dot + "16 bytes at 0x0" + dot),
             qPrintable(field->FullText()));
    ReadFileAsText(*frame, path, QStringLiteral("u8(10) + u32(62)"));
    QVERIFY2(field->FullText().startsWith("u32(0x3e) could not be read: past the end of file \"" + path +
                                          "\"" + dot + "nothing to read: "),
             qPrintable(field->FullText()));
    QVERIFY(field->IsWarning());
  }

  // Bytes read that the interpretation cannot draw: the status bar says why, and that the
  // picture shown is an older one.
  void aBlockThatDoesNotFitIsNamed() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("f.bin"));
    QVERIFY(WriteBytes(path, QByteArray(64, '\x10')));
    CChildFrame* child = frame->OpenDocumentWindow();
    auto source = std::make_shared<FileSetting>();
    source->path.Assign(path.toStdU16String());
    auto data = std::make_shared<DataSetting2D>();
    data->width.Assign(u"8");  // 16 bytes a line of "B5G6R5"
    data->height.Assign(u"4");
    child->View()->ReadAndShow(source, data);
    child->View()->WaitForFrames();
    StatusField* field = frame->ReadOutcomeField();
    QVERIFY2(!field->IsWarning(), qPrintable(field->FullText()));
    auto narrow = std::make_shared<DataSetting2D>(*data);
    narrow->lineStrideEnabled = true;
    narrow->lineStride.Assign(u"4");  // reads 4 lines of 4 bytes, which cannot hold the lines
    child->View()->ReadAndShow(source, narrow);
    child->View()->WaitForFrames();
    QVERIFY2(field->FullText().startsWith(
                 QStringLiteral("the 2D block does not fit: 4 lines of 8 B5G6R5 pixels need 64 "
                                "bytes (16 a line), but a line stride of 4 gives 16")),
             qPrintable(field->FullText()));
    QVERIFY(field->FullText().contains(QStringLiteral("the picture is from the read of ")));
    QVERIFY(field->IsWarning());
  }

  // The readout field at the right shows what lies under the mouse in the active document, and
  // nothing once another document is active.
  void readoutFieldFollowsTheMouse() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("p.bin"));
    QVERIFY(WriteBytes(path, QByteArray::fromHex("0a141e28") + QByteArray(60, '\0')));
    CChildFrame* child = frame->OpenDocumentWindow();
    ReadFileAsText(*frame, path, QStringLiteral("64"));
    CSettingDialog* panel = frame->SettingPanel();
    ClickTab(panel, "dataTabs", 1);
    TypeInto(panel, "width", QStringLiteral("8"));  // 8 x 4 "B5G6R5" pixels: the 64 bytes held
    TypeInto(panel, "height", QStringLiteral("4"));
    ClickProcess(*frame);
    QWidget* viewport = child->View()->viewport();
    QTest::mouseMove(viewport, QPoint(1, 0));  // pixel (1, 0): bytes 2 and 3
    QCoreApplication::processEvents();
    StatusField* readout = frame->ReadoutField();
    QVERIFY(readout->isVisible());
    QVERIFY2(readout->FullText().startsWith(QStringLiteral("1, 0 \u00B7 1E 28 \u00B7 B 30 G 0 R 5 \u00B7 ")),
             qPrintable(readout->FullText()));
    QVERIFY(readout->FullText().endsWith(QStringLiteral(" \u00B7 0x2")));
    CChildFrame* second = frame->OpenDocumentWindow();
    QVERIFY(readout->FullText().isEmpty());
    // Over the first document, now inactive, the readout names its pixel all the same.
    QVERIFY(frame->ActiveView() == second->View());
    frame->OnCommand(Command::Tile);  // both in sight
    QCoreApplication::processEvents();
    QTest::mouseMove(viewport, QPoint(3, 1));
    QTest::mouseMove(viewport, QPoint(1, 0));
    QCoreApplication::processEvents();
    QVERIFY(frame->ActiveView() == second->View());
    QVERIFY2(readout->FullText().startsWith(QStringLiteral("1, 0 \u00B7 1E 28 \u00B7 ")),
             qPrintable(readout->FullText()));
  }

  void exitClosesTheFrame() {
    frame->OpenDocumentWindow();
    frame->OpenDocumentWindow();
    frame->CommandAction(Command::Exit)->trigger();
    QVERIFY(!frame->isVisible());
  }

  // The panel's variable field is served by the frame: a refused path says why in the status bar.
  void variableRefusalReachesTheStatusBar() {
    frame->OpenDocumentWindow();
    auto* variable = frame->SettingPanel()->findChild<QLineEdit*>(QStringLiteral("variable"));
    QVERIFY(variable != nullptr);
    QTest::keyClicks(variable, QStringLiteral("a\"b"));
    QTest::keyClick(variable, Qt::Key_Return);
    QTRY_VERIFY2(frame->MessageField()->FullText().startsWith(
                     QStringLiteral("variable \"a\"b\": a variable path holds no quotes")),
                 qPrintable(frame->MessageField()->FullText()));
  }
};

QTEST_MAIN(ShellTest)
#include "ShellTest.moc"
