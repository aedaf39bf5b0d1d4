#pragma once
// Plain-words texts about a read: where it went, and why it gave nothing usable. The desktop
// program's status bar and quorvel-snap's messages both come from here, so both say the same.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/Acquisition.h"
#include "model/Settings.h"

namespace model {

// How a text names the fields and the program it speaks for.
struct MessageNames {
  // The program that the capability would be given to ("quorvel", "quorvel-snap").
  const char* program = "quorvel";
  // Fields named as quorvel-snap's options ("--line-stride") instead of the panel's labels
  // ("line stride").
  bool options = false;
};

// A number as a user would type it: shortest round-trip form, "NaN", "inf", "-inf".
std::string FormatNumber(double value);
// An address or position: "0x" and lowercase hexadecimal digits.
std::string FormatHex(uint64_t value);

// "process "NAME"", "process 1234" or "file "PATH"".
std::string DescribeSource(const SourceSetting& source);

// The current Yama ptrace_scope ("0" ... "3"), or empty when it cannot be read (Yama not active).
std::string PtraceScope();

// Why a read of size bytes that was asked for copied nothing usable (empty for ReadStatus::Ok).
std::string ReadFailureMessage(const SourceSetting& source, const IDataSetting& data,
                               const ReadOutcome& outcome, int32_t size, const MessageNames& names);

// Why the interpretation asks for a read size of 0 or less (or too large): which field evaluated
// to what.
std::string ReadSizeMessage(const IDataSetting& data, int32_t size, const MessageNames& names);

// Why the 2D decoder refused byteCount bytes: the failing field, or expected against actual
// byte count.
std::string DecodeFailureMessage(const DataSetting2D& setting, std::size_t byteCount,
                                 const MessageNames& names);

// One line for each expression field in use that does not parse, in the order of the fields:
// "--width "w+" does not parse (Unexpected end of expression at position 2); it counts as 0".
// Empty when every one parses.
std::vector<std::string> ParseFailureMessages(const SourceSetting& source, const IDataSetting& data,
                                              const MessageNames& names);

// "not enough memory for WHAT: it needs N bytes (...)", naming the limit of one buffer when the
// request was above it (model/MemoryBudget.h).
std::string NotEnoughMemory(const std::string& what, uint64_t bytes);

}  // namespace model
