// quorvel-demo: keeps live data at a fixed address so that the viewer has something to show
// and the tests have a real process to read. See DemoLayout.h for what lies where.
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DemoLayout.h"

// The named data (see DemoLayout.h): exported, so that they are found in a stripped copy too.
#ifdef _WIN32
#define DEMO_EXPORT __declspec(dllexport)
#else
// Default visibility overrides a build-wide hidden setting, so the marked names can still enter
// the dynamic symbol table.
#define DEMO_EXPORT __attribute__((visibility("default")))
#endif
// Three 32-bit fields without padding: width at offset 0, height at 4 and lineBytes at 8.
// PrintTable prints an expression that reads the height at offset 4, so reordering the fields
// breaks it.
struct NamedPictureSize {
  uint32_t width;
  uint32_t height;
  uint32_t lineBytes;
};
// The same picture described by one struct, as a program keeps it: its debug information gives
// var("demo_named") the layout (quorvel-snap --var demo_named --2d B8G8R8A8).
struct NamedPicture {
  // Three 32-bit fields take 12 bytes, so in a 64-bit build the compiler puts 4 bytes of padding
  // before pixels, which then lies at offset 16.
  uint32_t width;
  uint32_t height;
  uint32_t stride;
  unsigned char* pixels;
};
extern "C" {
// C linkage keeps the name unmangled, so sym("demo_picture") matches it as written. The pointer is
// null until main has filled the picture and again once the loop has ended; the block belongs to a
// vector in main.
DEMO_EXPORT unsigned char* demo_picture = nullptr;
DEMO_EXPORT NamedPictureSize demo_picture_size = {0, 0, 0};
DEMO_EXPORT NamedPicture demo_named = {0, 0, 0, nullptr};
}
namespace demo {
// Outside the extern "C" block, so its symbol carries the namespace. WriteFrame is its only
// writer, and main counts from 1, so 0 means that no animated frame has been written.
DEMO_EXPORT uint32_t g_frame = 0;
}

namespace {

// The stop handlers do nothing but set this flag; main tests it before each pass of its loop and
// does the cleaning up itself.
volatile std::sig_atomic_t g_stop = 0;
constexpr double kPi = 3.14159265358979323846;

#ifdef _WIN32
constexpr const char* kExecutable = "quorvel-demo.exe";

// Ctrl+C, Ctrl+Break and closing the console end the loop as SIGINT and SIGTERM do on Linux.
BOOL WINAPI OnConsoleEvent(DWORD) {
  g_stop = 1;
  return TRUE;
}
#else
constexpr const char* kExecutable = "quorvel-demo";

void OnSignal(int) { g_stop = 1; }
#endif

struct Options {
  bool still = false;    // --static
  double seconds = -1;   // --seconds N; negative: until a signal
};

void PrintUsage(std::FILE* to) {
  std::fprintf(to,
               "usage: quorvel-demo [--static] [--seconds N]\n"
               "  --static     write a fixed pattern once and leave it unchanged\n"
               "  --seconds N  end after N seconds (default: run until SIGINT or SIGTERM)\n");
}

// Returns false for an unknown argument, a missing number or a bad one. That includes --help,
// which main sorts out afterwards. When --seconds is repeated, the last value counts.
bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--static") {
      o.still = true;
    } else if (arg == "--seconds" && i + 1 < argc) {
      char* end = nullptr;
      const double s = std::strtod(argv[++i], &end);
      // The whole argument must be a number: "5x" leaves *end at 'x' and an empty argument leaves
      // end at its start. Infinity and NaN are refused too, and so are negative values, because a
      // negative Options::seconds means no time limit.
      if (end == argv[i] || *end != '\0' || !std::isfinite(s) || s < 0) return false;
      o.seconds = s;
    } else {
      return false;
    }
  }
  return true;
}

#ifdef _WIN32
// The region and, right behind it, one allocation granule that is reserved but never committed,
// so that a read running off the region's end fails as it does on Linux.
constexpr std::size_t kGuardSize = 64 << 10;

// Reserves region and guard together, at the preferred address or else wherever the system finds
// room, then commits only the first kRegionSize bytes. The result may therefore differ from
// kPreferredBase, and callers must use the returned pointer.
unsigned char* MapRegion() {
  void* want = reinterpret_cast<void*>(static_cast<uintptr_t>(demo::kPreferredBase));
  void* p = VirtualAlloc(want, demo::kRegionSize + kGuardSize, MEM_RESERVE, PAGE_NOACCESS);
  if (p == nullptr) p = VirtualAlloc(nullptr, demo::kRegionSize + kGuardSize, MEM_RESERVE, PAGE_NOACCESS);
  if (p == nullptr) return nullptr;
  if (VirtualAlloc(p, demo::kRegionSize, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
    VirtualFree(p, 0, MEM_RELEASE);
    return nullptr;
  }
  return static_cast<unsigned char*>(p);
}

// MEM_RELEASE demands a size of 0 and gives back the whole reservation, guard included.
void UnmapRegion(unsigned char* region) { VirtualFree(region, 0, MEM_RELEASE); }

int ProcessId() { return static_cast<int>(GetCurrentProcessId()); }

// The text lives in a static buffer, which the next call overwrites.
const char* LastError() {
  static char text[32];
  std::snprintf(text, sizeof text, "error %lu", static_cast<unsigned long>(GetLastError()));
  return text;
}

// Rounding up keeps a short wait from becoming Sleep(0), which would return at once and make the
// loop spin: 1/30 s gives 34 ms, and 0.2 ms gives 1 ms.
void SleepFor(double seconds) { Sleep(static_cast<DWORD>(std::ceil(seconds * 1000))); }

void HandleStopRequests() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }
#else
unsigned char* MapRegion() {
  void* want = reinterpret_cast<void*>(static_cast<uintptr_t>(demo::kPreferredBase));
  // MAP_FIXED_NOREPLACE makes the call fail when something already occupies the range, where plain
  // MAP_FIXED would replace that mapping. The second call then lets the kernel choose the address.
  void* p = mmap(want, demo::kRegionSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE,
                 -1, 0);
  if (p == MAP_FAILED) p = mmap(nullptr, demo::kRegionSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : static_cast<unsigned char*>(p);
}

void UnmapRegion(unsigned char* region) { munmap(region, demo::kRegionSize); }

int ProcessId() { return static_cast<int>(getpid()); }

const char* LastError() { return std::strerror(errno); }

void SleepFor(double seconds) {
  // Splits the time into whole seconds and nanoseconds: 1.25 becomes 1 and 250000000.
  timespec ts{static_cast<time_t>(seconds), static_cast<long>((seconds - std::floor(seconds)) * 1e9)};
  nanosleep(&ts, nullptr);  // a signal ends it early; the loop then looks at g_stop
}

void HandleStopRequests() {
  struct sigaction sa{};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  // If the reader of a piped stdout goes away, a write now returns an error instead of ending the
  // process.
  std::signal(SIGPIPE, SIG_IGN);
  // Under Yama ptrace_scope 1 only ancestors may read a process; this one is meant to be read.
  prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
}
#endif

// Takes the block as a parameter because main calls it while demo_picture is still null.
void WriteStaticNamed(unsigned char* pixels) {
  for (int y = 0; y < demo::kNamedHeight; ++y)
    for (int x = 0; x < demo::kNamedWidth; ++x) {
      const demo::Bgra p = demo::StaticNamedPixel(x, y);
      unsigned char* at = pixels + std::size_t(y) * demo::kNamedLineBytes + std::size_t(x) * 4;
      at[0] = p.b, at[1] = p.g, at[2] = p.r, at[3] = p.a;
    }
}

// Fills all four blocks of the region. An animated run starts from this pattern too, until its
// first WriteFrame replaces it.
void WriteStatic(unsigned char* region) {
  for (int i = 0; i < static_cast<int>(demo::kTextBytes); ++i) region[demo::kTextOffset + i] = demo::StaticTextByte(i);
  unsigned char* pic = region + demo::kPictureOffset;
  for (int y = 0; y < demo::kPictureHeight; ++y)
    for (int x = 0; x < demo::kPictureWidth; ++x) {
      const demo::Bgra p = demo::StaticPicturePixel(x, y);
      unsigned char* at = pic + (std::size_t(y) * demo::kPictureWidth + x) * 4;
      at[0] = p.b, at[1] = p.g, at[2] = p.r, at[3] = p.a;
    }
  unsigned char* u16 = region + demo::kU16Offset;
  for (int y = 0; y < demo::kU16Height; ++y)
    for (int x = 0; x < demo::kU16Width; ++x) {
      const uint16_t v = demo::StaticU16(x, y);
      unsigned char* at = u16 + (std::size_t(y) * demo::kU16Width + x) * 2;
      // Stores the low byte first: the last pixel's 65408 (0xFF80) becomes 0x80, 0xFF.
      at[0] = static_cast<unsigned char>(v), at[1] = static_cast<unsigned char>(v >> 8);
    }
  for (int i = 0; i < demo::kWaveCount; ++i) {
    const float v = demo::StaticWave(i);
    std::memcpy(region + demo::kWaveOffset + std::size_t(i) * 4, &v, 4);
  }
}

// The moving pictures: tables computed once, so that a frame costs a few table look-ups per pixel.
class Animation {
 public:
  Animation() : ring_(std::size_t(demo::kPictureWidth) * demo::kPictureHeight), ripple_(std::size_t(demo::kU16Width) * demo::kU16Height) {
    // One sine period scaled to the full byte range: entry 0 is 127, entry 64 is 255 and entry 192
    // is 0. The lengths 256 and 1024 are powers of two so that WriteFrame can wrap an index with a
    // mask.
    for (int i = 0; i < 256; ++i) wave8_[i] = static_cast<uint8_t>(127.5 + 127.5 * std::sin(i * 2 * kPi / 256));
    for (int i = 0; i < 1024; ++i) wave16_[i] = static_cast<uint16_t>(32767.5 + 32767.5 * std::sin(i * 2 * kPi / 1024));
    for (int y = 0; y < demo::kPictureHeight; ++y)
      for (int x = 0; x < demo::kPictureWidth; ++x)
        ring_[std::size_t(y) * demo::kPictureWidth + x] = static_cast<uint8_t>(int(std::hypot(x - 128, y - 128) * 4) & 255);
    for (int y = 0; y < demo::kU16Height; ++y)
      for (int x = 0; x < demo::kU16Width; ++x)
        ripple_[std::size_t(y) * demo::kU16Width + x] = static_cast<uint16_t>(int(std::hypot(x - 200, y - 300) * 12) & 1023);
  }

  // Overwrites every block for the given frame. Apart from the tables it keeps no state, so the
  // same frame number gives the same bytes.
  void WriteFrame(unsigned char* region, uint32_t frame) {
    uint32_t counters[demo::kTextBytes / 4];
    // Counter k advances by k + 1 a frame: at frame 10 the first holds 10 and the last, k = 63,
    // holds 640. Unsigned overflow simply wraps.
    for (uint32_t k = 0; k < demo::kTextBytes / 4; ++k) counters[k] = frame * (k + 1);
    std::memcpy(region + demo::kTextOffset, counters, sizeof counters);  // little-endian machine

    unsigned char* pic = region + demo::kPictureOffset;
    for (int y = 0; y < demo::kPictureHeight; ++y)
      for (int x = 0; x < demo::kPictureWidth; ++x) {
        unsigned char* at = pic + (std::size_t(y) * demo::kPictureWidth + x) * 4;
        // The cast keeps the low byte, so the ramp wraps: x = 250 at frame 10 gives 260, stored as
        // 4. Blue shifts left by one pixel a frame, green up by two.
        at[0] = static_cast<unsigned char>(x + frame);
        at[1] = static_cast<unsigned char>(y + 2 * frame);
        // The subtraction is unsigned and may wrap below zero, but the mask still yields the right
        // phase: ring 5 at frame 1 gives -3, masked to 253. Rings move outward 2 pixels a frame
        // and repeat after 32 frames.
        at[2] = wave8_[(ring_[std::size_t(y) * demo::kPictureWidth + x] - 8 * frame) & 255];
        at[3] = 255;
      }
    unsigned char* u16 = region + demo::kU16Offset;
    for (int y = 0; y < demo::kU16Height; ++y)
      for (int x = 0; x < demo::kU16Width; ++x) {
        // The product is masked before it is subtracted from 1024, so the index never goes
        // negative: ripple 0 at frame 1 gives 1008. The cycle repeats after 64 frames.
        const uint16_t v = wave16_[(ripple_[std::size_t(y) * demo::kU16Width + x] + 1024 - (16 * frame & 1023)) & 1023];
        unsigned char* at = u16 + (std::size_t(y) * demo::kU16Width + x) * 2;
        at[0] = static_cast<unsigned char>(v), at[1] = static_cast<unsigned char>(v >> 8);
      }
    // Writes through the exported pointer and leaves this picture out while it is null.
    if (unsigned char* named = demo_picture) {
      for (int y = 0; y < demo::kNamedHeight; ++y)
        for (int x = 0; x < demo::kNamedWidth; ++x) {
          unsigned char* at = named + std::size_t(y) * demo::kNamedLineBytes + std::size_t(x) * 4;
          at[0] = static_cast<unsigned char>(y + frame);
          at[1] = static_cast<unsigned char>(x / 2);
          at[2] = wave8_[(x + 3 * frame) & 255];
          at[3] = 255;
        }
    }
    demo::g_frame = frame;
    // The amplitude swings slowly between 0.2 and 1.0. The second, smaller sine below has a period
    // of 17 samples and runs against the first.
    const double phase = frame * 0.1, amplitude = 0.6 + 0.4 * std::sin(frame * 0.03);
    for (int i = 0; i < demo::kWaveCount; ++i) {
      const float v = static_cast<float>(amplitude * std::sin(i * 2 * kPi / 256 + phase) + 0.1 * std::sin(i * 2 * kPi / 17 - 3 * phase));
      // Copies the float's bytes, so no float pointer into the byte region is needed.
      std::memcpy(region + demo::kWaveOffset + std::size_t(i) * 4, &v, 4);
    }
  }

 private:
  uint8_t wave8_[256];
  uint16_t wave16_[1024];
  std::vector<uint8_t> ring_;
  std::vector<uint16_t> ripple_;
};

// Prints the actual base, which need not be the preferred one. The widths, heights and counts in
// the texts are literals and must be changed together with DemoLayout.h. Call it after
// demo_picture is set, since it prints that pointer.
void PrintTable(const unsigned char* region, bool still) {
  const unsigned long long base = reinterpret_cast<uintptr_t>(region);
  const int pid = ProcessId();
  std::printf("pid %d\n", pid);
  std::printf("executable %s\n", kExecutable);
  std::printf("region 0x%llx (%zu bytes)%s\n", base, demo::kRegionSize, still ? ", static pattern" : ", updated 30 times a second");
  std::printf("\nSource: process name \"%s\" (or id %d), address base %llx, multiplier 1.\n", kExecutable, pid, base);
  std::printf("  %-8s %-7s %-34s %s\n", "data", "offset", "interpretation", "sizes");
  std::printf("  %-8s %-7zu %-34s %s\n", "picture", demo::kPictureOffset, "2D, B8G8R8A8", "width 256, height 256");
  std::printf("  %-8s %-7zu %-34s %s\n", "u16", demo::kU16Offset, "2D, U16, minimum 0, maximum 65535", "width 512, height 512");
  std::printf("  %-8s %-7zu %-34s %s\n", "wave", demo::kWaveOffset, "1D, float (range -1 to 1)", "count 1024");
  std::printf("  %-8s %-7zu %-34s %s\n", "text", demo::kTextOffset, "TEXT (64 counters)", "byte count 256");
  std::printf("\nNamed: a %d x %d B8G8R8A8 picture in a heap block at %p, address base 0:\n", demo::kNamedWidth,
              demo::kNamedHeight, static_cast<void*>(demo_picture));
  std::printf("  offset ptr(sym(\"demo_picture\")), width u32(sym(\"demo_picture_size\")), height "
              "u32(sym(\"demo_picture_size\") + 4)\n");
  std::printf("\n");
  // Each snap-args line holds a label and the arguments that select one block. The base is
  // hexadecimal without 0x, the offset decimal.
  std::printf("snap-args-picture: --base %llx --offset %zu --2d B8G8R8A8 --width 256 --height 256\n", base, demo::kPictureOffset);
  std::printf("snap-args-u16: --base %llx --offset %zu --2d U16 --width 512 --height 512 --minimum 0 --maximum 65535\n", base, demo::kU16Offset);
  std::printf("snap-args-wave: --base %llx --offset %zu --1d float --count 1024\n", base, demo::kWaveOffset);
  // No --base here: the pointer read through the symbol is already an absolute address.
  std::printf("snap-args-named: --offset ptr(sym(\"demo_picture\")) --2d B8G8R8A8 --width u32(sym(\"demo_picture_size\")) "
              "--height u32(sym(\"demo_picture_size\")+4)\n");
  std::printf("snap-args-text: --base %llx --offset %zu --text --bytes 256\n", base, demo::kTextOffset);
  // A piped stdout is normally buffered in full; without the flush a reader would wait for the
  // table until the program ends.
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    // Help counts only as the sole argument: it goes to stdout with exit code 0. Anything else
    // refused prints the usage to stderr and returns 2.
    const bool help = argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
    PrintUsage(help ? stdout : stderr);
    return help ? 0 : 2;
  }

  HandleStopRequests();

  unsigned char* region = MapRegion();
  if (region == nullptr) {
    std::fprintf(stderr, "quorvel-demo: cannot map %zu bytes: %s\n", demo::kRegionSize, LastError());
    return 1;
  }
  WriteStatic(region);
  // The named picture lives on the heap (a block this large is mapped by itself, at an address
  // that differs every run).
  std::vector<unsigned char> named(demo::kNamedBytes);
  WriteStaticNamed(named.data());
  demo_picture_size = {uint32_t(demo::kNamedWidth), uint32_t(demo::kNamedHeight), uint32_t(demo::kNamedLineBytes)};
  // Set only now that the pixels and the size are in place. The vector must not be resized from
  // here on, or both exported pointers would dangle.
  demo_picture = named.data();
  demo_named = {uint32_t(demo::kNamedWidth), uint32_t(demo::kNamedHeight), uint32_t(demo::kNamedLineBytes),
                named.data()};
  PrintTable(region, options.still);

  using Clock = std::chrono::steady_clock;
  // A steady clock, so setting the system time does not change the run's length. Building the
  // animation tables below already counts towards --seconds.
  const auto start = Clock::now();
  auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
  // A null pointer stands for the static mode: the loop then only waits and checks whether to
  // stop.
  std::unique_ptr<Animation> animation = options.still ? nullptr : std::make_unique<Animation>();
  uint32_t frame = 0;
  // With --seconds 0 the body never runs, and the program ends right after printing the table.
  while (!g_stop && (options.seconds < 0 || elapsed() < options.seconds)) {
    if (animation) animation->WriteFrame(region, ++frame);
    double wait = 1.0 / 30;
    // Shortens the last wait to the time left. The inner max covers a deadline that passed while
    // the frame was being written, which would otherwise give a negative wait.
    if (options.seconds >= 0) wait = std::min(wait, std::max(0.0, options.seconds - elapsed()));
    SleepFor(wait);
  }
  // Clears both exported pointers while the block still exists; the vector frees it only when main
  // returns.
  demo_picture = nullptr;
  demo_named.pixels = nullptr;
  UnmapRegion(region);
  return 0;
}
