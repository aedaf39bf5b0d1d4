/*
 * Answers each size question of a record by resolving the whole record and handing out one number
 * of the result, so every call evaluates the expressions again. Separately makes new records from
 * a kind: the kind's numeric value indexes a table of factory functions, whose order is checked at
 * compile time. The caller gets a record to fill before sharing it as const.
 */
#include "model/Settings.h"

#include <array>

#include "model/ResolvedSettings.h"

namespace model {

// Every size rule stands in ResolvedSettings.cpp; the records only ask it.

int32_t DataSetting1D::ReadSize() const {
  return Resolve(*this).readSize;
}

int32_t DataSettingTEXT::ReadSize() const {
  return Resolve(*this).readSize;
}

int32_t DataSetting2D::ReadSize() const {
  return Resolve(*this).readSize;
}

// Resolve works out size and shift together. Calling ReadSize and then this evaluates the
// expressions twice; one Resolved2D gives both from the same evaluation.
int64_t DataSetting2D::ReadStartShift() const {
  return Resolve(*this).startShift;
}

namespace {

// Returns the base pointer, so that the instantiations for one base share a signature and fit the
// make column.
template <typename Record, typename Base>
std::shared_ptr<Base> New() {
  return std::make_shared<Record>();
}

// The record type of each kind, in the order of the kinds' enumerators.
struct SourceRecordRow {
  SourceKind kind;
  std::shared_ptr<SourceSetting> (*make)();
};
struct DataRecordRow {
  DataKind kind;
  std::shared_ptr<IDataSetting> (*make)();
};

constexpr std::array<SourceRecordRow, kSourceKindCount> kSourceRecords = {{
    {SourceKind::Process, New<ProcessSetting, SourceSetting>},
    {SourceKind::File, New<FileSetting, SourceSetting>},
    {SourceKind::Gdb, New<GdbSetting, SourceSetting>},
}};
constexpr std::array<DataRecordRow, kDataKindCount> kDataRecords = {{
    {DataKind::OneD, New<DataSetting1D, IDataSetting>},
    {DataKind::TwoD, New<DataSetting2D, IDataSetting>},
    {DataKind::Text, New<DataSettingTEXT, IDataSetting>},
}};

// The lookups below index by kind without searching, so each row must stand at its kind's value. A
// row left out leaves a zeroed last element, whose kind 0 does not match its index either.
template <typename Rows>
constexpr bool InKindOrder(const Rows& rows) {
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (static_cast<std::size_t>(rows[i].kind) != i) return false;
  return true;
}
static_assert(InKindOrder(kSourceRecords), "one record per source kind, in the enumerators' order");
static_assert(InKindOrder(kDataRecords), "one record per interpretation kind, in the enumerators' order");

}  // namespace

std::shared_ptr<SourceSetting> NewSourceSetting(SourceKind kind) {
  const auto index = static_cast<std::size_t>(kind);
  // A value outside the enumerators gives null; a negative one turns into a huge index and fails
  // the same test.
  return index < kSourceRecords.size() ? kSourceRecords[index].make() : nullptr;
}

std::shared_ptr<IDataSetting> NewDataSetting(DataKind kind) {
  const auto index = static_cast<std::size_t>(kind);
  return index < kDataRecords.size() ? kDataRecords[index].make() : nullptr;
}

}  // namespace model
