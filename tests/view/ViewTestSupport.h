#pragma once
// Small helpers for the view tests: real files to read, settings records, sized views, and a
// recorder of the viewport's paint events.

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPixmap>
#include <QRegion>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/Settings.h"
#include "model/Vocabulary.h"
#include "view/CDataView.h"

namespace viewtest {

inline std::u16string U16(const QString& s) {
  return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), s.size());
}
inline std::u16string U16(int n) {
  return U16(QString::number(n));
}

// A real file in a temporary folder, rewritten on demand.
class TempFile {
 public:
  TempFile() : path_(dir_.filePath(QStringLiteral("data.bin"))) {}
  bool Write(const std::vector<uint8_t>& bytes) const {
    QFile f(path_);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) ==
           static_cast<qint64>(bytes.size());
  }
  bool Remove() const { return QFile::remove(path_); }
  const QString& Path() const { return path_; }
  model::SourceSettingPtr Source() const {
    auto s = std::make_shared<model::FileSetting>();
    s->path.Assign(U16(path_));
    s->addressBase.Assign(u"0");
    return s;
  }

 private:
  QTemporaryDir dir_;
  QString path_;
};

inline model::DataSettingPtr Setting2D(int w, int h,
                                       model::ColorFormat format = model::ColorFormat::B8G8R8A8) {
  auto s = std::make_shared<model::DataSetting2D>();
  s->width.Assign(U16(w));
  s->height.Assign(U16(h));
  s->colorFormat = static_cast<int32_t>(format);
  s->minimum.Assign(u"0");
  s->maximum.Assign(u"255");
  return s;
}

inline model::DataSettingPtr Setting1D(int count,
                                       model::ElementType type = model::ElementType::UnsignedChar) {
  auto s = std::make_shared<model::DataSetting1D>();
  s->count.Assign(U16(count));
  s->elementType = static_cast<int32_t>(type);
  return s;
}

inline model::DataSettingPtr SettingText(int bytes) {
  auto s = std::make_shared<model::DataSettingTEXT>();
  s->byteCount.Assign(U16(bytes));
  return s;
}

// A BGRA pattern with a distinct colour for every pixel of images up to 4096 x 4096.
inline uint32_t PatternPixel(int x, int y) {
  const uint32_t b = static_cast<uint32_t>(x) & 255u;
  const uint32_t g = static_cast<uint32_t>(y) & 255u;
  const uint32_t r = ((static_cast<uint32_t>(x) >> 8) & 15u) | (((static_cast<uint32_t>(y) >> 8) & 15u) << 4);
  return b | (g << 8) | (r << 16) | (0xFFu << 24);
}

inline std::vector<uint8_t> PatternBytes(int w, int h) {
  std::vector<uint8_t> bytes(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t p = PatternPixel(x, y);
      uint8_t* at =
          bytes.data() +
          (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4;
      for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(p >> (8 * i));
    }
  return bytes;
}

// Shows view with scroll bars always on and no frame, sized so that its viewport (the client
// area) is exactly client. Returns false when the window system did not give that size.
inline bool ShowWithClient(view::CDataView& view, QSize client) {
  view.setFrameShape(QFrame::NoFrame);
  view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  const int extent = view.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &view);
  view.resize(client + QSize(extent, extent));
  view.show();
  if (!QTest::qWaitForWindowExposed(&view)) return false;
  for (int i = 0; i < 3 && view.viewport()->size() != client; ++i) {
    view.resize(view.size() + client - view.viewport()->size());
    QCoreApplication::processEvents();
  }
  QCoreApplication::processEvents();
  return view.viewport()->size() == client;
}

// Records the paint events of a widget.
class PaintRecorder : public QObject {
 public:
  explicit PaintRecorder(QWidget* widget) : widget_(widget) { widget->installEventFilter(this); }
  ~PaintRecorder() override { widget_->removeEventFilter(this); }
  int Count() const { return count_; }
  QRegion Region() const { return region_; }
  void Reset() {
    count_ = 0;
    region_ = QRegion();
  }

 protected:
  // Counts and collects every paint event of the watched widget; lets every event through.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == widget_ && event->type() == QEvent::Paint) {
      ++count_;
      region_ += static_cast<QPaintEvent*>(event)->region();
    }
    return false;
  }

 private:
  QWidget* widget_;
  int count_ = 0;
  QRegion region_;
};

// A real wheel event delivered to the view's viewport, as the window system delivers it.
inline void Wheel(view::CDataView& view, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  const QPointF at(view.viewport()->width() / 2.0, view.viewport()->height() / 2.0);
  QWheelEvent event(at, view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(view.viewport(), &event);
}

// A real mouse move without a button over the viewport, delivered through its window.
// (QTest takes the point (0, 0) for the widget's centre, so tests name (0, 1) for the corner.)
inline void Hover(view::CDataView& view, QPoint at) {
  // A move to where the mouse already is (left there by an earlier test) moves nothing.
  if (QCursor::pos() == view.viewport()->mapToGlobal(at))
    QTest::mouseMove(view.viewport(), at + QPoint(1, 1));
  QTest::mouseMove(view.viewport(), at);
  QCoreApplication::processEvents();
}

// The viewport as painted now, as RGB32.
inline QImage Picture(view::CDataView& view) {
  return view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace viewtest

namespace viewtest {

// What the window system shows of the viewport now (the window's backing store), without
// painting anything: partial repaints, scrolled strips and a band left behind all show here.
inline QImage OnScreen(view::CDataView& view) {
  QCoreApplication::processEvents();
  QWidget* top = view.window();
  const QPoint at = view.viewport()->mapTo(top, QPoint(0, 0));
  const QPixmap shot = top->screen()->grabWindow(top->winId(), at.x(), at.y(), view.viewport()->width(),
                                                 view.viewport()->height());
  return shot.toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace viewtest
