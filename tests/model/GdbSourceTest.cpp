// The GDB source against stubs of the tests' own: reads sized to the packet size, run-length and
// garbled replies, stubs without no-ack mode, refused sizes, error replies in a range, silence,
// dropped connections, OpenOCD-like zero-filled reads, a serial line through a pseudo-terminal,
// byte order and names from --symbols, and a recording of every packet sent.
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "FakeGdbStub.h"
#include "model/Acquisition.h"
#include "model/Expression.h"
#include "model/ExpressionSource.h"
#include "model/GdbConnection.h"
#include "model/GdbSource.h"
#include "model/ReadMessages.h"
#include "model/Utf.h"

namespace {

using model::ReadStatus;

std::vector<uint8_t> Pattern(std::size_t size) {
  std::vector<uint8_t> bytes(size);
  // Runs of equal bytes (for the repeats) between changing ones.
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = (i / 64) % 3 == 0 ? 0x11 : static_cast<uint8_t>(i * 7 + i / 256);
  return bytes;
}

std::shared_ptr<model::GdbSetting> Setting(const std::string& address, int32_t runState = 0) {
  auto s = std::make_shared<model::GdbSetting>();
  s->address.Assign(model::Utf8ToUtf16(address));
  s->runState = runState;
  return s;
}

class GdbSourceStub : public ::testing::Test {
 protected:
  void TearDown() override { model::GdbConnection::CloseAll(); }
};

TEST_F(GdbSourceStub, ReadsWholeUnderEveryStubBehaviour) {
  struct Case {
    const char* name;
    support::FakeStubOptions options;
  };
  auto with = [](auto change) {
    support::FakeStubOptions o;
    o.memory = Pattern(20000);
    change(o);
    return o;
  };
  const std::vector<Case> cases = {
      {"plain", with([](auto&) {})},
      {"small packets", with([](auto& o) { o.packetSize = 64; })},
      {"run-length replies", with([](auto& o) { o.runLength = true; })},
      {"garbled replies, acknowledged", with([](auto& o) { o.offerNoAck = false, o.garbleEvery = 3; })},
      {"garbled replies, no acks", with([](auto& o) { o.garbleEvery = 3; })},
      {"binary reads", with([](auto& o) { o.offerBinary = true, o.runLength = true; })},
      {"a stub that refuses large requests", with([](auto& o) { o.refuseAbove = 600; })},
  };
  for (const Case& c : cases) {
    support::FakeGdbStub stub(c.options);
    const auto setting = Setting(stub.Address());
    model::GdbSource source(*setting);
    std::vector<uint8_t> dest(20000 - 3, 0xEE);
    const model::ReadOutcome r = source.Read(c.options.base + 3, dest.data(), dest.size());
    EXPECT_EQ(r.status, ReadStatus::Ok) << c.name << ": " << model::GdbConnection::LastError(stub.Address());
    EXPECT_EQ(r.bytesCopied, dest.size()) << c.name;
    EXPECT_TRUE(std::equal(dest.begin(), dest.end(), c.options.memory.begin() + 3)) << c.name;
    // Every request fits the stub's packet: two hex digits a byte plus the frame.
    EXPECT_LE(stub.LargestRead() * 2 + 4, c.options.packetSize) << c.name;
    EXPECT_EQ(stub.Connections(), 1) << c.name << ": one connection, kept";
    model::GdbConnection::CloseAll();
  }
}

TEST_F(GdbSourceStub, ARangeThatRunsIntoUnreadableMemoryDeliversWhatLiesBefore) {
  support::FakeStubOptions o;
  o.memory = Pattern(4096 + 300);
  support::FakeGdbStub stub(o);
  const auto setting = Setting(stub.Address());
  model::GdbSource source(*setting);
  std::vector<uint8_t> dest(8192, 0xEE);
  model::ReadOutcome r = source.Read(o.base + 100, dest.data(), dest.size());
  EXPECT_TRUE(r.wentAhead);
  EXPECT_EQ(r.status, ReadStatus::Unreadable);
  // Up to the last whole 256-byte piece before the end of the readable memory.
  EXPECT_EQ(r.bytesCopied, 4096 + 256 - 100);
  EXPECT_TRUE(std::equal(dest.begin(), dest.begin() + r.bytesCopied, o.memory.begin() + 100));
  EXPECT_EQ(dest[r.bytesCopied], 0xEE);
  // Nothing readable at all: the E reply.
  r = source.Read(o.base - 16, dest.data(), 8);
  EXPECT_EQ(r.status, ReadStatus::Unreadable);
  EXPECT_EQ(r.bytesCopied, 0u);
  const std::string message =
      model::ReadFailureMessage(*setting, model::DataSettingTEXT{}, r, 8, {"quorvel-snap", true});
  EXPECT_NE(message.find("is not readable in GDB stub " + stub.Address()), std::string::npos) << message;
}

TEST_F(GdbSourceStub, ZeroFilledReadsAreTheStubsBytes) {
  support::FakeStubOptions o;
  o.memory = {1, 2, 3, 4};
  o.zeroFill = true;
  support::FakeGdbStub stub(o);
  const auto setting = Setting(stub.Address());
  model::GdbSource source(*setting);
  uint8_t dest[8];
  std::memset(dest, 0xEE, sizeof dest);
  const model::ReadOutcome r = source.Read(o.base + 2, dest, sizeof dest);
  EXPECT_EQ(r.status, ReadStatus::Ok);
  EXPECT_EQ(std::vector<uint8_t>(dest, dest + 8), (std::vector<uint8_t>{3, 4, 0, 0, 0, 0, 0, 0}));
}

TEST_F(GdbSourceStub, FaultsAreOnePlainLine) {
  // Refused: a port that nobody listens on (the stub's, once it is gone).
  std::string refused;
  {
    support::FakeGdbStub gone({});
    refused = gone.Address();
  }
  const auto setting = Setting(refused);
  model::GdbSource source(*setting);
  uint8_t dest[4];
  model::ReadOutcome r = source.Read(0, dest, 4);
  EXPECT_FALSE(r.wentAhead);
  EXPECT_EQ(r.status, ReadStatus::StubUnavailable);
  std::string message =
      model::ReadFailureMessage(*setting, model::DataSettingTEXT{}, r, 4, {"quorvel-snap", true});
  EXPECT_EQ(message, "cannot connect to the GDB stub at " + refused + ": connection refused");
  EXPECT_EQ(source.WhyUnavailable(), message);

  // Silence: the timeout, stated.
  support::FakeStubOptions o;
  o.memory = Pattern(64);
  o.silentReads = true;
  support::FakeGdbStub silent(o);
  const auto silentSetting = Setting(silent.Address());
  model::GdbSource quiet(*silentSetting);
  const auto start = std::chrono::steady_clock::now();
  r = quiet.Read(o.base, dest, 4);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_TRUE(r.wentAhead);
  EXPECT_EQ(r.status, ReadStatus::StubUnavailable);
  message = model::ReadFailureMessage(*silentSetting, model::DataSettingTEXT{}, r, 4, {"quorvel-snap", true});
  EXPECT_EQ(message, "the GDB stub did not answer within 3 s");

  // Not a stub: the address is no HOST:PORT.
  const auto bad = Setting("nohost");
  model::GdbSource nowhere(*bad);
  EXPECT_EQ(nowhere.Read(0, dest, 4).status, ReadStatus::StubUnavailable);
  EXPECT_NE(nowhere.WhyUnavailable().find("neither HOST:PORT nor a device path"), std::string::npos);
}

TEST_F(GdbSourceStub, ADroppedConnectionIsOpenedAgainAtTheNextRead) {
  support::FakeStubOptions o;
  o.memory = Pattern(256);
  o.dropAfterReads = 1;  // each connection answers one read, then drops
  support::FakeGdbStub stub(o);
  const auto setting = Setting(stub.Address());
  model::GdbSource source(*setting);
  uint8_t dest[16];
  EXPECT_EQ(source.Read(o.base, dest, 16).status, ReadStatus::Ok);
  const model::ReadOutcome dropped = source.Read(o.base, dest, 16);
  EXPECT_EQ(dropped.status, ReadStatus::StubUnavailable);
  EXPECT_EQ(model::GdbConnection::LastError(stub.Address()), "the connection to the GDB stub dropped");
  std::memset(dest, 0, sizeof dest);
  EXPECT_EQ(source.Read(o.base + 16, dest, 16).status, ReadStatus::Ok);
  EXPECT_EQ(dest[5], o.memory[21]);
  EXPECT_EQ(stub.Connections(), 2);
  EXPECT_EQ(model::GdbConnection::LastError(stub.Address()), "");
}

TEST_F(GdbSourceStub, ASerialLineThroughAPseudoTerminal) {
  int master = -1, slave = -1;
  char name[256] = {};
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  // The client opens the line by its path; the test's own end stays open (unread) meanwhile.
  support::FakeStubOptions o;
  o.memory = Pattern(3000);
  o.offerNoAck = false;
  support::FakeGdbStub stub(o, master);
  auto setting = Setting(name);
  setting->baud = 921600;
  model::GdbSource source(*setting);
  std::vector<uint8_t> dest(3000);
  const model::ReadOutcome r = source.Read(o.base, dest.data(), dest.size());
  EXPECT_EQ(r.status, ReadStatus::Ok) << model::GdbConnection::LastError(name);
  EXPECT_EQ(dest, o.memory);

  auto odd = Setting(name);
  odd->baud = 12345;
  model::GdbSource wrongBaud(*odd);
  model::GdbConnection::CloseAll();
  EXPECT_NE(wrongBaud.WhyUnavailable().find("cannot run at 12345 baud"), std::string::npos);
  close(slave);
}

TEST_F(GdbSourceStub, BigEndianTargetsPeekInTheirByteOrder) {
  support::FakeStubOptions o;
  o.memory = {0x12, 0x34, 0x56, 0x78, 0x20, 0x00, 0x00, 0x00};
  o.targetXml = "<?xml version=\"1.0\"?><target><architecture>m68k</architecture></target>";
  support::FakeGdbStub stub(o);
  const auto setting = Setting(stub.Address());
  model::GdbSource source(*setting);
  EXPECT_TRUE(source.BigEndian());
  EXPECT_EQ(source.PointerBytes(), 4);
  const model::ExpressionSourceScope scope(&source);
  EXPECT_EQ(model::Evaluate(u"u32(536870912)"), double(0x12345678));
  EXPECT_EQ(model::Evaluate(u"u16(536870914)"), double(0x5678));
  EXPECT_EQ(model::Evaluate(u"ptr(536870916)"), double(0x20000000));
}

TEST_F(GdbSourceStub, NamesFromSymbolsMovedByTheStubsOffsets) {
  support::FakeStubOptions o;
  o.memory = Pattern(16);
  o.qOffsets = "Text=1000;Data=1000;Bss=1000";
  support::FakeGdbStub stub(o);
  auto setting = Setting(stub.Address());
  setting->symbols.Assign(model::Utf8ToUtf16(QUORVEL_SYMFIX));
  const auto elf = os::ElfSymbols::Load(QUORVEL_SYMFIX);
  ASSERT_TRUE(elf);
  const auto linked = elf->Find("fixture_counter");
  ASSERT_TRUE(linked);
  model::GdbSource source(*setting);
  const model::SymbolLookup found = source.FindSymbol("fixture_counter");
  EXPECT_EQ(found.found, model::SymbolLookup::Found::Address);
  EXPECT_EQ(found.address, *linked + 0x1000);
  EXPECT_EQ(source.FindSymbol("no_such_symbol").found, model::SymbolLookup::Found::NoSymbol);
  EXPECT_EQ(source.FindSymbol("libnone.so!fixture_counter").found, model::SymbolLookup::Found::NoModule);
  const model::ModuleList modules = source.Modules();
  ASSERT_EQ(modules.modules.size(), 1u);
  EXPECT_EQ(modules.modules[0].bias, 0x1000u);
  EXPECT_EQ(source.PointerBytes(), 8);
  EXPECT_FALSE(source.BigEndian());
}

// Under --gdb-pause one stop covers a whole read cycle: its peeks and its reads, through any
// number of source objects on the same stub; the target runs again after it, and the time it was
// held is told.
TEST_F(GdbSourceStub, PauseHoldsTheTargetOnceForAWholeCycle) {
  support::FakeStubOptions o;
  o.memory = Pattern(4096);
  support::FakeGdbStub stub(o);
  const auto setting = Setting(stub.Address(), model::GdbSetting::kPause);
  const auto count = [&](const std::string& packet) {
    const std::vector<std::string> r = stub.Received();
    return std::count(r.begin(), r.end(), packet);
  };
  for (int cycle = 1; cycle <= 2; ++cycle) {
    model::GdbSource source(*setting);
    source.BeginCycle();
    {
      const model::ExpressionSourceScope scope(&source);
      EXPECT_EQ(model::Evaluate(u"u8(536870913)"), o.memory[1]);
    }
    model::GdbSource another(*setting);  // the read's own object, as ReadSourceBytes makes one
    std::vector<uint8_t> dest(4096);
    EXPECT_EQ(another.Read(o.base, dest.data(), dest.size()).status, ReadStatus::Ok);
    EXPECT_EQ(count("\x03"), cycle) << "one stop a cycle";
    source.EndCycle();
    // "c" has no reply: the stub may take it a moment after EndCycle returned.
    for (int i = 0; i < 200 && count("c") < cycle + 1; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(count("c"), cycle + 1) << "resumed on connecting, and after each cycle";
    EXPECT_NE(source.StateText().find("running, held "), std::string::npos) << source.StateText();
  }
}

// An all-stop target resumed by --gdb-resume that stops by itself: its stop reply, out of turn,
// is taken for what it is (not for the memory read's reply), and the state says so.
TEST_F(GdbSourceStub, AStopOutOfTurnIsNotTakenForAReply) {
  support::FakeStubOptions o;
  o.memory = Pattern(64);
  o.stopsByItself = true;
  support::FakeGdbStub stub(o);
  const auto setting = Setting(stub.Address(), model::GdbSetting::kResume);
  model::GdbSource source(*setting);
  std::vector<uint8_t> dest(64);
  const model::ReadOutcome r = source.Read(o.base, dest.data(), dest.size());
  EXPECT_EQ(r.status, ReadStatus::Ok) << model::GdbConnection::LastError(stub.Address());
  EXPECT_EQ(dest, o.memory);
  EXPECT_EQ(source.StateText(), "stopped");
}

// Every packet a client sends on a whole session (connect, read, a read refused, a pause cycle,
// close), against a list of the read-only kinds written out here.
TEST_F(GdbSourceStub, OnlyReadOnlyPacketsAreSent) {
  support::FakeStubOptions o;
  o.memory = Pattern(5000);
  o.packetSize = 256;
  o.targetXml = "<target><architecture>arm</architecture></target>";
  support::FakeGdbStub stub(o);
  for (const int32_t runState : {0, 1, 2}) {
    const auto setting = Setting(stub.Address(), runState);
    model::GdbSource source(*setting);
    std::vector<uint8_t> dest(6000);
    source.BeginCycle();
    source.Read(o.base, dest.data(), dest.size());
    source.FindSymbol("x");
    source.PointerBytes();
    source.EndCycle();
    model::GdbConnection::CloseAll();
  }
  const std::vector<std::string> received = stub.Received();
  ASSERT_FALSE(received.empty());
  const auto readOnly = [](const std::string& p) {
    for (const char* exact : {"?", "c", "D", "vCont?", "vCont;c", "vCont;t", "vStopped", "QStartNoAckMode",
                              "QNonStop:1", "qOffsets", "qfThreadInfo", "qsThreadInfo", "qC", "\x03"})
      if (p == exact) return true;
    for (const char* prefix : {"qSupported", "Hg", "qXfer:features:read:", "qXfer:exec-file:read:",
                               "qXfer:auxv:read:", "qXfer:libraries-svr4:read:"})
      if (p.rfind(prefix, 0) == 0) return true;
    return (p[0] == 'm' || p[0] == 'x') && p.find_first_not_of("0123456789abcdef,", 1) == std::string::npos;
  };
  bool sawMemory = false, sawInterrupt = false;
  for (const std::string& p : received) {
    EXPECT_TRUE(readOnly(p)) << "sent: " << p;
    sawMemory |= p[0] == 'm';
    sawInterrupt |= p == "\x03";
  }
  EXPECT_TRUE(sawMemory);
  EXPECT_TRUE(sawInterrupt) << "the pause cycle stops the resumed target";
}

}  // namespace
