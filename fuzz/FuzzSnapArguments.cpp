// The command-line parser of quorvel-snap on any argument vector (arguments split at zero
// bytes, with known option names mixed in) and the UTF-8 / UTF-16 conversions it uses.
// Checks: it returns; a refusal has a one-line message; an accepted command line is complete
// for its action (a source, an interpretation, sizes within bounds, texts that fit their
// fields) and its session line reads back as the same document; the conversions round-trip
// valid text and never emit unpaired surrogates.

#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "SnapArguments.h"
#include "cli/DocumentOptions.h"
#include "cli/SessionFile.h"
#include "model/TextField.h"

using namespace model;

namespace {

const char* const kWords[] = {
    "--process",
    "--pid",
    "--file",
    "--base",
    "--offset",
    "--multiplier",
    "--1d",
    "--count",
    "--view-min",
    "--view-max",
    "--2d",
    "--width",
    "--height",
    "--pixel-stride",
    "--line-stride",
    "--minimum",
    "--maximum",
    "--addressed-line",
    "--text",
    "--bytes",
    "--output",
    "-o",
    "--size",
    "--dib",
    "--raw",
    "--hex",
    "--list-processes",
    "--help",
    "--version",
    "--session",
    "--document",
    "--auto",
    "--zoom",
    "--new",
    "--",
    "-",
    "first",
    "last",
    "double",
    "unsigned long long",
    "U16",
    "B8G8R8A8",
    "1",
    "800x600",
    "0x0",
    "8192x8192",
    "8193x1",
    "-1",
    "4294967296",
    "quorvel-demo",
    "/dev/null",
    "--size=",
    "--pid=",
    "--count=",
    "x",
    "",
};

bool ValidUtf16(const std::u16string& s) {
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] >= 0xD800 && s[i] <= 0xDBFF) {
      if (i + 1 >= s.size() || s[i + 1] < 0xDC00 || s[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (s[i] >= 0xDC00 && s[i] <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  std::vector<std::string> args;
  while (in.remaining_bytes() > 0 && args.size() < 40) {
    if (in.ConsumeBool()) {
      args.emplace_back(kWords[in.ConsumeIntegralInRange<size_t>(0, sizeof(kWords) / sizeof(kWords[0]) - 1)]);
    } else {
      args.push_back(in.ConsumeRandomLengthString(200));
    }
  }

  for (const std::string& a : args) {
    const std::u16string wide = snap::Utf8ToUtf16(a);
    FUZZ_CHECK(ValidUtf16(wide));
    const std::string back = snap::Utf16ToUtf8(wide);
    FUZZ_CHECK(snap::Utf8ToUtf16(back) == wide);  // a second round changes nothing
  }

  const snap::ParseResult r = snap::ParseSnapArguments(args);
  bool newlineInArgs = false;
  for (const std::string& a : args) newlineInArgs |= a.find('\n') != std::string::npos;
  if (!r.ok) {
    FUZZ_CHECK(!r.error.empty());
    if (!newlineInArgs) FUZZ_CHECK(r.error.find('\n') == std::string::npos);
    return 0;
  }
  const snap::SnapOptions& o = r.options;
  if (o.action != snap::Action::Run || !o.sessionPath.empty()) return 0;
  FUZZ_CHECK(o.source.has_value());
  FUZZ_CHECK(o.interpretation.has_value());
  FUZZ_CHECK(o.pictureWidth >= 1 && o.pictureWidth <= snap::kMaxPictureSide);
  FUZZ_CHECK(o.pictureHeight >= 1 && o.pictureHeight <= snap::kMaxPictureSide);
  if (o.source == snap::SourceKind::Process && o.targetKind == 0) FUZZ_CHECK(!o.processName.empty());
  if (o.source == snap::SourceKind::File)
    FUZZ_CHECK(!o.filePath.empty() && o.filePath.size() <= PathText::kCapacity);
  for (const std::u16string* t :
       {&o.base, &o.offset, &o.count, &o.viewMin, &o.viewMax, &o.width, &o.height, &o.pixelStride,
        &o.lineStride, &o.minimum, &o.maximum, &o.byteCount, &o.processName}) {
    FUZZ_CHECK(t->size() <= ExpressionText::kCapacity);
  }
  if (o.interpretation == snap::DataKind::OneD) FUZZ_CHECK(o.elementType >= 0 && o.elementType < 10);
  if (o.interpretation == snap::DataKind::TwoD) FUZZ_CHECK(o.colorFormat >= 0 && o.colorFormat < 12);
  FUZZ_CHECK(o.addressedLine == 0 || o.addressedLine == 1);

  // The document's line in a session file reads back as the same document.
  const std::vector<cli::SessionEntry> entries = cli::ParseSessionText(cli::SessionLine(o));
  FUZZ_CHECK(entries.size() == 1 && entries[0].ok);
  FUZZ_CHECK(cli::DocumentArguments(entries[0].document) == cli::DocumentArguments(o));
  return 0;
}
