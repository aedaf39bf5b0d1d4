#include "SnapMessages.h"

#include "SnapRunner.h"
#include "model/ReadMessages.h"

namespace snap {
namespace {

// quorvel-snap names the fields by its options.
constexpr MessageNames kSnapNames{"quorvel-snap", true};

}  // namespace

std::string FormatNumber(double value) {
  return ::FormatNumber(value);
}

std::string FormatHex(uint64_t value) {
  return ::FormatHex(value);
}

std::string DescribeSource(const SnapOptions& o) {
  if (o.source == SourceKind::None) return "no source";
  return ::DescribeSource(*MakeSourceSetting(o));
}

std::string PtraceScope() {
  return ::PtraceScope();
}

std::string ReadSizeMessage(const SnapOptions& o, int32_t size) {
  const std::shared_ptr<IDataSetting> data = MakeDataSetting(o);
  if (!data) return "nothing to read: the read size is " + std::to_string(size) + " bytes";
  return ::ReadSizeMessage(*data, size, kSnapNames);
}

std::string ReadFailureMessage(const SnapOptions& o, const ReadOutcome& outcome, int32_t size) {
  const std::shared_ptr<IDataSetting> data = MakeDataSetting(o);
  if (!data) return "no interpretation given";
  return ::ReadFailureMessage(*MakeSourceSetting(o), *data, outcome, size, kSnapNames);
}

std::string DecodeFailureMessage(const DataSetting2D& setting, std::size_t byteCount) {
  return ::DecodeFailureMessage(setting, byteCount, kSnapNames);
}

}  // namespace snap
