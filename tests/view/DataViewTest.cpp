// The data view window driven through real key, mouse and wheel events: zoom, scroll, pan, zoom
// rectangle, painting of the three interpretations, and reads from real files.
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <cstring>
#include <limits>

#include "DemoLayout.h"
#include "DemoProcess.h"
#include "TempDir.h"
#include "ViewTestSupport.h"
#include "glyphs/HexGlyphs.h"
#include "model/Utf.h"
#include "render/PlotGraph.h"
#include "render/ReadFrame.h"
#include "view/CDataView.h"
#include "view/DragMode.h"

#include <QFontDatabase>

using namespace model;
using namespace render;
using namespace glyphs;
using namespace view;

using namespace viewtest;

namespace {

enum Action {
  kZoomIn,
  kKeyPlus,
  kKeyEqual,
  kKeypadPlus,
  kZoomOut,
  kKeyMinus,
  kKeypadMinus,
  kCtrlWheelUp,
  kCtrlWheelDown,
  kZoomReset
};

void Perform(CDataView& view, int action) {
  switch (action) {
    case kZoomIn:
      view.ZoomIn();
      break;
    case kKeyPlus:
      QTest::keyClick(&view, Qt::Key_Plus);
      break;
    case kKeyEqual:
      QTest::keyClick(&view, Qt::Key_Equal);
      break;
    case kKeypadPlus:
      QTest::keyClick(&view, Qt::Key_Plus, Qt::KeypadModifier);
      break;
    case kZoomOut:
      view.ZoomOut();
      break;
    case kKeyMinus:
      QTest::keyClick(&view, Qt::Key_Minus);
      break;
    case kKeypadMinus:
      QTest::keyClick(&view, Qt::Key_Minus, Qt::KeypadModifier);
      break;
    case kCtrlWheelUp:
      Wheel(view, 120, Qt::ControlModifier);
      break;
    case kCtrlWheelDown:
      Wheel(view, -120, Qt::ControlModifier);
      break;
    case kZoomReset:
      view.ZoomReset();
      break;
  }
}

// The last readout the view told, "<none>" before the first.
QString Last(const QSignalSpy& readouts) {
  return readouts.isEmpty() ? QStringLiteral("<none>") : readouts.last().at(0).toString();
}

// Expected window pixel (x, y) of a 2D view: the image pixel under it, nearest neighbour.
uint32_t Expected2D(int x, int y, int h, int v, double z) {
  return PatternPixel(static_cast<int>((x + h) / z), static_cast<int>((y + v) / z)) & 0xFFFFFFu;
}

// Counts the window pixels of the rectangle that differ from the 2D picture under (h, v, z).
int Mismatches2D(const QImage& picture, QRect area, int h, int v, double z, int imageW, int imageH) {
  int bad = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      if ((x + h) / z >= imageW || (y + v) / z >= imageH) continue;
      if ((picture.pixel(x, y) & 0xFFFFFFu) != Expected2D(x, y, h, v, z)) ++bad;
    }
  return bad;
}

}  // namespace

class DataViewTest : public QObject {
  Q_OBJECT

 private:
  // A shown view whose client area is client, holding a w x h pattern image read from file_,
  // with its scroll ranges set (the ranges follow zoom changes and resizes, not reads).
  bool Show2D(CDataView& view, QSize client, int w, int h) {
    if (!ShowWithClient(view, client)) return false;
    if (!file_.Write(PatternBytes(w, h))) return false;
    view.ReadAndShow(file_.Source(), Setting2D(w, h));
    view.WaitForFrames();
    view.ZoomReset();
    QCoreApplication::processEvents();
    const OffscreenImage* image = view.DecodedImage();
    return image && image->imageWidth == static_cast<uint32_t>(w) &&
           image->imageHeight == static_cast<uint32_t>(h);
  }

  TempFile file_;

 private slots:
  void init() { SetCurrentDragMode(DragMode::Pan); }

  void newViewHoldsDefaults() {
    CDataView view;
    QVERIFY(dynamic_cast<const ProcessSetting*>(view.Source().get()) != nullptr);
    QVERIFY(dynamic_cast<const DataSetting1D*>(view.Data().get()) != nullptr);
    QCOMPARE(view.Zoom(), 1.0);
    QVERIFY(view.Canvas().Bits() == nullptr);  // made at the first paint of a graph or grid
    QVERIFY(view.DecodedImage() == nullptr);   // no image decoded: its size is 0 x 0
  }

  void zoomSteps_data() {
    QTest::addColumn<double>("start");
    QTest::addColumn<int>("action");
    QTest::addColumn<QList<double>>("expected");
    QTest::newRow("ZoomIn from 1 up to 128")
        << 1.0 << int(kZoomIn) << QList<double>{2, 4, 8, 16, 32, 64, 128, 128};
    QTest::newRow("key + from 1") << 1.0 << int(kKeyPlus) << QList<double>{2, 4};
    QTest::newRow("key = from 1") << 1.0 << int(kKeyEqual) << QList<double>{2};
    QTest::newRow("numpad + from 3") << 3.0 << int(kKeypadPlus) << QList<double>{6};
    QTest::newRow("ZoomOut from 128 down to 1")
        << 128.0 << int(kZoomOut) << QList<double>{64, 32, 16, 8, 4, 2, 1, 1};
    QTest::newRow("ZoomOut from 1.5") << 1.5 << int(kZoomOut) << QList<double>{1};
    QTest::newRow("key - at 1") << 1.0 << int(kKeyMinus) << QList<double>{1};
    QTest::newRow("numpad - from 4") << 4.0 << int(kKeypadMinus) << QList<double>{2, 1};
    QTest::newRow("Ctrl+wheel up from 1") << 1.0 << int(kCtrlWheelUp) << QList<double>{2, 3, 4, 5};
    QTest::newRow("Ctrl+wheel up at 128") << 128.0 << int(kCtrlWheelUp) << QList<double>{128};
    QTest::newRow("Ctrl+wheel up from 127.5") << 127.5 << int(kCtrlWheelUp) << QList<double>{128};
    QTest::newRow("Ctrl+wheel down from 1.5") << 1.5 << int(kCtrlWheelDown) << QList<double>{1, 1};
    QTest::newRow("Ctrl+wheel down from 3") << 3.0 << int(kCtrlWheelDown) << QList<double>{2, 1};
    QTest::newRow("ZoomReset from 37") << 37.0 << int(kZoomReset) << QList<double>{1};
  }
  void zoomSteps() {
    QFETCH(double, start);
    QFETCH(int, action);
    QFETCH(QList<double>, expected);
    CDataView view;
    QVERIFY(Show2D(view, QSize(400, 300), 1000, 1000));
    view.SetZoom(start);
    QCOMPARE(view.Zoom(), start);
    for (double z : expected) {
      Perform(view, action);
      QCOMPARE(view.Zoom(), z);
    }
  }

  void setZoomLimits_data() {
    QTest::addColumn<double>("requested");
    QTest::addColumn<double>("expected");
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << 1.0;
    QTest::newRow("+inf") << std::numeric_limits<double>::infinity() << 128.0;
    QTest::newRow("-inf") << -std::numeric_limits<double>::infinity() << 1.0;
    QTest::newRow("0.5") << 0.5 << 1.0;
    QTest::newRow("1.25") << 1.25 << 1.25;
    QTest::newRow("1000") << 1000.0 << 128.0;
  }
  void setZoomLimits() {
    QFETCH(double, requested);
    QFETCH(double, expected);
    CDataView view;
    QVERIFY(Show2D(view, QSize(400, 300), 1000, 1000));
    view.SetZoom(requested);
    QCOMPARE(view.Zoom(), expected);
    QVERIFY(view.HorizontalPosition() >= 0 && view.VerticalPosition() >= 0);
  }

  // Zooming keeps the content point at the centre of the client area.
  void zoomKeepsCentre() {
    CDataView view;
    QVERIFY(Show2D(view, QSize(400, 300), 1000, 1000));
    QCOMPARE(view.HorizontalPosition(), 0);
    view.ZoomIn();
    QCOMPARE(view.Zoom(), 2.0);
    QCOMPARE(view.HorizontalPosition(), 200);
    QCOMPARE(view.VerticalPosition(), 150);
    // Ranges: 2000 x 2000 at zoom 2, pages of one client size.
    QCOMPARE(view.horizontalScrollBar()->maximum(), 2000 - 400 + 1);
    QCOMPARE(view.horizontalScrollBar()->pageStep(), 400);
    QCOMPARE(view.verticalScrollBar()->maximum(), 2000 - 300 + 1);
    view.ZoomOut();
    QCOMPARE(view.Zoom(), 1.0);
    QCOMPARE(view.HorizontalPosition(), 0);
    QCOMPARE(view.VerticalPosition(), 0);
  }

  void zoomRectangle_data() {
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<int>("wheelDuring");
    QTest::addColumn<bool>("endByFocusLoss");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QPoint>("position");
    QTest::newRow("200 x 100") << QPoint(100, 100) << QPoint(300, 200) << 0 << false << 3.0
                               << QPoint(300, 300);
    QTest::newRow("dragged up and left")
        << QPoint(300, 200) << QPoint(100, 100) << 0 << false << 3.0 << QPoint(300, 300);
    QTest::newRow("taller than wide")
        << QPoint(100, 100) << QPoint(200, 300) << 0 << false << 2.0 << QPoint(200, 200);
    QTest::newRow("20 x 20 is enough")
        << QPoint(100, 100) << QPoint(120, 120) << 0 << false << 30.0 << QPoint(3000, 3000);
    QTest::newRow("19 wide keeps the zoom")
        << QPoint(100, 100) << QPoint(119, 300) << 0 << false << 1.0 << QPoint(0, 0);
    QTest::newRow("19 high keeps the zoom")
        << QPoint(100, 100) << QPoint(300, 119) << 0 << false << 1.0 << QPoint(0, 0);
    // One notch down moves the content up by 40: the anchor moves with it from client (100, 140)
    // to (100, 100) and stays on image point (100, 140); the band ends at image (300, 240).
    QTest::newRow("anchor follows a wheel scroll")
        << QPoint(100, 140) << QPoint(300, 200) << -120 << false << 3.0 << QPoint(300, 420);
    QTest::newRow("focus loss ends the drag as a release")
        << QPoint(100, 100) << QPoint(300, 200) << 0 << true << 3.0 << QPoint(300, 300);
  }
  void zoomRectangle() {
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(int, wheelDuring);
    QFETCH(bool, endByFocusLoss);
    QFETCH(double, zoom);
    QFETCH(QPoint, position);
    SetCurrentDragMode(DragMode::ZoomRectangle);
    CDataView view;
    view.SetScrollBarExtent(17);
    QVERIFY(Show2D(view, QSize(617, 417), 1000, 1000));
    QCOMPARE(view.ScrollBarExtent(), 17);

    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, from);
    QVERIFY(view.IsDragging());
    QTest::mouseMove(view.viewport(), (from + to) / 2);
    if (wheelDuring != 0) Wheel(view, wheelDuring);
    QTest::mouseMove(view.viewport(), to);
    if (endByFocusLoss) {
      QLineEdit other;
      other.show();
      other.activateWindow();
      other.setFocus();
      QVERIFY(QTest::qWaitForWindowActive(&other));
      QTRY_VERIFY(!view.IsDragging());
      QCOMPARE(view.Zoom(), zoom);
      QCOMPARE(QPoint(view.HorizontalPosition(), view.VerticalPosition()), position);
    }
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, to);
    QVERIFY(!view.IsDragging());
    QCOMPARE(view.Zoom(), zoom);
    QCOMPARE(QPoint(view.HorizontalPosition(), view.VerticalPosition()), position);
  }

  void leftDrag_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("space");
    QTest::addColumn<bool>("pans");
    QTest::newRow("pan mode") << int(DragMode::Pan) << false << true;
    QTest::newRow("pan mode, space held") << int(DragMode::Pan) << true << true;
    QTest::newRow("zoom rectangle mode") << int(DragMode::ZoomRectangle) << false << false;
    QTest::newRow("zoom rectangle mode, space held") << int(DragMode::ZoomRectangle) << true << true;
  }
  void leftDrag() {
    QFETCH(int, mode);
    QFETCH(bool, space);
    QFETCH(bool, pans);
    SetCurrentDragMode(static_cast<DragMode>(mode));
    CDataView view;
    QVERIFY(Show2D(view, QSize(400, 300), 1000, 1000));
    view.horizontalScrollBar()->setValue(100);
    view.verticalScrollBar()->setValue(100);
    if (space) QTest::keyPress(&view, Qt::Key_Space);
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 200));
    if (space) QTest::keyRelease(&view, Qt::Key_Space);  // only the state at the press counts
    QTest::mouseMove(view.viewport(), QPoint(215, 195));
    QTest::mouseMove(view.viewport(), QPoint(230, 190));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(230, 190));
    // The content follows the mouse: 30 right and 10 up.
    const QPoint expected = pans ? QPoint(70, 110) : QPoint(100, 100);
    QCOMPARE(QPoint(view.HorizontalPosition(), view.VerticalPosition()), expected);
    QCOMPARE(view.Zoom(), 1.0);
    // The window shows the image at the new positions.
    QCOMPARE(Mismatches2D(OnScreen(view), QRect(0, 0, 400, 300), expected.x(), expected.y(), 1.0, 1000, 1000),
             0);
  }

  // The drag mode is read when the button goes down: switching it during a drag changes nothing
  // for that drag, and the next drag follows the new mode.
  void dragModeIsTakenAtThePress_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("pan, switched to zoom rectangle") << int(DragMode::Pan);
    QTest::newRow("zoom rectangle, switched to pan") << int(DragMode::ZoomRectangle);
  }
  void dragModeIsTakenAtThePress() {
    QFETCH(int, mode);
    const auto first = static_cast<DragMode>(mode);
    const auto other = first == DragMode::Pan ? DragMode::ZoomRectangle : DragMode::Pan;
    CDataView view;
    QVERIFY(Show2D(view, QSize(400, 300), 1000, 1000));
    auto drag = [&](DragMode switchTo) {
      view.ZoomReset();
      view.horizontalScrollBar()->setValue(100);
      view.verticalScrollBar()->setValue(100);
      QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
      QTest::mouseMove(view.viewport(), QPoint(150, 130));
      SetCurrentDragMode(switchTo);
      QTest::mouseMove(view.viewport(), QPoint(200, 160));
      QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 160));
      QVERIFY(!view.IsDragging());
    };
    auto checkPanned = [&](bool pan) {
      if (pan) {
        QCOMPARE(view.Zoom(), 1.0);
        QCOMPARE(QPoint(view.HorizontalPosition(), view.VerticalPosition()), QPoint(0, 40));
      } else {
        QVERIFY2(view.Zoom() > 1.0, "the band did not zoom");
      }
    };
    SetCurrentDragMode(first);
    drag(other);
    checkPanned(first == DragMode::Pan);
    drag(first);  // the second drag starts in the mode switched to during the first
    checkPanned(other == DragMode::Pan);
  }

  // A zoom-rectangle drag shows its band over the picture; moving it removes the old one, and
  // the end of the drag removes it altogether.
  void rubberBand() {
    SetCurrentDragMode(DragMode::ZoomRectangle);
    CDataView view;
    QVERIFY(Show2D(view, QSize(400, 300), 1000, 1000));
    const auto xored = [](int x, int y) { return Expected2D(x, y, 0, 0, 1.0) ^ 0xFFFFFFu; };
    const auto plain = [](int x, int y) { return Expected2D(x, y, 0, 0, 1.0); };

    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    QTest::mouseMove(view.viewport(), QPoint(150, 120));
    QImage screen = OnScreen(view);
    QCOMPARE(screen.pixel(50, 80) & 0xFFFFFFu, xored(50, 80));      // left edge
    QCOMPARE(screen.pixel(149, 80) & 0xFFFFFFu, xored(149, 80));    // right edge
    QCOMPARE(screen.pixel(100, 50) & 0xFFFFFFu, xored(100, 50));    // top edge
    QCOMPARE(screen.pixel(100, 119) & 0xFFFFFFu, xored(100, 119));  // bottom edge
    QCOMPARE(screen.pixel(100, 100) & 0xFFFFFFu, plain(100, 100));  // inside
    QCOMPARE(screen.pixel(151, 80) & 0xFFFFFFu, plain(151, 80));    // outside

    QTest::mouseMove(view.viewport(), QPoint(200, 200));
    screen = OnScreen(view);
    QCOMPARE(screen.pixel(149, 80) & 0xFFFFFFu, plain(149, 80));  // old edge gone
    QCOMPARE(screen.pixel(100, 119) & 0xFFFFFFu, plain(100, 119));
    QCOMPARE(screen.pixel(199, 150) & 0xFFFFFFu, xored(199, 150));  // new edge

    QTest::mouseMove(view.viewport(), QPoint(60, 60));  // too small to zoom
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(60, 60));
    QCOMPARE(view.Zoom(), 1.0);
    QCOMPARE(Mismatches2D(OnScreen(view), QRect(0, 0, 400, 300), 0, 0, 1.0, 1000, 1000), 0);
  }

  void wheelScrolls_data() {
    QTest::addColumn<int>("delta");
    QTest::addColumn<int>("over");  // 0: the picture, 1: the vertical bar, 2: the horizontal bar
    QTest::addColumn<int>("expected");
    QTest::newRow("one notch towards the user") << -120 << 0 << 240;
    QTest::newRow("one notch away from the user") << 120 << 0 << 160;
    QTest::newRow("three notches towards the user") << -360 << 0 << 320;
    QTest::newRow("partial notch down") << -60 << 0 << 200;
    QTest::newRow("partial notch up") << 119 << 0 << 200;
    QTest::newRow("one and a half notches") << -180 << 0 << 240;
    QTest::newRow("far past the top") << 120 * 100 << 0 << 0;
    QTest::newRow("over the vertical bar") << -120 << 1 << 240;
    QTest::newRow("over the horizontal bar") << -120 << 2 << 240;
  }
  void wheelScrolls() {
    QFETCH(int, delta);
    QFETCH(int, over);
    QFETCH(int, expected);
    CDataView view;
    QVERIFY(Show2D(view, QSize(400, 300), 1000, 1000));
    view.verticalScrollBar()->setValue(200);
    if (over == 0) {
      Wheel(view, delta);
    } else {
      QScrollBar* bar = over == 1 ? view.verticalScrollBar() : view.horizontalScrollBar();
      const QPointF at(bar->width() / 2.0, bar->height() / 2.0);
      QWheelEvent event(at, bar->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
      QApplication::sendEvent(bar, &event);
    }
    QCOMPARE(view.VerticalPosition(), expected);
    QCOMPARE(view.HorizontalPosition(), 0);
    QCOMPARE(view.Zoom(), 1.0);
    QCOMPARE(Mismatches2D(OnScreen(view), QRect(0, 0, 400, 300), 0, expected, 1.0, 1000, 1000), 0);
  }

  void scrollRequests_data() {
    QTest::addColumn<double>("zoom");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("startAtEnd");
    QTest::addColumn<int>("expected");     // -1: the end of the range
    QTest::addColumn<QRect>("repainted");  // empty: nothing repainted
    const QRect all(0, 0, 400, 300);
    QTest::newRow("line down at zoom 1") << 1.0 << int(Qt::Key_Down) << false << 101 << QRect(0, 299, 400, 1);
    QTest::newRow("line up at zoom 1") << 1.0 << int(Qt::Key_Up) << false << 99 << QRect(0, 0, 400, 1);
    QTest::newRow("page up at zoom 1") << 1.0 << int(Qt::Key_PageUp) << false << 0 << QRect(0, 0, 400, 100);
    QTest::newRow("page down at zoom 1") << 1.0 << int(Qt::Key_PageDown) << false << 400 << all;
    QTest::newRow("line down at zoom 2") << 2.0 << int(Qt::Key_Down) << false << 101 << all;
    QTest::newRow("bottom end at zoom 2") << 2.0 << int(Qt::Key_End) << false << -1 << all;
    QTest::newRow("top end at zoom 1") << 1.0 << int(Qt::Key_Home) << false << 0 << QRect(0, 0, 400, 100);
    QTest::newRow("page down at the end") << 1.0 << int(Qt::Key_PageDown) << true << -1 << QRect();
    QTest::newRow("line down at the end") << 2.0 << int(Qt::Key_Down) << true << -1 << QRect();
  }
  void scrollRequests() {
    QFETCH(double, zoom);
    QFETCH(int, key);
    QFETCH(bool, startAtEnd);
    QFETCH(int, expected);
    QFETCH(QRect, repainted);
    CDataView view;
    QVERIFY(Show2D(view, QSize(400, 300), 1000, 1000));
    view.SetZoom(zoom);
    QScrollBar* bar = view.verticalScrollBar();
    const int end = static_cast<int>(1000 * zoom) - 300 + 1;
    QCOMPARE(bar->maximum(), end);
    bar->setValue(startAtEnd ? end : 100);
    const int h = view.HorizontalPosition();
    const QImage before = OnScreen(view);

    PaintRecorder paints(view.viewport());
    QTest::keyClick(bar, static_cast<Qt::Key>(key));
    QCoreApplication::processEvents();
    QCOMPARE(view.VerticalPosition(), expected < 0 ? end : expected);
    QCOMPARE(paints.Region(), repainted.isEmpty() ? QRegion() : QRegion(repainted));
    const QImage after = OnScreen(view);
    if (repainted.isEmpty()) QCOMPARE(after, before);
    QCOMPARE(Mismatches2D(after, QRect(0, 0, 400, 300), h, view.VerticalPosition(), zoom, 1000, 1000), 0);
  }

  void zoomDoesNothingTo1DAndText_data() {
    QTest::addColumn<bool>("text");
    QTest::newRow("1D") << false;
    QTest::newRow("TEXT") << true;
  }
  void zoomDoesNothingTo1DAndText() {
    QFETCH(bool, text);
    CDataView view;
    QVERIFY(ShowWithClient(view, QSize(400, 300)));
    std::vector<uint8_t> bytes(64);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
    QVERIFY(file_.Write(bytes));
    view.ReadAndShow(file_.Source(), text ? SettingText(64) : Setting1D(64));
    view.WaitForFrames();
    const QImage before = OnScreen(view);

    PaintRecorder paints(view.viewport());
    view.ZoomIn();
    QTest::keyClick(&view, Qt::Key_Plus);
    Wheel(view, 120, Qt::ControlModifier);
    view.ZoomOut();
    QCoreApplication::processEvents();
    QCOMPARE(view.Zoom(), 2.5);   // the value changes: 2, 4, 5, 2.5 ...
    QCOMPARE(paints.Count(), 0);  // ... but nothing repaints
    QCOMPARE(OnScreen(view), before);
    QCOMPARE(Picture(view), before);  // and a full repaint shows the same
  }

  void paints2DNearestNeighbour_data() {
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QPoint>("position");
    QTest::newRow("zoom 1 at 0, 0") << 1.0 << QPoint(0, 0);
    QTest::newRow("zoom 1 scrolled") << 1.0 << QPoint(37, 21);
    QTest::newRow("zoom 3 at 0, 0") << 3.0 << QPoint(0, 0);
    QTest::newRow("zoom 3 scrolled by whole pixels") << 3.0 << QPoint(30, 60);
    QTest::newRow("zoom 3 scrolled by part of a pixel") << 3.0 << QPoint(31, 62);
    QTest::newRow("zoom 4 scrolled") << 4.0 << QPoint(101, 7);
  }
  void paints2DNearestNeighbour() {
    QFETCH(double, zoom);
    QFETCH(QPoint, position);
    CDataView view;
    QVERIFY(Show2D(view, QSize(301, 241), 600, 500));  // a client size no zoom divides
    view.SetZoom(zoom);
    view.horizontalScrollBar()->setValue(position.x());
    view.verticalScrollBar()->setValue(position.y());
    QCOMPARE(QPoint(view.HorizontalPosition(), view.VerticalPosition()), position);
    const QRect all(0, 0, 301, 241);
    QCOMPARE(Mismatches2D(Picture(view), all, position.x(), position.y(), zoom, 600, 500), 0);
    QCOMPARE(Mismatches2D(OnScreen(view), all, position.x(), position.y(), zoom, 600, 500), 0);
    // Small repaints show the same mapping as a full one.
    for (const QRect r : {QRect(5, 5, 2, 2), QRect(100, 17, 1, 50), QRect(299, 239, 2, 2)})
      view.viewport()->repaint(r);
    QCOMPARE(Mismatches2D(OnScreen(view), all, position.x(), position.y(), zoom, 600, 500), 0);
  }

  // The graph: black background, the frame 60 / 20 / 20 / 60 pixels inside the client area in
  // light grey, and the polyline inside it.
  void paints1DGraph() {
    CDataView view;
    QVERIFY(ShowWithClient(view, QSize(400, 300)));
    std::vector<uint8_t> ramp(100);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<uint8_t>(i);
    QVERIFY(file_.Write(ramp));
    view.ReadAndShow(file_.Source(), Setting1D(100));
    view.WaitForFrames();
    QCOMPARE(view.Values().size(), std::size_t{100});
    const QImage screen = OnScreen(view);
    const auto grey = [&](int x, int y) { return qGray(screen.pixel(x, y)); };
    QCOMPARE(grey(10, 10), 0);  // margin
    QCOMPARE(grey(390, 290), 0);
    QVERIFY(grey(60, 150) > 150);   // left frame edge
    QVERIFY(grey(200, 20) > 150);   // top frame edge
    QVERIFY(grey(200, 240) > 150);  // bottom frame edge
    QVERIFY(grey(380, 150) > 150);  // right frame edge
    // The ramp runs from the bottom left to the top right corner of the plot rectangle.
    int lit = 0;
    // Plot rectangle (60, 20)-(380, 240); sample 99 lies at x = 60 + 99 * 3.2 on the top edge.
    for (int y = 25; y < 235; ++y)
      lit += grey(static_cast<int>(60 + (240 - y) * 316.8 / 220 + 0.5), y) > 0 ? 1 : 0;
    QVERIFY2(lit > 150, qPrintable(QString::number(lit)));
    QCOMPARE(Picture(view), screen);
  }

  // The grid: each byte's glyph at (30 c, 30 r) on black.
  void paintsTextGrid() {
    CDataView view;
    QVERIFY(ShowWithClient(view, QSize(700, 300)));
    std::vector<uint8_t> bytes{0x00, 0x0A, 0xFF};
    for (int i = 3; i < 20; ++i) bytes.push_back(static_cast<uint8_t>(i * 13));
    QVERIFY(file_.Write(bytes));
    view.ReadAndShow(file_.Source(), SettingText(20));
    view.WaitForFrames();
    const QImage screen = OnScreen(view);
    const GlyphSet glyphs = MakeHexGlyphs(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    for (int i = 0; i < 20; ++i) {
      const GlyphSet::Glyph& g = glyphs[bytes[static_cast<std::size_t>(i)]];
      QVERIFY(g.width > 0 && g.height > 0);
      const int x0 = 30 * (i % 16);
      const int y0 = 30 * (i / 16);
      for (int y = 0; y < std::min(g.height, 30); ++y)
        for (int x = 0; x < std::min(g.width, 30); ++x) {
          const uint8_t* p =
              g.bgra.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(g.width) +
                               static_cast<std::size_t>(x)) *
                                  4;
          const QRgb want = qRgb(p[2], p[1], p[0]);
          if (screen.pixel(x0 + x, y0 + y) != want)
            QFAIL(qPrintable(QString("cell %1 pixel %2,%3").arg(i).arg(x).arg(y)));
        }
      if (g.width < 30) QCOMPARE(qGray(screen.pixel(x0 + 29, y0 + 1)), 0);  // black between cells
    }
    QCOMPARE(qGray(screen.pixel(30 * 5, 30 + 5)), 0);  // row 2 ends after 4 cells: cleared black
    QCOMPARE(qGray(screen.pixel(599, 59)), 0);         // the cleared area is 600 x 60
  }

  // A read whose file is gone keeps the bytes, so the view shows the same picture.
  void failedReadKeepsPicture() {
    CDataView view;
    QVERIFY(Show2D(view, QSize(300, 200), 300, 200));
    const QImage before = OnScreen(view);
    QCOMPARE(Mismatches2D(before, QRect(0, 0, 300, 200), 0, 0, 1.0, 300, 200), 0);
    QVERIFY(file_.Remove());
    const DataSettingPtr setting = Setting2D(300, 200);
    view.ReadAndShow(file_.Source(), setting);
    view.WaitForFrames();
    QCOMPARE(view.Data(), setting);
    QCOMPARE(view.Bytes().size(), std::size_t{300 * 200 * 4});
    QCOMPARE(OnScreen(view), before);
    QCOMPARE(Picture(view), before);
  }

  // Every read keeps its outcome and announces it, whether it copied, failed or read nothing.
  void readOutcomeIsKeptAndAnnounced() {
    CDataView view;
    QVERIFY(ShowWithClient(view, QSize(200, 100)));
    QVERIFY(file_.Write(PatternBytes(4, 2)));
    QSignalSpy spy(&view, &CDataView::readFinished);
    const struct {
      DataSettingPtr setting;
      bool removeFirst;
      ReadStatus status;
      std::size_t copied;
    } rows[] = {
        {Setting2D(4, 2), false, ReadStatus::Ok, 32},
        {SettingText(40), false, ReadStatus::ShortRead, 32},
        {Setting2D(0, 2), false, ReadStatus::NothingToRead, 0},
        {Setting2D(4, 2), true, ReadStatus::FileMissing, 0},
    };
    for (const auto& row : rows) {
      if (row.removeFirst) QVERIFY(file_.Remove());
      view.ReadAndShow(file_.Source(), row.setting);
      view.WaitForFrames();
      QCOMPARE(spy.count(), 1);
      const auto announced = spy.takeFirst().at(0).value<ReadOutcome>();
      QCOMPARE(announced.status, row.status);
      QCOMPARE(announced.bytesCopied, row.copied);
      QCOMPARE(view.LastReadOutcome().status, row.status);
      QCOMPARE(view.LastReadOutcome().bytesCopied, row.copied);
    }
  }

  // A read size of 0 keeps the new settings, reads nothing and paints nothing.
  void readSizeZeroKeepsSettingsOnly() {
    CDataView view;
    QVERIFY(Show2D(view, QSize(300, 200), 300, 200));
    const std::vector<uint8_t> bytes = view.Bytes();
    const QImage before = OnScreen(view);
    PaintRecorder paints(view.viewport());
    const SourceSettingPtr source = file_.Source();
    const DataSettingPtr setting = Setting2D(0, 200);
    view.ReadAndShow(source, setting);
    view.WaitForFrames();
    QCoreApplication::processEvents();
    QCOMPARE(view.Source(), source);
    QCOMPARE(view.Data(), setting);
    QCOMPARE(paints.Count(), 0);
    QVERIFY(view.Bytes() == bytes);
    QCOMPARE(view.DecodedImage()->imageWidth, 300u);
    QCOMPARE(OnScreen(view), before);
  }

  // Re-processing the held bytes under another interpretation shows them that way at once.
  void reprocessReinterpretsHeldBytes() {
    CDataView view;
    QVERIFY(Show2D(view, QSize(300, 200), 100, 50));
    PaintRecorder paints(view.viewport());
    view.Reprocess(view.Source(), Setting1D(100 * 50 * 4));
    view.WaitForFrames();
    QVERIFY(paints.Count() > 0);
    QCOMPARE(view.Values().size(), std::size_t{100 * 50 * 4});
    QVERIFY(qGray(OnScreen(view).pixel(60, 100)) > 150);  // the graph's frame
  }

  // An address that names the image's last line reads the block that ends with that line.
  void readHonoursAddressedLine() {
    CDataView view;
    QVERIFY(ShowWithClient(view, QSize(200, 100)));
    const std::vector<uint8_t> picture = PatternBytes(2, 3);
    std::vector<uint8_t> bytes(8, 0xAA);  // 8 bytes before the picture
    bytes.insert(bytes.end(), picture.begin(), picture.end());
    QVERIFY(file_.Write(bytes));
    auto source = std::make_shared<FileSetting>(*std::static_pointer_cast<const FileSetting>(file_.Source()));
    source->addressOffset.Assign(u"8 + 2 * 8");  // the third (last) line
    auto setting =
        std::make_shared<DataSetting2D>(*std::static_pointer_cast<const DataSetting2D>(Setting2D(2, 3)));
    setting->addressedLine = 1;
    view.ReadAndShow(source, setting);
    view.WaitForFrames();
    QVERIFY(view.Bytes() == picture);
    QCOMPARE(view.DecodedImage()->imageWidth, 2u);
    QCOMPARE(view.DecodedImage()->imageHeight, 3u);
  }

  // Client areas larger than the offscreen image (or an image that a decoding made smaller)
  // paint what the image holds and never read past it.
  void clientLargerThanImage_data() {
    QTest::addColumn<int>("kind");  // 0: 1D, 1: TEXT, 2: 2D of 2000 x 50 then 1D
    QTest::newRow("1D") << 0;
    QTest::newRow("TEXT") << 1;
    QTest::newRow("1D after a wide, low picture") << 2;
  }
  void clientLargerThanImage() {
    QFETCH(int, kind);
    const QSize screen = QGuiApplication::primaryScreen()->size();
    const QSize client(screen.width() + 300, screen.height() + 200);
    CDataView view;
    QVERIFY(ShowWithClient(view, client));
    if (kind == 2) {
      QVERIFY(file_.Write(PatternBytes(2000, 50)));
      view.ReadAndShow(file_.Source(), Setting2D(2000, 50));
      view.WaitForFrames();
      QCOMPARE(view.DecodedImage()->Height(), 50);  // the image is exactly as large as it must be
      view.ZoomIn();
      QCOMPARE(Mismatches2D(Picture(view), QRect(QPoint(0, 0), client), view.HorizontalPosition(),
                            view.VerticalPosition(), 2.0, 2000, 50),
               0);
    }
    std::vector<uint8_t> bytes(5000);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 31);
    QVERIFY(file_.Write(bytes));
    view.ReadAndShow(file_.Source(), kind == 1 ? SettingText(5000) : Setting1D(5000));
    view.WaitForFrames();
    const QImage screenShot = OnScreen(view);
    const QImage picture = Picture(view);
    const OffscreenImage& image = view.Canvas();
    for (const QPoint p : {QPoint(0, 0), QPoint(61, 21),
                           QPoint(std::min(image.Width(), client.width()) - 1,
                                  std::min(image.Height(), client.height()) - 1)}) {
      const uint8_t* px = image.Buffer().Row(p.y()) + 4 * p.x();
      QCOMPARE(screenShot.pixel(p) & 0xFFFFFFu, qRgb(px[2], px[1], px[0]) & 0xFFFFFFu);
      QCOMPARE(picture.pixel(p) & 0xFFFFFFu, qRgb(px[2], px[1], px[0]) & 0xFFFFFFu);
    }
  }

  // After a wide, low or a narrow, tall image the graph and the grid still have the whole client
  // area: the image has pixels of its own.
  void graphAndGridKeepTheClientAfterAnImage_data() {
    QTest::addColumn<bool>("text");
    QTest::addColumn<QSize>("image");
    QTest::newRow("graph after 2000 x 50") << false << QSize(2000, 50);
    QTest::newRow("graph after 50 x 2000") << false << QSize(50, 2000);
    QTest::newRow("grid after 2000 x 20") << true << QSize(2000, 20);
    QTest::newRow("grid after 20 x 2000") << true << QSize(20, 2000);
  }
  void graphAndGridKeepTheClientAfterAnImage() {
    QFETCH(bool, text);
    QFETCH(QSize, image);
    CDataView view;
    QVERIFY(ShowWithClient(view, QSize(500, 300)));
    QVERIFY(file_.Write(PatternBytes(image.width(), image.height())));
    view.ReadAndShow(file_.Source(), Setting2D(image.width(), image.height()));
    view.WaitForFrames();
    QVERIFY(view.DecodedImage() != nullptr);
    QVERIFY(file_.Write(std::vector<uint8_t>(256, 0x5A)));
    view.ReadAndShow(file_.Source(), text ? SettingText(256) : Setting1D(256));
    view.WaitForFrames();
    const QImage screen = OnScreen(view);
    if (text) {
      QVERIFY(qGray(screen.pixel(450, 150)) > 150);  // the white box of the last cell of row 5 ...
      QCOMPARE(qGray(screen.pixel(447, 150)), 0);    // ... on the black strip
    } else {
      QVERIFY(qGray(screen.pixel(300, 240)) > 150);  // the frame's bottom edge at client bottom - 60 ...
      QCOMPARE(qGray(screen.pixel(300, 230)), 0);    // ... on the black background
      QVERIFY(qGray(screen.pixel(480, 100)) > 150);  // its right edge at client right - 20
    }
  }

  // A point of the window names the image pixel under it through the zoom and the scroll
  // positions, and the client point of a graph.
  void describesThePointUnderTheWindowPoint() {
    CDataView view;
    QVERIFY(Show2D(view, QSize(200, 100), 300, 200));
    view.SetZoom(4.0);
    const int h = view.HorizontalPosition();
    const int v = view.VerticalPosition();
    PointInfo p = view.DescribeAt(QPoint(10, 6));
    QCOMPARE(int(p.what), int(PointInfo::What::Pixel));
    QCOMPARE(p.x, (10 + h) / 4);
    QCOMPARE(p.y, (6 + v) / 4);
    QCOMPARE(p.byteOffset, uint64_t((p.y * 300 + p.x) * 4));
    uint32_t shown = 0;
    std::memcpy(&shown, &p.shown, 4);
    QCOMPARE(shown, PatternPixel(p.x, p.y));

    QVERIFY(file_.Write(std::vector<uint8_t>{5, 6, 7, 8}));
    view.ReadAndShow(file_.Source(), Setting1D(4));
    view.WaitForFrames();
    p = view.DescribeAt(QPoint(60, 50));  // the plot's left edge: the first sample
    QCOMPARE(int(p.what), int(PointInfo::What::Sample));
    QCOMPARE(p.index, int64_t{0});
    QCOMPARE(p.value, 5.0);
  }

  // An all-zero buffer is a line across the middle of the plot (its range 0 to 0 shows -1 to 1),
  // the zero line on top of it.
  void flatDataIsALineAcrossTheMiddle() {
    CDataView view;
    QVERIFY(ShowWithClient(view, QSize(400, 300)));
    QVERIFY(file_.Write(std::vector<uint8_t>(100, 0)));
    view.ReadAndShow(file_.Source(), Setting1D(100));
    view.WaitForFrames();
    const QImage screen = OnScreen(view);
    QVERIFY(qGray(screen.pixel(200, 130)) > 150);  // plot rows 20 to 240: the middle is 130
    QCOMPARE(qGray(screen.pixel(200, 120)), 0);
  }

  // A 1D view repaints all of itself when resized, so the graph follows the new client size.
  void resizing1DRepaintsAll() {
    CDataView view;
    QVERIFY(ShowWithClient(view, QSize(400, 300)));
    std::vector<uint8_t> ramp(100);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<uint8_t>(i);
    QVERIFY(file_.Write(ramp));
    view.ReadAndShow(file_.Source(), Setting1D(100));
    view.WaitForFrames();
    PaintRecorder paints(view.viewport());
    view.resize(view.size() + QSize(100, 50));
    QCoreApplication::processEvents();
    QCOMPARE(paints.Region(), QRegion(view.viewport()->rect()));
    const QImage screen = OnScreen(view);
    QVERIFY(qGray(screen.pixel(480, 150)) > 150);  // the right frame edge at the new width - 20
    QVERIFY(qGray(screen.pixel(250, 290)) > 150);  // the bottom edge at the new height - 60
  }

  void rightAndMiddleButtonsOnlyTakeFocus_data() {
    QTest::addColumn<int>("button");
    QTest::newRow("right") << int(Qt::RightButton);
    QTest::newRow("middle") << int(Qt::MiddleButton);
  }
  void rightAndMiddleButtonsOnlyTakeFocus() {
    QFETCH(int, button);
    CDataView view;
    QVERIFY(Show2D(view, QSize(400, 300), 1000, 1000));
    view.verticalScrollBar()->setValue(100);
    QLineEdit other(&view);  // something else holds the focus first
    other.show();
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    other.setFocus();
    QTRY_VERIFY(other.hasFocus());
    const auto b = static_cast<Qt::MouseButton>(button);
    QTest::mousePress(view.viewport(), b, Qt::NoModifier, QPoint(200, 200));
    QVERIFY(view.hasFocus());
    QVERIFY(!view.IsDragging());
    QTest::mouseMove(view.viewport(), QPoint(250, 150));
    QTest::mouseRelease(view.viewport(), b, Qt::NoModifier, QPoint(250, 150));
    QCOMPARE(view.VerticalPosition(), 100);
    QCOMPARE(view.HorizontalPosition(), 0);
  }

  // Real mouse moves over a 2D view at zoom 1, 5 and 128 after scrolling: the readout names the
  // image position, the pixel's bytes as read, its value and its address (here the position in
  // the file, whose offset is 64).
  void readout2DFollowsTheMouse_data() {
    QTest::addColumn<double>("zoom");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("v");
    QTest::newRow("zoom 1") << 1.0 << 37 << 400;
    QTest::newRow("zoom 5") << 5.0 << 1203 << 2000;
    QTest::newRow("zoom 128") << 128.0 << 64000 << 100000;
  }
  void readout2DFollowsTheMouse() {
    QFETCH(double, zoom);
    QFETCH(int, h);
    QFETCH(int, v);
    CDataView view;
    QVERIFY(ShowWithClient(view, QSize(400, 300)));
    constexpr int kW = 1000, kH = 1000, kOffset = 64;
    std::vector<uint8_t> bytes(kOffset, 0xEE);
    const std::vector<uint8_t> pattern = PatternBytes(kW, kH);
    bytes.insert(bytes.end(), pattern.begin(), pattern.end());
    QVERIFY(file_.Write(bytes));
    const SourceSettingPtr source = file_.Source();
    std::const_pointer_cast<SourceSetting>(source)->addressOffset.Assign(u"64");
    view.ReadAndShow(source, Setting2D(kW, kH));
    view.WaitForFrames();
    view.SetZoom(zoom);
    view.horizontalScrollBar()->setValue(h);
    view.verticalScrollBar()->setValue(v - 40);
    Wheel(view, -120);  // one notch down: 40 pixels
    QCOMPARE(view.HorizontalPosition(), h);
    QCOMPARE(view.VerticalPosition(), v);

    QSignalSpy readouts(&view, &CDataView::readoutChanged);
    for (const QPoint p : {QPoint(0, 1), QPoint(17, 33), QPoint(399, 299), QPoint(200, 150)}) {
      Hover(view, p);
      const int x = static_cast<int>(std::floor((p.x() + h) / zoom));
      const int y = static_cast<int>(std::floor((p.y() + v) / zoom));
      const uint32_t pixel = PatternPixel(x, y);
      const auto byte = [&](int i) { return static_cast<int>((pixel >> (8 * i)) & 255u); };
      const QString bytesText = QStringLiteral("%1 %2 %3 %4")
                                    .arg(byte(0), 2, 16, QLatin1Char('0'))
                                    .arg(byte(1), 2, 16, QLatin1Char('0'))
                                    .arg(byte(2), 2, 16, QLatin1Char('0'))
                                    .arg(byte(3), 2, 16, QLatin1Char('0'))
                                    .toUpper();
      const uint64_t address = kOffset + (static_cast<uint64_t>(y) * kW + static_cast<uint64_t>(x)) * 4;
      const QString expected = QStringLiteral("%1, %2 \u00B7 %3 \u00B7 B %4 G %5 R %6 A 255 \u00B7 0x%7")
                                   .arg(x)
                                   .arg(y)
                                   .arg(bytesText)
                                   .arg(byte(0))
                                   .arg(byte(1))
                                   .arg(byte(2))
                                   .arg(QString::number(address, 16).toUpper());
      QCOMPARE(Last(readouts), expected);
    }
    // Leaving the view clears it.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view.viewport(), &leave);
    QCOMPARE(Last(readouts), QString());
  }

  // The value in each format's own terms: scalar formats with their grey level, floats with the
  // digits that read back as the same number, format "1" with its bit.
  void readoutValueInTheFormatsTerms_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<QByteArray>("pixel");  // pixel (1, 0) of a 2 x 1 image; pixel 0 is zeros
    QTest::addColumn<QString>("expected");
    QTest::newRow("U16") << int(ColorFormat::U16) << QByteArray::fromHex("0019")
                         << "1, 0 \u00B7 00 19 \u00B7 6400 \u00B7 grey 255 \u00B7 0x2";  // range 0 to 255
    QTest::newRow("S16") << int(ColorFormat::S16) << QByteArray::fromHex("ffff")
                         << "1, 0 \u00B7 FF FF \u00B7 -1 \u00B7 grey 0 \u00B7 0x2";
    QTest::newRow("F32") << int(ColorFormat::F32) << QByteArray::fromHex("cdcccc3d")
                         << "1, 0 \u00B7 CD CC CC 3D \u00B7 0.1 \u00B7 grey 0 \u00B7 0x4";
    QTest::newRow("B5G6R5") << int(ColorFormat::B5G6R5) << QByteArray::fromHex("1f00")
                            << "1, 0 \u00B7 1F 00 \u00B7 B 31 G 0 R 0 \u00B7 0x2";
  }
  void readoutValueInTheFormatsTerms() {
    QFETCH(int, format);
    QFETCH(QByteArray, pixel);
    QFETCH(QString, expected);
    CDataView view;
    QVERIFY(ShowWithClient(view, QSize(200, 100)));
    std::vector<uint8_t> bytes(static_cast<std::size_t>(pixel.size()), 0);
    bytes.insert(bytes.end(), pixel.begin(), pixel.end());
    QVERIFY(file_.Write(bytes));
    view.ReadAndShow(file_.Source(), Setting2D(2, 1, static_cast<ColorFormat>(format)));
    view.WaitForFrames();
    QSignalSpy readouts(&view, &CDataView::readoutChanged);
    Hover(view, QPoint(1, 0));
    QCOMPARE(Last(readouts), expected);
  }

  // Format "1": eight pixels a byte, the first in the most significant bit.
  void readoutOfBits() {
    CDataView view;
    QVERIFY(ShowWithClient(view, QSize(200, 100)));
    QVERIFY(file_.Write({0xA0}));  // 1010 0000
    view.ReadAndShow(file_.Source(), Setting2D(8, 1, ColorFormat::Bit1));
    view.WaitForFrames();
    QSignalSpy readouts(&view, &CDataView::readoutChanged);
    Hover(view, QPoint(2, 0));
    QCOMPARE(Last(readouts), QStringLiteral("2, 0 \u00B7 A0 bit 5 \u00B7 1 \u00B7 0x0"));
    Hover(view, QPoint(1, 0));
    QCOMPARE(Last(readouts), QStringLiteral("1, 0 \u00B7 A0 bit 6 \u00B7 0 \u00B7 0x0"));
  }

  // Real mouse moves over a graph: the readout names the sample under the mouse, its bytes, its
  // value as the element type has it, and its address; the margins and past the plot have none.
  void readout1DFollowsTheMouse() {
    CDataView view;
    QVERIFY(ShowWithClient(view, QSize(500, 300)));
    std::vector<uint8_t> bytes(400, 0xEE);  // 100 floats from file position 400: i / 4
    for (int i = 0; i < 100; ++i) {
      const float f = static_cast<float>(i) / 4.0f;
      bytes.resize(bytes.size() + 4);
      std::memcpy(bytes.data() + bytes.size() - 4, &f, 4);
    }
    QVERIFY(file_.Write(bytes));
    const SourceSettingPtr source = file_.Source();
    std::const_pointer_cast<SourceSetting>(source)->addressOffset.Assign(u"400");
    view.ReadAndShow(source, Setting1D(100, ElementType::Float));
    view.WaitForFrames();
    QSignalSpy readouts(&view, &CDataView::readoutChanged);
    // The plot runs from the left margin to the right one; sample i lies at its i / 100th.
    const int left = kPlotMarginLeft, right = 500 - kPlotMarginRight;
    const struct {
      int x;
      int sample;
    } points[] = {{left, 0}, {left + (right - left) / 2, 50}, {right, 99}};
    for (const auto& point : points) {
      Hover(view, QPoint(point.x, 150));
      const float f = static_cast<float>(point.sample) / 4.0f;
      uint8_t raw[4];
      std::memcpy(raw, &f, 4);
      const QString hex = QStringLiteral("%1 %2 %3 %4")
                              .arg(raw[0], 2, 16, QLatin1Char('0'))
                              .arg(raw[1], 2, 16, QLatin1Char('0'))
                              .arg(raw[2], 2, 16, QLatin1Char('0'))
                              .arg(raw[3], 2, 16, QLatin1Char('0'))
                              .toUpper();
      const QString expected = QStringLiteral("sample %1 \u00B7 %2 \u00B7 %3 \u00B7 0x%4")
                                   .arg(point.sample)
                                   .arg(hex)
                                   .arg(QString::number(static_cast<double>(f)))
                                   .arg(QString::number(400 + 4 * point.sample, 16).toUpper());
      QCOMPARE(Last(readouts), expected);
    }
    Hover(view, QPoint(left - 5, 150));
    QCOMPARE(Last(readouts), QString());
  }

  // Real mouse moves over the hex grid: the byte's offset, address, and the byte in hexadecimal,
  // decimal and as a character.
  void readoutTextFollowsTheMouse() {
    CDataView view;
    QVERIFY(ShowWithClient(view, QSize(600, 400)));
    std::vector<uint8_t> bytes(300);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
    QVERIFY(file_.Write(bytes));
    const SourceSettingPtr source = file_.Source();
    std::const_pointer_cast<SourceSetting>(source)->addressOffset.Assign(u"16");
    view.ReadAndShow(source, SettingText(40));
    view.WaitForFrames();
    QSignalSpy readouts(&view, &CDataView::readoutChanged);
    // Cells of 30 x 30 pixels, 16 to a row: (5, 2) is byte 37, the file's byte 53 ('5').
    Hover(view, QPoint(5 * 30 + 3, 2 * 30 + 29));
    QCOMPARE(Last(readouts), QStringLiteral("offset 37 \u00B7 0x35 \u00B7 35 53 '5'"));
    Hover(view, QPoint(1, 1));
    QCOMPARE(Last(readouts), QStringLiteral("offset 0 \u00B7 0x10 \u00B7 10 16 no character"));
    Hover(view, QPoint(8 * 30 + 1, 2 * 30 + 1));  // byte 40: past the count
    QCOMPARE(Last(readouts), QString());
  }

  // A view that has read nothing paints its client area in the window colour, whatever was on
  // the screen below it before (here a red parent).
  void aNeverReadViewPaintsItsBackground() {
    QWidget parent;
    parent.setAutoFillBackground(true);
    QPalette red = parent.palette();
    red.setColor(QPalette::Window, Qt::red);
    parent.setPalette(red);
    parent.resize(300, 200);
    auto* view = new CDataView(&parent);
    view->setFrameShape(QFrame::NoFrame);
    view->setGeometry(0, 0, 300, 200);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    view->viewport()->repaint();
    const QImage shown = OnScreen(*view);
    const QRgb base = view->palette().color(QPalette::Base).rgb();
    int other = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x)
        other += (shown.pixel(x, y) | 0xFF000000u) != (base | 0xFF000000u);
    QCOMPARE(other, 0);
  }

  // Outside the image and for bytes that could not be drawn there is nothing to read out.
  void readoutIsEmptyOffThePicture() {
    CDataView view;
    QVERIFY(ShowWithClient(view, QSize(400, 300)));
    QVERIFY(file_.Write(PatternBytes(20, 10)));
    view.ReadAndShow(file_.Source(), Setting2D(20, 10));
    view.WaitForFrames();
    view.SetZoom(5);
    QSignalSpy readouts(&view, &CDataView::readoutChanged);
    Hover(view, QPoint(99, 49));
    QVERIFY(Last(readouts).startsWith(QStringLiteral("19, 9 ")));
    Hover(view, QPoint(100, 20));  // right of the image
    QCOMPARE(Last(readouts), QString());
    Hover(view, QPoint(10, 20));
    QVERIFY(!Last(readouts).isEmpty());
    // A block that no longer fits the interpretation: the old picture stays, without a readout.
    view.Reprocess(file_.Source(), Setting2D(21, 10));
    view.WaitForFrames();
    QCOMPARE(Last(readouts), QString());
    QVERIFY(view.DrawFailure().startsWith(QStringLiteral("the 2D block does not fit")));
  }

  // From zoom 32 up every visible pixel carries its value, in a colour that stands out from the
  // pixel; only the visible cells are drawn.
  void numbersInThePixels() {
    CDataView view;
    QVERIFY(Show2D(view, QSize(400, 300), 1000, 1000));
    view.SetZoom(64);
    view.horizontalScrollBar()->setValue(64 * 100 + 20);
    view.verticalScrollBar()->setValue(64 * 200 + 10);
    const int h = view.HorizontalPosition(), v = view.VerticalPosition();
    view.viewport()->repaint();
    const int columns = (h + 399) / 64 - h / 64 + 1;
    const int rows = (v + 299) / 64 - v / 64 + 1;
    QCOMPARE(view.PixelNumbersDrawn(), columns * rows);
    const QImage shown = OnScreen(view);
    // Each whole cell: mostly its pixel's colour, with text of the contrasting colour in it.
    for (int cy = 0; cy < 3; ++cy)
      for (int cx = 0; cx < 5; ++cx) {
        const int x = h / 64 + 1 + cx, y = v / 64 + 1 + cy;
        const QRect cell(x * 64 - h, y * 64 - v, 64, 64);
        const QRgb colour = Expected2D(cell.left(), cell.top(), h, v, 64) | 0xFF000000u;
        const int luma = (qRed(colour) * 299 + qGreen(colour) * 587 + qBlue(colour) * 114) / 1000;
        const QRgb ink = luma >= 128 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
        int same = 0, inked = 0;
        for (int py = cell.top(); py <= cell.bottom(); ++py)
          for (int px = cell.left(); px <= cell.right(); ++px) {
            const QRgb p = shown.pixel(px, py) | 0xFF000000u;
            same += p == colour;
            inked += std::abs(qRed(p) - qRed(ink)) + std::abs(qGreen(p) - qGreen(ink)) +
                         std::abs(qBlue(p) - qBlue(ink)) <
                     90;
          }
        QVERIFY2(same > 64 * 64 / 2, qPrintable(QStringLiteral("cell %1,%2").arg(x).arg(y)));
        QVERIFY2(inked >= 10, qPrintable(QStringLiteral("no number in cell %1,%2").arg(x).arg(y)));
      }
    // Below the threshold the picture is the plain pixels.
    QCOMPARE(view.PixelNumbersZoom(), 32.0);
    view.SetZoom(31);
    view.viewport()->repaint();
    QCOMPARE(view.PixelNumbersDrawn(), 0);

    // A format of short numbers shows them from a smaller zoom on, where they still fit.
    QVERIFY(file_.Write(std::vector<uint8_t>(100 * 100, 200)));
    view.ReadAndShow(file_.Source(), Setting2D(100, 100, ColorFormat::U8));
    view.WaitForFrames();
    const double from = view.PixelNumbersZoom();
    QVERIFY2(from > 8 && from < 32, qPrintable(QString::number(from)));
    view.SetZoom(from);
    view.viewport()->repaint();
    QVERIFY(view.PixelNumbersDrawn() > 0);
    view.SetZoom(from - 1);
    view.viewport()->repaint();
    QCOMPARE(view.PixelNumbersDrawn(), 0);
  }

  // The numbers stamped into the enlarged picture before it is copied show exactly what QPainter
  // draws on the window: each format, from the zoom where numbers start to 128, scrolled to odd
  // positions, in a framed view (its viewport away from the window's corner), for a full paint
  // and for a small repaint.
  void stampedNumbersAreQPaintersNumbers_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<double>("zoom");  // 0: where the format's numbers start
    QTest::addColumn<bool>("stamps");  // whole zooms stamp
    const auto row = [](const char* name, ColorFormat format, double zoom, bool stamps) {
      QTest::newRow(name) << static_cast<int>(format) << zoom << stamps;
    };
    row("B8G8R8A8 at 32", ColorFormat::B8G8R8A8, 32, true);
    row("B8G8R8A8 at 48", ColorFormat::B8G8R8A8, 48, true);
    row("B8G8R8A8 at 77", ColorFormat::B8G8R8A8, 77, true);
    row("B8G8R8A8 at 128", ColorFormat::B8G8R8A8, 128, true);
    row("B8G8R8 at 40", ColorFormat::B8G8R8, 40, true);
    row("B5G6R5 at 64", ColorFormat::B5G6R5, 64, true);
    row("U8 from its zoom", ColorFormat::U8, 0, true);
    row("S8 at 25", ColorFormat::S8, 25, true);
    row("U16 at 33", ColorFormat::U16, 33, true);
    row("S16 at 64", ColorFormat::S16, 64, true);
    row("U32 at 56", ColorFormat::U32, 56, true);
    row("S32 at 100", ColorFormat::S32, 100, true);
    row("F32 at 32", ColorFormat::F32, 32, true);
    row("F64 at 128", ColorFormat::F64, 128, true);
    row("1 from its zoom", ColorFormat::Bit1, 0, true);
    row("B8G8R8A8 at 40.5", ColorFormat::B8G8R8A8, 40.5, false);  // not a whole zoom: painted
  }
  void stampedNumbersAreQPaintersNumbers() {
    QFETCH(int, format);
    QFETCH(double, zoom);
    QFETCH(bool, stamps);
    std::vector<uint8_t> bytes(64 * 48 * 8);
    uint32_t seed = 12345;
    for (uint8_t& b : bytes) {
      seed = seed * 1664525u + 1013904223u;
      b = static_cast<uint8_t>(seed >> 24);
    }
    CDataView view;
    QVERIFY(ShowWithClient(view, QSize(400, 300)));
    view.setFrameShape(QFrame::Box);
    view.setLineWidth(3);
    QVERIFY(file_.Write(bytes));
    view.ReadAndShow(file_.Source(), Setting2D(64, 48, static_cast<ColorFormat>(format)));
    view.WaitForFrames();
    view.SetZoom(zoom > 0 ? zoom : view.PixelNumbersZoom());
    view.horizontalScrollBar()->setValue(static_cast<int>(view.Zoom() * 3) + 5);
    view.verticalScrollBar()->setValue(static_cast<int>(view.Zoom() * 2) + 3);
    QVERIFY(view.viewport()->mapTo(view.window(), QPoint(0, 0)) != QPoint(0, 0));

    // A full paint, then a small repaint over it (which draws only its own cells' numbers);
    // stamped straight into the window, and drawn by QPainter over the picture QPainter copied.
    QImage shots[2][2];
    for (const bool stamping : {true, false}) {
      view.SetPixelNumbersStampingAllowed(stamping);
      view.SetDirectPaintAllowed(stamping);
      view.viewport()->repaint();
      QVERIFY(view.PixelNumbersDrawn() > 0);
#ifdef _WIN32
      // Qt for Windows draws some lines that no coverage mask gives, and QPainter draws those:
      // which numbers are stamped is not fixed there, the pixels are (compared below).
      if (!stamping) QCOMPARE(view.PixelNumbersStamped(), false);
      (void)stamps;
#else
      QCOMPARE(view.PixelNumbersStamped(), stamping && stamps);
#endif
      shots[stamping][0] = OnScreen(view);
      view.viewport()->repaint(QRect(37, 21, 150, 90));
      shots[stamping][1] = OnScreen(view);
    }
    QVERIFY(shots[1][0] == shots[0][0]);
    QVERIFY(shots[1][1] == shots[0][1]);
  }

  // The picture written straight into the window's pixels is the one QPainter copies there: at
  // zoom 1 and enlarged, whole and fractional zooms, scrolled, for full and small repaints and
  // for a repaint that reaches beyond the image (the window colour there).
  void directPaintIsQPaintersCopy_data() {
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QPoint>("position");
    QTest::newRow("zoom 1") << 1.0 << QPoint(0, 0);
    QTest::newRow("zoom 1 scrolled") << 1.0 << QPoint(333, 77);
    QTest::newRow("zoom 2") << 2.0 << QPoint(41, 3);
    QTest::newRow("zoom 3") << 3.0 << QPoint(100, 200);
    QTest::newRow("zoom 16.5") << 16.5 << QPoint(1001, 333);
    QTest::newRow("zoom 40.5, numbers") << 40.5 << QPoint(2000, 1000);
    QTest::newRow("zoom 128, numbers") << 128.0 << QPoint(128 * 300 + 17, 128 * 100 + 5);
    QTest::newRow("zoom 7 at the image's end") << 7.0 << QPoint(7 * 1000, 7 * 1000);
  }
  void directPaintIsQPaintersCopy() {
    QFETCH(double, zoom);
    QFETCH(QPoint, position);
    CDataView view;
    QVERIFY(Show2D(view, QSize(400, 300), 1000, 1000));
    view.setFrameShape(QFrame::Box);
    view.setLineWidth(2);
    view.SetZoom(zoom);
    view.horizontalScrollBar()->setValue(position.x());
    view.verticalScrollBar()->setValue(position.y());
    QImage shots[2][2];
    for (const bool direct : {true, false}) {
      view.SetDirectPaintAllowed(direct);
      view.viewport()->repaint();
      shots[direct][0] = OnScreen(view);
      view.viewport()->repaint(QRect(13, 29, 101, 57));
      shots[direct][1] = OnScreen(view);
    }
    QVERIFY(shots[1][0] == shots[0][0]);
    QVERIFY(shots[1][1] == shots[0][1]);
    if (zoom < view.PixelNumbersZoom() && zoom == std::floor(zoom))  // and it is the picture
      QCOMPARE(Mismatches2D(shots[1][0], shots[1][0].rect(), view.HorizontalPosition(),
                            view.VerticalPosition(), view.Zoom(), 1000, 1000),
               0);
  }

  // A window lying over part of the view keeps its pixels when the view repaints beneath it:
  // the picture goes only where the view may paint.
  void directPaintKeepsToItsClip() {
    QWidget frame;
    frame.resize(500, 400);
    CDataView view(&frame);
    view.setGeometry(0, 0, 450, 350);
    QWidget cover(&frame);
    cover.setAutoFillBackground(true);
    QPalette red = cover.palette();
    red.setColor(QPalette::Window, QColor(255, 0, 0));
    cover.setPalette(red);
    cover.setGeometry(100, 80, 120, 90);
    cover.raise();
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QVERIFY(file_.Write(PatternBytes(1000, 1000)));
    for (const double zoom : {1.0, 4.0, 64.0}) {
      view.ReadAndShow(file_.Source(), Setting2D(1000, 1000));
      view.WaitForFrames();
      view.SetZoom(zoom);
      view.viewport()->repaint();
      QCoreApplication::processEvents();
      const QPixmap shot = frame.screen()->grabWindow(frame.winId(), 100, 80, 120, 90);
      const QImage covered = shot.toImage().convertToFormat(QImage::Format_RGB32);
      int other = 0;
      for (int y = 0; y < covered.height(); ++y)
        for (int x = 0; x < covered.width(); ++x) other += (covered.pixel(x, y) & 0xFFFFFFu) != 0xFF0000u;
      QVERIFY2(other == 0, qPrintable(QStringLiteral("zoom %1: %2 pixels").arg(zoom).arg(other)));
    }
  }

  // A read that changes the image size updates the scroll ranges at once: a larger image can be
  // scrolled without a zoom or a resize first.
  void aNewImageSizeSetsTheScrollRanges() {
    CDataView view;
    QVERIFY(Show2D(view, QSize(400, 300), 100, 100));
    QCOMPARE(view.horizontalScrollBar()->maximum(), 0);
    QVERIFY(file_.Write(PatternBytes(1000, 800)));
    view.ReadAndShow(file_.Source(), Setting2D(1000, 800));
    view.WaitForFrames();
    // Positions 0 to width x zoom - page + 1, as the view sets its bars.
    QCOMPARE(view.horizontalScrollBar()->maximum(), 1000 - 400 + 1);
    QCOMPARE(view.verticalScrollBar()->maximum(), 800 - 300 + 1);
    Wheel(view, -120);
    QCOMPARE(view.VerticalPosition(), 40);
  }

  // After a large image a smaller one shows only itself: the block it was decoded into is kept
  // when it fits, and the old picture's pixels beside and below the new image must not show, at
  // zoom 1 or enlarged.
  void aSmallerImageShowsNoneOfTheLargerOne() {
    CDataView view;
    QVERIFY(Show2D(view, QSize(400, 300), 256, 256));
    QVERIFY(file_.Write(PatternBytes(100, 60)));
    view.ReadAndShow(file_.Source(), Setting2D(100, 60));
    view.WaitForFrames();
    const QRgb base = view.palette().color(QPalette::Base).rgb() | 0xFF000000u;
    for (const double zoom : {1.0, 3.0}) {
      view.SetZoom(zoom);
      view.viewport()->repaint();
      const QImage shown = OnScreen(view);
      QCOMPARE(Mismatches2D(shown, shown.rect(), 0, 0, zoom, 100, 60), 0);
      int stale = 0;
      for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
          if (x >= 100 * zoom || y >= 60 * zoom) stale += (shown.pixel(x, y) | 0xFF000000u) != base;
      QVERIFY2(stale == 0, qPrintable(QStringLiteral("zoom %1: %2 stale pixels").arg(zoom).arg(stale)));
    }
  }

  // Address and sizes found by name in a running process: at read time (offset, width, height)
  // and at paint time (the grid's byte count), each against the view's own source.
  void namedDataOfTheViewsProcess() {
#ifdef _WIN32
    QSKIP("a process's named data comes from its ELF symbols, which Windows programs do not have");
#endif
    support::TempDir dir("view-names");
    const std::string name = "qviewnames-" + std::to_string(getpid());
    support::DemoProcess demo(dir.Path(), name);
    QVERIFY(demo.Started());
    auto source = std::make_shared<ProcessSetting>();
    source->processName.Assign(Utf8ToUtf16(name));
    source->addressBase.Assign(u"0");
    source->addressOffset.Assign(u"ptr(sym(\"demo_picture\"))");
    auto picture = std::make_shared<DataSetting2D>();
    picture->colorFormat = static_cast<int32_t>(ColorFormat::B8G8R8A8);
    picture->width.Assign(u"u32(sym(\"demo_picture_size\"))");
    picture->height.Assign(u"u32(sym(\"demo_picture_size\") + 4)");

    CDataView view;
    QVERIFY(ShowWithClient(view, QSize(400, 300)));
    view.ReadAndShow(source, picture);
    view.WaitForFrames();
    QCOMPARE(view.LastReadOutcome().status, ReadStatus::Ok);
    QCOMPARE(view.Bytes().size(), demo::kNamedBytes);
    const QImage shown = Picture(view);
    for (int y = 0; y < demo::kNamedHeight; ++y)
      for (int x = 0; x < demo::kNamedWidth; ++x) {
        const demo::Bgra p = demo::StaticNamedPixel(x, y);
        if (shown.pixel(x, y) != qRgb(p.r, p.g, p.b)) QFAIL(qPrintable(QString("pixel %1,%2").arg(x).arg(y)));
      }

    // 200 / 20 = 10 bytes of the size record, counted again when the grid is painted.
    auto sizes = std::make_shared<ProcessSetting>(*source);
    sizes->addressOffset.Assign(u"sym(\"demo_picture_size\")");
    auto grid = std::make_shared<DataSettingTEXT>();
    grid->byteCount.Assign(u"u8(sym(\"demo_picture_size\") + 4) / 20");
    view.ReadAndShow(sizes, grid);
    view.WaitForFrames();
    QCOMPARE(view.Bytes().size(), std::size_t{10});
    QCOMPARE(view.Bytes()[4], uint8_t{200});
    const QImage cells = Picture(view);
    const auto lit = [&](int cell) {  // a drawn cell holds its glyph's white box
      for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
          if (qGray(cells.pixel(30 * cell + x, y)) > 128) return true;
      return false;
    };
    QVERIFY(lit(0));
    QVERIFY(lit(9));
    QVERIFY(!lit(10));
  }

  // "show changes" on the grid: after a read that changed byte 5, its cell is drawn in the
  // highlight colour and no other; the readout says what it was; the highlight fades over the
  // next four reads; the toggle off shows none at once.
  void showChangesOnTheGrid() {
    CDataView view;
    QVERIFY(ShowWithClient(view, QSize(600, 200)));
    std::vector<uint8_t> bytes(32, 0x10);
    QVERIFY(file_.Write(bytes));
    view.SetShowChanges(true);
    QVERIFY(view.ShowsChanges());
    view.ReadAndShow(file_.Source(), SettingText(32));
    QVERIFY(view.WaitForFrames());
    QCOMPARE(view.ChangesText(), QStringLiteral("all new (32 bytes)"));
    bytes[5] = 0x41;
    QVERIFY(file_.Write(bytes));
    view.ReadAndShow(file_.Source(), SettingText(32));
    QVERIFY(view.WaitForFrames());
    QCOMPARE(view.ChangesText(), QStringLiteral("1 changed byte in 5, 0 - 5, 0"));
    // Amber where the glyph's box was white, and the count of it in a cell.
    const auto amber = [&view](int cell) {
      const QImage screen = OnScreen(view);
      int n = 0;
      for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
          const QRgb p = screen.pixel(30 * cell + x, y);
          if (qRed(p) > 200 && qBlue(p) < 60 && qGreen(p) > 60) ++n;
        }
      return n;
    };
    QVERIFY(amber(5) > 20);
    QCOMPARE(amber(4), 0);
    QCOMPARE(amber(6), 0);
    QSignalSpy readouts(&view, &CDataView::readoutChanged);
    Hover(view, QPoint(5 * 30 + 3, 3));
    QCOMPARE(Last(readouts), QStringLiteral("offset 5 \u00B7 0x5 \u00B7 41 65 'A' \u00B7 changed, was 10"));
    Hover(view, QPoint(4 * 30 + 3, 3));
    QCOMPARE(Last(readouts),
             QStringLiteral("offset 4 \u00B7 0x4 \u00B7 10 16 no character \u00B7 unchanged"));
    // How far the cell is from grey: the tint, weaker with each read.
    const auto tint = [&view](int cell) {
      const QImage screen = OnScreen(view);
      int64_t sum = 0;
      for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
          sum += qRed(screen.pixel(30 * cell + x, y)) - qBlue(screen.pixel(30 * cell + x, y));
      return sum;
    };
    QList<int64_t> fading{tint(5)};
    for (int i = 0; i < 4; ++i) {
      view.ReadAndShow(file_.Source(), SettingText(32));
      QVERIFY(view.WaitForFrames());
      fading << tint(5);
    }
    for (int i = 0; i < 3; ++i) QVERIFY2(fading[i] > fading[i + 1], qPrintable(QString::number(i)));
    QVERIFY(fading[3] > 0);
    QCOMPARE(fading[4], 0);
    QCOMPARE(amber(5), 0);
    QCOMPARE(view.ChangesText(), QStringLiteral("no changed bytes"));

    bytes[7] = 0x42;
    QVERIFY(file_.Write(bytes));
    view.ReadAndShow(file_.Source(), SettingText(32));
    QVERIFY(view.WaitForFrames());
    QVERIFY(amber(7) > 20);
    view.SetShowChanges(false);
    QVERIFY(view.WaitForFrames());
    QCOMPARE(view.Changes(), nullptr);
    QCOMPARE(view.ChangesText(), QString());
    QCOMPARE(amber(7), 0);
  }

  // On an image the changed pixel is tinted (the overlay) and counted; off, the image is the
  // decoded one again. On a graph the frame carries the previous read's values.
  void showChangesOnAnImageAndAGraph() {
    CDataView view;
    QVERIFY(ShowWithClient(view, QSize(300, 200)));
    std::vector<uint8_t> bytes = PatternBytes(4, 2);
    QVERIFY(file_.Write(bytes));
    view.SetShowChanges(true);
    view.ReadAndShow(file_.Source(), Setting2D(4, 2));
    QVERIFY(view.WaitForFrames());
    bytes[(1 * 4 + 2) * 4] ^= 0x80;  // pixel (2, 1)
    QVERIFY(file_.Write(bytes));
    view.ReadAndShow(file_.Source(), Setting2D(4, 2));
    QVERIFY(view.WaitForFrames());
    QCOMPARE(view.ChangesText(), QStringLiteral("1 changed pixel in 2, 1 - 2, 1"));
    const auto shown = [&view](int x, int y) {
      uint32_t p = 0;
      std::memcpy(&p, view.DecodedImage()->Buffer().Row(y) + x * 4, 4);
      return p & 0xFFFFFFu;
    };
    const auto pattern = [&bytes](int x, int y) {
      uint32_t p = 0;
      std::memcpy(&p, bytes.data() + (y * 4 + x) * 4, 4);
      return p & 0xFFFFFFu;
    };
    QVERIFY(shown(2, 1) != pattern(2, 1));
    QCOMPARE(shown(1, 1), pattern(1, 1));
    QCOMPARE(shown(2, 0), pattern(2, 0));
    view.SetShowChanges(false);
    QVERIFY(view.WaitForFrames());
    QCOMPARE(shown(2, 1), pattern(2, 1));

    view.SetShowChanges(true);
    QVERIFY(file_.Write({1, 2, 3, 4}));
    view.ReadAndShow(file_.Source(), Setting1D(4));
    QVERIFY(view.WaitForFrames());
    QVERIFY(file_.Write({1, 9, 3, 4}));
    view.ReadAndShow(file_.Source(), Setting1D(4));
    QVERIFY(view.WaitForFrames());
    QVERIFY(view.Changes() != nullptr);
    QCOMPARE(view.Changes()->previousValues, std::vector<double>({1, 2, 3, 4}));
    QCOMPARE(view.ChangesText(), QStringLiteral("1 changed sample in 1, 0 - 1, 0"));
  }
};

QTEST_MAIN(DataViewTest)
#include "DataViewTest.moc"
