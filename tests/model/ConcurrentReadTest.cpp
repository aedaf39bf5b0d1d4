// Several threads evaluate and read at once, as the readers of several documents do beside the
// window's thread: each with its own source objects and scopes, on one real process (a static
// quorvel-demo), through sym, mod, ptr and the peeks, the module caches they share (emptied now
// and then by one of them), and plain arithmetic whose value must be the thread's own. Meant to
// be run under ThreadSanitizer too.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DemoLayout.h"
#include "DemoProcess.h"
#include "SourceSettings.h"
#include "TempDir.h"
#include "model/Acquisition.h"
#include "model/Expression.h"
#include "model/ExpressionSource.h"
#include "model/ProcessModules.h"
#include "model/Settings.h"
#include "model/Source.h"

using namespace model;

namespace {

constexpr int kThreads = 6;
constexpr int kRounds = 25;

// What went wrong on one thread, kept for the main thread to report (gtest's assertions are for
// the thread that runs the test).
struct Problems {
  std::vector<std::string> list;
  void Add(std::string what) {
    if (list.size() < 8) list.push_back(std::move(what));
  }
};

bool NamedPictureIsRight(const std::vector<uint8_t>& bytes) {
  if (bytes.size() != demo::kNamedBytes) return false;
  for (int y = 0; y < demo::kNamedHeight; y += 7) {
    for (int x = 0; x < demo::kNamedWidth; x += 5) {
      const demo::Bgra p = demo::StaticNamedPixel(x, y);
      const uint8_t* got =
          &bytes[static_cast<std::size_t>(y) * demo::kNamedLineBytes + static_cast<std::size_t>(x) * 4];
      if (got[0] != p.b || got[1] != p.g || got[2] != p.r || got[3] != p.a) return false;
    }
  }
  return true;
}

// One document's read cycle, many times over: the sizes and the address from the process's
// symbols, the bytes through the same source object.
void ReadCycles(int thread, const support::DemoProcess& demo, const std::string& name, Problems& problems) {
  const auto byId = support::ById(demo.Id(), 0);
  const auto byName = support::ByName(name, 0);
  for (auto* s : {byId.get(), byName.get()}) s->addressOffset.Assign(u"ptr(sym(\"demo_picture\"))");
  DataSetting2D data;
  data.colorFormat = 2;  // B8G8R8A8
  data.width = u"u32(sym(\"demo_picture_size\"))";
  data.height = u"u32(sym(\"demo_picture_size\") + 4)";
  const std::u16string base = support::Widen(std::to_string(demo.Base()));
  std::vector<uint8_t> bytes;
  for (int round = 0; round < kRounds; ++round) {
    const ProcessSetting& setting = (round + thread) % 2 == 0 ? *byId : *byName;
    if (thread == 0 && round % 5 == 0) ProcessModules::ForgetAll();  // the others look up again meanwhile
    const std::unique_ptr<ISource> source = OpenSource(setting);
    const ExpressionSourceScope scope(source.get());
    // Arithmetic that only this thread and round evaluate: a parser shared between threads would
    // give another thread's value now and then.
    const double own = thread * 1000 + round;
    const std::u16string arithmetic =
        support::Widen(std::to_string(thread * 1000) + "+" + std::to_string(round));
    if (Evaluate(arithmetic) != own) problems.Add("arithmetic of another thread");
    const int32_t size = data.ReadSize();
    if (size != static_cast<int32_t>(demo::kNamedBytes)) {
      problems.Add("read size " + std::to_string(size) + ": " + scope.FirstFailure().message);
      continue;
    }
    const ReadOutcome outcome = ReadSourceBytes(bytes, *source, setting, size, data.ReadStartShift());
    if (outcome.status != ReadStatus::Ok || !NamedPictureIsRight(bytes))
      problems.Add(std::string("named picture: ") + std::string(ReadStatusText(outcome.status)));
    // Peeks at the fixed region: the text's byte i is i; and the main program is mapped.
    const int at = (thread * 31 + round) % static_cast<int>(demo::kTextBytes);
    if (Evaluate(u"u8(" + base + u" + " + support::Widen(std::to_string(at)) + u")") != at)
      problems.Add("peek of text byte " + std::to_string(at));
    if (Evaluate(u"u32(mod(\"\")) == 1179403647") != 1) problems.Add("mod(\"\") is no ELF header");
    if (Evaluate(u"u32(sym(\"demo::g_frame\"))") != 0) problems.Add("demo::g_frame is not 0");
    if (scope.FirstFailure().kind != ExpressionFailureKind::None) problems.Add(scope.FirstFailure().message);
    // The record's own path inside a scope for the record reads the same.
    const ExpressionSourceScope recordScope(&setting);
    if (ReadSourceBytes(bytes, setting, size).status != ReadStatus::Ok || !NamedPictureIsRight(bytes))
      problems.Add("named picture through the record");
  }
}

TEST(ConcurrentRead, SeveralThreadsEvaluateAndReadOneProcessAtOnce) {
  const support::TempDir dir("threads");
  ASSERT_TRUE(dir.Valid());
  const std::string name = "qv-threads-" + std::to_string(::getpid());
  support::DemoProcess demo(dir.Path(), name, true);
  ASSERT_TRUE(demo.Started());
  {
    std::vector<uint8_t> probe;
    if (ReadSourceBytes(probe, *support::ById(demo.Id(), demo.Base()), 1).status ==
        ReadStatus::PermissionDenied)
      GTEST_SKIP() << "this system does not allow reading another process (see Permissions in README.md)";
  }
  std::vector<Problems> problems(kThreads);
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] { ReadCycles(t, demo, name, problems[static_cast<std::size_t>(t)]); });
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < kThreads; ++t)
    for (const std::string& p : problems[static_cast<std::size_t>(t)].list)
      ADD_FAILURE() << "thread " << t << ": " << p;
}

}  // namespace
