// The same cases against every kind of source: a real child process holding a region of bytes
// in its memory, and a real temporary file holding the same bytes. What a read promises does not
// depend on where the bytes come from; where the kinds must differ (the status of a source that
// is gone), the source says what it expects.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "SourceSettings.h"
#include "TempDir.h"
#include "model/Acquisition.h"
#include "model/Settings.h"

using namespace model;

namespace {

constexpr std::size_t kPages = 64;  // the test target's region
constexpr unsigned kMarker = 0x3C;

// One source of the region: kPages pages laid out as the test target program lays them out.
class Source {
 public:
  virtual ~Source() = default;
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
  virtual ReadStatus GoneStatus() const = 0;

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

class ProcessSource : public Source {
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
  ReadStatus GoneStatus() const override { return ReadStatus::ProcessNotFound; }

 private:
  support::ChildProgram program_{"interface"};
  support::ChildProcess child_;
};

class FileSource : public Source {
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
  ReadStatus GoneStatus() const override { return ReadStatus::FileMissing; }

 private:
  support::TempDir dir_{"interface"};
  std::filesystem::path path_;
};

enum class Kind { Process, File };

class SourceInterface : public testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    if (GetParam() == Kind::Process)
      source_ = std::make_unique<ProcessSource>();
    else
      source_ = std::make_unique<FileSource>();
    const std::string problem = source_->Start();
    if (problem.find("does not allow") != std::string::npos) GTEST_SKIP() << problem;
    ASSERT_EQ(problem, "");
  }

  std::vector<uint8_t> Expected(std::size_t from, std::size_t size) const {
    const auto& content = source_->Content();
    return {content.begin() + static_cast<std::ptrdiff_t>(from),
            content.begin() + static_cast<std::ptrdiff_t>(from + size)};
  }

  std::unique_ptr<Source> source_;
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
    std::vector<uint8_t> buffer;
    const ReadOutcome outcome =
        ReadSourceBytes(buffer, *source_->At(c.base, c.expression, c.multiplier), c.size);
    EXPECT_EQ(outcome.status, ReadStatus::Ok);
    EXPECT_EQ(outcome.bytesCopied, static_cast<std::size_t>(c.size));
    EXPECT_EQ(buffer, Expected(c.from, static_cast<std::size_t>(c.size)));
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

INSTANTIATE_TEST_SUITE_P(Sources, SourceInterface, testing::Values(Kind::Process, Kind::File),
                         [](const testing::TestParamInfo<Kind>& info) {
                           return info.param == Kind::Process ? "Process" : "File";
                         });

}  // namespace
