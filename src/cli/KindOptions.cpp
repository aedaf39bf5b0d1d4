/*
 * Holds, for each source and interpretation kind, the functions that read its options, build and
 * load its record and write it back as arguments, and gathers them in two constant tables indexed
 * by the kind's enumerator. A command line passes through a read function into DocumentOptions and
 * from there through a make function into a record; load and write lead the other way. A read
 * function reports a wrong form by returning false with error set, but a text that does not suit
 * its field is only noted in GivenOptions, so a caller has to look at both.
 */
#include "cli/KindOptions.h"

#include <array>
#include <charconv>
#include <optional>

#include "cli/ParseDecimal.h"
#include "model/ResolvedSettings.h"
#include "model/Utf.h"
#include "model/Vocabulary.h"

namespace cli {

// Returns the converted text even when it is at fault, so a caller that ignores FieldError() would
// go on with it. An option that was not given has an empty value, which passes the checks;
// optional fields can therefore be read without asking Given() first.
std::u16string GivenOptions::Field(std::string_view name, std::size_t capacity) {
  const std::string& value = Value(name);
  std::u16string text = model::Utf8ToUtf16(value);
  if (!fieldError_.empty()) return text;
  const std::string dashed = "--" + std::string(name);
  // Bytes that do not survive the way to UTF-16 and back were not valid UTF-8. The length test
  // further down counts UTF-16 units, so a character above U+FFFF takes two units of the capacity.
  if (model::Utf16ToUtf8(text) != value)
    fieldError_ = "the value of " + dashed + " is not UTF-8 text";
  else if (value.find('\0') != std::string::npos)
    fieldError_ = "the value of " + dashed + " holds a zero character, which no field can hold";
  else if (text.size() > capacity)
    fieldError_ = dashed + " is longer than " + std::to_string(capacity) + " characters";
  return text;
}

namespace {

// An option that chooses its row's kind, and one that only refines it.
constexpr KindOption Selects(std::string_view name, std::string_view value, std::string_view help = {}) {
  return {name, value, true, help};
}
// The help text stays empty because a refining option is explained by its row or by the option
// that selects the row.
constexpr KindOption Refines(std::string_view name, std::string_view value) {
  return {name, value, false, {}};
}
constexpr KindOption RefinesOptionally(std::string_view name, std::string_view value) {
  return {name, value, false, {}, true};
}

// The shortest decimal text that reads back as the same number.
std::string Number(double value) {
  // The shortest form of a double needs at most 24 characters, as in -2.2250738585072014e-308, so
  // the buffer cannot run out and the error code is not looked at.
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// A decimal number, all of text; none for anything else (an empty text, a trailing sign).
std::optional<double> ParseNumber(std::string_view text) {
  double value = 0;
  // from_chars ignores the locale and stops at the first character that does not belong to the
  // number: "5x" leaves end before the x and gives none, as does a leading space or plus sign.
  // "1e2" is 100, and "inf" and "nan" parse too, so judging the range is left to the caller.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Writes the option even when its text is empty, for options that must be present when the
// arguments are read again. AddIfSet is for those where leaving the option out means the same as
// an empty text.
void Add(Arguments& args, const char* option, std::u16string_view text) {
  args.emplace_back(option);
  args.push_back(model::Utf16ToUtf8(text));
}
void AddIfSet(Arguments& args, const char* option, std::u16string_view text) {
  if (!text.empty()) Add(args, option, text);
}

// The quoted names of a vocabulary, codes 0 to count - 1, separated by ", ".
std::string NameList(int32_t count, std::u16string_view (*name)(int32_t)) {
  // Calls name for each code below count, so the codes have to run from 0 without gaps. Used to
  // list the accepted names in the messages about an unknown one.
  std::string list;
  for (int32_t code = 0; code < count; ++code) {
    if (code > 0) list += ", ";
    list += '"' + model::Utf16ToUtf8(name(code)) + '"';
  }
  return list;
}

// ---- Process: by executable name or by id.

constexpr std::array kProcessOptions = {
    Selects("process", "NAME", "executable file name, first match, case-insensitive"),
    Selects("pid", "ID", "process id"),
};

bool ReadProcess(GivenOptions& given, DocumentOptions& o, std::string& error) {
  // --pid decides: when it is given, the process name is not read at all.
  if (!given.Given("pid")) {
    o.targetKind = 0;
    o.processName = given.Field("process");
    return true;
  }
  o.targetKind = 1;
  // When this fails, targetKind is already 1 but processId still has its old value. The read
  // functions may leave o half filled, so it is of no use after they return false.
  const auto id = ParseDecimal<uint32_t>(given.Value("pid"));
  if (!id) {
    error = "--pid needs a decimal process id, not \"" + given.Value("pid") + "\"";
    return false;
  }
  o.processId = *id;
  return true;
}

std::shared_ptr<model::SourceSetting> MakeProcess(const DocumentOptions& o) {
  auto process = std::make_shared<model::ProcessSetting>();
  // Only 1 means by id, and every other value falls back to by name. LoadProcess, WriteProcess and
  // CheckProcess draw the same line, so an odd code cannot mean one thing in the record and
  // another in the arguments.
  process->targetKind = o.targetKind == 1 ? 1 : 0;
  process->processName.Assign(o.processName);
  process->processId = o.processId;
  return process;
}

void LoadProcess(const model::SourceSetting& record, DocumentOptions& o) {
  // The cast is not checked at run time: it holds because OptionsFromSettings picks the row by the
  // record's own Kind(). Calling a load function with a record of another kind would be undefined
  // behaviour. The same goes for the other load functions.
  const auto& process = static_cast<const model::ProcessSetting&>(record);
  o.targetKind = process.targetKind == 1 ? 1 : 0;
  o.processName = process.processName.String();
  o.processId = process.processId;
}

void WriteProcess(const DocumentOptions& o, Arguments& args) {
  if (o.targetKind == 1) {
    args.insert(args.end(), {"--pid", std::to_string(o.processId)});
  } else {
    // An empty name is written too, so that the arguments still name a source: untouched process
    // options become --process and an empty argument.
    Add(args, "--process", o.processName);
  }
}

std::string CheckProcess(const DocumentOptions& o) {
  // An id is accepted as it stands, 0 included; just the name can be missing.
  if (o.targetKind != 1 && o.processName.empty()) return "--process needs a non-empty executable name";
  return {};
}

// ---- File: the address is the byte position.

constexpr std::array kFileOptions = {
    Selects("file", "PATH", "file; the address is the byte position"),
};

bool ReadFile(GivenOptions& given, DocumentOptions& o, std::string& /*error*/) {
  // Paths go into a PathText field, so its capacity replaces Field's default, which is that of an
  // expression.
  o.filePath = given.Field("file", model::PathText::kCapacity);
  return true;
}

std::shared_ptr<model::SourceSetting> MakeFile(const DocumentOptions& o) {
  auto file = std::make_shared<model::FileSetting>();
  file->path.Assign(o.filePath);
  return file;
}

void LoadFile(const model::SourceSetting& record, DocumentOptions& o) {
  o.filePath = static_cast<const model::FileSetting&>(record).path.String();
}

void WriteFile(const DocumentOptions& o, Arguments& args) {
  Add(args, "--file", o.filePath);
}

std::string CheckFile(const DocumentOptions& o) {
  if (o.filePath.empty()) return "--file needs a path";
  return {};
}

// ---- GDB stub: a target behind the GDB remote protocol; the address is the target's.

constexpr std::array kGdbOptions = {
    Selects("gdb", "HOST:PORT|DEVICE",
            "[--gdb-baud N] [--gdb-resume | --gdb-pause]\n"
            "                        [--symbols ELF] [--sysroot DIR]\n"
            "                        GDB remote stub (gdbserver, QEMU, OpenOCD, a probe's serial\n"
            "                        line); the baud rate of a device; the target's run state left as\n"
            "                        it is, resumed, or paused for each read; the program's ELF file and\n"
            "                        where the target's files lie, for sym() and mod()"),
    Refines("gdb-baud", "N"),
    Refines("gdb-resume", ""),
    Refines("gdb-pause", ""),
    Refines("symbols", "ELF"),
    Refines("sysroot", "DIR"),
};

bool ReadGdb(GivenOptions& given, DocumentOptions& o, std::string& error) {
  o.gdbAddress = given.Field("gdb", model::PathText::kCapacity);
  // Checked before the run state is chosen, because the choice below would otherwise let
  // --gdb-resume win silently.
  if (given.Given("gdb-resume") && given.Given("gdb-pause")) {
    error =
        "--gdb-resume and --gdb-pause exclude each other: resume a stopped target, or stop it for each read";
    return false;
  }
  o.gdbRunState = given.Given("gdb-resume")  ? model::GdbSetting::kResume
                  : given.Given("gdb-pause") ? model::GdbSetting::kPause
                                             : model::GdbSetting::kLeaveRunState;
  // Without the option, o.gdbBaud keeps the value it came with, 115200 in fresh options. A given 0
  // parses as a number but is refused by the second half of the test.
  if (given.Given("gdb-baud")) {
    const auto baud = ParseDecimal<int32_t>(given.Value("gdb-baud"));
    if (!baud || *baud <= 0) {
      error = "--gdb-baud needs a positive decimal baud rate, not \"" + given.Value("gdb-baud") + "\"";
      return false;
    }
    o.gdbBaud = *baud;
  }
#ifdef _WIN32
  // The Windows build reads no ELF files yet (elfutils does not build for Windows).
  if (given.Given("symbols")) {
    error = "--symbols is not available in the Windows build yet: it reads no ELF files";
    return false;
  }
#endif
  // Both paths are optional: an option not given yields an empty text, and WriteGdb leaves an
  // empty one out again.
  o.symbolsPath = given.Field("symbols", model::PathText::kCapacity);
  o.sysrootPath = given.Field("sysroot", model::PathText::kCapacity);
  return true;
}

std::shared_ptr<model::SourceSetting> MakeGdb(const DocumentOptions& o) {
  auto gdb = std::make_shared<model::GdbSetting>();
  gdb->address.Assign(o.gdbAddress);
  gdb->baud = o.gdbBaud;
  // A code outside 0 to 2, say 7, becomes 0, which leaves the target's run state as it is. LoadGdb
  // copies the code unchanged, so this is where the range is enforced.
  gdb->runState = o.gdbRunState >= 0 && o.gdbRunState <= 2 ? o.gdbRunState : 0;
  gdb->symbols.Assign(o.symbolsPath);
  gdb->sysroot.Assign(o.sysrootPath);
  return gdb;
}

void LoadGdb(const model::SourceSetting& record, DocumentOptions& o) {
  const auto& gdb = static_cast<const model::GdbSetting&>(record);
  o.gdbAddress = gdb.address.String();
  o.gdbBaud = gdb.baud;
  o.gdbRunState = gdb.runState;
  o.symbolsPath = gdb.symbols.String();
  o.sysrootPath = gdb.sysroot.String();
}

void WriteGdb(const DocumentOptions& o, Arguments& args) {
  Add(args, "--gdb", o.gdbAddress);
  // The number must equal the default of gdbBaud in DocumentOptions, since a rate left out here is
  // read back as that default. If only one of them changed, a written line would recreate another
  // baud rate.
  if (o.gdbBaud != 115200) args.insert(args.end(), {"--gdb-baud", std::to_string(o.gdbBaud)});
  if (o.gdbRunState == model::GdbSetting::kResume) args.emplace_back("--gdb-resume");
  if (o.gdbRunState == model::GdbSetting::kPause) args.emplace_back("--gdb-pause");
  AddIfSet(args, "--symbols", o.symbolsPath);
  AddIfSet(args, "--sysroot", o.sysrootPath);
}

std::string CheckGdb(const DocumentOptions& o) {
  if (o.gdbAddress.empty()) return "--gdb needs HOST:PORT or a device path";
  return {};
}

// ---- 1D: an array of numbers drawn as a line graph.

constexpr std::array kOneDOptions = {
    Selects("1d", "TYPE"),       Refines("count", "EXPR"),           Refines("view-min", "EXPR"),
    Refines("view-max", "EXPR"), Refines("view-auto", "all|finite"),
};

bool ReadOneD(GivenOptions& given, DocumentOptions& o, std::string& error) {
  // A name that is not known gives a negative code, which is refused here before it can reach a
  // record or ElementTypeName.
  o.elementType = model::ElementTypeFromName(model::Utf8ToUtf16(given.Value("1d")));
  if (o.elementType < 0) {
    error = "unknown element type \"" + given.Value("1d") + "\"; use one of " +
            NameList(model::kElementTypeCount, model::ElementTypeName);
    return false;
  }
  // With --var the count may be missing, as the variable's type supplies it later; until then the
  // field stays empty.
  if (!given.Given("count") && !given.Given("var")) {
    error = "--1d needs --count EXPR";
    return false;
  }
  o.count = given.Field("count");
  // One bound is enough to turn the automatic range off: --view-min 0 alone gives viewAuto false
  // with viewMax left empty.
  o.viewAuto = !given.Given("view-min") && !given.Given("view-max");
  if (given.Given("view-auto")) {
    // The word is judged before the conflict with the bounds, so a misspelled mode is reported
    // first. "all" leaves viewAutoMode at its default, yet beside a bound it is refused just like
    // "finite".
    const std::string& mode = given.Value("view-auto");
    if (mode == "finite") {
      o.viewAutoMode = 1;
    } else if (mode != "all") {
      error = "--view-auto is \"all\" or \"finite\", not \"" + mode + "\"";
      return false;
    }
    if (!o.viewAuto) {
      error = "--view-auto chooses the automatic range; it is not used with --view-min or --view-max";
      return false;
    }
  }
  o.viewMin = given.Field("view-min");
  o.viewMax = given.Field("view-max");
  return true;
}

std::shared_ptr<model::IDataSetting> MakeOneD(const DocumentOptions& o) {
  auto s = std::make_shared<model::DataSetting1D>();
  // The type code is copied without a check, so it has to be a known one already, as ReadOneD
  // makes sure for options that come from arguments.
  s->elementType = o.elementType;
  s->count.Assign(o.count);
  s->viewAuto = o.viewAuto;
  s->viewAutoMode = o.viewAutoMode == 1 ? 1 : 0;
  s->viewMin.Assign(o.viewMin);
  s->viewMax.Assign(o.viewMax);
  return s;
}

void LoadOneD(const model::IDataSetting& record, DocumentOptions& o) {
  const auto& d = static_cast<const model::DataSetting1D&>(record);
  o.elementType = d.elementType;
  o.count = d.count.String();
  o.viewAuto = d.viewAuto;
  o.viewAutoMode = d.viewAutoMode == 1 ? 1 : 0;
  o.viewMin = d.viewMin.String();
  o.viewMax = d.viewMax.String();
}

void WriteOneD(const DocumentOptions& o, Arguments& args) {
  Add(args, "--1d", model::ElementTypeName(o.elementType));
  // Written even when empty: ReadOneD refuses --1d without --count unless --var is given, and the
  // written arguments hold no --var.
  Add(args, "--count", o.count);
  // A bound given turns the automatic range off, so both are written, empty or not.
  if (!o.viewAuto) {
    Add(args, "--view-min", o.viewMin);
    Add(args, "--view-max", o.viewMax);
  } else if (o.viewAutoMode == 1) {
    // Belongs to the automatic branch only, because ReadOneD refuses --view-auto next to a bound.
    args.insert(args.end(), {"--view-auto", "finite"});
  }
}

// ---- 2D: a raster of pixels in one colour format.

constexpr std::array kTwoDOptions = {
    Selects("2d", "FORMAT"),
    Refines("width", "EXPR"),
    Refines("height", "EXPR"),
    Refines("pixel-stride", "EXPR"),
    Refines("line-stride", "EXPR"),
    Refines("minimum", "EXPR"),
    Refines("maximum", "EXPR"),
    Refines("addressed-line", "first|last"),
    RefinesOptionally("auto-range", "LOW,HIGH"),
};

// --auto-range: alone the finite minimum and maximum, with LOW,HIGH those percentiles.
bool ReadAutoRange(GivenOptions& given, DocumentOptions& o, std::string& error) {
  // Without the option rangeMode stays untouched, 0 in fresh options. The test below reads
  // o.colorFormat, so the format must have been set and found valid before this call.
  if (!given.Given("auto-range")) return true;
  // Bit1 is ruled out separately, whatever IsScalarFormat says of it. WriteTwoD repeats this
  // condition, and the two must change together, or a written line could hold an --auto-range that
  // is refused here.
  const bool scalar =
      model::IsScalarFormat(o.colorFormat) && o.colorFormat != static_cast<int32_t>(model::ColorFormat::Bit1);
  if (!scalar) {
    error = "--auto-range is used only with the scalar formats \"U8\" ... \"S32\", not with \"" +
            model::Utf16ToUtf8(model::ColorFormatName(o.colorFormat)) + "\"";
    return false;
  }
  const std::string& value = given.Value("auto-range");
  // An empty value means the option stood alone. The percentiles then keep their earlier values, 0
  // and 100 in fresh options.
  if (value.empty()) {
    o.rangeMode = model::kRangeFiniteMinMax;
    return true;
  }
  // Splits at the first comma: "1,99" gives 1 and 99. "5" has no comma, so both numbers are none,
  // and "1,2,3" leaves "2,3" for the second, which ParseNumber does not accept.
  const std::size_t comma = value.find(',');
  // substr on the string makes a temporary that the view points into; it lives until ParseNumber
  // has returned a plain number, so nothing dangles.
  const std::optional<double> low =
      comma == std::string::npos ? std::nullopt : ParseNumber(value.substr(0, comma));
  const std::optional<double> high =
      comma == std::string::npos ? std::nullopt : ParseNumber(std::string_view(value).substr(comma + 1));
  if (!low || !high) {
    error = "--auto-range takes two percentiles as LOW,HIGH (for instance 1,99), not \"" + value + "\"";
    return false;
  }
  // Both optionals hold a number from here on. PercentilesFault judges the values themselves and
  // returns its reason, or an empty text when they are acceptable.
  if (const std::string fault = model::PercentilesFault(*low, *high); !fault.empty()) {
    error = "--auto-range " + value + ": " + fault;
    return false;
  }
  // The three range fields are set together and only after every check, so a refused value leaves
  // them as they were.
  o.rangeMode = model::kRangePercentiles;
  o.lowPercent = *low;
  o.highPercent = *high;
  return true;
}

bool ReadTwoD(GivenOptions& given, DocumentOptions& o, std::string& error) {
  o.colorFormat = model::ColorFormatFromName(model::Utf8ToUtf16(given.Value("2d")));
  if (o.colorFormat < 0) {
    error = "unknown colour format \"" + given.Value("2d") + "\"; use one of " +
            NameList(model::kColorFormatCount, model::ColorFormatName);
    return false;
  }
  // Both sizes are needed unless --var is given, whose type can fill the missing one.
  if ((!given.Given("width") || !given.Given("height")) && !given.Given("var")) {
    error = "--2d needs --width EXPR and --height EXPR";
    return false;
  }
  o.width = given.Field("width");
  o.height = given.Field("height");
  // The flag follows the presence of the option and not its text, so --pixel-stride with an empty
  // value still switches the packed stride off. The line stride works the same way.
  o.pixelStrideEnabled = given.Given("pixel-stride");
  o.pixelStride = given.Field("pixel-stride");
  o.lineStrideEnabled = given.Given("line-stride");
  o.lineStride = given.Field("line-stride");
  o.minimum = given.Field("minimum");
  o.maximum = given.Field("maximum");
  // Left out, the option keeps the 0 of fresh options, which is "first".
  if (given.Given("addressed-line")) {
    const std::string& line = given.Value("addressed-line");
    if (line == "first") {
      o.addressedLine = 0;
    } else if (line == "last") {
      o.addressedLine = 1;
    } else {
      error = "--addressed-line is \"first\" or \"last\", not \"" + line + "\"";
      return false;
    }
  }
  // Comes last because it depends on the colour format checked at the top.
  return ReadAutoRange(given, o, error);
}

std::shared_ptr<model::IDataSetting> MakeTwoD(const DocumentOptions& o) {
  auto s = std::make_shared<model::DataSetting2D>();
  s->width.Assign(o.width);
  s->height.Assign(o.height);
  // A stride text is copied along with its flag even when the flag is off, so it survives the way
  // into a record and back through LoadTwoD. WriteTwoD drops it, since writing the option would
  // turn the flag on.
  s->pixelStrideEnabled = o.pixelStrideEnabled;
  s->pixelStride.Assign(o.pixelStride);
  s->lineStrideEnabled = o.lineStrideEnabled;
  s->lineStride.Assign(o.lineStride);
  s->addressedLine = o.addressedLine;
  s->colorFormat = o.colorFormat;
  s->minimum.Assign(o.minimum);
  s->maximum.Assign(o.maximum);
  // Copied for any colour format, including those without an automatic range; the restriction to
  // scalar formats is applied when arguments are read or written.
  s->rangeMode = o.rangeMode;
  s->lowPercent = o.lowPercent;
  s->highPercent = o.highPercent;
  return s;
}

void LoadTwoD(const model::IDataSetting& record, DocumentOptions& o) {
  const auto& d = static_cast<const model::DataSetting2D&>(record);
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
  o.rangeMode = d.rangeMode;
  o.lowPercent = d.lowPercent;
  o.highPercent = d.highPercent;
}

void WriteTwoD(const DocumentOptions& o, Arguments& args) {
  Add(args, "--2d", model::ColorFormatName(o.colorFormat));
  // Width and height are written even when empty, as ReadTwoD insists on both options when there
  // is no --var.
  Add(args, "--width", o.width);
  Add(args, "--height", o.height);
  if (o.pixelStrideEnabled) Add(args, "--pixel-stride", o.pixelStride);
  if (o.lineStrideEnabled) Add(args, "--line-stride", o.lineStride);
  AddIfSet(args, "--minimum", o.minimum);
  AddIfSet(args, "--maximum", o.maximum);
  if (o.addressedLine == 1) args.insert(args.end(), {"--addressed-line", "last"});
  // A mode the format has no use for is not written: --auto-range refuses such a format.
  const bool scalar =
      model::IsScalarFormat(o.colorFormat) && o.colorFormat != static_cast<int32_t>(model::ColorFormat::Bit1);
  if (!scalar) return;
  // Mode 0 matches neither test and writes nothing. Percentiles 1 and 99 become the single
  // argument --auto-range=1,99, in the form that ReadAutoRange splits at the comma.
  if (o.rangeMode == model::kRangeFiniteMinMax) args.emplace_back("--auto-range");
  if (o.rangeMode == model::kRangePercentiles)
    args.push_back("--auto-range=" + Number(o.lowPercent) + "," + Number(o.highPercent));
}

// ---- TEXT: a run of bytes as a grid of hexadecimal numbers.

constexpr std::array kTextOptions = {
    Selects("text", ""),
    Refines("bytes", "EXPR"),
};

bool ReadText(GivenOptions& given, DocumentOptions& o, std::string& error) {
  // As with the other interpretations, --var stands in for the missing size, and byteCount is
  // empty until the variable fills it.
  if (!given.Given("bytes") && !given.Given("var")) {
    error = "--text needs --bytes EXPR";
    return false;
  }
  o.byteCount = given.Field("bytes");
  return true;
}

std::shared_ptr<model::IDataSetting> MakeText(const DocumentOptions& o) {
  auto s = std::make_shared<model::DataSettingTEXT>();
  s->byteCount.Assign(o.byteCount);
  return s;
}

void LoadText(const model::IDataSetting& record, DocumentOptions& o) {
  o.byteCount = static_cast<const model::DataSettingTEXT&>(record).byteCount.String();
}

void WriteText(const DocumentOptions& o, Arguments& args) {
  args.emplace_back("--text");
  // The option is written even for an empty count, since --text without it is refused on reading.
  Add(args, "--bytes", o.byteCount);
}

// ---- The rows.

constexpr std::array kSourceRows = {
    SourceRow{model::SourceKind::Process, kProcessOptions, ReadProcess, MakeProcess, LoadProcess,
              WriteProcess, CheckProcess},
    SourceRow{model::SourceKind::File, kFileOptions, ReadFile, MakeFile, LoadFile, WriteFile, CheckFile},
    SourceRow{model::SourceKind::Gdb, kGdbOptions, ReadGdb, MakeGdb, LoadGdb, WriteGdb, CheckGdb},
};

// In each row the options array must begin with the option that selects the kind. The bool after
// the help text is pictureIsData, true for 2D alone.
constexpr std::array kDataRows = {
    DataRow{model::DataKind::OneD, kOneDOptions, "--1d TYPE --count EXPR",
            "--1d TYPE --count EXPR [--view-min EXPR] [--view-max EXPR]\n[--view-auto all|finite]",
            "TYPE: \"char\" ... \"double\"; a range bound turns the automatic range off;\n"
            "                        --view-auto finite takes it from the finite samples only",
            false, ReadOneD, MakeOneD, LoadOneD, WriteOneD},
    DataRow{model::DataKind::TwoD, kTwoDOptions, "--2d FORMAT --width EXPR --height EXPR",
            "--2d FORMAT --width EXPR --height EXPR [--pixel-stride EXPR] [--line-stride EXPR]\n"
            "[--minimum EXPR] [--maximum EXPR] [--addressed-line first|last]\n[--auto-range[=LOW,HIGH]]",
            "FORMAT: \"B5G6R5\" ... \"S32\"; a given stride is used instead of the packed one;\n"
            "                        --auto-range takes the grey range from the finite values, or\n"
            "                        their LOW and HIGH percentiles (0 to 100)",
            true, ReadTwoD, MakeTwoD, LoadTwoD, WriteTwoD},
    DataRow{model::DataKind::Text, kTextOptions, "--text --bytes EXPR", "--text --bytes EXPR",
            "hexadecimal grid of the bytes", false, ReadText, MakeText, LoadText, WriteText},
};

// RowOf takes the enumerator as an index without searching, so row i must be of kind i. With the
// Process and File rows swapped, i = 0 would meet the kind with value 1, and the assertions below
// would stop the build.
template <typename Rows>
constexpr bool InKindOrder(const Rows& rows) {
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (static_cast<std::size_t>(rows[i].kind) != i) return false;
  return true;
}
// The size test catches a kind that was added without a row, which the order test alone would miss
// when the new kind comes last.
static_assert(kSourceRows.size() == model::kSourceKindCount && InKindOrder(kSourceRows),
              "one row per source kind, in the enumerators' order");
static_assert(kDataRows.size() == model::kDataKindCount && InKindOrder(kDataRows),
              "one row per interpretation kind, in the enumerators' order");

}  // namespace

// The span points into a constant array that lives as long as the program, so callers may keep it,
// and references from RowOf as well.
std::span<const SourceRow> SourceRows() {
  return kSourceRows;
}
std::span<const DataRow> DataRows() {
  return kDataRows;
}
const SourceRow& RowOf(model::SourceKind kind) {
  // There is no bounds check: kind has to be a real enumerator. A number cast from outside must be
  // checked before it gets here, or the access runs past the table.
  return kSourceRows[static_cast<std::size_t>(kind)];
}
const DataRow& RowOf(model::DataKind kind) {
  return kDataRows[static_cast<std::size_t>(kind)];
}

}  // namespace cli
