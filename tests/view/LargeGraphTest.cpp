// The desktop with a graph of 16,000,000 samples (bench/view measures how long its read and
// paint take), and pictures that show nothing stale when the interpretation changes.

#include <QtTest>

#include <vector>

#include "ViewTestSupport.h"
#include "model/MemoryBudget.h"

using namespace model;
using namespace view;
using namespace viewtest;

namespace {

constexpr int kSamples = 16000000;
const QRgb kBlack = qRgb(0, 0, 0);

}  // namespace

class LargeGraphTest : public QObject {
  Q_OBJECT

 private slots:
  // 16 MB of "char" samples from a real file: every column of the plot shows the data, and a
  // repaint without a change shows the same picture.
  void SixteenMillionSamplesFillThePlot() {
    TempFile file;
    std::vector<uint8_t> bytes(kSamples);
    for (int i = 0; i < kSamples; ++i) bytes[std::size_t(i)] = uint8_t((i >> 14) & 0x7F);  // a sawtooth
    QVERIFY(file.Write(bytes));
    CDataView view;
    QVERIFY(ShowWithClient(view, QSize(800, 400)));
    view.ReadAndShow(file.Source(), Setting1D(kSamples, ElementType::Char));
    view.WaitForFrames();
    QCOMPARE(view.Values().size(), std::size_t(kSamples));
    const QImage picture = Picture(view);
    // Plot rectangle (60, 20)-(780, 340): each column inside it has a lit pixel.
    int dark = 0;
    for (int x = 62; x < 778; ++x) {
      bool lit = false;
      for (int y = 22; y < 338 && !lit; ++y) lit = qGreen(picture.pixel(x, y)) > 100;
      dark += lit ? 0 : 1;
    }
    QCOMPARE(dark, 0);
    view.viewport()->repaint(QRect(100, 50, 200, 100));
    QCOMPARE(Picture(view), picture);
  }

  // A request whose result could not be held (2,147,483,647 "char" samples need 16 GiB of
  // values; a 100,000 x 100,000 "1" image 37 GiB of pixels): nothing is read, the values and the
  // image stay (the view takes the record, as for a count of 0), and the read says why.
  void ASizeBeyondTheMemoryReadsNothing() {
    if (LargestBuffer() >= (uint64_t{16} << 30)) QSKIP("this machine could hold 16 GiB of values");
    TempFile file;
    QVERIFY(file.Write(PatternBytes(16, 4)));
    auto zeros = std::make_shared<FileSetting>();
    zeros->path.Assign(u"/dev/zero");
    CDataView view;
    QVERIFY(ShowWithClient(view, QSize(400, 300)));
    ReadOutcome last;
    connect(&view, &CDataView::readFinished, this, [&](const ReadOutcome& r) { last = r; });

    view.ReadAndShow(file.Source(), Setting1D(256));

    view.WaitForFrames();
    const std::vector<double> values = view.Values();
    view.ReadAndShow(zeros, Setting1D(2147483647, ElementType::Char));
    view.WaitForFrames();
    QCOMPARE(last.status, ReadStatus::OutOfMemory);
    QVERIFY(!last.wentAhead);
    QVERIFY(view.Values() == values);

    view.ReadAndShow(file.Source(), Setting2D(16, 4));

    view.WaitForFrames();
    const render::OffscreenImage* image = view.DecodedImage();
    QVERIFY(image != nullptr);
    view.ReadAndShow(zeros, Setting2D(100000, 100000, ColorFormat::Bit1));
    view.WaitForFrames();
    QCOMPARE(last.status, ReadStatus::OutOfMemory);
    QCOMPARE(view.DecodedImage(), image);
    QCOMPARE(image->imageWidth, 16u);
  }

  // The grid after the graph, the graph after a wide image: nothing of the picture before shows
  // beside or below the new one.
  void APictureShowsNothingOfThePictureBefore() {
    TempFile file;
    QVERIFY(file.Write(PatternBytes(700, 300)));
    CDataView view;
    QVERIFY(ShowWithClient(view, QSize(640, 360)));
    view.ReadAndShow(file.Source(), Setting1D(4096));
    view.WaitForFrames();
    view.ReadAndShow(file.Source(), SettingText(16));
    view.WaitForFrames();
    const QImage grid = Picture(view);
    // One row of 16 cells: 16 x 30 pixels high and 600 wide hold it; the rest is black.
    for (int y = 0; y < grid.height(); ++y)
      for (int x = 0; x < grid.width(); ++x)
        if (y >= 30 || x >= 600) QCOMPARE(grid.pixel(x, y), kBlack);

    view.ReadAndShow(file.Source(), Setting2D(700, 300));

    view.WaitForFrames();
    QVERIFY(view.DecodedImage() != nullptr);
    view.ReadAndShow(file.Source(), Setting1D(4096));
    view.WaitForFrames();
    QCOMPARE(view.DecodedImage(), nullptr);  // the image went with its interpretation
    const QImage graph = Picture(view);
    for (int y = 342; y < 360; ++y)  // below the plot's bottom margin: black, no image pixels
      for (int x = 0; x < graph.width(); ++x) QCOMPARE(graph.pixel(x, y), kBlack);
  }
};

QTEST_MAIN(LargeGraphTest)
#include "LargeGraphTest.moc"
