#include "model/ReadMessages.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>

#include "model/Expression.h"
#include "model/GdbConnection.h"
#include "model/MemoryBudget.h"
#include "model/ResolvedSettings.h"
#include "model/Utf.h"
#include "model/Vocabulary.h"
#include "os/Process.h"

namespace model {

namespace {

// Matches the range Resolve accepts: a larger exact size becomes a read size of 0 with the fault
// Size. It is 64 bits wide like the products it is reported against.
constexpr int64_t kMaxReadSize = INT32_MAX;

std::string Quote(std::u16string_view text) {
  std::string quoted(1, '"');
  quoted += Utf16ToUtf8(text);
  quoted += '"';
  return quoted;
}

// A field as the reader knows it: quorvel-snap's option or the panel's label.
std::string Name(const MessageNames& names, std::string_view option, std::string_view label) {
  return std::string(names.options ? option : label);
}

// "--width "w+1" evaluated to 0"
std::string Field(const std::string& name, std::u16string_view text, double value) {
  // Callers pass the value before truncation, so the text shows what the expression really gave.
  return name + " " + Quote(text) + " evaluated to " + FormatNumber(value);
}

// Why an evaluated size field leaves nothing to read.
std::string UnusableSize(const std::string& name, const ExpressionText& text, const EvaluatedField& f) {
  // The range comes first because the truncated value only means something for a number in range.
  // The final return takes the value to be negative, which holds as long as callers come here only
  // for a field that Resolve has faulted.
  if (!f.inRange)
    return Field(name, text.View(), f.value) + ", which is not a number within the signed 32-bit range";
  if (f.trunc == 0)
    return Field(name, text.View(), f.value) +
           ", so there is nothing to read (an empty or invalid expression counts as 0)";
  return Field(name, text.View(), f.value) + ", a negative size";
}

std::string TooLarge(uint64_t bytes) {
  return "that is " + std::to_string(bytes) + " bytes, more than the " + std::to_string(kMaxReadSize) +
         " bytes one read may hold";
}

std::string Lines(uint64_t n) {
  return std::to_string(n) + (n == 1 ? " line" : " lines");
}

// Adds the line of a field whose text does not parse.
void AddParseFailure(std::vector<std::string>& out, const std::string& name, const ExpressionText& text) {
  const std::string reason = ExpressionError(text.View());
  if (!reason.empty())
    out.push_back(name + " " + Quote(text.View()) + " does not parse (" + reason + "); it counts as 0");
}

}  // namespace

// NaN and the infinities are spelled out here so that their wording does not depend on to_chars.
std::string FormatNumber(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char text[64];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  if (ec != std::errc()) return "?";
  // to_chars writes no terminating zero, so the end pointer has to bound the text.
  return std::string(text, end);
}

std::string FormatHex(uint64_t value) {
  char text[24];
  // A 64-bit value has at most 16 hexadecimal digits, so the buffer always suffices and the error
  // code can be ignored.
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value, 16);
  (void)ec;
  return "0x" + std::string(text, end);
}

std::string DescribeSource(const SourceSetting& source) {
  switch (source.Kind()) {
    case SourceKind::Process: {
      const auto& p = static_cast<const ProcessSetting&>(source);
      if (p.targetKind == 1) return "process " + std::to_string(p.processId);
      return "process " + Quote(p.processName.View());
    }
    case SourceKind::File:
      return "file " + Quote(static_cast<const FileSetting&>(source).path.View());
    case SourceKind::Gdb:
      return "GDB stub " + Utf16ToUtf8(static_cast<const GdbSetting&>(source).address.View());
  }
  return "no source";
}

std::string PtraceScope() {
  return os::PtraceScope();
}

std::string ReadSizeMessage(const IDataSetting& data, int32_t size, const MessageNames& names) {
  std::string why;
  switch (data.Kind()) {
    case DataKind::OneD: {
      const auto& s = static_cast<const DataSetting1D&>(data);
      const Resolved1D r = Resolve(s);
      const std::string count = Name(names, "--count", "count");
      if (r.readFault == SettingField::Count) {
        why = UnusableSize(count, s.count, r.count);
      } else if (r.readFault == SettingField::ElementType) {
        why = "the element type is unknown";
      } else if (r.readFault == SettingField::Size) {
        const int64_t bytes = int64_t(r.count.trunc) * r.elementSize;
        why = Field(count, s.count.View(), r.count.value) + " elements of " + std::to_string(r.elementSize) +
              " bytes: " + TooLarge(uint64_t(bytes));
      }
      break;
    }
    case DataKind::TwoD: {
      // The read covers |height| lines of |line length| bytes.
      const auto& s = static_cast<const DataSetting2D&>(data);
      const Resolved2D r = Resolve(s);
      switch (r.readFault) {
        case SettingField::Width:
          why = UnusableSize(Name(names, "--width", "width"), s.width, r.width);
          break;
        case SettingField::Height:
          why = UnusableSize(Name(names, "--height", "height"), s.height, r.height);
          break;
        case SettingField::LineStride:
          why = UnusableSize(Name(names, "--line-stride", "line stride"), s.lineStride, r.lineStride);
          break;
        case SettingField::PixelStride:
          why = UnusableSize(Name(names, "--pixel-stride", "pixel stride"), s.pixelStride, r.pixelStride);
          break;
        case SettingField::ColorFormat:
          why = "the colour format is unknown";
          break;
        case SettingField::Size: {
          const uint64_t h =
              uint64_t(r.height.trunc < 0 ? -int64_t(r.height.trunc) : int64_t(r.height.trunc));
          why = Lines(h) + " of " + std::to_string(r.lineBytes) +
                " bytes: " + TooLarge(h * uint64_t(r.lineBytes));
          break;
        }
        case SettingField::None:
        case SettingField::Count:
        case SettingField::ElementType:
        case SettingField::ByteCount:
          break;  // nothing in the way of a 2D read
      }
      break;
    }
    case DataKind::Text: {
      const auto& s = static_cast<const DataSettingTEXT&>(data);
      const ResolvedText r = Resolve(s);
      if (r.readFault != SettingField::None)
        why = UnusableSize(Name(names, "--bytes", "byte count"), s.byteCount, r.byteCount);
      break;
    }
  }
  if (why.empty()) why = "the read size is " + std::to_string(size) + " bytes";
  return "nothing to read: " + why;
}

std::string ReadFailureMessage(const SourceSetting& source, const IDataSetting& data,
                               const ReadOutcome& outcome, int32_t size, const MessageNames& names) {
  const std::string where = DescribeSource(source);
  const std::string bytes = std::to_string(size) + " bytes";
  const std::string listHint = names.options ? " (see --list-processes)" : "";
  switch (outcome.status) {
    case ReadStatus::Ok:
      return {};
    case ReadStatus::NothingToRead:
      return ReadSizeMessage(data, size, names);
    case ReadStatus::OutOfMemory:
      return NotEnoughMemory("a read of " + bytes, uint64_t(size));
    case ReadStatus::BadAddress: {
      // A usable address that a 2D block would have to start before: the addressed line is the
      // block's last one in memory, and the lines before it would lie below address 0.
      const std::optional<uint64_t> at = ReadAddress(source);
      const int64_t shift = data.ReadStartShift();
      if (at && shift < 0) {
        const auto& twoD = static_cast<const DataSetting2D&>(data);
        return "the 2D block would start " + std::to_string(-static_cast<uint64_t>(shift)) +
               " bytes before address " + FormatHex(*at) + ", below address 0 (its " +
               (twoD.addressedLine == 1 ? "last" : "first") +
               " line, at the address, is the block's last one in memory)";
      }
      return "the offset " + Quote(source.addressOffset.View()) + " (" +
             FormatNumber(Evaluate(source.addressOffset.View())) + ") times the multiplier " +
             std::to_string(source.offsetMultiplier) +
             " gives no usable address (not a number, infinite, or beyond the signed 64-bit range)";
    }
    case ReadStatus::ProcessNotFound: {
      const auto* p =
          source.Kind() == SourceKind::Process ? static_cast<const ProcessSetting*>(&source) : nullptr;
      const std::string named =
          p != nullptr && p->targetKind == 1
              ? "no process with id " + std::to_string(p->processId)
              : "no running process named " + Quote(p != nullptr ? p->processName.View() : u"");
      return named + " was found; only processes this user may inspect are considered" + listHint;
    }
    case ReadStatus::EmptyProcessName:
      return "no process name was given";
    case ReadStatus::BadTargetKind:
      return "the process is named neither by name nor by id";
    case ReadStatus::PermissionDenied: {
#ifdef _WIN32
      // Windows grants the access rights to read a process's memory to the same user; others'
      // and services' need an administrator, and protected processes cannot be read at all.
      return "permission denied reading the memory of " + where +
             ": this needs the access rights to read its memory, which Windows gives for processes of the "
             "same user, or an administrator (Run as administrator) for processes of other users and "
             "services; a protected process (an anti-malware service, some system processes) cannot be read";
#endif
      // What to do about Yama's setting: how to lower it, or that nothing short of a reboot can.
      // Without Yama (no setting to read) only the user, the capability and root count.
      const std::string scope = PtraceScope();
      const std::string others = "the CAP_SYS_PTRACE capability (sudo setcap cap_sys_ptrace=eip " +
                                 std::string(names.program) + "), or root";
      if (scope.empty())
        return "permission denied reading the memory of " + where + ": this needs the same user, or " +
               others;
      std::string now;
      if (scope == "3")
        now = " (it is 3 now, which stays until the next boot)";
      else if (!scope.empty() && scope != "0")
        now =
            " (it is " + scope + " now; sudo sysctl kernel.yama.ptrace_scope=0 sets it until the next boot)";
      else
        now = " (it is " + scope + " now)";
      return "permission denied reading the memory of " + where +
             ": this needs the same user and the Yama setting /proc/sys/kernel/yama/ptrace_scope at 0" + now +
             ", or " + others;
    }
    case ReadStatus::Unreadable:
      return "address " + FormatHex(outcome.address) + " is not readable in " + where + ": the " + bytes +
             " from there are not all mapped";
    case ReadStatus::FileMissing:
      return where + " does not exist";
    case ReadStatus::FileUnreadable:
      return where + " cannot be read (no permission, not a regular file, or position " +
             FormatHex(outcome.address) + " out of range)";
    case ReadStatus::ShortRead:
      return where + " ends before " + bytes + " could be read from position " + FormatHex(outcome.address);
    case ReadStatus::StubUnavailable: {
      const std::string why =
          source.Kind() == SourceKind::Gdb
              ? GdbConnection::LastError(Utf16ToUtf8(static_cast<const GdbSetting&>(source).address.View()))
              : std::string();
      return why.empty() ? where + " cannot be reached" : why;
    }
  }
  return "the read failed";
}

std::string DecodeFailureMessage(const DataSetting2D& s, std::size_t byteCount, const MessageNames& names) {
  const Resolved2D r = Resolve(s);
  const std::string format = Utf16ToUtf8(ColorFormatName(s.colorFormat));
  const std::string prefix = "cannot draw a 2D image: ";
  switch (r.drawFault) {
    case SettingField::ColorFormat:
      return prefix + "unknown colour format";
    case SettingField::Width:
      return prefix + Field(Name(names, "--width", "width"), s.width.View(), r.width.value) +
             "; the width must be positive";
    case SettingField::Height:
      return prefix + Field(Name(names, "--height", "height"), s.height.View(), r.height.value) +
             "; the height must be positive";
    case SettingField::PixelStride:
      return prefix +
             Field(Name(names, "--pixel-stride", "pixel stride"), s.pixelStride.View(), r.pixelStride.value) +
             ", but one " + format + " pixel takes " + std::to_string(r.bytesPerPixel) + " bytes";
    case SettingField::LineStride: {
      const uint64_t absL = uint64_t(r.lineStep < 0 ? -r.lineStep : r.lineStep);
      if (r.lineStep == 0 || !r.lineStride.inRange || absL >= uint64_t(r.lineLength))
        return prefix +
               Field(Name(names, "--line-stride", "line stride"), s.lineStride.View(), r.lineStride.value) +
               ", which is no usable stride";
      const uint64_t expected = uint64_t(r.lineLength) * uint64_t(r.h);
      return "the 2D block does not fit: " + Lines(uint64_t(r.h)) + " of " + std::to_string(r.w) + " " +
             format + " pixels need " + std::to_string(expected) + " bytes (" + std::to_string(r.lineLength) +
             " a line), but a line stride of " + std::to_string(r.lineStep) + " gives " +
             std::to_string(absL * uint64_t(r.h));
    }
    case SettingField::None:
    case SettingField::Count:
    case SettingField::ElementType:
    case SettingField::ByteCount:
    case SettingField::Size:
      break;  // drawable settings: the byte count or the memory is what failed
  }
  if (r.blockBytes != byteCount) {
    const uint64_t absL = uint64_t(r.lineStep < 0 ? -r.lineStep : r.lineStep);
    return "the 2D block does not fit: " + Lines(uint64_t(r.h)) + " of " + std::to_string(absL) +
           " bytes need " + std::to_string(r.blockBytes) + " bytes, but " + std::to_string(byteCount) +
           " were read";
  }
  return NotEnoughMemory("an image of " + std::to_string(r.w) + " x " + std::to_string(r.h) + " pixels",
                         uint64_t(r.w) * uint64_t(r.h) * 4);
}

std::vector<std::string> ParseFailureMessages(const SourceSetting& source, const IDataSetting& data,
                                              const MessageNames& names) {
  std::vector<std::string> out;
  AddParseFailure(out, Name(names, "--offset", "address offset"), source.addressOffset);
  switch (data.Kind()) {
    case DataKind::OneD: {
      const auto& s = static_cast<const DataSetting1D&>(data);
      AddParseFailure(out, Name(names, "--count", "count"), s.count);
      if (!s.viewAuto) {
        AddParseFailure(out, Name(names, "--view-min", "view min"), s.viewMin);
        AddParseFailure(out, Name(names, "--view-max", "view max"), s.viewMax);
      }
      break;
    }
    case DataKind::TwoD: {
      const auto& s = static_cast<const DataSetting2D&>(data);
      AddParseFailure(out, Name(names, "--width", "width"), s.width);
      AddParseFailure(out, Name(names, "--height", "height"), s.height);
      if (s.pixelStrideEnabled)
        AddParseFailure(out, Name(names, "--pixel-stride", "pixel stride"), s.pixelStride);
      if (s.lineStrideEnabled)
        AddParseFailure(out, Name(names, "--line-stride", "line stride"), s.lineStride);
      if (s.rangeMode == 0) {
        AddParseFailure(out, Name(names, "--minimum", "minimum"), s.minimum);
        AddParseFailure(out, Name(names, "--maximum", "maximum"), s.maximum);
      }
      break;
    }
    case DataKind::Text:
      AddParseFailure(out, Name(names, "--bytes", "byte count"),
                      static_cast<const DataSettingTEXT&>(data).byteCount);
      break;
  }
  return out;
}

std::string NotEnoughMemory(const std::string& what, uint64_t bytes) {
  const auto gib = [](uint64_t n) {
    char text[32];
    // One decimal rounds a request of 10 MiB to "0.0 GiB", which is why the message also gives the
    // exact bytes.
    std::snprintf(text, sizeof text, "%.1f GiB", double(n) / double(uint64_t{1} << 30));
    return std::string(text);
  };
  std::string message =
      "not enough memory for " + what + ": it needs " + std::to_string(bytes) + " bytes (" + gib(bytes) + ")";
  const uint64_t limit = LargestBuffer();
  // An unknown limit is UINT64_MAX, which no request exceeds, so the sentence then ends without
  // naming one.
  if (bytes > limit)
    message += ", more than the " + gib(limit) + " (half of the memory available) one buffer may take";
  return message;
}

}  // namespace model
