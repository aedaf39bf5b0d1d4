// Core soak: many cycles of read, decode and plot of a live quorvel-demo in one process, the
// way a view re-reads once a second, with all three interpretations and sizes alternating
// between small and large. Prints the resident size after the warm-up cycles, its highest
// value afterwards and the growth; exits 1 when the growth exceeds the limit (release builds;
// under AddressSanitizer the freed-memory quarantine makes the resident size meaningless, and
// LeakSanitizer checks at exit instead).
//
//   quorvel_soak_core [--cycles N] [--warmup N] [--limit-kib N]

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/Acquisition.h"
#include "model/Settings.h"
#include "render/DecodeImage.h"
#include "render/HexText.h"
#include "render/OffscreenImage.h"
#include "render/PlotGraph.h"

using namespace model;
using namespace render;

extern char** environ;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

namespace {

long ResidentKiB() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

std::u16string Widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The demo runs from a copy under a name of its own, so that tests running beside the soak
// and looking for "quorvel-demo" by name never find this live one instead of theirs.
struct Demo {
  pid_t pid = -1;
  unsigned long long base = 0;
  std::string name;
  std::filesystem::path copy;
  bool Start() {
    name = "qdemo-soak-" + std::to_string(getpid());
    copy = std::filesystem::temp_directory_path() / name;
    std::error_code ec;
    std::filesystem::copy_file(std::string(QUORVEL_BINARY_DIR) + "/tools/demo/quorvel-demo", copy,
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) return false;
    int out[2];
    if (pipe(out) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string path = copy.string();
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    const int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (rc != 0) return false;
    FILE* f = fdopen(out[0], "r");
    char line[512];
    while (std::fgets(line, sizeof line, f) != nullptr) {
      if (std::sscanf(line, "region 0x%llx", &base) == 1) break;
    }
    std::fclose(f);  // the demo ignores a closed output after its start lines
    return base != 0;
  }
  ~Demo() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    std::error_code ec;
    std::filesystem::remove(copy, ec);
  }
};

GlyphSet Glyphs() {
  std::array<GlyphSet::Glyph, 256> glyphs;
  for (int b = 0; b < 256; ++b) {
    glyphs[b].width = 17;
    glyphs[b].height = 15;
    glyphs[b].bgra.assign(17 * 15 * 4, static_cast<uint8_t>(b));
  }
  return GlyphSet(std::move(glyphs));
}

}  // namespace

int main(int argc, char** argv) {
  long cycles = 10000, warmup = 300, limitKiB = 2048;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--cycles")) cycles = std::atol(argv[i + 1]);
    if (!std::strcmp(argv[i], "--warmup")) warmup = std::atol(argv[i + 1]);
    if (!std::strcmp(argv[i], "--limit-kib")) limitKiB = std::atol(argv[i + 1]);
  }
  if (warmup >= cycles) warmup = cycles / 5;
  Demo demo;
  if (!demo.Start()) {
    std::fprintf(stderr, "soak: cannot start quorvel-demo\n");
    return 2;
  }
  auto source = [&](bool byName, uint64_t offset) {
    auto s = std::make_shared<ProcessSetting>();
    s->targetKind = byName ? 0 : 1;
    s->processName.Assign(Widen(demo.name));
    s->processId = static_cast<uint32_t>(demo.pid);
    char base[32];
    std::snprintf(base, sizeof base, "%llx", demo.base);
    s->addressBase.Assign(Widen(base));
    s->addressOffset.Assign(Widen(std::to_string(offset)));
    return s;
  };

  // The view's state: one byte list, one value list, one offscreen image of a small screen.
  std::vector<uint8_t> bytes;
  std::vector<double> values;
  OffscreenImage image(810, 610);
  const GlyphSet glyphs = Glyphs();
  const PixelRect client{0, 0, 800, 600};

  long afterWarmup = 0, highest = 0, failures = 0;
  const auto start = std::chrono::steady_clock::now();
  for (long cycle = 0; cycle < cycles; ++cycle) {
    const bool large = (cycle / 3) % 2 == 1;
    const bool byName = cycle % 2 == 0;
    switch (cycle % 3) {
      case 0: {  // 2D: a 64 x 64 corner of the picture, or the whole 512 x 512 U16 image
        DataSetting2D s;
        if (large) {
          s.colorFormat = 7, s.width.Assign(u"512"), s.height.Assign(u"512"), s.minimum.Assign(u"0"), s.maximum.Assign(u"65535");
        } else {
          s.colorFormat = 2, s.width.Assign(u"64"), s.height.Assign(u"64"), s.lineStrideEnabled = true, s.lineStride.Assign(u"1024");
        }
        const uint64_t offset = large ? 266240 : 4096;
        const ReadOutcome r =
            ReadSourceBytes(bytes, *source(byName, offset), s.ReadSize(), s.ReadStartShift());
        failures += r.status != ReadStatus::Ok;
        if (r.wentAhead && !bytes.empty() && !DecodeImage(image, bytes.data(), bytes.size(), s)) ++failures;
        break;
      }
      case 1: {  // 1D: 64 or 1024 float samples of the wave
        DataSetting1D s;
        s.elementType = 8;
        s.count.Assign(large ? u"1024" : u"64");
        const ReadOutcome r = ReadSourceBytes(bytes, *source(byName, 790528), s.ReadSize());
        failures += r.status != ReadStatus::Ok;
        if (r.wentAhead && !bytes.empty()) ConvertValues(values, s, bytes.data(), bytes.size());
        if (!PlotGraph(image, values, s, client, client)) ++failures;
        break;
      }
      default: {  // TEXT: 16 or 256 counter bytes
        DataSettingTEXT s;
        s.byteCount.Assign(large ? u"256" : u"16");
        const ReadOutcome r = ReadSourceBytes(bytes, *source(byName, 0), s.ReadSize());
        failures += r.status != ReadStatus::Ok;
        if (!DrawHexText(image, glyphs, bytes, s)) ++failures;
        break;
      }
    }
    const long rss = ResidentKiB();
    if (cycle + 1 == warmup) afterWarmup = rss;
    if (cycle + 1 > warmup && rss > highest) highest = rss;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const long growth = highest > afterWarmup ? highest - afterWarmup : 0;
  std::printf("soak: %ld cycles in %.1f s (%.0f per second), %ld failed reads or renders\n", cycles, seconds,
              cycles / seconds, failures);
  std::printf("soak: resident after %ld warm-up cycles %ld KiB, highest afterwards %ld KiB, growth %ld KiB (limit %ld)%s\n",
              warmup, afterWarmup, highest, growth, limitKiB, kSanitized ? " [sanitizer build: not judged]" : "");
  if (failures > 0) return 1;
  if (!kSanitized && growth > limitKiB) return 1;
  return 0;
}
