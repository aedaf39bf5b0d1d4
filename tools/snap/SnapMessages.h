#pragma once
// Plain-words reasons for everything that leaves quorvel-snap with nothing to show.

#include <cstdint>
#include <string>
#include <vector>

#include "model/Acquisition.h"
#include "SnapArguments.h"

namespace model {
class IDataSetting;
}  // namespace model
namespace model {
class DataSetting2D;
}  // namespace model

namespace snap {

// A number as a user would type it: shortest round-trip form, "NaN", "inf", "-inf".
std::string FormatNumber(double value);
// An address or position: "0x" and lowercase hexadecimal digits.
std::string FormatHex(uint64_t value);

// "process "NAME"", "process 1234" or "file "PATH"".
std::string DescribeSource(const SnapOptions& options);

// Why a read that was asked for copied nothing usable.
std::string ReadFailureMessage(const SnapOptions& options, const model::ReadOutcome& outcome, int32_t size);

// Why the interpretation asks for a read size of 0 or less: which field evaluated to what.
std::string ReadSizeMessage(const SnapOptions& options, int32_t size);

// A warning for each expression field in use that does not parse (model::ParseFailureMessages).
std::vector<std::string> ParseFailureMessages(const SnapOptions& options);

// Why DecodeImage refused the bytes: the failing field, or expected against actual byte count.
std::string DecodeFailureMessage(const model::DataSetting2D& setting, std::size_t byteCount);

// The current Yama ptrace_scope ("0" ... "3"), or empty when the file cannot be read.
std::string PtraceScope();

}  // namespace snap
