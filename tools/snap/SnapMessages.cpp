#include "SnapMessages.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "model/Expression.h"
#include "model/Settings.h"
#include "model/Vocabulary.h"

namespace snap {
namespace {

constexpr int64_t kMaxReadSize = INT32_MAX;

std::string Quote(std::u16string_view text) {
  std::string quoted(1, '"');
  quoted += Utf16ToUtf8(text);
  quoted += '"';
  return quoted;
}

// "--width "w+1" evaluated to 0"
std::string Field(std::string_view option, std::u16string_view text, double value) {
  return std::string(option) + " " + Quote(text) + " evaluated to " + FormatNumber(value);
}

// Why an evaluated size field is unusable, or empty when it is usable (positive).
std::string UnusableSize(std::string_view option, std::u16string_view text, bool allowNegative) {
  const double v = Evaluate(text);
  const int32_t t = Trunc32(v);
  if (t == INT32_MIN) return Field(option, text, v) + ", which is not a number within the signed 32-bit range";
  if (t == 0) return Field(option, text, v) + ", so there is nothing to read (an empty or invalid expression counts as 0)";
  if (t < 0 && !allowNegative) return Field(option, text, v) + ", a negative size";
  return {};
}

std::string TooLarge(uint64_t bytes) {
  return "that is " + std::to_string(bytes) + " bytes, more than the " + std::to_string(kMaxReadSize) +
         " bytes one read may hold";
}

std::string Lines(uint64_t n) { return std::to_string(n) + (n == 1 ? " line" : " lines"); }

uint64_t Abs32(int32_t v) { return v < 0 ? uint64_t(-(int64_t)v) : uint64_t(v); }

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

std::string DescribeSource(const SnapOptions& o) {
  switch (o.source) {
    case SourceKind::ProcessName: return "process " + Quote(o.processName);
    case SourceKind::ProcessId: return "process " + std::to_string(o.processId);
    case SourceKind::File: return "file " + Quote(o.filePath);
    case SourceKind::None: break;
  }
  return "no source";
}

std::string PtraceScope() {
  std::ifstream in("/proc/sys/kernel/yama/ptrace_scope");
  std::string scope;
  if (!(in >> scope)) return {};
  return scope;
}

std::string ReadSizeMessage(const SnapOptions& o, int32_t size) {
  std::string why;
  switch (o.interpretation) {
    case Interpretation::OneD: {
      why = UnusableSize("--count", o.count, false);
      if (why.empty()) {
        const int64_t bytes = int64_t(Trunc32(Evaluate(o.count))) * ElementTypeSize(o.elementType);
        why = Field("--count", o.count, Evaluate(o.count)) + " elements of " +
              std::to_string(ElementTypeSize(o.elementType)) + " bytes: " + TooLarge(uint64_t(bytes));
      }
      break;
    }
    case Interpretation::TwoD: {
      // The read covers |height| lines of |line length| bytes.
      why = UnusableSize("--width", o.width, true);
      if (why.empty()) why = UnusableSize("--height", o.height, true);
      if (why.empty() && o.lineStrideEnabled) why = UnusableSize("--line-stride", o.lineStride, true);
      if (why.empty() && !o.lineStrideEnabled && o.pixelStrideEnabled && o.colorFormat != int32_t(ColorFormat::Bit1))
        why = UnusableSize("--pixel-stride", o.pixelStride, false);
      if (why.empty()) {
        const uint64_t w = Abs32(Trunc32(Evaluate(o.width)));
        const uint64_t h = Abs32(Trunc32(Evaluate(o.height)));
        uint64_t line = 0;
        if (o.lineStrideEnabled) {
          line = Abs32(Trunc32(Evaluate(o.lineStride)));
        } else if (o.colorFormat == int32_t(ColorFormat::Bit1)) {
          line = (w + 7) / 8;
        } else {
          line = w * uint64_t(o.pixelStrideEnabled ? Trunc32(Evaluate(o.pixelStride)) : BytesPerPixel(o.colorFormat));
        }
        why = Lines(h) + " of " + std::to_string(line) + " bytes: " + TooLarge(h * line);
      }
      break;
    }
    case Interpretation::Text:
      why = UnusableSize("--bytes", o.byteCount, false);
      if (why.empty()) why = Field("--bytes", o.byteCount, Evaluate(o.byteCount)) + ": " + TooLarge(uint64_t(size));
      break;
    case Interpretation::None:
      break;
  }
  if (why.empty()) why = "the read size is " + std::to_string(size) + " bytes";
  return "nothing to read: " + why;
}

std::string ReadFailureMessage(const SnapOptions& o, const ReadOutcome& outcome, int32_t size) {
  const std::string source = DescribeSource(o);
  const std::string bytes = std::to_string(size) + " bytes";
  switch (outcome.status) {
    case ReadStatus::Ok:
      return {};
    case ReadStatus::NothingToRead:
      return ReadSizeMessage(o, size);
    case ReadStatus::OutOfMemory:
      return "not enough memory for a read of " + bytes;
    case ReadStatus::BadAddress:
      return "the offset " + Quote(o.offset) + " (" + FormatNumber(Evaluate(o.offset)) + ") times the multiplier " +
             std::to_string(o.multiplier) + " gives no usable address (not a number, infinite, or beyond 64 bits)";
    case ReadStatus::ProcessNotFound:
      if (o.source == SourceKind::ProcessName)
        return "no running process named " + Quote(o.processName) +
               " was found; only processes this user may inspect are considered (see --list-processes)";
      return "no process with id " + std::to_string(o.processId) +
             " was found; only processes this user may inspect are considered (see --list-processes)";
    case ReadStatus::EmptyProcessName:
      return "no process name was given";
    case ReadStatus::BadTargetKind:
      return "the process is named neither by name nor by id";
    case ReadStatus::PermissionDenied: {
      const std::string scope = PtraceScope();
      return "permission denied reading the memory of " + source +
             ": this needs the same user and the Yama setting /proc/sys/kernel/yama/ptrace_scope at 0" +
             (scope.empty() ? std::string() : " (it is " + scope + " now)") +
             ", or the CAP_SYS_PTRACE capability (sudo setcap cap_sys_ptrace=eip quorvel-snap), or root";
    }
    case ReadStatus::Unreadable:
      return "address " + FormatHex(outcome.address) + " is not readable in " + source + ": the " + bytes +
             " from there are not all mapped";
    case ReadStatus::FileMissing:
      return source + " does not exist";
    case ReadStatus::FileUnreadable:
      return source + " cannot be read (no permission, not a regular file, or position " + FormatHex(outcome.address) +
             " out of range)";
    case ReadStatus::ShortRead:
      return source + " ends before " + bytes + " could be read from position " + FormatHex(outcome.address);
  }
  return "the read failed";
}

std::string DecodeFailureMessage(const DataSetting2D& s, std::size_t byteCount) {
  const std::string format = Utf16ToUtf8(ColorFormatName(s.colorFormat));
  const double wv = Evaluate(s.width.View());
  const int32_t w = Trunc32(wv);
  if (w <= 0) return "cannot draw a 2D image: " + Field("--width", s.width.View(), wv) + "; the width must be positive";
  const double hv = Evaluate(s.height.View());
  const int32_t h = Trunc32(hv);
  if (h <= 0) return "cannot draw a 2D image: " + Field("--height", s.height.View(), hv) + "; the height must be positive";
  const int32_t b = BytesPerPixel(s.colorFormat);
  int32_t p = b;
  if (s.pixelStrideEnabled) {
    const double pv = Evaluate(s.pixelStride.View());
    p = Trunc32(pv);
    if (p <= 0 || p < b)
      return "cannot draw a 2D image: " + Field("--pixel-stride", s.pixelStride.View(), pv) + ", but one " + format +
             " pixel takes " + std::to_string(b) + " bytes";
  }
  const uint64_t lineLength =
      s.colorFormat == int32_t(ColorFormat::Bit1) ? (uint64_t(w) + 7) / 8 : uint64_t(p) * uint64_t(w);
  int64_t l = int64_t(lineLength);
  if (s.lineStrideEnabled) {
    const double lv = Evaluate(s.lineStride.View());
    l = Trunc32(lv);
    if (l == 0 || l == INT32_MIN)
      return "cannot draw a 2D image: " + Field("--line-stride", s.lineStride.View(), lv) + ", which is no usable stride";
  }
  const uint64_t absL = uint64_t(l < 0 ? -l : l);
  const uint64_t expected = lineLength * uint64_t(h);
  if (absL < lineLength)
    return "the 2D block does not fit: " + Lines(uint64_t(h)) + " of " + std::to_string(w) + " " + format +
           " pixels need " + std::to_string(expected) + " bytes (" + std::to_string(lineLength) +
           " a line), but a line stride of " + std::to_string(l) + " gives " + std::to_string(absL * uint64_t(h));
  if (absL * uint64_t(h) != byteCount)
    return "the 2D block does not fit: " + Lines(uint64_t(h)) + " of " + std::to_string(absL) + " bytes need " +
           std::to_string(absL * uint64_t(h)) + " bytes, but " + std::to_string(byteCount) + " were read";
  if (s.colorFormat < 0 || s.colorFormat >= kColorFormatCount) return "cannot draw a 2D image: unknown colour format";
  return "not enough memory for an image of " + std::to_string(w) + " x " + std::to_string(h) + " pixels";
}

}  // namespace snap
