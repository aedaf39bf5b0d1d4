#include "SnapRunner.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "SnapMessages.h"
#include "SnapOutput.h"
#include "gl/Fill.h"
#include "model/Acquisition.h"
#include "model/Expression.h"
#include "model/ExpressionSource.h"
#include "model/Vocabulary.h"
#include "os/FileIdentity.h"
#include "os/ProcessList.h"
#include "render/DecodeImage.h"
#include "render/OffscreenImage.h"
#include "render/PlotGraph.h"

namespace snap {
namespace {

// Margin of the offscreen image around the client area, as the view makes it.
constexpr int32_t kImageMargin = 10;

int Fail(SnapIo& io, const std::string& message) {
  // A name function or peek that failed is the first reason: it made a field NaN.
  if (const ExpressionFailure* failure = CurrentExpressionFailure())
    if (failure->kind != ExpressionFailureKind::None) io.err << "quorvel-snap: " << failure->message << '\n';
  io.err << "quorvel-snap: " << message << '\n';
  io.err.flush();
  return kExitNothingToShow;
}

void FillBlack(OffscreenImage& image) {
  gl::Fill(image.Buffer(), image.Width(), image.Height(), gl::Pixel4::FromBytes(0, 0, 0, 255));
}

// The picture of a 1D or TEXT view: an image of the client size plus the margin, as the view's.
std::unique_ptr<OffscreenImage> MakePictureImage(const SnapOptions& o) {
  try {
    auto image = std::make_unique<OffscreenImage>(o.pictureWidth + kImageMargin, o.pictureHeight + kImageMargin);
    if (image->Width() < o.pictureWidth || image->Height() < o.pictureHeight) return nullptr;
    return image;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// The output option that names the file being read, if any: writing it would replace the data
// this tool must only ever read.
std::string OutputOverwritingSource(const SnapOptions& o) {
  if (o.source != SourceKind::File) return {};
  const std::string source = Utf16ToUtf8(o.filePath);
  const std::pair<const char*, const std::string*> outputs[] = {{"--output", &o.pngPath}, {"--dib", &o.dibPath},
                                                                {"--raw", &o.rawPath}};
  for (const auto& [option, path] : outputs) {
    if (!path->empty() && os::SameFile(*path, source)) return option;
  }
  return {};
}

}  // namespace

bool NeedsGlyphs(const SnapOptions& o) { return o.interpretation == Interpretation::Text && !o.pngPath.empty(); }

int RunListProcesses(SnapIo& io) {
  for (const os::ProcessEntry& entry : os::ListProcesses()) io.out << entry.executableName << ' ' << entry.id << '\n';
  io.out.flush();
  if (!io.out) return Fail(io, "cannot write to standard output");
  return kExitOk;
}

int RunSnap(const SnapOptions& o, SnapIo& io) {
  if (const std::string option = OutputOverwritingSource(o); !option.empty()) {
    io.err << "quorvel-snap: " << option << " names the file being read; it is only ever read, never replaced\n"
           << UsageLine() << '\n';
    return kExitUsage;
  }
  const std::shared_ptr<SourceSetting> source = MakeSourceSetting(o);
  const ExpressionSourceScope scope(source.get());  // sym, mod and peeks read this source
  const std::shared_ptr<IDataSetting> data = MakeDataSetting(o);
  if (!data) return Fail(io, "no interpretation given");

  const int32_t size = data->ReadSize();
  if (size <= 0) return Fail(io, ReadSizeMessage(o, size));

  std::vector<uint8_t> bytes;
  const ReadOutcome outcome = ReadSourceBytes(bytes, *source, size, data->ReadStartShift());
  if (!outcome.wentAhead || outcome.status != ReadStatus::Ok || bytes.size() != static_cast<std::size_t>(size))
    return Fail(io, ReadFailureMessage(o, outcome, size));

  std::optional<std::vector<uint8_t>> png;
  std::optional<std::vector<uint8_t>> dib;
  std::string drawn;

  switch (o.interpretation) {
    case Interpretation::TwoD: {
      const auto& s = static_cast<const DataSetting2D&>(*data);
      std::unique_ptr<OffscreenImage> image;
      try {
        image = std::make_unique<OffscreenImage>(1, 1);
      } catch (const std::bad_alloc&) {
        return Fail(io, "not enough memory for the image");
      }
      if (!DecodeImage(*image, bytes.data(), bytes.size(), s)) return Fail(io, DecodeFailureMessage(s, bytes.size()));
      const auto w = static_cast<int32_t>(image->imageWidth);
      const auto h = static_cast<int32_t>(image->imageHeight);
      drawn = "2D " + Utf16ToUtf8(ColorFormatName(s.colorFormat)) + " image of " + std::to_string(w) + " x " +
              std::to_string(h) + " pixels";
      if (!o.pngPath.empty()) {
        png = EncodePng(image->Bits(), w, h, image->Pitch());
        if (!png) return Fail(io, "cannot encode the " + std::to_string(w) + " x " + std::to_string(h) + " image as PNG");
      }
      if (!o.dibPath.empty()) {
        dib = MakeDibBlock(*image);
        if (!dib) return Fail(io, "not enough memory for the clipboard block of the image");
      }
      break;
    }
    case Interpretation::OneD: {
      const auto& s = static_cast<const DataSetting1D&>(*data);
      std::vector<double> values;
      try {
        ConvertValues(values, s, bytes.data(), bytes.size());
      } catch (const std::bad_alloc&) {
        return Fail(io, "not enough memory for the values");
      }
      drawn = "1D " + Utf16ToUtf8(ElementTypeName(s.elementType)) + " graph of " + std::to_string(values.size()) +
              " values";
      if (!values.empty()) {
        // The range the graph uses when it takes it from the data.
        const ValueBounds bounds = AutoRange(values, values.size());
        drawn += s.viewAuto ? " from " + FormatNumber(bounds.lo) + " to " + FormatNumber(bounds.hi)
                            : ", range " + FormatNumber(Evaluate(s.viewMin.View())) + " to " +
                                  FormatNumber(Evaluate(s.viewMax.View()));
      }
      if (!o.pngPath.empty()) {
        auto image = MakePictureImage(o);
        if (!image) return Fail(io, "not enough memory for a picture of " + std::to_string(o.pictureWidth) + "x" +
                                        std::to_string(o.pictureHeight));
        // The graph fills the whole image with its background before it draws.
        const PixelRect client{0, 0, o.pictureWidth, o.pictureHeight};
        if (!PlotGraph(*image, values, s, client, client))
          return Fail(io, "the picture is too low for a graph: --size needs a height of at least 62 pixels, not " +
                              std::to_string(o.pictureHeight));
        png = EncodePng(image->Bits(), o.pictureWidth, o.pictureHeight, image->Pitch());
        if (!png) return Fail(io, "cannot encode the picture as PNG");
      }
      break;
    }
    case Interpretation::Text: {
      const auto& s = static_cast<const DataSettingTEXT&>(*data);
      const std::size_t rows = (bytes.size() + 15) / 16;
      drawn = "TEXT grid of " + std::to_string(bytes.size()) + " bytes in " + std::to_string(rows) + " rows";
      if (!o.pngPath.empty()) {
        std::string why;
        std::optional<GlyphSet> glyphs = io.makeGlyphs ? io.makeGlyphs(why) : std::nullopt;
        if (!glyphs) return Fail(io, "cannot draw the hex grid: " + (why.empty() ? std::string("no font") : why));
        auto image = MakePictureImage(o);
        if (!image) return Fail(io, "not enough memory for a picture of " + std::to_string(o.pictureWidth) + "x" +
                                        std::to_string(o.pictureHeight));
        // The view's image holds whatever was drawn before; a fresh picture starts black.
        FillBlack(*image);
        DrawHexText(*image, *glyphs, bytes, s);
        png = EncodePng(image->Bits(), o.pictureWidth, o.pictureHeight, image->Pitch());
        if (!png) return Fail(io, "cannot encode the picture as PNG");
      }
      break;
    }
    case Interpretation::None:
      return Fail(io, "no interpretation given");
  }

  std::string error;
  StagedFiles files;
  if (png && !files.Stage(o.pngPath, *png, error)) return Fail(io, error);
  if (dib && !files.Stage(o.dibPath, *dib, error)) return Fail(io, error);
  if (!o.rawPath.empty() && !files.Stage(o.rawPath, bytes, error)) return Fail(io, error);
  if (!files.Commit(error)) return Fail(io, error);

  if (o.hex) io.out << HexDump(bytes);
  if (!o.HasOutput())
    io.out << DescribeSource(o) << " at " << FormatHex(outcome.address) << ": " << bytes.size() << " bytes read, " << drawn
           << '\n';
  io.out.flush();
  if (!io.out) return Fail(io, "cannot write to standard output");
  return kExitOk;
}

}  // namespace snap
