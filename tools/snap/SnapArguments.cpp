#include "SnapArguments.h"

#include <array>
#include <charconv>
#include <limits>
#include <optional>

#include "model/TextField.h"
#include "model/Vocabulary.h"

namespace snap {
namespace {

// Which interpretation an option belongs to (None: any).
struct OptionSpec {
  std::string_view name;  // long name without "--"
  bool takesValue;
  Interpretation owner;
};

constexpr std::array kOptions = {
    OptionSpec{"process", true, Interpretation::None},
    OptionSpec{"pid", true, Interpretation::None},
    OptionSpec{"file", true, Interpretation::None},
    OptionSpec{"base", true, Interpretation::None},
    OptionSpec{"offset", true, Interpretation::None},
    OptionSpec{"multiplier", true, Interpretation::None},
    OptionSpec{"1d", true, Interpretation::OneD},
    OptionSpec{"count", true, Interpretation::OneD},
    OptionSpec{"view-min", true, Interpretation::OneD},
    OptionSpec{"view-max", true, Interpretation::OneD},
    OptionSpec{"2d", true, Interpretation::TwoD},
    OptionSpec{"width", true, Interpretation::TwoD},
    OptionSpec{"height", true, Interpretation::TwoD},
    OptionSpec{"pixel-stride", true, Interpretation::TwoD},
    OptionSpec{"line-stride", true, Interpretation::TwoD},
    OptionSpec{"minimum", true, Interpretation::TwoD},
    OptionSpec{"maximum", true, Interpretation::TwoD},
    OptionSpec{"addressed-line", true, Interpretation::TwoD},
    OptionSpec{"text", false, Interpretation::Text},
    OptionSpec{"bytes", true, Interpretation::Text},
    OptionSpec{"output", true, Interpretation::None},
    OptionSpec{"size", true, Interpretation::None},
    OptionSpec{"dib", true, Interpretation::None},
    OptionSpec{"raw", true, Interpretation::None},
    OptionSpec{"hex", false, Interpretation::None},
    OptionSpec{"list-processes", false, Interpretation::None},
    OptionSpec{"help", false, Interpretation::None},
    OptionSpec{"version", false, Interpretation::None},
};
constexpr std::size_t kOptionCount = kOptions.size();

std::optional<std::size_t> FindOption(std::string_view name) {
  for (std::size_t i = 0; i < kOptionCount; ++i)
    if (kOptions[i].name == name) return i;
  return std::nullopt;
}

std::string Dashed(std::string_view name) { return "--" + std::string(name); }

std::string_view InterpretationOption(Interpretation i) {
  switch (i) {
    case Interpretation::OneD: return "--1d";
    case Interpretation::TwoD: return "--2d";
    case Interpretation::Text: return "--text";
    case Interpretation::None: break;
  }
  return "";
}

// Whole-text decimal number of type T; no blanks, optional leading '-' only for signed T.
template <typename T>
std::optional<T> ParseDecimal(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // One optional sign: "+5" and (for signed types) "-5", but never both.
  if (text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  if (text.empty() || (text.front() == '-' && !std::numeric_limits<T>::is_signed)) return std::nullopt;
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The quoted names of a vocabulary, codes 0 to count - 1, separated by ", ".
std::string NameList(int32_t count, std::u16string_view (*name)(int32_t)) {
  std::string list;
  for (int32_t code = 0; code < count; ++code) {
    if (code > 0) list += ", ";
    list += '"' + Utf16ToUtf8(name(code)) + '"';
  }
  return list;
}

ParseResult Fail(std::string message) {
  ParseResult result;
  result.error = std::move(message);
  return result;
}

}  // namespace

std::string_view UsageLine() {
  return "Usage: quorvel-snap (--process NAME | --pid ID | --file PATH) [--base HEX] [--offset EXPR] "
         "[--multiplier N] (--1d TYPE --count EXPR | --2d FORMAT --width EXPR --height EXPR | --text --bytes EXPR) "
         "[-o FILE.png] [--size WxH] [--dib FILE] [--raw FILE] [--hex]";
}

std::string_view HelpText() {
  return R"(Usage: quorvel-snap SOURCE [ADDRESS] INTERPRETATION [OUTPUT...]
       quorvel-snap --list-processes | --help | --version
Reads bytes once from another process's memory or from a file and renders them as the viewer does.

Source (one of):
  --process NAME        executable file name, first match, case-insensitive
  --pid ID              process id
  --file PATH           file; the address is the byte position
Address:
  --base HEX            hexadecimal base address (default 0)
  --offset EXPR         offset expression (default 0)
  --multiplier N        integer factor of the offset (default 1)
Interpretation (one of):
  --1d TYPE --count EXPR [--view-min EXPR] [--view-max EXPR]
                        TYPE: "char" ... "double"; a range bound turns the automatic range off
  --2d FORMAT --width EXPR --height EXPR [--pixel-stride EXPR] [--line-stride EXPR]
       [--minimum EXPR] [--maximum EXPR] [--addressed-line first|last]
                        FORMAT: "B5G6R5" ... "S32"; a given stride is used instead of the packed one
  --text --bytes EXPR   hexadecimal grid of the bytes
Output (any of; none prints a one-line summary):
  -o, --output FILE.png 2D: the decoded image; 1D, TEXT: the picture of a client area of --size
  --size WxH            client size of 1D and TEXT pictures (default 800x600)
  --dib FILE            2D: the clipboard block (40-byte header, bottom-up 32-bit rows)
  --raw FILE            the bytes read
  --hex                 the bytes read to standard output, 16 a line
Exit status: 0 done, 1 nothing to show (the reason is printed), 2 bad command line.
Reading another process needs the same user and /proc/sys/kernel/yama/ptrace_scope 0,
or the CAP_SYS_PTRACE capability, or root.
)";
}

ParseResult ParseSnapArguments(const std::vector<std::string>& args) {
  std::array<bool, kOptionCount> seen{};
  std::array<std::string, kOptionCount> values{};

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::string_view name;
    std::optional<std::string> inlineValue;
    if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
      std::string_view rest(arg);
      rest.remove_prefix(2);
      const auto eq = rest.find('=');
      if (eq != std::string_view::npos) {
        inlineValue = std::string(rest.substr(eq + 1));
        rest = rest.substr(0, eq);
      }
      name = rest;
    } else if (arg.size() >= 2 && arg[0] == '-' && arg[1] == 'o') {
      name = "output";
      if (arg.size() > 2) inlineValue = arg.substr(2);
    } else if (arg == "--") {
      if (i + 1 < args.size()) return Fail("unexpected argument \"" + args[i + 1] + "\"");
      break;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Fail("unknown option \"" + arg + "\"");
    } else {
      return Fail("unexpected argument \"" + arg + "\"");
    }

    const auto index = FindOption(name);
    if (!index) return Fail("unknown option \"" + Dashed(name) + "\"");
    const OptionSpec& known = kOptions[*index];
    if (seen[*index]) return Fail(Dashed(known.name) + " given more than once");
    seen[*index] = true;
    if (known.takesValue) {
      if (inlineValue) {
        values[*index] = *inlineValue;
      } else if (i + 1 < args.size()) {
        values[*index] = args[++i];
      } else {
        return Fail(Dashed(known.name) + " needs a value");
      }
    } else if (inlineValue) {
      return Fail(Dashed(known.name) + " takes no value");
    }
  }

  auto given = [&](std::string_view n) { return seen[*FindOption(n)]; };
  auto value = [&](std::string_view n) -> const std::string& { return values[*FindOption(n)]; };

  ParseResult result;
  SnapOptions& o = result.options;
  if (given("help")) {
    o.action = Action::Help;
    result.ok = true;
    return result;
  }
  if (given("version")) {
    o.action = Action::Version;
    result.ok = true;
    return result;
  }
  if (given("list-processes")) {
    for (std::size_t k = 0; k < kOptionCount; ++k)
      if (seen[k] && kOptions[k].name != "list-processes")
        return Fail("--list-processes takes no other options (got " + Dashed(kOptions[k].name) + ")");
    o.action = Action::ListProcesses;
    result.ok = true;
    return result;
  }

  // Text fields are fixed-size in the settings records; refuse rather than cut a longer text,
  // which would silently read something else than asked for.
  std::string lengthError;
  auto field = [&](std::string_view n, std::size_t capacity = ExpressionText::kCapacity) {
    std::u16string text = Utf8ToUtf16(value(n));
    if (text.size() > capacity && lengthError.empty())
      lengthError = Dashed(n) + " is longer than " + std::to_string(capacity) + " characters";
    return text;
  };

  // Source.
  const int sources = int(given("process")) + int(given("pid")) + int(given("file"));
  if (sources == 0) return Fail("no source given: use --process NAME, --pid ID or --file PATH");
  if (sources > 1) return Fail("give only one of --process, --pid and --file");
  if (given("process")) {
    o.source = SourceKind::ProcessName;
    o.processName = field("process");
    if (o.processName.empty()) return Fail("--process needs a non-empty executable name");
  } else if (given("pid")) {
    o.source = SourceKind::ProcessId;
    const auto id = ParseDecimal<uint32_t>(value("pid"));
    if (!id) return Fail("--pid needs a decimal process id, not \"" + value("pid") + "\"");
    o.processId = *id;
  } else {
    o.source = SourceKind::File;
    o.filePath = field("file", PathText::kCapacity);
    if (o.filePath.empty()) return Fail("--file needs a path");
  }

  // Address.
  o.base = field("base");
  o.offset = field("offset");
  if (given("multiplier")) {
    const auto m = ParseDecimal<int32_t>(value("multiplier"));
    if (!m) return Fail("--multiplier needs a whole decimal number (32-bit), not \"" + value("multiplier") + "\"");
    o.multiplier = *m;
  }

  // Interpretation.
  const int kinds = int(given("1d")) + int(given("2d")) + int(given("text"));
  if (kinds == 0) return Fail("no interpretation given: use --1d TYPE, --2d FORMAT or --text");
  if (kinds > 1) return Fail("give only one of --1d, --2d and --text");
  o.interpretation = given("1d") ? Interpretation::OneD : given("2d") ? Interpretation::TwoD : Interpretation::Text;
  for (std::size_t k = 0; k < kOptionCount; ++k) {
    const auto owner = kOptions[k].owner;
    if (seen[k] && owner != Interpretation::None && owner != o.interpretation)
      return Fail(Dashed(kOptions[k].name) + " is used only with " + std::string(InterpretationOption(owner)));
  }

  switch (o.interpretation) {
    case Interpretation::OneD: {
      o.elementType = ElementTypeFromName(Utf8ToUtf16(value("1d")));
      if (o.elementType < 0)
        return Fail("unknown element type \"" + value("1d") + "\"; use one of " +
                    NameList(kElementTypeCount, ElementTypeName));
      if (!given("count")) return Fail("--1d needs --count EXPR");
      o.count = field("count");
      o.viewAuto = !given("view-min") && !given("view-max");
      o.viewMin = field("view-min");
      o.viewMax = field("view-max");
      break;
    }
    case Interpretation::TwoD: {
      o.colorFormat = ColorFormatFromName(Utf8ToUtf16(value("2d")));
      if (o.colorFormat < 0)
        return Fail("unknown colour format \"" + value("2d") + "\"; use one of " +
                    NameList(kColorFormatCount, ColorFormatName));
      if (!given("width") || !given("height")) return Fail("--2d needs --width EXPR and --height EXPR");
      o.width = field("width");
      o.height = field("height");
      o.pixelStrideEnabled = given("pixel-stride");
      o.pixelStride = field("pixel-stride");
      o.lineStrideEnabled = given("line-stride");
      o.lineStride = field("line-stride");
      o.minimum = field("minimum");
      o.maximum = field("maximum");
      if (given("addressed-line")) {
        const std::string& line = value("addressed-line");
        if (line == "first") {
          o.addressedLine = 0;
        } else if (line == "last") {
          o.addressedLine = 1;
        } else {
          return Fail("--addressed-line is \"first\" or \"last\", not \"" + line + "\"");
        }
      }
      break;
    }
    case Interpretation::Text:
      if (!given("bytes")) return Fail("--text needs --bytes EXPR");
      o.byteCount = field("bytes");
      break;
    case Interpretation::None:
      break;
  }
  if (!lengthError.empty()) return Fail(lengthError);

  // Outputs.
  for (std::string_view n : {"output", "dib", "raw"})
    if (given(n) && value(n).empty()) return Fail(Dashed(n) + " needs a file name");
  o.pngPath = value("output");
  o.dibPath = value("dib");
  o.rawPath = value("raw");
  o.hex = given("hex");
  if (given("dib") && o.interpretation != Interpretation::TwoD) return Fail("--dib writes 2D images only (use --2d)");
  if (given("size")) {
    if (o.interpretation == Interpretation::TwoD)
      return Fail("--size applies to --1d and --text pictures; a 2D image has the size of its data");
    const std::string& size = value("size");
    const auto x = size.find('x');
    const auto w = x == std::string::npos ? std::nullopt : ParseDecimal<int32_t>(std::string_view(size).substr(0, x));
    const auto h = x == std::string::npos ? std::nullopt : ParseDecimal<int32_t>(std::string_view(size).substr(x + 1));
    if (!w || !h || size[0] == '+' || size[x + 1] == '+' || *w < 1 || *h < 1 || *w > kMaxPictureSide || *h > kMaxPictureSide)
      return Fail("--size needs WIDTHxHEIGHT with each side from 1 to " + std::to_string(kMaxPictureSide) + ", not \"" +
                  size + "\"");
    o.pictureWidth = *w;
    o.pictureHeight = *h;
  }

  result.ok = true;
  return result;
}

}  // namespace snap
