#include "SnapMessages.h"

#include "SnapRunner.h"
#include "model/ReadMessages.h"

using namespace model;

namespace snap {
namespace {

// quorvel-snap names the fields by its options.
constexpr MessageNames kSnapNames{"quorvel-snap", true};

}  // namespace

std::string FormatNumber(double value) {
  return ::model::FormatNumber(value);
}

std::string FormatHex(uint64_t value) {
  return ::model::FormatHex(value);
}

std::string DescribeSource(const SnapOptions& o) {
  if (!o.source) return "no source";
  return ::model::DescribeSource(*MakeSourceSetting(o));
}

std::string PtraceScope() {
  return ::model::PtraceScope();
}

std::string ReadSizeMessage(const SnapOptions& o, int32_t size) {
  const std::shared_ptr<IDataSetting> data = MakeDataSetting(o);
  if (!data) return "nothing to read: the read size is " + std::to_string(size) + " bytes";
  return ::model::ReadSizeMessage(*data, size, kSnapNames);
}

std::string ReadFailureMessage(const SnapOptions& o, const ReadOutcome& outcome, int32_t size) {
  const std::shared_ptr<IDataSetting> data = MakeDataSetting(o);
  if (!data) return "no interpretation given";
  return ::model::ReadFailureMessage(*MakeSourceSetting(o), *data, outcome, size, kSnapNames);
}

std::vector<std::string> ParseFailureMessages(const SnapOptions& o) {
  const std::shared_ptr<IDataSetting> data = MakeDataSetting(o);
  if (!data) return {};
  return ::model::ParseFailureMessages(*MakeSourceSetting(o), *data, kSnapNames);
}

std::string DecodeFailureMessage(const DataSetting2D& setting, std::size_t byteCount) {
  return ::model::DecodeFailureMessage(setting, byteCount, kSnapNames);
}

}  // namespace snap
