#include "SnapRunner.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <string_view>
#include <thread>
#include <vector>

#include "SnapMessages.h"
#include "SnapOutput.h"
#include "cli/ArgumentQuoting.h"
#include "cli/OutputFile.h"
#include "model/Acquisition.h"
#include "model/Expression.h"
#include "model/ExpressionSource.h"
#include "model/ReadMessages.h"
#include "model/ResolvedSettings.h"
#include "model/Source.h"
#include "model/Vocabulary.h"
#include "os/FileIdentity.h"
#include "os/ProcessList.h"
#include "render/ChangeMask.h"
#include "render/DataRange.h"
#include "render/GraphRendition.h"
#include "render/ImageRendition.h"
#include "render/OffscreenImage.h"
#include "render/PlotGraph.h"
#include "render/ReadFrame.h"
#include "render/Rendition.h"

using namespace model;
using namespace render;

namespace snap {
namespace {

int Fail(SnapIo& io, const std::string& message) {
  // A name function or peek that failed is the reason: it made a field NaN, and what the NaN
  // then did (no address, no size) is not said on a line of its own.
  const ExpressionFailure* failure = CurrentExpressionFailure();
  if (failure && failure->kind != ExpressionFailureKind::None)
    io.err << "quorvel-snap: " << failure->message << '\n';
  else
    io.err << "quorvel-snap: " << message << '\n';
  io.err.flush();
  return kExitNothingToShow;
}

// The output option that names the file being read, if any: writing it would replace the data
// this tool must only ever read.
std::string OutputOverwritingSource(const SnapOptions& o) {
  if (o.source != SourceKind::File) return {};
  const std::string source = Utf16ToUtf8(o.filePath);
  const std::pair<const char*, const std::string*> outputs[] = {
      {"--output", &o.pngPath}, {"--dib", &o.dibPath}, {"--raw", &o.rawPath}};
  for (const auto& [option, path] : outputs) {
    if (!path->empty() && os::SameFile(*path, source)) return option;
  }
  return {};
}

// The bytes of an earlier --raw file; false when it cannot be read.
bool ReadEarlierBytes(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  try {
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::bad_alloc&) {
    return false;
  }
  return !in.bad();
}

// The elements of the interpretation over bytes: the image's pixels, the graph's elements, the
// grid's bytes. Empty (no elements) for a record that cannot be drawn.
ChangeLayout ElementsOf(const IDataSetting& data, std::size_t bytes) {
  switch (data.Kind()) {
    case DataKind::TwoD:
      return ChangeLayout::Pixels(Resolve(static_cast<const DataSetting2D&>(data)));
    case DataKind::OneD: {
      const int32_t size = Resolve(static_cast<const DataSetting1D&>(data)).elementSize;
      return size > 0 ? ChangeLayout::Elements(bytes / static_cast<std::size_t>(size), size) : ChangeLayout{};
    }
    case DataKind::Text:
      return ChangeLayout::Cells(bytes);
  }
  return {};
}

// ", changes: 3 changed pixels in 10, 4 - 12, 5" (the box by its first and last element).
std::string ChangesWords(const ChangeMask& mask, DataKind kind) {
  const char* what = kind == DataKind::TwoD ? "pixels" : kind == DataKind::OneD ? "samples" : "bytes";
  const ChangeBox& b = mask.Box();
  if (mask.IsAllNew()) return ", changes: all new (" + std::to_string(mask.Count()) + " " + what + ")";
  if (mask.Count() == 0) return std::string(", changes: no changed ") + what;
  const std::string named = mask.Count() == 1 ? std::string(what, std::strlen(what) - 1) : std::string(what);
  return ", changes: " + std::to_string(mask.Count()) + " changed " + named + " in " +
         std::to_string(b.left) + ", " + std::to_string(b.top) + " - " + std::to_string(b.right - 1) + ", " +
         std::to_string(b.bottom - 1);
}

}  // namespace

bool NeedsGlyphs(const SnapOptions& o) {
  return o.interpretation == DataKind::Text && !o.pngPath.empty();
}

int RunListProcesses(SnapIo& io) {
  // Names quoted as a session file quotes them: a newline or an escape sequence in a name stays
  // on its line and never reaches the terminal as it is.
  for (const os::ProcessEntry& entry : os::ListProcesses())
    io.out << cli::QuoteArgument(entry.executableName) << ' ' << entry.id << '\n';
  io.out.flush();
  if (!io.out) return Fail(io, "cannot write to standard output");
  return kExitOk;
}

int RunSnap(const SnapOptions& o, SnapIo& io) {
  if (const std::string option = OutputOverwritingSource(o); !option.empty()) {
    io.err << "quorvel-snap: " << option
           << " names the file being read; it is only ever read, never replaced\n"
           << UsageLine() << '\n';
    return kExitUsage;
  }
  const std::shared_ptr<SourceSetting> source = MakeSourceSetting(o);
  // A target that is stopped for a read (--gdb-pause) stays stopped from the first peek to the
  // end of the read: addresses and bytes come from one moment.
  const LocalSource cycleSource(*source);
  std::optional<SourceCycle> cycle(std::in_place, cycleSource.Get());
  const ExpressionSourceScope scope(source.get());  // sym, mod and peeks read this source
  const std::shared_ptr<IDataSetting> data = MakeDataSetting(o);
  if (!data) return Fail(io, "no interpretation given");
  // A field that does not parse is said, and read as described: as 0.
  for (const std::string& warning : ParseFailureMessages(o))
    io.err << "quorvel-snap: warning: " << warning << '\n';

  const int32_t size = data->ReadSize();
  if (size <= 0) return Fail(io, ReadSizeMessage(o, size));

  // The outputs are looked at before anything is read: a path that cannot take one (a folder,
  // a socket) fails at once. They are written only after everything was made.
  for (const std::string* path : {&o.pngPath, &o.dibPath, &o.rawPath}) {
    cli::OutputSet check;
    std::string why;
    if (!path->empty() && !check.Add(*path, {}, why)) return Fail(io, why);
  }

  std::vector<uint8_t> bytes;
  const ReadOutcome outcome = ReadSourceBytes(bytes, *source, size, data->ReadStartShift());
  if (!outcome.wentAhead || outcome.status != ReadStatus::Ok ||
      bytes.size() != static_cast<std::size_t>(size))
    return Fail(io, ReadFailureMessage(o, outcome, size));
  cycle.reset();

  // Changes: what the bytes were before (an earlier --raw file, or this first read when a second
  // one follows), compared element by element with the bytes shown.
  const bool changes = !o.changesFromPath.empty() || o.changesAfterSeconds > 0.0;
  std::vector<uint8_t> before;
  ReadOutcome shownOutcome = outcome;
  if (!o.changesFromPath.empty() && !ReadEarlierBytes(o.changesFromPath, before))
    return Fail(io, "cannot read the earlier bytes of --changes-from " + o.changesFromPath);
  if (o.changesAfterSeconds > 0.0) {
    before = bytes;
    std::this_thread::sleep_for(std::chrono::duration<double>(o.changesAfterSeconds));
    cycle.emplace(cycleSource.Get());
    shownOutcome = ReadSourceBytes(bytes, *source, size, data->ReadStartShift());
    if (!shownOutcome.wentAhead || shownOutcome.status != ReadStatus::Ok ||
        bytes.size() != static_cast<std::size_t>(size))
      return Fail(io, "the second read: " + ReadFailureMessage(o, shownOutcome, size));
  }
  std::optional<ReadChanges> found;
  if (changes) {
    found.emplace();
    const ChangeLayout layout = ElementsOf(*data, bytes.size());
    // An earlier file of another length is all new: nothing stale is compared.
    found->mask.Compare(&before, layout, bytes, layout);
    found->fade.Step(found->mask);
  }

  std::optional<std::vector<uint8_t>> png;
  std::optional<std::vector<uint8_t>> dib;
  std::string drawn;

  // The view's own road: the rendition of the kind, prepared from the bytes, drawn for a client
  // area of --size (the graph and the grid) or giving its decoded image (2D).
  std::optional<GlyphSet> glyphs;
  if (NeedsGlyphs(o)) {
    std::string why;
    glyphs = io.makeGlyphs ? io.makeGlyphs(why) : std::nullopt;
    if (!glyphs) return Fail(io, "cannot draw the hex grid: " + (why.empty() ? std::string("no font") : why));
  }
  std::unique_ptr<IRendition> rendition;
  try {
    rendition = MakeRendition(data->Kind(), glyphs ? &*glyphs : nullptr);
  } catch (const std::bad_alloc&) {
    return Fail(io, "not enough memory for the picture");
  }
  const PrepareResult prepared = rendition->Prepare(bytes, *data);
  if (found && !found->mask.IsAllNew()) {
    // The picture shows the changes: the image's changed pixels and the grid's changed cells in
    // the highlight colour, the graph's earlier curve behind the current one.
    if (data->Kind() == DataKind::TwoD && prepared.status == PrepareResult::Status::Ready)
      static_cast<ImageRendition&>(*rendition).MarkChanges(found->mask, 256);
    if (data->Kind() == DataKind::OneD) {
      ConvertValues(found->previousValues, static_cast<const DataSetting1D&>(*data), before.data(),
                    before.size());
    }
    rendition->ShowChanges(&*found);
  }
  // Draws the picture of the graph or the grid into a canvas of the client size, as the view does.
  const auto drawPicture = [&]() -> std::optional<std::string> {
    std::unique_ptr<OffscreenImage> canvas;
    if (!EnsureCanvas(canvas, o.pictureWidth, o.pictureHeight))
      return "not enough memory for a picture of " + std::to_string(o.pictureWidth) + "x" +
             std::to_string(o.pictureHeight);
    const PixelRect client{0, 0, o.pictureWidth, o.pictureHeight};
    if (!rendition->Draw(*canvas, *data, bytes, client, client) && data->Kind() == DataKind::OneD)
      return "the picture is too low for a graph: --size needs a height of at least " +
             std::to_string(kPlotMinimumClientHeight) + " pixels, not " + std::to_string(o.pictureHeight);
    png = EncodePng(canvas->Bits(), o.pictureWidth, o.pictureHeight, canvas->Pitch());
    if (!png) return std::string("cannot encode the picture as PNG");
    return std::nullopt;
  };

  switch (data->Kind()) {
    case DataKind::TwoD: {
      const auto& s = static_cast<const DataSetting2D&>(*data);
      if (prepared.status != PrepareResult::Status::Ready)
        return Fail(io, DecodeFailureMessage(s, bytes.size()));
      const OffscreenImage& image = *rendition->DecodedImage();
      const auto w = static_cast<int32_t>(image.imageWidth);
      const auto h = static_cast<int32_t>(image.imageHeight);
      drawn = "2D " + Utf16ToUtf8(ColorFormatName(s.colorFormat)) + " image of " + std::to_string(w) + " x " +
              std::to_string(h) + " pixels";
      if (const std::optional<DataRange>& range = static_cast<const ImageRendition&>(*rendition).UsedRange())
        drawn += ", " + DataRangeWords(*range);
      if (!o.pngPath.empty()) {
        png = EncodePng(image.Bits(), w, h, image.Pitch());
        if (!png)
          return Fail(io,
                      "cannot encode the " + std::to_string(w) + " x " + std::to_string(h) + " image as PNG");
      }
      if (!o.dibPath.empty()) {
        dib = MakeDibBlock(image);
        if (!dib) return Fail(io, "not enough memory for the clipboard block of the image");
      }
      break;
    }
    case DataKind::OneD: {
      const auto& s = static_cast<const DataSetting1D&>(*data);
      if (prepared.status == PrepareResult::Status::OutOfMemory) {
        const uint64_t made = rendition->MadeBytes(s, bytes.size());
        return Fail(io, NotEnoughMemory(
                            "the " + std::to_string(made / sizeof(double)) + " values of the graph", made));
      }
      const std::vector<double>& values = static_cast<const GraphRendition&>(*rendition).Values();
      drawn = "1D " + Utf16ToUtf8(ElementTypeName(s.elementType)) + " graph of " +
              std::to_string(values.size()) + " values";
      if (!values.empty()) {
        // The range the graph uses when it takes it from the data.
        const Resolved1D r = Resolve(s);
        const ValueBounds bounds = AutoRange(values, values.size(), r);
        drawn += s.viewAuto ? " from " + FormatNumber(bounds.lo) + " to " + FormatNumber(bounds.hi)
                            : ", range " + FormatNumber(r.viewMin) + " to " + FormatNumber(r.viewMax);
      }
      if (!o.pngPath.empty()) {
        if (const auto failure = drawPicture()) return Fail(io, *failure);
      }
      break;
    }
    case DataKind::Text: {
      const std::size_t rows = (bytes.size() + 15) / 16;
      drawn = "TEXT grid of " + std::to_string(bytes.size()) + " bytes in " + std::to_string(rows) + " rows";
      if (!o.pngPath.empty()) {
        if (const auto failure = drawPicture()) return Fail(io, *failure);
      }
      break;
    }
  }

  // All outputs as one: nothing is replaced unless every one of them was written.
  const auto text = [](const std::vector<uint8_t>& b) {
    return std::string_view(reinterpret_cast<const char*>(b.data()), b.size());
  };
  std::string error;
  cli::OutputSet outputs;
  if (png && !outputs.Add(o.pngPath, text(*png), error)) return Fail(io, error);
  if (dib && !outputs.Add(o.dibPath, text(*dib), error)) return Fail(io, error);
  if (!o.rawPath.empty() && !outputs.Add(o.rawPath, text(bytes), error)) return Fail(io, error);
  if (!outputs.WriteAll(error)) return Fail(io, error);

  // The dump marks bytes, whatever the interpretation's elements are.
  ChangeMask changedBytes;
  if (found && o.hex)
    changedBytes.Compare(&before, ChangeLayout::Cells(before.size()), bytes,
                         ChangeLayout::Cells(bytes.size()));
  const std::vector<uint8_t>* marks =
      found && o.hex && !changedBytes.IsAllNew() ? &changedBytes.Mask() : nullptr;
  if (o.hex && !WriteHexDump(io.out, bytes, marks)) return Fail(io, "cannot write to standard output");
  if (found) drawn += ChangesWords(found->mask, data->Kind());
  if (!o.HasOutput())
    io.out << DescribeSource(o) << " at " << FormatHex(shownOutcome.address) << ": " << bytes.size()
           << " bytes read, " << drawn << '\n';
  io.out.flush();
  if (!io.out) return Fail(io, "cannot write to standard output");
  return kExitOk;
}

}  // namespace snap
