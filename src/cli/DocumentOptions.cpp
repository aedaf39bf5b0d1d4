/*
 * Converts one document between three forms: DocumentOptions, the model's setting records, and a
 * list of command-line arguments. MakeSourceSetting and MakeDataSetting build the records,
 * OptionsFromSettings reads them back, and DocumentArguments turns options into the arguments from
 * which SessionLine builds a line. The functions share no state, so a field added to one has to be
 * added to the others by hand or it is lost on the way.
 */
#include "cli/DocumentOptions.h"

#include <charconv>

#include "model/Utf.h"
#include "model/Vocabulary.h"

namespace cli {

// Anything but File gives a process record, None included, so the result is never null; with None
// the record selects by name, using whatever processName holds.
std::shared_ptr<model::SourceSetting> MakeSourceSetting(const DocumentOptions& o) {
  std::shared_ptr<model::SourceSetting> source;
  if (o.source == SourceKind::File) {
    auto file = std::make_shared<model::FileSetting>();
    file->path.Assign(o.filePath);
    source = file;
  } else {
    auto process = std::make_shared<model::ProcessSetting>();
    // 1 selects by id and 0 by name. Name and id are both copied whichever is selected, so
    // OptionsFromSettings gets the unused one back too.
    process->targetKind = o.source == SourceKind::ProcessId ? 1 : 0;
    process->processName.Assign(o.processName);
    process->processId = o.processId;
    source = process;
  }
  source->addressBase.Assign(o.base);
  source->addressOffset.Assign(o.offset);
  source->offsetMultiplier = o.multiplier;
  return source;
}

// Each case copies just the fields of its own record type; texts that the options hold for another
// interpretation are dropped.
std::shared_ptr<model::IDataSetting> MakeDataSetting(const DocumentOptions& o) {
  switch (o.interpretation) {
    case Interpretation::OneD: {
      auto s = std::make_shared<model::DataSetting1D>();
      s->elementType = o.elementType;
      s->count.Assign(o.count);
      s->viewAuto = o.viewAuto;
      s->viewMin.Assign(o.viewMin);
      s->viewMax.Assign(o.viewMax);
      return s;
    }
    case Interpretation::TwoD: {
      auto s = std::make_shared<model::DataSetting2D>();
      s->width.Assign(o.width);
      s->height.Assign(o.height);
      s->pixelStrideEnabled = o.pixelStrideEnabled;
      s->pixelStride.Assign(o.pixelStride);
      s->lineStrideEnabled = o.lineStrideEnabled;
      s->lineStride.Assign(o.lineStride);
      s->addressedLine = o.addressedLine;
      s->colorFormat = o.colorFormat;
      s->minimum.Assign(o.minimum);
      s->maximum.Assign(o.maximum);
      return s;
    }
    case Interpretation::Text: {
      auto s = std::make_shared<model::DataSettingTEXT>();
      s->byteCount.Assign(o.byteCount);
      return s;
    }
    case Interpretation::None:
      break;
  }
  return nullptr;
}

// Kind() decides the static_cast, so a record must report the kind of its real type.
DocumentOptions OptionsFromSettings(const model::SourceSetting& source, const model::IDataSetting& data) {
  DocumentOptions o;
  switch (source.Kind()) {
    // The model's enum is named with its namespace because plain SourceKind here means cli's,
    // which splits processes into ProcessName and ProcessId.
    case ::model::SourceKind::Process: {
      const auto& process = static_cast<const model::ProcessSetting&>(source);
      // Any targetKind other than 1 reads back as a process name.
      o.source = process.targetKind == 1 ? SourceKind::ProcessId : SourceKind::ProcessName;
      o.processName = process.processName.String();
      o.processId = process.processId;
      break;
    }
    case ::model::SourceKind::File:
      o.source = SourceKind::File;
      o.filePath = static_cast<const model::FileSetting&>(source).path.String();
      break;
  }
  o.base = source.addressBase.String();
  o.offset = source.addressOffset.String();
  o.multiplier = source.offsetMultiplier;

  switch (data.Kind()) {
    case model::DataKind::OneD: {
      const auto& d = static_cast<const model::DataSetting1D&>(data);
      o.interpretation = Interpretation::OneD;
      o.elementType = d.elementType;
      o.count = d.count.String();
      o.viewAuto = d.viewAuto;
      o.viewMin = d.viewMin.String();
      o.viewMax = d.viewMax.String();
      break;
    }
    case model::DataKind::TwoD: {
      const auto& d = static_cast<const model::DataSetting2D&>(data);
      o.interpretation = Interpretation::TwoD;
      o.colorFormat = d.colorFormat;
      o.width = d.width.String();
      o.height = d.height.String();
      o.pixelStrideEnabled = d.pixelStrideEnabled;
      o.pixelStride = d.pixelStride.String();
      o.lineStrideEnabled = d.lineStrideEnabled;
      o.lineStride = d.lineStride.String();
      o.minimum = d.minimum.String();
      o.maximum = d.maximum.String();
      o.addressedLine = d.addressedLine;
      break;
    }
    case model::DataKind::Text:
      o.interpretation = Interpretation::Text;
      o.byteCount = static_cast<const model::DataSettingTEXT&>(data).byteCount.String();
      break;
  }
  return o;
}

namespace {

// to_chars gives the shortest text that reads back as the same double, with a point in every
// locale: 2.5 becomes "2.5" and 128.0 becomes "128". Such text is at most 24 characters long, so
// the buffer is large enough.
std::string Number(double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace

// Option and value are separate elements and nothing is quoted here; SessionLine leaves that to
// JoinArguments. A file source with multiplier 4, read as text of 16 bytes, gives --file, the
// path, --multiplier, 4, --text, --bytes, 16.
std::vector<std::string> DocumentArguments(const DocumentOptions& o) {
  std::vector<std::string> args;
  // Writes the value even when it is empty, so that the option is still followed by its own
  // argument and not by the next option.
  const auto add = [&args](const char* option, std::u16string_view text) {
    args.emplace_back(option);
    args.push_back(model::Utf16ToUtf8(text));
  };
  // For fields whose empty text is the default: option and value are both left out.
  const auto addIfSet = [&add](const char* option, std::u16string_view text) {
    if (!text.empty()) add(option, text);
  };

  switch (o.source) {
    case SourceKind::ProcessName:
      add("--process", o.processName);
      break;
    case SourceKind::ProcessId:
      args.insert(args.end(), {"--pid", std::to_string(o.processId)});
      break;
    case SourceKind::File:
      add("--file", o.filePath);
      break;
    case SourceKind::None:
      break;
  }
  addIfSet("--base", o.base);
  addIfSet("--offset", o.offset);
  if (o.multiplier != 1) args.insert(args.end(), {"--multiplier", std::to_string(o.multiplier)});

  switch (o.interpretation) {
    case Interpretation::OneD:
      add("--1d", model::ElementTypeName(o.elementType));
      add("--count", o.count);
      // A bound given turns the automatic range off, so both are written, empty or not.
      if (!o.viewAuto) {
        add("--view-min", o.viewMin);
        add("--view-max", o.viewMax);
      }
      break;
    case Interpretation::TwoD:
      add("--2d", model::ColorFormatName(o.colorFormat));
      add("--width", o.width);
      add("--height", o.height);
      // The enabled flag has no option of its own: the presence of the stride stands for it. So an
      // enabled stride is written even when its text is empty, and a text kept while the flag is
      // off is not written.
      if (o.pixelStrideEnabled) add("--pixel-stride", o.pixelStride);
      if (o.lineStrideEnabled) add("--line-stride", o.lineStride);
      addIfSet("--minimum", o.minimum);
      addIfSet("--maximum", o.maximum);
      // 0, the first line, is the default and is left out.
      if (o.addressedLine == 1) args.insert(args.end(), {"--addressed-line", "last"});
      break;
    case Interpretation::Text:
      args.emplace_back("--text");
      add("--bytes", o.byteCount);
      break;
    case Interpretation::None:
      break;
  }
  if (o.autoRead) args.emplace_back("--auto");
  if (o.zoom != 1.0) args.insert(args.end(), {"--zoom", Number(o.zoom)});
  return args;
}

}  // namespace cli
