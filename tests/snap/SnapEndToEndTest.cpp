// The real quorvel-snap binary against the real quorvel-demo --static process and real files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <limits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>

#include "DemoProcess.h"
#include "QuorvelVersion.h"
#include "TempDir.h"
#include "model/ReadMessages.h"

#if QUORVEL_HAVE_DEMO_LAYOUT
#include "DemoLayout.h"
#endif

namespace {

// Runs the built quorvel-snap binary as a child process and compares its exit status, its two
// output streams and the files it writes with bytes, pixels and messages known beforehand. Tests
// put together an argument vector, Snap() adds the program path and RunProgram() forks, executes
// and captures; written pictures are then loaded with QImage and raw blocks with ReadFile(). The
// SnapDemo tests share one demo process, whose printed table supplies the arguments for its items,
// and they are skipped together when the system denies reading it. The file, session and change
// tests write small inputs of their own into a TempDir, so their expected results can be worked
// out by hand.
const std::string kSnap = QUORVEL_BINARY_DIR "/tools/snap/quorvel-snap";

// The outcome of one child run. The -1 is a placeholder: RunProgram() overwrites it once the child
// has ended, with 0 to 255 for a normal exit and, for instance, 139 for a child ended by signal
// 11.
struct RunResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

// Takes the whole file in binary mode. A file that cannot be opened gives an empty string and no
// error, so a caller that must tell a missing file from an empty one needs Exists() or a check of
// the exit status.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces the whole file, truncating what was there. The length comes from the string and not
// from a terminator, so data with NUL bytes is written in full.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Uses lstat, which looks at the name itself: a dangling symbolic link counts as existing, so a
// link left behind by a failed run would be noticed too.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Runs argv (argv[0] is the program path) with the given extra environment, capturing both streams.
RunResult RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env = {}) {
  // Each stream goes to a temporary file of its own. Unlike a pipe, a file cannot fill up and
  // block the child while the parent sits in waitpid without reading. The arrays must be writable
  // because mkstemp puts the chosen name in place of the X characters.
  char outName[] = "/tmp/snap-e2e-out-XXXXXX";
  char errName[] = "/tmp/snap-e2e-err-XXXXXX";
  const int outFd = ::mkstemp(outName);
  const int errFd = ::mkstemp(errName);
  RunResult result;
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(outFd, 1);
    ::dup2(errFd, 2);
    // putenv keeps the pointer and makes no copy. That works here because env outlives the child's
    // use of it: execv hands the strings over to the new program. The parent's environment is
    // untouched, as this runs after the fork.
    for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
    // execv needs an array of pointers ended by a null pointer. The pointers lead into argv, which
    // stays unchanged until the call.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    // Reached only when execv fails, so a program that cannot be started shows up as status 127.
    // _exit skips the exit handlers and stdio flushing, which would otherwise repeat the parent's
    // buffered test output.
    _exit(127);
  }
  int status = 0;
  // A signal arriving in the parent can interrupt waitpid with EINTR; the wait is then repeated,
  // as status holds no result yet.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // Adding 128 keeps a death by signal apart from the statuses 0, 1 and 2 that the tests expect,
  // so a crash cannot pass for an ordinary refusal.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  ::close(outFd);
  ::close(errFd);
  // The files are read by name after the child has ended, so all it wrote is there. They are
  // unlinked only afterwards.
  result.out = ReadFile(outName);
  result.err = ReadFile(errName);
  ::unlink(outName);
  ::unlink(errName);
  return result;
}

// Puts the binary's path in front of the arguments, as execv takes the program from element 0.
// Each entry of env is a "NAME=value" string added to the inherited environment.
RunResult Snap(std::vector<std::string> args, const std::vector<std::string>& env = {}) {
  args.insert(args.begin(), kSnap);
  return RunProgram(args, env);
}

// Splits at any run of whitespace and knows no quoting. It therefore suits the demo's argument
// lines and plain file names, but would cut an argument or a name holding a space into two.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Joins two argument lists; the left one is taken by value and extended. A braced list cannot
// stand as an operand of +, which is why the calls spell out std::vector<std::string>{...}.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A running quorvel-demo --static: its id and its machine-readable "snap-args-NAME:" lines.
// It runs from a copy with a name of its own, so that a read by name finds this instance and not
// another demo running on the machine.
class Demo {
 public:
  // The process id separates test programs running at the same time, and the serial number
  // separates several demos within one of them, as in Snap-Demo-4711-1 and Snap-Demo-4711-2. An
  // early return leaves pid_ empty, which Ready() reports as false.
  Demo() : name_("Snap-Demo-" + std::to_string(::getpid()) + "-" + std::to_string(++serial_)) {
    if (!dir_.Valid()) return;
    std::error_code ec;
    // Mode 0755 lets other users enter the folder the demo runs from. An error lands in ec and is
    // ignored, so construction goes on with the old mode.
    std::filesystem::permissions(dir_.Path(), std::filesystem::perms(0755), ec);
    process_ = std::make_unique<support::DemoProcess>(dir_.Path(), name_);
    if (!process_->Started()) return;
    pid_ = std::to_string(process_->Id());
    std::istringstream lines(process_->Table());
    // Picks the argument lines out of the table and passes over the rest. The prefix "snap-args-"
    // is 10 characters long, so in "snap-args-picture: --base ..." the colon is at 17, the key is
    // the 7 characters "picture", and the words start two places after the colon.
    for (std::string text; std::getline(lines, text);) {
      if (!text.empty() && text.back() == '\r') text.pop_back();
      const auto colon = text.find(": ");
      if (text.rfind("snap-args-", 0) == 0 && colon != std::string::npos)
        args_[text.substr(10, colon - 10)] = Words(text.substr(colon + 2));
    }
  }

  // A process id alone is not enough: the picture line must have been parsed as well, so a demo
  // that started but printed no such table counts as not ready.
  bool Ready() const { return !pid_.empty() && args_.count("picture") > 0; }
  const std::string& Pid() const { return pid_; }
  // The executable file name of this instance (mixed case).
  const std::string& Name() const { return name_; }
  // An unknown item gives an empty list, not an exception. Joined to other arguments it would
  // silently leave out the interpretation, hence the check for emptiness where the items are
  // looped over.
  std::vector<std::string> Args(const std::string& item) const {
    const auto it = args_.find(item);
    return it == args_.end() ? std::vector<std::string>{} : it->second;
  }

 private:
  // Counted up in the constructor's initialiser list, so the first demo of a test program gets
  // number 1.
  static inline int serial_ = 0;
  support::TempDir dir_{"snap-e2e-demo"};  // outlives the process, which runs from it
  std::string name_;
  std::unique_ptr<support::DemoProcess> process_;
  std::string pid_;
  std::map<std::string, std::vector<std::string>> args_;
};

// Replaces the value of option name in args (the picture lines name --width, --height, ...).
std::vector<std::string> With(std::vector<std::string> args, const std::string& name, const std::string& value) {
  // Changes the first match and leaves any later one. The bound i + 1 < size keeps the value's
  // index valid, also for an empty list and for a name standing last without a value. When nothing
  // matches, the name and value are appended, so this also serves to add an option.
  for (std::size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == name) {
      args[i + 1] = value;
      return args;
    }
  args.push_back(name);
  args.push_back(value);
  return args;
}

// The value after the first occurrence of name, or an empty string when it is absent or has
// nothing after it. Passing that empty string on to std::stoi would throw.
std::string OptionValue(const std::vector<std::string>& args, const std::string& name) {
  for (std::size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == name) return args[i + 1];
  return {};
}

// Changes ASCII letters only and does not depend on the locale. It gives the demo's name in
// another case, to show that --process finds a program regardless of case.
std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return text;
}

// Needs at + 4 <= b.size(). The casts through uint8_t matter where char is signed: a byte 0x80
// would otherwise widen to 0xFFFFFF80 and spoil the higher bytes. The bytes 28 00 00 00 give 40.
uint32_t Le32(const std::string& b, std::size_t at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
         uint32_t(uint8_t(b[at + 3])) << 24;
}

#if QUORVEL_HAVE_DEMO_LAYOUT
// The bytes of a demo item under the documented --static pattern, little-endian.
std::string ExpectedBytes(const std::string& item) {
  // An item with no branch below returns an empty string, which then fails the size comparison
  // with the bytes read.
  std::string bytes;
  if (item == "text") {
    // One call per byte, in rising order, so the index equals the byte's distance from the start
    // of the block.
    for (int i = 0; i < int(demo::kTextBytes); ++i) bytes.push_back(char(demo::StaticTextByte(i)));
  } else if (item == "picture") {
    for (int y = 0; y < demo::kPictureHeight; ++y)
      for (int x = 0; x < demo::kPictureWidth; ++x) {
        // Rows top first and four bytes a pixel in the order blue, green, red, alpha, which is the
        // memory order of the B8G8R8A8 format the picture is read as.
        const demo::Bgra p = demo::StaticPicturePixel(x, y);
        bytes += {char(p.b), char(p.g), char(p.r), char(p.a)};
      }
  } else if (item == "u16") {
    for (int y = 0; y < demo::kU16Height; ++y)
      for (int x = 0; x < demo::kU16Width; ++x) {
        // The low byte goes first, whatever the byte order of the machine: 0x1234 becomes 34 12.
        const uint16_t v = demo::StaticU16(x, y);
        bytes += {char(v & 0xFF), char(v >> 8)};
      }
  } else if (item == "wave") {
    for (int i = 0; i < demo::kWaveCount; ++i) {
      // memcpy takes the float's bytes as the machine holds them, without an aliasing problem. The
      // result is little-endian on a little-endian machine.
      const float f = demo::StaticWave(i);
      char raw[4];
      std::memcpy(raw, &f, 4);
      bytes.append(raw, 4);
    }
  }
  return bytes;
}
#endif

using support::TempDir;

// The names in a folder, sorted.
std::vector<std::string> Entries(const TempDir& dir) {
  // The option -A also lists names beginning with a dot but leaves out "." and "..", so a hidden
  // temporary file left behind makes a comparison fail. Words() splits the output, so names must
  // hold no whitespace.
  const RunResult r = RunProgram({"/bin/ls", "-A", dir.Path().string()});
  return Words(r.out);
}

// One demo serves the whole suite, as starting it for each test would cost time; dir_ is an
// ordinary member, so each test still gets an empty folder for its output files.
class SnapDemo : public ::testing::Test {
 protected:
  // Reads the demo once to find out whether this system permits it. Only a failure that says
  // "permission denied" is stored in denied_; any other leaves it empty, so the tests run and
  // report the fault themselves.
  static void SetUpTestSuite() {
    demo_ = new Demo();
    if (demo_->Ready()) {
      const RunResult probe = Snap(std::vector<std::string>{"--pid", demo_->Pid()} + demo_->Args("text"));
      if (probe.status != 0 && probe.err.find("permission denied") != std::string::npos) denied_ = probe.err;
    }
  }
  // Deleting the demo also ends its use of the temporary folder; the pointer is cleared so that
  // nothing can reach the deleted object.
  static void TearDownTestSuite() {
    delete demo_;
    demo_ = nullptr;
  }
  // A demo that is not ready is a failure, whereas a denied read is a skip. Both keep the test
  // body from running, so bodies may use demo_ without checking it again.
  void SetUp() override {
    ASSERT_TRUE(demo_->Ready()) << "quorvel-demo --static did not print its pid and snap-args lines";
    if (!denied_.empty()) GTEST_SKIP() << "this machine does not let us read our own child: " << denied_;
  }
  static inline std::string denied_;
  static Demo* demo_;
  TempDir dir_;
};
Demo* SnapDemo::demo_ = nullptr;

// The 2D demo picture as a block of B8G8R8A8 bytes, top row first, read from the demo with --raw.
std::string DemoPictureBytes(Demo& demo, const TempDir& dir) {
  // Leaves picture.raw in dir, so a test using this helper should not give that name to another
  // file.
  const std::string raw = dir / "picture.raw";
  const RunResult r = Snap(std::vector<std::string>{"--pid", demo.Pid()} + demo.Args("picture") + std::vector<std::string>{"--raw", raw});
  // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used in a
  // function that returns a string. After a failed read the string may be empty, which is why
  // callers check its size.
  EXPECT_EQ(r.status, 0) << r.err;
  return ReadFile(raw);
}

}  // namespace

// ---- the demo process ----------------------------------------------------------------------

TEST_F(SnapDemo, RawAndHexBytesEqualTheDocumentedPatternByNameAndById) {
  // Each item is read twice, by process id and by name. The static demo holds its content still,
  // so the two files must agree byte for byte although the reads happen at different moments.
  for (const std::string item : {"picture", "u16", "wave", "text"}) {
    const std::vector<std::string> args = demo_->Args(item);
    ASSERT_FALSE(args.empty()) << item;
    const std::string byId = dir_ / (item + ".id.raw");
    const std::string byName = dir_ / (item + ".name.raw");
    RunResult r = Snap(std::vector<std::string>{"--pid", demo_->Pid()} + args + std::vector<std::string>{"--raw", byId});
    ASSERT_EQ(r.status, 0) << item << ": " << r.err;
    // With --raw alone as output, the summary line is left out and standard output stays empty.
    EXPECT_EQ(r.out, "");
    r = Snap(std::vector<std::string>{"--process", Upper(demo_->Name())} + args + std::vector<std::string>{"--raw", byName});
    ASSERT_EQ(r.status, 0) << item << ": " << r.err;
    const std::string bytes = ReadFile(byId);
    EXPECT_EQ(bytes, ReadFile(byName)) << item;
#if QUORVEL_HAVE_DEMO_LAYOUT
    const std::string expected = ExpectedBytes(item);
    ASSERT_EQ(bytes.size(), expected.size()) << item;
    // Compared inside EXPECT_TRUE so that a difference prints the one-line message and not two
    // whole blocks of binary data.
    EXPECT_TRUE(bytes == expected) << item << " differs from the documented pattern";
#endif
  }
  // --hex prints the same bytes, 16 a line.
  const RunResult hex = Snap(std::vector<std::string>{"--pid", demo_->Pid()} + demo_->Args("text") + std::vector<std::string>{"--hex"});
  ASSERT_EQ(hex.status, 0) << hex.err;
  // This file was written by the loop above for the item "text"; removing that item from the list
  // would leave nothing to compare here.
  const std::string raw = ReadFile(dir_ / "text.id.raw");
  std::string expected;
  char cell[4];
  // Builds the expected dump by hand: a newline after each 16th byte and after the last one, a
  // space otherwise. With 20 bytes the newlines follow indices 15 and 19, and no line ends in a
  // space. The cell needs three characters, two digits and the terminator.
  for (std::size_t i = 0; i < raw.size(); ++i) {
    std::snprintf(cell, sizeof cell, "%02X", unsigned(uint8_t(raw[i])));
    expected += cell;
    expected += (i % 16 == 15 || i + 1 == raw.size()) ? '\n' : ' ';
  }
  EXPECT_EQ(hex.out, expected);
#if !QUORVEL_HAVE_DEMO_LAYOUT
  GTEST_SKIP() << "tools/demo/DemoLayout.h is missing: the documented pattern was not checked";
#endif
}

TEST_F(SnapDemo, PictureAsPngAndDibMatchesTheBytes) {
  const std::vector<std::string> args = demo_->Args("picture");
  // The byte offsets used for the colours below hold for this format only, so the test stops if
  // the demo offers the picture in another one.
  ASSERT_EQ(OptionValue(args, "--2d"), "B8G8R8A8");
  const int w = std::stoi(OptionValue(args, "--width"));
  const int h = std::stoi(OptionValue(args, "--height"));
  const std::string bytes = DemoPictureBytes(*demo_, dir_);
  // The demo's lines lie without gaps, so w * h * 4 is the whole block. Widening to size_t first
  // keeps the product out of int arithmetic.
  ASSERT_EQ(bytes.size(), std::size_t(w) * h * 4);
#if QUORVEL_HAVE_DEMO_LAYOUT
  EXPECT_TRUE(bytes == ExpectedBytes("picture"));
#endif

  const std::string png = dir_ / "picture.png";
  const std::string dib = dir_ / "picture.dib";
  // One run writes both files from a single read, so PNG and DIB can be checked against the same
  // bytes.
  const RunResult r = Snap(std::vector<std::string>{"--pid", demo_->Pid()} + args + std::vector<std::string>{"-o", png, "--dib", dib});
  ASSERT_EQ(r.status, 0) << r.err;

  QImage image;
  ASSERT_TRUE(image.load(QString::fromStdString(png), "PNG"));
  ASSERT_EQ(image.width(), w);
  ASSERT_EQ(image.height(), h);
  EXPECT_FALSE(image.hasAlphaChannel());
  const std::string block = ReadFile(dib);
  // A 40-byte bitmap header followed by the pixels, without the file header that a .bmp file would
  // carry in front.
  ASSERT_EQ(block.size(), 40 + std::size_t(w) * h * 4);
  EXPECT_EQ(Le32(block, 0), 40u);
  EXPECT_EQ(Le32(block, 4), uint32_t(w));
  // The height is positive, which in this header means that the rows are stored bottom-up; the
  // pixel comparison below relies on it.
  EXPECT_EQ(Le32(block, 8), uint32_t(h));
  // Two 16-bit fields read as one number: 1 in the low half and 32 in the high half make 2097153.
  EXPECT_EQ(Le32(block, 12), 1u | (32u << 16));  // planes 1, 32 bits per pixel
  // The remaining six fields, at 16 to 36, are all 0; the first of them being 0 means uncompressed
  // pixels.
  for (std::size_t at = 16; at < 40; at += 4) EXPECT_EQ(Le32(block, at), 0u) << at;

  // The loops end once five mismatches are counted, so a wholly wrong picture does not flood the
  // log. One pixel can add two, one for each file.
  int mismatches = 0;
  for (int y = 0; y < h && mismatches < 5; ++y) {
    for (int x = 0; x < w && mismatches < 5; ++x) {
      // Position of pixel (x, y) in the block as read, top row first. With w = 3 and h = 2, pixel
      // (0, 0) is at 0 here but at 40 + 3 * 4 = 52 in the DIB, behind the header and the bottom
      // row.
      const std::size_t at = (std::size_t(y) * w + x) * 4;
      const QRgb p = image.pixel(x, y);
      if (qBlue(p) != uint8_t(bytes[at]) || qGreen(p) != uint8_t(bytes[at + 1]) || qRed(p) != uint8_t(bytes[at + 2])) {
        ADD_FAILURE() << "PNG pixel (" << x << ", " << y << ")";
        ++mismatches;
      }
      // The block holds the rows bottom-up, all four bytes as read.
      const std::size_t dibAt = 40 + (std::size_t(h - 1 - y) * w + x) * 4;
      if (block.compare(dibAt, 4, bytes, at, 4) != 0) {
        ADD_FAILURE() << "DIB pixel (" << x << ", " << y << ")";
        ++mismatches;
      }
    }
  }
}

TEST_F(SnapDemo, AddressedLastLineAndNegativeStrideReadTheSameBlock) {
  // Naming the picture's last line in memory with --addressed-line last reads the same block.
  const std::vector<std::string> args = demo_->Args("picture");
  const int w = std::stoi(OptionValue(args, "--width"));
  const int h = std::stoi(OptionValue(args, "--height"));
  const std::string bytes = DemoPictureBytes(*demo_, dir_);
  // Moves the offset from the first line to the last, (h - 1) lines of w * 4 bytes further on. For
  // a 4 x 3 picture that is 2 * 16 = 32 bytes. The sum is made in long long, and it needs an
  // offset the demo prints as a plain decimal number.
  const long long offset = std::stoll(OptionValue(args, "--offset")) + (long long)(h - 1) * w * 4;
  const std::string raw = dir_ / "last.raw";
  RunResult r = Snap(std::vector<std::string>{"--pid", demo_->Pid()} +
                     With(With(args, "--offset", std::to_string(offset)), "--addressed-line", "last") +
                     std::vector<std::string>{"--raw", raw});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(ReadFile(raw) == bytes);

  // With a negative line stride the address names the image's first line, which is the block's
  // last line in memory: the same block, shown upside down.
  const std::string dib = dir_ / "flipped.dib";
  r = Snap(std::vector<std::string>{"--pid", demo_->Pid()} +
           With(With(args, "--offset", std::to_string(offset)), "--line-stride", std::to_string(-w * 4)) +
           std::vector<std::string>{"--dib", dib});
  ASSERT_EQ(r.status, 0) << r.err;
  // Line y now lies at offset - y * w * 4, so the image's last line is the lowest in memory. The
  // DIB stores that line first, and the two reversals cancel out.
  const std::string block = ReadFile(dib);
  ASSERT_EQ(block.size(), 40 + bytes.size());
  // Bottom-up rows of an upside-down image are the block's lines in memory order.
  EXPECT_TRUE(block.compare(40, std::string::npos, bytes) == 0);
}

TEST_F(SnapDemo, OneDAndTextPicturesHaveTheClientSizeAndFrame) {
  const std::string graph = dir_ / "wave.png";
  // Giving --size fixes the picture's dimensions, so the pixel positions tested below can be
  // constants.
  RunResult r = Snap(std::vector<std::string>{"--pid", demo_->Pid()} + demo_->Args("wave") +
                     std::vector<std::string>{"--size", "300x200", "-o", graph});
  ASSERT_EQ(r.status, 0) << r.err;
  QImage image;
  ASSERT_TRUE(image.load(QString::fromStdString(graph), "PNG"));
  EXPECT_EQ(image.size(), QSize(300, 200));
  EXPECT_FALSE(image.hasAlphaChannel());
  // The frame runs around the plot rectangle (60, 20)-(280, 140) in light grey on black.
  auto brightNear = [&](int x, int y) {
    // Takes the brightest green within one pixel of the point, so a frame line drawn one pixel to
    // either side still counts. The point must lie at least one pixel inside the image.
    int best = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) best = std::max(best, qGreen(image.pixel(x + dx, y + dy)));
    return best;
  };
  // The middle of each side: 170 is halfway between 60 and 280, and 80 halfway between 20 and 140.
  // The points tested after these lie outside the rectangle, clear of labels, and the mask drops
  // the alpha byte before comparing with black.
  for (const QPoint p : {QPoint(170, 20), QPoint(170, 140), QPoint(60, 80), QPoint(280, 80)})
    EXPECT_GE(brightNear(p.x(), p.y()), 100) << "frame at " << p.x() << ", " << p.y();
  for (const QPoint p : {QPoint(5, 5), QPoint(30, 170), QPoint(295, 195), QPoint(150, 180)})
    EXPECT_EQ(image.pixel(p) & 0xFFFFFF, 0u) << "background at " << p.x() << ", " << p.y();

  const std::string text = dir_ / "text.png";
  // Only --bytes is replaced; the address is still the demo's. Twenty bytes give one full row and
  // one partial row, so the end of the grid can be tested as well.
  r = Snap(std::vector<std::string>{"--pid", demo_->Pid()} + With(demo_->Args("text"), "--bytes", "20") +
           std::vector<std::string>{"--size", "700x100", "-o", text});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(image.load(QString::fromStdString(text), "PNG"));
  EXPECT_EQ(image.size(), QSize(700, 100));
  // 20 bytes: 16 cells in row 0, 4 in row 1, each a white box with black digits at its corner.
  auto hasWhiteAndDark = [&](int x0, int y0) {
    // Dark pixels count only if the cell's corner pixel is white. Plain black background therefore
    // gives neither white nor dark and cannot pass for a cell with digits.
    bool white = false, dark = false;
    for (int y = y0; y < y0 + 30 && y < image.height(); ++y)
      for (int x = x0; x < x0 + 30; ++x) {
        const int g = qGreen(image.pixel(x, y));
        white |= g == 255;
        dark |= g < 128 && qGreen(image.pixel(x0, y0)) == 255;
      }
    return white && dark;
  };
  for (int c = 0; c < 16; ++c) EXPECT_TRUE(hasWhiteAndDark(30 * c, 0)) << "row 0 cell " << c;
  for (int c = 0; c < 4; ++c) EXPECT_TRUE(hasWhiteAndDark(30 * c, 30)) << "row 1 cell " << c;
  // Three places without a cell: (135, 45) is the first free place of row 1, 650 is right of the
  // grid's 16 * 30 = 480 pixels, and 80 is below its two rows of 30.
  for (const QPoint p : {QPoint(30 * 4 + 15, 45), QPoint(650, 10), QPoint(10, 80)})
    EXPECT_EQ(image.pixel(p) & 0xFFFFFF, 0u) << "black at " << p.x() << ", " << p.y();
}

TEST_F(SnapDemo, SummaryNamesSourceAddressCountAndPicture) {
  const std::vector<std::string> args = demo_->Args("picture");
  const RunResult r = Snap(std::vector<std::string>{"--process", demo_->Name()} + args);
  ASSERT_EQ(r.status, 0) << r.err;
  // Without an output option the summary is the only output, and it takes exactly one line.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
  EXPECT_NE(r.out.find("process \"" + demo_->Name() + "\""), std::string::npos) << r.out;
  // Adds the base, parsed as hexadecimal, to the decimal offset. A base of 10000000 and an offset
  // of 256 must appear as "at 0x10000100:". The colon is part of the search, so a longer number
  // cannot match by its beginning.
  char address[40];
  std::snprintf(address, sizeof address, "at 0x%llx:",
                std::stoull(OptionValue(args, "--base"), nullptr, 16) + std::stoull(OptionValue(args, "--offset")));
  EXPECT_NE(r.out.find(address), std::string::npos) << r.out;
  const std::string w = OptionValue(args, "--width"), h = OptionValue(args, "--height");
  // The byte count is worked out from the picture's own width and height at four bytes a pixel, so
  // the test holds for any picture size the demo uses.
  EXPECT_NE(r.out.find(std::to_string(std::stoll(w) * std::stoll(h) * 4) + " bytes read"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("2D B8G8R8A8 image of " + w + " x " + h + " pixels"), std::string::npos) << r.out;
}

TEST_F(SnapDemo, ListProcessesShowsTheDemo) {
  const RunResult r = Snap({"--list-processes"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The newline behind the id makes the match exact: without it, 123 would also be found in a line
  // ending in 1234.
  EXPECT_NE(r.out.find(demo_->Name() + " " + demo_->Pid() + "\n"), std::string::npos) << r.out;
}

// A program whose file name holds a newline and an escape sequence is listed on one line, its
// name quoted as a session file quotes it: nothing of it reaches the terminal as it is.
TEST(SnapListProcesses, NamesAreQuotedAsSessionFilesQuoteThem) {
  TempDir dir;
  const std::string name = "q\nx\x1b[31m'red";
  const std::string program = dir / name;
  // The process name comes from the executable's file name, so a copy of a harmless, long-running
  // program under the odd name is all that is needed.
  std::filesystem::copy_file("/bin/sleep", program);
  const pid_t child = fork();
  if (child == 0) {
    execl(program.c_str(), program.c_str(), "30", static_cast<char*>(nullptr));
    _exit(127);
  }
  // This must come before the kill below: after a failed fork child is -1, and kill(-1, ...) would
  // signal every process this user may signal.
  ASSERT_GT(child, 0);
  RunResult r;
  // The doubled backslashes stand for single ones in the output, so the newline, the escape
  // character and the quote are expected as the visible text \n, \x1b and \'.
  const std::string line = "$'q\\nx\\x1b[31m\\'red' " + std::to_string(child) + "\n";
  // fork returns before the child has replaced itself, and until then it is listed under the test
  // program's name. The list is therefore read again, up to 200 times with 10 ms between.
  for (int attempt = 0; attempt < 200; ++attempt) {  // until the child has exec'd
    r = Snap({"--list-processes"});
    if (r.out.find(line) != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The child is ended and reaped before the checks, as a failing ASSERT returns at once and would
  // leave it running for its 30 seconds.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
}

TEST_F(SnapDemo, ProcessFailuresAreToldApart) {
  const std::vector<std::string> text = {"--text", "--bytes", "16"};
  // One failing command line, a part of its message and the number of lines expected on standard
  // error.
  struct Case {
    std::vector<std::string> args;
    std::string messagePart;
    long lines = 1;
  };
  // 2147483647 is the largest 32-bit process id, far above what Linux hands out, and address 8
  // lies in the unmapped first page. The last case expects two lines because "bogus" is first
  // warned of as not parsing and then counts as 0, which leaves nothing to read.
  const std::vector<Case> cases = {
      {std::vector<std::string>{"--process", "no-such-program-snap"} + text, "no running process named \"no-such-program-snap\""},
      {std::vector<std::string>{"--pid", "2147483647"} + text, "no process with id 2147483647"},
      {std::vector<std::string>{"--pid", demo_->Pid(), "--base", "8"} + text, "address 0x8 is not readable"},
      {std::vector<std::string>{"--pid", demo_->Pid(), "--offset", "1/0"} + text, "gives no usable address"},
      {std::vector<std::string>{"--pid", demo_->Pid(), "--1d", "int", "--count", "bogus"}, "--count \"bogus\" evaluated to 0", 2},
  };
  for (const Case& c : cases) {
    // The same output name serves all cases: no case may create it, so a file left by one would be
    // noticed at once.
    const std::string out = dir_ / "never.png";
    const RunResult r = Snap(c.args + std::vector<std::string>{"-o", out});
    EXPECT_EQ(r.status, 1) << c.messagePart;
    EXPECT_NE(r.err.find(c.messagePart), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), c.lines) << r.err;
    EXPECT_FALSE(Exists(out));
  }
  // Runs the first case again for the second half of its message: a program owned by someone else
  // looks the same as one that is not running, and the text has to say so.
  const RunResult notFound = Snap(cases[0].args);
  EXPECT_NE(notFound.err.find("only processes this user may inspect"), std::string::npos) << notFound.err;
}

// A root-owned demo read as the unprivileged user "nobody": by id it is permission denied, by
// name it is not found (nobody may not inspect it, so it is not among nobody's processes).
TEST(SnapPermission, RootOwnedProcessAsNobody) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to start a root-owned target and drop to nobody";
  // setpriv changes the user and group, drops the extra groups and then executes the rest of its
  // arguments in the same process. The status and output captured are therefore those of the
  // program that follows.
  const std::vector<std::string> asNobody = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
  // Tried on /bin/true first, so that a container or system without these names is a skip and is
  // not mistaken for a fault in the program tested.
  if (!Exists(asNobody[0]) || RunProgram(asNobody + std::vector<std::string>{"/bin/true"}).status != 0)
    GTEST_SKIP() << "setpriv cannot switch to nobody here";
  // Started after the root check and by this process, so the demo belongs to root, while the reads
  // below run as nobody. It is separate from the demo that the SnapDemo tests share.
  Demo demo;
  ASSERT_TRUE(demo.Ready());
  // The binary must be reachable by nobody (the build tree may sit in a private home).
  if (RunProgram(asNobody + std::vector<std::string>{kSnap, "--version"}).status != 0)
    GTEST_SKIP() << "nobody cannot run " << kSnap;

  const RunResult byId = RunProgram(asNobody + std::vector<std::string>{kSnap, "--pid", demo.Pid()} + demo.Args("text"));
  EXPECT_EQ(byId.status, 1);
  // Reading by id gets as far as the process and is refused there, so the message can name the
  // cause and the capability that would lift it.
  EXPECT_NE(byId.err.find("permission denied"), std::string::npos) << byId.err;
  // Yama's setting is named where Yama is active.
  EXPECT_EQ(byId.err.find("ptrace_scope") != std::string::npos, !model::PtraceScope().empty()) << byId.err;
  EXPECT_NE(byId.err.find("CAP_SYS_PTRACE"), std::string::npos) << byId.err;

  // Reading by name searches the processes the user may inspect. The demo is not among them, so
  // the search ends without a match before a read is tried, and the words "permission denied" must
  // not appear.
  const RunResult byName = RunProgram(asNobody + std::vector<std::string>{kSnap, "--process", demo.Name()} + demo.Args("text"));
  EXPECT_EQ(byName.status, 1);
  EXPECT_NE(byName.err.find("no running process named"), std::string::npos) << byName.err;
  EXPECT_EQ(byName.err.find("permission denied"), std::string::npos) << byName.err;

  // The demo is not among nobody's processes.
  const RunResult list = RunProgram(asNobody + std::vector<std::string>{kSnap, "--list-processes"});
  // Leaving out processes the user may not inspect is no error, so the status stays 0.
  EXPECT_EQ(list.status, 0);
  EXPECT_EQ(list.out.find(demo.Name() + " " + demo.Pid() + "\n"), std::string::npos);
}

// ---- files ---------------------------------------------------------------------------------

TEST(SnapFile, TwoDImageFromAFileAtAPosition) {
  TempDir dir;
  // 8 header bytes, then a 3 x 2 "U16" image: values 0, 32768, 65535 / 65535, 32768, 0.
  const std::string data = std::string("HEADER!!") + std::string("\x00\x00\x00\x80\xFF\xFF\xFF\xFF\x00\x80\x00\x00", 12);
  WriteFile(dir / "u16.bin", data);
  const std::string png = dir / "u16.png";
  const std::string dib = dir / "u16.dib";
  // The position is offset times multiplier, 4 * 2 = 8, just behind the header. A range of 0 to
  // 65535 turns 32768 into 127.502, which rounds to grey 128.
  const RunResult r = Snap({"--file", dir / "u16.bin", "--offset", "4", "--multiplier", "2", "--2d", "U16", "--width",
                            "3", "--height", "2", "--minimum", "0", "--maximum", "65535", "-o", png, "--dib", dib});
  ASSERT_EQ(r.status, 0) << r.err;
  QImage image;
  ASSERT_TRUE(image.load(QString::fromStdString(png), "PNG"));
  ASSERT_EQ(image.size(), QSize(3, 2));
  const int grey[2][3] = {{0, 128, 255}, {255, 128, 0}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(image.pixel(x, y), qRgb(grey[y][x], grey[y][x], grey[y][x])) << x << "," << y;
  const std::string block = ReadFile(dib);
  ASSERT_EQ(block.size(), 40u + 24u);
  // Bottom row first: 255, 128, 0, then the top row 0, 128, 255; fourth byte 255.
  const std::string rows("\xFF\xFF\xFF\xFF\x80\x80\x80\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\x80\x80\x80\xFF\xFF\xFF\xFF\xFF", 24);
  EXPECT_EQ(block.substr(40), rows);
}

// --hex: sixteen uppercase two-digit numbers a line, single spaces, the last line holding the
// rest; --raw writes the same bytes, read from the file position.
TEST(SnapFile, HexAndRawOfACountThatIsNoMultipleOfSixteen) {
  TempDir dir;
  // Three bytes that must not be read: with --offset 3 the first value shown is A0, and a wrong
  // position would show 78, 79 or 7A.
  std::string data = "xyz";
  for (int i = 0; i < 20; ++i) data += static_cast<char>(0xA0 + i);
  WriteFile(dir / "bytes.bin", data);
  const std::string raw = dir / "bytes.raw";
  const RunResult r = Snap({"--file", dir / "bytes.bin", "--offset", "3", "--text", "--bytes", "20", "--hex", "--raw", raw});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB AC AD AE AF\n"
            "B0 B1 B2 B3\n");
  // Both outputs come from one run, so this also shows that --hex and --raw can be combined.
  EXPECT_EQ(ReadFile(raw), data.substr(3));
}

TEST(SnapFile, DibKeepsTheFourthByte) {
  TempDir dir;
  // Two pixels with different values in all four bytes, so a swapped channel or an overwritten
  // fourth byte shows up. The first is blue 1, green 2, red 3 and a fourth byte of 4.
  WriteFile(dir / "bgra.bin", std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
  const std::string dib = dir / "bgra.dib";
  const std::string png = dir / "bgra.png";
  const RunResult r =
      Snap({"--file", dir / "bgra.bin", "--2d", "B8G8R8A8", "--width", "2", "--height", "1", "--dib", dib, "-o", png});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(dib).substr(40), std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
  QImage image;
  ASSERT_TRUE(image.load(QString::fromStdString(png), "PNG"));
  EXPECT_EQ(image.pixel(0, 0), qRgb(3, 2, 1));  // opaque whatever the fourth byte
  EXPECT_EQ(image.pixel(1, 0), qRgb(7, 6, 5));
}

TEST(SnapFile, FailuresGiveTheirStatusAndMessage) {
  TempDir dir;
  WriteFile(dir / "ten.bin", "0123456789");
  ::mkdir((dir / "folder").c_str(), 0755);
  const std::string ten = dir / "ten.bin";
  // Status 1 goes with one line about a value, a file or a read; status 2 goes with a command line
  // that is refused and shown the usage text.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string messagePart;
  };
  // The figures follow from the ten-byte file and the options. Four bytes from position 8 would
  // need a twelfth byte; 2^30 doubles are 8589934592 bytes; two lines at a stride of 4 give 8
  // bytes where 16 are needed. The path "./ten.bin" is spelled differently but is the same file,
  // so paths are not compared as mere text.
  const std::vector<Case> cases = {
      {{"--file", dir / "missing.bin", "--text", "--bytes", "4"}, 1, "does not exist"},
      {{"--file", dir / "folder", "--text", "--bytes", "4"}, 1, "cannot be read"},
      {{"--file", ten, "--offset", "8", "--text", "--bytes", "4"},
       1,
       "ends before 4 bytes could be read from position 0x8"},
      {{"--file", ten, "--text", "--bytes", "-3"}, 1, "--bytes \"-3\" evaluated to -3"},
      {{"--file", ten, "--text", "--bytes", ""}, 1, "--bytes \"\" evaluated to 0"},
      {{"--file", ten, "--1d", "double", "--count", "sqrt(-1)"}, 1, "--count \"sqrt(-1)\" evaluated to NaN"},
      {{"--file", ten, "--1d", "double", "--count", "2^30"}, 1, "more than the 2147483647 bytes"},
      {{"--file", ten, "--2d", "U8", "--width", "0", "--height", "2"}, 1, "--width \"0\" evaluated to 0"},
      {{"--file", ten, "--2d", "U16", "--width", "2", "--height", "2", "--pixel-stride", "1"},
       1,
       "--pixel-stride \"1\" evaluated to 1, but one U16 pixel takes 2 bytes"},
      {{"--file", ten, "--2d", "B8G8R8A8", "--width", "2", "--height", "2", "--line-stride", "4"},
       1,
       "the 2D block does not fit: 2 lines of 2 B8G8R8A8 pixels need 16 bytes (8 a line), but a line stride "
       "of 4 gives 8"},
      {{"--file", ten, "--2d", "U8", "--width", "-2", "--height", "2"}, 1, "--width \"-2\" evaluated to -2"},
      {{"--file", ten, "--text", "--bytes", "4", "-o", dir / "no-such-dir/x.png"}, 1, "cannot write"},
      {{"--file", ten, "--text", "--bytes", "4", "--raw", dir / "folder"}, 1, "it is a folder"},
      {{"--file", ten, "--2d", "U8", "--width", "2"}, 2, "--2d needs --width EXPR and --height EXPR"},
      {{"--file", ten, "--text", "--bytes", "4", "--nonsense"}, 2, "unknown option"},
      {{"--file", ten, "--text", "--bytes", "4", "--raw", dir / "./ten.bin"},
       2,
       "--raw names the file being read"},
  };
  for (const Case& c : cases) {
    const RunResult r = Snap(c.args);
    EXPECT_EQ(r.status, c.status) << c.messagePart << "\n" << r.err;
    EXPECT_NE(r.err.find(c.messagePart), std::string::npos) << r.err;
    // A failed run prints nothing on standard output, so a script reading it does not take a
    // partial result for a good one.
    EXPECT_EQ(r.out, "");
    if (c.status == 2) EXPECT_NE(r.err.find("Usage: quorvel-snap"), std::string::npos) << r.err;
    else EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  // Nothing was left behind in the folder, temporaries included.
  EXPECT_EQ(Entries(dir), (std::vector<std::string>{"folder", "ten.bin"}));
  // The input must survive the case that names it as the output too.
  EXPECT_EQ(ReadFile(ten), "0123456789");
}

// Hexadecimal numbers read where decimal ones do; a field that does not parse is warned of by
// name and reason, and read as described, as 0.
TEST(SnapFile, HexadecimalFieldsAndFieldsThatDoNotParse) {
  TempDir dir;
  WriteFile(dir / "ten.bin", "0123456789");
  const std::string ten = dir / "ten.bin";
  // An empty raw marks a run expected to fail for lack of bytes. The first case reads 3 bytes from
  // position 2 and gets "234"; in the second, "0x" counts as 0 and round(2.5) gives 3, so it gets
  // "012".
  const struct {
    std::vector<std::string> args;
    std::string raw;
    std::string warning;  // empty: none
  } cases[] = {
      {{"--offset", "0x2", "--text", "--bytes", "0X3"}, "234", ""},
      {{"--offset", "0x", "--text", "--bytes", "round(2.5)"}, "012",
       "quorvel-snap: warning: --offset \"0x\" does not parse (hexadecimal number without digits at position 0); "
       "it counts as 0\n"},
      {{"--offset", "1", "--1d", "char", "--count", "2+"}, "",
       "quorvel-snap: warning: --count \"2+\" does not parse (Unexpected end of expression at position 3); it "
       "counts as 0\nquorvel-snap: nothing to read: --count \"2+\" evaluated to 0"},
  };
  for (const auto& c : cases) {
    const RunResult r = Snap(std::vector<std::string>{"--file", ten} + c.args +
                             std::vector<std::string>{"--raw", dir / "out.raw"});
    if (c.raw.empty()) {
      EXPECT_EQ(r.status, 1) << r.err;  // a count of 0 reads nothing
    } else {
      EXPECT_EQ(r.status, 0) << r.err;
      // All cases write to the same out.raw, so it is looked at only after a successful run; after
      // a failed one it still holds the bytes of an earlier case.
      EXPECT_EQ(ReadFile(dir / "out.raw"), c.raw);
    }
    if (c.warning.empty())
      EXPECT_EQ(r.err, "");
    else
      EXPECT_EQ(r.err.substr(0, c.warning.size()), c.warning);
  }
}

TEST(SnapFile, FailedRunLeavesExistingOutputsAlone) {
  TempDir dir;
  WriteFile(dir / "ten.bin", "0123456789");
  WriteFile(dir / "old.raw", "old contents");
  // The PNG cannot be written, so the raw file must not be replaced either.
  const RunResult r = Snap({"--file", dir / "ten.bin", "--text", "--bytes", "4", "--raw", dir / "old.raw", "-o",
                            dir / "missing-dir/x.png"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(ReadFile(dir / "old.raw"), "old contents");
  // The raw data was readable and its folder writable, so this checks that no output is put in
  // place until all of them can be, and that the prepared temporary is removed again.
  EXPECT_EQ(Entries(dir), (std::vector<std::string>{"old.raw", "ten.bin"}));
  // A read failure writes nothing either.
  const RunResult missing = Snap({"--file", dir / "gone.bin", "--text", "--bytes", "4", "--raw", dir / "old.raw"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(ReadFile(dir / "old.raw"), "old contents");
}

TEST(SnapCommandLine, HelpVersionAndUsage) {
  RunResult r = Snap({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "quorvel-snap " QUORVEL_VERSION "\n");
  r = Snap({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("--addressed-line first|last"), std::string::npos);
  // An empty command line counts as a mistake and not as a request for help: status 2, with the
  // usage text on standard error.
  r = Snap({});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("no source given"), std::string::npos);
  EXPECT_NE(r.err.find("Usage: quorvel-snap"), std::string::npos);
}

TEST(SnapCommandLine, TextPictureWithoutDisplayUsesTheOffscreenPlatform) {
  TempDir dir;
  WriteFile(dir / "ten.bin", "0123456789");
  const std::string png = dir / "grid.png";
  // No display and no platform named: the tool must pick one that works by itself.
  std::vector<std::string> argv = {"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM",
                                   kSnap, "--file", dir / "ten.bin", "--text", "--bytes", "10", "--size", "100x80",
                                   "-o", png};
  // Calls RunProgram() directly because Snap() can add variables but not remove them. env takes
  // the three variables away and then executes the tool, so the status is the tool's own.
  const RunResult r = RunProgram(argv);
  ASSERT_EQ(r.status, 0) << r.err;
  QImage image;
  ASSERT_TRUE(image.load(QString::fromStdString(png), "PNG"));
  EXPECT_EQ(image.size(), QSize(100, 80));
  EXPECT_EQ(qGreen(image.pixel(0, 0)), 255);  // the first cell's white box
}

TEST(SnapSession, DocumentNOfASessionFile) {
  TempDir dir;
  WriteFile(dir / "ten.bin", "0123456789");
  const std::string ten = dir / "ten.bin";
  // A session as quorvel writes it, with a malformed line between two good ones.
  WriteFile(dir / "s.txt", "# Quorvel session\n--file '" + ten + "' --offset 2 --text --bytes 3 --auto\n--file x --bogus\n"
                           "--file '" + ten + "' --2d U8 --width 2 --height 2 --zoom 4\n");
  RunResult r = Snap({"--session", dir / "s.txt", "--document", "1", "--hex"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Offset 2 and three bytes of "0123456789" are the characters 2, 3 and 4. The malformed line
  // further down does not stop this document from being read.
  EXPECT_EQ(r.out, "32 33 34\n");
  r = Snap({"--session", dir / "s.txt", "--document", "3", "--raw", dir / "three.raw"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(dir / "three.raw"), "0123");

  const std::vector<std::pair<std::vector<std::string>, std::string>> refused = {
      {{"--session", dir / "s.txt", "--document", "2"}, "line 3: unknown option \"--bogus\""},
      {{"--session", dir / "s.txt", "--document", "4"}, "holds 3 documents; there is no document 4"},
      {{"--session", dir / "s.txt", "--document", "3", "--size", "10x10"}, "line 4: --size applies to --1d and --text"},
      {{"--session", dir / "none.txt", "--document", "1"}, "no such file"},
      {{"--session", dir.Path(), "--document", "1"}, "is a folder, not a file"},
  };
  for (const auto& [args, message] : refused) {
    r = Snap(args);
    EXPECT_EQ(r.status, 2) << message;
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

// Changes against an earlier --raw file: the summary counts the changed elements of the
// interpretation and gives their box; --hex marks the changed bytes; -o draws the changed pixels
// in the highlight colour (255, 176, 0) and leaves the others as decoded. A file of another
// length is all new.
TEST(SnapChanges, AgainstAnEarlierRawFile) {
  TempDir dir;
  const std::string path = dir / "c.bin";
  const std::string prev = dir / "prev.raw";
  std::string data(32, '\x10');
  WriteFile(path, data);
  // This first run makes the earlier file. The two bytes are changed only afterwards, at 5 and 27,
  // so the later comparisons have exactly two differences.
  ASSERT_EQ(Snap({"--file", path, "--text", "--bytes", "32", "--raw", prev}).status, 0);
  data[5] = '\x11';
  data[27] = '\x12';
  WriteFile(path, data);
  struct Case {
    std::vector<std::string> interpretation;
    std::string words;
  };
  // The same two bytes, 5 and 27, in each reading: in rows of 16 they are (5, 0) and (11, 1); at 8
  // pixels a row (5, 0) and (3, 3); as four-byte pixels, 4 a row, numbers 1 and 6, thus (1, 0) and
  // (2, 1); as shorts, samples 2 and 13. The box runs from the smallest to the largest column and
  // row.
  const Case cases[] = {
      {{"--text", "--bytes", "32"}, ", changes: 2 changed bytes in 5, 0 - 11, 1\n"},
      {{"--2d", "U8", "--width", "8", "--height", "4"}, ", changes: 2 changed pixels in 3, 0 - 5, 3\n"},
      {{"--2d", "B8G8R8A8", "--width", "4", "--height", "2"}, ", changes: 2 changed pixels in 1, 0 - 2, 1\n"},
      {{"--1d", "short", "--count", "16"}, ", changes: 2 changed samples in 2, 0 - 13, 0\n"},
      {{"--text", "--bytes", "16"}, ", changes: all new (16 bytes)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interpretation[0] + " " + c.interpretation[1]);
    const RunResult r = Snap(std::vector<std::string>{"--file", path} + c.interpretation +
                             std::vector<std::string>{"--changes-from", prev});
    ASSERT_EQ(r.status, 0) << r.err;
    // Guards the subtraction in the next line: with output shorter than the expected words the
    // unsigned result would wrap and substr would throw.
    ASSERT_GE(r.out.size(), c.words.size());
    EXPECT_EQ(r.out.substr(r.out.size() - c.words.size()), c.words) << r.out;
  }

  // The dump keeps 16 bytes a line whatever the picture's width, so byte 27 is marked at place 11
  // of the second line although the image is 8 pixels wide.
  const RunResult hex =
      Snap({"--file", path, "--2d", "U8", "--width", "8", "--height", "4", "--changes-from", prev, "--hex"});
  ASSERT_EQ(hex.status, 0) << hex.err;
  EXPECT_EQ(hex.out,
            "10 10 10 10 10 11* 10 10 10 10 10 10 10 10 10 10\n"
            "10 10 10 10 10 10 10 10 10 10 10 12* 10 10 10 10\n");

  const std::string png = dir / "c.png";
  // A range of 0 to 255 leaves U8 values as they are, so the unchanged bytes 0x10 must appear as
  // grey 16.
  const RunResult picture = Snap({"--file", path, "--2d", "U8", "--width", "8", "--height", "4", "--minimum",
                                  "0", "--maximum", "255", "--changes-from", prev, "-o", png});
  ASSERT_EQ(picture.status, 0) << picture.err;
  QImage image;
  ASSERT_TRUE(image.load(QString::fromStdString(png), "PNG"));
  ASSERT_EQ(image.size(), QSize(8, 4));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool changed = (x == 5 && y == 0) || (x == 3 && y == 3);
      EXPECT_EQ(image.pixel(x, y), changed ? qRgb(255, 176, 0) : qRgb(16, 16, 16)) << x << "," << y;
    }

  // The grid: the changed cell holds the highlight colour, an unchanged one none.
  const std::string grid = dir / "g.png";
  const RunResult text = Snap({"--file", path, "--text", "--bytes", "32", "--changes-from", prev, "-o", grid},
                              {"QT_QPA_PLATFORM=offscreen"});
  ASSERT_EQ(text.status, 0) << text.err;
  ASSERT_TRUE(image.load(QString::fromStdString(grid), "PNG"));
  // Counts the pixels of exactly the highlight colour in one 30 x 30 cell. The limit of 20 asks
  // for more than a stray pixel without fixing how the highlight is drawn.
  const auto amberIn = [&image](int column, int row) {
    int amber = 0;
    for (int y = row * 30; y < row * 30 + 30; ++y)
      for (int x = column * 30; x < column * 30 + 30; ++x)
        if (image.pixel(x, y) == qRgb(255, 176, 0)) ++amber;
    return amber;
  };
  EXPECT_GT(amberIn(5, 0), 20);
  EXPECT_GT(amberIn(11, 1), 20);
  // Cells beside or above a changed one must stay free of the colour, so it may not spill over the
  // cell's edge.
  EXPECT_EQ(amberIn(4, 0), 0);
  EXPECT_EQ(amberIn(11, 0), 0);
}

// A second read after SECONDS: the file is changed in between; the bytes shown are the second
// read's. Without a change in between, nothing changed.
TEST(SnapChanges, ASecondReadLater) {
  TempDir dir;
  const std::string path = dir / "later.bin";
  WriteFile(path, std::string(16, 'a'));
  // Nothing writes the file between these two reads, so the summary must say so in words instead
  // of giving an empty box.
  const RunResult same = Snap({"--file", path, "--text", "--bytes", "16", "--changes-after", "0.05"});
  ASSERT_EQ(same.status, 0) << same.err;
  EXPECT_NE(same.out.find(", changes: no changed bytes\n"), std::string::npos) << same.out;

  // The change has to fall between the two reads: the first must be done within 400 ms of this
  // thread's start, and the second follows 1.5 s after it. The new text has the same length and
  // differs only at byte 7, so one mark is expected.
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    WriteFile(path, std::string("aaaaaaabaaaaaaaa"));
  });
  const RunResult later =
      Snap({"--file", path, "--text", "--bytes", "16", "--changes-after", "1.5", "--hex"});
  // Joined before the ASSERT below, because returning with a thread that is still joinable would
  // end the whole test program.
  writer.join();
  ASSERT_EQ(later.status, 0) << later.err;
  EXPECT_EQ(later.out, "61 61 61 61 61 61 61 62* 61 61 61 61 61 61 61 61\n");
}

TEST(SnapChanges, RefusedCommandLines) {
  TempDir dir;
  const std::string path = dir / "r.bin";
  WriteFile(path, std::string(16, 'a'));
  // A complete, valid command line by itself, so a refusal can only come from the options added to
  // it.
  const std::vector<std::string> doc{"--file", path, "--text", "--bytes", "16"};
  struct Case {
    std::vector<std::string> options;
    int status;
    std::string message;
  };
  // The range of seconds excludes 0 and ends at 3600, and a unit behind the number is not
  // accepted. The last case has status 1: its command line is well formed, and the fault appears
  // only when the earlier file is opened.
  const Case cases[] = {
      {{"--changes-after", "0"},
       2,
       "--changes-after needs a number of seconds above 0 and at most 3600, not \"0\""},
      {{"--changes-after", "-1"}, 2, "not \"-1\""},
      {{"--changes-after", "1s"}, 2, "not \"1s\""},
      {{"--changes-after", "4000"}, 2, "not \"4000\""},
      {{"--changes-from", path, "--changes-after", "1"}, 2, "cannot be used together"},
      {{"--changes-from", dir / "missing.raw"}, 1, "cannot read the earlier bytes of --changes-from"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options[1]);
    const RunResult r = Snap(doc + c.options);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

// --auto-range: the grey range from the finite values of the image read, in the summary and in
// the picture, NaN and infinities ignored; images without a spread are black and say why.
TEST(SnapFile, AutoRangeTakesTheGreysFromTheFiniteValues) {
  TempDir dir;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Turns the values into their bytes as they lie in memory, which is what reading the file as F32
  // expects on the same machine.
  const auto floats = [](std::vector<float> values) {
    return std::string(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(float));
  };
  // One image of eight values, the options giving its range, the words expected in the summary and
  // the greys, row by row. An empty list of greys leaves the picture's pixels unchecked.
  struct Case {
    const char* name;
    std::vector<float> values;
    std::vector<std::string> range;
    const char* summary;
    std::vector<int> greys;
  } cases[] = {
      {"mixed",
       {0, 1, 2, nan, 4, inf, -inf, 3},
       {"--auto-range"},
       "grey range 0 to 4 from the data, 3 NaN or infinite values ignored",
       {0, 64, 128, 0, 255, 255, 0, 191}},
      {"percentiles",
       {0, 1, 2, nan, 4, 100, -50, 3},
       {"--auto-range", "20,80"},
       "NaN or infinite value ignored",
       {}},
      {"constant",
       {7, 7, nan, 7, 7, 7, 7, 7},
       {"--auto-range=1,99"},
       "constant image at 7, 1 NaN or infinite value ignored",
       {0, 0, 0, 0, 0, 0, 0, 0}},
      {"all NaN",
       {nan, nan, nan, nan, nan, nan, inf, -inf},
       {"--auto-range"},
       "no finite values, 8 NaN or infinite values ignored",
       {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir / "f32.bin", floats(c.values));
    const std::vector<std::string> args =
        std::vector<std::string>{"--file", dir / "f32.bin", "--2d", "F32", "--width", "4", "--height", "2"} +
        c.range;
    const RunResult summary = Snap(args);
    ASSERT_EQ(summary.status, 0) << summary.err;
    EXPECT_NE(summary.out.find(c.summary), std::string::npos) << summary.out;
    const std::string png = dir / "f32.png";
    const RunResult picture = Snap(args + std::vector<std::string>{"-o", png});
    ASSERT_EQ(picture.status, 0) << picture.err;
    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString(png), "PNG"));
    // The images are 4 wide, so value 7 is the pixel (3, 1).
    for (std::size_t i = 0; i < c.greys.size(); ++i) {
      const int g = c.greys[i];
      EXPECT_EQ(image.pixel(static_cast<int>(i % 4), static_cast<int>(i / 4)), qRgb(g, g, g)) << i;
    }
  }
  // Percentiles out of order or out of 0..100 are refused with status 2 and the reason.
  WriteFile(dir / "f32.bin", floats({0, 1, 2, 3}));
  // The first pair is in falling order, the second goes beyond 100, and the third is no number at
  // all.
  for (const char* bad : {"60,40", "0,101", "x"}) {
    const RunResult r = Snap(
        {"--file", dir / "f32.bin", "--2d", "F32", "--width", "2", "--height", "2", "--auto-range", bad});
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_NE(r.err.find("--auto-range"), std::string::npos) << r.err;
  }
}

// A float depth image with NaN holes: every grey of the picture is the one the finite range
// gives its value (t = (v - min) / (max - min), grey = trunc(t * 255 + 0.5); NaN black).
TEST(SnapFile, AutoRangePictureOfAFloatImageWithNaNHoles) {
  TempDir dir;
  constexpr int kW = 97, kH = 61;
  std::vector<float> values(kW * kH);
  // Start values beyond any value used here, so the first finite pixel replaces both.
  double lo = 1e300, hi = -1e300;
  for (int i = 0; i < kW * kH; ++i) {
    const int x = i % kW, y = i / kW;
    // Scatters the holes over the picture, and (0, 0) is one of them. The other values are
    // multiples of 0.25 from 1000 up to 1000 + 0.25 * 96 * 60 = 2440, which a float holds exactly.
    values[static_cast<std::size_t>(i)] = (x * 7 + y * 13) % 23 == 0
                                              ? std::numeric_limits<float>::quiet_NaN()
                                              : 1000.0f + 0.25f * static_cast<float>(x * y);
    if (!std::isnan(values[static_cast<std::size_t>(i)])) {
      lo = std::min(lo, static_cast<double>(values[static_cast<std::size_t>(i)]));
      hi = std::max(hi, static_cast<double>(values[static_cast<std::size_t>(i)]));
    }
  }
  WriteFile(dir / "depth.bin", std::string(reinterpret_cast<const char*>(values.data()), values.size() * 4));
  const std::string png = dir / "depth.png";
  const RunResult r = Snap({"--file", dir / "depth.bin", "--2d", "F32", "--width", std::to_string(kW),
                            "--height", std::to_string(kH), "--auto-range", "-o", png});
  ASSERT_EQ(r.status, 0) << r.err;
  QImage image;
  ASSERT_TRUE(image.load(QString::fromStdString(png), "PNG"));
  ASSERT_EQ(image.size(), QSize(kW, kH));
  // Multiplying by the reciprocal can round differently from dividing by hi - lo. As every grey
  // must match exactly, changing this form could shift a value lying on a rounding border.
  const double inverse = 1.0 / (hi - lo);
  int mismatches = 0;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const float v = values[static_cast<std::size_t>(y * kW + x)];
      // NaN is sorted out first: clamp would pass it through, and converting it to int is
      // undefined.
      const double t = std::isnan(v) ? 0.0 : std::clamp((v - lo) * inverse, 0.0, 1.0);
      const int g = static_cast<int>(t * 255 + 0.5);
      if (image.pixel(x, y) != qRgb(g, g, g)) ++mismatches;
    }
  }
  EXPECT_EQ(mismatches, 0);
  // The last corner holds 2440 and is no hole, as (96 * 7 + 60 * 13) % 23 is 3. It must therefore
  // reach full white.
  EXPECT_EQ(qGray(image.pixel(kW - 1, kH - 1)), 255);  // the largest value
}

// --view-auto finite: one NaN sample no longer takes the graph's range away.
TEST(SnapFile, GraphRangeFromTheFiniteSamples) {
  TempDir dir;
  // The NaN comes first, where a minimum and maximum started from the first sample would keep it.
  const std::vector<double> values = {std::numeric_limits<double>::quiet_NaN(), 1, 5, 3};
  WriteFile(dir / "d.bin", std::string(reinterpret_cast<const char*>(values.data()), values.size() * 8));
  const std::vector<std::string> args = {"--file", dir / "d.bin", "--1d", "double", "--count", "4"};
  // Without the option the NaN does reach the range shown, which proves that the second run
  // differs because of "finite" and not because of the data.
  const RunResult described = Snap(args);
  ASSERT_EQ(described.status, 0) << described.err;
  EXPECT_NE(described.out.find("from NaN to NaN"), std::string::npos) << described.out;
  const RunResult finite = Snap(args + std::vector<std::string>{"--view-auto", "finite"});
  ASSERT_EQ(finite.status, 0) << finite.err;
  // The smallest and largest of the remaining samples 1, 5 and 3.
  EXPECT_NE(finite.out.find("from 1 to 5"), std::string::npos) << finite.out;
}
