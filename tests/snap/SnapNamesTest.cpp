// quorvel-snap with sym, mod and peeks: the demo's named picture, a BMP read through its own
// header, and every failure told in plain words with exit status 1.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QImage>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DemoLayout.h"
#include "DemoProcess.h"
#include "TempDir.h"

namespace {

// Starts the built tool with fork and execv, then judges it by exit status, standard error and the
// raw or PNG file it wrote. Snap does one run and hands back status and text. The fixture first
// brings up a demo process under a name of its own, so that expressions such as ptr(sym(...)) have
// a live process to resolve in. The BMP test needs no process: it builds a small file byte by byte
// and lets the tool find its way through the header.
const std::string kSnap = QUORVEL_BINARY_DIR "/tools/snap/quorvel-snap";

struct SnapRun {
  int status = -1;
  std::string err;
};

// Runs quorvel-snap with these arguments (no shell), standard error captured.
SnapRun Snap(const std::vector<std::string>& args, const std::filesystem::path& errFile) {
  const pid_t child = fork();
  if (child == 0) {
    // Mode "w" empties the file, so text from an earlier run cannot be taken for this one's;
    // descriptor 2 stays redirected across execv.
    std::FILE* err = std::fopen(errFile.c_str(), "w");
    if (err) dup2(fileno(err), 2);
    // execv wants mutable pointers but leaves the strings alone. They are borrowed from kSnap and
    // args, and the list must end in a null pointer.
    std::vector<char*> argv{const_cast<char*>(kSnap.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached when execv fails. _exit skips the exit handlers and stdio buffers copied from the
    // test process, which would otherwise run or print twice.
    _exit(127);
  }
  int status = 0;
  // The wait must come before the file is read, or the text could be incomplete.
  waitpid(child, &status, 0);
  SnapRun r;
  // A child killed by a signal has no exit code; 128 keeps a crash from passing as the 0 or 1 that
  // the tests expect.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
  std::ifstream in(errFile);
  std::ostringstream text;
  text << in.rdbuf();
  r.err = text.str();
  return r;
}

// A file that cannot be opened gives an empty vector, which the caller's size check then reports.
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SnapNames : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so tests may use demo_ unchecked.
  void SetUp() override {
    ASSERT_TRUE(dir_.Valid());
    demo_ = std::make_unique<support::DemoProcess>(dir_.Path(), name_);
    ASSERT_TRUE(demo_->Started()) << "quorvel-demo --static did not start";
  }
  SnapRun SnapHere(const std::vector<std::string>& args) { return Snap(args, dir_.Path() / "stderr.txt"); }

  // Members are destroyed in reverse order, so demo_ goes before the directory it was given.
  support::TempDir dir_{"snap-names"};
  // The process id keeps test programs running side by side from finding each other's demo.
  std::string name_ = "qsnapnames-" + std::to_string(getpid());
  std::unique_ptr<support::DemoProcess> demo_;
};

// The demo's named picture lies on the heap at a new address every run: its pointer and sizes
// come from the exported globals.
TEST_F(SnapNames, ReadsTheDemosNamedPictureThroughItsGlobals) {
  const std::string raw = (dir_.Path() / "named.raw").string();
  const SnapRun r = SnapHere({"--process", name_, "--offset", "ptr(sym(\"demo_picture\"))", "--2d",
                              "B8G8R8A8", "--width", "u32(sym(\"demo_picture_size\"))", "--height",
                              "u32(sym(\"demo_picture_size\") + 4)", "--raw", raw});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<uint8_t> bytes = ReadBytes(raw);
  // Fatal, because the loop below indexes up to this size.
  ASSERT_EQ(bytes.size(), demo::kNamedBytes);
  for (int y = 0; y < demo::kNamedHeight; ++y)
    for (int x = 0; x < demo::kNamedWidth; ++x) {
      const demo::Bgra p = demo::StaticNamedPixel(x, y);
      const uint8_t* at = bytes.data() + y * demo::kNamedLineBytes + x * 4;
      ASSERT_TRUE(at[0] == p.b && at[1] == p.g && at[2] == p.r && at[3] == p.a) << x << ", " << y;
    }
  // The demo's table names the same arguments.
  EXPECT_NE(demo_->Table().find("snap-args-named: --offset ptr(sym(\"demo_picture\"))"), std::string::npos);
}

// The same picture through the one struct variable that describes it (the demo's debug
// information): --var fills width, height, line stride and address.
TEST_F(SnapNames, ReadsTheDemosNamedPictureThroughItsVariable) {
  const std::string raw = (dir_.Path() / "var.raw").string();
  const SnapRun r = SnapHere({"--process", name_, "--var", "demo_named", "--2d", "B8G8R8A8", "--raw", raw});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<uint8_t> bytes = ReadBytes(raw);
  ASSERT_EQ(bytes.size(), demo::kNamedBytes);
  for (int y = 0; y < demo::kNamedHeight; y += 7)
    for (int x = 0; x < demo::kNamedWidth; x += 5) {
      const demo::Bgra p = demo::StaticNamedPixel(x, y);
      const uint8_t* at = bytes.data() + y * demo::kNamedLineBytes + x * 4;
      ASSERT_TRUE(at[0] == p.b && at[1] == p.g && at[2] == p.r && at[3] == p.a) << x << ", " << y;
    }
  // A failed part of a path ends with 1 and names the part; a type that maps to nothing is a
  // bad command line.
  const SnapRun member =
      SnapHere({"--process", name_, "--offset", "var(\"demo_named.frame\")", "--text", "--bytes", "4"});
  EXPECT_EQ(member.status, 1);
  EXPECT_EQ(member.err.substr(0, member.err.find('\n')),
            "quorvel-snap: \"demo_named\" has no member \"frame\"");
  const SnapRun nothing = SnapHere({"--process", name_, "--var", "demo_named"});
  EXPECT_EQ(nothing.status, 2);
  EXPECT_NE(nothing.err.find("--var \"demo_named\": its type \"NamedPicture\" maps to no interpretation"),
            std::string::npos)
      << nothing.err;
}

TEST_F(SnapNames, EveryFailureSaysWhichPartFailedAndEndsWithOne) {
  const std::string process = "process \"" + name_ + "\" (pid " + std::to_string(demo_->Id()) + ")";
  const std::string bmp = (dir_.Path() / "tiny.bmp").string();
  { std::ofstream(bmp, std::ios::binary) << std::string("BM\x3a\0\0\0", 6); }
  const struct {
    std::vector<std::string> args;
    std::string line;
  } rows[] = {
      {{"--process", name_, "--offset", "sym(\"g_frame\")", "--text", "--bytes", "4"},
       "symbol \"g_frame\" not found in " + process},
      {{"--pid", std::to_string(demo_->Id()), "--offset", "sym(\"g_frame\")", "--text", "--bytes", "4"},
       "symbol \"g_frame\" not found in " + process},  // by id, named by its program too
      {{"--process", name_, "--offset", "sym(\"libx.so!g_frame\")", "--text", "--bytes", "4"},
       "module \"libx.so\" is not mapped in " + process},
      {{"--process", name_, "--offset", "mod(\"libx.so\")", "--text", "--bytes", "4"},
       "module \"libx.so\" is not mapped in " + process},
      {{"--process", name_, "--offset", "u32(16)", "--text", "--bytes", "4"},
       "u32(0x10) could not be read: address not mapped"},
      {{"--process", name_, "--text", "--bytes", "u32(16)"},
       "u32(0x10) could not be read: address not mapped"},
      {{"--process", name_, "--offset", "ptr(sym(\"demo_picture\"))", "--2d", "B8G8R8A8", "--width",
        "u32(sym(\"demo_picture_size\"))", "--height", "u32(sym(\"demo_picture_height\"))"},
       "symbol \"demo_picture_height\" not found in " + process},
      {{"--file", bmp, "--offset", "sym(\"main\")", "--text", "--bytes", "4"},
       "sym(\"main\") needs a process: file \"" + bmp + "\" has no symbols"},
      {{"--file", bmp, "--offset", "u32(10)", "--text", "--bytes", "4"},
       "u32(0xa) could not be read: past the end of file \"" + bmp + "\""},
  };
  for (const auto& row : rows) {
    const SnapRun r = SnapHere(row.args);
    EXPECT_EQ(r.status, 1) << row.line;
    EXPECT_EQ(r.err, "quorvel-snap: " + row.line + "\n");  // one line: the NaN's consequence is not said
  }
}

// A BMP file read through its own header: offset, width and height from the header, the
// padded row as a negative stride, the address naming the last line (the file's first row).
TEST(SnapBmp, ReadsABmpThroughItsOwnHeader) {
  support::TempDir dir("snap-bmp");
  ASSERT_TRUE(dir.Valid());
  // Rows are padded to a multiple of 4: 5 pixels take 15 bytes, and (15 + 3) / 4 * 4 = 16. Width 5
  // thus leaves one padding byte, which a tight stride would trip over.
  const int w = 5, h = 3, row = (w * 3 + 3) / 4 * 4;
  std::vector<uint8_t> file(54 + row * h, 0);
  // Writes the low n bytes of v, lowest first, as BMP stores numbers: put(10, 54, 4) gives 36 00
  // 00 00.
  const auto put = [&](std::size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) file[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  file[0] = 'B', file[1] = 'M';
  put(2, static_cast<uint32_t>(file.size()), 4), put(10, 54, 4), put(14, 40, 4), put(18, w, 4), put(22, h, 4);
  put(26, 1, 2), put(28, 24, 2);
  // Image row y (from the top) is file row h - 1 - y; pixel (x, y) is blue x * 40, green y * 80, red 7.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // With h = 3, image row 0 starts at 54 + 2 * 16 = 86 and row 2 at 54.
      uint8_t* at = file.data() + 54 + (h - 1 - y) * row + x * 3;
      at[0] = static_cast<uint8_t>(x * 40), at[1] = static_cast<uint8_t>(y * 80), at[2] = 7;
    }
  const std::string bmp = dir.Write("picture.bmp", file).string();
  const std::string png = (dir.Path() / "picture.png").string();
  // For width 5 the stride is -4 * rint(18/4 - 0.5) = -4 * rint(4) = -16, the padded row above,
  // negative because rows further down the image lie earlier in the file.
  const SnapRun r = Snap(
      {"--file", bmp, "--offset", "u32(10)", "--2d", "B8G8R8", "--width", "s32(18)", "--height", "s32(22)",
       "--line-stride", "-4*rint((s32(18)*3 + 3)/4 - 0.5)", "--addressed-line", "last", "-o", png},
      dir.Path() / "stderr.txt");
  ASSERT_EQ(r.status, 0) << r.err;
  // A PNG that fails to load gives a null image of width 0, so the size checks catch that too.
  const QImage image(QString::fromStdString(png));
  ASSERT_EQ(image.width(), w);
  ASSERT_EQ(image.height(), h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      EXPECT_EQ(image.pixel(x, y) & 0xFFFFFF, qRgb(7, y * 80, x * 40) & 0xFFFFFF) << x << ", " << y;
}

}  // namespace
