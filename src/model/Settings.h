#pragma once
// Settings records of a data view: where the bytes come from (SourceSetting) and how they are
// interpreted (IDataSetting). Records are created on the heap, filled once, then shared as
// pointers to const. A record's kind is its dynamic type; Kind() names it, so that callers switch
// on it and cast once instead of probing types.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "model/TextField.h"

namespace model {

// The kinds of source and of interpretation. Each layer finds a kind's pieces (records, pages,
// command-line options, renditions) in a table with one row per kind, checked at compile time
// against the counts below: a new enumerator raises its count, and every table without its row
// stops compiling.
enum class SourceKind { Process, File, Gdb };
inline constexpr std::size_t kSourceKindCount = 3;
enum class DataKind { OneD, TwoD, Text };
inline constexpr std::size_t kDataKindCount = 3;

// Base of the source records: the address fields both sources share.
// Read address = ParseAddressBase(addressBase) + trunc64(Evaluate(addressOffset) * offsetMultiplier).
class SourceSetting {
 public:
  virtual ~SourceSetting() = default;
  virtual SourceKind Kind() const = 0;

  ExpressionText addressBase;    // hexadecimal text, optional "0x"
  ExpressionText addressOffset;  // expression
  int32_t offsetMultiplier = 1;
};

class ProcessSetting final : public SourceSetting {
 public:
  SourceKind Kind() const override { return SourceKind::Process; }

  int32_t targetKind = 0;      // 0: by executable name, 1: by process id
  ExpressionText processName;  // executable file name, compared case-insensitively
  uint32_t processId = 0;
};

class FileSetting final : public SourceSetting {
 public:
  SourceKind Kind() const override { return SourceKind::File; }

  PathText path;
};

// A target behind a GDB remote stub (gdbserver, QEMU, OpenOCD, a debug probe).
class GdbSetting final : public SourceSetting {
 public:
  SourceKind Kind() const override { return SourceKind::Gdb; }

  enum RunState : int32_t {
    kLeaveRunState = 0,  // the target's run state is never changed
    kResume = 1,         // a target found stopped is resumed, and read while it runs
    kPause = 2,          // each read cycle stops the target, reads and resumes it
  };

  PathText address;  // HOST:PORT, or a serial device path (COMn on Windows)
  int32_t baud = 115200;
  int32_t runState = kLeaveRunState;
  PathText symbols;  // the program's ELF file; empty: the stub's exec-file and libraries
  PathText sysroot;  // where the target's files lie on this machine; empty: "/"
};

// Interface of the interpretation records.
class IDataSetting {
 public:
  virtual ~IDataSetting() = default;
  virtual DataKind Kind() const = 0;

  // Number of bytes the read cycle must read for this interpretation. Evaluates the record's
  // expressions anew on every call. 0 or less means "read nothing"; a size whose exact value
  // does not fit a signed 32-bit integer gives 0.
  virtual int32_t ReadSize() const = 0;

  // Shift in bytes to add to the read address so that the read covers the block this record
  // describes when the address names a line other than the block's first one in memory
  // (the 2D "addressed line"). 0 for interpretations without lines.
  virtual int64_t ReadStartShift() const = 0;
};

class DataSetting1D final : public IDataSetting {
 public:
  DataKind Kind() const override { return DataKind::OneD; }
  int32_t ReadSize() const override;
  int64_t ReadStartShift() const override { return 0; }

  int32_t elementType = 4;  // ElementType code; 4 is "int"
  ExpressionText count;
  bool viewAuto = true;
  // With viewAuto: 0 takes the range from every sample (a NaN first, or an infinity, spreads
  // it); 1 from the finite samples only, NaN and infinities ignored.
  int32_t viewAutoMode = 0;
  ExpressionText viewMin;
  ExpressionText viewMax;
};

class DataSetting2D final : public IDataSetting {
 public:
  DataKind Kind() const override { return DataKind::TwoD; }
  int32_t ReadSize() const override;
  int64_t ReadStartShift() const override;

  ExpressionText width;
  ExpressionText height;
  bool pixelStrideEnabled = false;
  ExpressionText pixelStride;
  bool lineStrideEnabled = false;
  ExpressionText lineStride;
  int32_t addressedLine = 0;  // 0: the address names the first line, 1: the last line
  int32_t colorFormat = 0;    // ColorFormat code
  ExpressionText minimum;
  ExpressionText maximum;
  // The grey range of the scalar formats other than "1": 0 takes minimum and maximum as given;
  // 1 the finite minimum and maximum of each image read; 2 the lowPercent and highPercent
  // percentiles of its finite values (NaN and infinities ignored in both).
  int32_t rangeMode = 0;
  double lowPercent = 0.0;
  double highPercent = 100.0;
};

class DataSettingTEXT final : public IDataSetting {
 public:
  DataKind Kind() const override { return DataKind::Text; }
  int32_t ReadSize() const override;
  int64_t ReadStartShift() const override { return 0; }

  ExpressionText byteCount;
};

using SourceSettingPtr = std::shared_ptr<const SourceSetting>;
using DataSettingPtr = std::shared_ptr<const IDataSetting>;

// A new record of a kind, every field at its default.
std::shared_ptr<SourceSetting> NewSourceSetting(SourceKind kind);
std::shared_ptr<IDataSetting> NewDataSetting(DataKind kind);

// One source record and one interpretation record, as a view holds them.
struct SettingsPair {
  SourceSettingPtr source;
  DataSettingPtr data;
};

}  // namespace model
