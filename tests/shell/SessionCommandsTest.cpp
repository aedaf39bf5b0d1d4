// The frame's document files: documents opened as the command line names them, Save Session and
// Open Session, Save Image As, Save Bytes As and Copy Settings As Command Line, driven by real
// keys and menus (only the file dialog is replaced, by a chooser that names the file).
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <limits>
#include <memory>

#include "cli/ArgumentQuoting.h"
#include "cli/CommandLine.h"
#include "cli/DocumentOptions.h"
#include "panel/CSettingDialog.h"
#include "shell/AutoReadScheduler.h"
#include "shell/CChildFrame.h"
#include "shell/CMainFrame.h"
#include "shell/Commands.h"
#include "shell/StatusField.h"
#include "view/CDataView.h"

using namespace model;
using namespace render;
using namespace view;
using namespace shell;

namespace {

bool WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray Held(const CDataView* view) {
  const std::vector<uint8_t>& bytes = view->Bytes();
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// A document's settings as the command line writes them, to compare two documents whole.
std::vector<std::string> Arguments(const SourceSettingPtr& source, const DataSettingPtr& data) {
  return cli::DocumentArguments(cli::OptionsFromSettings(*source, *data));
}

cli::DocumentOptions FileDocument(const QString& path, model::DataKind interpretation) {
  cli::DocumentOptions o;
  o.source = model::SourceKind::File;
  o.filePath = path.toStdU16String();
  o.interpretation = interpretation;
  return o;
}

// 2 x 2 B8G8R8A8 pixels with four different alphas, then two more lines that a 2 x 2 image skips.
QByteArray Pixels() {
  return QByteArray::fromHex("102030ff 40506080 70809000 a0b0c040 11111111 22222222 33333333 44444444");
}

}  // namespace

class SessionCommandsTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<CMainFrame> frame;
  std::unique_ptr<QTemporaryDir> dir;
  QString chosen;       // what the file chooser answers
  QList<int> askedFor;  // the commands it was asked for

  QList<CChildFrame*> Documents() const {
    QList<CChildFrame*> documents;
    for (QMdiSubWindow* window : frame->MdiArea()->subWindowList())
      if (auto* child = qobject_cast<CChildFrame*>(window)) documents << child;
    return documents;
  }
  // Shows every frame that the documents' readers have under way.
  void Settle() const {
    for (CChildFrame* child : Documents()) QVERIFY(child->View()->WaitForFrames());
  }
  QString Path(const char* name) const { return dir->filePath(QString::fromLatin1(name)); }
  QString Message() const { return frame->MessageField()->FullText(); }
  QCheckBox* AutoCheck() const {
    return frame->SettingPanel()->findChild<QCheckBox*>(QStringLiteral("autoCheck"));
  }
  // A key with the focus in the active document's view, as a user who clicked into it.
  void KeyInView(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* view = frame->ActiveView()->viewport();
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : view, key, modifiers);
  }
  // File menu item by its mnemonic, opened with Alt+F from the view.
  void FileMenuItem(Qt::Key mnemonic) {
    KeyInView(Qt::Key_F, Qt::AltModifier);
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(popup);
    QCOMPARE(popup->title(), QStringLiteral("&File"));
    QTest::keyClick(popup, mnemonic);
    Settle();
  }

 private slots:
  void init() {
    askedFor.clear();
    chosen.clear();
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    frame = std::make_unique<CMainFrame>();
    frame->SetFileChooser([this](int command) {
      askedFor << command;
      return chosen;
    });
    frame->show();
    frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(frame.get()));
  }
  void cleanup() {
    if (AutoCheck() && AutoCheck()->isChecked()) AutoCheck()->click();
    frame.reset();
    dir.reset();
  }

  // Documents named as on the command line are read once with their settings, shown by the
  // panel, tiled; --auto keeps each of them live until "auto" is unticked.
  void commandLineDocumentsAreReadTiledAndLive() {
    QVERIFY(WriteBytes(Path("pixels.bin"), Pixels()));
    QVERIFY(WriteBytes(Path("text.bin"), "0123456789abcdef"));
    cli::DocumentOptions picture = FileDocument(Path("pixels.bin"), model::DataKind::TwoD);
    picture.colorFormat = 2;
    picture.width = u"2";
    picture.height = u"2";
    picture.zoom = 4;
    cli::DocumentOptions text = FileDocument(Path("text.bin"), model::DataKind::Text);
    text.byteCount = u"16";
    text.offset = u"0";
    text.autoRead = true;
    frame->OpenDocumentsFrom({picture, text});
    Settle();

    const QList<CChildFrame*> documents = Documents();
    QCOMPARE(documents.size(), 2);
    QCOMPARE(frame->ActiveView(), documents[0]->View());
    QCOMPARE(Held(documents[0]->View()), Pixels().left(16));
    QCOMPARE(documents[0]->View()->DecodedImage()->imageWidth, 2u);
    QCOMPARE(documents[0]->View()->Zoom(), 4.0);
    QCOMPARE(Held(documents[1]->View()), QByteArray("0123456789abcdef"));
    // Tiled in the order given: the first at the top left, the second beside it.
    QVERIFY(!documents[0]->geometry().intersects(documents[1]->geometry()));
    QCOMPARE(documents[0]->geometry().topLeft(), QPoint(0, 0));
    QCOMPARE(documents[1]->geometry().top(), 0);

    // The panel shows the active document's settings, as it would after typing them.
    const SettingsPair shown = frame->SettingPanel()->BuildSettings();
    QCOMPARE(Arguments(shown.source, shown.data),
             Arguments(documents[0]->View()->Source(), documents[0]->View()->Data()));
    QCOMPARE(QString::fromStdString(cli::JoinArguments(Arguments(shown.source, shown.data))),
             QStringLiteral("--file %1 --2d B8G8R8A8 --width 2 --height 2").arg(Path("pixels.bin")));

    // "auto" is the document's: the box shows the active picture's (off), and the TEXT document
    // follows its file although the picture is active.
    QVERIFY(!AutoCheck()->isChecked());
    QVERIFY(frame->AutoReads()->IsAuto(documents[1]) && !frame->AutoReads()->IsAuto(documents[0]));
    QVERIFY(WriteBytes(Path("text.bin"), "fedcba9876543210"));
    QTRY_COMPARE_WITH_TIMEOUT(Held(documents[1]->View()), QByteArray("fedcba9876543210"), 5000);
    QCOMPARE(frame->ActiveView(), documents[0]->View());

    // Activated, it shows its "auto" ticked; unticking stops it.
    frame->MdiArea()->setActiveSubWindow(documents[1]);
    QVERIFY(AutoCheck()->isChecked());
    QTest::mouseClick(AutoCheck(), Qt::LeftButton);
    Settle();
    QVERIFY(!AutoCheck()->isChecked());
    QVERIFY(WriteBytes(Path("text.bin"), "................"));
    QTest::qWait(2500);
    QCOMPARE(Held(documents[1]->View()), QByteArray("fedcba9876543210"));
  }

  // A command's message stands beside the read outcome, which stays in sight: opening a
  // session whose document cannot be read shows both. A menu item's help still takes the bar
  // while it is highlighted, and gives it back.
  void messagesLeaveTheReadOutcomeInSight() {
    QVERIFY(WriteBytes(Path("gone.session"), "--file " + Path("gone.bin").toUtf8() + " --text --bytes 4\n"));
    chosen = Path("gone.session");
    // The mouse on the pane's title, where no help is shown.
    QTest::mouseMove(frame->SettingPane()->findChild<QLabel*>(QStringLiteral("settingTitle")), QPoint(2, 2));
    QTest::keyClick(frame.get(), Qt::Key_O, Qt::ControlModifier);
    Settle();
    QCOMPARE(Documents().size(), 1);
    QVERIFY2(Message().startsWith(QStringLiteral("Opened 1 document")), qPrintable(Message()));
    StatusField* outcome = frame->ReadOutcomeField();
    const QString failure = QStringLiteral("file \"%1\" does not exist").arg(Path("gone.bin"));
    QVERIFY2(outcome->FullText().startsWith(failure), qPrintable(outcome->FullText()));
    QVERIFY(outcome->IsWarning());
    const auto inSight = [this, outcome] {
      return outcome->isVisible() && frame->MessageField()->isVisible() &&
             !outcome->geometry().intersects(frame->MessageField()->geometry()) &&
             outcome->text().startsWith(QStringLiteral("file \"")) &&
             frame->MessageField()->text().startsWith(QStringLiteral("Opened"));
    };
    const auto shown = [this, outcome] {
      return QStringLiteral("[%1] %2 at %3 / %4 at %5")
          .arg(frame->statusBar()->currentMessage(), frame->MessageField()->text())
          .arg(frame->MessageField()->geometry().x())
          .arg(outcome->text())
          .arg(outcome->geometry().x());
    };
    QTRY_VERIFY2(inSight(), qPrintable(shown()));

    QMenu* file = nullptr;
    for (QAction* action : frame->menuBar()->actions())
      if (action->text() == QStringLiteral("&File")) file = action->menu();
    QVERIFY(file);
    file->popup(frame->mapToGlobal(QPoint(10, 10)));
    QVERIFY(QTest::qWaitForWindowExposed(file));
    QTest::mouseMove(file, file->actionGeometry(frame->CommandAction(Command::SaveSession)).center());
    QTRY_COMPARE(frame->statusBar()->currentMessage(),
                 frame->CommandAction(Command::SaveSession)->statusTip());
    QVERIFY(!outcome->isVisible());
    file->close();
    QTRY_VERIFY(frame->statusBar()->currentMessage().isEmpty());
    QTRY_VERIFY2(inSight(), qPrintable(shown()));
  }

  // Save Session writes every document; Open Session brings each one back with its settings,
  // its bytes, its picture, its zoom and its "auto".
  void sessionSavedAndReopenedRestoresEveryDocument() {
    QVERIFY(WriteBytes(Path("pixels.bin"), Pixels()));
    QVERIFY(WriteBytes(Path("wave.bin"), QByteArray::fromHex("0000803f000000c0")));
    QVERIFY(WriteBytes(Path("it's a file.bin"), "0123456789abcdef"));
    cli::DocumentOptions picture = FileDocument(Path("pixels.bin"), model::DataKind::TwoD);
    picture.colorFormat = 2;
    picture.width = u"2";
    picture.height = u"max(1, 2)";
    picture.lineStrideEnabled = true;
    picture.lineStride = u"8";
    picture.addressedLine = 1;
    picture.offset = u"8";
    picture.zoom = 2;
    cli::DocumentOptions wave = FileDocument(Path("wave.bin"), model::DataKind::OneD);
    wave.elementType = 8;
    wave.count = u"2";
    wave.viewAuto = false;
    wave.viewMin = u"-2";
    wave.viewMax = u"1 + 0";
    cli::DocumentOptions text = FileDocument(Path("it's a file.bin"), model::DataKind::Text);
    text.byteCount = u"if(1 < 2, 8, 4) + 0*\"'\u00e9";  // evaluates to 0: a text that must survive
    text.multiplier = 2;
    text.autoRead = true;
    frame->OpenDocumentsFrom({picture, wave, text});
    Settle();
    QCOMPARE(Documents().size(), 3);

    // The active picture is ticked by hand: its "auto" is saved too.
    QVERIFY(!AutoCheck()->isChecked());
    QTest::mouseClick(AutoCheck(), Qt::LeftButton);
    QVERIFY(AutoCheck()->isChecked());

    std::vector<std::vector<std::string>> before;
    std::vector<QByteArray> bytes;
    for (CChildFrame* child : Documents()) {
      before.push_back(Arguments(child->View()->Source(), child->View()->Data()));
      bytes.push_back(Held(child->View()));
    }
    const OffscreenImage& image = *Documents()[0]->View()->DecodedImage();
    const QByteArray pixels(reinterpret_cast<const char*>(image.Bits()), 2 * image.Pitch());

    chosen = Path("saved.session");
    FileMenuItem(Qt::Key_S);
    QCOMPARE(askedFor, QList<int>({Command::SaveSession}));
    QVERIFY2(Message().startsWith(QStringLiteral("Saved 3 documents to")), qPrintable(Message()));
    const QStringList lines =
        QString::fromUtf8(ReadBytes(chosen)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);  // the comment and one line a document
    // Each document is saved with its own "auto".
    QVERIFY2(lines[1].endsWith(QStringLiteral(" --auto --zoom 2")), qPrintable(lines[1]));
    QVERIFY2(!lines[2].contains(QStringLiteral("--auto")), qPrintable(lines[2]));
    QVERIFY2(lines[3].endsWith(QStringLiteral(" --auto")), qPrintable(lines[3]));

    // Close them all, then Ctrl+O opens the session.
    for (CChildFrame* child : Documents()) child->close();
    QTRY_VERIFY(Documents().isEmpty());
    QVERIFY(!AutoCheck()->isChecked() && !AutoCheck()->isEnabled());  // nothing to keep reading
    QTest::keyClick(frame.get(), Qt::Key_O, Qt::ControlModifier);
    Settle();
    QCOMPARE(askedFor.last(), int(Command::OpenSession));
    QVERIFY2(Message().startsWith(QStringLiteral("Opened 3 documents from")), qPrintable(Message()));
    const QList<CChildFrame*> reopened = Documents();
    QCOMPARE(reopened.size(), 3);
    for (int i = 0; i < 3; ++i) {
      CDataView* view = reopened[i]->View();
      QCOMPARE(Arguments(view->Source(), view->Data()), before[static_cast<std::size_t>(i)]);
      QCOMPARE(Held(view), bytes[static_cast<std::size_t>(i)]);
      // Activated, the document shows exactly these settings in the panel.
      frame->MdiArea()->setActiveSubWindow(reopened[i]);
      const SettingsPair shown = frame->SettingPanel()->BuildSettings();
      QCOMPARE(Arguments(shown.source, shown.data), before[static_cast<std::size_t>(i)]);
    }
    QCOMPARE(reopened[0]->View()->Zoom(), 2.0);
    const OffscreenImage& again = *reopened[0]->View()->DecodedImage();
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(again.Bits()), 2 * again.Pitch()), pixels);
    QVERIFY(reopened[0]->AutoRead() && !reopened[1]->AutoRead() && reopened[2]->AutoRead());
    QVERIFY(AutoCheck()->isChecked());
  }

  // Ctrl+S writes the decoded image at its own size with its alpha; a 1D picture as shown.
  // Save Bytes As writes the bytes read.
  void saveImageAndBytes() {
    QVERIFY(WriteBytes(Path("pixels.bin"), Pixels()));
    cli::DocumentOptions picture = FileDocument(Path("pixels.bin"), model::DataKind::TwoD);
    picture.colorFormat = 2;
    picture.width = u"2";
    picture.height = u"2";
    picture.zoom = 8;  // the file has one pixel per image pixel whatever the zoom
    frame->OpenDocumentsFrom({picture});
    Settle();

    chosen = Path("picture.png");
    KeyInView(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(askedFor, QList<int>({Command::SaveImageAs}));
    QVERIFY2(Message().startsWith(QStringLiteral("Saved the image to")), qPrintable(Message()));
    QImage saved;
    QVERIFY(saved.load(chosen, "PNG"));
    QCOMPARE(saved.size(), QSize(2, 2));
    QCOMPARE(saved.pixel(0, 0), qRgba(0x30, 0x20, 0x10, 0xff));
    QCOMPARE(saved.pixel(1, 0), qRgba(0x60, 0x50, 0x40, 0x80));
    QCOMPARE(saved.pixel(0, 1), qRgba(0x90, 0x80, 0x70, 0x00));
    QCOMPARE(saved.pixel(1, 1), qRgba(0xc0, 0xb0, 0xa0, 0x40));

    chosen = Path("bytes.raw");
    FileMenuItem(Qt::Key_B);
    QCOMPARE(askedFor.last(), int(Command::SaveBytesAs));
    QCOMPARE(ReadBytes(chosen), Pixels().left(16));
    QCOMPARE(Message(), QStringLiteral("Saved 16 bytes to \"%1\"").arg(chosen));

    cli::DocumentOptions wave = FileDocument(Path("pixels.bin"), model::DataKind::OneD);
    wave.elementType = 1;
    wave.count = u"32";
    frame->OpenDocumentsFrom({wave});
    Settle();
    chosen = Path("graph.png");
    KeyInView(Qt::Key_S, Qt::ControlModifier);
    QVERIFY(saved.load(chosen, "PNG"));
    QCOMPARE(saved.size(), frame->ActiveView()->viewport()->size());
    QCOMPARE(saved, frame->ActiveView()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32));

    // The hex grid is written whole, every row of it, however few the window shows.
    QVERIFY(WriteBytes(Path("many.bin"), QByteArray(1000, 'q')));
    cli::DocumentOptions grid = FileDocument(Path("many.bin"), model::DataKind::Text);
    grid.byteCount = u"1000";
    frame->OpenDocumentsFrom({grid});
    Settle();
    chosen = Path("grid.png");
    KeyInView(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(Message(), QStringLiteral("Saved the image to \"%1\"").arg(chosen));
    QVERIFY(saved.load(chosen, "PNG"));
    QCOMPARE(saved.size(), QSize(frame->ActiveView()->Grid().ContentWidth(), 63 * 30));
  }

  // Ctrl+Shift+C: the options quorvel-snap takes for the active document, which read back as it.
  void copySettingsAsCommandLine() {
    QVERIFY(WriteBytes(Path("a b.bin"), "0123"));
    cli::DocumentOptions text = FileDocument(Path("a b.bin"), model::DataKind::Text);
    text.byteCount = u"2*2";
    text.autoRead = true;
    text.zoom = 3;
    frame->OpenDocumentsFrom({text});
    Settle();
    KeyInView(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    const QString copied = QGuiApplication::clipboard()->text();
    QCOMPARE(copied, QStringLiteral("--file '%1' --text --bytes '2*2'").arg(Path("a b.bin")));
    QVERIFY(Message().contains(copied));
    const cli::SplitResult split = cli::SplitArguments(copied.toStdString());
    QVERIFY(split.ok);
    const cli::SnapParse parsed = cli::ParseSnapArguments(split.arguments);
    QVERIFY2(parsed.ok, parsed.error.c_str());
    QCOMPARE(cli::DocumentArguments(parsed.options),
             Arguments(frame->ActiveView()->Source(), frame->ActiveView()->Data()));
  }

  // Each failure is one message in the status bar; nothing is written and nothing breaks.
  void badInputGivesAMessageAndWritesNothing() {
    QVERIFY(WriteBytes(Path("pixels.bin"), Pixels()));
    cli::DocumentOptions picture = FileDocument(Path("pixels.bin"), model::DataKind::TwoD);
    picture.colorFormat = 2;
    picture.width = u"2";
    picture.height = u"0";  // reads nothing, decodes nothing
    frame->OpenDocumentsFrom({picture});
    Settle();

    struct Case {
      int command;
      QString path;
      QString message;
    };
    const QList<Case> cases = {
        {Command::SaveImageAs, Path("never.png"),
         "Could not save the image: this view has decoded no 2D image yet"},
        {Command::SaveBytesAs, Path("never.raw"),
         "Could not save the bytes: this view has read no bytes yet"},
        {Command::SaveSession, Path("no such folder/s.session"), "Could not save the session: cannot write"},
        {Command::SaveSession, dir->path(), "it is a folder"},
        {Command::OpenSession, Path("missing.session"),
         "Could not open the session: cannot open session file"},
        {Command::OpenSession, dir->path(), "is a folder, not a file"},
    };
    for (const Case& c : cases) {
      chosen = c.path;
      frame->OnCommand(c.command);
      QVERIFY2(Message().contains(c.message), qPrintable(c.path + ": " + Message()));
    }
    QCOMPARE(QDir(dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
             QStringList({"pixels.bin"}));
    QCOMPARE(Documents().size(), 1);

    // A malformed line is named; the lines around it still open.
    QVERIFY(WriteBytes(Path("mixed.session"), "--file " + Path("pixels.bin").toUtf8() +
                                                  " --text --bytes 4\n--file x --text --bytes 'open\n"
                                                  "--file " +
                                                  Path("pixels.bin").toUtf8() +
                                                  " --1d char --count 8 --zoom 0\n"
                                                  "--file " +
                                                  Path("pixels.bin").toUtf8() + " --1d char --count 8\n"));
    chosen = Path("mixed.session");
    frame->OnCommand(Command::OpenSession);
    Settle();
    QCOMPARE(Documents().size(), 3);
    QVERIFY2(Message().startsWith(QStringLiteral("Opened 2 documents from")), qPrintable(Message()));
    QVERIFY2(
        Message().contains(QStringLiteral("line 2: column 25: the single quote opened here is not closed")),
        qPrintable(Message()));
    QVERIFY2(Message().contains(QStringLiteral("line 3: --zoom needs a number from 1 to 128")),
             qPrintable(Message()));

    // A cancelled dialog does nothing.
    chosen.clear();
    const QString last = Message();
    frame->OnCommand(Command::SaveSession);
    QCOMPARE(Message(), last);
  }

  // A grey range from the data: the active document's range shows greyed in the 2D page's
  // minimum and maximum fields and in the read outcome field, each document its own; the
  // record keeps the typed texts.
  void rangeFromTheDataShowsInThePanelAndTheStatusBar() {
    const auto floats = [](std::initializer_list<float> values) {
      return QByteArray(reinterpret_cast<const char*>(std::data(values)),
                        static_cast<qsizetype>(values.size() * sizeof(float)));
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    QVERIFY(WriteBytes(Path("holes.bin"), floats({0, 1, 2, nan, 4, inf, -inf, 3})));
    QVERIFY(WriteBytes(Path("flat.bin"), floats({7, 7, 7, 7, 7, 7, 7, 7})));
    std::vector<cli::DocumentOptions> documents;
    for (const char* name : {"holes.bin", "flat.bin"}) {
      cli::DocumentOptions o = FileDocument(Path(name), model::DataKind::TwoD);
      o.colorFormat = 3;  // F32
      o.width = u"4";
      o.height = u"2";
      o.minimum = u"-1";
      o.maximum = u"1";
      o.rangeMode = 1;
      documents.push_back(o);
    }
    frame->OpenDocumentsFrom(documents);
    Settle();
    auto* minimum = frame->SettingPanel()->findChild<QLineEdit*>(QStringLiteral("minimum"));
    auto* maximum = frame->SettingPanel()->findChild<QLineEdit*>(QStringLiteral("maximum"));
    QVERIFY(minimum && maximum);
    const QList<CChildFrame*> open = Documents();
    QCOMPARE(open.size(), 2);
    StatusField* outcome = frame->ReadOutcomeField();
    const struct {
      CChildFrame* child;
      QString minimum, maximum, words;
    } expected[] = {
        {open[0], QStringLiteral("0"), QStringLiteral("4"),
         QStringLiteral(" \u00b7 grey range 0 to 4 from the data, 3 NaN or infinite values ignored")},
        {open[1], QStringLiteral("7"), QStringLiteral("7"), QStringLiteral(" \u00b7 constant image at 7")},
        {open[0], QStringLiteral("0"), QStringLiteral("4"),
         QStringLiteral(" \u00b7 grey range 0 to 4 from the data, 3 NaN or infinite values ignored")},
    };
    for (const auto& e : expected) {
      frame->MdiArea()->setActiveSubWindow(e.child);
      QTRY_COMPARE(frame->ActiveView(), e.child->View());
      QTRY_COMPARE(minimum->text(), e.minimum);
      QCOMPARE(maximum->text(), e.maximum);
      QVERIFY(!minimum->isEnabled() && !maximum->isEnabled());
      QVERIFY2(outcome->FullText().endsWith(e.words), qPrintable(outcome->FullText()));
      const SettingsPair shown = frame->SettingPanel()->BuildSettings();
      const auto* image = dynamic_cast<const DataSetting2D*>(shown.data.get());
      QVERIFY(image);
      QCOMPARE(image->rangeMode, 1);
      QCOMPARE(QString::fromStdU16String(image->minimum.String()), QStringLiteral("-1"));
      QCOMPARE(QString::fromStdU16String(image->maximum.String()), QStringLiteral("1"));
    }
  }
};

QTEST_MAIN(SessionCommandsTest)
#include "SessionCommandsTest.moc"
