#include "model/Expression.h"

#include <muParser.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <mutex>
#include <string>

#include "model/ExpressionSource.h"
#include "model/Settings.h"
#include "model/Utf.h"

namespace model {

namespace {

double LogicalAnd(double a, double b) {
  return (a != 0 && b != 0) ? 1 : 0;
}
double LogicalOr(double a, double b) {
  return (a != 0 || b != 0) ? 1 : 0;
}
double LogicalXor(double a, double b) {
  return ((a != 0) != (b != 0)) ? 1 : 0;
}
double IfThenElse(double c, double a, double b) {
  return c == 1 ? a : b;
}
double Log10(double x) {
  return std::log10(x);
}
double Floor(double x) {
  return std::floor(x);
}
double Ceil(double x) {
  return std::ceil(x);
}
double Round(double x) {
  return std::round(x);  // halves away from zero
}
double Trunc(double x) {
  return std::trunc(x);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The parser's recognition of a hexadecimal number at the start of text: "0x" or "0X" and
// digits, all of which it takes. Gives 1 and advances *pos when it took one, 0 when the text is
// no such number. The digits are read as an unsigned 64-bit integer before they become a
// double, so that every value up to 2^53 is exact; beyond 2^64 - 1 is an error, not a wrap.
int HexValue(const char* text, int* pos, double* value) {
  if (text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return 0;
  int n = 2;
  uint64_t v = 0;
  for (int d = HexDigit(text[n]); d >= 0; d = HexDigit(text[++n])) {
    if (v > (std::numeric_limits<uint64_t>::max() >> 4))
      throw mu::ParserError("hexadecimal number beyond 64 bits at position " + std::to_string(*pos));
    v = (v << 4) | static_cast<uint64_t>(d);
  }
  if (n == 2) throw mu::ParserError("hexadecimal number without digits at position " + std::to_string(*pos));
  *pos += n;
  *value = static_cast<double>(v);
  return 1;
}

// Counts the calls of the functions below, so that an evaluation can tell whether its value
// came from the source (and so must not be kept). Per thread, as the parser that calls them.
thread_local unsigned gSourceReads = 0;

// The functions that read from the view's own source (see ExpressionSource.h).
double Sym(const char* name) {
  ++gSourceReads;
  return expression_source::Symbol(name);
}
double Mod(const char* name) {
  ++gSourceReads;
  return expression_source::Module(name);
}
template <expression_source::VariableQuery kQuery>
double VariableOf(const char* path) {
  ++gSourceReads;
  return expression_source::Variable(kQuery, path);
}
template <expression_source::Peek kPeek>
double PeekAt(double address) {
  ++gSourceReads;
  return expression_source::Read(kPeek, address);
}

// Whether the text names one of the functions that read the source: a name is a run of the
// characters the parser takes in names. Conservative (a name inside a quoted string counts too).
bool NamesSourceFunction(std::u16string_view text) {
  static constexpr std::u16string_view kNames[] = {u"sym", u"mod", u"u8",  u"u16",   u"u32", u"u64",
                                                   u"s8",  u"s16", u"s32", u"s64",   u"f32", u"f64",
                                                   u"ptr", u"var", u"len", u"sizeof"};
  const auto isNameChar = [](char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
  };
  std::size_t i = 0;
  while (i < text.size()) {
    if (!isNameChar(text[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && isNameChar(text[end])) ++end;
    const std::u16string_view name = text.substr(i, end - i);
    if (std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames)) return true;
    i = end;
  }
  return false;
}

// The values of the last few texts without source functions, so that the same text evaluated
// again (the fields of a view, every auto read) neither parses nor allocates. The value of such a
// text depends on the text alone; a parse error keeps its 0 too. Fixed storage, replaced round
// robin; longer texts are not kept. One per thread, as the parser.
class ValueCache {
 public:
  static constexpr std::size_t kEntries = 16;
  static constexpr std::size_t kUnits = 96;

  const double* Find(std::u16string_view text) const {
    for (std::size_t i = 0; i < used_; ++i) {
      const Entry& e = entries_[i];
      if (e.size == text.size() && std::equal(text.begin(), text.end(), e.text.begin())) return &e.value;
    }
    return nullptr;
  }

  void Store(std::u16string_view text, double value) {
    if (text.size() > kUnits) return;
    Entry& e = entries_[next_];
    used_ = std::max(used_, next_ + 1);
    next_ = (next_ + 1) % kEntries;
    e.size = text.size();
    std::copy(text.begin(), text.end(), e.text.begin());
    e.value = value;
  }

 private:
  struct Entry {
    std::size_t size = 0;
    std::array<char16_t, kUnits> text{};
    double value = 0;
  };
  std::array<Entry, kEntries> entries_{};
  std::size_t used_ = 0;
  std::size_t next_ = 0;
};

ValueCache& ThreadValueCache() {
  thread_local ValueCache cache;
  return cache;
}

// The parser of every evaluation on this thread: one per thread that evaluates, made at its
// first evaluation (a parser holds the expression it was last given, so threads cannot share one). The
// installed muParser lacks some names that expressions use ("and", "or", "xor", "if") and makes "log" the
// natural logarithm; those are defined here so that the expression language stays the same, and so are
// hexadecimal numbers and floor, ceil, round and trunc. Everything else
// is muParser's own. sym, mod and the peeks are this program's; they are never folded into constants, since
// the memory they read changes between evaluations. The parser reads numbers through its own classic-locale
// stream, so the process locale does not change how "1.5" is read.
mu::Parser MakeParser() {
  {
    mu::Parser p;
    p.DefineOprt("and", LogicalAnd, mu::prLOGIC);
    p.DefineOprt("or", LogicalOr, mu::prLOGIC);
    p.DefineOprt("xor", LogicalXor, mu::prLOGIC);
    p.DefineFun("if", IfThenElse);
    p.DefineFun("log", Log10);
    p.DefineFun("floor", Floor);
    p.DefineFun("ceil", Ceil);
    p.DefineFun("round", Round);
    p.DefineFun("trunc", Trunc);
    p.AddValIdent(HexValue);  // tried before the parser's own numbers, which would take the "0"
    using expression_source::Peek;
    p.DefineFun("sym", Sym, false);
    p.DefineFun("mod", Mod, false);
    p.DefineFun("u8", PeekAt<Peek::U8>, false);
    p.DefineFun("u16", PeekAt<Peek::U16>, false);
    p.DefineFun("u32", PeekAt<Peek::U32>, false);
    p.DefineFun("u64", PeekAt<Peek::U64>, false);
    p.DefineFun("s8", PeekAt<Peek::S8>, false);
    p.DefineFun("s16", PeekAt<Peek::S16>, false);
    p.DefineFun("s32", PeekAt<Peek::S32>, false);
    p.DefineFun("s64", PeekAt<Peek::S64>, false);
    p.DefineFun("f32", PeekAt<Peek::F32>, false);
    p.DefineFun("f64", PeekAt<Peek::F64>, false);
    p.DefineFun("ptr", PeekAt<Peek::Ptr>, false);
    using expression_source::VariableQuery;
    p.DefineFun("var", VariableOf<VariableQuery::Address>, false);
    p.DefineFun("len", VariableOf<VariableQuery::Length>, false);
    p.DefineFun("sizeof", VariableOf<VariableQuery::Size>, false);
    // The separator lives in a locale that all of muParser's parsers share: set once, before
    // any parser of any thread reads a number through it.
    static std::once_flag separatorSet;
    std::call_once(separatorSet, [&p] { p.SetDecSep('.'); });
    return p;
  }
}

mu::Parser& ThreadParser() {
#ifdef _WIN32
  // mingw-w64 frees a thread's thread_local storage before it runs the destructors of the
  // objects in it, so a thread that ends would destroy its parser in freed memory: the parser
  // is made on the heap instead and kept to the end of the process (one per thread that
  // evaluated, a few kilobytes).
  thread_local mu::Parser* parser = nullptr;
  if (parser == nullptr) parser = new mu::Parser(MakeParser());
  return *parser;
#else
  thread_local mu::Parser parser = MakeParser();
  return parser;
#endif
}

// The character that stands for a non-ASCII one: the parser has no token that holds it, so the
// expression fails wherever it stands ('?' would be read as the conditional operator).
constexpr char kNotParsable = '@';

// UTF-16 to the narrow text the parser reads: ASCII stays, every other character (a surrogate
// pair counts as one) becomes kNotParsable, except inside a quoted string (the name of a symbol
// or module), where it becomes its UTF-8 bytes, as names are spelled in files. A string ends at
// a quote that no backslash precedes, as the parser reads it. Stops at a zero unit, as a
// zero-terminated field would.
std::string ToParserText(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (u == 0) break;
    if (u < 0x80) {
      if (u == u'"' && (!quoted || out.back() != '\\')) quoted = !quoted;
      out.push_back(static_cast<char>(u));
      continue;
    }
    std::size_t units = 1;
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
      units = 2;
    if (quoted)
      out += Utf16ToUtf8(text.substr(i, units));
    else
      out.push_back(kNotParsable);
    i += units - 1;
  }
  return out;
}

bool IsHexDigit(char16_t c, uint64_t& value) {
  if (c >= u'0' && c <= u'9')
    value = c - u'0';
  else if (c >= u'a' && c <= u'f')
    value = c - u'a' + 10;
  else if (c >= u'A' && c <= u'F')
    value = c - u'A' + 10;
  else
    return false;
  return true;
}

bool IsSpace(char16_t c) {
  return c == u' ' || (c >= u'\t' && c <= u'\r');
}

}  // namespace

double Evaluate(std::u16string_view text) {
  text = text.substr(0, text.find(u'\0'));  // the parser's text ends there too
  const bool keep = !NamesSourceFunction(text);
  ValueCache& cache = ThreadValueCache();
  if (keep) {
    if (const double* value = cache.Find(text)) return *value;
  }
  const unsigned sourceReads = gSourceReads;
  double value = 0;
  try {
    std::string expression = ToParserText(text);
    if (expression.empty()) expression.assign(1, '0');
    mu::Parser& parser = ThreadParser();
    parser.SetExpr(expression);
    value = parser.Eval();
  } catch (const mu::Parser::exception_type&) {
    value = 0;  // the text's own fault: the same every time
  } catch (...) {
    return 0;  // not enough memory, say: another evaluation may succeed
  }
  if (keep && gSourceReads == sourceReads) cache.Store(text, value);
  return value;
}

std::string ExpressionError(std::u16string_view text) {
  text = text.substr(0, text.find(u'\0'));
  try {
    // Outside every scope the names of the source give NaN and keep no failure.
    const NoExpressionSourceScope noSource;
    std::string expression = ToParserText(text);
    if (expression.empty()) expression.assign(1, '0');
    mu::Parser& parser = ThreadParser();
    parser.SetExpr(expression);
    (void)parser.Eval();
    return {};
  } catch (const mu::Parser::exception_type& e) {
    std::string reason = e.GetMsg();
    if (!reason.empty() && reason.back() == '.') reason.pop_back();  // some of the parser's end in one
    return reason;
  } catch (...) {
    return {};  // not enough memory: nothing is known against the text
  }
}

uint64_t ParseAddressBase(std::u16string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  uint64_t digit = 0;
  // "0x" counts as a prefix only when a hexadecimal digit follows; otherwise the "0" is the number.
  if (i + 2 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X') &&
      IsHexDigit(text[i + 2], digit)) {
    i += 2;
  }
  uint64_t value = 0;
  bool overflow = false;
  for (; i < text.size() && IsHexDigit(text[i], digit); ++i) {
    if (value > (std::numeric_limits<uint64_t>::max() >> 4)) overflow = true;
    value = (value << 4) | digit;
  }
  if (overflow) return std::numeric_limits<uint64_t>::max();
  return negative ? uint64_t{0} - value : value;
}

std::optional<uint64_t> ReadAddress(const SourceSetting& source) {
  const uint64_t base = ParseAddressBase(source.addressBase.View());
  const double d = Evaluate(source.addressOffset.View()) * static_cast<double>(source.offsetMultiplier);
  // Only products whose truncation is a signed 64-bit integer name an address.
  if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return std::nullopt;
  return base + static_cast<uint64_t>(static_cast<int64_t>(d));
}

}  // namespace model
