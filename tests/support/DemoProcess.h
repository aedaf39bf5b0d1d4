#pragma once
// A running quorvel-demo --static for acquisition tests: started from a copy of the built
// program under a name of the test's choosing (so that no other running demo can match a
// lookup by name), ended with SIGTERM (on Windows: terminated) and reaped on destruction.

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#include <signal.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#ifndef QUORVEL_BINARY_DIR
#error "QUORVEL_BINARY_DIR must name the build folder"
#endif

#ifndef _WIN32
extern char** environ;
#endif

namespace support {

#ifdef _WIN32
// The executable file name of a program built here.
inline std::string ProgramFileName(const std::string& name) {
  return name + ".exe";
}

// Wine copies another process's memory through the host's /proc/PID/mem, which also reads
// reserved and no-access pages (as zeros); Windows refuses them.
inline bool ReadsReservedPages() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

class DemoProcess {
 public:
  static std::string BuiltDemo() { return std::string(QUORVEL_BINARY_DIR) + "/tools/demo/quorvel-demo.exe"; }

  DemoProcess(const std::filesystem::path& dir, const std::string& name, bool still = true,
              const char* seconds = nullptr)
      : exe_(dir / name) {
    std::error_code ec;
    if (!std::filesystem::exists(exe_)) std::filesystem::copy_file(BuiltDemo(), exe_, ec);
    if (ec) return;
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    std::wstring command = L"\"" + exe_.wstring() + L"\"";
    if (still) command += L" --static";
    if (seconds) command += L" --seconds " + std::filesystem::path(seconds).wstring();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION info{};
    if (CreateProcessW(exe_.wstring().c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &info)) {
      CloseHandle(info.hThread);
      process_ = info.hProcess;
      id_ = info.dwProcessId;
    }
    CloseHandle(writeEnd);
    if (process_) ReadTable(readEnd);
    CloseHandle(readEnd);
  }
  ~DemoProcess() { Stop(); }
  DemoProcess(const DemoProcess&) = delete;
  DemoProcess& operator=(const DemoProcess&) = delete;

  bool Started() const { return process_ != nullptr && base_ != 0; }
  uint32_t Id() const { return id_; }
  uint64_t Base() const { return base_; }
  const std::filesystem::path& Executable() const { return exe_; }
  // What the demo printed at start, up to its last "snap-args-" line.
  const std::string& Table() const { return table_; }

  // Terminates the process (with signal 0: waits for it to end by itself) and waits until it
  // is gone. Returns its exit code.
  int Stop(int signal = SIGTERM) {
    if (process_ == nullptr) return -1;
    if (signal != 0) TerminateProcess(process_, 1);
    WaitForSingleObject(process_, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    CloseHandle(process_);
    process_ = nullptr;
    return static_cast<int>(code);
  }

 private:
  void ReadTable(HANDLE pipe) {
    std::string text;
    char chunk[4096];
    while (text.find("snap-args-text:") == std::string::npos || text.back() != '\n') {
      DWORD n = 0;
      if (!ReadFile(pipe, chunk, sizeof chunk, &n, nullptr) || n == 0) return;
      text.append(chunk, n);
    }
    const auto at = text.find("region 0x");
    if (at != std::string::npos) base_ = std::strtoull(text.c_str() + at + 9, nullptr, 16);
    table_ = std::move(text);
  }

  std::filesystem::path exe_;
  HANDLE process_ = nullptr;
  uint32_t id_ = 0;
  uint64_t base_ = 0;
  std::string table_;
};
#else
// The executable file name of a program built here.
inline std::string ProgramFileName(const std::string& name) {
  return name;
}

inline bool ReadsReservedPages() {
  return false;
}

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
  // What the demo printed at start, up to its last "snap-args-" line.
  const std::string& Table() const { return table_; }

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
    table_ = std::move(text);
  }

  std::filesystem::path exe_;
  pid_t pid_ = -1;
  uint64_t base_ = 0;
  std::string table_;
};
#endif

}  // namespace support
