// The clipboard form of a decoded image: the block itself, byte for byte, and what a view puts
// on the clipboard, read back through QClipboard.
#include <QClipboard>
#include <QMimeData>
#include <QTest>

#include <cstring>

#ifdef _WIN32
#include <windows.h>
#endif

#include "ViewTestSupport.h"
#include "gl/ClipboardDib.h"
#include "view/CDataView.h"

using namespace view;

using namespace viewtest;

namespace {

uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

#ifndef _WIN32
std::vector<uint8_t> Bytes(const QByteArray& a) {
  return std::vector<uint8_t>(a.begin(), a.end());
}
#endif

#ifdef _WIN32
// What the Windows clipboard holds as CF_DIB, as another program reads it.
std::vector<uint8_t> WindowsClipboardDib() {
  std::vector<uint8_t> block;
  if (OpenClipboard(nullptr) == 0) return block;
  if (HANDLE data = GetClipboardData(CF_DIB)) {
    if (const auto* bytes = static_cast<const uint8_t*>(GlobalLock(data))) {
      block.assign(bytes, bytes + GlobalSize(data));
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return block;
}
#endif

// The 40 header bytes expected for a w x h image.
std::vector<uint8_t> Header(uint32_t w, uint32_t h) {
  std::vector<uint8_t> hdr(40, 0);
  const auto put32 = [&](std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) hdr[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
  };
  put32(0, 40);
  put32(4, w);
  put32(8, h);
  hdr[12] = 1;
  hdr[14] = 32;
  return hdr;
}

}  // namespace

class ClipboardTest : public QObject {
  Q_OBJECT

  TempFile file_;

 private slots:
  // Top row P00 P10, bottom row P01 P11: the block holds P01 P11 P00 P10, fourth bytes as they are.
  void blockOfTwoByTwo_data() {
    QTest::addColumn<int>("pitch");
    QTest::newRow("packed rows") << 8;
    QTest::newRow("image wider than the decoded part") << 40;
  }
  void blockOfTwoByTwo() {
    QFETCH(int, pitch);
    std::vector<uint8_t> pixels(static_cast<std::size_t>(pitch) * 3, 0xEE);
    const uint8_t p00[4] = {1, 2, 3, 4}, p10[4] = {5, 6, 7, 8}, p01[4] = {9, 10, 11, 12}, p11[4] = {13, 14, 15, 0};
    std::memcpy(&pixels[0], p00, 4);
    std::memcpy(&pixels[4], p10, 4);
    std::memcpy(&pixels[static_cast<std::size_t>(pitch)], p01, 4);
    std::memcpy(&pixels[static_cast<std::size_t>(pitch) + 4], p11, 4);
    const gl::Buffer2D<gl::Pixel4> image(pitch / 4, 3, pitch, pixels.data());

    const std::vector<uint8_t> block = gl::MakeClipboardDib(image, 2, 2);
    std::vector<uint8_t> expected = Header(2, 2);
    for (const uint8_t* p : {p01, p11, p00, p10}) expected.insert(expected.end(), p, p + 4);
    QCOMPARE(block, expected);

    const std::vector<uint8_t> bmp = gl::MakeBmpFile(block);
    QCOMPARE(bmp.size(), std::size_t{14 + 56});
    QCOMPARE(bmp[0], uint8_t('B'));
    QCOMPARE(bmp[1], uint8_t('M'));
    QCOMPARE(Le32(&bmp[2]), 70u);
    QCOMPARE(Le32(&bmp[6]), 0u);
    QCOMPARE(Le32(&bmp[10]), 54u);
    QVERIFY(std::equal(block.begin(), block.end(), bmp.begin() + 14));
  }

  void noBlockForSizesThatDoNotFit_data() {
    QTest::addColumn<uint32_t>("w");
    QTest::addColumn<uint32_t>("h");
    QTest::newRow("zero width") << 0u << 2u;
    QTest::newRow("zero height") << 2u << 0u;
    QTest::newRow("wider than the image") << 5u << 2u;
    QTest::newRow("higher than the image") << 2u << 4u;
    QTest::newRow("beyond 32 bits") << 0xFFFFFFFFu << 0xFFFFFFFFu;
  }
  void noBlockForSizesThatDoNotFit() {
    QFETCH(uint32_t, w);
    QFETCH(uint32_t, h);
    std::vector<uint8_t> pixels(4 * 3 * 4);
    const gl::Buffer2D<gl::Pixel4> image(4, 3, 16, pixels.data());
    QVERIFY(gl::MakeClipboardDib(image, w, h).empty());
    QVERIFY(gl::MakeBmpFile({}).empty());
  }

  // The view offers the block behind a file header as "image/bmp", and the same pixels as an
  // opaque image (on Windows the block itself as CF_DIB); zoom and scroll positions change nothing.
  void viewCopiesDecodedImage() {
    CDataView view;
    QVERIFY(ShowWithClient(view, QSize(200, 100)));
    const std::vector<uint8_t> bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0};
    QVERIFY(file_.Write(bytes));
    view.ReadAndShow(file_.Source(), Setting2D(2, 2));
    view.WaitForFrames();
    view.ZoomIn();
    view.ZoomIn();
    view.CopyImageToClipboard();

    std::vector<uint8_t> expected = Header(2, 2);
    for (int i : {8, 12, 0, 4}) expected.insert(expected.end(), bytes.begin() + i, bytes.begin() + i + 4);
#ifdef _WIN32
    // Windows: the block itself on the system's CF_DIB, fourth bytes (alpha) as they are.
    QCOMPARE(WindowsClipboardDib(), expected);
#else
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    QVERIFY(mime != nullptr);
    QVERIFY(mime->hasFormat("image/bmp"));
    const std::vector<uint8_t> bmp = Bytes(mime->data("image/bmp"));
    QCOMPARE(bmp.size(), std::size_t{14 + 40 + 16});
    QCOMPARE(std::vector<uint8_t>(bmp.begin() + 14, bmp.end()), expected);

    QVERIFY(mime->hasImage());
    const QImage image = qvariant_cast<QImage>(mime->imageData());
    QCOMPARE(image.size(), QSize(2, 2));
    QCOMPARE(image.pixel(0, 0), qRgb(3, 2, 1));
    QCOMPARE(image.pixel(1, 1), qRgb(15, 14, 13));  // fourth byte 0, shown opaque
    QCOMPARE(qAlpha(image.pixel(1, 1)), 255);
#endif
  }

  // The image has pixels of its own, apart from the graph's canvas: once the view has turned to a
  // 1D graph it shows no decoded image, and the copy leaves the clipboard as it was.
  void afterGraphLeavesClipboard() {
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    CDataView view;
    QVERIFY(ShowWithClient(view, QSize(300, 200)));
    QVERIFY(file_.Write(PatternBytes(100, 50)));
    view.ReadAndShow(file_.Source(), Setting2D(100, 50));
    view.WaitForFrames();
    std::vector<uint8_t> ramp(100);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<uint8_t>(i);
    QVERIFY(file_.Write(ramp));
    view.ReadAndShow(file_.Source(), Setting1D(100));
    view.WaitForFrames();
    view.CopyImageToClipboard();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
    QVERIFY(!QGuiApplication::clipboard()->mimeData()->hasFormat("image/bmp"));
  }

  void neverDecodedLeavesClipboard() {
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    CDataView view;
    QVERIFY(ShowWithClient(view, QSize(200, 100)));
    std::vector<uint8_t> ramp(100, 7);
    QVERIFY(file_.Write(ramp));
    view.ReadAndShow(file_.Source(), Setting1D(100));
    view.WaitForFrames();
    view.CopyImageToClipboard();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
    QVERIFY(!QGuiApplication::clipboard()->mimeData()->hasFormat("image/bmp"));
  }
};

QTEST_MAIN(ClipboardTest)
#include "ClipboardTest.moc"
