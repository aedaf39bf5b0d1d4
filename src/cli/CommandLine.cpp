/*
 * Turns argument lists into option structures for two programs, quorvel-snap and quorvel, and for
 * one line of a session file, or into a message saying what is wrong. Each of the three parsers
 * first calls Scan, which checks the arguments against the kOptions table and sorts them into
 * Groups of raw strings. BuildDocument then converts a Group into typed document settings, and
 * BuildOutputs adds the picture and dump options for quorvel-snap. Scan has to succeed before
 * anything else is looked at, so even --help is refused next to an unknown option. The functions
 * share no changing state: the table is constant, and errors travel back through a string
 * parameter. The usage and help texts at the end are written by hand, apart from the table.
 */
#include "cli/CommandLine.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "model/TextField.h"
#include "model/Utf.h"
#include "model/Vocabulary.h"

namespace cli {
namespace {

// Where an option may be given.
enum Context : unsigned { kSnap = 1, kDesktop = 2, kSession = 4, kDocument = kSnap | kDesktop | kSession };

// One row of the option table. Scan uses takesValue and contexts to accept or refuse an argument,
// and BuildDocument uses owner to refuse options of an interpretation that was not chosen.
struct OptionSpec {
  std::string_view name;  // long name without "--"
  bool takesValue;
  Interpretation owner;  // the interpretation it belongs to; None: any
  // A bitwise OR of Context values. FirstDocumentOption compares it for equality with kDocument,
  // so a row allowed in all three contexts counts as a document option, while --auto and --zoom,
  // which lack kSnap, do not.
  unsigned contexts;
};

// A row's position is also its slot in Group's arrays, and the loops that look for a misplaced
// option report the first one in this order, not in the order typed. New rows enlarge the Groups
// by themselves, but the help texts need their own edit.
constexpr std::array kOptions = {
    OptionSpec{"process", true, Interpretation::None, kDocument},
    OptionSpec{"pid", true, Interpretation::None, kDocument},
    OptionSpec{"file", true, Interpretation::None, kDocument},
    OptionSpec{"base", true, Interpretation::None, kDocument},
    OptionSpec{"offset", true, Interpretation::None, kDocument},
    OptionSpec{"multiplier", true, Interpretation::None, kDocument},
    OptionSpec{"1d", true, Interpretation::OneD, kDocument},
    OptionSpec{"count", true, Interpretation::OneD, kDocument},
    OptionSpec{"view-min", true, Interpretation::OneD, kDocument},
    OptionSpec{"view-max", true, Interpretation::OneD, kDocument},
    OptionSpec{"2d", true, Interpretation::TwoD, kDocument},
    OptionSpec{"width", true, Interpretation::TwoD, kDocument},
    OptionSpec{"height", true, Interpretation::TwoD, kDocument},
    OptionSpec{"pixel-stride", true, Interpretation::TwoD, kDocument},
    OptionSpec{"line-stride", true, Interpretation::TwoD, kDocument},
    OptionSpec{"minimum", true, Interpretation::TwoD, kDocument},
    OptionSpec{"maximum", true, Interpretation::TwoD, kDocument},
    OptionSpec{"addressed-line", true, Interpretation::TwoD, kDocument},
    OptionSpec{"text", false, Interpretation::Text, kDocument},
    OptionSpec{"bytes", true, Interpretation::Text, kDocument},
    OptionSpec{"auto", false, Interpretation::None, kDesktop | kSession},
    OptionSpec{"zoom", true, Interpretation::None, kDesktop | kSession},
    OptionSpec{"new", false, Interpretation::None, kDesktop},
    OptionSpec{"session", true, Interpretation::None, kDesktop | kSnap},
    OptionSpec{"document", true, Interpretation::None, kSnap},
    OptionSpec{"output", true, Interpretation::None, kSnap},
    OptionSpec{"size", true, Interpretation::None, kSnap},
    OptionSpec{"dib", true, Interpretation::None, kSnap},
    OptionSpec{"raw", true, Interpretation::None, kSnap},
    OptionSpec{"hex", false, Interpretation::None, kSnap},
    OptionSpec{"list-processes", false, Interpretation::None, kSnap},
    OptionSpec{"help", false, Interpretation::None, kSnap | kDesktop},
    OptionSpec{"version", false, Interpretation::None, kSnap | kDesktop},
};
// Doubles as the "not found" result of Index, since valid positions end at kOptionCount - 1.
constexpr std::size_t kOptionCount = kOptions.size();

// Linear search for an exact, case-sensitive name without its dashes. Abbreviations are not
// matched: "proc" gives kOptionCount, not the position of "process".
constexpr std::size_t Index(std::string_view name) {
  for (std::size_t i = 0; i < kOptionCount; ++i)
    if (kOptions[i].name == name) return i;
  return kOptionCount;
}

// 1 to 16 hexadecimal digits, optionally after "0x" or "0X"; nothing else: no sign, no spaces.
bool IsHexAddress(std::string_view text) {
  // The prefix is removed only when something follows it. A bare "0x" keeps both characters and
  // then fails on the 'x', so a prefix without digits is no address.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
  // Sixteen hexadecimal digits fill 64 bits. Leading zeros count towards the limit, so seventeen
  // digits are refused even when the first is 0.
  if (text.empty() || text.size() > 16) return false;
  for (const char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

std::string Dashed(std::string_view name) {
  return "--" + std::string(name);
}

// Names the option that selects an interpretation, for error messages. The views point at string
// literals and so stay valid after the call.
std::string_view InterpretationOption(Interpretation i) {
  switch (i) {
    case Interpretation::OneD:
      return "--1d";
    case Interpretation::TwoD:
      return "--2d";
    case Interpretation::Text:
      return "--text";
    case Interpretation::None:
      break;
  }
  return "";
}

// The options of one document (or of the whole command line where there is only one).
struct Group {
  // Both arrays are indexed by table position. An option that was not given leaves an empty string
  // in values, so only seen can tell "--offset" with an empty value from no --offset at all.
  std::array<bool, kOptionCount> seen{};
  std::array<std::string, kOptionCount> values{};

  // The name must be one from kOptions, spelled without dashes. For another name Index returns
  // kOptionCount, which is one past the end of the arrays; the same holds for Value.
  bool Given(std::string_view name) const { return seen[Index(name)]; }
  const std::string& Value(std::string_view name) const { return values[Index(name)]; }
  bool Empty() const {
    for (bool s : seen)
      if (s) return false;
    return true;
  }
  // The first document option given, if any ("--pid", ...).
  std::string FirstDocumentOption() const {
    // Goes through the table, not the command line: for "--count 4 --pid 7" the result is "--pid",
    // because that row comes first.
    for (std::size_t k = 0; k < kOptionCount; ++k)
      if (seen[k] && kOptions[k].contexts == kDocument) return Dashed(kOptions[k].name);
    return {};
  }
};

// Why an option that the table knows is refused where it was given.
std::string NotTakenHere(const OptionSpec& option, const std::string& spelled, Context context) {
  // Reached only for a row whose contexts lack the current one, so the wording depends on the
  // table. In kSnap the rows refused are auto, zoom and new, which is why that message can name
  // the desktop program without looking further. A new row with another mix of contexts may need
  // its own sentence here.
  switch (context) {
    case kDesktop:
      if (option.name == "output" || option.name == "size" || option.name == "dib" || option.name == "raw" ||
          option.name == "hex")
        return spelled + " is an output option of quorvel-snap; quorvel does not take it";
      return spelled + " is an option of quorvel-snap; quorvel does not take it";
    case kSnap:
      return spelled + " is an option of quorvel, the desktop program; quorvel-snap does not take it";
    case kSession:
      if (option.name == "new") return "--new is not used in a session file: each line is one document";
      return spelled + " is not used in a session file, which holds only the settings of documents";
    default:
      return spelled + " is not taken here";
  }
}

// Splits the arguments into groups of options: one, or in the desktop's command line one per
// document with --new between them. Values are taken as they are.
bool Scan(const std::vector<std::string>& args, Context context, std::vector<Group>& groups,
          std::string& error) {
  // There is at least one group from the start, even for an empty list, so callers may use front()
  // and the loop may use back() without a check.
  groups.assign(1, Group{});
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::string name;
    bool shortOutput = false;  // -o or -oFILE
    std::optional<std::string> inlineValue;
    // The length test keeps a bare "--" out of this branch; it is handled further down as the end
    // of the options.
    if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
      std::string_view rest(arg);
      rest.remove_prefix(2);
      // Only the first '=' separates name from value, so "--file=a=b" gives the name "file" and
      // the value "a=b". "--file=" gives an inline value that is empty, which is not the same as
      // none: the next argument is then left alone.
      const auto eq = rest.find('=');
      if (eq != std::string_view::npos) {
        inlineValue = std::string(rest.substr(eq + 1));
        rest = rest.substr(0, eq);
      }
      name = rest;
    } else if (arg.size() >= 2 && arg[0] == '-' && arg[1] == 'o') {
      name = "output";
      shortOutput = true;
      // All that follows "-o" is the value, as in "-oout.png". No '=' is removed here, so "-o=x"
      // names the file "=x".
      if (arg.size() > 2) inlineValue = arg.substr(2);
    } else if (arg == "--") {
      // A "--" is accepted only as the last argument, because neither program nor a session line
      // takes positional arguments.
      if (i + 1 < args.size()) {
        error = "unexpected argument \"" + args[i + 1] + "\"";
        return false;
      }
      break;
    } else if (arg.size() > 1 && arg[0] == '-') {
      error = "unknown option \"" + arg + "\"";
      return false;
    } else {
      // Takes what does not begin with '-', and also a lone "-", which has no special meaning
      // here.
      error = "unexpected argument \"" + arg + "\"";
      return false;
    }

    // Keeps the form the user typed for the messages, so that a refused -o is not reported as
    // --output.
    const std::string spelled = shortOutput ? std::string("-o") : Dashed(name);
    const std::size_t index = Index(name);
    if (index == kOptionCount) {
      error = "unknown option \"" + spelled + "\"";
      return false;
    }
    const OptionSpec& known = kOptions[index];
    if ((known.contexts & context) == 0) {
      error = NotTakenHere(known, spelled, context);
      return false;
    }
    // Handled before the duplicate test, since --new may be repeated. The context test above lets
    // it through only for the desktop, so the other two parsers can rely on exactly one group.
    if (known.name == "new") {
      if (inlineValue) {
        error = "--new takes no value";
        return false;
      }
      groups.emplace_back();
      continue;
    }
    // Fetched anew for each argument: emplace_back above may move the groups in memory, and a
    // reference kept from an earlier round would then dangle.
    Group& group = groups.back();
    // Duplicates are counted within one group, so "--pid 1 --new --pid 2" passes this test while
    // "--pid 1 --pid 2" does not.
    if (group.seen[index]) {
      error = Dashed(known.name) + " given more than once" + (context == kDesktop ? " for one document" : "");
      return false;
    }
    group.seen[index] = true;
    if (known.takesValue) {
      if (inlineValue) {
        group.values[index] = *inlineValue;
      } else if (i + 1 < args.size()) {
        // Uses up the next argument whatever it looks like: "--file --pid" makes "--pid" the file
        // name. This is what lets negative numbers such as "--multiplier -4" through.
        group.values[index] = args[++i];
      } else {
        error = Dashed(known.name) + " needs a value";
        return false;
      }
    } else if (inlineValue) {
      error = Dashed(known.name) + " takes no value";
      return false;
    }
  }
  return true;
}

// Whole-text decimal number of type T; one optional sign ('-' only for signed T), no blanks.
template <typename T>
std::optional<T> ParseDecimal(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // std::from_chars accepts no '+', so it is removed by hand. The test after it stops "+-5" from
  // being read as -5; "++5" fails later in from_chars.
  if (text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  // Covers a lone "+", now empty, and a minus sign for unsigned types, so "-1" is never taken as a
  // process id.
  if (text.empty() || (text.front() == '-' && !std::numeric_limits<T>::is_signed)) return std::nullopt;
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  // Out-of-range numbers set ec, and trailing characters leave end short of the text: for
  // uint32_t, "4294967296" fails by the first test and "12a" by the second.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The quoted names of a vocabulary, codes 0 to count - 1, separated by ", ".
std::string NameList(int32_t count, std::u16string_view (*name)(int32_t)) {
  // Built from the vocabulary itself, so the choices listed in an error message follow the names
  // that the model defines.
  std::string list;
  for (int32_t code = 0; code < count; ++code) {
    if (code > 0) list += ", ";
    list += '"' + model::Utf16ToUtf8(name(code)) + '"';
  }
  return list;
}

// Converts to UTF-16 and back and compares. Malformed bytes come back as something else, so the
// result differs from the input.
bool IsUtf8(std::string_view text) {
  return model::Utf16ToUtf8(model::Utf8ToUtf16(text)) == text;
}

// The document of one group: source, address, interpretation and, in the desktop's contexts,
// --auto and --zoom. Returns false with the reason in error.
bool BuildDocument(const Group& g, DocumentOptions& o, std::string& error) {
  // Stores the message and returns false, so that a check can end with a single "return
  // fail(...)". The document may be partly filled by then; callers must not use it after a
  // failure.
  const auto fail = [&error](std::string message) {
    error = std::move(message);
    return false;
  };
  // Text fields are fixed-size in the settings records; refuse rather than cut a longer text,
  // which would silently read something else than asked for. Text that is not UTF-8 would turn
  // into replacement characters, a different name or path: refused as well, like a zero character
  // (which no command line can hold, but a caller's argument list can).
  std::string fieldError;
  // Converts a value and remembers only the first problem in fieldError, returning the text in
  // either case so that the assignments below stay simple. The length is counted in UTF-16 units
  // after conversion, not in bytes. An option that was not given yields empty text and passes.
  const auto field = [&](std::string_view n, std::size_t capacity = model::ExpressionText::kCapacity) {
    const std::string& value = g.Value(n);
    std::u16string text = model::Utf8ToUtf16(value);
    if (fieldError.empty() && !IsUtf8(value))
      fieldError = "the value of " + Dashed(n) + " is not UTF-8 text";
    else if (fieldError.empty() && value.find('\0') != std::string::npos)
      fieldError = "the value of " + Dashed(n) + " holds a zero character, which no field can hold";
    else if (fieldError.empty() && text.size() > capacity)
      fieldError = Dashed(n) + " is longer than " + std::to_string(capacity) + " characters";
    return text;
  };

  // Source.
  const int sources = int(g.Given("process")) + int(g.Given("pid")) + int(g.Given("file"));
  if (sources == 0) return fail("no source given: use --process NAME, --pid ID or --file PATH");
  if (sources > 1) return fail("give only one of --process, --pid and --file");
  if (g.Given("process")) {
    o.source = SourceKind::ProcessName;
    o.processName = field("process");
  } else if (g.Given("pid")) {
    o.source = SourceKind::ProcessId;
    // Stored as 32 bits without sign: 0 to 4294967295 pass here, and whether such a process exists
    // is not asked.
    const auto id = ParseDecimal<uint32_t>(g.Value("pid"));
    if (!id) return fail("--pid needs a decimal process id, not \"" + g.Value("pid") + "\"");
    o.processId = *id;
  } else {
    o.source = SourceKind::File;
    o.filePath = field("file", model::PathText::kCapacity);
  }

  // Address.
  o.base = field("base");
  o.offset = field("offset");
  // Without the option, o.multiplier keeps the default of DocumentOptions. Zero and negative
  // factors are accepted.
  if (g.Given("multiplier")) {
    const auto m = ParseDecimal<int32_t>(g.Value("multiplier"));
    if (!m)
      return fail("--multiplier needs a whole decimal number (32-bit), not \"" + g.Value("multiplier") +
                  "\"");
    o.multiplier = *m;
  }

  // Interpretation.
  const int kinds = int(g.Given("1d")) + int(g.Given("2d")) + int(g.Given("text"));
  if (kinds == 0) return fail("no interpretation given: use --1d TYPE, --2d FORMAT or --text");
  if (kinds > 1) return fail("give only one of --1d, --2d and --text");
  o.interpretation = g.Given("1d")   ? Interpretation::OneD
                     : g.Given("2d") ? Interpretation::TwoD
                                     : Interpretation::Text;
  // Runs once the interpretation is settled, so a stray option is refused rather than ignored:
  // "--text --bytes 64 --count 4" fails with "--count is used only with --1d".
  for (std::size_t k = 0; k < kOptionCount; ++k) {
    const auto owner = kOptions[k].owner;
    if (g.seen[k] && owner != Interpretation::None && owner != o.interpretation)
      return fail(Dashed(kOptions[k].name) + " is used only with " +
                  std::string(InterpretationOption(owner)));
  }

  switch (o.interpretation) {
    case Interpretation::OneD:
      // A negative code means that the name is not in the vocabulary, and the message then lists
      // the names that are. Colour formats work the same way.
      o.elementType = model::ElementTypeFromName(model::Utf8ToUtf16(g.Value("1d")));
      if (o.elementType < 0)
        return fail("unknown element type \"" + g.Value("1d") + "\"; use one of " +
                    NameList(model::kElementTypeCount, model::ElementTypeName));
      if (!g.Given("count")) return fail("--1d needs --count EXPR");
      o.count = field("count");
      // One bound is enough to turn the automatic range off. With "--view-min 0" alone, viewAuto
      // is false and viewMax stays empty text.
      o.viewAuto = !g.Given("view-min") && !g.Given("view-max");
      o.viewMin = field("view-min");
      o.viewMax = field("view-max");
      break;
    case Interpretation::TwoD:
      o.colorFormat = model::ColorFormatFromName(model::Utf8ToUtf16(g.Value("2d")));
      if (o.colorFormat < 0)
        return fail("unknown colour format \"" + g.Value("2d") + "\"; use one of " +
                    NameList(model::kColorFormatCount, model::ColorFormatName));
      if (!g.Given("width") || !g.Given("height")) return fail("--2d needs --width EXPR and --height EXPR");
      o.width = field("width");
      o.height = field("height");
      // The flag records that the option was given, which the text alone cannot show, because an
      // option left out and one with an empty value both give empty text.
      o.pixelStrideEnabled = g.Given("pixel-stride");
      o.pixelStride = field("pixel-stride");
      o.lineStrideEnabled = g.Given("line-stride");
      o.lineStride = field("line-stride");
      o.minimum = field("minimum");
      o.maximum = field("maximum");
      // Stored as a code, 0 for first and 1 for last. When the option is missing the default of
      // DocumentOptions stays.
      if (g.Given("addressed-line")) {
        const std::string& line = g.Value("addressed-line");
        if (line == "first") {
          o.addressedLine = 0;
        } else if (line == "last") {
          o.addressedLine = 1;
        } else {
          return fail("--addressed-line is \"first\" or \"last\", not \"" + line + "\"");
        }
      }
      break;
    case Interpretation::Text:
      if (!g.Given("bytes")) return fail("--text needs --bytes EXPR");
      o.byteCount = field("bytes");
      break;
    case Interpretation::None:
      break;
  }
  // The one place where problems noted by field are reported. It must come after the last use of
  // field, and structural errors, such as a missing --count, are therefore reported ahead of an
  // overlong text.
  if (!fieldError.empty()) return fail(fieldError);

  // Scan refuses --auto and --zoom for quorvel-snap, so there autoRead becomes false and zoom
  // keeps its default.
  o.autoRead = g.Given("auto");
  if (g.Given("zoom")) {
    const std::string& text = g.Value("zoom");
    double zoom = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), zoom);
    // from_chars also reads "nan" and "inf". A NaN makes both range comparisons false and would
    // slip through them, hence the isfinite test. Fractions such as "2.5" are allowed; a leading
    // '+' or trailing text is not.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(zoom) ||
        zoom < kMinZoom || zoom > kMaxZoom)
      return fail("--zoom needs a number from 1 to 128, not \"" + text + "\"");
    o.zoom = zoom;
  }
  return true;
}

// The output options of quorvel-snap, in their form; what suits which interpretation is checked
// with the document (CheckSnapDocument).
bool BuildOutputs(const Group& g, SnapOptions& o, std::string& error) {
  // An empty path in SnapOptions stands for "not asked for", as the dibPath test in
  // CheckSnapDocument shows. An option given with an empty name would thus be dropped silently if
  // it were not refused here.
  for (std::string_view n : {"output", "dib", "raw"}) {
    if (g.Given(n) && g.Value(n).empty()) {
      error = Dashed(n) + " needs a file name";
      return false;
    }
  }
  o.pngPath = g.Value("output");
  o.dibPath = g.Value("dib");
  o.rawPath = g.Value("raw");
  o.hex = g.Given("hex");
  o.sizeGiven = g.Given("size");
  if (o.sizeGiven) {
    const std::string& size = g.Value("size");
    // Splits at the first lowercase 'x': "800x600" gives 800 and 600, while "800x600x2" leaves
    // "600x2" as the height, which ParseDecimal refuses.
    const auto x = size.find('x');
    const auto w =
        x == std::string::npos ? std::nullopt : ParseDecimal<int32_t>(std::string_view(size).substr(0, x));
    const auto h =
        x == std::string::npos ? std::nullopt : ParseDecimal<int32_t>(std::string_view(size).substr(x + 1));
    // The order matters: once w and h are known to hold numbers, an 'x' was found with text on
    // both sides, so size[0] and size[x + 1] can be read. The '+' tests are needed because
    // ParseDecimal would accept "+800".
    if (!w || !h || size[0] == '+' || size[x + 1] == '+' || *w < 1 || *h < 1 || *w > kMaxPictureSide ||
        *h > kMaxPictureSide) {
      error = "--size needs WIDTHxHEIGHT with each side from 1 to " + std::to_string(kMaxPictureSide) +
              ", not \"" + size + "\"";
      return false;
    }
    o.pictureWidth = *w;
    o.pictureHeight = *h;
  }
  return true;
}

// Options cannot be deduced from the message, so callers name it. Starting from a fresh Parsed
// means that nothing half-filled by BuildDocument reaches the caller.
template <typename Options>
Parsed<Options> Fail(const std::string& message) {
  Parsed<Options> result;
  result.error = message;
  return result;
}

}  // namespace

// Returns an empty string when the document and the outputs suit each other, otherwise the reason.
// It looks only at the finished options, not at the arguments, so it works equally for a document
// that came from somewhere else.
std::string CheckSnapDocument(const SnapOptions& o) {
  if (o.source == SourceKind::ProcessName && o.processName.empty())
    return "--process needs a non-empty executable name";
  if (o.source == SourceKind::File && o.filePath.empty()) return "--file needs a path";
  if (!o.dibPath.empty() && o.interpretation != Interpretation::TwoD)
    return "--dib writes 2D images only (use --2d)";
  if (o.sizeGiven && o.interpretation == Interpretation::TwoD)
    return "--size applies to --1d and --text pictures; a 2D image has the size of its data";
  return {};
}

// The modes are tried in order: help or version, the process list, a document from a session file,
// and last a document spelled out in options. Each of the first three returns by itself, so the
// code below may assume that its option is absent.
SnapParse ParseSnapArguments(const std::vector<std::string>& args) {
  std::vector<Group> groups;
  std::string error;
  if (!Scan(args, kSnap, groups, error)) return Fail<SnapOptions>(error);
  const Group& g = groups.front();

  SnapParse result;
  SnapOptions& o = result.options;
  // Wins over the other options, which may then be incomplete: "--help --pid x" still shows the
  // help. With both given, help is chosen.
  if (g.Given("help") || g.Given("version")) {
    o.action = g.Given("help") ? Action::Help : Action::Version;
    result.ok = true;
    return result;
  }
  if (g.Given("list-processes")) {
    for (std::size_t k = 0; k < kOptionCount; ++k)
      if (g.seen[k] && kOptions[k].name != "list-processes")
        return Fail<SnapOptions>("--list-processes takes no other options (got " + Dashed(kOptions[k].name) +
                                 ")");
    o.action = Action::ListProcesses;
    result.ok = true;
    return result;
  }

  if (g.Given("session")) {
    // Output options may accompany --session, but the source, address and interpretation must come
    // from the file alone, so mixing them is refused instead of letting one side override the
    // other.
    const std::string other = g.FirstDocumentOption();
    if (!other.empty())
      return Fail<SnapOptions>(
          "--session takes the document from the file; give no document options with it (got " + other + ")");
    if (g.Value("session").empty()) return Fail<SnapOptions>("--session needs a file name");
    if (!g.Given("document")) return Fail<SnapOptions>("--session FILE needs --document N (the first is 1)");
    const auto n = ParseDecimal<int32_t>(g.Value("document"));
    if (!n || *n < 1)
      return Fail<SnapOptions>("--document needs a document number from 1, not \"" + g.Value("document") +
                               "\"");
    o.sessionPath = g.Value("session");
    o.sessionDocument = *n;
    // Only the form of the outputs can be checked here. The interpretation is not known until the
    // session file is read, so CheckSnapDocument is not called on this path.
    if (!BuildOutputs(g, o, error)) return Fail<SnapOptions>(error);
    result.ok = true;
    return result;
  }
  if (g.Given("document")) return Fail<SnapOptions>("--document is used only with --session FILE");

  // The panel's field (and a session line made from it) reads what it can of any text; typed on
  // quorvel-snap's command line, a base that is not wholly a hexadecimal number is a typing
  // error, not an address.
  if (g.Given("base") && !IsHexAddress(g.Value("base")))
    return Fail<SnapOptions>(
        "--base needs a hexadecimal address of 1 to 16 digits (\"0x\" in front allowed), not \"" +
        g.Value("base") + "\"");
  // The same object is filled twice: BuildDocument sees its DocumentOptions part, BuildOutputs the
  // rest. CheckSnapDocument needs both and must come after them.
  if (!BuildDocument(g, o, error) || !BuildOutputs(g, o, error)) return Fail<SnapOptions>(error);
  if (std::string check = CheckSnapDocument(o); !check.empty()) return Fail<SnapOptions>(check);
  result.ok = true;
  return result;
}

// Yields one item per group, in the order given, and fails as a whole on the first bad group, so a
// caller never gets only some of the documents.
DesktopParse ParseDesktopArguments(const std::vector<std::string>& args) {
  std::vector<Group> groups;
  std::string error;
  if (!Scan(args, kDesktop, groups, error)) return Fail<DesktopOptions>(error);

  DesktopParse result;
  DesktopOptions& o = result.options;
  // Searches all groups before any is built, so --help works after any --new and beside incomplete
  // documents.
  for (const Group& g : groups) {
    if (g.Given("help") || g.Given("version")) {
      o.action = g.Given("help") ? Action::Help : Action::Version;
      result.ok = true;
      return result;
    }
  }
  // Scan returns one empty group for an empty list, which the loop below would refuse. Starting
  // without arguments is valid and gives no items.
  if (args.empty()) {
    result.ok = true;
    return result;
  }

  const bool several = groups.size() > 1;
  for (std::size_t k = 0; k < groups.size(); ++k) {
    const Group& g = groups[k];
    // Counts groups from 1, a --session group counting as one however many documents its file
    // holds. With a single group the prefix is left out.
    const std::string which = several ? "document " + std::to_string(k + 1) + ": " : "";
    // An empty first group means that --new came first; an empty later one means that two --new
    // stand together or that one ends the line.
    if (g.Empty())
      return Fail<DesktopOptions>(k == 0
                                      ? "--new comes between two documents' options; nothing comes before it"
                                      : "nothing follows --new: give the next document's options after it");
    DesktopItem item;
    if (g.Given("session")) {
      for (std::size_t j = 0; j < kOptionCount; ++j)
        if (g.seen[j] && kOptions[j].name != "session")
          return Fail<DesktopOptions>(which +
                                      "--session FILE opens the documents of the file and takes no other "
                                      "options (got " +
                                      Dashed(kOptions[j].name) + "); put --new between them");
      if (g.Value("session").empty()) return Fail<DesktopOptions>("--session needs a file name");
      // Never empty at this point, so a non-empty sessionPath marks an item that names a file, and
      // its document member is left at the defaults.
      item.sessionPath = g.Value("session");
    } else if (!BuildDocument(g, item.document, error)) {
      return Fail<DesktopOptions>(which + error);
    }
    o.items.push_back(std::move(item));
  }
  result.ok = true;
  return result;
}

// Parses one session line that is already split into arguments. Scan refuses --new in this
// context, so front() is the whole line; an empty list fails in BuildDocument for want of a
// source. The base is not tested with IsHexAddress as it is for quorvel-snap.
DocumentParse ParseSessionArguments(const std::vector<std::string>& args) {
  std::vector<Group> groups;
  std::string error;
  DocumentParse result;
  if (!Scan(args, kSession, groups, error) || !BuildDocument(groups.front(), result.options, error))
    return Fail<DocumentOptions>(error);
  result.ok = true;
  return result;
}

std::string_view SnapUsageLine() {
  return "Usage: quorvel-snap (--process NAME | --pid ID | --file PATH) [--base HEX] [--offset EXPR] "
         "[--multiplier N] (--1d TYPE --count EXPR | --2d FORMAT --width EXPR --height EXPR | --text --bytes "
         "EXPR) "
         "[-o FILE.png] [--size WxH] [--dib FILE] [--raw FILE] [--hex]";
}

// Adjacent literals are joined by the compiler, so the #ifdef changes only the closing note on
// access rights. The limits and defaults quoted in the text are plain words and have to be kept in
// step with the code by hand.
std::string_view SnapHelpText() {
  return R"(Usage: quorvel-snap SOURCE [ADDRESS] INTERPRETATION [OUTPUT...]
       quorvel-snap --session FILE --document N [OUTPUT...]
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
Session:
  --session FILE --document N
                        the source, address and interpretation of document N (from 1) of a
                        session file saved by quorvel (File > Save Session...)
Output (any of; none prints a one-line summary):
  -o, --output FILE.png 2D: the decoded image; 1D, TEXT: the picture of a client area of --size
  --size WxH            client size of 1D and TEXT pictures (default 800x600)
  --dib FILE            2D: the clipboard block (40-byte header, bottom-up 32-bit rows)
  --raw FILE            the bytes read
  --hex                 the bytes read to standard output, 16 a line
Exit status: 0 done, 1 nothing to show (the reason is printed), 2 bad command line.
)"
#ifdef _WIN32
         R"(Reading another process needs the same user, or an administrator for processes of other
users and services.
)";
#else
         R"(Reading another process needs the same user and /proc/sys/kernel/yama/ptrace_scope 0,
or the CAP_SYS_PTRACE capability, or root.
)";
#endif
}

std::string_view DesktopUsageLine() {
  return "Usage: quorvel [DOCUMENT [--new DOCUMENT]...], DOCUMENT: SOURCE [ADDRESS] INTERPRETATION [--auto] "
         "[--zoom N] | --session FILE";
}

// Repeats the document options of quorvel-snap in short form, so a change to one of them has to be
// made in both help texts and in the usage lines.
std::string_view DesktopHelpText() {
  return R"(Usage: quorvel [DOCUMENT [--new DOCUMENT]...]
       quorvel --help | --version
Shows raw data of another process's memory or of a file while it changes. Without arguments
it starts with no document open; each DOCUMENT opens one, read once with its settings.

DOCUMENT: the options of quorvel-snap that name a source, an address and an interpretation,
  (--process NAME | --pid ID | --file PATH) [--base HEX] [--offset EXPR] [--multiplier N]
  (--1d TYPE --count EXPR [--view-min EXPR] [--view-max EXPR]
   | --2d FORMAT --width EXPR --height EXPR [--pixel-stride EXPR] [--line-stride EXPR]
     [--minimum EXPR] [--maximum EXPR] [--addressed-line first|last]
   | --text --bytes EXPR)
  and for the desktop:
  --auto                tick "auto": read again once a second
  --zoom N              the view's zoom, 1 to 128
or
  --session FILE        every document of a session file (File > Save Session...)
  --new                 starts the next document's options
Exit status: 0 after a normal close, 2 for a bad command line or without a display.
)";
}

}  // namespace cli
