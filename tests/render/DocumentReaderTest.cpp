// A document's reader against a real temporary file, with the copying step held at a gate where
// a case needs a read that is still under way: the order in which requests are carried out, what
// each frame holds, the bytes a failed read keeps, and ending a reader whose read does not return.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "SourceSettings.h"
#include "TempDir.h"
#include "WrappedSource.h"
#include "model/Acquisition.h"
#include "model/Settings.h"
#include "model/Vocabulary.h"
#include "render/DocumentReader.h"

using namespace model;
using namespace render;
using namespace std::chrono_literals;

namespace {

std::shared_ptr<DataSettingTEXT> Text(const std::u16string& count) {
  auto s = std::make_shared<DataSettingTEXT>();
  s->byteCount.Assign(count);
  return s;
}

std::shared_ptr<DataSetting2D> Picture(int w, int h) {
  auto s = std::make_shared<DataSetting2D>();
  s->width.Assign(support::Widen(std::to_string(w)));
  s->height.Assign(support::Widen(std::to_string(h)));
  s->colorFormat = static_cast<int32_t>(ColorFormat::U8);
  s->minimum.Assign(u"0");
  s->maximum.Assign(u"255");
  return s;
}

// Frames arrive on the reader's thread's wake; the test thread waits for them here.
class Frames {
 public:
  DocumentReader::Wake Wake() {
    return [this] {
      const std::lock_guard lock(mutex_);
      ++wakes_;
      changed_.notify_all();
    };
  }
  // The next frame, taken as the window would take it after a wake.
  std::optional<ReadFrame> Next(DocumentReader& reader, std::chrono::milliseconds timeout = 5s) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      int seen = 0;
      {
        const std::lock_guard lock(mutex_);
        seen = wakes_;
      }
      if (std::optional<ReadFrame> frame = reader.Take()) return frame;
      std::unique_lock lock(mutex_);
      if (!changed_.wait_until(lock, until, [&] { return wakes_ != seen; })) return reader.Take();
    }
  }
  int Wakes() const {
    const std::lock_guard lock(mutex_);
    return wakes_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  int wakes_ = 0;
};

// A source whose reads wait at a gate until the test opens it.
class GatedStep {
 public:
  DocumentReader::SourceMaker Step() {
    return support::WrappedSource::Maker([this](uint64_t, void*, std::size_t, const auto& read) {
      {
        std::unique_lock lock(mutex_);
        ++arrived_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return passes_ > 0; });
        --passes_;
      }
      ++copies_;
      return read();
    });
  }
  void Pass(int n = 1) {
    const std::lock_guard lock(mutex_);
    passes_ += n;
    changed_.notify_all();
  }
  bool WaitArrived(int n) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 5s, [&] { return arrived_ >= n; });
  }
  int Copies() const { return copies_; }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int arrived_ = 0;
  int passes_ = 0;
  std::atomic<int> copies_{0};
};

std::vector<uint8_t> Counting(std::size_t n, uint8_t from = 0) {
  std::vector<uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(from + i);
  return bytes;
}

class DocumentReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.Valid()); }
  SourceSettingPtr FileWith(const std::vector<uint8_t>& bytes) {
    return support::File(dir_.Write("data.bin", bytes).string());
  }
  support::TempDir dir_{"reader"};
  Frames frames_;
};

TEST_F(DocumentReaderTest, AFrameHoldsWhatItWasMadeUnder) {
  DocumentReader reader(frames_.Wake());
  const SourceSettingPtr source = FileWith(Counting(64));
  const DataSettingPtr data = Text(u"16");
  ASSERT_TRUE(reader.Submit({ReadRequest::Kind::Read, {source, data}, false}));
  std::optional<ReadFrame> frame = frames_.Next(reader);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->kind, ReadRequest::Kind::Read);
  EXPECT_EQ(frame->settings.source, source);
  EXPECT_EQ(frame->settings.data, data);
  EXPECT_EQ(frame->outcome.status, ReadStatus::Ok);
  ASSERT_TRUE(frame->bytes);
  EXPECT_EQ(*frame->bytes, Counting(16));
  EXPECT_TRUE(frame->reprepared);
  ASSERT_TRUE(frame->rendition);
  EXPECT_EQ(frame->rendition->Kind(), DataKind::Text);
  const auto* text = std::get_if<ResolvedText>(&frame->draw);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->cells, 16u);
  EXPECT_EQ(frame->words.size, 16);
  EXPECT_TRUE(frame->words.failure.empty());
  EXPECT_EQ(frame->words.sourceName, (dir_ / "data.bin").string());
  EXPECT_TRUE(frame->words.parseFailure.empty());
  EXPECT_FALSE(reader.Busy());

  // A field that does not parse reads as 0 and is named in the words of the read.
  ASSERT_TRUE(reader.Submit({ReadRequest::Kind::Read, {source, Text(u"8+")}, false}));
  frame = frames_.Next(reader);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->words.parseFailure.rfind("byte count \"8+\" does not parse (Unexpected end", 0), 0u)
      << frame->words.parseFailure;

  // A 2D record whose size does not fit the bytes: the frame says why and brings no rendition,
  // so that the picture shown stays.
  ASSERT_TRUE(reader.Submit({ReadRequest::Kind::Process, {source, Picture(5, 5)}, false}));
  frame = frames_.Next(reader);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->prepared.status, PrepareResult::Status::Unusable);
  EXPECT_FALSE(frame->rendition);
  EXPECT_FALSE(frame->drawFailure.empty());
}

// While a read is under way: an "auto" tick is skipped, a Read is kept once (the newest one), a
// Process runs after it on the bytes it produced; the next request waits until the frame is taken.
TEST_F(DocumentReaderTest, RequestsWhileOneIsUnderWay) {
  GatedStep gate;
  DocumentReader reader(frames_.Wake(), gate.Step());
  const SourceSettingPtr source = FileWith(Counting(64));
  const DataSettingPtr first = Text(u"8");
  const DataSettingPtr older = Text(u"12");
  const DataSettingPtr newest = Text(u"16");
  const DataSettingPtr picture = Picture(4, 4);

  ASSERT_TRUE(reader.Submit({ReadRequest::Kind::Read, {source, first}, false}));
  ASSERT_TRUE(gate.WaitArrived(1));
  EXPECT_TRUE(reader.RunningSince().has_value());
  EXPECT_FALSE(reader.Submit({ReadRequest::Kind::Read, {source, first}, true}));  // a tick: skipped
  EXPECT_TRUE(reader.Submit({ReadRequest::Kind::Read, {source, older}, false}));
  EXPECT_TRUE(reader.Submit({ReadRequest::Kind::Read, {source, newest}, false}));
  EXPECT_TRUE(reader.Submit({ReadRequest::Kind::Process, {source, picture}, false}));
  EXPECT_TRUE(reader.Busy());

  gate.Pass(2);
  std::optional<ReadFrame> a = frames_.Next(reader);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->settings.data, first);
  EXPECT_EQ(a->bytes->size(), 8u);
  std::optional<ReadFrame> b = frames_.Next(reader);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->kind, ReadRequest::Kind::Read);
  EXPECT_EQ(b->settings.data, newest);
  EXPECT_EQ(*b->bytes, Counting(16));
  std::optional<ReadFrame> c = frames_.Next(reader);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->kind, ReadRequest::Kind::Process);
  EXPECT_EQ(c->settings.data, picture);
  EXPECT_EQ(c->bytes, b->bytes);  // the bytes that read produced
  ASSERT_TRUE(c->rendition);
  EXPECT_EQ(c->rendition->Kind(), DataKind::TwoD);
  ASSERT_TRUE(c->layout);
  EXPECT_EQ(c->layout->w, 4);
  EXPECT_FALSE(frames_.Next(reader, 200ms));
  EXPECT_EQ(gate.Copies(), 2);
  EXPECT_FALSE(reader.Busy());
}

// A read that copies less than it asked for keeps the bytes held before past what it copied, and
// zeros where the count grew; the buffers handed back are used again.
TEST_F(DocumentReaderTest, ANewReadStartsFromTheBytesHeld) {
  std::atomic<std::size_t> deliver{SIZE_MAX};
  DocumentReader reader(frames_.Wake(), support::WrappedSource::Maker(
                                            [&](uint64_t, void* dest, std::size_t size, const auto& read) {
                                              ReadOutcome outcome = read();
                                              if (deliver.load() < outcome.bytesCopied) {
                                                // What a failed copy leaves past its first bytes is up to the
                                                // system: garbage here.
                                                auto* bytes = static_cast<uint8_t*>(dest);
                                                for (std::size_t i = deliver.load(); i < size; ++i)
                                                  bytes[i] = 0xEE;
                                                outcome.bytesCopied = deliver.load();
                                                outcome.status = ReadStatus::Unreadable;
                                              }
                                              return outcome;
                                            }));
  const SourceSettingPtr source = FileWith(Counting(64));
  ASSERT_TRUE(reader.Submit({ReadRequest::Kind::Read, {source, Text(u"8")}, false}));
  std::optional<ReadFrame> first = frames_.Next(reader);
  ASSERT_TRUE(first);
  ASSERT_EQ(*first->bytes, Counting(8));

  FileWith(Counting(64, 100));
  deliver = 3;
  ASSERT_TRUE(reader.Submit({ReadRequest::Kind::Read, {source, Text(u"12")}, false}));
  std::optional<ReadFrame> second = frames_.Next(reader);
  ASSERT_TRUE(second);
  std::vector<uint8_t> expected = Counting(12);
  for (std::size_t i = 0; i < 3; ++i) expected[i] = static_cast<uint8_t>(100 + i);
  for (std::size_t i = 8; i < 12; ++i) expected[i] = 0;
  EXPECT_EQ(*second->bytes, expected);
  EXPECT_EQ(second->outcome.bytesCopied, 3u);
  EXPECT_FALSE(second->words.failure.empty());

  // The window lets go of the first frame's bytes: the next read writes into them.
  const Bytes* firstBuffer = first->bytes.get();
  reader.Recycle(nullptr, std::move(first->bytes));
  deliver = SIZE_MAX;
  ASSERT_TRUE(reader.Submit({ReadRequest::Kind::Read, {source, Text(u"12")}, false}));
  std::optional<ReadFrame> third = frames_.Next(reader);
  ASSERT_TRUE(third);
  EXPECT_EQ(third->bytes.get(), firstBuffer);
  EXPECT_EQ(*third->bytes, Counting(12, 100));

  // A read that does not go ahead (nothing to read) keeps the bytes and says why.
  ASSERT_TRUE(reader.Submit({ReadRequest::Kind::Read, {source, Text(u"0")}, false}));
  std::optional<ReadFrame> none = frames_.Next(reader);
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->reprepared);
  EXPECT_EQ(none->bytes, third->bytes);
  EXPECT_EQ(none->outcome.status, ReadStatus::NothingToRead);
  EXPECT_FALSE(none->words.failure.empty());
}

// Ending a reader whose read does not come back returns at once; the thread ends on its own once
// the read returns, and its frame is dropped without a wake.
TEST_F(DocumentReaderTest, EndingDuringAReadThatHangs) {
  GatedStep gate;
  const SourceSettingPtr source = FileWith(Counting(64));
  auto reader = std::make_unique<DocumentReader>(frames_.Wake(), gate.Step());
  ASSERT_TRUE(reader->Submit({ReadRequest::Kind::Read, {source, Text(u"8")}, false}));
  ASSERT_TRUE(gate.WaitArrived(1));
  EXPECT_GE(DocumentReader::RunningReaders(), 1);
  const auto start = std::chrono::steady_clock::now();
  reader.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
  EXPECT_FALSE(DocumentReader::WaitForReaders(100ms));
  gate.Pass();
  EXPECT_TRUE(DocumentReader::WaitForReaders(5s));
  EXPECT_EQ(frames_.Wakes(), 0);
}

// Many readers on one source at once, each taking its frames: every frame is whole and its own.
TEST_F(DocumentReaderTest, ReadersSideBySide) {
  const SourceSettingPtr source = FileWith(Counting(256));
  constexpr int kReaders = 6;
  std::vector<std::thread> windows;
  std::atomic<int> good{0};
  for (int r = 0; r < kReaders; ++r)
    windows.emplace_back([&, r] {
      Frames frames;
      DocumentReader reader(frames.Wake());
      for (int i = 0; i < 20; ++i) {
        const int count = 1 + (r * 20 + i) % 256;
        const DataSettingPtr data = Text(support::Widen(std::to_string(count)));
        if (!reader.Submit({ReadRequest::Kind::Read, {source, data}, false})) return;
        std::optional<ReadFrame> frame = frames.Next(reader);
        if (!frame || frame->settings.data != data) return;
        if (*frame->bytes != Counting(static_cast<std::size_t>(count))) return;
        reader.Recycle(std::move(frame->rendition), std::move(frame->bytes));
      }
      ++good;
    });
  for (std::thread& t : windows) t.join();
  EXPECT_EQ(good.load(), kReaders);
}

}  // namespace
