// Lines stamped from masks drawn once give exactly the pixels of QPainter drawing the same line.
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QStaticText>
#include <QTest>

#include "glyphs/TextStamps.h"

using glyphs::TextStamps;

namespace {

// A background of many colours (every level of each channel across the image), so that each
// coverage meets many levels beneath it.
QImage Background(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x)
      image.setPixel(x, y, qRgb((x * 7 + y * 3) & 255, (x * 13 + y * 29) & 255, (x * 3 + y * 11) & 255));
  return image;
}

QFont Fixed(int pixels) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPixelSize(pixels);
  return font;
}

int Differences(const QImage& a, const QImage& b) {
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
  return n;
}

}  // namespace

class TextStampsTest : public QObject {
  Q_OBJECT

 private slots:
  // Every line at every position (whole, half and odd fractions, negative, partly outside the
  // image), with the device translated or not, in black and in white, several times in one
  // image where the lines overlap: stamped as QPainter draws it, pixel for pixel (a line refused
  // would be drawn by QPainter, as the view then does). The translated device is one of
  // premultiplied pixels, as a translucent window's backing store is.
  void stampsAreQPaintersText_data() {
    QTest::addColumn<int>("pixels");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QPoint>("offset");
    const QStringList texts{
        QStringLiteral("B255"),      QStringLiteral("G0"),    QStringLiteral("R128"),
        QStringLiteral("A7"),        QStringLiteral("65535"), QStringLiteral("-32768"),
        QStringLiteral("-0.125"),    QStringLiteral("1"),     QStringLiteral("-1.234e-38"),
        QStringLiteral("3.403e+38"), QStringLiteral("inf"),   QStringLiteral("nan")};
    for (const int pixels : {6, 8, 11, 16, 24})
      for (const QPoint offset : {QPoint(0, 0), QPoint(3, 7)})
        for (const QString& text : texts)
          QTest::addRow("%d px, %s, offset %d", pixels, qPrintable(text), offset.x())
              << pixels << text << offset;
  }
  void stampsAreQPaintersText() {
    QFETCH(int, pixels);
    QFETCH(QString, text);
    QFETCH(QPoint, offset);
    const QFont font = Fixed(pixels);
    TextStamps stamps(font);
    const int line = stamps.Line(text);
    QStaticText reference(text);
    reference.setTextFormat(Qt::PlainText);
    reference.prepare(QTransform(), font);
    QCOMPARE(stamps.Width(line), reference.size().width());

    const QSize size(160, 90);
    const QImage::Format format =
        offset.isNull() ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
    QImage expected = Background(size).convertToFormat(format);
    QImage stamped = expected.copy();
    // The stamped image seen from the translated device: its pixel (0, 0) lies at offset.
    QImage window(stamped.bits() + offset.y() * stamped.bytesPerLine() + offset.x() * 4,
                  size.width() - offset.x(), size.height() - offset.y(), stamped.bytesPerLine(), format);
    // The reference painter as a window's: translated onto its device and clipped to its own area.
    QPainter painter(&expected);
    painter.translate(offset);
    painter.setClipRect(window.rect());
    painter.setFont(font);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const double fractions[] = {0.0, 0.5, 0.25, 1.0 / 64, 0.3, 0.71, 0.999, 63.0 / 128};
    // A line that cannot be stamped is drawn by QPainter, as the view then draws it.
    QPainter fallback(&window);
    fallback.setFont(font);
    fallback.setRenderHint(QPainter::TextAntialiasing, true);
    int place = 0, refused = 0;
    for (const double fx : fractions)
      for (const double fy : fractions) {
        const QRgb pen = (place & 1) ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
        // Across the image, some lines starting left of or above it.
        const QPointF at(-8.0 + (place * 37) % 150 + fx, -6.0 + (place * 23) % 80 + fy);
        painter.setPen(QColor::fromRgb(pen));
        painter.drawStaticText(at, reference);
        if (!stamps.Draw(window, window.rect(), line, at, offset, pen)) {
          fallback.setPen(QColor::fromRgb(pen));
          fallback.drawStaticText(at, reference);
          ++refused;
        }
        ++place;
      }
    painter.end();
    fallback.end();
    QCOMPARE(Differences(stamped, expected), 0);
#ifndef _WIN32
    // Glyphs that share pixels (a small font's) are blended one after the other, as QPainter
    // does: this font's lines all stamp. (Qt for Windows, through FreeType on the offscreen
    // platform, draws lines that no coverage mask gives: every line is refused there and drawn
    // by QPainter, the same pixels, as compared above.)
    QCOMPARE(refused, 0);
#endif
  }

  // A stamp draws only inside its clip rectangle, and nothing where a mask says nothing.
  void stampsKeepToTheClip() {
#ifdef _WIN32
    QSKIP("Qt for Windows draws lines that no coverage mask gives: nothing is stamped there");
#endif
    const QFont font = Fixed(16);
    TextStamps stamps(font);
    const int line = stamps.Line(QStringLiteral("B255"));
    const QImage before = Background(QSize(100, 60));
    QImage image = before.copy();
    const QRect clip(20, 10, 15, 30);
    stamps.Draw(image, clip, line, QPointF(10.5, 15), QPoint(0, 0), qRgb(0, 0, 0));
    int inside = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        if (image.pixel(x, y) == before.pixel(x, y)) continue;
        QVERIFY2(clip.contains(x, y), qPrintable(QStringLiteral("%1, %2").arg(x).arg(y)));
        ++inside;
      }
    QVERIFY(inside > 0);
    // Positions beyond any image, NaN among them, draw nothing.
    stamps.Draw(image, image.rect(), line, QPointF(qQNaN(), 5), QPoint(0, 0), qRgb(0, 0, 0));
    stamps.Draw(image, image.rect(), line, QPointF(5, 1e300), QPoint(0, 0), qRgb(0, 0, 0));
    stamps.Draw(image, image.rect(), line + 1, QPointF(5, 5), QPoint(0, 0), qRgb(0, 0, 0));
    QCOMPARE(image.copy(0, 0, 20, 60), before.copy(0, 0, 20, 60));
  }
};

QTEST_MAIN(TextStampsTest)
#include "TextStampsTest.moc"
