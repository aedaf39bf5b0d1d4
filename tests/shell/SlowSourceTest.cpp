// A document on a source that takes two seconds a read, under "auto", beside the rest of the
// program: the window goes on handling events and painting while the read is under way, says the
// read is in progress, and closing the document or the whole frame during the read loses nothing
// and waits for nothing.

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "WrappedSource.h"
#include "model/Acquisition.h"
#include "model/Settings.h"
#include "model/Vocabulary.h"
#include "panel/CSettingDialog.h"
#include "shell/AutoReadScheduler.h"
#include "shell/CChildFrame.h"
#include "shell/CMainFrame.h"
#include "shell/StatusField.h"
#include "view/CDataView.h"

using namespace model;
using namespace shell;
using namespace std::chrono_literals;

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr qint64 kEventBoundMs = 400;  // the sanitizers slow every event down several times
#else
constexpr qint64 kEventBoundMs = 100;
#endif

// Paints of a widget, counted.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget) : widget_(widget) { widget->installEventFilter(this); }
  ~PaintCounter() override { widget_->removeEventFilter(this); }
  int Count() const { return count_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == widget_ && event->type() == QEvent::Paint) ++count_;
    return false;
  }

 private:
  QWidget* widget_;
  int count_ = 0;
};

std::shared_ptr<FileSetting> FileSource(const QString& path) {
  auto s = std::make_shared<FileSetting>();
  s->path.Assign(path.toStdU16String());
  return s;
}

std::shared_ptr<DataSetting2D> Grey(int w, int h) {
  auto s = std::make_shared<DataSetting2D>();
  s->width.Assign(QString::number(w).toStdU16String());
  s->height.Assign(QString::number(h).toStdU16String());
  s->colorFormat = static_cast<int32_t>(ColorFormat::U8);
  s->minimum.Assign(u"0");
  s->maximum.Assign(u"255");
  return s;
}

// The longest wait of an event posted every 20 ms, over the given time.
qint64 LongestEventWait(std::chrono::milliseconds over) {
  QElapsedTimer total;
  total.start();
  qint64 longest = 0;
  while (total.elapsed() < over.count()) {
    QElapsedTimer posted;
    posted.start();
    bool handled = false;
    QTimer::singleShot(0, qApp, [&] { handled = true; });
    while (!handled) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    longest = std::max(longest, posted.elapsed());
    QTest::qWait(20);
  }
  return longest;
}

}  // namespace

class SlowSourceTest : public QObject {
  Q_OBJECT

  std::unique_ptr<CMainFrame> frame;
  QTemporaryDir dir;
  std::atomic<int> slowReads{0};

  // A document on a 64 x 64 grey image file, read once quickly, then on a source that takes two
  // seconds a read.
  CChildFrame* SlowDocument() {
    const QString path = dir.filePath(QStringLiteral("grey.bin"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return nullptr;
    QByteArray bytes(64 * 64, '\0');
    for (int i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 251);
    file.write(bytes);
    file.close();
    CChildFrame* child = frame->OpenDocumentWindow();
    view::CDataView* view = child->View();
    view->ReadAndShow(FileSource(path), Grey(64, 64));
    if (!view->WaitForFrames()) return nullptr;
    // The panel shows the active document's pair, as after typing it: the ticks read with it.
    frame->SettingPanel()->LoadSettings(view->Source(), view->Data());
    view->SetSourceMaker(
        support::WrappedSource::Maker([this](uint64_t, void*, std::size_t, const auto& read) {
          ++slowReads;
          std::this_thread::sleep_for(2s);  // a read that cannot be interrupted
          return read();
        }));
    return child;
  }

  QCheckBox* AutoCheck() const {
    return frame->SettingPanel()->findChild<QCheckBox*>(QStringLiteral("autoCheck"));
  }

 private slots:
  void init() {
    QVERIFY(dir.isValid());
    slowReads = 0;
    frame = std::make_unique<CMainFrame>();
    frame->resize(1000, 700);
    frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
  }

  void cleanup() {
    frame.reset();
    // Abandoned readers finish their sleep and end; nothing may outlive the test.
    QVERIFY(view::CDataView::ReadersEnded(5000ms));
  }

  void windowAnswersWhileAReadIsUnderWay() {
    CChildFrame* slow = SlowDocument();
    QVERIFY(slow);
    view::CDataView* view = slow->View();
    QTest::mouseClick(AutoCheck(), Qt::LeftButton);
    QVERIFY(AutoCheck()->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(view->ReadPending() && slowReads.load() == 1, 3000);

    // Posted events are handled at once all through the read.
    const qint64 longest = LongestEventWait(1200ms);
    QVERIFY2(longest < kEventBoundMs, qPrintable(QString::number(longest)));

    // The outcome field says the read is in progress, with its time.
    StatusField* outcome = frame->ReadOutcomeField();
    QTRY_VERIFY_WITH_TIMEOUT(outcome->FullText().startsWith(QStringLiteral("reading\u2026")), 2000);
    QVERIFY2(outcome->FullText().contains(QStringLiteral(" s so far")), qPrintable(outcome->FullText()));

    // A zoom change is painted at once, from the picture already held.
    QVERIFY(view->ReadPending());
    PaintCounter paints(view->viewport());
    view->setFocus();
    QElapsedTimer zoomed;
    zoomed.start();
    QTest::keyClick(view, Qt::Key_Plus);
    QTRY_VERIFY_WITH_TIMEOUT(paints.Count() > 0, 1000);
    QVERIFY2(zoomed.elapsed() < kEventBoundMs, qPrintable(QString::number(zoomed.elapsed())));
    QCOMPARE(view->Zoom(), 2.0);
    QVERIFY(view->DecodedImage() != nullptr);

    // The read arrives; the next tick after it reads again, none piles up meanwhile.
    QTRY_VERIFY_WITH_TIMEOUT(!outcome->FullText().startsWith(QStringLiteral("reading")), 4000);
    QVERIFY(slowReads.load() <= 2);
  }

  // Closing the document during the read: nothing waits for the read, nothing crashes, the
  // other document goes on.
  void closingTheDocumentDuringARead() {
    CChildFrame* slow = SlowDocument();
    QVERIFY(slow);
    CChildFrame* other = frame->OpenDocumentWindow();
    frame->MdiArea()->setActiveSubWindow(slow);
    slow->View()->ReadAndShow(slow->View()->Source(), slow->View()->Data());
    QTRY_VERIFY_WITH_TIMEOUT(slowReads.load() == 1, 2000);
    QElapsedTimer closing;
    closing.start();
    slow->close();
    QTRY_COMPARE(frame->MdiArea()->subWindowList().size(), 1);
    QVERIFY2(closing.elapsed() < 1000, qPrintable(QString::number(closing.elapsed())));
    QCOMPARE(frame->ActiveView(), other->View());
    QVERIFY(LongestEventWait(300ms) < kEventBoundMs);
  }

  // The whole frame going during a read (the program quitting) waits for no read.
  void quittingDuringARead() {
    CChildFrame* slow = SlowDocument();
    QVERIFY(slow);
    QTest::mouseClick(AutoCheck(), Qt::LeftButton);
    slow->View()->ReadAndShow(slow->View()->Source(), slow->View()->Data());
    QTRY_VERIFY_WITH_TIMEOUT(slowReads.load() == 1, 2000);
    QElapsedTimer quitting;
    quitting.start();
    frame->close();
    frame.reset();
    QVERIFY2(quitting.elapsed() < 1000, qPrintable(QString::number(quitting.elapsed())));
    QVERIFY(!view::CDataView::ReadersEnded(0ms));  // the read is still asleep, abandoned
  }
};

QTEST_MAIN(SlowSourceTest)
#include "SlowSourceTest.moc"
