// Each document's "auto" interval: a 0.1 s document reads about ten times a second, as fast as
// possible never starts a read before the last frame was shown, the status bar shows the rate the
// active document achieves and says when its source cannot keep up, the panel's choice and the
// session lines carry the interval, and a covered document reads without being painted until it
// shows again.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QMdiArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "WrappedSource.h"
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

}  // namespace

class AutoRateTest : public QObject {
  Q_OBJECT

  std::unique_ptr<CMainFrame> frame;
  QTemporaryDir dir;

  // A document on a 64 x 64 grey image file, read once, its pair shown in the panel.
  CChildFrame* FileDocument() {
    const QString path = dir.filePath(QStringLiteral("grey.bin"));
    if (!QFile::exists(path)) {
      QFile file(path);
      if (!file.open(QIODevice::WriteOnly)) return nullptr;
      QByteArray bytes(64 * 64, '\0');
      for (int i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 251);
      file.write(bytes);
    }
    CChildFrame* child = frame->OpenDocumentWindow();
    view::CDataView* view = child->View();
    view->ReadAndShow(FileSource(path), Grey(64, 64));
    if (!view->WaitForFrames()) return nullptr;
    if (view == frame->ActiveView()) frame->SettingPanel()->LoadSettings(view->Source(), view->Data());
    return child;
  }

  QComboBox* IntervalBox() const {
    return frame->SettingPanel()->findChild<QComboBox*>(QStringLiteral("autoInterval"));
  }
  QCheckBox* AutoCheck() const {
    return frame->SettingPanel()->findChild<QCheckBox*>(QStringLiteral("autoCheck"));
  }
  // Chooses an interval in the panel as the user does, by the label shown.
  void Choose(const QString& label) {
    QComboBox* box = IntervalBox();
    const int index = box->findText(label);
    QVERIFY2(index >= 0, qPrintable(label));
    box->setCurrentIndex(index);
    emit box->activated(index);
  }

 private slots:
  void init() {
    QVERIFY(dir.isValid());
    frame = std::make_unique<CMainFrame>();
    frame->resize(1000, 700);
    frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
  }

  void cleanup() {
    frame.reset();
    QVERIFY(view::CDataView::ReadersEnded(5000ms));
  }

  // The intervals of the list, each measured over its reads: a document reads at about its rate
  // (the timer may be late, never early by a whole read), and the status bar says so.
  void intervalSetsTheRate_data() {
    QTest::addColumn<int>("ms");
    QTest::addColumn<QString>("label");
    QTest::newRow("0.05 s") << 50 << "0.05 s";
    QTest::newRow("0.1 s") << 100 << "0.1 s";
    QTest::newRow("0.2 s") << 200 << "0.2 s";
  }
  void intervalSetsTheRate() {
    QFETCH(int, ms);
    QFETCH(QString, label);
    CChildFrame* child = FileDocument();
    QVERIFY(child);
    Choose(label);
    QCOMPARE(AutoReadScheduler::Interval(child), std::chrono::milliseconds(ms));
    QTest::mouseClick(AutoCheck(), Qt::LeftButton);
    QVERIFY(frame->AutoReads()->IsAuto(child));
    QSignalSpy reads(child->View(), &view::CDataView::frameShown);
    QElapsedTimer clock;
    clock.start();
    QTest::qWait(1500);
    const double seconds = static_cast<double>(clock.elapsed()) / 1000.0;
    const double expected = seconds * 1000.0 / ms;
    QVERIFY2(reads.size() >= expected * 0.7 && reads.size() <= expected + 2,
             qPrintable(QStringLiteral("%1 reads in %2 s").arg(reads.size()).arg(seconds)));
    const std::optional<AutoReadScheduler::Rate> rate = frame->AutoReads()->AchievedRate(child);
    QVERIFY(rate);
    QVERIFY2(rate->readsPerSecond > 700.0 / ms && rate->readsPerSecond < 1300.0 / ms,
             qPrintable(QString::number(rate->readsPerSecond)));
    QVERIFY(rate->keepsUp);
    const QString text = frame->ReadRateField()->FullText();
    QVERIFY2(text.startsWith(
                 QStringLiteral("auto %1: ").arg(label == "0.05 s" ? "50 ms" : QString::number(ms) + " ms")),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral(" reads/s, ")) && text.endsWith(QStringLiteral(" a read")),
             qPrintable(text));
    QVERIFY(!frame->ReadRateField()->IsWarning());
  }

  // As fast as possible: the next read starts only once the last frame has been shown, so that
  // never more than one request is under way, and it reads far more often than the fastest tick.
  void asFastAsPossibleNeverQueues() {
    CChildFrame* child = FileDocument();
    QVERIFY(child);
    view::CDataView* view = child->View();
    std::atomic<int> started{0};
    std::atomic<int> shown{0};
    std::atomic<int> early{0};  // reads that started before the previous frame was shown
    connect(view, &view::CDataView::frameShown, this, [&] { ++shown; });
    auto wrapped = support::WrappedSource::Maker([](uint64_t, void*, std::size_t, const auto& read) {
      std::this_thread::sleep_for(2ms);
      return read();
    });
    view->SetSourceMaker([&, wrapped](const SourceSetting& setting) {
      if (started.load() != shown.load()) ++early;
      ++started;
      return wrapped(setting);
    });
    Choose(QStringLiteral("as fast as possible"));
    QCOMPARE(AutoReadScheduler::Interval(child), AutoReadScheduler::kAsFastAsPossible);
    QTest::mouseClick(AutoCheck(), Qt::LeftButton);
    QTest::qWait(1000);
    QTest::mouseClick(AutoCheck(), Qt::LeftButton);  // off: nothing more is started
    QTRY_VERIFY(!view->ReadPending());
    QCOMPARE(early.load(), 0);
    QVERIFY2(shown.load() > 40, qPrintable(QString::number(shown.load())));
    QCOMPARE(started.load(), shown.load());
    QTest::qWait(100);
    QCOMPARE(started.load(), shown.load());
    view->SetSourceMaker({});
  }

  // A source slower than the interval: the rate falls short and the status bar says the source
  // cannot keep up, as a warning.
  void aSlowSourceSaysItCannotKeepUp() {
    CChildFrame* child = FileDocument();
    QVERIFY(child);
    child->View()->SetSourceMaker(
        support::WrappedSource::Maker([](uint64_t, void*, std::size_t, const auto& read) {
          std::this_thread::sleep_for(150ms);
          return read();
        }));
    Choose(QStringLiteral("0.05 s"));
    QTest::mouseClick(AutoCheck(), Qt::LeftButton);
    StatusField* field = frame->ReadRateField();
    QTRY_VERIFY_WITH_TIMEOUT(field->FullText().contains(QStringLiteral("cannot keep up")), 3000);
    QVERIFY(field->IsWarning());
    const std::optional<AutoReadScheduler::Rate> rate = frame->AutoReads()->AchievedRate(child);
    QVERIFY(rate && !rate->keepsUp && rate->readSeconds >= 0.15);
    // Unticked, the field is empty again.
    QTest::mouseClick(AutoCheck(), Qt::LeftButton);
    QCOMPARE(field->FullText(), QString());
  }

  // The panel's choice belongs to the active document: each document keeps its own, activation
  // shows it, code setting it emits nothing, and without a document the choice is disabled.
  void panelChoiceFollowsTheActiveDocument() {
    QComboBox* box = IntervalBox();
    QVERIFY(box);
    QCOMPARE(box->count(), 9);
    QCOMPARE(box->itemText(0), QStringLiteral("0.05 s"));
    QCOMPARE(box->itemText(8), QStringLiteral("as fast as possible"));
    QVERIFY(!box->isEnabled());
    CChildFrame* a = FileDocument();
    CChildFrame* b = FileDocument();
    QVERIFY(a && b);
    QVERIFY(box->isEnabled());
    QCOMPARE(box->currentText(), QStringLiteral("1 s"));
    Choose(QStringLiteral("5 s"));
    QCOMPARE(AutoReadScheduler::Interval(b), 5000ms);
    QCOMPARE(AutoReadScheduler::Interval(a), 1000ms);
    frame->MdiArea()->setActiveSubWindow(a);
    QCOMPARE(box->currentText(), QStringLiteral("1 s"));
    Choose(QStringLiteral("0.2 s"));
    frame->MdiArea()->setActiveSubWindow(b);
    QCOMPARE(box->currentText(), QStringLiteral("5 s"));
    QCOMPARE(AutoReadScheduler::Interval(a), 200ms);

    QSignalSpy chosen(frame->SettingPanel(), &panel::CSettingDialog::autoIntervalChosen);
    frame->SettingPanel()->ShowAutoInterval(100);
    QCOMPARE(box->currentText(), QStringLiteral("0.1 s"));
    frame->SettingPanel()->ShowAutoInterval(123);  // not a choice: stays
    QCOMPARE(box->currentText(), QStringLiteral("0.1 s"));
    QCOMPARE(chosen.size(), 0);
    Choose(QStringLiteral("as fast as possible"));
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.at(0).at(0).toInt(), 0);
    // Ticking "auto" keeps the interval chosen before.
    QTest::mouseClick(AutoCheck(), Qt::LeftButton);
    QCOMPARE(AutoReadScheduler::Interval(b), AutoReadScheduler::kAsFastAsPossible);
    QVERIFY(frame->AutoReads()->IsAuto(b));
  }

  // Sessions carry "auto" with its interval, and documents opened from them take it; the command
  // line copied for quorvel-snap leaves both out.
  void sessionsCarryTheInterval() {
    CChildFrame* a = FileDocument();
    QVERIFY(a);
    Choose(QStringLiteral("0.1 s"));
    QTest::mouseClick(AutoCheck(), Qt::LeftButton);
    CChildFrame* b = FileDocument();
    QVERIFY(b);
    Choose(QStringLiteral("2 s"));  // not on "auto": not written
    QVERIFY(!frame->SettingsCommandLine().contains(QStringLiteral("--auto")));
    const QString path = dir.filePath(QStringLiteral("rate.session"));
    QString message;
    QVERIFY2(frame->SaveSession(path, message), qPrintable(message));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY2(text.contains(QStringLiteral(" --auto=0.1\n")), qPrintable(text));
    QCOMPARE(text.count(QStringLiteral("--auto")), 1);

    frame.reset();
    QVERIFY(view::CDataView::ReadersEnded(5000ms));
    init();
    QVERIFY2(frame->OpenSession(path, message), qPrintable(message));
    const std::vector<CChildFrame*> autos = frame->AutoReads()->AutoDocuments();
    QCOMPARE(autos.size(), std::size_t{1});
    QCOMPARE(AutoReadScheduler::Interval(autos[0]), 100ms);
    frame->MdiArea()->setActiveSubWindow(autos[0]);
    QCOMPARE(IntervalBox()->currentText(), QStringLiteral("0.1 s"));
  }

  // A document covered by a maximised one, or minimised, goes on reading at its rate but is not
  // painted; when it shows again it paints the latest frame.
  void aCoveredDocumentReadsButIsNotPainted() {
    CChildFrame* covered = FileDocument();
    QVERIFY(covered);
    Choose(QStringLiteral("0.05 s"));
    QTest::mouseClick(AutoCheck(), Qt::LeftButton);
    CChildFrame* top = FileDocument();
    QVERIFY(top);
    top->showMaximized();
    QTRY_VERIFY(covered->View()->PaintDeferred());
    QVERIFY(!top->View()->PaintDeferred());
    view::CDataView* view = covered->View();
    PaintCounter paints(view->viewport());
    QSignalSpy reads(view, &view::CDataView::frameShown);
    QTest::qWait(500);
    QVERIFY2(reads.size() >= 4, qPrintable(QString::number(reads.size())));
    QCOMPARE(paints.Count(), 0);

    // Shown again (the maximised one restored): the latest frame is painted.
    top->showNormal();
    QTRY_VERIFY(!view->PaintDeferred());
    QTRY_VERIFY(paints.Count() > 0);

    // Minimised: reads go on, paints stop.
    covered->showMinimized();
    QTRY_VERIFY(view->PaintDeferred());
    const int before = paints.Count();
    const auto readsBefore = reads.size();
    QTest::qWait(400);
    QVERIFY(reads.size() >= readsBefore + 3);
    QCOMPARE(paints.Count(), before);
    covered->showNormal();
    QTRY_VERIFY(!view->PaintDeferred());
  }
};

QTEST_MAIN(AutoRateTest)
#include "AutoRateTest.moc"
