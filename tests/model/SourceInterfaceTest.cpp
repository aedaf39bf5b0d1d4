// The same cases against every kind of source: a real child process holding a region of bytes
// in its memory, and a real temporary file holding the same bytes, read through the record
// (ReadSourceBytes with a SourceSetting) and through the source object (model::ISource). What a
// read promises does not depend on where the bytes come from; where the kinds must differ (the
// status of a source that is gone, how it describes itself), the region says what it expects.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "SourceSettings.h"
#include "TempDir.h"
#include "model/Acquisition.h"
#include "model/Expression.h"
#include "model/ExpressionSource.h"
#include "model/Settings.h"
#include "model/Source.h"

using namespace model;

namespace {

constexpr std::size_t kPages = 64;  // the test target's region
constexpr unsigned kMarker = 0x3C;

// One source of the region: kPages pages laid out as the test target program lays them out.
class Region {
 public:
  virtual ~Region() = default;
  // Empty when the source holds the region, else why not.
  virtual std::string Start() = 0;
  // A record that names region byte offset (with the given offset expression and multiplier on
  // top of it, as the panel hands them on).
  virtual std::shared_ptr<SourceSetting> At(uint64_t offset, const std::u16string& expression = u"",
                                            int32_t multiplier = 1) = 0;
  // Fills a page of the region with one byte value, in the source itself.
  virtual bool Fill(std::size_t pageIndex, uint8_t value) = 0;
  // Takes the source away: the process ends, the file is removed.
  virtual void Remove() = 0;
  // Puts another source of the same bytes in its place: the program started again under its
  // name, another file renamed over the path. At() names the new one.
  virtual bool Replace() = 0;
  virtual ReadStatus GoneStatus() const = 0;
  // What the source object says it is, before and after it was first read.
  virtual std::string Described(bool read) const = 0;
  virtual SourceKind KindOf() const = 0;

  std::size_t Page() const { return page_; }
  const std::vector<uint8_t>& Content() const { return content_; }

 protected:
  void Lay(std::size_t page) {
    page_ = page;
    content_.assign(page * kPages, 0);
    for (std::size_t i = 0; i < content_.size(); ++i) {
      if (i < page)
        content_[i] = kMarker;
      else if (i < 2 * page)
        content_[i] = kMarker ^ 0xFF;
      else
        content_[i] = static_cast<uint8_t>((i * 31 + kMarker) & 0xFF);
    }
  }
  void Filled(std::size_t pageIndex, uint8_t value) {
    std::fill_n(content_.begin() + static_cast<std::ptrdiff_t>(pageIndex * page_), page_, value);
  }

 private:
  std::size_t page_ = 0;
  std::vector<uint8_t> content_;
};

class ProcessRegion : public Region {
 public:
  std::string Start() override {
    if (!child_.Start(program_, kMarker)) return "the test target did not start";
    Lay(child_.PageSize());
    std::vector<uint8_t> probe;
    if (ReadSourceBytes(probe, *At(0), 1).status == ReadStatus::PermissionDenied)
      return "this system does not allow reading another process (see Permissions in README.md)";
    return {};
  }
  std::shared_ptr<SourceSetting> At(uint64_t offset, const std::u16string& expression = u"",
                                    int32_t multiplier = 1) override {
    auto setting = support::ByName(program_.Name(), child_.Address() + offset);
    setting->addressOffset = expression;
    setting->offsetMultiplier = multiplier;
    return setting;
  }
  bool Fill(std::size_t pageIndex, uint8_t value) override {
    char command[32];
    std::snprintf(command, sizeof command, "fill %zu %02x", pageIndex, value);
    if (child_.Command(command) != "ok") return false;
    Filled(pageIndex, value);
    return true;
  }
  void Remove() override { child_.Kill(); }
  bool Replace() override {
    child_.Kill();
    return child_.Start(program_, kMarker) && child_.PageSize() == Page();
  }
  ReadStatus GoneStatus() const override { return ReadStatus::ProcessNotFound; }
  std::string Described(bool read) const override {
    const std::string named = "process \"" + program_.Name() + "\"";
    return read ? named + " (pid " + std::to_string(child_.Pid()) + ")" : named;
  }
  SourceKind KindOf() const override { return SourceKind::Process; }

 private:
  support::ChildProgram program_{"interface"};
  support::ChildProcess child_;
};

class FileRegion : public Region {
 public:
  std::string Start() override {
    if (!dir_.Valid()) return "no temporary folder";
    Lay(static_cast<std::size_t>(sysconf(_SC_PAGESIZE)));
    path_ = dir_.Write("region.bin", Content());
    return {};
  }
  std::shared_ptr<SourceSetting> At(uint64_t offset, const std::u16string& expression = u"",
                                    int32_t multiplier = 1) override {
    auto setting = support::File(path_.string(), offset);
    setting->addressOffset = expression;
    setting->offsetMultiplier = multiplier;
    return setting;
  }
  bool Fill(std::size_t pageIndex, uint8_t value) override {
    Filled(pageIndex, value);
    dir_.Write("region.bin", Content());
    return true;
  }
  void Remove() override { std::filesystem::remove(path_); }
  bool Replace() override {
    // Written beside it while the old file still exists (so it cannot get the old one's inode),
    // then renamed over it, as programs replace a file.
    const std::filesystem::path next = dir_.Write("region.next", Content());
    std::error_code ec;
    std::filesystem::rename(next, path_, ec);
    return !ec;
  }
  ReadStatus GoneStatus() const override { return ReadStatus::FileMissing; }
  std::string Described(bool) const override { return "file \"" + path_.string() + "\""; }
  SourceKind KindOf() const override { return SourceKind::File; }

 private:
  support::TempDir dir_{"interface"};
  std::filesystem::path path_;
};

// A source object that passes everything on to another one and notes the reads and range
// checks, or answers the range check itself: as a source implemented outside the model would.
class Wrapping final : public ISource {
 public:
  explicit Wrapping(ISource& inner) : inner_(inner) {}
  SourceKind Kind() const override { return inner_.Kind(); }
  ReadOutcome Read(uint64_t address, void* dest, std::size_t size) override {
    calls.push_back("read " + std::to_string(size));
    return inner_.Read(address, dest, size);
  }
  RangeCheck CheckRange(uint64_t address, std::size_t size) override {
    calls.push_back("check " + std::to_string(size));
    return answer ? *answer : inner_.CheckRange(address, size);
  }
  std::string Describe() const override { return inner_.Describe(); }
  std::string WhyUnavailable() override { return inner_.WhyUnavailable(); }
  SourceIdentity Identity() override { return inner_.Identity(); }
  int PointerBytes() override { return inner_.PointerBytes(); }
  SymbolLookup FindSymbol(std::string_view text) override { return inner_.FindSymbol(text); }
  SymbolLookup ModuleBase(std::string_view name) override { return inner_.ModuleBase(name); }
  ModuleList Modules() override { return inner_.Modules(); }
  bool BigEndian() override { return inner_.BigEndian(); }

  std::vector<std::string> calls;
  std::optional<RangeCheck> answer;

 private:
  ISource& inner_;
};

enum class Kind { Process, File };

class SourceInterface : public testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    if (GetParam() == Kind::Process)
      source_ = std::make_unique<ProcessRegion>();
    else
      source_ = std::make_unique<FileRegion>();
    const std::string problem = source_->Start();
    if (problem.find("does not allow") != std::string::npos) GTEST_SKIP() << problem;
    ASSERT_EQ(problem, "");
  }

  std::vector<uint8_t> Expected(std::size_t from, std::size_t size) const {
    const auto& content = source_->Content();
    return {content.begin() + static_cast<std::ptrdiff_t>(from),
            content.begin() + static_cast<std::ptrdiff_t>(from + size)};
  }

  std::unique_ptr<Region> source_;
};

TEST_P(SourceInterface, ReadsTheBytesAtBasePlusOffsetTimesMultiplier) {
  const std::size_t page = source_->Page();
  struct Case {
    uint64_t base;              // region offset in the base address
    std::u16string expression;  // offset expression
    int32_t multiplier;
    std::size_t from;  // where the bytes must come from
    int32_t size;
  };
  const Case cases[] = {
      {0, u"", 1, 0, 1},
      {0, u"", 1, 0, static_cast<int32_t>(3 * page)},  // across the marker pages into the pattern
      {0, u"2", static_cast<int32_t>(page), 2 * page, 100},
      {page, u"7*3+1", 2, page + 44, static_cast<int32_t>(page)},
      {5 * page, u"-16", 1, 5 * page - 16, 32},
      {0, u"", 1, 0, static_cast<int32_t>(kPages * page)},  // the whole region
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "base +" << c.base << ", size " << c.size << ", from " << c.from);
    const auto setting = source_->At(c.base, c.expression, c.multiplier);
    std::vector<uint8_t> buffer;
    const ReadOutcome outcome = ReadSourceBytes(buffer, *setting, c.size);
    EXPECT_EQ(outcome.status, ReadStatus::Ok);
    EXPECT_EQ(outcome.bytesCopied, static_cast<std::size_t>(c.size));
    EXPECT_EQ(buffer, Expected(c.from, static_cast<std::size_t>(c.size)));
    // The same through the source object, and through a peek of its first byte.
    const std::unique_ptr<ISource> object = OpenSource(*setting);
    ASSERT_TRUE(object);
    std::vector<uint8_t> viaObject;
    const ReadOutcome objectOutcome = ReadSourceBytes(viaObject, *object, *setting, c.size);
    EXPECT_EQ(objectOutcome.status, ReadStatus::Ok);
    EXPECT_EQ(objectOutcome.address, outcome.address);
    EXPECT_EQ(viaObject, buffer);
    const ExpressionSourceScope scope(object.get());
    EXPECT_EQ(Evaluate(u"u8(" + support::Widen(std::to_string(outcome.address)) + u")"), buffer[0]);
    EXPECT_EQ(scope.FirstFailure().kind, ExpressionFailureKind::None) << scope.FirstFailure().message;
  }
}

TEST_P(SourceInterface, AStartShiftMovesTheReadBackAndIsPartOfTheAddress) {
  const std::size_t page = source_->Page();
  std::vector<uint8_t> plain, shifted;
  const auto setting = source_->At(4 * page);
  const ReadOutcome at = ReadSourceBytes(plain, *setting, 64);
  const ReadOutcome before = ReadSourceBytes(shifted, *setting, 64, -static_cast<int64_t>(3 * page));
  EXPECT_EQ(at.status, ReadStatus::Ok);
  EXPECT_EQ(before.status, ReadStatus::Ok);
  EXPECT_EQ(at.address - before.address, 3 * page);
  EXPECT_EQ(plain, Expected(4 * page, 64));
  EXPECT_EQ(shifted, Expected(page, 64));
}

TEST_P(SourceInterface, NothingToReadAndBadAddressesLeaveTheBytes) {
  std::vector<uint8_t> buffer;
  ASSERT_EQ(ReadSourceBytes(buffer, *source_->At(0), 16).status, ReadStatus::Ok);
  const std::vector<uint8_t> held = buffer;
  for (int32_t size : {0, -1, INT32_MIN}) {
    const ReadOutcome outcome = ReadSourceBytes(buffer, *source_->At(0), size);
    EXPECT_FALSE(outcome.wentAhead);
    EXPECT_EQ(outcome.status, ReadStatus::NothingToRead);
    EXPECT_EQ(buffer, held);
  }
  for (const std::u16string expression : {u"0/0", u"1/0", u"1e300"}) {
    const ReadOutcome outcome = ReadSourceBytes(buffer, *source_->At(0, expression, 1000), 16);
    EXPECT_EQ(outcome.status, ReadStatus::BadAddress);
    EXPECT_EQ(buffer, held);
  }
}

TEST_P(SourceInterface, ChangedDataIsSeenByTheNextReadIntoTheSameStorage) {
  const std::size_t page = source_->Page();
  std::vector<uint8_t> buffer;
  const auto setting = source_->At(4 * page);
  ASSERT_EQ(ReadSourceBytes(buffer, *setting, static_cast<int32_t>(2 * page)).status, ReadStatus::Ok);
  const uint8_t* storage = buffer.data();
  ASSERT_TRUE(source_->Fill(5, 0x42));
  ASSERT_EQ(ReadSourceBytes(buffer, *setting, static_cast<int32_t>(2 * page)).status, ReadStatus::Ok);
  EXPECT_EQ(buffer, Expected(4 * page, 2 * page));
  EXPECT_EQ(buffer[page], 0x42);
  EXPECT_EQ(buffer.data(), storage);
}

TEST_P(SourceInterface, AGoneSourceKeepsTheBytesWithZerosWhereTheCountGrew) {
  std::vector<uint8_t> buffer;
  const auto setting = source_->At(0);
  ASSERT_EQ(ReadSourceBytes(buffer, *setting, 16).status, ReadStatus::Ok);
  source_->Remove();
  const ReadOutcome outcome = ReadSourceBytes(buffer, *setting, 32);
  EXPECT_TRUE(outcome.wentAhead);
  EXPECT_EQ(outcome.status, source_->GoneStatus());
  EXPECT_EQ(outcome.bytesCopied, 0u);
  std::vector<uint8_t> expected = Expected(0, 16);
  expected.resize(32, 0);
  EXPECT_EQ(buffer, expected);
}

TEST_P(SourceInterface, AGoneSourceReadThroughItsObjectKeepsTheBytesToo) {
  std::vector<uint8_t> buffer;
  const auto setting = source_->At(0);
  const std::unique_ptr<ISource> before = OpenSource(*setting);  // opened before the source goes
  ASSERT_EQ(ReadSourceBytes(buffer, *before, *setting, 16).status, ReadStatus::Ok);
  source_->Remove();
  const std::unique_ptr<ISource> after = OpenSource(*setting);
  for (ISource* object : {before.get(), after.get()}) {
    const ReadOutcome outcome = ReadSourceBytes(buffer, *object, *setting, 32);
    EXPECT_TRUE(outcome.wentAhead);
    EXPECT_EQ(outcome.status, source_->GoneStatus());
    EXPECT_EQ(outcome.bytesCopied, 0u);
    std::vector<uint8_t> expected = Expected(0, 16);
    expected.resize(32, 0);
    EXPECT_EQ(buffer, expected);
    // A peek of it is NaN with a reason; the identity is not known.
    const ExpressionSourceScope scope(object);
    EXPECT_TRUE(std::isnan(Evaluate(u"u8(" + support::Widen(std::to_string(outcome.address)) + u")")));
    EXPECT_NE(scope.FirstFailure().kind, ExpressionFailureKind::None);
    EXPECT_FALSE(scope.FirstFailure().message.empty());
  }
  EXPECT_FALSE(after->Identity().known);
}

TEST_P(SourceInterface, TheObjectSaysWhatItIsAndWhatIdentifiesIt) {
  const auto setting = source_->At(0);
  const std::unique_ptr<ISource> object = OpenSource(*setting);
  ASSERT_TRUE(object);
  EXPECT_EQ(object->Kind(), source_->KindOf());
  EXPECT_EQ(object->Describe(), source_->Described(false));
  std::vector<uint8_t> buffer;
  ASSERT_EQ(ReadSourceBytes(buffer, *object, *setting, 64).status, ReadStatus::Ok);
  EXPECT_EQ(object->Describe(), source_->Described(true));
  EXPECT_EQ(object->WhyUnavailable(), "");

  // The identity: known, the same across reads and for another object of the same record.
  const SourceIdentity identity = object->Identity();
  EXPECT_TRUE(identity.known);
  EXPECT_EQ(identity.kind, source_->KindOf());
  ASSERT_EQ(ReadSourceBytes(buffer, *object, *setting, 64).status, ReadStatus::Ok);
  EXPECT_EQ(object->Identity(), identity);
  EXPECT_EQ(OpenSource(*setting)->Identity(), identity);

  // The test target is a 64-bit program; a file's pointers are 8 bytes too.
  EXPECT_EQ(object->PointerBytes(), 8);
  const SymbolLookup base = object->ModuleBase("");
  const SymbolLookup symbol = object->FindSymbol("no_such_symbol_here");
  if (source_->KindOf() == SourceKind::Process) {
    EXPECT_EQ(base.found, SymbolLookup::Found::Address);
    EXPECT_NE(base.address, 0u);
    EXPECT_EQ(symbol.found, SymbolLookup::Found::NoSymbol);
    EXPECT_EQ(object->ModuleBase("libno-such-module.so").found, SymbolLookup::Found::NoModule);
  } else {
    EXPECT_EQ(base.found, SymbolLookup::Found::NoSymbols);
    EXPECT_EQ(symbol.found, SymbolLookup::Found::NoSymbols);
  }

  // Another source in its place has another identity.
  ASSERT_TRUE(source_->Replace());
  const SourceIdentity replaced = OpenSource(*source_->At(0))->Identity();
  EXPECT_TRUE(replaced.known);
  EXPECT_NE(replaced, identity);
}

// An object holds the process it opened for its life: the reads of one read cycle all read that
// process, and one that ended is not swapped for another started under its name meanwhile.
TEST_P(SourceInterface, AProcessObjectKeepsToTheProcessItOpened) {
  if (source_->KindOf() != SourceKind::Process) GTEST_SKIP() << "a file is opened anew by every read";
  const auto setting = source_->At(0);
  const std::unique_ptr<ISource> object = OpenSource(*setting);
  std::vector<uint8_t> buffer;
  ASSERT_EQ(ReadSourceBytes(buffer, *object, *setting, 16).status, ReadStatus::Ok);
  ASSERT_TRUE(source_->Replace());
  const auto again = source_->At(0);
  EXPECT_EQ(ReadSourceBytes(buffer, *object, *again, 16).status, ReadStatus::ProcessNotFound);
  EXPECT_EQ(ReadSourceBytes(buffer, *OpenSource(*again), *again, 16).status, ReadStatus::Ok);
}

// The read and the peeks of its address go through the object given, the range is checked
// before the buffer is sized, and what the check answers decides how far the buffer grows.
TEST_P(SourceInterface, AReadGoesThroughTheObjectItIsGiven) {
  const std::size_t page = source_->Page();
  const auto plain = source_->At(0);
  const std::unique_ptr<ISource> inner = OpenSource(*plain);
  const uint64_t first = ReadAddress(*plain).value_or(0);
  // The offset peeks the region's first byte and adds nothing.
  const auto setting = source_->At(page, u"u8(" + support::Widen(std::to_string(first)) + u") * 0");
  Wrapping wrapping(*inner);
  const ExpressionSourceScope scope(&wrapping);
  std::vector<uint8_t> buffer;
  ASSERT_EQ(ReadSourceBytes(buffer, wrapping, *setting, 64).status, ReadStatus::Ok);
  EXPECT_EQ(wrapping.calls, (std::vector<std::string>{"read 1", "check 64", "read 64"}));
  EXPECT_EQ(buffer, Expected(page, 64));
  EXPECT_EQ(scope.FirstFailure().kind, ExpressionFailureKind::None) << scope.FirstFailure().message;

  // A range refused: nothing is read, the buffer stays as it was.
  const std::vector<uint8_t> held = buffer;
  wrapping.answer = RangeCheck{ReadStatus::Unreadable, 0};
  const ReadOutcome refused = ReadSourceBytes(buffer, wrapping, *plain, 128);
  EXPECT_FALSE(refused.wentAhead);
  EXPECT_EQ(refused.status, ReadStatus::Unreadable);
  EXPECT_EQ(buffer, held);
  // Fewer bytes deliverable: the buffer grows no further than that, and the read says so.
  wrapping.answer = RangeCheck{ReadStatus::Ok, 100};
  const ReadOutcome cut = ReadSourceBytes(buffer, wrapping, *plain, 128);
  EXPECT_TRUE(cut.wentAhead);
  EXPECT_EQ(cut.status, ReadStatus::ShortRead);
  EXPECT_EQ(buffer, Expected(0, 100));
}

INSTANTIATE_TEST_SUITE_P(Sources, SourceInterface, testing::Values(Kind::Process, Kind::File),
                         [](const testing::TestParamInfo<Kind>& info) {
                           return info.param == Kind::Process ? "Process" : "File";
                         });

}  // namespace
