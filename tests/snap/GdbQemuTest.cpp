// A Cortex-M3 firmware built here with arm-none-eabi-gcc (a vector table and a loop that fills
// a framebuffer, no C library), run by QEMU (-M mps2-an385) with its RAM in a file of /dev/shm:
// quorvel-snap --gdb-pause --symbols fw.elf reads the framebuffer by sym() through QEMU's stub,
// each read one moment of a running target; the RAM file read as a file changes while it runs.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "GdbTestTools.h"
#include "TempDir.h"

extern char** environ;

namespace {

constexpr int kWidth = 64, kHeight = 64;
constexpr uint64_t kRamBase = 0x21000000;  // the board's PSRAM: the machine's main memory

constexpr const char* kFirmware = R"(#include <stdint.h>
extern uint32_t _stack_top;
__attribute__((section(".fb"))) volatile uint32_t frame_counter;
__attribute__((section(".fb"))) volatile uint32_t framebuffer[64 * 64];
void reset(void) {
  for (uint32_t f = 1;; ++f) {
    for (uint32_t i = 0; i < 64 * 64; ++i) framebuffer[i] = i + f;
    frame_counter = f;
  }
}
__attribute__((section(".vectors"), used)) const void* const vectors[2] = {&_stack_top, (const void*)reset};
)";

constexpr const char* kLinkerScript = R"(MEMORY {
  FLASH (rx) : ORIGIN = 0x00000000, LENGTH = 4M
  SRAM (rwx) : ORIGIN = 0x20000000, LENGTH = 4M
  PSRAM (rw) : ORIGIN = 0x21000000, LENGTH = 16M
}
SECTIONS {
  .vectors : { KEEP(*(.vectors)) } > FLASH
  .text : { *(.text*) *(.rodata*) } > FLASH
  .fb (NOLOAD) : { *(.fb) } > PSRAM
  .bss (NOLOAD) : { *(.bss*) *(COMMON) } > SRAM
  _stack_top = ORIGIN(SRAM) + LENGTH(SRAM);
}
)";

std::vector<uint32_t> Words(const std::string& bytes) {
  std::vector<uint32_t> words(bytes.size() / 4);
  std::memcpy(words.data(), bytes.data(), words.size() * 4);
  return words;
}

// A frame as the loop leaves it at any instant: pixel i holds i + f up to where the loop is,
// i + f - 1 after it.
bool OneMoment(const std::vector<uint32_t>& pixels) {
  if (pixels.size() != static_cast<std::size_t>(kWidth * kHeight)) return false;
  const uint32_t first = pixels[0];
  bool behind = false;
  for (uint32_t i = 0; i < pixels.size(); ++i) {
    const uint32_t f = pixels[i] - i;
    if (f == first && !behind) continue;
    if (f != first - 1) return false;
    behind = true;
  }
  return true;
}

class GdbQemu : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.Valid());
    const auto d = dir_.Path();
    std::ofstream(d / "fw.c") << kFirmware;
    std::ofstream(d / "fw.ld") << kLinkerScript;
    const support::Ran cc = support::Start(
        {"arm-none-eabi-gcc", "-mcpu=cortex-m3", "-mthumb", "-O2", "-ffreestanding", "-nostdlib",
         "-nostartfiles", "-T", (d / "fw.ld").string(), (d / "fw.c").string(), "-o", (d / "fw.elf").string()},
        d);
    ASSERT_EQ(cc.status, 0) << cc.err;
    ram_ = "/dev/shm/" + d.filename().string();
    address_ = "127.0.0.1:" + std::to_string(support::FreePort());
    const std::string gdb = "tcp:" + address_;
    const std::string backend = "memory-backend-file,id=mem,size=16M,mem-path=" + ram_ + ",share=on";
    const std::string kernel = (d / "fw.elf").string();
    const char* argv[] = {"qemu-system-arm",
                          "-M",
                          "mps2-an385",
                          "-kernel",
                          kernel.c_str(),
                          "-display",
                          "none",
                          "-monitor",
                          "none",
                          "-serial",
                          "none",
                          "-gdb",
                          gdb.c_str(),
                          "-object",
                          backend.c_str(),
                          "-machine",
                          "memory-backend=mem",
                          nullptr};
    ASSERT_EQ(posix_spawnp(&qemu_, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    // Up once its RAM file is there and the firmware has drawn a frame.
    for (int i = 0; i < 100 && !std::filesystem::exists(ram_); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(std::filesystem::exists(ram_));
    for (int i = 0; i < 100 && Counter() == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_NE(Counter(), 0u) << "the firmware draws no frame";
  }
  // The frame counter, read from the RAM file.
  uint32_t Counter() const {
    std::ifstream in(ram_, std::ios::binary);
    uint32_t value = 0;
    in.read(reinterpret_cast<char*>(&value), sizeof value);
    return value;
  }
  void TearDown() override {
    if (qemu_ > 0) {
      kill(qemu_, SIGTERM);
      waitpid(qemu_, nullptr, 0);
    }
    std::error_code ec;
    std::filesystem::remove(ram_, ec);
  }

  support::TempDir dir_{"gdbqemu"};
  std::string ram_, address_;
  pid_t qemu_ = -1;
};

TEST_F(GdbQemu, PauseReadsTheFramebufferBySymbolAndTheRamFileReadsItLive) {
  const auto d = dir_.Path();
  const std::string elf = (d / "fw.elf").string();
  uint32_t frames[2] = {};
  for (uint32_t& frame : frames) {
    const support::Ran r = support::Snap(
        {"--gdb", address_, "--gdb-pause", "--symbols", elf, "--offset", "sym(\"framebuffer\")", "--2d",
         "B8G8R8A8", "--width", "64", "--height", "64", "--raw", (d / "fb.raw").string()},
        d);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<uint32_t> pixels = Words(support::ReadText(d / "fb.raw"));
    EXPECT_TRUE(OneMoment(pixels));
    frame = pixels.at(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // The target ran between the reads: each read held it only for itself.
  EXPECT_NE(frames[0], frames[1]);

  // The counter through a peek of the held target: the frame before the one being drawn.
  const support::Ran peek = support::Snap(
      {"--gdb", address_, "--gdb-pause", "--symbols", elf, "--offset", "sym(\"framebuffer\")", "--text",
       "--bytes", "4*(u32(sym(\"frame_counter\")) > 0)", "--raw", (d / "counter.raw").string()},
      d);
  ASSERT_EQ(peek.status, 0) << peek.err;
  EXPECT_EQ(support::ReadText(d / "counter.raw").size(), 4u);

  // The RAM file: the framebuffer at its guest address minus the RAM's base, changing as the
  // firmware runs (no stub involved).
  const std::string offset = std::to_string(0x21000004 - kRamBase);
  const support::Ran live = support::Snap(
      {"--file", ram_, "--offset", offset, "--text", "--bytes", "64", "--hex", "--changes-after", "0.2"}, d);
  ASSERT_EQ(live.status, 0) << live.err;
  EXPECT_NE(live.out.find('*'), std::string::npos) << live.out;
}

}  // namespace
