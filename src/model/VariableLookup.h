#pragma once
// Variables of a source by their path (model/VariablePath.h), found in the debug information of
// its loaded objects (model/DebugInfo.h): the address, size and element count that var(), sizeof()
// and len() give. Everything goes through the ISource: its loaded objects and their biases, its
// reads for pointers and containers, its pointer width and byte order; so every source kind with
// modules has variables.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace model {

class ISource;

// A number as the target holds it: 's' signed, 'u' unsigned, 'f' floating point, 0 when the
// type is no number (a bool, a struct, a pointer ...); bytes its size.
struct VariableScalar {
  char kind = 0;
  int bytes = 0;
};

// What a path reaches.
struct VariableInfo {
  uint64_t address = 0;           // var(): for the supported standard containers, of their first element
  uint64_t size = 0;              // sizeof(): for those containers, of their elements
  std::optional<uint64_t> count;  // len(): arrays and containers
  std::string noCount;            // why there is no count, in plain words
  std::string typeName;           // the type reached, as C spells it ("unsigned int [8]")

  // Filled when asked to describe: what documents are made from.
  VariableScalar element;       // arrays and containers: their element
  std::string elementName;      // its type's name
  bool aggregate = false;       // a struct, class or union (also one reached through a pointer)
  bool throughPointer = false;  // the path holds a pointer to that aggregate
  struct Member {
    std::string name;
    VariableScalar scalar;
    bool pointer = false;  // a pointer ...
    bool array = false;    // ... or an array (or a supported container)
  };
  std::vector<Member> members;  // the aggregate's members (those of anonymous members included)
};

struct VariableOutcome {
  bool ok = false;
  VariableInfo info;
  std::string error;  // when not ok: which part failed, in plain words
};

// The variable at the path text in the source. Bounded work for any text.
// describe: also fill what the type is made of (see VariableInfo).
VariableOutcome LookUpVariable(ISource& source, std::string_view text, bool describe = false);

// Completions of a partly typed path, for an address field: the variable names of the source's
// modules that start with the text (after an optional "module!"), or, after a '.' or "->", the
// members of what the path before it reaches. At most max, sorted, each the whole path. Reads
// and indexes debug information: call it where reads are made, not on a window's thread.
std::vector<std::string> CompleteVariable(ISource& source, std::string_view text, std::size_t max);

// The unsigned integer of `bytes` bytes (1 to 8) at address, in the source's byte order; every
// pointer and count read for a path is read through this. Nothing when it cannot be read.
std::optional<uint64_t> ReadTargetUnsigned(ISource& source, uint64_t address, int bytes);

// False where this build has no reader of debug information (var() and its kin then say so).
bool VariablesAvailable();

}  // namespace model
