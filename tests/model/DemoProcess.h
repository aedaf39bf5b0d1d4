#pragma once
// A running quorvel-demo --static for acquisition tests: started from a copy of the built
// program under a name of the test's choosing (so that no other running demo can match a
// lookup by name), ended with SIGTERM and reaped on destruction.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#ifndef QUORVEL_BINARY_DIR
#error "QUORVEL_BINARY_DIR must name the build folder"
#endif

extern char** environ;

class DemoProcess {
 public:
  static std::string BuiltDemo() { return std::string(QUORVEL_BINARY_DIR) + "/tools/demo/quorvel-demo"; }

  // Copies the built demo to dir/name (unless that file exists: a running copy cannot be
  // overwritten) and starts it with --static; Started() tells whether it printed its table
  // (the pattern is written before the table).
  DemoProcess(const std::filesystem::path& dir, const std::string& name, bool still = true,
              const char* seconds = nullptr)
      : exe_(dir / name) {
    std::error_code ec;
    if (!std::filesystem::exists(exe_)) std::filesystem::copy_file(BuiltDemo(), exe_, ec);
    if (ec) return;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    const std::string path = exe_.string();
    char staticArg[] = "--static", secondsArg[] = "--seconds";
    char* argv[5] = {const_cast<char*>(path.c_str()), nullptr, nullptr, nullptr, nullptr};
    int argc = 1;
    if (still) argv[argc++] = staticArg;
    if (seconds) argv[argc++] = secondsArg, argv[argc++] = const_cast<char*>(seconds);
    if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (pid_ > 0) ReadTable(fds[0]);
    close(fds[0]);
  }
  ~DemoProcess() { Stop(); }
  DemoProcess(const DemoProcess&) = delete;
  DemoProcess& operator=(const DemoProcess&) = delete;

  bool Started() const { return pid_ > 0 && base_ != 0; }
  uint32_t Id() const { return static_cast<uint32_t>(pid_); }
  uint64_t Base() const { return base_; }
  const std::filesystem::path& Executable() const { return exe_; }

  // Sends signal (none: 0) and reaps the process, so that its id no longer names a process.
  // Returns the wait status.
  int Stop(int signal = SIGTERM) {
    if (pid_ <= 0) return -1;
    if (signal != 0) kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

 private:
  void ReadTable(int fd) {
    std::string text;
    char chunk[4096];
    while (text.find("snap-args-text:") == std::string::npos || text.back() != '\n') {
      const ssize_t n = read(fd, chunk, sizeof chunk);
      if (n <= 0) return;
      text.append(chunk, static_cast<std::size_t>(n));
    }
    const auto at = text.find("region 0x");
    if (at != std::string::npos) base_ = std::strtoull(text.c_str() + at + 9, nullptr, 16);
  }

  std::filesystem::path exe_;
  pid_t pid_ = -1;
  uint64_t base_ = 0;
};
