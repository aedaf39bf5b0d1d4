/*
 * Moves a document's options into the panel's setting records, back out of them, and into an
 * argument list. Each direction treats the fields shared by the kinds here (address texts,
 * multiplier, and for arguments also auto and zoom) and leaves a kind's own fields to the row
 * found with RowOf. Ending the GDB connections is handed straight to the model.
 */
#include "cli/DocumentOptions.h"

#include <charconv>

#include "cli/AutoIntervals.h"
#include "cli/KindOptions.h"
#include "model/GdbConnection.h"
#include "model/Utf.h"

namespace cli {

std::shared_ptr<model::SourceSetting> MakeSourceSetting(const DocumentOptions& o) {
  // Options without a source make a process record, as the panel's first page does.
  std::shared_ptr<model::SourceSetting> source = RowOf(o.source.value_or(model::SourceKind::Process)).make(o);
  source->addressBase.Assign(o.base);
  source->addressOffset.Assign(o.offset);
  source->offsetMultiplier = o.multiplier;
  return source;
}

std::shared_ptr<model::IDataSetting> MakeDataSetting(const DocumentOptions& o) {
  if (!o.interpretation) return nullptr;
  return RowOf(*o.interpretation).make(o);
}

DocumentOptions OptionsFromSettings(const model::SourceSetting& source, const model::IDataSetting& data) {
  DocumentOptions o;
  o.source = source.Kind();
  RowOf(source.Kind()).load(source, o);
  o.base = source.addressBase.String();
  o.offset = source.addressOffset.String();
  o.multiplier = source.offsetMultiplier;
  o.interpretation = data.Kind();
  RowOf(data.Kind()).load(data, o);
  return o;
}

namespace {

// to_chars without a precision gives the shortest text that reads back as the same double, so a
// zoom of 2.5 becomes "2.5".
std::string Number(double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace

// A file "a.bin" with base "10" read as 16 bytes of text gives --file a.bin --base 10 --text
// --bytes 16; the empty offset, multiplier 1 and zoom 1 leave no trace.
std::vector<std::string> DocumentArguments(const DocumentOptions& o) {
  std::vector<std::string> args;
  const auto addIfSet = [&args](const char* option, std::u16string_view text) {
    if (text.empty()) return;
    args.emplace_back(option);
    args.push_back(model::Utf16ToUtf8(text));
  };

  if (o.source) RowOf(*o.source).write(o, args);
  addIfSet("--base", o.base);
  addIfSet("--offset", o.offset);
  if (o.multiplier != 1) args.insert(args.end(), {"--multiplier", std::to_string(o.multiplier)});
  if (o.interpretation) RowOf(*o.interpretation).write(o, args);
  if (o.autoRead && o.autoIntervalMs == kDefaultAutoMs) args.emplace_back("--auto");
  if (o.autoRead && o.autoIntervalMs != kDefaultAutoMs)
    args.push_back("--auto=" + std::string(AutoIntervalRow(o.autoIntervalMs).option));
  if (o.zoom != 1.0) args.insert(args.end(), {"--zoom", Number(o.zoom)});
  return args;
}

void CloseSourceConnections() {
  model::GdbConnection::CloseAll();
}

}  // namespace cli
