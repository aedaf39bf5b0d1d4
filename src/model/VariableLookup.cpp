/*
 * Finds a variable of the target through the debug information of its loaded modules, and
 * completes partly typed paths. LookUpVariable parses the path, gets the module list from the
 * source and lets DebugInfo resolve the path in the named module, or in one module after another
 * until it is found; failures come back as text in the outcome. CompleteVariable uses that lookup
 * for the members after a "." or "->", and otherwise takes names from the modules' indexes. In a
 * build without libdw both stop before touching the source.
 */
#include "model/VariableLookup.h"

#include <algorithm>

#include "model/DebugInfo.h"
#include "model/QuotedText.h"
#include "model/Source.h"
#include "model/VariablePath.h"

namespace model {

namespace {

VariableOutcome Failed(std::string message) {
  VariableOutcome out;
  out.error = std::move(message);
  return out;
}

}  // namespace

bool VariablesAvailable() {
#if defined(QUORVEL_HAVE_LIBDW)
  return true;
#else
  return false;
#endif
}

std::optional<uint64_t> ReadTargetUnsigned(ISource& source, uint64_t address, int bytes) {
  // Keeps the read inside b and every shift below 64.
  if (bytes < 1 || bytes > 8) return std::nullopt;
  unsigned char b[8] = {};
  const auto n = static_cast<std::size_t>(bytes);
  // A partial read counts as none: the missing bytes would stay zero and give a plausible wrong
  // number.
  if (source.Read(address, b, n).status != ReadStatus::Ok) return std::nullopt;
  const bool big = source.BigEndian();
  uint64_t value = 0;
  // Takes the least significant byte first, whichever end it lies at. The bytes 12 34 give 0x3412
  // from a little-endian source; from a big-endian one i = 0 takes b[1], giving 0x1234.
  for (std::size_t i = 0; i < n; ++i) value |= uint64_t{b[big ? n - 1 - i : i]} << (8 * i);
  return value;
}

VariableOutcome LookUpVariable(ISource& source, std::string_view text, bool describe) {
  if (!VariablesAvailable())
    return Failed("variables are not available in this build: it reads no debug information");
  const VariablePathParse parse = ParseVariablePath(text);
  if (!parse.ok) {
    const std::string_view shown = text.size() > 64 ? text.substr(0, 64) : text;
    return Failed("variable path " + Quoted(shown) + (text.size() > 64 ? "..." : "") +
                  " is not valid: " + parse.error);
  }
  const VariablePath& path = parse.path;
  const ModuleList list = source.Modules();
  if (list.found == SymbolLookup::Found::NoSymbols)
    return Failed("variables need a process: " + source.Describe() + " has no modules");
  // Here the source should have modules but cannot list them now, so its own reason is preferred
  // to the general message.
  if (list.found != SymbolLookup::Found::Address) {
    const std::string why = source.WhyUnavailable();
    return Failed(!why.empty() ? why : "the modules of " + source.Describe() + " cannot be read");
  }
  VariableOutcome out;
  if (path.hasModule) {
    // By file name, else by the name the program links against (DT_SONAME).
    const LoadedModule* module = nullptr;
    for (const LoadedModule& m : list.modules)
      if (m.name == path.module) {
        module = &m;
        break;
      }
    // Runs only when no file name matched, because it needs each module's DebugInfo. A file mapped
    // as libfoo.so.1.2 can so be found as libfoo.so.1.
    for (std::size_t i = 0; !module && i < list.modules.size(); ++i) {
      const auto info = list.modules[i].path.empty() ? nullptr : DebugInfo::Of(list.modules[i].path);
      if (info && info->SoName() == path.module) module = &list.modules[i];
    }
    if (!module) return Failed("module " + Quoted(path.module) + " is not mapped in " + source.Describe());
    // A module can match by name and have no file on this machine; info is then null and the
    // message carries no further reason.
    const auto info = module->path.empty() ? nullptr : DebugInfo::Of(module->path);
    if (!info || !info->HasDebugInfo()) {
      const std::string problem = info ? info->Problem() : std::string();
      return Failed("module " + Quoted(path.module) + " has no debug information" +
                    (problem.empty() ? "" : ": " + problem));
    }
    // A named module is the only one searched: a miss ends in an error and does not go on to the
    // others.
    if (info->Resolve(path, source, module->bias, out, describe) == DebugInfo::Resolved::Found) return out;
    const std::string problem = info->Problem();
    return Failed("variable " + Quoted(path.text) + " not found in module " + Quoted(path.module) + " of " +
                  source.Describe() + (problem.empty() ? "" : ": " + problem));
  }
  bool anyDebugInfo = false;
  std::string problems;  // what the modules searched say of their debug information
  // List order decides between equal names: the main program comes first, so its variable hides a
  // library's.
  for (const LoadedModule& m : list.modules) {
    if (m.path.empty()) continue;
    const auto info = DebugInfo::Of(m.path);
    if (!info) continue;
    const DebugInfo::Resolved r = info->Resolve(path, source, m.bias, out, describe);
    if (r == DebugInfo::Resolved::Found) return out;
    // NotFound counts as debug information that was searched, which lets the final message tell an
    // unknown name from modules that had nothing to search.
    if (r == DebugInfo::Resolved::NotFound) anyDebugInfo = true;
    // The length is tested before appending, so the last entry may carry the text past 512; after
    // that no more are added.
    if (std::string problem = info->Problem(); !problem.empty() && problems.size() < 512)
      problems += "; module " + Quoted(m.name) + ": " + problem;
  }
  std::string message = "variable " + Quoted(path.text) + " not found in " + source.Describe();
  if (!anyDebugInfo) message += ": none of its modules has debug information";
  message += problems;
  return Failed(message);
}

// Each result is a whole text that can replace the input, with the module or the path before the
// last step put back. Failures give an empty list and no message.
std::vector<std::string> CompleteVariable(ISource& source, std::string_view text, std::size_t max) {
  std::vector<std::string> out;
  if (!VariablesAvailable() || text.size() > VariablePath::kMaxText || max == 0) return out;
  // A "!" after the first "<" belongs to template arguments, not to a module prefix. In "app!v"
  // bang is 3 and nameStart 4.
  const auto bang = text.substr(0, text.find('<')).find('!');
  const std::size_t nameStart = bang == std::string_view::npos ? 0 : bang + 1;
  // After a member step: the members of what the path before it reaches.
  const auto dot = text.rfind('.');
  const auto arrow = text.rfind("->");
  // The later step is the one being completed. npos is the largest value, so std::max alone would
  // choose a step that is absent.
  const std::size_t cut = dot == std::string_view::npos     ? arrow
                          : arrow == std::string_view::npos ? dot
                                                            : std::max(dot, arrow);
  // A dot inside the module's name is no member step: "libfoo.so!ba" has cut 6 and nameStart 10,
  // and goes on to name completion.
  if (cut != std::string_view::npos && cut > nameStart) {
    // For "p->ne" cut is 1 and the step 2 long, leaving "p" to look up and "ne" as the start of
    // the member.
    const std::size_t stepLength = cut == arrow ? 2 : 1;
    const std::string_view head = text.substr(0, cut);
    const std::string_view partial = text.substr(cut + stepLength);
    VariableOutcome found = LookUpVariable(source, head, true);
    if (!found.ok) return out;
    // "->" after a pointer to a struct, "." after the struct itself.
    if ((cut == arrow) != found.info.throughPointer) return out;
    for (const VariableInfo::Member& m : found.info.members) {
      // Nothing typed after the step makes partial empty, which matches every member.
      if (m.name.compare(0, partial.size(), partial) != 0) continue;
      out.push_back(std::string(text.substr(0, cut + stepLength)) + m.name);
    }
    std::sort(out.begin(), out.end());
    if (out.size() > max) out.resize(max);
    return out;
  }
  // A name: from the modules' indexes.
  const std::string_view module = bang == std::string_view::npos ? std::string_view() : text.substr(0, bang);
  const std::string_view prefix = bang == std::string_view::npos ? text : text.substr(bang + 1);
  const ModuleList list = source.Modules();
  if (list.found != SymbolLookup::Found::Address) return out;
  for (const LoadedModule& m : list.modules) {
    if (m.path.empty() || (bang != std::string_view::npos && m.name != module)) continue;
    const auto info = DebugInfo::Of(m.path);
    if (!info) continue;
    // Each module is asked with the full max, as order and duplicates across modules are settled
    // only after the loop.
    for (std::string& name : info->VariableNames(prefix, max))
      out.push_back(bang == std::string_view::npos ? std::move(name) : std::string(module) + "!" + name);
  }
  // Sorting must come first: std::unique drops only neighbouring duplicates, and the cut then
  // keeps the first names in order.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  if (out.size() > max) out.resize(max);
  return out;
}

}  // namespace model
