// The Windows quorvel-snap.exe against a running quorvel-demo.exe --static: by name in any case
// and by id, the exact static pattern as raw bytes, hex, PNG pixels (decoded with the Windows
// Imaging Component) and clipboard block; the TEXT picture; the failure messages.

#include <windows.h>
// wincodec.h needs the COM types of windows.h.
#include <wincodec.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DemoLayout.h"
#include "DemoProcess.h"

using support::DemoProcess;

namespace {

// Runs the Windows tool through CreateProcessW and compares its exit status, printed text and
// output files with values computed here. One demo process serves the whole suite; it is started
// together with COM, which DecodePng needs, and each test gets a directory of its own. Snap writes
// the output of each run to a numbered pair of files there and reads them back once the child has
// ended. StaticPicture builds the expected pixels from the demo's layout functions, and the raw,
// PNG and DIB outputs are all held against that one string.
const std::filesystem::path kBuild = QUORVEL_BINARY_DIR;

// The initial status stays when the process cannot be started, and matches none of the codes 0, 1
// and 2 that the tests expect.
struct RunResult {
  DWORD status = 0xFFFFFFFF;
  std::string out;
  std::string err;
};

// Binary mode matters on Windows: text mode would turn CR LF into LF and could end at a 0x1A byte.
// A file that cannot be opened reads as empty.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The TRUE marks the handle as inheritable, without which the child could not write to it. The
// caller closes it.
HANDLE InheritableFile(const std::filesystem::path& path) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  // Shared for deletion: Wine may close an ended child's copy of the handle a moment late.
  return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     &inherit, CREATE_ALWAYS, 0, nullptr);
}

// Arguments are UTF-8, as quorvel-snap takes them.
std::wstring Widen(const std::string& text) {
  // Going through u8string tells path that the bytes are UTF-8; a plain string would be read in
  // the system's code page and spoil names beyond ASCII.
  return std::filesystem::path(std::u8string(text.begin(), text.end())).wstring();
}

// The reverse of Widen, for paths that are passed as arguments.
std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// Runs quorvel-snap.exe with args, its standard output and error going to files.
RunResult Snap(const std::filesystem::path& dir, const std::vector<std::string>& args) {
  const std::filesystem::path exe = kBuild / "tools/snap/quorvel-snap.exe";
  // Windows passes one command line instead of an argument array, so each part is quoted to hold
  // paths with spaces together. Nothing is escaped: arguments must contain no quote characters and
  // must not end in a backslash.
  std::wstring command = L"\"" + exe.wstring() + L"\"";
  for (const std::string& a : args) command += L" \"" + Widen(a) + L"\"";
  static int serial = 0;  // a fresh pair of files for every run
  const std::string stem = "snap-" + std::to_string(++serial);
  const std::filesystem::path outPath = dir / (stem + ".out"), errPath = dir / (stem + ".err");
  HANDLE out = InheritableFile(outPath), err = InheritableFile(errPath);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // Without this flag the two handles set below would be ignored.
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION info{};
  RunResult result;
  // Handle inheritance has to be switched on here as well as on the handles themselves. The
  // command goes in through data() because CreateProcessW may write to that buffer.
  if (CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                     &info)) {
    // Before the process has ended, GetExitCodeProcess would report STILL_ACTIVE instead of its
    // status.
    WaitForSingleObject(info.hProcess, INFINITE);
    GetExitCodeProcess(info.hProcess, &result.status);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
  }
  // These are the parent's own copies, closed whether or not the child started.
  CloseHandle(out);
  CloseHandle(err);
  result.out = ReadFile(outPath);
  result.err = ReadFile(errPath);
  return result;
}

struct Picture {
  UINT width = 0, height = 0;
  std::vector<uint8_t> bgr;  // 3 bytes a pixel, rows top-down
};

// Decodes a PNG file to 24-bit BGR.
bool DecodePng(const std::filesystem::path& path, Picture& picture) {
  // The steps are chained with &&, so the first failure ends the work and leaves the later
  // pointers null. ok turns true when the pixels have been copied.
  bool ok = false;
  IWICImagingFactory* factory = nullptr;
  IWICBitmapDecoder* decoder = nullptr;
  IWICBitmapFrameDecode* frame = nullptr;
  IWICFormatConverter* converter = nullptr;
  // Needs COM set up on this thread, which SetUpTestSuite does. The converter brings whatever
  // pixel format the PNG decodes to into one layout, so callers compare plain BGR bytes.
  if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                 IID_IWICImagingFactory, reinterpret_cast<void**>(&factory))) &&
      SUCCEEDED(factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                   WICDecodeMetadataCacheOnDemand, &decoder)) &&
      SUCCEEDED(decoder->GetFrame(0, &frame)) && SUCCEEDED(frame->GetSize(&picture.width, &picture.height)) &&
      SUCCEEDED(factory->CreateFormatConverter(&converter)) &&
      SUCCEEDED(converter->Initialize(frame, GUID_WICPixelFormat24bppBGR, WICBitmapDitherTypeNone, nullptr, 0,
                                      WICBitmapPaletteTypeCustom))) {
    // Rows are packed without padding, which is why callers can find a pixel at (y * width + x) *
    // 3. For 256 x 256 that is 196608 bytes.
    picture.bgr.resize(std::size_t(picture.width) * picture.height * 3);
    ok = SUCCEEDED(converter->CopyPixels(nullptr, picture.width * 3, static_cast<UINT>(picture.bgr.size()),
                                         picture.bgr.data()));
  }
  // Released in the reverse order of creation; steps that were not reached left null pointers,
  // which are skipped.
  for (IUnknown* p : {static_cast<IUnknown*>(converter), static_cast<IUnknown*>(frame),
                      static_cast<IUnknown*>(decoder), static_cast<IUnknown*>(factory)})
    if (p != nullptr) p->Release();
  return ok;
}

// Gives blue, green, red, alpha for each pixel, rows from the top, as a string so that it compares
// directly with what ReadFile returns.
std::string StaticPicture() {
  std::string bytes;
  for (int y = 0; y < demo::kPictureHeight; ++y)
    for (int x = 0; x < demo::kPictureWidth; ++x) {
      const demo::Bgra p = demo::StaticPicturePixel(x, y);
      bytes += {char(p.b), char(p.g), char(p.r), char(p.a)};
    }
  return bytes;
}

std::string Hex(uint64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
  return text;
}

// Each char goes through uint8_t first: where char is signed, a byte such as 0xFF would otherwise
// widen to 0xFFFFFFFF and fill the upper bits. The caller must make sure that four bytes exist at
// this position.
uint32_t Le32(const std::string& b, std::size_t at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
         uint32_t(uint8_t(b[at + 3])) << 24;
}

class SnapWindows : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // The built demo itself, under its own name: the read by name looks for quorvel-demo.exe.
    demo_ = new DemoProcess(kBuild / "tools/demo", "quorvel-demo.exe");
  }
  // The demo goes before COM is closed, the reverse of the setup.
  static void TearDownTestSuite() {
    delete demo_;
    CoUninitialize();
  }
  void SetUp() override {
    // Checked here and not in the suite setup, so each test reports a missing demo and skips its
    // body.
    ASSERT_TRUE(demo_->Started()) << "could not start " << DemoProcess::BuiltDemo();
    // Process id and test name together keep parallel runs and successive tests out of each
    // other's files.
    dir_ = std::filesystem::temp_directory_path() /
           ("quorvel-snap-win-" + std::to_string(GetCurrentProcessId()) + "-" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    // The comma expression tries the removal, then tests its error code. Windows can refuse while
    // a handle is still open, so it tries up to 50 times, 20 ms apart, about a second in all. A
    // directory that still remains does not fail the test.
    for (int attempt = 0; attempt < 50 && (std::filesystem::remove_all(dir_, ec), ec); ++attempt) Sleep(20);
  }

  std::vector<std::string> PictureArgs() const {
    // The base is asked of the running demo, while the offset is a constant of its layout.
    return {"--base",   Hex(demo_->Base()),
            "--offset", std::to_string(demo::kPictureOffset),
            "--2d",     "B8G8R8A8",
            "--width",  "256",
            "--height", "256"};
  }
  // a is taken by value, so a list such as text can be extended for several runs without changing.
  static std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }

  static DemoProcess* demo_;
  std::filesystem::path dir_;
};

DemoProcess* SnapWindows::demo_ = nullptr;

TEST_F(SnapWindows, PictureByNameInAnyCaseAndByIdIsTheStaticPattern) {
  const std::string expected = StaticPicture();
  const std::vector<std::vector<std::string>> sources = {{"--process", "quorvel-demo.exe"},
                                                         {"--process", "QUORVEL-DEMO.EXE"},
                                                         {"--process", "Quorvel-Demo.Exe"},
                                                         {"--pid", std::to_string(demo_->Id())}};
  for (const auto& source : sources) {
    SCOPED_TRACE(source[1]);
    const std::filesystem::path png = dir_ / "picture.png", dib = dir_ / "picture.dib",
                                raw = dir_ / "picture.raw";
    // One run writes all three outputs, so they come from the same command and can be compared
    // with each other's source bytes.
    const RunResult r = Snap(dir_, Join(Join(source, PictureArgs()),
                                        {"-o", png.string(), "--dib", dib.string(), "--raw", raw.string()}));
    ASSERT_EQ(r.status, 0u) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    // A plain == keeps GoogleTest from printing two whole pictures when they differ.
    EXPECT_TRUE(ReadFile(raw) == expected);

    Picture picture;
    ASSERT_TRUE(DecodePng(png, picture));
    ASSERT_EQ(picture.width, 256u);
    ASSERT_EQ(picture.height, 256u);
    const std::string block = ReadFile(dib);
    // The exact size leaves room for a 40-byte header and the pixels, with no file header or
    // colour table between them.
    ASSERT_EQ(block.size(), 40 + expected.size());
    EXPECT_EQ(Le32(block, 0), 40u);
    EXPECT_EQ(Le32(block, 4), 256u);
    EXPECT_EQ(Le32(block, 8), 256u);
    // Two 16-bit fields read as one number: planes 1 in the low half and 32 bits per pixel in the
    // high half, together 0x200001.
    EXPECT_EQ(Le32(block, 12), 1u | (32u << 16));
    // Both loops stop once five mismatches are counted, so a wholly wrong picture does not report
    // all 65536 pixels.
    int mismatches = 0;
    for (int y = 0; y < 256 && mismatches < 5; ++y)
      for (int x = 0; x < 256 && mismatches < 5; ++x) {
        const std::size_t at = (std::size_t(y) * 256 + x) * 4;
        // Three of the four bytes are compared, as the decoded PNG carries no alpha.
        if (std::memcmp(&picture.bgr[(std::size_t(y) * 256 + x) * 3], expected.data() + at, 3) != 0) {
          ADD_FAILURE() << "PNG pixel (" << x << ", " << y << ")";
          ++mismatches;
        }
        // A positive height means the DIB stores its bottom row first: image row 0 starts at 40 +
        // 255 * 256 * 4 = 261160.
        if (block.compare(40 + (std::size_t(255 - y) * 256 + x) * 4, 4, expected, at, 4) != 0) {
          ADD_FAILURE() << "DIB pixel (" << x << ", " << y << ")";
          ++mismatches;
        }
      }
  }
}

TEST_F(SnapWindows, TextHexAndPictureAndTheProcessList) {
  // Twenty bytes make one full row of 16 and a second row of 4, which both the hex text and the
  // grid check below rely on.
  const std::vector<std::string> text = {
      "--pid", std::to_string(demo_->Id()), "--base", Hex(demo_->Base()), "--text", "--bytes", "20"};
  const RunResult hex = Snap(dir_, Join(text, {"--hex"}));
  ASSERT_EQ(hex.status, 0u) << hex.err;
  EXPECT_EQ(hex.out, "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n10 11 12 13\n");

  // The grid through GDI text output: black digits on white boxes in 30 x 30 cells on black.
  const std::filesystem::path png = dir_ / "text.png";
  const RunResult drawn = Snap(dir_, Join(text, {"-o", png.string(), "--size", "640x480"}));
  ASSERT_EQ(drawn.status, 0u) << drawn.err;
  Picture picture;
  ASSERT_TRUE(DecodePng(png, picture));
  EXPECT_EQ(picture.width, 640u);
  EXPECT_EQ(picture.height, 480u);
  // Points at the blue byte; one channel is enough for a picture in black and white.
  const auto pixel = [&](int x, int y) { return &picture.bgr[(std::size_t(y) * picture.width + x) * 3]; };
  EXPECT_EQ(pixel(0, 0)[0], 255);   // the white box of "00" at its cell's corner
  EXPECT_EQ(pixel(29, 29)[0], 0);   // the black clear between cells
  EXPECT_EQ(pixel(120, 30)[0], 0);  // no fifth cell in the second row
  bool dark = false;                // some digit pixel inside the first box
  // Looks for any dark pixel instead of an exact glyph, since fonts and smoothing vary between
  // systems.
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) dark = dark || pixel(x, y)[0] < 128;
  EXPECT_TRUE(dark);

  const RunResult list = Snap(dir_, {"--list-processes"});
  ASSERT_EQ(list.status, 0u) << list.err;
  // The line break is part of the search, so id 12 does not match a line ending in 123.
  EXPECT_NE(list.out.find("quorvel-demo.exe " + std::to_string(demo_->Id()) + "\n"), std::string::npos)
      << list.out;
}

TEST_F(SnapWindows, FailuresAreToldApart) {
  const std::vector<std::string> text = {"--text", "--bytes", "16"};
  const struct {
    std::vector<std::string> args;
    std::string messagePart;
  } cases[] = {
      {Join({"--process", "no-such-program.exe"}, text), "no running process named \"no-such-program.exe\""},
      {Join({"--process", "quorvel-demo"}, text),
       "no running process named \"quorvel-demo\""},  // without .exe
      {Join({"--pid", "2147483647"}, text), "no process with id 2147483647"},
      {Join({"--pid", std::to_string(demo_->Id()), "--base", "8"}, text), "address 0x8 is not readable"},
      {Join({"--file", (dir_ / "missing.bin").string()}, text), "does not exist"},
  };
  for (const auto& c : cases) {
    // The directory exists, so a missing file at the end shows that the failed run wrote no
    // picture.
    const std::filesystem::path out = dir_ / "never.png";
    const RunResult r = Snap(dir_, Join(c.args, {"-o", out.string()}));
    EXPECT_EQ(r.status, 1u) << c.messagePart;
    EXPECT_NE(r.err.find(c.messagePart), std::string::npos) << r.err;
    // Exactly one line break: the failure is told in a single line, without usage text after it.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

TEST_F(SnapWindows, AFileIsReadAtItsPositionAndNeverWrittenOver) {
  // Names beyond ASCII, read and written, and an output that replaces an existing file.
  const std::filesystem::path file = dir_ / u8"zehn-gr\u00f6\u00dfe.bin", raw = dir_ / u8"ausgabe-\u00e4.raw";
  // The temporary stream closes at the end of the statement, so the bytes are on file before the
  // tool opens it.
  std::ofstream(file, std::ios::binary) << "0123456789";
  std::ofstream(raw, std::ios::binary) << "old contents";
  // Position 8 of the ten digits leaves '8' and '9', which are 38 39 in hex.
  const RunResult r = Snap(
      dir_, {"--file", Utf8(file), "--base", "8", "--text", "--bytes", "2", "--hex", "--raw", Utf8(raw)});
  ASSERT_EQ(r.status, 0u) << r.err;
  EXPECT_EQ(r.out, "38 39\n");
  // Two bytes and nothing more: the twelve old ones were replaced, not written over from the
  // start.
  EXPECT_EQ(ReadFile(raw), "89");
  // The same file under another spelling of its path, as an output: refused, the file kept.
  std::string other = Utf8(file);
  // Turning the separators gives a different string for the same file, which a plain comparison of
  // the two arguments would miss.
  std::replace(other.begin(), other.end(), '\\', '/');
  const RunResult refused = Snap(dir_, {"--file", Utf8(file), "--text", "--bytes", "4", "--raw", other});
  // Status 2 sets this refusal apart from the failures above, which end with 1.
  EXPECT_EQ(refused.status, 2u);
  EXPECT_NE(refused.err.find("--raw names the file being read"), std::string::npos) << refused.err;
  // All ten digits must still be there, so the refusal has to come before the output is opened and
  // emptied.
  EXPECT_EQ(ReadFile(file), "0123456789");
}

}  // namespace
