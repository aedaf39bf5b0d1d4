#pragma once
// The settings of one document as the command line names them: a source, an address, an
// interpretation, and for the desktop whether "auto" is ticked and the zoom. Texts are kept as
// given and evaluated later, as the panel hands them on; each fits its record's field.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/Settings.h"

namespace cli {

// The fields of every kind stand side by side; only those of the chosen source and
// interpretation are used. What each kind reads, makes and writes is its row in KindOptions.cpp.
struct DocumentOptions {
  std::optional<model::SourceKind> source;  // none before a session file's document is taken
  // Process
  int32_t targetKind = 0;  // as the record's: 0 by executable name (--process), 1 by id (--pid)
  std::u16string processName;
  uint32_t processId = 0;
  // File
  std::u16string filePath;
  // GDB stub
  std::u16string gdbAddress;
  int32_t gdbBaud = 115200;
  int32_t gdbRunState = 0;  // as the record's: 0 as it is, 1 --gdb-resume, 2 --gdb-pause
  std::u16string symbolsPath, sysrootPath;

  std::u16string base;    // hexadecimal text
  std::u16string offset;  // expression
  int32_t multiplier = 1;
  // --var PATH: a variable whose type fills what was not given (cli/VariableDocument.h), which
  // then empties it; documents, session lines and command lines only hold the filled fields.
  std::u16string variable;

  std::optional<model::DataKind> interpretation;
  // 1D
  int32_t elementType = 0;
  std::u16string count;
  bool viewAuto = true;
  int32_t viewAutoMode = 0;  // 1: --view-auto finite
  std::u16string viewMin, viewMax;
  // 2D
  int32_t colorFormat = 0;
  std::u16string width, height;
  bool pixelStrideEnabled = false;
  std::u16string pixelStride;
  bool lineStrideEnabled = false;
  std::u16string lineStride;
  std::u16string minimum, maximum;
  int32_t addressedLine = 0;  // 0 first, 1 last
  int32_t rangeMode = 0;      // 1: --auto-range, 2: --auto-range LOW,HIGH
  double lowPercent = 0.0, highPercent = 100.0;
  // TEXT
  std::u16string byteCount;

  // The desktop's document: "auto" ticked, and the view's zoom (1 to 128).
  bool autoRead = false;
  int32_t autoIntervalMs = 1000;  // one of AutoIntervals.h's; 0 as fast as possible
  double zoom = 1.0;
};

// The records the panel would build from the same texts. The data record is null without an
// interpretation.
std::shared_ptr<model::SourceSetting> MakeSourceSetting(const DocumentOptions& options);
std::shared_ptr<model::IDataSetting> MakeDataSetting(const DocumentOptions& options);

// The options of a settings pair ("auto" off, zoom 1).
DocumentOptions OptionsFromSettings(const model::SourceSetting& source, const model::IDataSetting& data);

// The command-line options that recreate the document, as UTF-8 arguments: source, address
// fields that differ from their defaults, the interpretation with every field it uses, then
// --auto (with =SECONDS for another interval than 1 s) and --zoom when they are set.
std::vector<std::string> DocumentArguments(const DocumentOptions& options);

// Ends the connections that sources keep open (GDB stubs), leaving each target in the run state
// it had: for a program that is about to end.
void CloseSourceConnections();

}  // namespace cli
