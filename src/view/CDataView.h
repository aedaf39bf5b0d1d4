#pragma once
// The window inside each document window: one settings pair, the bytes last read under it, the
// values or image made from them, and the offscreen image the renderers draw into. Reads on
// request, converts, paints 1D as a graph, 2D as a zoomable scrollable image, TEXT as a hex grid.
//
// Public contract used by the shell (the implementation may add members, not change these):

#include <QAbstractScrollArea>
#include <QFont>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "model/Acquisition.h"
#include "model/ResolvedSettings.h"
#include "model/Settings.h"
#include "render/DocumentReader.h"
#include "render/HexText.h"
#include "render/OffscreenImage.h"
#include "render/Rendition.h"
#include "view/GraphLabels.h"
#include "view/TextGrid.h"

class QPainter;

namespace view {

class PixelNumbers;

class CDataView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit CDataView(QWidget* parent = nullptr);
  // Releases the offscreen image, both lists and the view's shares of its settings.
  ~CDataView() override;

  // Hands both settings to the view's reader, which reads ReadSize() bytes away from this thread
  // and prepares them; when the frame arrives the view takes it and, if the read went ahead,
  // repaints at once. A read size of 0 or less takes the new settings and changes nothing else.
  // Every read keeps its outcome and announces it with readFinished. A Read while another is under
  // way runs after it, with the newest settings.
  void ReadAndShow(model::SourceSettingPtr source, model::DataSettingPtr data);
  // The same for an "auto" tick, which is skipped (false) while another request is under way.
  bool AutoRead(model::SourceSettingPtr source, model::DataSettingPtr data);
  // Takes both settings and re-interprets the bytes of the last read (after a read under way);
  // repaints at once when the frame arrives.
  void Reprocess(model::SourceSettingPtr source, model::DataSettingPtr data);

  // A request is under way (or its frame not yet shown).
  bool ReadPending() const;
  // How long the request under way has run; nothing while none does.
  std::optional<double> ReadRunningSeconds() const;
  // Shows every frame as it arrives until no request is under way, without returning to the
  // event loop; false when the time ran out first. For tests and benchmarks.
  bool WaitForFrames(int timeoutMs = 10000);
  // Waits until the reader has a frame ready, without taking it; for benchmarks.
  bool WaitForFrameReady(int timeoutMs) const;
  // Shows a frame made elsewhere (a read cycle run on this thread: what the reader's hand-over is
  // measured against); for benchmarks.
  using GiveBack = std::function<void(std::unique_ptr<render::IRendition>, render::SharedBytes)>;
  void ShowFrame(render::ReadFrame frame, const GiveBack& giveBack);
  // The maker of the source objects of this view's reads (a source that answers slowly, in
  // tests); OpenSource's when empty. Takes effect from the next request.
  void SetSourceMaker(render::DocumentReader::SourceMaker maker);
  // While deferred (the document does not show), a frame that arrives is taken but not painted;
  // ending the deferral paints the latest one taken meanwhile.
  void SetPaintDeferred(bool deferred);
  bool PaintDeferred() const { return paintDeferred_; }
  // The time from the start of the last read to its frame.
  std::chrono::steady_clock::duration LastReadTook() const { return lastTook_; }
  // Waits until the readers of every view, those of closed views included, have ended, or the
  // time is up; true when they have.
  static bool ReadersEnded(std::chrono::milliseconds timeout);

  void ZoomIn();     // zoom x 2
  void ZoomOut();    // zoom x 0.5
  void ZoomReset();  // zoom 1
  void SetZoom(double requested);
  double Zoom() const;

  // Puts the last decoded 2D image on the clipboard; does nothing when none was decoded.
  void CopyImageToClipboard();

  const model::SourceSettingPtr& Source() const;
  const model::DataSettingPtr& Data() const;

  // Zoom to the requested factor (limited to [1, 128]) with image point (x0, y0) at the top left.
  void ZoomToRect(int32_t x0, int32_t y0, double requested);

  // Scroll positions (the scroll bars' values).
  int32_t HorizontalPosition() const;
  int32_t VerticalPosition() const;

  // Width of a vertical scroll bar and height of a horizontal one as the zoom rectangle counts
  // them; the style's scroll bar extent unless set here (a negative value restores the style's).
  int32_t ScrollBarExtent() const;
  void SetScrollBarExtent(int32_t extent);

  // The hex grid as laid out for the frame shown (rows, columns, widths); the first row shown is
  // the vertical scroll position, in rows.
  const TextGrid& Grid() const { return textGrid_; }
  // The vertical and the sample range the graph shows and labels; none while it shows none.
  const std::optional<GraphScale>& GraphRanges() const { return graphScale_; }
  uint64_t TextFirstRow() const;
  // The process-wide text columns changed: lays the grid out again and repaints.
  void TextColumnsChanged();
  // The whole grid as one picture, as the window would show it if it were tall enough, of at most
  // maxRows rows (fewer when the picture would not fit the memory); rowsDrawn says how many it
  // holds. A null image when the view shows no grid or has nothing to draw.
  QImage TextGridPicture(uint64_t maxRows, uint64_t& rowsDrawn);

  // The canvas the graph and the grid draw into, made at the first paint of either at the size
  // the paint needs (the client area; for the grid at least its 600-pixel strip wide); readers only.
  const render::OffscreenImage& Canvas() const { return *canvas_; }
  // The decoded 2D image (its recorded size is the last decoding's), or nothing when the view
  // shows no 2D interpretation or has decoded none since it took one.
  const render::OffscreenImage* DecodedImage() const { return rendition_->DecodedImage(); }
  // The rendition of the current record's kind.
  const render::IRendition& Rendition() const { return *rendition_; }
  const std::vector<uint8_t>& Bytes() const;
  // The values of the last 1D conversion (empty while the view shows another kind).
  const std::vector<double>& Values() const;
  // The outcome of the last ReadAndShow (NothingToRead before the first).
  const model::ReadOutcome& LastReadOutcome() const { return lastRead_; }
  // What the status bar says of the last read, in the words its reader made of it.
  const render::ReadWords& LastReadWords() const { return lastWords_; }
  // What lies under viewport point p: the picture point through the zoom and the scroll
  // positions for a 2D image, the client point for the graph and the grid.
  render::PointInfo DescribeAt(QPoint p) const;
  bool IsDragging() const { return dragging_; }

  // What lies under a viewport point, as the status bar's readout says it; empty outside the
  // picture or past the data.
  QString ReadoutAt(QPoint point) const;
  // The zoom from which each visible pixel of the image shows its number: the smallest at which
  // the format's usual text fits legibly, at most 32.
  double PixelNumbersZoom() const;
  // Pixel cells that the last paint drew a number into; for tests.
  int PixelNumbersDrawn() const { return pixelNumbersDrawn_; }
  // Whether the last paint's numbers went into the enlarged picture before it was copied, and
  // whether they may (else QPainter draws them on the window); for tests.
  bool PixelNumbersStamped() const { return pixelNumbersStamped_; }
  void SetPixelNumbersStampingAllowed(bool allowed);
  // Whether a 2D paint may write its picture straight into a raster window's pixels (else it
  // copies it there with QPainter, and QPainter draws the numbers); for tests.
  void SetDirectPaintAllowed(bool allowed);
  // "show changes": each read is compared with the one before; the grid highlights the bytes that
  // changed (fading over the next reads), the image tints its changed pixels, the graph draws the
  // previous curve faintly behind, and the readout says whether the element changed. Turning it
  // on or off re-processes the bytes held.
  void SetShowChanges(bool on);
  bool ShowsChanges() const { return showChanges_; }
  // What the frame shown found changed; null while changes are not shown or none were found yet.
  const render::ReadChanges* Changes() const { return changes_.get(); }
  // The status bar's words of Changes(); empty without them.
  QString ChangesText() const;

  // Why the bytes of the last read or re-processing could not be drawn as a 2D image; empty when
  // they could (or are no 2D image).
  const QString& DrawFailure() const { return drawFailure_; }
  // The grey range the 2D image shown took from its data (found by the reader); none when it
  // takes the record's range or shows no image of the bytes held.
  const std::optional<render::DataRange>& UsedRange() const { return usedRange_; }
  // That range in words for the status bar; empty without one.
  QString UsedRangeWords() const;
  // Its minimum and maximum; none without one or when the image held no finite value.
  std::optional<std::pair<double, double>> UsedRangeBounds() const;

 signals:
  // After every ReadAndShow, with its outcome (also when nothing was read), once the view shows
  // what it read.
  void readFinished(const model::ReadOutcome& outcome);
  // After readFinished, once the read's frame has been painted (or taken while painting is
  // deferred), with the time from the start of the read to its frame.
  void frameShown(std::chrono::steady_clock::duration took);
  // A read has been under way for a while (about half a second or more): its time so far, told
  // about ten times a second until it ends.
  void readInProgress(double seconds);
  // The readout under the mouse changed: it moved, or what lies under it did; empty when the
  // mouse left the view or points at nothing.
  void readoutChanged(const QString& text);

 protected:
  // Viewport paint: draws the current interpretation into the repaint rectangle, then the
  // rubber band of a zoom-rectangle drag. Never erases the background.
  void paintEvent(QPaintEvent* event) override;
  // Viewport resize: recomputes the scroll ranges when both sides are non-zero.
  void resizeEvent(QResizeEvent* event) override;
  // Called by the scroll bars after a position change: at zoom 1 moves the viewport contents
  // (only the uncovered strip repaints), at other zooms repaints everything; 2D views only.
  void scrollContentsBy(int dx, int dy) override;
  // Ctrl: zoom steps of 1; otherwise 40 pixels per whole notch vertically.
  void wheelEvent(QWheelEvent* event) override;
  // +, = and numpad + zoom in; - and numpad - zoom out; the space bar is tracked for panning.
  void keyPressEvent(QKeyEvent* event) override;
  // Tracks the release of the space bar.
  void keyReleaseEvent(QKeyEvent* event) override;
  // Every button takes the focus; the left one starts a drag.
  void mousePressEvent(QMouseEvent* event) override;
  // Drag step: pans, or moves the rubber band.
  void mouseMoveEvent(QMouseEvent* event) override;
  // Left button released: the drag ends (zooming in zoom-rectangle mode).
  void mouseReleaseEvent(QMouseEvent* event) override;
  // Losing the focus loses the mouse as well: a drag in progress ends as on release.
  void focusOutEvent(QFocusEvent* event) override;
  // Sees the viewport's events before they are dispatched: a lost mouse grab ends the drag.
  bool viewportEvent(QEvent* event) override;
  // The wheel over either scroll bar acts as over the picture (the bars belong to the view's
  // frame): it is taken from the bar and handled by wheelEvent. Other events pass.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  render::DocumentReader& Reader();
  bool Submit(render::ReadRequest::Kind kind, model::SourceSettingPtr source, model::DataSettingPtr data,
              bool tick);
  // Shows the frames that wait; true when there was one.
  bool TakeFrames();
  // The reader's wake, posted to this thread.
  Q_INVOKABLE void OnFramesReady();
  void ApplyFrame(render::ReadFrame frame);
  // Tells the readout under the mouse again, if it changed.
  void UpdateReadout();
  void RepaintNow();
  void UpdateScrollBars(int32_t h, int32_t v);
  // The grid's scroll ranges: rows vertically, pixels horizontally.
  void LayOutText();
  // The graph's ranges from its values and record (its plot's own).
  void UpdateGraphScale();
  void UpdateTextBars();
  bool ShowsText() const { return rendition_->Kind() == model::DataKind::Text; }
  // Makes the canvas exactly width x height (kept when it already is, or when a new one fails).
  void FitCanvas(int32_t width, int32_t height);
  // Draws the grid and its columns from firstRow into painter's device, shifted left by scrollX;
  // false when there is nothing to draw.
  bool PaintText(QPainter& painter, const QRect& area, uint64_t firstRow, int32_t scrollX, int32_t height);
  void SetPositions(int32_t h, int32_t v);
  void EndDrag();
  QPoint Anchor() const;
  QRect BandRect(QPoint from, QPoint to) const;
  void UpdateBand(QPoint from, QPoint to);
  const render::GlyphSet& Glyphs();

  model::SourceSettingPtr source_;  // the newest pair handed to the view
  model::DataSettingPtr data_;
  model::DataSettingPtr shownData_;  // the record of the frame shown
  render::SharedBytes bytes_;        // never null
  render::DrawInputs drawInputs_;    // what a paint of the record shown needs
  std::unique_ptr<render::DocumentReader> reader_;
  render::DocumentReader::SourceMaker sourceMaker_;
  QTimer progressTimer_;
  const GiveBack* giveBack_ = nullptr;  // ShowFrame's, while it shows its frame
  model::ReadOutcome lastRead_;
  render::ReadWords lastWords_;
  uint64_t blockAddress_ = 0;  // where the bytes held were read from
  std::optional<model::Resolved2D>
      decoded_;                  // the layout of the 2D image shown, when it shows the bytes held
  std::optional<QPoint> hover_;  // the mouse over the viewport
  QString readout_;
  QString drawFailure_;
  std::optional<render::DataRange> usedRange_;
  int pixelNumbersDrawn_ = 0;
  bool pixelNumbersStamped_ = false;
  // PixelNumbersZoom's answer for a colour format and system fixed font, kept between paints
  // (measuring the sample text allocates).
  mutable int keptZoomFormat_ = -1;
  mutable QFont keptZoomFont_;
  mutable double keptZoom_ = 0;
  std::unique_ptr<PixelNumbers> numbers_;           // the numbers drawn in the pixels
  std::unique_ptr<render::OffscreenImage> canvas_;  // the graph's and the grid's; the image has its own
  QImage zoomed_;                                   // a zoomed 2D paint's enlarged picture, viewport-sized
  std::vector<int32_t> zoomColumns_;                // its image column per window column
  std::vector<std::vector<int32_t>>
      bandColumns_;  // the same for each band of a paint straight into the window
  bool directAllowed_ = true;
  bool paintDeferred_ = false;
  bool paintOwed_ = false;  // a frame was taken while painting was deferred
  std::chrono::steady_clock::duration lastTook_{};
  QImage wrapped_;         // the last paint's canvas or image as a QImage
  QRegion wholeViewport_;  // the viewport's rectangle, for RepaintNow
  QPainter keptPainter_;   // begun and ended by every paint
  std::unique_ptr<render::IRendition> rendition_;
  double zoom_ = 1.0;
  bool dragging_ = false;
  QPoint downPoint_;
  QPoint scrollAtDown_;
  QPoint lastPoint_;
  int32_t dragMode_ = 0;  // 0 pan, 1 zoom rectangle

  bool spaceDown_ = false;
  bool settingPositions_ = false;  // positions set by the view itself: no contents move
  int32_t scrollBarExtent_ = -1;
  std::shared_ptr<const render::GlyphSet> glyphs_;  // shared by the views made with one font
  TextGrid textGrid_;
  std::optional<GraphScale> graphScale_;  // the graph's ranges as its plot takes them
  bool showChanges_ = false;
  std::shared_ptr<const render::ReadChanges> changes_;  // the frame shown's
  // The readout without the words of changes.
  QString PlainReadoutAt(QPoint point) const;
  // The readout's words of whether the element under it changed.
  QString ChangeText(const render::PointInfo& info) const;
};

}  // namespace view
