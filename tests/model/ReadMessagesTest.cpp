// The plain-words texts about reads, as the desktop program names its fields (quorvel-snap's
// wording with its option names is checked by its own end-to-end tests).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/ReadMessages.h"
#include "model/Vocabulary.h"

using namespace model;

namespace {

constexpr MessageNames kPanel{"quorvel", false};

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
  EXPECT_NE(denied.find("ptrace_scope at 0"), std::string::npos) << denied;
  EXPECT_NE(denied.find("sudo setcap cap_sys_ptrace=eip quorvel)"), std::string::npos) << denied;
  if (!PtraceScope().empty()) {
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
      "or beyond 64 bits)");
}

}  // namespace
