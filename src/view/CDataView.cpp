#include "view/CDataView.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QRegion>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "gl/ClipboardDib.h"
#include "gl/LineTables.h"
#include "gl/ZoomBlit.h"
#include "glyphs/HexGlyphs.h"
#include "glyphs/TextStamps.h"
#include "model/Acquisition.h"
#include "model/MemoryBudget.h"
#include "model/ReadMessages.h"
#include "model/ResolvedSettings.h"
#include "model/Vocabulary.h"
#include "render/DataRange.h"
#include "render/GraphRendition.h"
#include "render/HexRendition.h"
#include "render/ImageRendition.h"
#include "render/ReadFrame.h"
#include "view/DragMode.h"
#include "view/PixelNumbers.h"
#include "view/RasterWindow.h"
#include "view/Readout.h"
#include "view/WindowsClipboard.h"

namespace view {

namespace {

constexpr double kMinZoom = 1.0;
constexpr double kMaxZoom = 128.0;
constexpr int kMinZoomRect = 20;  // client pixels, in both directions
constexpr int kWheelNotch = 120;
constexpr int kWheelStep = 40;            // pixels per notch
constexpr int kWheelRows = 3;             // grid rows per notch
constexpr int32_t kExportBandRows = 256;  // grid rows drawn at once for a picture of the whole grid
constexpr int kProgressStepMs = 100;      // how often a slow read's time so far is told
constexpr double kSlowReadSeconds = 0.5;  // a read this long is shown as in progress

// Truncation toward zero that saturates at the int32 limits (NaN gives 0): geometry that
// overflows (huge images at high zoom) stays defined and ends at the limit.
int32_t SatTrunc(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (x <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(x);
}

int32_t Saturate(int64_t x) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(x, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

double LimitZoom(double requested) {
  if (requested > kMaxZoom) return kMaxZoom;
  if (!(requested > kMinZoom)) return kMinZoom;  // NaN included
  return requested;
}

// Pixels as a QImage over the same memory (no copy; none when there are no pixels). The fourth
// byte is ignored for display, as a screen ignores it. The QImage is kept in kept from one paint
// to the next while the pixels stay where they are: making one allocates.
const QImage& KeptWrap(QImage& kept, const void* data, int width, int height, int pitch) {
  if (data == nullptr || width <= 0 || height <= 0) {
    kept = QImage();
  } else if (kept.constBits() != data || kept.width() != width || kept.height() != height ||
             kept.bytesPerLine() != pitch) {
    kept = QImage(static_cast<const uchar*>(data), width, height, pitch, QImage::Format_RGB32);
  }
  return kept;
}

const QImage& WrapImage(QImage& kept, const render::OffscreenImage& image) {
  return KeptWrap(kept, image.Bits(), image.Width(), image.Height(), image.Pitch());
}

// The last decoded image's own pixels: the block may be larger than the image (it is kept when
// a smaller image fits), and what lies beyond the image is left over from an earlier one.
gl::Buffer2D<gl::Pixel4> DecodedPixels(const render::OffscreenImage& image) {
  const gl::Buffer2D<gl::Pixel4>& block = image.Buffer();
  const auto w = static_cast<int32_t>(
      std::min<uint32_t>(image.imageWidth, static_cast<uint32_t>(std::max(0, block.width))));
  const auto h = static_cast<int32_t>(
      std::min<uint32_t>(image.imageHeight, static_cast<uint32_t>(std::max(0, block.height))));
  return {w, h, block.pitch, static_cast<const void*>(block.data)};
}

const QImage& WrapDecoded(QImage& kept, const render::OffscreenImage& image) {
  const gl::Buffer2D<gl::Pixel4> pixels = DecodedPixels(image);
  return KeptWrap(kept, pixels.data, pixels.width, pixels.height, pixels.pitch);
}

// Sets a scroll bar the way a range (0 .. rangeMax) with a page is set: the bar's positions run
// from 0 to rangeMax - page + 1 (never below 0), and the position is limited to them.
void SetBar(QScrollBar* bar, int32_t rangeMax, int32_t page, int32_t position) {
  const int64_t last = std::max<int64_t>(0, int64_t{rangeMax} - page + 1);
  bar->setSingleStep(1);
  bar->setPageStep(std::max(0, page));
  bar->setRange(0, Saturate(last));
  bar->setValue(position);
}

}  // namespace

CDataView::CDataView(QWidget* parent) : QAbstractScrollArea(parent) {
  // The view paints every pixel it shows from the offscreen image; nothing erases underneath.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setAttribute(Qt::WA_NoSystemBackground);
  viewport()->setMouseTracking(true);  // the readout follows the mouse without a button down
  viewport()->setAutoFillBackground(false);
  setFocusPolicy(Qt::ClickFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  horizontalScrollBar()->installEventFilter(this);
  verticalScrollBar()->installEventFilter(this);

  // No pixels until the graph or the grid first paints: a document costs what it shows.
  canvas_ = std::make_unique<render::OffscreenImage>(0, 0);

  gl::InitSlopeTable();
  gl::InitFilterTable(0.75);

  source_ = std::make_shared<model::ProcessSetting>();
  data_ = std::make_shared<model::DataSetting1D>();
  shownData_ = data_;
  bytes_ = std::make_shared<const render::Bytes>();
  rendition_ = render::MakeRendition(data_->Kind());
  // A read that takes long says so, with its time so far.
  progressTimer_.setInterval(kProgressStepMs);
  connect(&progressTimer_, &QTimer::timeout, this, [this] {
    const std::optional<double> seconds = ReadRunningSeconds();
    if (!ReadPending()) progressTimer_.stop();
    if (seconds && *seconds >= kSlowReadSeconds) emit readInProgress(*seconds);
  });
  numbers_ = std::make_unique<PixelNumbers>();
  zoom_ = 1.0;
}

// The reader goes first: once it is gone, nothing wakes this window any more.
CDataView::~CDataView() {
  reader_.reset();
}

void CDataView::SetPixelNumbersStampingAllowed(bool allowed) {
  numbers_->SetStampingAllowed(allowed);
}

void CDataView::SetDirectPaintAllowed(bool allowed) {
  directAllowed_ = allowed;
}

const std::vector<uint8_t>& CDataView::Bytes() const {
  return *bytes_;
}

const model::SourceSettingPtr& CDataView::Source() const {
  return source_;
}
const model::DataSettingPtr& CDataView::Data() const {
  return data_;
}
double CDataView::Zoom() const {
  return zoom_;
}

int32_t CDataView::HorizontalPosition() const {
  return horizontalScrollBar()->value();
}
int32_t CDataView::VerticalPosition() const {
  return verticalScrollBar()->value();
}

int32_t CDataView::ScrollBarExtent() const {
  return scrollBarExtent_ >= 0 ? scrollBarExtent_
                               : style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

void CDataView::SetScrollBarExtent(int32_t extent) {
  scrollBarExtent_ = extent < 0 ? -1 : extent;
}

const std::vector<double>& CDataView::Values() const {
  static const std::vector<double> kNone;
  if (rendition_->Kind() != model::DataKind::OneD) return kNone;
  return static_cast<const render::GraphRendition&>(*rendition_).Values();
}

render::PointInfo CDataView::DescribeAt(QPoint p) const {
  if (ShowsText()) {
    // The cell, character or row address under the point, handed on as its cell of the whole grid.
    const int64_t index =
        textGrid_.ByteAt(int64_t{p.x()} + std::max(0, HorizontalPosition()), p.y(), TextFirstRow());
    if (index < 0) return {};
    const int64_t column = index % render::kHexPerRow;
    const int64_t row = index / render::kHexPerRow;  // whole rows
    return rendition_->Describe(*bytes_, static_cast<double>(column * render::kHexCell),
                                static_cast<double>(row * render::kHexCell));
  }
  if (!rendition_->CanZoom()) return rendition_->Describe(*bytes_, p.x(), p.y());
  const double h = std::max(0, HorizontalPosition());
  const double v = std::max(0, VerticalPosition());
  return rendition_->Describe(*bytes_, std::floor((p.x() + h) / zoom_), std::floor((p.y() + v) / zoom_));
}

// One glyph set for every view (a third of a megabyte each otherwise), made again only when the
// desktop's fixed font changes; a view keeps the set it attached to its renditions.
const render::GlyphSet& CDataView::Glyphs() {
  if (glyphs_) return *glyphs_;
  static std::weak_ptr<const render::GlyphSet> shared;
  static QFont sharedFont;
  const QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  std::shared_ptr<const render::GlyphSet> set = shared.lock();
  if (!set || !(sharedFont == font)) {
    set = std::make_shared<const render::GlyphSet>(glyphs::MakeViewHexGlyphs());
    shared = set;
    sharedFont = font;
  }
  glyphs_ = std::move(set);
  return *glyphs_;
}

// ---- reading and converting ----

void CDataView::SetSourceMaker(render::DocumentReader::SourceMaker maker) {
  sourceMaker_ = std::move(maker);
  reader_.reset();  // the next request makes a reader with it
}

render::DocumentReader& CDataView::Reader() {
  if (!reader_) {
    // The reader wakes the window from its own thread; the frame is taken here, on the window's.
    // The wake carries nothing of its own (the frame waits in the reader's guarded slot): it only
    // posts a call, which Qt drops if the view is gone. The reader never wakes once it has ended,
    // and it ends first in the destructor.
    CDataView* self = this;
    reader_ = std::make_unique<render::DocumentReader>(
        [self] { QMetaObject::invokeMethod(self, "OnFramesReady", Qt::QueuedConnection); }, sourceMaker_);
  }
  return *reader_;
}

bool CDataView::Submit(render::ReadRequest::Kind kind, model::SourceSettingPtr source,
                       model::DataSettingPtr data, bool tick) {
  if (!source || !data) return false;  // a view always holds a pair
  render::ReadRequest request{kind, {source, data}, tick};
  request.changes = showChanges_;
  if (!Reader().Submit(std::move(request))) return false;
  // The view holds the newest pair it was handed; what it shows changes when the frame made under
  // it arrives.
  source_ = std::move(source);
  data_ = std::move(data);
  if (!progressTimer_.isActive()) progressTimer_.start();
  return true;
}

void CDataView::ReadAndShow(model::SourceSettingPtr source, model::DataSettingPtr data) {
  Submit(render::ReadRequest::Kind::Read, std::move(source), std::move(data), false);
}

bool CDataView::AutoRead(model::SourceSettingPtr source, model::DataSettingPtr data) {
  return Submit(render::ReadRequest::Kind::Read, std::move(source), std::move(data), true);
}

void CDataView::Reprocess(model::SourceSettingPtr source, model::DataSettingPtr data) {
  Submit(render::ReadRequest::Kind::Process, std::move(source), std::move(data), false);
}

bool CDataView::ReadersEnded(std::chrono::milliseconds timeout) {
  return render::DocumentReader::WaitForReaders(timeout);
}

bool CDataView::ReadPending() const {
  return reader_ && reader_->Busy();
}

std::optional<double> CDataView::ReadRunningSeconds() const {
  if (!reader_) return std::nullopt;
  const auto since = reader_->RunningSince();
  if (!since) return std::nullopt;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - *since).count();
}

bool CDataView::WaitForFrames(int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (ReadPending()) {
    if (TakeFrames()) continue;
    const qint64 left = timeoutMs - clock.elapsed();
    if (left <= 0) return false;
    reader_->WaitForFrame(std::chrono::milliseconds(left));
  }
  return true;
}

bool CDataView::WaitForFrameReady(int timeoutMs) const {
  return reader_ && reader_->WaitForFrame(std::chrono::milliseconds(timeoutMs));
}

void CDataView::ShowFrame(render::ReadFrame frame, const GiveBack& giveBack) {
  if (!frame.settings.source || !frame.settings.data) return;
  source_ = frame.settings.source;
  data_ = frame.settings.data;
  giveBack_ = &giveBack;
  ApplyFrame(std::move(frame));
  giveBack_ = nullptr;
}

void CDataView::OnFramesReady() {
  TakeFrames();
}

bool CDataView::TakeFrames() {
  if (!reader_) return false;
  bool took = false;
  while (std::optional<render::ReadFrame> frame = reader_->Take()) {
    took = true;
    ApplyFrame(std::move(*frame));
    if (!reader_) break;  // a slot of readFinished replaced the reader
  }
  return took;
}

// The frame's record of another kind than the rendition shown needs a rendition of that kind; one
// of the same kind keeps it (and what it made of the bytes).
void CDataView::ApplyFrame(render::ReadFrame frame) {
  const model::DataKind kind = frame.settings.data->Kind();
  shownData_ = frame.settings.data;
  std::unique_ptr<render::IRendition> replaced;
  if (rendition_->Kind() != kind) {
    replaced = std::exchange(rendition_, render::MakeRendition(kind));
    if (rendition_->UsesGlyphs()) rendition_->AttachGlyphs(&Glyphs());
    decoded_.reset();
    // The positions of another kind mean nothing here: the grid starts at its first row, and the
    // graph, which does not scroll, has no ranges.
    if (kind != model::DataKind::TwoD) {
      settingPositions_ = true;
      for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) bar->setRange(0, 0);
      settingPositions_ = false;
    }
  }
  drawInputs_ = frame.draw;
  if (frame.kind == render::ReadRequest::Kind::Read) {
    lastRead_ = frame.outcome;
    lastWords_ = std::move(frame.words);
    if (lastRead_.bytesCopied > 0) blockAddress_ = lastRead_.address;
  }
  render::SharedBytes released;
  if (frame.bytes && frame.bytes != bytes_) released = std::exchange(bytes_, std::move(frame.bytes));
  if (ShowsText()) LayOutText();
  if (frame.reprepared) {
    if (!bytes_->empty()) {
      decoded_.reset();
      drawFailure_.clear();
      usedRange_.reset();
      const render::OffscreenImage* before = rendition_->DecodedImage();
      const uint32_t oldWidth = before ? before->imageWidth : 0;
      const uint32_t oldHeight = before ? before->imageHeight : 0;
      if (frame.rendition && frame.rendition->Kind() == kind) {
        if (frame.rendition->UsesGlyphs()) frame.rendition->AttachGlyphs(&Glyphs());
        std::unique_ptr<render::IRendition> old = std::exchange(rendition_, std::move(frame.rendition));
        if (!replaced) replaced = std::move(old);
      }
      if (rendition_->CanZoom()) {
        if (frame.prepared.status == render::PrepareResult::Status::Ready && frame.layout) {
          decoded_ = frame.layout;
          usedRange_ = frame.usedRange;
          // A new image size needs new scroll ranges, or a larger image could not be scrolled to.
          // The view's first image starts at its top left, whatever the bars held before (a
          // zoom set before it arrived, another kind's positions).
          const render::OffscreenImage* after = rendition_->DecodedImage();
          const bool first = oldWidth == 0 && oldHeight == 0;
          if (after && (after->imageWidth != oldWidth || after->imageHeight != oldHeight))
            UpdateScrollBars(first ? 0 : HorizontalPosition(), first ? 0 : VerticalPosition());
        } else {
          drawFailure_ = QString::fromStdString(frame.drawFailure);
        }
      }
    }
    changes_ = std::move(frame.changes);
    rendition_->ShowChanges(changes_.get());
    UpdateGraphScale();
    if (paintDeferred_)
      paintOwed_ = true;
    else
      RepaintNow();
    UpdateReadout();
  }  // else not redrawn: the next paint draws under the record's new inputs
  rendition_->ShowChanges(changes_.get());
  if (replaced) replaced->ShowChanges(nullptr);
  if (!frame.reprepared) UpdateGraphScale();
  if (giveBack_ != nullptr && *giveBack_)
    (*giveBack_)(std::move(replaced), std::move(released));
  else if (reader_ && (replaced || released))
    reader_->Recycle(std::move(replaced), std::move(released));
  if (frame.kind == render::ReadRequest::Kind::Read) {
    lastTook_ = frame.took;
    emit readFinished(lastRead_);
    emit frameShown(lastTook_);
  }
}

void CDataView::UpdateGraphScale() {
  graphScale_.reset();
  if (const auto* graph = std::get_if<model::Resolved1D>(&drawInputs_);
      graph && rendition_->Kind() == model::DataKind::OneD)
    graphScale_ = GraphScaleOf(Values(), *graph);
}

void CDataView::SetPaintDeferred(bool deferred) {
  if (deferred == paintDeferred_) return;
  paintDeferred_ = deferred;
  if (!deferred && paintOwed_) {
    paintOwed_ = false;
    viewport()->update();
  }
}

void CDataView::SetShowChanges(bool on) {
  if (on == showChanges_) return;
  showChanges_ = on;
  if (!on) {
    changes_.reset();
    rendition_->ShowChanges(nullptr);
  }
  // The picture again, with or without the image's marks.
  if (source_ && data_) Reprocess(source_, data_);
}

QString CDataView::ChangesText() const {
  if (!changes_) return {};
  const render::ChangeMask& m = changes_->mask;
  const render::ChangeBox& b = m.Box();
  QString what = QStringLiteral("bytes");
  if (shownData_ && shownData_->Kind() == model::DataKind::TwoD) what = QStringLiteral("pixels");
  if (shownData_ && shownData_->Kind() == model::DataKind::OneD) what = QStringLiteral("samples");
  return ChangesSummary(m.Count(), m.IsAllNew(), b.left, b.top, b.right, b.bottom, what);
}

QString CDataView::ChangeText(const render::PointInfo& info) const {
  if (!changes_ || info.what == render::PointInfo::What::Nothing || info.byteCount == 0) return {};
  const render::ReadChanges& c = *changes_;
  const uint64_t element =
      info.what == render::PointInfo::What::Byte ? info.byteOffset : static_cast<uint64_t>(info.index);
  const bool changed = c.mask.Changed(element);
  QString before;
  if (changed && c.previous && info.byteOffset + info.byteCount <= c.previous->size()) {
    const uint8_t* was = c.previous->data() + info.byteOffset;
    const RawElement raw{was, static_cast<int>(info.byteCount), info.bit};
    switch (info.what) {
      case render::PointInfo::What::Pixel:
        if (decoded_) before = PixelValueText(decoded_->colorFormat, raw);
        break;
      case render::PointInfo::What::Sample:
        if (shownData_->Kind() == model::DataKind::OneD)
          before = ElementValueText(static_cast<const model::DataSetting1D&>(*shownData_).elementType, raw);
        break;
      case render::PointInfo::What::Byte:
        before = QStringLiteral("%1").arg(was[0], 2, 16, QLatin1Char('0')).toUpper();
        break;
      case render::PointInfo::What::Nothing:
        break;
    }
  }
  return ChangeReadout(c.mask.IsAllNew(), changed, before);
}

QString CDataView::UsedRangeWords() const {
  return usedRange_ ? QString::fromStdString(render::DataRangeWords(*usedRange_)) : QString();
}

std::optional<std::pair<double, double>> CDataView::UsedRangeBounds() const {
  if (!usedRange_ || usedRange_->state == render::DataRange::State::NoFinite) return std::nullopt;
  return std::pair{usedRange_->minimum, usedRange_->maximum};
}

QString CDataView::ReadoutAt(QPoint point) const {
  QString text = PlainReadoutAt(point);
  if (!text.isEmpty()) text += ChangeText(DescribeAt(point));
  return text;
}

QString CDataView::PlainReadoutAt(QPoint point) const {
  const render::PointInfo info = DescribeAt(point);
  const RawElement raw{info.raw.data(), static_cast<int>(info.byteCount), info.bit};
  const uint64_t address = blockAddress_ + info.byteOffset;
  switch (info.what) {
    case render::PointInfo::What::Nothing:
      return {};
    case render::PointInfo::What::Pixel: {
      // The bytes held are those of the image shown only while it was decoded from them.
      if (!decoded_ || info.byteCount == 0) return {};
      uint8_t shown[4];
      std::memcpy(shown, &info.shown, sizeof shown);
      return Readout2D(info.x, info.y, decoded_->colorFormat, raw, shown[0], address);
    }
    case render::PointInfo::What::Sample: {
      if (info.byteCount == 0) return {};
      const auto* setting = static_cast<const model::DataSetting1D*>(shownData_.get());
      const bool sameType = shownData_->Kind() == model::DataKind::OneD &&
                            model::ElementTypeSize(setting->elementType) == static_cast<int>(info.byteCount);
      return Readout1D(static_cast<uint64_t>(info.index), raw, sameType ? setting->elementType : -1,
                       info.value, address);
    }
    case render::PointInfo::What::Byte:
      if (info.byteCount == 0) return {};
      return ReadoutText(info.byteOffset, info.raw[0], address);
  }
  return {};
}

void CDataView::UpdateReadout() {
  const QString text = hover_ ? ReadoutAt(*hover_) : QString();
  if (text == readout_) return;
  readout_ = text;
  emit readoutChanged(readout_);
}

// The whole viewport at once. Its region is kept (making one allocates), and it is not also
// marked for a later update (which would allocate the region and the update's event again).
void CDataView::RepaintNow() {
  if (wholeViewport_.boundingRect() != viewport()->rect()) wholeViewport_ = QRegion(viewport()->rect());
  viewport()->repaint(wholeViewport_);
}

// ---- painting ----

void CDataView::paintEvent(QPaintEvent* event) {
  const QRect r = event->rect();
  pixelNumbersDrawn_ = 0;
  pixelNumbersStamped_ = false;
  if (r.isEmpty()) return;
  // The kept painter (making one allocates), or a painter of its own for a paint that comes while
  // the kept one paints.
  std::optional<QPainter> own;
  QPainter& painter = keptPainter_.isActive() ? own.emplace() : keptPainter_;
  painter.begin(viewport());
  const std::unique_ptr<QPainter, void (*)(QPainter*)> ending(&painter, [](QPainter* p) {
    if (p->isActive()) p->end();
  });
  QRectF covered;  // the part of r that this paint drew

  if (ShowsText()) {
    // The grid from the first row shown, its strip and columns shifted by the horizontal position.
    FitCanvas(std::max(viewport()->width(), render::kHexClearWidth), viewport()->height());
    if (PaintText(painter, r, TextFirstRow(), std::max(0, HorizontalPosition()), viewport()->height()))
      covered = r;
  } else if (!rendition_->CanZoom()) {
    // The graph is drawn at window coordinates on a canvas that covers the client area: the
    // repaint rectangle is copied as it is.
    FitCanvas(viewport()->width(), viewport()->height());
    const render::PixelRect client{0, 0, viewport()->width(), viewport()->height()};
    const render::PixelRect repaint{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    if (rendition_->DrawResolved(*canvas_, drawInputs_, *bytes_, client, repaint)) {
      const QImage& image = WrapImage(wrapped_, *canvas_);
      const QRect copy = r & image.rect();
      if (!copy.isEmpty()) painter.drawImage(copy.topLeft(), image, copy);
      covered = copy;
      if (graphScale_ && !copy.isEmpty()) {
        // The ranges in the margins around the plot.
        painter.setClipRect(copy);
        PaintGraphLabels(painter, viewport()->size(), *graphScale_);
        painter.setClipping(false);
      }
    }
  } else if (const render::OffscreenImage* decoded = rendition_->DecodedImage()) {
    const QImage& image = WrapDecoded(wrapped_, *decoded);
    const gl::Buffer2D<gl::Pixel4> pixels = DecodedPixels(*decoded);
    const QRect imageRect = image.rect();
    // Image pixel (x, y) covers window pixels [x * z - h, (x + 1) * z - h): the source starts at
    // trunc((h + left) / z) and reaches past the repaint rectangle's far edge, so every repaint
    // rectangle, however small, shows the same mapping as a full repaint.
    const double z = zoom_;
    const int64_t h = std::max(0, horizontalScrollBar()->value());
    const int64_t v = std::max(0, verticalScrollBar()->value());
    const int64_t sx0 = static_cast<int64_t>((h + r.left()) / z);
    const int64_t sy0 = static_cast<int64_t>((v + r.top()) / z);
    int64_t sx1 = static_cast<int64_t>(std::ceil((h + r.right() + 1) / z));
    int64_t sy1 = static_cast<int64_t>(std::ceil((v + r.bottom() + 1) / z));
    sx1 = std::min<int64_t>(sx1, imageRect.width());
    sy1 = std::min<int64_t>(sy1, imageRect.height());
    if (!image.isNull() && sx0 < sx1 && sy0 < sy1) {
      const QRect source(static_cast<int>(sx0), static_cast<int>(sy0), static_cast<int>(sx1 - sx0),
                         static_cast<int>(sy1 - sy0));
      const QRectF target(static_cast<double>(sx0) * z - static_cast<double>(h),
                          static_cast<double>(sy0) * z - static_cast<double>(v),
                          static_cast<double>(sx1 - sx0) * z, static_cast<double>(sy1 - sy0) * z);
      // The image pixels of window rectangle area, and where the numbers start.
      const auto cellsOf = [&](const QRect& area) {
        return PixelNumbers::Cells{
            static_cast<int64_t>((h + area.left()) / z),
            static_cast<int64_t>((v + area.top()) / z),
            std::min<int64_t>(static_cast<int64_t>(std::ceil((h + area.right() + 1) / z)), imageRect.width()),
            std::min<int64_t>(static_cast<int64_t>(std::ceil((v + area.bottom() + 1) / z)),
                              imageRect.height()),
            z,
            h,
            v};
      };
      const bool numbers = decoded_ && z >= PixelNumbersZoom();
      RasterWindow window;
      if (directAllowed_ && FindRasterWindow(painter, &window)) {
        // A raster window of 32-bit pixels: the picture is enlarged straight into it, within
        // its clip (other windows may lie over this one), the same pixels drawImage would copy
        // there, without the copy; and so are the numbers, where they can be stamped.
        const PixelNumbers::Cells cells = cellsOf(r);
        const int stamped = numbers ? numbers_->Prepare(window.offset, window, *rendition_, *bytes_,
                                                        decoded_->colorFormat, image, cells)
                                    : -1;
        // Each band of the picture gets its numbers while it is still in the processor's cache.
        struct Stamping {
          const PixelNumbers* numbers;
          glyphs::TextStamps::Target picture;
          QPoint offset;
          PixelNumbers::Cells cells;
        } stamping{numbers_.get(), glyphs::TextStamps::Of(*window.image), window.offset, cells};
        const auto stampBand = [](void* context, const QRect& band) {
          const auto& s = *static_cast<const Stamping*>(context);
          s.numbers->StampRows(s.picture, s.offset, band.translated(s.offset), s.cells);
        };
        QRect written;
        for (const QRect& onImage : window.clip) {
          const QRect part = onImage.translated(-window.offset) & r;
          if (part.isEmpty()) continue;
          written |= BlitIntoWindow(window, part, pixels, z, h, v, bandColumns_,
                                    stamped >= 0 ? +stampBand : nullptr, &stamping);
        }
        covered = written;
        pixelNumbersStamped_ = stamped >= 0;
        if (pixelNumbersStamped_)
          pixelNumbersDrawn_ = stamped;
        else if (numbers)
          pixelNumbersDrawn_ =
              numbers_->Paint(painter, *rendition_, *bytes_, decoded_->colorFormat, image, cells);
      } else if (z == 1.0) {
        painter.drawImage(target.topLeft().toPoint(), image, source);
        covered = target & QRectF(r);
      } else {
        // Enlarged by the raster kit into a viewport-sized picture (each window pixel takes the
        // image pixel under its centre), then copied unscaled.
        if (zoomed_.size() != viewport()->size()) zoomed_ = QImage(viewport()->size(), QImage::Format_RGB32);
        gl::Buffer2D<gl::Pixel4> to(zoomed_.width(), zoomed_.height(),
                                    static_cast<int32_t>(zoomed_.bytesPerLine()),
                                    static_cast<void*>(zoomed_.bits()));
        const gl::BlitRect written =
            gl::ZoomBlit(to, r.left(), r.top(), r.width(), r.height(), pixels, z, static_cast<double>(h),
                         static_cast<double>(v), zoomColumns_);
        if (!written.Empty()) {
          const QRect part(written.left, written.top, written.right - written.left,
                           written.bottom - written.top);
          painter.drawImage(part.topLeft(), zoomed_, part);
          covered = part;
        }
        if (numbers)
          pixelNumbersDrawn_ =
              numbers_->Paint(painter, *rendition_, *bytes_, decoded_->colorFormat, image, cellsOf(r));
      }
    }
  }

  // Whatever the picture does not reach (a view that has read nothing yet, the area beyond an
  // image) shows the window colour, never what was on the screen there before.
  // That is r less one rectangle inside it: up to four bands, cut here as a region would be
  // cut (a region allocates).
  const QRect inside = covered.toAlignedRect() & r;
  const QColor base = palette().color(QPalette::Base);
  if (inside.isEmpty()) {
    painter.fillRect(r, base);
  } else {
    const QRect parts[] = {
        QRect(QPoint(r.left(), r.top()), QPoint(r.right(), inside.top() - 1)),
        QRect(QPoint(r.left(), inside.top()), QPoint(inside.left() - 1, inside.bottom())),
        QRect(QPoint(inside.right() + 1, inside.top()), QPoint(r.right(), inside.bottom())),
        QRect(QPoint(r.left(), inside.bottom() + 1), QPoint(r.right(), r.bottom()))};
    for (const QRect& part : parts)
      if (!part.isEmpty()) painter.fillRect(part, base);
  }

  // The rubber band goes over freshly painted pixels only, so the next paint of the same place
  // removes it.
  if (dragging_ && dragMode_ == 1 && !covered.isEmpty()) {
    painter.setClipRect(covered, Qt::IntersectClip);
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::white, 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(BandRect(Anchor(), lastPoint_));
  }
}

double CDataView::PixelNumbersZoom() const {
  if (!decoded_) return kPixelNumbersZoom;
  // The smallest cell that holds the format's usual text at a legible size: one line of a scalar
  // format, three of a colour format (alpha waits for a fourth).
  const QFont system = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  if (keptZoomFormat_ == decoded_->colorFormat && keptZoomFont_ == system) return keptZoom_;
  QFont font = system;
  font.setPixelSize(kPixelNumberLegiblePixels);
  const int lines = std::min(PixelNumberLineCount(decoded_->colorFormat), 3);
  const int height = static_cast<int>(std::ceil(lines * kPixelNumberLegiblePixels * kPixelNumberLineSpacing));
  const int width = QFontMetrics(font).horizontalAdvance(PixelNumberSample(decoded_->colorFormat));
  keptZoomFormat_ = decoded_->colorFormat;
  keptZoomFont_ = system;
  keptZoom_ = std::min(kPixelNumbersZoom, static_cast<double>(std::max(height, width) + 2));
  return keptZoom_;
}

// The band from a to b as a window rectangle outline drawn with a one-pixel pen: it covers the
// pixels from min to max - 1 in each direction.
QRect CDataView::BandRect(QPoint a, QPoint b) const {
  const int left = std::min(a.x(), b.x());
  const int top = std::min(a.y(), b.y());
  const int w = std::max(0, std::abs(a.x() - b.x()) - 1);
  const int hgt = std::max(0, std::abs(a.y() - b.y()) - 1);
  return QRect(left, top, w, hgt);  // stroked: w + 1 by hgt + 1 pixels
}

void CDataView::UpdateBand(QPoint from, QPoint to) {
  const QRect band = BandRect(from, to);
  QRegion outline(band.adjusted(-1, -1, 2, 2));
  if (band.width() > 4 && band.height() > 4) outline -= QRegion(band.adjusted(2, 2, -2, -2));
  viewport()->update(outline);
}

QPoint CDataView::Anchor() const {
  return QPoint(downPoint_.x() + scrollAtDown_.x() - HorizontalPosition(),
                downPoint_.y() + scrollAtDown_.y() - VerticalPosition());
}

// ---- zoom and scroll ----

void CDataView::ZoomIn() {
  SetZoom(zoom_ * 2.0);
}
void CDataView::ZoomOut() {
  SetZoom(zoom_ * 0.5);
}
void CDataView::ZoomReset() {
  SetZoom(1.0);
}

void CDataView::SetZoom(double requested) {
  const double zn = LimitZoom(requested);
  const double w = viewport()->width();
  const double hgt = viewport()->height();
  const double h = HorizontalPosition();
  const double v = VerticalPosition();
  const double z = zoom_;
  const double d = z / zn;
  const auto half = [](int32_t n) { return n / 2; };  // toward zero
  int32_t hn = 0;
  int32_t vn = 0;
  if (z > zn) {
    const double c = 1.0 - zn / z;
    hn = SatTrunc(h / d - half(SatTrunc(c * w)));
    vn = SatTrunc(v / d - half(SatTrunc(c * hgt)));
  } else {
    hn = SatTrunc((half(SatTrunc(w * (1.0 - d))) + h) / d);
    vn = SatTrunc((half(SatTrunc(hgt * (1.0 - d))) + v) / d);
  }
  zoom_ = zn;
  UpdateScrollBars(hn, vn);
}

void CDataView::ZoomToRect(int32_t x0, int32_t y0, double requested) {
  zoom_ = LimitZoom(requested);
  UpdateScrollBars(SatTrunc(zoom_ * x0), SatTrunc(zoom_ * y0));
}

void CDataView::UpdateScrollBars(int32_t h, int32_t v) {
  if (!rendition_->CanZoom()) return;
  const render::OffscreenImage* decoded = rendition_->DecodedImage();
  const uint32_t imageWidth = decoded ? decoded->imageWidth : 0;
  const uint32_t imageHeight = decoded ? decoded->imageHeight : 0;
  settingPositions_ = true;
  SetBar(horizontalScrollBar(), SatTrunc(imageWidth * zoom_), viewport()->width(), h);
  SetBar(verticalScrollBar(), SatTrunc(imageHeight * zoom_), viewport()->height(), v);
  settingPositions_ = false;
  viewport()->update();
  UpdateReadout();
}

uint64_t CDataView::TextFirstRow() const {
  return ShowsText() ? static_cast<uint64_t>(std::max(0, VerticalPosition())) : 0;
}

void CDataView::TextColumnsChanged() {
  if (!ShowsText()) return;
  LayOutText();
  viewport()->update();
  UpdateReadout();
}

// The grid's rows are those of the bytes held that the record's count reaches; the addresses start
// where they were read from. Nothing here evaluates anything: the count was resolved by the reader.
void CDataView::LayOutText() {
  const auto* resolved = std::get_if<model::ResolvedText>(&drawInputs_);
  const uint64_t cells = resolved ? std::min<uint64_t>(resolved->cells, bytes_->size()) : 0;
  textGrid_ = TextGrid(CurrentTextColumns(), cells, blockAddress_,
                       QFontDatabase::systemFont(QFontDatabase::FixedFont));
  UpdateTextBars();
}

void CDataView::UpdateTextBars() {
  if (!ShowsText()) return;
  const int32_t h = HorizontalPosition();
  const int32_t v = VerticalPosition();
  const int32_t height = viewport()->height();
  settingPositions_ = true;
  QScrollBar* rows = verticalScrollBar();
  rows->setSingleStep(1);
  rows->setPageStep(TextGrid::PageRows(height));
  rows->setRange(0, textGrid_.LastFirstRow(height));
  SetBar(horizontalScrollBar(), textGrid_.ContentWidth() - 1, viewport()->width(), h);
  horizontalScrollBar()->setSingleStep(render::kHexCell);
  settingPositions_ = false;
  if (HorizontalPosition() != h || VerticalPosition() != v) {
    viewport()->update();
    UpdateReadout();
  }
}

void CDataView::FitCanvas(int32_t width, int32_t height) {
  if (canvas_->Width() == width && canvas_->Height() == height && canvas_->Bits() != nullptr) return;
  canvas_->Replace(width, height);  // on failure the old canvas stays, and the paint is clipped to it
}

bool CDataView::PaintText(QPainter& painter, const QRect& area, uint64_t firstRow, int32_t scrollX,
                          int32_t height) {
  auto& grid = static_cast<render::HexRendition&>(*rendition_);
  grid.SetFirstRow(firstRow);
  const render::PixelRect client{0, 0, canvas_->Width(), canvas_->Height()};
  if (!grid.DrawResolved(*canvas_, drawInputs_, *bytes_, client, client)) return false;
  const QImage& image = WrapImage(wrapped_, *canvas_);
  painter.fillRect(area, Qt::black);  // as the grid's own strip, beside and below it
  const QRect strip(textGrid_.GridLeft() - scrollX, 0, std::min(textGrid_.GridShown(), image.width()),
                    image.height());
  const QRect copy = area & strip;
  if (!copy.isEmpty()) painter.drawImage(copy.topLeft(), image, copy.translated(-strip.left(), 0));
  painter.setClipRect(area);
  textGrid_.PaintColumns(painter, *bytes_, firstRow, scrollX, height, Glyphs()[0].height);
  painter.setClipping(false);
  return true;
}

QImage CDataView::TextGridPicture(uint64_t maxRows, uint64_t& rowsDrawn) {
  rowsDrawn = 0;
  if (!ShowsText() || textGrid_.Rows() == 0) return {};
  const int64_t width = textGrid_.ContentWidth();
  const uint64_t rowBytes = static_cast<uint64_t>(width) * 4 * render::kHexCell;
  uint64_t rows = std::min(textGrid_.Rows(), maxRows);
  rows = std::min<uint64_t>(rows, INT32_MAX / render::kHexCell);
  while (rows > 0 && !model::BufferFitsMemory(rows * rowBytes)) rows /= 2;
  QImage picture(static_cast<int>(width), static_cast<int>(rows * render::kHexCell), QImage::Format_RGB32);
  if (rows == 0 || picture.isNull()) return {};
  // Band by band through a canvas of the band's height, drawn as the window draws its rows.
  const uint64_t shownRow = TextFirstRow();
  std::unique_ptr<render::OffscreenImage> kept =
      std::exchange(canvas_, std::make_unique<render::OffscreenImage>(0, 0));
  FitCanvas(std::max(static_cast<int32_t>(width), render::kHexClearWidth),
            kExportBandRows * render::kHexCell);
  QImage band(static_cast<int>(width), kExportBandRows * render::kHexCell, QImage::Format_RGB32);
  bool drawn = canvas_->Bits() != nullptr && !band.isNull();
  for (uint64_t first = 0; drawn && first < rows; first += kExportBandRows) {
    QPainter painter(&band);
    drawn = PaintText(painter, band.rect(), first, 0, band.height());
    painter.end();
    const uint64_t count = std::min<uint64_t>(kExportBandRows, rows - first) * render::kHexCell;
    for (uint64_t y = 0; drawn && y < count; ++y)
      std::memcpy(picture.scanLine(static_cast<int>(first * render::kHexCell + y)),
                  band.constScanLine(static_cast<int>(y)), static_cast<std::size_t>(width) * 4);
  }
  wrapped_ = QImage();  // it wrapped the band's canvas
  canvas_ = std::move(kept);
  static_cast<render::HexRendition&>(*rendition_).SetFirstRow(shownRow);
  if (!drawn) return {};
  rowsDrawn = rows;
  return picture;
}

void CDataView::SetPositions(int32_t h, int32_t v) {
  settingPositions_ = true;
  horizontalScrollBar()->setValue(h);
  verticalScrollBar()->setValue(v);
  settingPositions_ = false;
  UpdateReadout();
}

void CDataView::scrollContentsBy(int dx, int dy) {
  if (settingPositions_) return;  // the caller repaints
  UpdateReadout();
  if (ShowsText()) {
    viewport()->update();  // the grid scrolls by rows: it is drawn again from its first row shown
    return;
  }
  if (!rendition_->CanZoom()) return;  // the graph ignores the scroll positions
  const bool bandShown = dragging_ && dragMode_ == 1;
  if (zoom_ == 1.0 && !bandShown)
    viewport()->scroll(dx, dy);  // only the uncovered strip repaints
  else
    viewport()->update();
}

void CDataView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  if (viewport()->width() != 0 && viewport()->height() != 0) {
    UpdateScrollBars(HorizontalPosition(), VerticalPosition());
    UpdateTextBars();
  }
}

void CDataView::wheelEvent(QWheelEvent* event) {
  const int w = event->angleDelta().y();
  if (w == 0) {  // horizontal wheels are not ours
    event->ignore();
    return;
  }
  event->accept();
  if (event->modifiers() & Qt::ControlModifier) {
    SetZoom(w > 0 ? zoom_ + 1.0 : zoom_ - 1.0);
    return;
  }
  const int64_t notches = std::abs(int64_t{w}) / kWheelNotch;
  if (notches == 0) return;                                    // a partial notch scrolls nothing
  const int64_t step = ShowsText() ? kWheelRows : kWheelStep;  // the grid scrolls by rows
  const int64_t v = int64_t{VerticalPosition()} + notches * (w < 0 ? step : -step);
  SetPositions(HorizontalPosition(), Saturate(v));
  RepaintNow();
}

// ---- keys ----

void CDataView::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      ZoomIn();
      event->accept();
      return;
    case Qt::Key_Minus:
      ZoomOut();
      event->accept();
      return;
    case Qt::Key_Space:
      if (!event->isAutoRepeat()) spaceDown_ = true;
      event->accept();
      return;
    default:
      break;
  }
  if (ShowsText()) {
    // The grid's rows from the keyboard: arrows and pages step the scroll bars, Home and End go
    // to the first and the last row (with Ctrl also to the left and the right edge).
    QScrollBar* bar = verticalScrollBar();
    QScrollBar* across = horizontalScrollBar();
    const bool edge = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
      case Qt::Key_Home:
        bar->setValue(bar->minimum());
        if (edge) across->setValue(across->minimum());
        event->accept();
        return;
      case Qt::Key_End:
        bar->setValue(bar->maximum());
        if (edge) across->setValue(across->maximum());
        event->accept();
        return;
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
      case Qt::Key_Left:
      case Qt::Key_Right:
        QAbstractScrollArea::keyPressEvent(event);
        return;
      default:
        break;
    }
  }
  event->ignore();
}

void CDataView::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
    spaceDown_ = false;
    event->accept();
    return;
  }
  event->ignore();
}

// ---- mouse ----

void CDataView::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  event->accept();
  if (event->button() != Qt::LeftButton) return;  // right and middle only take the focus
  if (dragging_) EndDrag();
  dragMode_ = (!spaceDown_ && CurrentDragMode() == DragMode::ZoomRectangle) ? 1 : 0;
  dragging_ = true;
  downPoint_ = lastPoint_ = event->position().toPoint();
  scrollAtDown_ = QPoint(HorizontalPosition(), VerticalPosition());
}

void CDataView::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  const QPoint p = event->position().toPoint();
  if (dragging_ && !(event->buttons() & Qt::LeftButton)) {
    EndDrag();  // the release went elsewhere: the mouse is no longer ours
  } else if (dragging_) {
    if (dragMode_ == 0 && ShowsText()) {
      // The grid follows the mouse by whole rows from where the drag began.
      SetPositions(Saturate(int64_t{HorizontalPosition()} + lastPoint_.x() - p.x()),
                   Saturate(int64_t{scrollAtDown_.y()} + (downPoint_.y() - p.y()) / render::kHexCell));
      RepaintNow();
    } else if (dragMode_ == 0) {
      SetPositions(Saturate(int64_t{HorizontalPosition()} + lastPoint_.x() - p.x()),
                   Saturate(int64_t{VerticalPosition()} + lastPoint_.y() - p.y()));
      RepaintNow();
    } else {
      const QPoint anchor = Anchor();
      UpdateBand(anchor, lastPoint_);  // the next paint removes the old band ...
      UpdateBand(anchor, p);           // ... and draws the new one
    }
  }
  lastPoint_ = p;
  hover_ = p;
  UpdateReadout();
}

void CDataView::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() == Qt::LeftButton && dragging_) EndDrag();
}

void CDataView::focusOutEvent(QFocusEvent* event) {
  spaceDown_ = false;  // its release goes elsewhere now
  if (dragging_) EndDrag();
  QAbstractScrollArea::focusOutEvent(event);
}

bool CDataView::viewportEvent(QEvent* event) {
  if ((event->type() == QEvent::UngrabMouse || event->type() == QEvent::Hide) && dragging_) EndDrag();
  if (event->type() == QEvent::Leave || event->type() == QEvent::Hide) {
    hover_.reset();
    UpdateReadout();
  }
  return QAbstractScrollArea::viewportEvent(event);
}

bool CDataView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Wheel &&
      (watched == horizontalScrollBar() || watched == verticalScrollBar())) {
    wheelEvent(static_cast<QWheelEvent*>(event));
    return true;
  }
  return QAbstractScrollArea::eventFilter(watched, event);
}

void CDataView::EndDrag() {
  if (!dragging_) return;
  dragging_ = false;  // from here on no paint draws the band
  if (dragMode_ != 1) return;
  const QPoint a = Anchor();
  const QPoint l = lastPoint_;
  UpdateBand(a, l);
  if (std::abs(a.x() - l.x()) < kMinZoomRect || std::abs(a.y() - l.y()) < kMinZoomRect) return;

  const double h = HorizontalPosition();
  const double v = VerticalPosition();
  const double z = zoom_;
  int32_t x0 = SatTrunc((a.x() + h) / z);
  int32_t y0 = SatTrunc((a.y() + v) / z);
  int32_t x1 = SatTrunc((l.x() + h) / z);
  int32_t y1 = SatTrunc((l.y() + v) / z);
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  const double availableWidth = viewport()->width() - ScrollBarExtent();
  const double availableHeight = viewport()->height() - ScrollBarExtent();
  const double dx = static_cast<double>(int64_t{x1} - x0);
  const double dy = static_cast<double>(int64_t{y1} - y0);
  const double requested = dx < dy ? availableHeight / dy : availableWidth / dx;
  ZoomToRect(x0, y0, requested);
}

// ---- clipboard ----

void CDataView::CopyImageToClipboard() {
  const render::OffscreenImage* decoded = rendition_->DecodedImage();
  if (decoded == nullptr) return;
  const uint32_t w = decoded->imageWidth;
  const uint32_t hgt = decoded->imageHeight;
  if (w == 0 || hgt == 0) return;
  const std::vector<uint8_t> dib = gl::MakeClipboardDib(decoded->Buffer(), w, hgt);
  if (dib.empty()) return;  // could not be made: the clipboard keeps what it has
#ifdef _WIN32
  // Windows programs paste the system's own bitmap format, which holds the block as it is.
  SetWindowsClipboardDib(dib);
  return;
#endif

  auto mime = std::make_unique<QMimeData>();
  const std::vector<uint8_t> bmp = gl::MakeBmpFile(dib);
  if (!bmp.empty())
    mime->setData(QStringLiteral("image/bmp"),
                  QByteArray(reinterpret_cast<const char*>(bmp.data()), static_cast<qsizetype>(bmp.size())));

  // The same pixels as an opaque image, for programs that paste other formats.
  QImage opaque(static_cast<int>(w), static_cast<int>(hgt), QImage::Format_RGB32);
  if (!opaque.isNull()) {
    for (uint32_t y = 0; y < hgt; ++y) {
      const uint8_t* src = decoded->Buffer().Row(static_cast<int32_t>(y));
      QRgb* dst = reinterpret_cast<QRgb*>(opaque.scanLine(static_cast<int>(y)));
      for (uint32_t x = 0; x < w; ++x) dst[x] = qRgb(src[4 * x + 2], src[4 * x + 1], src[4 * x + 0]);
    }
    mime->setImageData(opaque);
  }
  if (mime->formats().isEmpty()) return;
  QGuiApplication::clipboard()->setMimeData(mime.release());
}

}  // namespace view
