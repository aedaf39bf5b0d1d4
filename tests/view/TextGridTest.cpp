// The hex grid in a real window: its address and characters columns, scrolling by rows (bars,
// wheel, keys), the readout under the mouse through the scroll position, the picture of the whole
// grid, and the canvas made at the first paint at the view's size.

#include <QFontDatabase>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QtTest>

#include <cstdint>
#include <vector>

#include "ViewTestSupport.h"
#include "glyphs/HexGlyphs.h"
#include "render/HexText.h"
#include "view/CDataView.h"
#include "view/TextColumns.h"
#include "view/TextGrid.h"

using namespace viewtest;
using render::GlyphSet;
using view::CDataView;
using view::TextColumns;
using view::TextGrid;

namespace {

// Whether the glyph of byte b is drawn with its top-left corner at p of the picture.
bool GlyphAt(const QImage& picture, const GlyphSet& glyphs, uint8_t b, QPoint p) {
  const GlyphSet::Glyph& g = glyphs[b];
  for (int y = 0; y < std::min(g.height, 30); ++y)
    for (int x = 0; x < std::min(g.width, 30); ++x) {
      const uint8_t* px = g.bgra.data() + (static_cast<std::size_t>(y) * g.width + x) * 4;
      if ((picture.pixel(p + QPoint(x, y)) & 0xFFFFFFu) != (qRgb(px[2], px[1], px[0]) & 0xFFFFFFu))
        return false;
    }
  return true;
}

// Pixels brighter than black in a rectangle of the picture.
int Lit(const QImage& picture, const QRect& r) {
  int lit = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) lit += qGray(picture.pixel(x, y)) > 40 ? 1 : 0;
  return lit;
}

QString Last(const QSignalSpy& spy) {
  return spy.isEmpty() ? QString() : spy.last().at(0).toString();
}

}  // namespace

class TextGridTest : public QObject {
  Q_OBJECT

  TempFile file_;
  GlyphSet glyphs_;

  // A view of count bytes b(i) of the file, read from byte position offset, with the columns given.
  bool ShowGrid(CDataView& view, QSize client, int count, TextColumns columns, int offset = 0) {
    view::SetCurrentTextColumns(columns);
    std::vector<uint8_t> bytes(static_cast<std::size_t>(count + offset));
    for (std::size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = Byte(i >= static_cast<std::size_t>(offset) ? i - offset : 0);
    if (!file_.Write(bytes) || !ShowWithClient(view, client)) return false;
    const model::SourceSettingPtr source = file_.Source();
    std::const_pointer_cast<model::SourceSetting>(source)->addressOffset.Assign(U16(offset));
    view.ReadAndShow(source, SettingText(count));
    return view.WaitForFrames();
  }
  // Row 0 spaces (printable, nothing drawn), row 1 zeros (dots), then 'M', then i * 7.
  static uint8_t Byte(std::size_t i) {
    if (i < 16) return 0x20;
    if (i < 32) return 0x00;
    if (i < 48) return 'M';
    return static_cast<uint8_t>(i * 7);
  }

 private slots:
  void initTestCase() {
    glyphs_ = glyphs::MakeHexGlyphs(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  }
  void cleanup() { view::SetCurrentTextColumns({}); }

  // Each switch moves what follows it and draws its own column; the cells stay the renderer's.
  void columnsBesideTheCells_data() {
    QTest::addColumn<bool>("address");
    QTest::addColumn<bool>("characters");
    QTest::newRow("none") << false << false;
    QTest::newRow("address") << true << false;
    QTest::newRow("characters") << false << true;
    QTest::newRow("both") << true << true;
  }
  void columnsBesideTheCells() {
    QFETCH(bool, address);
    QFETCH(bool, characters);
    CDataView view;
    QVERIFY(ShowGrid(view, QSize(900, 300), 64, {address, characters}, 0x10));
    const TextGrid& grid = view.Grid();
    const QImage screen = OnScreen(view);
    const int left = grid.GridLeft();
    QCOMPARE(left, address ? grid.AddressWidth() : 0);
    QVERIFY(!address || left > 8 * grid.CharacterAdvance());
    for (int i = 0; i < 64; ++i)
      QVERIFY2(GlyphAt(screen, glyphs_, Byte(i), QPoint(left + 30 * (i % 16), 30 * (i / 16))),
               qPrintable(QString::number(i)));
    // The address column: the row's address from the file position 0x10, drawn in every row shown.
    QCOMPARE(grid.AddressText(3), QStringLiteral("00000040"));
    for (int row = 0; row < 4; ++row)
      QCOMPARE(Lit(screen, QRect(0, 30 * row, std::max(1, left), 30)) > 20, address);
    // The characters column: spaces draw nothing, zeros draw dots, 'M's more.
    QCOMPARE(TextGrid::CharactersText(view.Bytes(), 16, 16), QString(16, QLatin1Char('.')));
    QCOMPARE(TextGrid::CharactersText(view.Bytes(), 0, 4), QStringLiteral("    "));
    const QRect chars(left + 16 * 30, 0, 900 - left - 16 * 30, 30);
    QCOMPARE(Lit(screen, chars), 0);  // spaces, or the black strip
    const int dots = Lit(screen, chars.translated(0, 30));
    const int ms = Lit(screen, chars.translated(0, 60));
    QCOMPARE(dots > 0, characters);
    QCOMPARE(ms > dots, characters);
    QCOMPARE(grid.ContentWidth(),
             characters ? grid.CharactersLeft() + 16 * grid.CharacterAdvance() + 8 : left + 600);
    QCOMPARE(Picture(view), screen);
  }

  // Rows vertically (the last row whole at the bottom at the end), pixels horizontally; the
  // columns toggled widen or narrow the horizontal range at once.
  void scrollRangesAndToggles() {
    CDataView view;
    QVERIFY(ShowGrid(view, QSize(400, 300), 5000, {true, true}));
    QCOMPARE(view.Grid().Rows(), uint64_t{313});
    QCOMPARE(view.verticalScrollBar()->maximum(), 313 - 10);
    QCOMPARE(view.verticalScrollBar()->pageStep(), 10);
    const int wide = view.Grid().ContentWidth();
    QCOMPARE(view.horizontalScrollBar()->maximum(), wide - 400);
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    QImage screen = OnScreen(view);
    const int left = view.Grid().GridLeft();
    // Byte 4999 is cell 7 of row 312, the last row, at the bottom row of the window.
    QVERIFY(GlyphAt(screen, glyphs_, Byte(4999), QPoint(left + 7 * 30, 9 * 30)));

    view::SetCurrentTextColumns({false, false});
    view.TextColumnsChanged();
    QCOMPARE(view.Grid().ContentWidth(), 600);
    QCOMPARE(view.horizontalScrollBar()->maximum(), 200);
    screen = OnScreen(view);
    QVERIFY(GlyphAt(screen, glyphs_, Byte(4999), QPoint(7 * 30, 9 * 30)));
    view::SetCurrentTextColumns({true, false});
    view.TextColumnsChanged();
    QCOMPARE(view.Grid().ContentWidth(), view.Grid().AddressWidth() + 600);
  }

  // The largest grid a read makes: every row reachable by a scroll bar, and the byte under any
  // point found from the scroll position alone.
  void largestGridLayout() {
    const uint64_t cells = 2147483647;
    const TextGrid grid({true, true}, cells, 0x7FFF00000000,
                        QFontDatabase::systemFont(QFontDatabase::FixedFont));
    QCOMPARE(grid.Rows(), uint64_t{134217728});
    QCOMPARE(grid.LastFirstRow(300), 134217718);
    QCOMPARE(grid.AddressDigits(), 12);
    QCOMPARE(grid.AddressText(grid.Rows() - 1), QStringLiteral("7FFF7FFFFFF0"));
    const int64_t x = grid.GridLeft() + 14 * 30 + 2;
    QCOMPARE(grid.ByteAt(x, 9 * 30 + 1, 134217718), int64_t{2147483646});
    QCOMPARE(grid.ByteAt(x + 30, 9 * 30 + 1, 134217718), int64_t{-1});  // past the last byte
    QCOMPARE(grid.ByteAt(1, 30, 5), int64_t{96});                       // a row's address: its first byte
    QCOMPARE(grid.ByteAt(grid.CharactersLeft() + 3 * grid.CharacterAdvance(), 0, 0), int64_t{3});
  }

  // The readout names the byte under the mouse in the rows shown: it changes as the grid scrolls
  // (bar, wheel, keys) under a still mouse, over the cells, the characters and the addresses.
  void readoutFollowsTheScroll() {
    CDataView view;
    QVERIFY(ShowGrid(view, QSize(700, 300), 5000, {true, true}));
    QSignalSpy readouts(&view, &CDataView::readoutChanged);
    const int left = view.Grid().GridLeft();
    Hover(view, QPoint(left + 5 * 30 + 3, 2 * 30 + 5));
    QVERIFY2(Last(readouts).startsWith(QStringLiteral("offset 37 ")), qPrintable(Last(readouts)));
    view.verticalScrollBar()->setValue(10);
    QVERIFY2(Last(readouts).startsWith(QStringLiteral("offset 197 ")), qPrintable(Last(readouts)));
    Wheel(view, -120);  // one notch down: three rows
    QCOMPARE(view.VerticalPosition(), 13);
    QVERIFY2(Last(readouts).startsWith(QStringLiteral("offset 245 ")), qPrintable(Last(readouts)));
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_PageDown);
    QCOMPARE(view.VerticalPosition(), 23);
    QTest::keyClick(&view, Qt::Key_End);
    QCOMPARE(view.VerticalPosition(), 303);
    QTest::keyClick(&view, Qt::Key_Home);
    QCOMPARE(view.VerticalPosition(), 0);
    Hover(view, QPoint(view.Grid().CharactersLeft() + 3 * view.Grid().CharacterAdvance() + 1, 30 + 2));
    QVERIFY2(Last(readouts).startsWith(QStringLiteral("offset 19 ")), qPrintable(Last(readouts)));
    Hover(view, QPoint(3, 2 * 30 + 2));
    QVERIFY2(Last(readouts).startsWith(QStringLiteral("offset 32 ")), qPrintable(Last(readouts)));
  }

  // A pan drag moves the grid by whole rows from where it began; another kind's positions are
  // not taken over (the graph does not scroll, a grid again starts at its first row).
  void dragByRowsAndKindsStartAfresh() {
    CDataView view;
    QVERIFY(ShowGrid(view, QSize(700, 300), 5000, {true, true}));
    view.verticalScrollBar()->setValue(50);
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 250));
    QTest::mouseMove(view.viewport(), QPoint(300, 200));
    QTest::mouseMove(view.viewport(), QPoint(300, 159));
    QCOMPARE(view.VerticalPosition(), 53);  // 91 pixels up: three rows
    QTest::mouseMove(view.viewport(), QPoint(300, 280));
    QCOMPARE(view.VerticalPosition(), 49);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 280));
    view.ReadAndShow(file_.Source(), Setting1D(64));
    QVERIFY(view.WaitForFrames());
    QCOMPARE(view.verticalScrollBar()->maximum(), 0);
    QCOMPARE(view.horizontalScrollBar()->maximum(), 0);
    view.ReadAndShow(file_.Source(), SettingText(5000));
    QVERIFY(view.WaitForFrames());
    QCOMPARE(view.VerticalPosition(), 0);
    QCOMPARE(view.verticalScrollBar()->maximum(), 303);
  }

  // The picture of the whole grid shows every row as the window shows it scrolled there, up to
  // the rows asked for.
  void pictureOfTheWholeGrid() {
    CDataView view;
    QVERIFY(ShowGrid(view, QSize(700, 300), 5000, {true, true}));
    uint64_t rows = 0;
    const QImage whole = view.TextGridPicture(65536, rows);
    QCOMPARE(rows, uint64_t{313});
    QCOMPARE(whole.size(), QSize(view.Grid().ContentWidth(), 313 * 30));
    view.verticalScrollBar()->setValue(200);
    const QImage screen = OnScreen(view);
    const QRect shown(0, 0, view.Grid().ContentWidth(), 300);
    QCOMPARE(whole.copy(shown.translated(0, 200 * 30)), screen.copy(shown));
    QCOMPARE(view.TextGridPicture(100, rows).height(), 100 * 30);
    QCOMPARE(rows, uint64_t{100});
    QCOMPARE(OnScreen(view), screen);  // the window still shows its own rows
  }

  // No canvas before the first paint; then one of the view's size (the grid's at least as wide as
  // its strip), following the view when it is resized.
  void canvasMadeAtFirstPaintAtTheViewsSize() {
    CDataView view;
    QCOMPARE(view.Canvas().Width(), 0);
    QVERIFY(view.Canvas().Bits() == nullptr);
    QVERIFY(ShowGrid(view, QSize(700, 300), 256, {true, true}));
    QCOMPARE(view.Canvas().Width(), 700);
    QCOMPARE(view.Canvas().Height(), 300);
    QVERIFY(ShowWithClient(view, QSize(200, 120)));
    QCoreApplication::processEvents();
    view.viewport()->repaint();
    QCOMPARE(view.Canvas().Width(), 600);
    QCOMPARE(view.Canvas().Height(), 120);
    view.ReadAndShow(file_.Source(), Setting1D(64));
    QVERIFY(view.WaitForFrames());
    QCOMPARE(view.Canvas().Width(), 200);
    QCOMPARE(view.Canvas().Height(), 120);
  }
};

QTEST_MAIN(TextGridTest)
#include "TextGridTest.moc"
