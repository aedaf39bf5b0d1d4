// The largest grid a read makes, 2^31 - 1 bytes of a real (sparse) file: the scroll bar reaches
// its last row, Ctrl+End shows that row's last byte, and the readout names it. Needs 2 GiB.

#include <QFile>
#include <QFontDatabase>
#include <QSignalSpy>
#include <QtTest>

#include "ViewTestSupport.h"
#include "glyphs/HexGlyphs.h"
#include "model/MemoryBudget.h"
#include "view/CDataView.h"
#include "view/TextColumns.h"

using namespace viewtest;
using view::CDataView;

class TextGridLargestTest : public QObject {
  Q_OBJECT

 private slots:
  void lastRowOfTheLargestGrid() {
    constexpr qint64 kBytes = 2147483647;
    if (!model::BufferFitsMemory(kBytes)) QSKIP("this machine cannot hold 2 GiB of bytes");
    TempFile file;
    {
      QFile f(file.Path());
      QVERIFY(f.open(QIODevice::WriteOnly));
      QVERIFY(f.resize(kBytes));  // zeros, without writing them
      QVERIFY(f.seek(kBytes - 2));
      QVERIFY(f.write("\xAB\xCD", 2) == 2);
    }
    view::SetCurrentTextColumns({true, true});
    CDataView view;
    QVERIFY(ShowWithClient(view, QSize(700, 300)));
    view.ReadAndShow(file.Source(), SettingText(static_cast<int>(kBytes)));
    QVERIFY(view.WaitForFrames(120000));
    QCOMPARE(view.Bytes().size(), std::size_t(kBytes));
    QCOMPARE(view.Grid().Rows(), uint64_t{134217728});
    QCOMPARE(view.verticalScrollBar()->maximum(), 134217728 - 10);

    view.setFocus();
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(view.VerticalPosition(), 134217718);
    // The last row holds 15 bytes: the last, 0xCD, is its cell 14, in the window's bottom row.
    const render::GlyphSet glyphs =
        glyphs::MakeHexGlyphs(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    const QImage screen = OnScreen(view);
    const int x0 = view.Grid().GridLeft() - view.HorizontalPosition() + 14 * 30;
    const render::GlyphSet::Glyph& g = glyphs[0xCD];
    int wrong = 0;
    for (int y = 0; y < std::min(g.height, 30); ++y)
      for (int x = 0; x < std::min(g.width, 30); ++x) {
        const uint8_t* px = g.bgra.data() + (static_cast<std::size_t>(y) * g.width + x) * 4;
        wrong += (screen.pixel(x0 + x, 9 * 30 + y) & 0xFFFFFFu) != (qRgb(px[2], px[1], px[0]) & 0xFFFFFFu);
      }
    QCOMPARE(wrong, 0);
    QSignalSpy readouts(&view, &CDataView::readoutChanged);
    Hover(view, QPoint(x0 + 3, 9 * 30 + 3));
    QVERIFY(!readouts.isEmpty());
    QVERIFY2(readouts.last().at(0).toString().startsWith(
                 QStringLiteral("offset 2147483646 \u00B7 0x7FFFFFFE \u00B7 CD")),
             qPrintable(readouts.last().at(0).toString()));
    view::SetCurrentTextColumns({});
  }
};

QTEST_MAIN(TextGridLargestTest)
#include "TextGridLargestTest.moc"
