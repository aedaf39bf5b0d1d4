/*
 * Fills a document's fields from the type a variable lookup reports, as expressions that name the
 * variable rather than as fixed numbers. FillFromVariable opens the source that the options
 * describe, looks the path up, picks an interpretation if none was given, and writes only into
 * fields that are still empty. FillSettingsFromVariable reuses it for a settings pair: it converts
 * the pair to options, empties the fields to be filled anew, runs the fill and converts back. The
 * options may be left half filled on failure, so it works on copies and replaces the pair last.
 */
#include "cli/VariableDocument.h"

#include <initializer_list>
#include <memory>
#include <optional>
#include <string_view>

#include "model/Settings.h"
#include "model/Source.h"
#include "model/TextField.h"
#include "model/Utf.h"
#include "model/VariableLookup.h"
#include "model/Vocabulary.h"

namespace cli {

namespace {

// Kind and size must both match: a 2-byte float or a 16-byte integer has no element type and gives
// nullopt.
std::optional<model::ElementType> ElementOf(model::VariableScalar s) {
  using model::ElementType;
  switch (s.kind) {
    case 's':
      if (s.bytes == 1) return ElementType::Char;
      if (s.bytes == 2) return ElementType::Short;
      if (s.bytes == 4) return ElementType::Int;
      if (s.bytes == 8) return ElementType::LongLong;
      break;
    case 'u':
      if (s.bytes == 1) return ElementType::UnsignedChar;
      if (s.bytes == 2) return ElementType::UnsignedShort;
      if (s.bytes == 4) return ElementType::UnsignedInt;
      if (s.bytes == 8) return ElementType::UnsignedLongLong;
      break;
    case 'f':
      if (s.bytes == 4) return ElementType::Float;
      if (s.bytes == 8) return ElementType::Double;
      break;
    default:
      break;
  }
  return std::nullopt;
}

// The peek that reads a member of that type ("u32", "s16", "f64"); empty for no number.
std::string PeekOf(model::VariableScalar s) {
  if ((s.kind != 's' && s.kind != 'u' && s.kind != 'f') ||
      !(s.bytes == 1 || s.bytes == 2 || s.bytes == 4 || s.bytes == 8))
    return {};
  // The size test above lets 1 and 2 bytes through for floats too; no peek is made for those.
  if (s.kind == 'f' && s.bytes < 4) return {};
  std::string peek(1, s.kind);
  // Peeks are named in bits: kind 'u' with 4 bytes gives "u32".
  peek += std::to_string(s.bytes * 8);
  return peek;
}

// Call("len", "buf") gives len("buf"). The path goes in without escaping, which is why
// FillFromVariable refuses quotes and backslashes first.
std::string Call(std::string_view function, std::string_view path) {
  std::string text(function);
  text += "(\"";
  text += path;
  text += "\")";
  return text;
}

// The order of names decides, not the order of the members: for width, w, cols, a struct that
// declares w before width still yields width. The result points into info and lives no longer than
// it.
const model::VariableInfo::Member* FindMember(const model::VariableInfo& info,
                                              std::initializer_list<std::string_view> names) {
  for (const std::string_view name : names)
    for (const model::VariableInfo::Member& m : info.members)
      if (m.name == name) return &m;
  return nullptr;
}

}  // namespace

// On failure o may already hold some of the filled fields, such as a width whose height was not
// found; a caller that goes on needs its own copy.
bool FillFromVariable(DocumentOptions& o, std::string& error) {
  if (o.variable.empty()) return true;
  const std::string path = model::Utf16ToUtf8(o.variable);
  const std::string named = "--var \"" + path + "\": ";
  const auto fail = [&](const std::string& why) {
    error = named + why;
    return false;
  };
  if (path.find('"') != std::string::npos || path.find('\\') != std::string::npos)
    return fail("a variable path holds no quotes or backslashes");
  const std::shared_ptr<model::SourceSetting> setting = MakeSourceSetting(o);
  if (!setting) return fail("there is no source to look it up in");
  const std::unique_ptr<model::ISource> source = model::OpenSource(*setting);
  if (!source) return fail("there is no source to look it up in");
  const model::VariableOutcome found = model::LookUpVariable(*source, path, true);
  if (!found.ok) return fail(found.error);
  const model::VariableInfo& info = found.info;

  // Each filled field must fit its record's field as it is.
  std::string tooLong;
  // Only notes the first text that is too long; the test after the switch reports it, so the
  // callers of set need no failure path.
  const auto set = [&](std::u16string& field, const std::string& text) {
    if (text.size() > model::ExpressionText::kCapacity && tooLong.empty()) tooLong = text;
    field = model::Utf8ToUtf16(text);
  };
  // Taken before anything is filled, so that an offset written below does not count as given. A
  // base or an offset alone is enough to keep the address as it is.
  const bool addressGiven = !o.base.empty() || !o.offset.empty();

  if (!o.interpretation) {
    const auto element = ElementOf(info.element);
    // Only a 1D document is ever chosen from the type, and it needs both a length and a numeric
    // element. The element type is set here alone: with an interpretation already given, it stays
    // as it was.
    if (!info.count || !element)
      return fail("its type \"" + info.typeName + "\" maps to no interpretation" +
                  (info.count && !info.elementName.empty()
                       ? " (its elements, \"" + info.elementName + "\", are no numbers)"
                       : "") +
                  "; an array of numbers makes a 1D document, a struct a 2D one with --2d FORMAT");
    o.interpretation = model::DataKind::OneD;
    o.elementType = static_cast<int32_t>(*element);
  }
  switch (*o.interpretation) {
    case model::DataKind::OneD:
      // A given count makes a type without a length acceptable, as info.count is then not
      // consulted.
      if (o.count.empty()) {
        if (!info.count) return fail(info.noCount);
        set(o.count, Call("len", path));
      }
      if (!addressGiven) set(o.offset, Call("var", path));
      break;
    case model::DataKind::Text:
      if (o.byteCount.empty()) set(o.byteCount, Call("sizeof", path));
      if (!addressGiven) set(o.offset, Call("var", path));
      break;
    case model::DataKind::TwoD: {
      if (!info.aggregate)
        return fail("its type \"" + info.typeName + "\" is no struct with the size of a picture");
      // Members are reached as the variable itself would be: img.width for a struct, img->width
      // through a pointer.
      const std::string prefix = path + (info.throughPointer ? "->" : ".");
      const auto number = [&](std::u16string& field, std::initializer_list<std::string_view> names,
                              const char* what) {
        if (!field.empty()) return true;
        const model::VariableInfo::Member* m = FindMember(info, names);
        // A member that is missing and one that is no number both leave peek empty and end in the
        // same message.
        std::string peek = m ? PeekOf(m->scalar) : std::string();
        if (peek.empty()) {
          std::string list;
          for (const std::string_view n : names) list += (list.empty() ? "" : ", ") + std::string(n);
          error = named + "its type \"" + info.typeName + "\" has no numeric member for the " + what + " (" +
                  list + ")";
          return false;
        }
        set(field, peek + "(" + Call("var", prefix + m->name) + ")");
        return true;
      };
      // For a struct img with a 4-byte unsigned width, this fills u32(var("img.width")).
      if (!number(o.width, {"width", "w", "cols"}, "width")) return false;
      if (!number(o.height, {"height", "h", "rows"}, "height")) return false;
      // The stride is optional: without a numeric member for it the setting stays off and the fill
      // goes on.
      if (!o.lineStrideEnabled) {
        const model::VariableInfo::Member* m =
            FindMember(info, {"stride", "pitch", "step", "bytes_per_line"});
        if (m && !PeekOf(m->scalar).empty()) {
          o.lineStrideEnabled = true;
          set(o.lineStride, PeekOf(m->scalar) + "(" + Call("var", prefix + m->name) + ")");
        }
      }
      if (!addressGiven) {
        const model::VariableInfo::Member* m = FindMember(info, {"data", "pixels", "buffer"});
        // A pointer member holds the address of the pixels, so its value is read with
        // ptr(var("img.data")); an array member is the pixels, so var("img.data") is already the
        // address.
        if (!m || (!m->pointer && !m->array))
          return fail("its type \"" + info.typeName +
                      "\" has no member for the pixels (data, pixels or buffer)");
        set(o.offset,
            m->pointer ? "ptr(" + Call("var", prefix + m->name) + ")" : Call("var", prefix + m->name));
      }
      break;
    }
  }
  if (!tooLong.empty())
    return fail("the expression " + tooLong + " is longer than an expression field holds (" +
                std::to_string(model::ExpressionText::kCapacity) + " characters)");
  if (!addressGiven) o.base.clear();
  // With the variable emptied, a second call returns at once and leaves the filled expressions
  // alone.
  o.variable.clear();
  return true;
}

bool FillSettingsFromVariable(model::SettingsPair& pair, const std::u16string& path, std::string& error) {
  if (!pair.source || !pair.data) {
    error = "there is no source to look it up in";
    return false;
  }
  // Starting from the pair's own options keeps what the fill does not touch; the fields emptied
  // below would otherwise count as given and stay.
  DocumentOptions given = OptionsFromSettings(*pair.source, *pair.data);
  given.variable = path;
  given.base.clear();
  given.offset.clear();
  given.multiplier = 1;  // the filled offset is the whole address
  given.count.clear();
  given.width.clear();
  given.height.clear();
  given.lineStrideEnabled = false;
  given.lineStride.clear();
  given.byteCount.clear();
  // A 1D interpretation is dropped so that the element type is chosen anew from the variable; the
  // other kinds stay as shown.
  if (given.interpretation == model::DataKind::OneD) given.interpretation.reset();
  // The messages name the field, not the command-line option.
  const auto named = [&](std::string why) {
    // Turns --var "a": into variable "a": at the start of a message; other texts pass unchanged.
    const std::string option = "--var ";
    if (why.compare(0, option.size(), option) == 0) why.replace(0, option.size(), "variable ");
    return why;
  };
  DocumentOptions filled = given;
  if (!FillFromVariable(filled, error)) {
    // Without a 2D interpretation there is no other kind to try, so the first failure is final.
    if (given.interpretation != model::DataKind::TwoD) {
      error = named(error);
      return false;
    }
    // A 2D fill that does not fit: the type may still make a document of its own.
    filled = given;
    // The second try starts again from given, because the failed one may have filled some fields,
    // and leaves the choice to the type.
    filled.interpretation.reset();
    std::string other;
    if (!FillFromVariable(filled, other)) {
      // The reason of the 2D try is reported, as that is the kind the user has on show; the second
      // reason is dropped.
      error = named(error);
      return false;
    }
  }
  // Both halves are built before either is stored, so a failure leaves the pair whole.
  auto source = MakeSourceSetting(filled);
  auto data = MakeDataSetting(filled);
  if (!source || !data) {
    error = "the filled settings make no document";
    return false;
  }
  pair.source = std::move(source);
  pair.data = std::move(data);
  return true;
}

}  // namespace cli
