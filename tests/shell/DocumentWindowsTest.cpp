// The document windows as the user tells them apart: their titles, the frame's title, the Window
// menu's list, the mark of a failed read on every document, the most documents held, File > New
// and File > Close, and how documents opened together are laid out.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <memory>

#include "cli/DocumentOptions.h"
#include "panel/CSettingDialog.h"
#include "panel/DocumentTitle.h"
#include "shell/CChildFrame.h"
#include "shell/CMainFrame.h"
#include "shell/Commands.h"
#include "shell/DocumentLimit.h"
#include "shell/StatusField.h"
#include "view/CDataView.h"

using namespace shell;

Q_DECLARE_METATYPE(cli::DocumentOptions)

namespace {

bool WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

cli::DocumentOptions TextOf(const QString& path, const char16_t* bytes) {
  cli::DocumentOptions o;
  o.source = model::SourceKind::File;
  o.filePath = path.toStdU16String();
  o.interpretation = model::DataKind::Text;
  o.byteCount = bytes;
  return o;
}

cli::DocumentOptions ProcessImage(const std::u16string& name) {
  cli::DocumentOptions o;
  o.source = model::SourceKind::Process;
  o.processName = name;
  o.base = u"10001000";
  o.interpretation = model::DataKind::TwoD;
  o.colorFormat = 2;  // B8G8R8A8
  o.width = u"256";
  o.height = u"256";
  return o;
}

void Settle(CMainFrame& frame) {
  for (QMdiSubWindow* window : frame.MdiArea()->subWindowList())
    if (auto* child = qobject_cast<CChildFrame*>(window)) QVERIFY(child->View()->WaitForFrames());
}

QList<CChildFrame*> Documents(const CMainFrame& frame) {
  QList<CChildFrame*> open;
  for (QMdiSubWindow* window : frame.MdiArea()->subWindowList(QMdiArea::CreationOrder))
    if (auto* child = qobject_cast<CChildFrame*>(window)) open << child;
  return open;
}

// The Window menu's list as it shows when opened: the items after its separator.
QList<QAction*> WindowList(CMainFrame& frame) {
  QMenu* menu = frame.WindowMenu();
  emit menu->aboutToShow();
  QList<QAction*> items;
  bool list = false;
  for (QAction* action : menu->actions()) {
    if (action->isSeparator())
      list = true;
    else if (list)
      items << action;
  }
  return items;
}

}  // namespace

class DocumentWindowsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<CMainFrame> frame;
  std::unique_ptr<QTemporaryDir> dir;
  QString data;  // a file of 64 bytes

 private slots:
  void init() {
    dir = std::make_unique<QTemporaryDir>();
    data = dir->filePath(QStringLiteral("data.bin"));
    QVERIFY(WriteBytes(data, QByteArray(64, 'q')));
    frame = std::make_unique<CMainFrame>();
    frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
  }
  void cleanup() {
    frame.reset();
    dir.reset();
  }

  // The description of a pair, from the records' texts alone; hostile texts stay on one line of
  // bounded length, their ends kept.
  void describesPairs_data() {
    QTest::addColumn<cli::DocumentOptions>("document");
    QTest::addColumn<QString>("expected");
    QTest::newRow("image of a process")
        << ProcessImage(u"quorvel-demo") << "quorvel-demo \u00B7 2D B8G8R8A8 256 \u00D7 256 @ 0x10001000";
    cli::DocumentOptions text = TextOf(QStringLiteral("/a/b/counters.bin"), u"16*4");
    text.offset = u"sym(\"demo_counters\")";
    text.multiplier = 2;
    QTest::newRow("text of a file")
        << text << "counters.bin \u00B7 TEXT 16*4 bytes @ 0x0 + sym(\"demo_counters\") \u00D7 2";
    cli::DocumentOptions graph;
    graph.source = model::SourceKind::Process;
    graph.targetKind = 1;
    graph.processId = 4242;
    graph.base = u"0x7ffd0000";
    graph.interpretation = model::DataKind::OneD;
    graph.elementType = 8;  // float
    graph.count = u"u32(sym(\"demo_wave_count\"))";
    QTest::newRow("graph of a process id")
        << graph << "pid 4242 \u00B7 1D float \u00D7 u32(sym(\"demo_wave_count\")) @ 0x7ffd0000";
    QTest::newRow("empty fields") << ProcessImage(u"")
                                  << "no process \u00B7 2D B8G8R8A8 256 \u00D7 256 @ 0x10001000";
  }
  void describesPairs() {
    QFETCH(cli::DocumentOptions, document);
    QFETCH(QString, expected);
    QCOMPARE(panel::DescribePair(*cli::MakeSourceSetting(document), *cli::MakeDataSetting(document), {}),
             expected);
  }

  void hostileTextsStayOnOneShortLine() {
    cli::DocumentOptions document = ProcessImage(u"a\"b\nc\td\r\u2028e");
    document.width = std::u16string(120, u'9') + u"\n+1";
    document.offset = u"\"\n\n\"";
    const QString words =
        panel::DescribePair(*cli::MakeSourceSetting(document), *cli::MakeDataSetting(document), {});
    QVERIFY(words.size() <= panel::kTitleDescriptionLength);
    for (const QChar c : words) QVERIFY2(c.isPrint(), qPrintable(words));
    QVERIFY2(words.startsWith(QStringLiteral("a\"b c d e \u00B7 2D B8G8R8A8 9999")), qPrintable(words));
    QVERIFY2(words.contains(QStringLiteral("\u2026")), qPrintable(words));
    // A long file path keeps its file name; a surrogate pair at the cut is kept whole.
    const QString path = QStringLiteral("/") + QString(900, QLatin1Char('d')) + QStringLiteral("/pic.raw");
    QCOMPARE(panel::SourceWords(*cli::MakeSourceSetting(TextOf(path, u"1")), {}), QStringLiteral("pic.raw"));
    const QString emoji = QString(10, QChar(0xD83D)).replace(QChar(0xD83D), QStringLiteral("\U0001F600"));
    for (int length = 1; length < 12; ++length) {
      const QString cut = panel::OneLine(emoji, length);
      QVERIFY(cut.size() <= length);
      for (qsizetype i = 0; i < cut.size(); ++i)
        if (cut[i].isHighSurrogate()) QVERIFY(i + 1 < cut.size() && cut[i + 1].isLowSurrogate());
    }
  }

  // The window's title is the described "Document" and its pair; the frame's names the session.
  void titlesNameDocumentAndSession() {
    frame->OpenDocumentsFrom({TextOf(data, u"16"), ProcessImage(u"no-such-program-\"x\"")});
    Settle(*frame);
    const QList<CChildFrame*> documents = Documents(*frame);
    QCOMPARE(documents.size(), 2);
    QCOMPARE(documents[0]->windowTitle(),
             QStringLiteral("Document \u2014 data.bin \u00B7 TEXT 16 bytes @ 0x0"));
    QVERIFY2(documents[1]->windowTitle().startsWith(
                 QStringLiteral("Document \u2014 no-such-program-\"x\" \u00B7 2D B8G8R8A8 256 \u00D7 256 @ "
                                "0x10001000 \u2014 stale "
                                "since ")),
             qPrintable(documents[1]->windowTitle()));
    QCOMPARE(frame->windowTitle(), QStringLiteral("Quorvel"));

#ifdef _WIN32
    // Windows file names hold no line break: a name of other characters.
    const QString session = dir->filePath(QStringLiteral("two  \u00FCml\u00E4ut lines.session"));
    const QString shown = QStringLiteral("two \u00FCml\u00E4ut lines.session");
#else
    const QString session = dir->filePath(QStringLiteral("two\nlines.session"));
    const QString shown = QStringLiteral("two lines.session");
#endif
    QString message;
    QVERIFY2(frame->SaveSession(session, message), qPrintable(message));
    QCOMPARE(frame->windowTitle(), QStringLiteral("Quorvel \u2014 ") + shown);
    QVERIFY(frame->OpenSession(session, message));
    QCOMPARE(Documents(*frame).size(), 4);
  }

  // A failed read marks its own window, active or not: a frame in a warning colour, the reason in
  // the tooltip, a title suffix that keeps the time of the first failure; a good read clears it.
  void failedReadMarksEveryDocument() {
    frame->OpenDocumentsFrom({TextOf(data, u"16"), TextOf(data, u"32")});
    Settle(*frame);
    const QList<CChildFrame*> documents = Documents(*frame);
    QCOMPARE(frame->ActiveView(), documents[0]->View());
    for (CChildFrame* child : documents) {
      QVERIFY(!child->IsStale());
      QVERIFY(child->StaleMarker()->isHidden());
    }
    QVERIFY(QFile::remove(data));
    CChildFrame* inactive = documents[1];
    view::CDataView* view = inactive->View();
    view->ReadAndShow(view->Source(), view->Data());
    QVERIFY(view->WaitForFrames());
    QVERIFY(inactive->IsStale());
    QVERIFY(!documents[0]->IsStale());
    QVERIFY(inactive->StaleMarker()->isVisible());
    // The marker lies in the window's border around the view, over none of the picture.
    QWidget* marker = inactive->StaleMarker();
    const QRegion outline = marker->mask().translated(marker->pos());
    QVERIFY(!outline.isEmpty());
    QVERIFY(outline.intersected(view->geometry()).isEmpty());
    QVERIFY(marker->geometry().contains(view->geometry()));
    QVERIFY(inactive->rect().contains(marker->geometry()));
    // Maximised, the window has no border: only the title tells.
    inactive->showMaximized();
    QVERIFY(marker->isHidden());
    inactive->showNormal();
    QVERIFY(marker->isVisible());
    QVERIFY(marker->mask().translated(marker->pos()).intersected(view->geometry()).isEmpty());
    const QString title = inactive->windowTitle();
    QVERIFY2(
        title.contains(QStringLiteral(" \u2014 stale since ") + inactive->StaleSince().toString("HH:mm:ss")),
        qPrintable(title));
    QVERIFY2(inactive->toolTip().contains(QStringLiteral("data.bin")), qPrintable(inactive->toolTip()));
    QVERIFY2(inactive->toolTip().count(QLatin1Char('\n')) == 1, qPrintable(inactive->toolTip()));
    // The tip shows over the title bar, not over the picture, where the readout is.
    const QPoint overView = view->geometry().center();
    QHelpEvent overPicture(QEvent::ToolTip, overView, inactive->mapToGlobal(overView));
    QApplication::sendEvent(inactive, &overPicture);
    QVERIFY(!QToolTip::isVisible());
    const QPoint overTitle(view->geometry().center().x(), view->geometry().top() / 2);
    QHelpEvent overBar(QEvent::ToolTip, overTitle, inactive->mapToGlobal(overTitle));
    QApplication::sendEvent(inactive, &overBar);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), inactive->toolTip());
    QToolTip::hideText();
    // Another failure a second later leaves the title as it was.
    QTest::qWait(1100);
    view->ReadAndShow(view->Source(), view->Data());
    QVERIFY(view->WaitForFrames());
    QCOMPARE(inactive->windowTitle(), title);

    QVERIFY(WriteBytes(data, QByteArray(64, 'r')));
    view->ReadAndShow(view->Source(), view->Data());
    QVERIFY(view->WaitForFrames());
    QVERIFY(!inactive->IsStale());
    QVERIFY(inactive->StaleMarker()->isHidden());
    QVERIFY(!inactive->windowTitle().contains(QStringLiteral("stale")));
  }

  // The Window menu lists the documents in their opening order under their titles, the active
  // one checked; Alt+1 ... Alt+9 and the items activate them.
  void windowMenuListsDocuments() {
    std::vector<cli::DocumentOptions> opened;
    for (const char16_t* bytes : {u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"10", u"11"})
      opened.push_back(TextOf(data, bytes));
    opened[2].filePath = (dir->filePath(QStringLiteral("R&D.bin"))).toStdU16String();
    frame->OpenDocumentsFrom(opened);
    Settle(*frame);
    const QList<CChildFrame*> documents = Documents(*frame);
    QList<QAction*> items = WindowList(*frame);
    QCOMPARE(items.size(), 11);
    QCOMPARE(items[0]->text(), QStringLiteral("&1 Document \u2014 data.bin \u00B7 TEXT 1 bytes @ 0x0"));
    QVERIFY2(items[2]->text().startsWith(QStringLiteral("&3 Document \u2014 R&&D.bin")),
             qPrintable(items[2]->text()));
    QCOMPARE(items[10]->text(), QStringLiteral("Document \u2014 data.bin \u00B7 TEXT 11 bytes @ 0x0"));
    QCOMPARE(items[4]->shortcut(), QKeySequence(QStringLiteral("Alt+5")));
    for (int i = 0; i < items.size(); ++i) QCOMPARE(items[i]->isChecked(), i == 0);

    QTest::keyClick(frame.get(), Qt::Key_5, Qt::AltModifier);
    QCOMPARE(frame->ActiveView(), documents[4]->View());
    items = WindowList(*frame);
    for (int i = 0; i < items.size(); ++i) QCOMPARE(items[i]->isChecked(), i == 4);
    items[10]->trigger();
    QCOMPARE(frame->ActiveView(), documents[10]->View());
    items = WindowList(*frame);
    QVERIFY(items[10]->isChecked() && !items[4]->isChecked());
    // Closing one shortens the list and renumbers the rest.
    documents[0]->close();
    items = WindowList(*frame);
    QCOMPARE(items.size(), 10);
    QVERIFY(items[0]->text().startsWith(QStringLiteral("&1 Document \u2014 data.bin \u00B7 TEXT 2 bytes")));
  }

  // File > New and File > Close in the document menu; Close takes Ctrl+F4 and shows it.
  void fileNewAndClose() {
    frame->OnCommand(Command::New);
    QCOMPARE(frame->CurrentMenu(), CMainFrame::kDocumentMenu);
    QMenu* file = nullptr;
    for (QAction* action : frame->menuBar()->actions())
      if (action->text() == QStringLiteral("&File")) file = action->menu();
    QVERIFY(file);
    QAction* newItem = frame->CommandAction(Command::New);
    QAction* closeItem = frame->CommandAction(Command::Close);
    QVERIFY(file->actions().contains(newItem) && file->actions().contains(closeItem));
    QCOMPARE(closeItem->shortcut(), QKeySequence(QStringLiteral("Ctrl+F4")));
    QCOMPARE(frame->CommandAction(Command::ZoomIn)->shortcut(), QKeySequence(QKeySequence::ZoomIn));
    QCOMPARE(frame->CommandAction(Command::ZoomOut)->shortcut(), QKeySequence(QKeySequence::ZoomOut));
    newItem->trigger();
    QCOMPARE(Documents(*frame).size(), 2);
    CChildFrame* second = Documents(*frame).last();
    QCOMPARE(frame->ActiveView(), second->View());
    closeItem->trigger();
    QTRY_COMPARE(Documents(*frame).size(), 1);
    QVERIFY(closeItem->isEnabled());
    QTest::keyClick(frame.get(), Qt::Key_F4, Qt::ControlModifier);
    QTRY_VERIFY(Documents(*frame).isEmpty());
    QCOMPARE(frame->CurrentMenu(), CMainFrame::kFrameMenu);
    QVERIFY(!closeItem->isEnabled());
  }

  // One document opened alone fills the area; several are tiled.
  void oneMaximisedSeveralTiled() {
    frame->OpenDocumentsFrom({TextOf(data, u"16")});
    QVERIFY(Documents(*frame).first()->isMaximized());
    Documents(*frame).first()->close();
    QTRY_VERIFY(Documents(*frame).isEmpty());
    frame->OpenDocumentsFrom({TextOf(data, u"16"), TextOf(data, u"8")});
    const QList<CChildFrame*> documents = Documents(*frame);
    QVERIFY(!documents[0]->isMaximized() && !documents[1]->isMaximized());
    QVERIFY(!documents[0]->geometry().intersects(documents[1]->geometry()));
  }

  // An edit typed into the panel and not yet read goes to the document it was typed for when
  // another one is activated, and the status bar says so; a switch without one says nothing.
  void unsentEditGoesToItsDocument() {
    frame->OpenDocumentsFrom({TextOf(data, u"16"), TextOf(data, u"32")});
    Settle(*frame);
    const QList<CChildFrame*> documents = Documents(*frame);
    frame->MdiArea()->setActiveSubWindow(documents[1]);
    frame->MdiArea()->setActiveSubWindow(documents[0]);
    QCOMPARE(frame->MessageField()->FullText(), QString());

    auto* count = frame->SettingPanel()->findChild<QLineEdit*>(QStringLiteral("byteCount"));
    QVERIFY(count && count->isVisible());
    QCOMPARE(count->text(), QStringLiteral("16"));
    count->setFocus();
    count->selectAll();
    QTest::keyClicks(count, QStringLiteral("8"));
    QTest::keyClick(frame.get(), Qt::Key_2, Qt::AltModifier);
    QCOMPARE(frame->ActiveView(), documents[1]->View());
    Settle(*frame);
    // The first document read with the typed count; the panel shows the second's own.
    QCOMPARE(documents[0]->View()->Bytes().size(), std::size_t{8});
    QVERIFY2(documents[0]->windowTitle().contains(QStringLiteral("TEXT 8 bytes")),
             qPrintable(documents[0]->windowTitle()));
    QCOMPARE(documents[1]->View()->Bytes().size(), std::size_t{32});
    QCOMPARE(count->text(), QStringLiteral("32"));
    const QString message = frame->MessageField()->FullText();
    QVERIFY2(
        message.contains(QStringLiteral("typed for \u201CDocument \u2014 data.bin \u00B7 TEXT 16 bytes")) &&
            message.contains(QStringLiteral("applied")),
        qPrintable(message));

    // Back without an edit: nothing is read, nothing said.
    frame->ShowMessage({});
    QTest::keyClick(frame.get(), Qt::Key_1, Qt::AltModifier);
    Settle(*frame);
    QCOMPARE(frame->MessageField()->FullText(), QString());
    QCOMPARE(documents[1]->View()->Bytes().size(), std::size_t{32});
  }

  // More documents than the program holds: the first ones open, the rest are counted; New then
  // opens none and says why.
  void documentsBeyondTheBoundAreLeftOut() {
    std::vector<cli::DocumentOptions> many(kMostDocuments + 7, TextOf(data, u"4"));
    QCOMPARE(frame->OpenDocumentsFrom(many), std::size_t{7});
    QCOMPARE(Documents(*frame).size(), kMostDocuments);
    QCOMPARE(frame->OpenDocumentsFrom({TextOf(data, u"4")}), std::size_t{1});
    QCOMPARE(frame->OpenDocumentWindow(), nullptr);
    frame->OnCommand(Command::New);
    QCOMPARE(Documents(*frame).size(), kMostDocuments);
    QVERIFY2(frame->MessageField()->FullText().contains(
                 QStringLiteral("%1 documents are open").arg(kMostDocuments)),
             qPrintable(frame->MessageField()->FullText()));
    Settle(*frame);
    // A session of them says so.
    const QString session = dir->filePath(QStringLiteral("many.session"));
    QString message;
    QVERIFY(frame->SaveSession(session, message));
    Documents(*frame).first()->close();
    QTRY_COMPARE(Documents(*frame).size(), kMostDocuments - 1);
    QVERIFY(frame->OpenSession(session, message));
    QCOMPARE(message.section(QLatin1Char(';'), 0, 0),
             QStringLiteral("Opened 1 document from \"%1\"").arg(session));
    QVERIFY2(message.contains(QStringLiteral("%1 left out").arg(kMostDocuments - 1)), qPrintable(message));
    Settle(*frame);
  }
};

QTEST_MAIN(DocumentWindowsTest)
#include "DocumentWindowsTest.moc"
