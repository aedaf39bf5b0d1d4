// Evaluate on any UTF-16 text: raw code units, ASCII bytes, grammar-built expressions and deeply
// nested parentheses, up to a few hundred units. Checks: it returns (an exception escaping
// would end the run), the same text gives the same bits twice, and a text with a non-ASCII
// character gives what the same text with '@' in its place gives (0 outside quoted names).

#include <unistd.h>

#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "model/Expression.h"
#include "model/ExpressionSource.h"
#include "model/Settings.h"

using namespace model;

namespace {

bool SameResult(double a, double b) {
  return (a != a && b != b) || std::memcmp(&a, &b, sizeof a) == 0;
}

std::u16string Text(FuzzedDataProvider& in) {
  std::u16string text;
  switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: {  // raw code units, surrogates and zeros included
      const size_t units = in.ConsumeIntegralInRange<size_t>(0, 400);
      for (size_t i = 0; i < units && in.remaining_bytes() >= 2; ++i)
        text.push_back(in.ConsumeIntegral<char16_t>());
      break;
    }
    case 1: {  // ASCII-ish bytes
      for (char c : in.ConsumeRandomLengthString(400))
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
      break;
    }
    case 2: {  // nesting
      // Each level costs the parser about 10 us, so deep texts are drawn rarely to keep the
      // run fast; they still come up every few hundred inputs.
      const bool deep = in.ConsumeIntegral<uint8_t>() == 0xA5;
      const int depth = in.ConsumeIntegralInRange<int>(0, deep ? 600 : 24);
      const std::u16string inner = fuzz::ExprText(in);
      const bool balanced = in.ConsumeBool();
      const std::u16string open = in.ConsumeBool() ? u"(" : u"sin(";
      for (int i = 0; i < depth; ++i) text += open;
      text += inner;
      for (int i = 0; i < (balanced ? depth : depth / 2); ++i) text += u')';
      break;
    }
    default:  // grammar
      while (text.size() < 200 && in.remaining_bytes() > 0) {
        text += fuzz::ExprText(in);
        if (!in.ConsumeBool()) break;
        text += u',';
      }
      if (in.ConsumeBool()) text = u"max(" + text + u")";
      break;
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::u16string text = Text(in);
  const double first = Evaluate(text);
  if (text.size() < 160) FUZZ_CHECK(SameResult(first, Evaluate(text)));
  // A text whose reason is named evaluates to 0, as every text that does not parse.
  if (text.size() < 160 && !ExpressionError(text).empty()) FUZZ_CHECK(first == 0);

  // A non-ASCII character is no token of the language: a surrogate pair is one character.
  std::u16string narrowed;
  bool changed = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (u < 0x80) {
      narrowed.push_back(u);
      continue;
    }
    changed = true;
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
      ++i;
    narrowed.push_back(u'@');
  }
  if (changed) {
    FUZZ_CHECK(SameResult(Evaluate(narrowed), first));
    // Outside quoted names (which keep their letters) such a character makes the text fail.
    const bool quoted = narrowed.find(u'"') != std::u16string::npos;
    if (!quoted && (narrowed.find(u'\0') == std::u16string::npos || narrowed.find(u'@') < narrowed.find(u'\0')))
      FUZZ_CHECK(first == 0);
  }

  // The same text against real sources: this process itself (symbols of its own executable and
  // libraries, peeks anywhere in its address space) and its executable file. Only the first 40 units,
  // so that deep texts stay fast.
  static const ProcessSetting self = [] {
    ProcessSetting s;
    s.targetKind = 1;
    s.processId = static_cast<uint32_t>(getpid());
    return s;
  }();
  static const FileSetting file = [] {
    FileSetting s;
    s.path = u"/proc/self/exe";
    return s;
  }();
  const std::u16string head = text.substr(0, 40);
  for (const SourceSetting* source : {static_cast<const SourceSetting*>(&self), static_cast<const SourceSetting*>(&file)}) {
    const ExpressionSourceScope scope(source);
    Evaluate(head);  // memory changes between two reads, so only that it returns is checked
  }
  return 0;
}
