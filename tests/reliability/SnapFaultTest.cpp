// quorvel-snap on paths that are not plain readable files: each ends with a clear one-line
// message and exit status 1 (or reads, for /dev/zero), and none blocks. Each run goes through
// timeout(1) so that a hang fails the test instead of stalling it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TempDir.h"

namespace fs = std::filesystem;

namespace {

struct SnapRun {
  int status = -1;
  std::string output;  // standard output and error together
};

SnapRun Snap(const std::string& prefix, const std::string& path) {
  const std::string command = "timeout 60 " + prefix + std::string(QUORVEL_BINARY_DIR) +
                              "/tools/snap/quorvel-snap --file '" + path + "' --text --bytes 16 --hex 2>&1";
  SnapRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char chunk[512];
  while (std::fgets(chunk, sizeof chunk, pipe) != nullptr) run.output += chunk;
  const int rc = pclose(pipe);
  run.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return run;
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

}  // namespace
