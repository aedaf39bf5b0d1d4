// quorvel-snap on paths that are not plain readable files, on outputs that are not plain files,
// and on requests larger than the memory it may have: each ends with a clear one-line message
// and exit status 1 (or succeeds), and none blocks or dies of a signal. Each run goes through
// timeout(1) so that a hang fails the test instead of stalling it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TempDir.h"

namespace fs = std::filesystem;

namespace {

struct SnapRun {
  int status = -1;
  std::string output;  // standard output and error together
};

const std::string kSnapProgram = std::string(QUORVEL_BINARY_DIR) + "/tools/snap/quorvel-snap";

// Runs a shell command line; standard output and error together, exit status (128 + signal when
// a signal ended it, 124 when the watchdog did).
SnapRun Shell(const std::string& command) {
  SnapRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char chunk[512];
  while (std::fgets(chunk, sizeof chunk, pipe) != nullptr) run.output += chunk;
  const int rc = pclose(pipe);
  run.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return run;
}

SnapRun Snap(const std::string& prefix, const std::string& path) {
  return Shell("timeout 60 " + prefix + kSnapProgram + " --file '" + path + "' --text --bytes 16 --hex 2>&1");
}

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(SnapFileFaults, EachPathGivesItsMessageAndNothingBlocks) {
  const support::TempDir temp("snap-faults");
  const fs::path& dir = temp.Path();
  fs::permissions(dir, fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
  const fs::path fifo = dir / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const fs::path secret = dir / "secret.bin";
  std::ofstream(secret) << std::string(64, 'S');
  fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
  const bool root = geteuid() == 0;
  if (!root) fs::permissions(secret, fs::perms::none);

  struct Case {
    std::string path;
    std::string prefix;  // how the program is started
    int status;
    std::string says;
  };
  std::vector<Case> cases = {
      {dir.string(), "", 1, "cannot be read"},
      {fifo.string(), "", 1, "cannot be read"},
      {(dir / "missing.bin").string(), "", 1, "does not exist"},
      {"/dev/zero", "", 0, "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
      {secret.string(), root ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "", 1, "cannot be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const SnapRun run = Snap(c.prefix, c.path);
    ASSERT_NE(run.status, 124) << "quorvel-snap blocked";
    EXPECT_EQ(run.status, c.status) << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    if (c.status != 0) {
      EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << "the message is not one line: " << run.output;
    }
  }
}

// Outputs that are not plain files: a character device node (made here, with the numbers of
// /dev/null, which itself is never touched), a FIFO with a reader and a symbolic link keep what
// they are; a directory is refused before anything is written.
TEST(SnapOutputs, DevicesFifosAndLinksStayWhatTheyAre) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
  const fs::path dir = fs::temp_directory_path() / ("quorvel-snap-outputs-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "folder");
  std::ofstream(dir / "data.bin", std::ios::binary) << std::string("0123456789abcdef");
  ASSERT_EQ(::mknod((dir / "nulldev").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::ofstream(dir / "picture.png") << "old";
  fs::create_symlink("picture.png", dir / "link.png");
  const std::string read =
      "timeout 60 " + kSnapProgram + " --file '" + (dir / "data.bin").string() + "' --text --bytes 16 ";

  SnapRun run = Shell(read + "--raw '" + (dir / "nulldev").string() + "' 2>&1");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(fs::is_character_file(dir / "nulldev"));

  std::string piped;
  std::thread reader([&] { piped = Contents(dir / "fifo"); });
  run = Shell(read + "--raw '" + (dir / "fifo").string() + "' 2>&1");
  reader.join();
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(piped, "0123456789abcdef");
  EXPECT_TRUE(fs::is_fifo(dir / "fifo"));

  run = Shell(read + "--size 100x80 -o '" + (dir / "link.png").string() + "' 2>&1");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(fs::is_symlink(dir / "link.png"));
  EXPECT_EQ(Contents(dir / "picture.png").substr(1, 3), "PNG");

  // The second output is refused: the first is not written either.
  run = Shell(read + "--raw '" + (dir / "first.raw").string() + "' --size 100x80 -o '" +
              (dir / "folder").string() + "' 2>&1");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("it is a folder"), std::string::npos) << run.output;
  EXPECT_FALSE(fs::exists(dir / "first.raw"));
  // Standard output named as a file is written where it points.
  run = Shell(read + "--raw /dev/stdout 2>/dev/stderr");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "0123456789abcdef");
  fs::remove_all(dir);
}

// Requests beyond the memory quorvel-snap may have, under an address-space limit: a message
// and status 1, or the output made in bounded memory; never a signal, never a hang.
TEST(SnapOutOfMemory, EveryFailedAllocationIsAMessageAndStatusOne) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than these limits allow";
#else
  if (Shell("prlimit --version >/dev/null 2>&1").status != 0) GTEST_SKIP() << "no prlimit";
  const fs::path dir = fs::temp_directory_path() / ("quorvel-snap-oom-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string gib = std::to_string(uint64_t{1} << 30);
  struct Case {
    std::string limit;  // bytes of address space
    std::string args;
    int status;
    std::string says;
  };
  const std::vector<Case> cases = {
      // The hex text of 300 MB would be 900 MB on top: it is streamed instead.
      {"1000000000", "--text --bytes 300000000 --hex | wc -c", 0, "900000000"},
      {"1000000000", "--text --bytes 2147483647 --raw " + (dir / "r.raw").string(), 1,
       "not enough memory for a read"},
      {"2*" + gib, "--2d 1 --width 32768 --height 32767 -o " + (dir / "z.png").string(), 1,
       "not enough memory for an image of 32768 x 32767 pixels"},
      {"3*" + gib, "--2d B8G8R8A8 --width 16384 --height 16384 --dib " + (dir / "z.dib").string(), 1,
       "not enough memory for the clipboard block"},
      {"4*" + gib, "--1d char --count 2147483647 -o " + (dir / "g.png").string(), 1,
       "not enough memory for the"},
      // A large picture is encoded without converting or copying it first.
      {"2*" + gib, "--2d 1 --width 16384 --height 16384 -o " + (dir / "big.png").string(), 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args + " under " + c.limit);
    const SnapRun run = Shell("timeout 120 prlimit --as=$((" + c.limit + ")) " + kSnapProgram +
                              " --file /dev/zero " + c.args + " 2>&1");
    ASSERT_NE(run.status, 124) << "quorvel-snap hung";
    EXPECT_EQ(run.status, c.status) << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    if (c.status == 1) {
      EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << run.output;
    }
  }
  EXPECT_TRUE(fs::is_empty(dir) ||
              (fs::exists(dir / "big.png") && std::distance(fs::directory_iterator(dir), {}) == 1));
  fs::remove_all(dir);
#endif
}

}  // namespace
