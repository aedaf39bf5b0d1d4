// The plain-words texts about reads, as the desktop program names its fields (quorvel-snap's
// wording with its option names is checked by its own end-to-end tests).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/ReadMessages.h"
#include "model/Vocabulary.h"

using namespace model;

namespace {

// Passed to each message that takes names; the setcap command expected below ends with this same
// program name.
constexpr MessageNames kPanel{"quorvel", false};

// Builds a 2D setting of four-byte pixels from expression texts. Without a stride the line stride
// keeps its default state; with one it is also enabled. Callers may dereference the returned
// temporary inside a call, since it lives until the full expression ends.
std::shared_ptr<DataSetting2D> TwoD(const char16_t* width, const char16_t* height,
                                    const char16_t* stride = nullptr) {
  auto s = std::make_shared<DataSetting2D>();
  s->width.Assign(width);
  s->height.Assign(height);
  s->colorFormat = int32_t(ColorFormat::B8G8R8A8);
  if (stride != nullptr) {
    s->lineStrideEnabled = true;
    s->lineStride.Assign(stride);
  }
  return s;
}

TEST(ReadMessages, NameThePanelsFieldsAndSources) {
  ProcessSetting byName;
  byName.processName.Assign(u"demo");
  ProcessSetting byId;
  byId.targetKind = 1;
  byId.processId = 4242;
  FileSetting file;
  file.path.Assign(u"/tmp/a b.bin");
  EXPECT_EQ(DescribeSource(byName), "process \"demo\"");
  EXPECT_EQ(DescribeSource(byId), "process 4242");
  EXPECT_EQ(DescribeSource(file), "file \"/tmp/a b.bin\"");

  DataSettingTEXT text;
  text.byteCount.Assign(u"");
  EXPECT_EQ(
      ReadSizeMessage(text, 0, kPanel),
      "nothing to read: byte count \"\" evaluated to 0, so there is nothing to read (an empty or invalid "
      "expression counts as 0)");
  EXPECT_EQ(
      ReadSizeMessage(*TwoD(u"0", u"2"), 0, kPanel).rfind("nothing to read: width \"0\" evaluated to 0", 0),
      0u);
  EXPECT_EQ(
      DecodeFailureMessage(*TwoD(u"2", u"2", u"4"), 8, kPanel),
      "the 2D block does not fit: 2 lines of 2 B8G8R8A8 pixels need 16 bytes (8 a line), but a line stride "
      "of 4 gives 8");

  ReadOutcome outcome;
  outcome.wentAhead = true;
  outcome.status = ReadStatus::ProcessNotFound;
  EXPECT_EQ(
      ReadFailureMessage(byName, text, outcome, 4, kPanel),
      "no running process named \"demo\" was found; only processes this user may inspect are considered");
  outcome.status = ReadStatus::PermissionDenied;
  const std::string denied = ReadFailureMessage(byId, text, outcome, 4, kPanel);
  EXPECT_EQ(denied.rfind("permission denied reading the memory of process 4242: ", 0), 0u) << denied;
#ifdef _WIN32
  EXPECT_NE(denied.find("or an administrator"), std::string::npos) << denied;
  EXPECT_NE(denied.find("a protected process"), std::string::npos) << denied;
  EXPECT_EQ(denied.find("ptrace"), std::string::npos) << denied;
#else
  EXPECT_NE(denied.find("sudo setcap cap_sys_ptrace=eip quorvel)"), std::string::npos) << denied;
  // Yama is named only where it is active (its setting can be read).
  EXPECT_EQ(denied.find("Yama") != std::string::npos, !PtraceScope().empty()) << denied;
  EXPECT_EQ(denied.find("ptrace_scope") != std::string::npos, !PtraceScope().empty()) << denied;
  if (PtraceScope().empty()) {
    EXPECT_EQ(denied,
              "permission denied reading the memory of process 4242: this needs the same user, or the "
              "CAP_SYS_PTRACE capability (sudo setcap cap_sys_ptrace=eip quorvel), or root");
  } else {
    EXPECT_NE(denied.find("ptrace_scope at 0"), std::string::npos) << denied;
    EXPECT_NE(denied.find("(it is " + PtraceScope() + " now"), std::string::npos);
    if (PtraceScope() == "1" || PtraceScope() == "2") {
      EXPECT_NE(denied.find("sudo sysctl kernel.yama.ptrace_scope=0"), std::string::npos);
    }
  }
#endif

  outcome.status = ReadStatus::Unreadable;
  outcome.address = 0x1000;
  EXPECT_EQ(ReadFailureMessage(byId, text, outcome, 4, kPanel),
            "address 0x1000 is not readable in process 4242: the 4 bytes from there are not all mapped");
  outcome.status = ReadStatus::FileMissing;
  EXPECT_EQ(ReadFailureMessage(file, text, outcome, 4, kPanel), "file \"/tmp/a b.bin\" does not exist");
}

// An address that is a number, but that a 2D block of a negative line stride (or one addressed
// by its last line) would have to start before: the message says so, not that the offset failed.
TEST(ReadMessages, ABlockThatWouldStartBelowAddressZero) {
  FileSetting file;
  file.path.Assign(u"/tmp/x.bin");
  file.addressOffset.Assign(u"16");
  auto twoD = TwoD(u"2", u"3", u"-8");
  ReadOutcome outcome;
  outcome.wentAhead = true;
  outcome.status = ReadStatus::BadAddress;
  EXPECT_EQ(ReadFailureMessage(file, *twoD, outcome, 24, kPanel),
            "the 2D block would start 16 bytes before address 0x10, below address 0 (its first line, at the "
            "address, is the block's last one in memory)");
  file.addressOffset.Assign(u"1/0");
  EXPECT_EQ(
      ReadFailureMessage(file, *twoD, outcome, 24, kPanel),
      "the offset \"1/0\" (inf) times the multiplier 1 gives no usable address (not a number, infinite, "
      "or beyond the signed 64-bit range)");
}

// Each field in use that does not parse is named, in the order of the fields, with the parser's
// reason; fields not in use (a stride that is off, the range of an automatic view) are not.
TEST(ReadMessages, FieldsThatDoNotParse) {
  constexpr MessageNames kSnap{"quorvel-snap", true};
  FileSetting file;
  file.addressOffset.Assign(u"0x");
  auto twoD = TwoD(u"w+", u"0x10", u"(4");
  twoD->pixelStride.Assign(u"+");  // not enabled
  twoD->minimum.Assign(u"1 2");
  EXPECT_EQ(ParseFailureMessages(file, *twoD, kPanel),
            (std::vector<std::string>{
                "address offset \"0x\" does not parse (hexadecimal number without digits at position 0); it "
                "counts as 0",
                "width \"w+\" does not parse (Unexpected token \"w\" found at position 0); it counts as 0",
                "line stride \"(4\" does not parse (Missing parenthesis); it counts as 0",
                "minimum \"1 2\" does not parse (Unexpected value \"2\" found at position 2); it counts as 0"}));
  twoD->rangeMode = 1;  // the range from the data: minimum and maximum are not used
  file.addressOffset.Assign(u"0x10");
  EXPECT_EQ(ParseFailureMessages(file, *twoD, kSnap),
            (std::vector<std::string>{
                "--width \"w+\" does not parse (Unexpected token \"w\" found at position 0); it counts as 0",
                "--line-stride \"(4\" does not parse (Missing parenthesis); it counts as 0"}));

  DataSetting1D oneD;
  oneD.count.Assign(u"round(");
  oneD.viewMin.Assign(u"*");
  EXPECT_EQ(ParseFailureMessages(file, oneD, kSnap).size(), 1u);
  oneD.viewAuto = false;
  const auto lines = ParseFailureMessages(file, oneD, kSnap);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("--count \"round(\" does not parse (", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("--view-min \"*\" does not parse (", 0), 0u) << lines[1];

  DataSettingTEXT text;
  text.byteCount.Assign(u"16*0x10");
  EXPECT_TRUE(ParseFailureMessages(file, text, kPanel).empty());
  text.byteCount.Assign(u"16*0x");
  EXPECT_EQ(ParseFailureMessages(file, text, kPanel),
            (std::vector<std::string>{"byte count \"16*0x\" does not parse (hexadecimal number without digits at "
                                      "position 3); it counts as 0"}));
}

}  // namespace
