// The glyph set of the hex grid drawn from the desktop's fixed-pitch font.
#include <QFontDatabase>
#include <QGuiApplication>
#include <QTest>

#include <set>
#include <string>

#include "glyphs/HexGlyphs.h"

using namespace render;
using namespace glyphs;

class HexGlyphsTest : public QObject {
  Q_OBJECT

 private slots:
  // Every glyph is an opaque box of the text's size with white around dark digits, and no two
  // texts look alike.
  void glyphsAreDarkTextOnOpaqueWhite() {
    const QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const GlyphSet glyphs = MakeHexGlyphs(font);
    const QFontMetrics metrics(font);
    std::set<std::string> distinct;
    for (int i = 0; i < 256; ++i) {
      const GlyphSet::Glyph& g = glyphs[static_cast<uint8_t>(i)];
      const QString text = QString::asprintf("%02X", i);
      QCOMPARE(g.width, metrics.horizontalAdvance(text));
      QCOMPARE(g.height, metrics.height());
      QCOMPARE(g.bgra.size(), static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.height) * 4);
      int dark = 0;
      int white = 0;
      for (std::size_t p = 0; p < g.bgra.size(); p += 4) {
        QCOMPARE(g.bgra[p + 3], uint8_t{255});
        QVERIFY(g.bgra[p] == g.bgra[p + 1] && g.bgra[p + 1] == g.bgra[p + 2]);  // black on white only
        if (g.bgra[p] < 64) ++dark;
        if (g.bgra[p] == 255) ++white;
      }
      QVERIFY2(dark > 0, qPrintable(text));
      QVERIFY2(white > dark, qPrintable(text));
      QCOMPARE(g.bgra[0], uint8_t{255});  // the box's corner is background
      distinct.insert(std::string(g.bgra.begin(), g.bgra.end()));
    }
    QCOMPARE(distinct.size(), std::size_t{256});
  }
};

QTEST_MAIN(HexGlyphsTest)
#include "HexGlyphsTest.moc"
