#include "model/ReadMessages.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <string_view>

#include "model/Expression.h"
#include "model/Utf.h"
#include "model/Vocabulary.h"

namespace {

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
  return name + " " + Quote(text) + " evaluated to " + FormatNumber(value);
}

// Why an evaluated size field is unusable, or empty when it is usable (positive).
std::string UnusableSize(const std::string& name, std::u16string_view text, bool allowNegative) {
  const double v = Evaluate(text);
  const int32_t t = Trunc32(v);
  if (t == INT32_MIN) return Field(name, text, v) + ", which is not a number within the signed 32-bit range";
  if (t == 0)
    return Field(name, text, v) +
           ", so there is nothing to read (an empty or invalid expression counts as 0)";
  if (t < 0 && !allowNegative) return Field(name, text, v) + ", a negative size";
  return {};
}

std::string TooLarge(uint64_t bytes) {
  return "that is " + std::to_string(bytes) + " bytes, more than the " + std::to_string(kMaxReadSize) +
         " bytes one read may hold";
}

std::string Lines(uint64_t n) {
  return std::to_string(n) + (n == 1 ? " line" : " lines");
}

uint64_t Abs32(int32_t v) {
  return v < 0 ? uint64_t(-(int64_t)v) : uint64_t(v);
}

}  // namespace

std::string FormatNumber(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char text[64];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  if (ec != std::errc()) return "?";
  return std::string(text, end);
}

std::string FormatHex(uint64_t value) {
  char text[24];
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
  }
  return "no source";
}

std::string PtraceScope() {
  std::ifstream in("/proc/sys/kernel/yama/ptrace_scope");
  std::string scope;
  if (!(in >> scope)) return {};
  return scope;
}

std::string ReadSizeMessage(const IDataSetting& data, int32_t size, const MessageNames& names) {
  std::string why;
  switch (data.Kind()) {
    case DataKind::OneD: {
      const auto& s = static_cast<const DataSetting1D&>(data);
      const std::string count = Name(names, "--count", "count");
      why = UnusableSize(count, s.count.View(), false);
      if (why.empty()) {
        const double v = Evaluate(s.count.View());
        const int64_t bytes = int64_t(Trunc32(v)) * ElementTypeSize(s.elementType);
        why = Field(count, s.count.View(), v) + " elements of " +
              std::to_string(ElementTypeSize(s.elementType)) + " bytes: " + TooLarge(uint64_t(bytes));
      }
      break;
    }
    case DataKind::TwoD: {
      // The read covers |height| lines of |line length| bytes.
      const auto& s = static_cast<const DataSetting2D&>(data);
      why = UnusableSize(Name(names, "--width", "width"), s.width.View(), true);
      if (why.empty()) why = UnusableSize(Name(names, "--height", "height"), s.height.View(), true);
      if (why.empty() && s.lineStrideEnabled)
        why = UnusableSize(Name(names, "--line-stride", "line stride"), s.lineStride.View(), true);
      if (why.empty() && !s.lineStrideEnabled && s.pixelStrideEnabled &&
          s.colorFormat != int32_t(ColorFormat::Bit1))
        why = UnusableSize(Name(names, "--pixel-stride", "pixel stride"), s.pixelStride.View(), false);
      if (why.empty()) {
        const uint64_t w = Abs32(Trunc32(Evaluate(s.width.View())));
        const uint64_t h = Abs32(Trunc32(Evaluate(s.height.View())));
        uint64_t line = 0;
        if (s.lineStrideEnabled) {
          line = Abs32(Trunc32(Evaluate(s.lineStride.View())));
        } else if (s.colorFormat == int32_t(ColorFormat::Bit1)) {
          line = (w + 7) / 8;
        } else {
          line = w * uint64_t(s.pixelStrideEnabled ? Trunc32(Evaluate(s.pixelStride.View()))
                                                   : BytesPerPixel(s.colorFormat));
        }
        why = Lines(h) + " of " + std::to_string(line) + " bytes: " + TooLarge(h * line);
      }
      break;
    }
    case DataKind::Text: {
      const auto& s = static_cast<const DataSettingTEXT&>(data);
      const std::string bytes = Name(names, "--bytes", "byte count");
      why = UnusableSize(bytes, s.byteCount.View(), false);
      if (why.empty())
        why =
            Field(bytes, s.byteCount.View(), Evaluate(s.byteCount.View())) + ": " + TooLarge(uint64_t(size));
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
      return "not enough memory for a read of " + bytes;
    case ReadStatus::BadAddress:
      return "the offset " + Quote(source.addressOffset.View()) + " (" +
             FormatNumber(Evaluate(source.addressOffset.View())) + ") times the multiplier " +
             std::to_string(source.offsetMultiplier) +
             " gives no usable address (not a number, infinite, or beyond 64 bits)";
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
      const std::string scope = PtraceScope();
      return "permission denied reading the memory of " + where +
             ": this needs the same user and the Yama setting /proc/sys/kernel/yama/ptrace_scope at 0" +
             (scope.empty() ? std::string() : " (it is " + scope + " now)") +
             ", or the CAP_SYS_PTRACE capability (sudo setcap cap_sys_ptrace=eip " + names.program +
             "), or root";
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
  }
  return "the read failed";
}

std::string DecodeFailureMessage(const DataSetting2D& s, std::size_t byteCount, const MessageNames& names) {
  const std::string format = Utf16ToUtf8(ColorFormatName(s.colorFormat));
  const double wv = Evaluate(s.width.View());
  const int32_t w = Trunc32(wv);
  if (w <= 0)
    return "cannot draw a 2D image: " + Field(Name(names, "--width", "width"), s.width.View(), wv) +
           "; the width must be positive";
  const double hv = Evaluate(s.height.View());
  const int32_t h = Trunc32(hv);
  if (h <= 0)
    return "cannot draw a 2D image: " + Field(Name(names, "--height", "height"), s.height.View(), hv) +
           "; the height must be positive";
  const int32_t b = BytesPerPixel(s.colorFormat);
  int32_t p = b;
  if (s.pixelStrideEnabled) {
    const double pv = Evaluate(s.pixelStride.View());
    p = Trunc32(pv);
    if (p <= 0 || p < b)
      return "cannot draw a 2D image: " +
             Field(Name(names, "--pixel-stride", "pixel stride"), s.pixelStride.View(), pv) + ", but one " +
             format + " pixel takes " + std::to_string(b) + " bytes";
  }
  const uint64_t lineLength =
      s.colorFormat == int32_t(ColorFormat::Bit1) ? (uint64_t(w) + 7) / 8 : uint64_t(p) * uint64_t(w);
  int64_t l = int64_t(lineLength);
  if (s.lineStrideEnabled) {
    const double lv = Evaluate(s.lineStride.View());
    l = Trunc32(lv);
    if (l == 0 || l == INT32_MIN)
      return "cannot draw a 2D image: " +
             Field(Name(names, "--line-stride", "line stride"), s.lineStride.View(), lv) +
             ", which is no usable stride";
  }
  const uint64_t absL = uint64_t(l < 0 ? -l : l);
  const uint64_t expected = lineLength * uint64_t(h);
  if (absL < lineLength)
    return "the 2D block does not fit: " + Lines(uint64_t(h)) + " of " + std::to_string(w) + " " + format +
           " pixels need " + std::to_string(expected) + " bytes (" + std::to_string(lineLength) +
           " a line), but a line stride of " + std::to_string(l) + " gives " +
           std::to_string(absL * uint64_t(h));
  if (absL * uint64_t(h) != byteCount)
    return "the 2D block does not fit: " + Lines(uint64_t(h)) + " of " + std::to_string(absL) +
           " bytes need " + std::to_string(absL * uint64_t(h)) + " bytes, but " + std::to_string(byteCount) +
           " were read";
  if (s.colorFormat < 0 || s.colorFormat >= kColorFormatCount)
    return "cannot draw a 2D image: unknown colour format";
  return "not enough memory for an image of " + std::to_string(w) + " x " + std::to_string(h) + " pixels";
}
