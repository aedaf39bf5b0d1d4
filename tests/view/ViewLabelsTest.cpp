// What a view shows around and over its picture: a zoomed document opens at the image's top left,
// the numbers in the pixels are of one size for every value of a format, and the graph shows its
// vertical range and its sample range beside the plot.

#include <QtTest>

#include <cstring>

#include "ViewTestSupport.h"
#include "view/CDataView.h"
#include "view/GraphLabels.h"

using namespace viewtest;
using model::ColorFormat;
using view::CDataView;

class ViewLabelsTest : public QObject {
  Q_OBJECT

  TempFile file_;

 private slots:
  // Zoomed before its first frame, as a document opened with a zoom is, the view starts at (0, 0).
  void zoomedDocumentOpensAtTheTopLeft() {
    CDataView view;
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QVERIFY(ShowWithClient(view, QSize(300, 200)));
    QVERIFY(file_.Write(PatternBytes(400, 300)));
    view.ReadAndShow(file_.Source(), Setting2D(400, 300));
    view.SetZoom(4.0);
    QVERIFY(view.WaitForFrames());
    QCoreApplication::processEvents();
    QCOMPARE(view.Zoom(), 4.0);
    QCOMPARE(view.HorizontalPosition(), 0);
    QCOMPARE(view.VerticalPosition(), 0);
  }

  // The first image of a view that scrolled another picture (a grid at row 100) starts at (0, 0)
  // too; a later image of another size keeps the positions.
  void firstImageStartsAtTheTopLeft() {
    CDataView view;
    QVERIFY(ShowWithClient(view, QSize(300, 200)));
    QVERIFY(file_.Write(std::vector<uint8_t>(5000, 0x41)));
    view.ReadAndShow(file_.Source(), SettingText(5000));
    QVERIFY(view.WaitForFrames());
    view.verticalScrollBar()->setValue(100);
    view.horizontalScrollBar()->setValue(40);
    QCOMPARE(view.VerticalPosition(), 100);
    QVERIFY(file_.Write(PatternBytes(400, 300)));
    view.ReadAndShow(file_.Source(), Setting2D(400, 300));
    view.SetZoom(4.0);
    QVERIFY(view.WaitForFrames());
    QCOMPARE(QPoint(view.HorizontalPosition(), view.VerticalPosition()), QPoint(0, 0));
    view.verticalScrollBar()->setValue(50);
    view.ReadAndShow(file_.Source(), Setting2D(400, 200));
    QVERIFY(view.WaitForFrames());
    QCOMPARE(view.VerticalPosition(), 50);
  }

  // Negative and positive numbers, short and long, in the same font: the digits' ink is as tall in
  // every cell.
  void pixelNumbersOfOneSize_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QList<double>>("values");
    QTest::newRow("F32 at 32") << int(ColorFormat::F32) << 32.0
                               << QList<double>{0.5, -0.5432, 12.5, -1.5e-20};
    QTest::newRow("S32 at 64") << int(ColorFormat::S32) << 64.0 << QList<double>{7, -7, -2000000000, 123};
    QTest::newRow("S16 at 40") << int(ColorFormat::S16) << 40.0 << QList<double>{1, -32768, 300, -5};
  }
  void pixelNumbersOfOneSize() {
    QFETCH(int, format);
    QFETCH(double, zoom);
    QFETCH(QList<double>, values);
    std::vector<uint8_t> bytes;
    for (double v : values) {
      uint8_t b[4] = {};
      if (format == int(ColorFormat::F32)) {
        const auto f = static_cast<float>(v);
        std::memcpy(b, &f, 4);
      } else if (format == int(ColorFormat::S32)) {
        const auto i = static_cast<int32_t>(v);
        std::memcpy(b, &i, 4);
      } else {
        const auto i = static_cast<int16_t>(v);
        std::memcpy(b, &i, 2);
      }
      bytes.insert(bytes.end(), b, b + (format == int(ColorFormat::S16) ? 2 : 4));
    }
    CDataView view;
    QVERIFY(ShowWithClient(view, QSize(400, 100)));
    QVERIFY(file_.Write(bytes));
    auto setting = std::const_pointer_cast<model::IDataSetting>(
        Setting2D(static_cast<int>(values.size()), 1, static_cast<ColorFormat>(format)));
    auto* twoD = static_cast<model::DataSetting2D*>(setting.get());
    twoD->minimum.Assign(u"-1");
    twoD->maximum.Assign(u"1");
    view.ReadAndShow(file_.Source(), setting);
    QVERIFY(view.WaitForFrames());
    view.SetZoom(zoom);
    view.viewport()->repaint();
    QCOMPARE(view.PixelNumbersDrawn(), static_cast<int>(values.size()));
    const QImage shown = Picture(view);
    QList<int> heights;
    for (int i = 0; i < values.size(); ++i) {
      // The cell's background is its top-left pixel; the ink is every row holding another colour.
      const QRect cell(static_cast<int>(i * zoom), 0, static_cast<int>(zoom), static_cast<int>(zoom));
      const QRgb background = shown.pixel(cell.topLeft());
      int top = -1, bottom = -1;
      for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
          if (std::abs(qGray(shown.pixel(x, y)) - qGray(background)) > 60) {
            if (top < 0) top = y;
            bottom = y;
          }
      QVERIFY2(top >= 0, qPrintable(QStringLiteral("no number in cell %1").arg(i)));
      heights << bottom - top;
    }
    for (int h : heights)
      QVERIFY2(std::abs(h - heights.first()) <= 1, qPrintable(QStringLiteral("%1").arg(h)));
  }

  // The graph's ranges as its plot takes them, written in its margins; the plot and its frame stay
  // the renderer's pixels.
  void graphLabelsItsRanges_data() {
    QTest::addColumn<QString>("minimum");  // empty: from the data
    QTest::addColumn<QString>("maximum");
    QTest::addColumn<int>("constant");  // -1: a ramp 0 ... 99
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::newRow("from the data") << QString() << QString() << -1 << 0.0 << 99.0;
    QTest::newRow("the record's") << QStringLiteral("-50") << QStringLiteral("2.5e3") << -1 << -50.0
                                  << 2500.0;
    QTest::newRow("a constant, widened") << QString() << QString() << 7 << 6.0 << 8.0;
  }
  void graphLabelsItsRanges() {
    QFETCH(QString, minimum);
    QFETCH(QString, maximum);
    QFETCH(int, constant);
    QFETCH(double, low);
    QFETCH(double, high);
    CDataView view;
    QVERIFY(ShowWithClient(view, QSize(400, 300)));
    std::vector<uint8_t> bytes(100);
    for (std::size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = static_cast<uint8_t>(constant < 0 ? i : constant);
    QVERIFY(file_.Write(bytes));
    auto setting = std::make_shared<model::DataSetting1D>(
        *std::static_pointer_cast<const model::DataSetting1D>(Setting1D(100)));
    if (!minimum.isEmpty()) {
      setting->viewAuto = false;
      setting->viewMin.Assign(U16(minimum));
      setting->viewMax.Assign(U16(maximum));
    }
    view.ReadAndShow(file_.Source(), setting);
    QVERIFY(view.WaitForFrames());
    QVERIFY(view.GraphRanges().has_value());
    QCOMPARE(view.GraphRanges()->minimum, low);
    QCOMPARE(view.GraphRanges()->maximum, high);
    QCOMPARE(view.GraphRanges()->samples, 100u);
    QCOMPARE(view::GraphNumberText(high), QString::number(high, 'g', 6));
    const QImage screen = OnScreen(view);
    QCOMPARE(Picture(view), screen);
    // Plot (60, 20)-(380, 240): inside and on its frame the renderer's pixels.
    const render::OffscreenImage& canvas = view.Canvas();
    int changed = 0;
    for (int y = 20; y <= 240; ++y)
      for (int x = 60; x <= 380; ++x) {
        const uint8_t* px = canvas.Buffer().Row(y) + 4 * x;
        changed += (screen.pixel(x, y) & 0xFFFFFFu) != (qRgb(px[2], px[1], px[0]) & 0xFFFFFFu);
      }
    QCOMPARE(changed, 0);
    // The labels: the maximum beside the top edge, the minimum beside the bottom edge, 0 and 99
    // under the plot's ends; nothing in the corners.
    const auto lit = [&](const QRect& r) {
      int n = 0;
      for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) n += qGray(screen.pixel(x, y)) > 60;
      return n;
    };
    QVERIFY(lit(QRect(0, 12, 56, 16)) > 10);
    QVERIFY(lit(QRect(0, 232, 56, 16)) > 10);
    QVERIFY(lit(QRect(60, 244, 20, 14)) > 5);
    QVERIFY(lit(QRect(340, 244, 40, 14)) > 5);
    QCOMPARE(lit(QRect(0, 0, 40, 10)), 0);
    QCOMPARE(lit(QRect(0, 270, 400, 30)), 0);
  }
};

QTEST_MAIN(ViewLabelsTest)
#include "ViewLabelsTest.moc"
