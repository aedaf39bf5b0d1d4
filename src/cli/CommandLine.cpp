/*
 * Turns the argument lists of quorvel-snap, quorvel and a session line into option records or one
 * error message, and puts together both programs' usage and help texts. Each Parse function first
 * has Scan sort the arguments into Groups, refusing unknown, misplaced and repeated names; the
 * Build functions then look the values up by name and check them. A Group is indexed by position
 * in the table that Options() builds once, so table and groups must agree in order. The source and
 * interpretation rows feed the option table, the messages and the help alike.
 */
#include "cli/CommandLine.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

#include "cli/AutoIntervals.h"
#include "cli/KindOptions.h"
#include "cli/ParseDecimal.h"

namespace cli {
namespace {

// Where an option may be given.
enum Context : unsigned { kSnap = 1, kDesktop = 2, kSession = 4, kDocument = kSnap | kDesktop | kSession };

// How one option is written and where it may stand. With takesValue a value must follow, after "="
// or as the next argument; inlineValue and optionalValue are looked at only when takesValue is
// false, and with none of the three set a value is refused.
struct OptionSpec {
  std::string_view name;  // long name without "--"
  bool takesValue;
  // Bits of Context. Scan tests them against the single bit of the command line it reads.
  unsigned contexts;
  // This pointer and data are compared by address in BuildDocument, so SourceRows() and DataRows()
  // must hand out the same row objects on each call.
  const SourceRow* source = nullptr;  // the source kind it belongs to, if any
  const DataRow* data = nullptr;      // the interpretation it belongs to, if any
  bool selects = false;               // it chooses that kind
  bool inlineValue = false;           // takes an optional value, only as --name=VALUE
  bool optionalValue = false;         // its value may be left out (KindOption::optionalValue)
};

constexpr std::array kAddressOptions = {
    OptionSpec{"base", true, kDocument},
    OptionSpec{"offset", true, kDocument},
    OptionSpec{"multiplier", true, kDocument},
    // A variable whose type fills the fields not given (FillFromVariable); a session line holds
    // the filled fields instead.
    OptionSpec{"var", true, kSnap | kDesktop},
};

// These rows leave source and data null, so the checks in BuildDocument that tie an option to a
// kind pass them over. For "auto" the last true is inlineValue: a value is taken from --auto=0.5,
// but not from --auto 0.5.
constexpr std::array kProgramOptions = {
    OptionSpec{"auto", false, kDesktop | kSession, nullptr, nullptr, false, true},
    OptionSpec{"zoom", true, kDesktop | kSession},
    OptionSpec{"new", false, kDesktop},
    OptionSpec{"session", true, kDesktop | kSnap},
    OptionSpec{"document", true, kSnap},
    OptionSpec{"output", true, kSnap},
    OptionSpec{"size", true, kSnap},
    OptionSpec{"dib", true, kSnap},
    OptionSpec{"raw", true, kSnap},
    OptionSpec{"hex", false, kSnap},
    OptionSpec{"changes-from", true, kSnap},
    OptionSpec{"changes-after", true, kSnap},
    OptionSpec{"list-processes", false, kSnap},
    OptionSpec{"help", false, kSnap | kDesktop},
    OptionSpec{"version", false, kSnap | kDesktop},
};

// The value text shown in the help doubles as the syntax: an option whose row gives one needs a
// value, an option without it is a plain switch.
OptionSpec KindSpec(const KindOption& option, const SourceRow& row) {
  return {option.name, !option.value.empty(), kDocument, &row, nullptr, option.selects};
}
// An optional value must turn takesValue off, because Scan tries that branch first and would
// demand a value.
OptionSpec KindSpec(const KindOption& option, const DataRow& row) {
  return {option.name,
          !option.value.empty() && !option.optionalValue,
          kDocument,
          nullptr,
          &row,
          option.selects,
          false,
          option.optionalValue};
}

// Whether an argument after an option with an optional value is that value: anything but
// another option ("-5" and "-.5" are numbers).
bool IsOptionalValue(const std::string& arg) {
  // An empty argument counts as a value. A lone "-" does not, nor does "-o", which is left for
  // Scan to read as an option of its own.
  if (arg.empty() || arg[0] != '-') return true;
  return arg.size() > 1 && ((arg[1] >= '0' && arg[1] <= '9') || arg[1] == '.');
}

// Every option, in the order usage texts and messages list them: the sources' options, the
// address, the interpretations' options, then those of the programs.
const std::vector<OptionSpec>& Options() {
  // Built on the first call and never changed afterwards: Group sizes its vectors by this table
  // and keeps its entries by position in it.
  static const std::vector<OptionSpec> table = [] {
    std::vector<OptionSpec> all;
    for (const SourceRow& row : SourceRows())
      for (const KindOption& option : row.options) all.push_back(KindSpec(option, row));
    all.insert(all.end(), kAddressOptions.begin(), kAddressOptions.end());
    for (const DataRow& row : DataRows())
      for (const KindOption& option : row.options) all.push_back(KindSpec(option, row));
    all.insert(all.end(), kProgramOptions.begin(), kProgramOptions.end());
    return all;
  }();
  return table;
}

// The index of an option in Options(); Options().size() when there is none of that name.
std::size_t Index(std::string_view name) {
  // The first match wins, so two kinds must not share an option name: the second entry would never
  // be found.
  const std::vector<OptionSpec>& options = Options();
  for (std::size_t i = 0; i < options.size(); ++i)
    if (options[i].name == name) return i;
  return options.size();
}

// 1 to 16 hexadecimal digits, optionally after "0x" or "0X"; nothing else: no sign, no spaces.
bool IsHexAddress(std::string_view text) {
  // The prefix is dropped only when something follows it. "0x1F" leaves "1F", while "0x" alone
  // stays whole and fails on its "x". Sixteen digits are the most that 64 bits hold.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
  if (text.empty() || text.size() > 16) return false;
  for (const char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

std::string Dashed(std::string_view name) {
  return "--" + std::string(name);
}

// The options that choose one of the kinds of rows, as "--name" or with their value
// ("--name VALUE"), joined by ", " and the last by last ("or", "and", "|").
template <typename Rows>
std::string Choices(const Rows& rows, bool withValue, std::string_view separator, std::string_view last) {
  std::vector<std::string> names;
  for (const auto& row : rows)
    for (const KindOption& option : row.options)
      if (option.selects)
        names.push_back(Dashed(option.name) +
                        (withValue && !option.value.empty() ? " " + std::string(option.value) : ""));
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The last separator goes before the final name only: with ", " and " or ", three names read
    // "A, B or C" and two read "A or B".
    if (i > 0) text += i + 1 == names.size() ? std::string(last) : std::string(separator);
    text += names[i];
  }
  return text;
}

// Views a single row as a list of one, so that Choices can serve it too. A row may have several
// selecting options, hence " or " between them.
template <typename Row>
std::string ChoicesOf(const Row& row) {
  return Choices(std::span<const Row>(&row, 1), false, " or ", " or ");
}

// The options of one document (or of the whole command line where there is only one).
struct Group {
  // Both vectors run parallel to Options(). seen is needed beside values because an option given
  // without a value, or with an empty one, leaves an empty string, just like one not given.
  std::vector<bool> seen = std::vector<bool>(Options().size());
  std::vector<std::string> values = std::vector<std::string>(Options().size());

  // The name must be in the table. For an unknown one Index returns the table's size, which is one
  // past the end of seen and values.
  bool Given(std::string_view name) const { return seen[Index(name)]; }
  const std::string& Value(std::string_view name) const { return values[Index(name)]; }
  bool Empty() const {
    for (bool s : seen)
      if (s) return false;
    return true;
  }
  // The first document option given, if any ("--pid", ...).
  std::string FirstDocumentOption() const {
    // Equality, not a bit test: only options allowed in all three contexts count, so --output or
    // --session is not reported as a document option.
    for (std::size_t k = 0; k < seen.size(); ++k)
      if (seen[k] && Options()[k].contexts == kDocument) return Dashed(Options()[k].name);
    return {};
  }
};

// Why an option that the table knows is refused where it was given.
std::string NotTakenHere(const OptionSpec& option, const std::string& spelled, Context context) {
  // Scan calls this only when the option lacks the context's bit, which is why the messages can
  // name the other program outright: each entry without kDesktop belongs to quorvel-snap alone,
  // and those without kSnap are auto, zoom and new. The kDocument mask is not a context of its own
  // and gets the general text.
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
    case kDocument:
      break;
  }
  return spelled + " is not taken here";
}

// Splits the arguments into groups of options: one, or in the desktop's command line one per
// document with --new between them. Values are taken as they are.
bool Scan(const std::vector<std::string>& args, Context context, std::vector<Group>& groups,
          std::string& error) {
  // One group exists from the start, so groups.front() is valid even for an empty argument list.
  groups.assign(1, Group{});
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::string name;
    bool shortOutput = false;  // -o or -oFILE
    std::optional<std::string> inlineValue;
    if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
      std::string_view rest(arg);
      rest.remove_prefix(2);
      // Only the first "=" splits, so a value may hold more of them: --offset=a=b gives the name
      // "offset" and the value "a=b".
      const auto eq = rest.find('=');
      if (eq != std::string_view::npos) {
        inlineValue = std::string(rest.substr(eq + 1));
        rest = rest.substr(0, eq);
      }
      name = rest;
    } else if (arg.size() >= 2 && arg[0] == '-' && arg[1] == 'o') {
      // Whatever follows -o belongs to the file name, "=" included: "-output" means the file
      // "utput", and "-o=a.png" the file "=a.png".
      name = "output";
      shortOutput = true;
      if (arg.size() > 2) inlineValue = arg.substr(2);
    } else if (arg == "--") {
      // A bare "--" ends the options. As no program here takes positional arguments, whatever
      // comes after it is an error, and the message names the first such argument.
      if (i + 1 < args.size()) {
        error = "unexpected argument \"" + args[i + 1] + "\"";
        return false;
      }
      break;
    } else if (arg.size() > 1 && arg[0] == '-') {
      // No short option but -o exists. A lone "-" is too short for this branch and is refused
      // below as an unexpected argument.
      error = "unknown option \"" + arg + "\"";
      return false;
    } else {
      error = "unexpected argument \"" + arg + "\"";
      return false;
    }

    // Messages about an unknown or misplaced option repeat the short form if that was typed; the
    // later ones use the long name.
    const std::string spelled = shortOutput ? std::string("-o") : Dashed(name);
    const std::size_t index = Index(name);
    if (index == Options().size()) {
      error = "unknown option \"" + spelled + "\"";
      return false;
    }
    const OptionSpec& known = Options()[index];
    if ((known.contexts & context) == 0) {
      error = NotTakenHere(known, spelled, context);
      return false;
    }
    // Handled before the check for repeats, since --new may occur many times. It is not marked as
    // seen anywhere. One at the very start or end leaves an empty group, which
    // ParseDesktopArguments reports.
    if (known.name == "new") {
      if (inlineValue) {
        error = "--new takes no value";
        return false;
      }
      groups.emplace_back();
      continue;
    }
    Group& group = groups.back();
    // Repeats are counted per group, so on the desktop's command line the same option may come
    // again after --new.
    if (group.seen[index]) {
      error = Dashed(known.name) + " given more than once" + (context == kDesktop ? " for one document" : "");
      return false;
    }
    group.seen[index] = true;
    if (known.takesValue) {
      // An empty inline value, as in "--base=", is stored as it is; whether it will do is decided
      // by the code that reads the option.
      if (inlineValue) {
        group.values[index] = *inlineValue;
      } else if (i + 1 < args.size()) {
        // The next argument is taken whatever it looks like, so a file name or an offset may start
        // with "-". It also means that "--base --offset" makes "--offset" the value of --base.
        // Advancing i keeps the value from being read again as an option.
        group.values[index] = args[++i];
      } else {
        error = Dashed(known.name) + " needs a value";
        return false;
      }
    } else if (inlineValue && known.inlineValue) {
      // An empty text is refused here because BuildProgramOptions takes an empty value of --auto
      // to mean that none was given.
      if (inlineValue->empty()) {
        error = Dashed(known.name) + "= needs a value";
        return false;
      }
      group.values[index] = *inlineValue;
    } else if (known.optionalValue) {
      // Without "=", the next argument is taken only if it does not look like an option. If
      // nothing suits, the value stays empty, which the kind's row cannot tell from "--name=".
      if (inlineValue) {
        group.values[index] = *inlineValue;
      } else if (i + 1 < args.size() && IsOptionalValue(args[i + 1])) {
        group.values[index] = args[++i];
      }
    } else if (inlineValue) {
      error = Dashed(known.name) + " takes no value";
      return false;
    }
  }
  return true;
}

// A group's options as a kind's row reads them.
class GroupOptions final : public GivenOptions {
 public:
  explicit GroupOptions(const Group& group) : group_(group) {}
  bool Given(std::string_view name) const override { return group_.Given(name); }
  const std::string& Value(std::string_view name) const override { return group_.Value(name); }

 private:
  // Only borrowed: the group must outlive this object. BuildDocument keeps one for the length of
  // its own call, on a group its caller holds.
  const Group& group_;
};

// How many of the options that choose a kind of these rows were given, and the row of the last.
template <typename Row>
int GivenKinds(const Group& g, std::span<const Row> rows, const Row*& chosen) {
  // Counts options, not rows, so two selecting options of the same row give 2 and are refused as
  // well. With a result of 0, chosen is left untouched; the callers set it to null beforehand.
  int given = 0;
  for (const Row& row : rows)
    for (const KindOption& option : row.options)
      if (option.selects && g.Given(option.name)) {
        ++given;
        chosen = &row;
      }
  return given;
}

// Declared ahead because both successful ways through BuildDocument end in it.
bool BuildProgramOptions(const Group& g, DocumentOptions& o, std::string& error);

// The document of one group: source, address, interpretation and, in the desktop's contexts,
// --auto and --zoom. Returns false with the reason in error.
bool BuildDocument(const Group& g, DocumentOptions& o, std::string& error) {
  const auto fail = [&error](std::string message) {
    error = std::move(message);
    return false;
  };
  // Text fields are fixed-size in the settings records; GivenOptions::Field refuses a longer
  // text, and text that is not UTF-8 (a different name or path), like a zero character (which
  // no command line can hold, but a caller's argument list can).
  GroupOptions given(g);

  // Source.
  const SourceRow* source = nullptr;
  // The source is settled first, as the later checks compare each option's row with it. Exactly
  // one selecting option must have been given.
  const int sources = GivenKinds(g, SourceRows(), source);
  if (sources == 0) return fail("no source given: use " + Choices(SourceRows(), true, ", ", " or "));
  if (sources > 1) return fail("give only one of " + Choices(SourceRows(), false, ", ", " and "));
  o.source = source->kind;
  if (!source->read(given, o, error)) return false;

  // Address.
  o.base = given.Field("base");
  o.offset = given.Field("offset");
  // Without the option, o.multiplier keeps the value DocumentOptions starts with.
  if (g.Given("multiplier")) {
    const auto m = ParseDecimal<int32_t>(g.Value("multiplier"));
    if (!m)
      return fail("--multiplier needs a whole decimal number (32-bit), not \"" + g.Value("multiplier") +
                  "\"");
    o.multiplier = *m;
  }

  // Interpretation.
  o.variable = given.Field("var");
  // An empty path has to stop here: the branch below asks only whether --var was given, and would
  // accept it as the choice of an interpretation.
  if (g.Given("var") && o.variable.empty()) return fail("--var needs the path of a variable");
  const DataRow* data = nullptr;
  const int kinds = GivenKinds(g, DataRows(), data);
  if (kinds == 0 && g.Given("var")) {
    // The variable's type chooses the interpretation; only the source and address options
    // may stand beside it.
    for (std::size_t k = 0; k < g.seen.size(); ++k) {
      const OptionSpec& option = Options()[k];
      // Both refusals name the options that would make this one valid. Program options such as
      // --zoom have neither row and pass.
      if (g.seen[k] && option.source != nullptr && option.source != source)
        return fail(Dashed(option.name) + " is used only with " + ChoicesOf(*option.source));
      // No interpretation was chosen by option, so one that belongs to an interpretation has
      // nothing to apply to, whichever row it comes from.
      if (g.seen[k] && option.data != nullptr)
        return fail(Dashed(option.name) + " is used only with " + ChoicesOf(*option.data));
    }
    if (!given.FieldError().empty()) return fail(given.FieldError());
    // o.interpretation is still unset on this way out, and code that uses the document has to test
    // for it, as CheckSnapDocument does.
    return BuildProgramOptions(g, o, error);
  }
  if (kinds == 0) return fail("no interpretation given: use " + Choices(DataRows(), true, ", ", " or "));
  if (kinds > 1) return fail("give only one of " + Choices(DataRows(), false, ", ", " and "));
  o.interpretation = data->kind;
  // The chosen row's reader looks only after its own kind, so options of other kinds must be
  // refused here or they would be dropped silently. The first misfit in the table's order is
  // reported, not the first typed.
  for (std::size_t k = 0; k < g.seen.size(); ++k) {
    const OptionSpec& option = Options()[k];
    if (!g.seen[k]) continue;
    if (option.source != nullptr && option.source != source)
      return fail(Dashed(option.name) + " is used only with " + ChoicesOf(*option.source));
    if (option.data != nullptr && option.data != data)
      return fail(Dashed(option.name) + " is used only with " + ChoicesOf(*option.data));
  }
  if (!data->read(given, o, error)) return false;
  // Field returns its text and keeps any complaint aside, so the base, offset and variable read
  // above are judged only here, after the row's reader has run as well.
  if (!given.FieldError().empty()) return fail(given.FieldError());
  return BuildProgramOptions(g, o, error);
}

// --auto and --zoom of a document.
bool BuildProgramOptions(const Group& g, DocumentOptions& o, std::string& error) {
  const auto fail = [&error](std::string message) {
    error = std::move(message);
    return false;
  };
  // On quorvel-snap's command line Scan has already refused --auto and --zoom, so there this only
  // sets autoRead to false.
  o.autoRead = g.Given("auto");
  // An empty value means plain --auto, which keeps the interval DocumentOptions starts with.
  if (o.autoRead && !g.Value("auto").empty()) {
    const std::optional<int32_t> interval = ParseAutoInterval(g.Value("auto"));
    if (!interval) return fail(AutoIntervalError(g.Value("auto")));
    o.autoIntervalMs = *interval;
  }
  if (g.Given("zoom")) {
    const std::string& text = g.Value("zoom");
    double zoom = 0;
    // The whole text must be used up, so "2x" is refused; from_chars also takes no leading "+" or
    // space. The finite test is needed for "nan", which would slip through both range comparisons.
    // The limits in the message are typed out and must follow kMinZoom and kMaxZoom.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), zoom);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(zoom) ||
        zoom < kMinZoom || zoom > kMaxZoom)
      return fail("--zoom needs a number from 1 to 128, not \"" + text + "\"");
    o.zoom = zoom;
  }
  return true;
}

// What a snapshot compares with: a previous --raw file, or a second read SECONDS after the first
// (more than 0, at most an hour).
bool BuildChanges(const Group& g, SnapOptions& o, std::string& error) {
  if (g.Given("changes-from") && g.Given("changes-after")) {
    error = "--changes-from and --changes-after cannot be used together: give one";
    return false;
  }
  if (g.Given("changes-from")) {
    o.changesFromPath = g.Value("changes-from");
    if (o.changesFromPath.empty()) {
      error = "--changes-from needs the name of a file written by --raw";
      return false;
    }
  }
  if (g.Given("changes-after")) {
    const std::string& text = g.Value("changes-after");
    char* end = nullptr;
    // A text that is empty or starts with a sign never reaches strtod, so end stays null, and the
    // test below takes that as a refusal.
    const double seconds =
        text.empty() || text[0] == '+' || text[0] == '-' ? 0.0 : std::strtod(text.c_str(), &end);
    // The range is written as a negated "inside" test so that NaN, for which every comparison is
    // false, is refused too. Trailing text such as the "s" of "5s" shows up as *end not being
    // zero.
    if (end == nullptr || *end != '\0' || !(seconds > 0.0 && seconds <= kMaxChangesAfter)) {
      error = "--changes-after needs a number of seconds above 0 and at most " +
              std::to_string(static_cast<int>(kMaxChangesAfter)) + ", not \"" + text + "\"";
      return false;
    }
    o.changesAfterSeconds = seconds;
  }
  return true;
}

// The output options of quorvel-snap, in their form; what suits which interpretation is checked
// with the document (CheckSnapDocument).
bool BuildOutputs(const Group& g, SnapOptions& o, std::string& error) {
  // Once given-but-empty names are refused, an empty path in SnapOptions can only mean that the
  // output was not asked for.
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
  if (!BuildChanges(g, o, error)) return false;
  // Kept apart from the two sides because CheckSnapDocument must tell a size that was typed from
  // the default one.
  o.sizeGiven = g.Given("size");
  if (o.sizeGiven) {
    const std::string& size = g.Value("size");
    const auto x = size.find('x');
    const auto w =
        x == std::string::npos ? std::nullopt : ParseDecimal<int32_t>(std::string_view(size).substr(0, x));
    const auto h =
        x == std::string::npos ? std::nullopt : ParseDecimal<int32_t>(std::string_view(size).substr(x + 1));
    // The order matters: without an "x" both numbers are missing, so the test stops before x + 1
    // is used as an index. "800x600" splits at index 3 into 800 and 600; "+800x600" and "800x+600"
    // are refused for the sign.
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

// Starts from a new result, so that the fields filled before the failure do not leave together
// with the message.
template <typename Options>
Parsed<Options> Fail(const std::string& message) {
  Parsed<Options> result;
  result.error = message;
  return result;
}

}  // namespace

// Checks that need the source, the interpretation and the outputs together; returns the first
// objection, or an empty text. ParseSnapArguments runs it for a document given by options. With
// --session the source and interpretation are not known at that point, so there it has to wait
// until the document has been filled in from the file.
std::string CheckSnapDocument(const SnapOptions& o) {
  if (o.source)
    if (std::string check = RowOf(*o.source).check(o); !check.empty()) return check;
  // False also while no interpretation is set, as with --var alone: --size is then accepted and
  // --dib refused.
  const bool pictureIsData = o.interpretation && RowOf(*o.interpretation).pictureIsData;
  if (!o.dibPath.empty() && !pictureIsData) return "--dib writes 2D images only (use --2d)";
  if (o.sizeGiven && pictureIsData)
    return "--size applies to --1d and --text pictures; a 2D image has the size of its data";
  return {};
}

// Handles the special actions first, each returning early, then --session, and last a document
// spelled out in options. Scan runs before all of them, so an unknown option is an error even
// beside --help.
SnapParse ParseSnapArguments(const std::vector<std::string>& args) {
  std::vector<Group> groups;
  std::string error;
  if (!Scan(args, kSnap, groups, error)) return Fail<SnapOptions>(error);
  const Group& g = groups.front();

  SnapParse result;
  SnapOptions& o = result.options;
  // Help wins over version, and the values of other options beside them are not looked at.
  if (g.Given("help") || g.Given("version")) {
    o.action = g.Given("help") ? Action::Help : Action::Version;
    result.ok = true;
    return result;
  }
  if (g.Given("list-processes")) {
    // Going through the table rather than the arguments, this names the first other option in the
    // table's order.
    for (std::size_t k = 0; k < g.seen.size(); ++k)
      if (g.seen[k] && Options()[k].name != "list-processes")
        return Fail<SnapOptions>("--list-processes takes no other options (got " + Dashed(Options()[k].name) +
                                 ")");
    o.action = Action::ListProcesses;
    result.ok = true;
    return result;
  }

  if (g.Given("session")) {
    const std::string other = g.FirstDocumentOption();
    if (!other.empty())
      return Fail<SnapOptions>(
          "--session takes the document from the file; give no document options with it (got " + other + ")");
    if (g.Value("session").empty()) return Fail<SnapOptions>("--session needs a file name");
    if (!g.Given("document")) return Fail<SnapOptions>("--session FILE needs --document N (the first is 1)");
    const auto n = ParseDecimal<int32_t>(g.Value("document"));
    // Documents are numbered from 1, so 0 and negative numbers are refused. Whether the file holds
    // that many cannot be told here, as it has not been opened.
    if (!n || *n < 1)
      return Fail<SnapOptions>("--document needs a document number from 1, not \"" + g.Value("document") +
                               "\"");
    o.sessionPath = g.Value("session");
    o.sessionDocument = *n;
    // The outputs are still read from the command line; only the document comes from the file.
    if (!BuildOutputs(g, o, error)) return Fail<SnapOptions>(error);
    result.ok = true;
    return result;
  }
  // Reached only without --session, where a document number would have no file to refer to.
  if (g.Given("document")) return Fail<SnapOptions>("--document is used only with --session FILE");

  // The panel's field (and a session line made from it) reads what it can of any text; typed on
  // quorvel-snap's command line, a base that is not wholly a hexadecimal number is a typing
  // error, not an address.
  if (g.Given("base") && !IsHexAddress(g.Value("base")))
    return Fail<SnapOptions>(
        "--base needs a hexadecimal address of 1 to 16 digits (\"0x\" in front allowed), not \"" +
        g.Value("base") + "\"");
  // The second call is skipped when the first fails, so error holds the reason of whichever
  // failed. CheckSnapDocument comes after both because it compares what they filled in.
  if (!BuildDocument(g, o, error) || !BuildOutputs(g, o, error)) return Fail<SnapOptions>(error);
  if (std::string check = CheckSnapDocument(o); !check.empty()) return Fail<SnapOptions>(check);
  result.ok = true;
  return result;
}

// Builds one item for each group that Scan separated at --new, in the order typed; an item is
// either a document or the path of a session file. The first bad group ends the parse, and no
// items are returned.
DesktopParse ParseDesktopArguments(const std::vector<std::string>& args) {
  std::vector<Group> groups;
  std::string error;
  if (!Scan(args, kDesktop, groups, error)) return Fail<DesktopOptions>(error);

  DesktopParse result;
  DesktopOptions& o = result.options;
  // Looked for in all groups before any is checked, so "--new --help" shows the help instead of
  // complaining about the empty first group.
  for (const Group& g : groups) {
    if (g.Given("help") || g.Given("version")) {
      o.action = g.Given("help") ? Action::Help : Action::Version;
      result.ok = true;
      return result;
    }
  }
  // No arguments is a valid start with nothing open. It must return here, since Scan's single
  // empty group would be refused in the loop below.
  if (args.empty()) {
    result.ok = true;
    return result;
  }

  const bool several = groups.size() > 1;
  for (std::size_t k = 0; k < groups.size(); ++k) {
    const Group& g = groups[k];
    // The number is shown only when there are several groups, counting from 1: the second group's
    // errors start with "document 2: ".
    const std::string which = several ? "document " + std::to_string(k + 1) + ": " : "";
    if (g.Empty())
      return Fail<DesktopOptions>(k == 0
                                      ? "--new comes between two documents' options; nothing comes before it"
                                      : "nothing follows --new: give the next document's options after it");
    DesktopItem item;
    if (g.Given("session")) {
      // A session file brings whole documents, so its group may hold nothing else. Other documents
      // can still be opened beside it from groups of their own.
      for (std::size_t j = 0; j < g.seen.size(); ++j)
        if (g.seen[j] && Options()[j].name != "session")
          return Fail<DesktopOptions>(which +
                                      "--session FILE opens the documents of the file and takes no other "
                                      "options (got " +
                                      Dashed(Options()[j].name) + "); put --new between them");
      if (g.Value("session").empty()) return Fail<DesktopOptions>("--session needs a file name");
      item.sessionPath = g.Value("session");
    } else if (!BuildDocument(g, item.document, error)) {
      return Fail<DesktopOptions>(which + error);
    }
    o.items.push_back(std::move(item));
  }
  result.ok = true;
  return result;
}

// The front group is the only one, because Scan refuses --new in a session line. The base is not
// put through IsHexAddress here, unlike on quorvel-snap's command line.
DocumentParse ParseSessionArguments(const std::vector<std::string>& args) {
  std::vector<Group> groups;
  std::string error;
  DocumentParse result;
  if (!Scan(args, kSession, groups, error) || !BuildDocument(groups.front(), result.options, error))
    return Fail<DocumentOptions>(error);
  result.ok = true;
  return result;
}

namespace {

// Help lines of one option or group: "  SYNOPSIS" (its further lines indented under it), then the
// explanation from column 24, on the same line when the synopsis leaves room.
std::string HelpEntry(std::string_view synopsis, std::string_view help) {
  constexpr std::size_t kColumn = 24;
  std::string text;
  std::string line = "  ";
  // Each synopsis line but the last is moved to text at once; the last stays in line, because the
  // explanation may have to go beside it. On that last turn end is npos, and substr cuts the
  // length to what is left.
  for (std::size_t start = 0;;) {
    const std::size_t end = synopsis.find('\n', start);
    line += synopsis.substr(start, end - start);
    if (end == std::string_view::npos) break;
    text += line + '\n';
    line = "       ";
    start = end + 1;
  }
  // Strictly shorter, so at least one space parts the two: 23 characters are padded by one, while
  // 24 send the explanation to a line of its own. Further lines of help are added unchanged and
  // must bring their own indentation.
  if (line.size() < kColumn)
    line.resize(kColumn, ' ');
  else
    line += '\n' + std::string(kColumn, ' ');
  return text + line + std::string(help) + '\n';
}

// The sources' help entries, one per option that names a source.
std::string SourceHelp() {
  std::string text;
  for (const SourceRow& row : SourceRows())
    for (const KindOption& option : row.options)
      if (option.selects)
        text += HelpEntry(Dashed(option.name) + " " + std::string(option.value), option.help);
  return text;
}

// One entry per interpretation rather than per option, since a row's synopsis covers its options
// together and may run over several lines.
std::string DataHelp() {
  std::string text;
  for (const DataRow& row : DataRows()) text += HelpEntry(row.synopsis, row.help);
  return text;
}

// The interpretations' synopses as one group of choices, "(A\n   | B\n   | C)", each further line
// of a synopsis indented under its first.
std::string DataSynopsis(std::string_view indent) {
  std::string text;
  bool first = true;
  for (const DataRow& row : DataRows()) {
    text += indent;
    text += first ? "(" : " | ";
    first = false;
    for (const char c : row.synopsis) {
      text += c;
      // Three more spaces match the width of " | ", which puts the continued line under the start
      // of the synopsis.
      if (c == '\n') (text += indent) += "   ";
    }
    text += '\n';
  }
  // Puts the closing bracket before the final newline, at the end of the last synopsis. This
  // relies on at least one row: with an empty text, size() - 1 would wrap around.
  text.insert(text.size() - 1, ")");
  return text;
}

// Uses each row's short usage instead of its synopsis, as the result has to fit into a single
// usage line: "(A | B | C)".
std::string DataUsage() {
  std::string text;
  for (const DataRow& row : DataRows()) text += (text.empty() ? "" : " | ") + std::string(row.usage);
  return "(" + text + ")";
}

std::string SourceUsage() {
  return "(" + Choices(SourceRows(), true, " | ", " | ") + ")";
}

}  // namespace

// The text is static because the caller gets only a view of it; a local string would be gone on
// return. The same holds for the help texts below.
std::string_view SnapUsageLine() {
  static const std::string text = "Usage: quorvel-snap " + SourceUsage() +
                                  " [--base HEX] [--offset EXPR] [--multiplier N] " + DataUsage() +
                                  " [-o FILE.png] [--size WxH] [--dib FILE] [--raw FILE] [--hex]"
                                  " [--changes-from FILE | --changes-after SECONDS]";
  return text;
}

std::string_view SnapHelpText() {
  // The parts on sources and interpretations come from their rows, so a new kind appears by
  // itself. The rest is typed out, including defaults such as 800x600, and has to be kept in step
  // by hand. The closing paragraph depends on the platform built for.
  static const std::string text =
      R"(Usage: quorvel-snap SOURCE [ADDRESS] INTERPRETATION [OUTPUT...]
       quorvel-snap --session FILE --document N [OUTPUT...]
       quorvel-snap --list-processes | --help | --version
Reads bytes once from another process's memory or from a file and renders them as the viewer does.

Source (one of):
)" + SourceHelp() +
      R"(Address:
  --base HEX            hexadecimal base address (default 0)
  --offset EXPR         offset expression (default 0)
  --multiplier N        integer factor of the offset (default 1)
Variable (fills from its type what is not given, as var(), len() and sizeof() expressions):
  --var PATH            an array of numbers: 1D of its element type and length; with --2d, a
                        struct with width/w/cols, height/h/rows, stride/pitch/step/bytes_per_line
                        and data/pixels/buffer; with --text, its size (C/C++ debug information)
Interpretation (one of):
)" + DataHelp() +
      R"(Session:
  --session FILE --document N
                        the source, address and interpretation of document N (from 1) of a
                        session file saved by quorvel (File > Save Session...)
Output (any of; none prints a one-line summary):
  -o, --output FILE.png 2D: the decoded image; 1D, TEXT: the picture of a client area of --size
  --size WxH            client size of 1D and TEXT pictures (default 800x600)
  --dib FILE            2D: the clipboard block (40-byte header, bottom-up 32-bit rows)
  --raw FILE            the bytes read
  --hex                 the bytes read to standard output, 16 a line
Changes (one of; the summary gives the changed elements and their box, -o draws them in the
highlight colour, --hex marks changed bytes with *):
  --changes-from FILE   compared with the bytes of an earlier --raw FILE
  --changes-after SECONDS
                        compared with a second read SECONDS after the first (the one shown)
Exit status: 0 done, 1 nothing to show (the reason is printed), 2 bad command line.
)"
#ifdef _WIN32
      R"(Reading another process needs the access rights to read its memory: the same user, or an
administrator for processes of other users and services; protected processes cannot be read.
)";
#else
      R"(Reading another process needs the same user and /proc/sys/kernel/yama/ptrace_scope 0,
or the CAP_SYS_PTRACE capability, or root.
)";
#endif
  return text;
}

std::string_view DesktopUsageLine() {
  // A view of a string literal, which lasts as long as the program, so no static string is needed.
  return "Usage: quorvel [DOCUMENT [--new DOCUMENT]...], DOCUMENT: SOURCE [ADDRESS] INTERPRETATION "
         "[--auto[=SECONDS]] [--zoom N] | --session FILE";
}

std::string_view DesktopHelpText() {
  // The seconds listed under --auto and the zoom range are typed out: a change to kAutoIntervals,
  // kDefaultAutoMs or the zoom limits has to be repeated here.
  static const std::string text = R"(Usage: quorvel [DOCUMENT [--new DOCUMENT]...]
       quorvel --help | --version
Shows raw data of another process's memory or of a file while it changes. Without arguments
it starts with no document open; each DOCUMENT opens one, read once with its settings.

DOCUMENT: the options of quorvel-snap that name a source, an address and an interpretation,
  )" + SourceUsage() + R"( [--base HEX] [--offset EXPR] [--multiplier N] [--var PATH]
)" + DataSynopsis("  ") + R"(  and for the desktop:
  --auto[=SECONDS]      tick "auto": read again every SECONDS (0.05, 0.1, 0.2, 0.5, 1, 2,
                        5 or 10; 1 without a value), or as fast as possible with max
  --zoom N              the view's zoom, 1 to 128
or
  --session FILE        every document of a session file (File > Save Session...)
  --new                 starts the next document's options
Exit status: 0 after a normal close, 2 for a bad command line or without a display.
)";
  return text;
}

}  // namespace cli
