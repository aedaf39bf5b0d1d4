#pragma once
// One interpretation of a view's bytes: the graph, the image or the hex grid. A view holds the
// rendition of its record's kind and makes a new one only when that kind changes; quorvel-snap
// renders through the same objects, so its pictures are the view's.
//
// The road: Prepare once per set of bytes (a read that went ahead, a re-process), ResolveDraw once
// per record, then DrawResolved on every paint. The record of the draw may be newer than the one
// of the last Prepare (a read that read nothing keeps the bytes but takes the record). What a paint
// needs of the record (the graph's count and range, the grid's byte count) is resolved beforehand
// where expressions may be evaluated (a document's reader), so that painting evaluates nothing and
// never touches a source.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "gl/Color.h"
#include "model/ResolvedSettings.h"
#include "model/Settings.h"
#include "render/PlotGraph.h"

namespace render {

class GlyphSet;
class OffscreenImage;
struct ReadChanges;

// What Prepare made of the bytes.
struct PrepareResult {
  enum class Status {
    Ready,        // converted or decoded: the next Draw shows these bytes
    NoBytes,      // an empty byte list: nothing changes
    Unusable,     // a field of the record (or the byte count against it) stops it: what was shown stays
    OutOfMemory,  // the result could not be held: what was shown stays
  };
  Status status = Status::NoBytes;
  model::SettingField field =
      model::SettingField::None;  // with Unusable: the field, or None for a byte count that does not fit
};

// What lies at a point of the picture.
struct PointInfo {
  enum class What {
    Nothing,  // no element there (a margin, past the data, nothing prepared)
    Sample,   // the graph's nearest sample in that pixel column
    Pixel,    // an image pixel
    Byte,     // a cell of the hex grid
  };
  What what = What::Nothing;
  int64_t index = 0;             // sample, byte, or pixel (y * width + x) index
  int32_t x = 0, y = 0;          // image pixel, or grid column and row
  uint64_t byteOffset = 0;       // offset in the block read of the element's first byte
  uint32_t byteCount = 0;        // bytes of the element (1 for a "1" pixel: the byte holding its bit)
  std::array<uint8_t, 8> raw{};  // the element's bytes as read, byteCount of them
  int32_t bit = -1;              // "1" pixels: the bit within the byte (7 is the leftmost pixel)
  bool hasValue = false;         // value holds the element's number (not for packed colours)
  double value = 0.0;
  gl::Pixel4 shown{};  // image pixels: the colour the image shows
};

// What a paint needs of the record, evaluated beforehand: nothing for the image, the resolved
// record for the graph and the grid.
using DrawInputs = std::variant<std::monostate, model::Resolved1D, model::ResolvedText>;

class IRendition {
 public:
  virtual ~IRendition() = default;

  virtual model::DataKind Kind() const = 0;

  // New bytes under a record of this kind: converts or decodes them, once per set of bytes.
  virtual PrepareResult Prepare(const std::vector<uint8_t>& bytes, const model::IDataSetting& setting) = 0;

  // What a paint of a record of this kind needs, evaluated now (inside the expression scope of the
  // record's source).
  virtual DrawInputs ResolveDraw(const model::IDataSetting& setting) const = 0;

  // One paint into canvas at client coordinates: inputs are ResolveDraw's answer for the view's
  // current record (of this kind; inputs of another kind draw nothing) and bytes its byte list.
  // True when it drew; the caller then shows the repaint rectangle of canvas. A rendition that
  // can zoom draws nothing here: its decoded image is shown through the zoom and the scroll
  // positions instead. Evaluates nothing.
  virtual bool DrawResolved(OffscreenImage& canvas, const DrawInputs& inputs,
                            const std::vector<uint8_t>& bytes, const PixelRect& client,
                            const PixelRect& repaint) = 0;

  // ResolveDraw and DrawResolved at once, for callers that evaluate where they paint
  // (quorvel-snap, tests).
  bool Draw(OffscreenImage& canvas, const model::IDataSetting& setting, const std::vector<uint8_t>& bytes,
            const PixelRect& client, const PixelRect& repaint) {
    return DrawResolved(canvas, ResolveDraw(setting), bytes, client, repaint);
  }

  // The grid draws with a glyph set made where fonts may be used (the window's thread); a
  // rendition prepared elsewhere is given it before its first paint. Others ignore it.
  virtual void AttachGlyphs(const GlyphSet* /*glyphs*/) {}
  virtual bool UsesGlyphs() const { return false; }
  // What changed in the last read, shown by the next paints (the grid's highlight, the graph's
  // previous curve); null shows none. Must outlive its use; others ignore it.
  virtual void ShowChanges(const ReadChanges* /*changes*/) {}

  // Bytes of what Prepare would make of byteCount bytes under setting (the graph's values, the
  // image's pixels), so that a read can be refused before it when they could not be held; 0
  // when it makes nothing of its own.
  virtual uint64_t MadeBytes(const model::IDataSetting& /*setting*/, uint64_t /*byteCount*/) const {
    return 0;
  }
  // Whether the picture is an image that the view zooms and scrolls.
  virtual bool CanZoom() const = 0;

  // The decoded image (its recorded size is the last decoding's), or nothing.
  virtual const OffscreenImage* DecodedImage() const { return nullptr; }

  // What lies at picture point (x, y): client coordinates for the graph and the grid (as the last
  // Draw laid them out), image pixel coordinates for the image. bytes is the byte list the
  // rendition was prepared from.
  virtual PointInfo Describe(const std::vector<uint8_t>& bytes, double x, double y) const = 0;
};

// The rendition of a kind. The grid draws with glyphs (it draws nothing without them); the set
// must outlive the rendition.
std::unique_ptr<IRendition> MakeRendition(model::DataKind kind, const GlyphSet* glyphs = nullptr);

// The canvas of the graph and the grid: one that covers width x height stays as it is (it never
// shrinks); otherwise it grows to width x height plus a margin each way. False when it cannot.
inline constexpr int32_t kCanvasMargin = 10;
bool EnsureCanvas(std::unique_ptr<OffscreenImage>& canvas, int32_t width, int32_t height);

}  // namespace render
