#pragma once
// The command line's rows of kinds: one row per source kind and one per interpretation kind,
// each with the options that name and refine it, how they fill a document's options, how its
// record is made from them and read back into them, how it is written as arguments (the
// arguments of a session line and of "Copy Settings As Command Line"), and its part of the usage
// and help texts. The parser and the records find every kind through these rows only.

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/DocumentOptions.h"
#include "model/Settings.h"
#include "model/TextField.h"

namespace cli {

// An option of a kind, spelled without "--".
struct KindOption {
  std::string_view name;
  std::string_view value;  // its value as usage texts and messages name it ("NAME"); empty: none
  bool selects = false;    // giving it chooses the row's kind (--pid, --2d); the others refine it
  std::string_view help;   // a selecting source option's explanation in --help
  // Its value may be left out: "--name", "--name=VALUE", or "--name VALUE" where the next
  // argument is no option (it does not start with "-", or starts with "-" and a digit).
  bool optionalValue = false;
};

// The options of one document as given, for a row to read.
class GivenOptions {
 public:
  GivenOptions() = default;
  GivenOptions(const GivenOptions&) = delete;
  GivenOptions& operator=(const GivenOptions&) = delete;
  virtual ~GivenOptions() = default;

  virtual bool Given(std::string_view name) const = 0;
  virtual const std::string& Value(std::string_view name) const = 0;  // empty when not given

  // The value as the text of a record field of capacity units. The first value that is not
  // UTF-8, holds a zero character or is longer than its field is kept as FieldError(): a longer
  // text cut to fit would silently read something else than asked for.
  std::u16string Field(std::string_view name, std::size_t capacity = model::ExpressionText::kCapacity);
  const std::string& FieldError() const { return fieldError_; }

 private:
  std::string fieldError_;
};

using Arguments = std::vector<std::string>;

struct SourceRow {
  model::SourceKind kind;
  std::span<const KindOption> options;
  // Fills the kind's fields of o from the given options; false with the reason in error.
  bool (*read)(GivenOptions& given, DocumentOptions& o, std::string& error);
  // A record of the kind with the kind's fields of o (the address fields are the caller's).
  std::shared_ptr<model::SourceSetting> (*make)(const DocumentOptions& o);
  // The kind's fields of o from a record of the kind.
  void (*load)(const model::SourceSetting& record, DocumentOptions& o);
  // The arguments that name the source.
  void (*write)(const DocumentOptions& o, Arguments& args);
  // quorvel-snap's check that the source names something to read; empty when it does.
  std::string (*check)(const DocumentOptions& o);
};

struct DataRow {
  model::DataKind kind;
  std::span<const KindOption> options;  // the first one selects the kind
  std::string_view usage;               // the options it needs, for the one-line usage
  std::string_view synopsis;            // all its options, lines separated by '\n'
  std::string_view help;                // the explanation after its synopsis in --help
  bool pictureIsData;                   // pictured at its data's own size (quorvel-snap's -o, --dib)
  bool (*read)(GivenOptions& given, DocumentOptions& o, std::string& error);
  std::shared_ptr<model::IDataSetting> (*make)(const DocumentOptions& o);
  void (*load)(const model::IDataSetting& record, DocumentOptions& o);
  void (*write)(const DocumentOptions& o, Arguments& args);
};

// Every row, in the order of the kinds' enumerators (which is the order of the options in
// usage texts and messages).
std::span<const SourceRow> SourceRows();
std::span<const DataRow> DataRows();
const SourceRow& RowOf(model::SourceKind kind);
const DataRow& RowOf(model::DataKind kind);

}  // namespace cli
