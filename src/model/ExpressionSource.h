#pragma once
// The source that the name functions and peeks of an expression read from.
//
// sym("name"), mod("module"), u8(a) ... f64(a) and ptr(a) evaluate against the source object of
// the innermost ExpressionSourceScope (model/Source.h): whoever evaluates a view's expressions
// (a document's reader around its read, quorvel-snap around its run) opens a scope with the
// view's source object or record, and the scope ends with the block. Evaluate keeps its
// signature, and an expression without those names never looks at the scope. Outside every
// scope those names give NaN. Scopes are per thread: each thread that evaluates has its own
// innermost scope.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace model {

class ISource;
class SourceSetting;

enum class ExpressionFailureKind {
  None,
  NoSource,           // evaluated outside every scope
  SourceUnavailable,  // the process cannot be found or opened
  NotAProcess,        // sym or mod on a file
  ModuleNotMapped,
  SymbolNotFound,
  PeekUnreadable,      // the bytes of a peek cannot be read
  VariableUnresolved,  // var, len or sizeof: the path names nothing usable (the message says which part)
};

struct ExpressionFailure {
  ExpressionFailureKind kind = ExpressionFailureKind::None;
  std::string message;  // plain words: symbol "g_frame" not found in process "app" (pid 123)
};

class ExpressionSourceScope {
 public:
  // Expressions read through the given object, which must outlive the scope (null: there is no
  // source). A scope inside one for the same object shares its state: the first failure.
  explicit ExpressionSourceScope(ISource* source);
  // Expressions read through a source object of the scope's own, made from the record at the
  // first use of one of the names. A scope inside one for the same record shares its state: the
  // source object (so the process found), the first failure.
  explicit ExpressionSourceScope(const SourceSetting* source);
  ~ExpressionSourceScope();
  ExpressionSourceScope(const ExpressionSourceScope&) = delete;
  ExpressionSourceScope& operator=(const ExpressionSourceScope&) = delete;

  // The first failure of a name function or peek while this scope (or a scope sharing its
  // state) was open; kind None when there was none.
  const ExpressionFailure& FirstFailure() const;

  struct State;
  // The state of the innermost scope, made on first use when make is set (so that a scope whose
  // expressions use none of the names allocates nothing); null outside every scope.
  static State* Current(bool make);

 private:
  friend ISource* ScopedSource(const SourceSetting& setting);

  ISource* object_ = nullptr;
  const SourceSetting* setting_ = nullptr;
  ExpressionSourceScope* outer_ = nullptr;
  ExpressionSourceScope* owner_ = this;  // the scope whose state this one uses: itself or an outer one
  std::unique_ptr<State> state_;         // in owner_ only
};

// While it lives, expressions on this thread evaluate as outside every scope: the names give NaN
// and keep no failure, so a text can be looked at without reading from any source.
class NoExpressionSourceScope {
 public:
  NoExpressionSourceScope();
  ~NoExpressionSourceScope();
  NoExpressionSourceScope(const NoExpressionSourceScope&) = delete;
  NoExpressionSourceScope& operator=(const NoExpressionSourceScope&) = delete;

 private:
  ExpressionSourceScope* hidden_;
};

// The first failure of the current scope (see FirstFailure), or null outside every scope.
const ExpressionFailure* CurrentExpressionFailure();

// The source object that the current scope holds for this very record, once its expressions
// have used it: a read of the record inside the scope then reads through it, so that it reads
// the process that its expressions read. Null otherwise.
ISource* ScopedSource(const SourceSetting& setting);

// The functions of the expression language that read from the source. Each gives NaN on any
// failure and keeps the first failure in the current scope.
namespace expression_source {

enum class Peek { U8, U16, U32, U64, S8, S16, S32, S64, F32, F64, Ptr };

double Symbol(std::string_view text);
double Module(std::string_view name);
double Read(Peek peek, double address);

// var("path"), len("path"), sizeof("path"): a variable's address, element count and size, from
// the debug information of the source's modules (model/VariableLookup.h).
enum class VariableQuery { Address, Length, Size };
double Variable(VariableQuery query, std::string_view path);

}  // namespace expression_source

}  // namespace model
