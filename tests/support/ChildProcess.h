#pragma once
// Starts the test target program (FaultChild.cpp) as a real child process with pipes on its standard
// input and output, and ends it on request or on destruction. Uses posix_spawn, so it is safe
// to start children from any thread.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

extern char** environ;

namespace support {

#ifndef QUORVEL_FAULT_CHILD
#error "QUORVEL_FAULT_CHILD must name the built target program (link quorvel_test_support)"
#endif

inline std::string FaultChildPath() {
  return QUORVEL_FAULT_CHILD;
}

// A copy of the target program under a name of its own, so that reads by name in one test
// never meet the targets of another test running at the same time. Removed on destruction.
class ChildProgram {
 public:
  explicit ChildProgram(const std::string& tag) {
    name_ = "qfc-" + std::to_string(getpid()) + "-" + tag;
    path_ = std::filesystem::temp_directory_path() / name_;
    std::filesystem::copy_file(FaultChildPath(), path_, std::filesystem::copy_options::overwrite_existing);
    // Executable by every user, so that a target can run as another one.
    std::filesystem::permissions(
        path_, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                   std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                   std::filesystem::perms::others_exec);
  }
  ~ChildProgram() {
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;
  const std::string& Name() const { return name_; }  // the executable name reads by name use
  std::string Path() const { return path_.string(); }

 private:
  std::string name_;
  std::filesystem::path path_;
};

class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() { Kill(); }

  // Starts the child with the given marker byte; false when it could not be started or did
  // not report ready.
  // asUser: start it under that user id (and group id) instead, through setpriv (needs root).
  bool Start(const ChildProgram& program, unsigned marker, int asUser = -1) {
    int toChild[2], fromChild[2];
    if (pipe2(toChild, O_CLOEXEC) != 0) return false;
    if (pipe2(fromChild, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    char markerText[8];
    std::snprintf(markerText, sizeof markerText, "%02x", marker & 0xFF);
    const std::string path = program.Path();
    const std::string uid = "--reuid=" + std::to_string(asUser), gid = "--regid=" + std::to_string(asUser);
    char* argv[] = {const_cast<char*>(path.c_str()), markerText, nullptr};
    char* asUserArgv[] = {const_cast<char*>("setpriv"),
                          const_cast<char*>(uid.c_str()),
                          const_cast<char*>(gid.c_str()),
                          const_cast<char*>("--clear-groups"),
                          const_cast<char*>(path.c_str()),
                          markerText,
                          nullptr};
    const int rc = asUser < 0 ? posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, environ)
                              : posix_spawnp(&pid_, "setpriv", &actions, nullptr, asUserArgv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(toChild[0]);
    close(fromChild[1]);
    if (rc != 0) {
      close(toChild[1]);
      close(fromChild[0]);
      pid_ = -1;
      return false;
    }
    in_ = fdopen(toChild[1], "w");
    out_ = fdopen(fromChild[0], "r");
    return Ready(Line());
  }

  // Has the child replace its program (exec) with path (itself when empty) under a new marker;
  // true once the new program is ready.
  bool Exec(unsigned marker, const std::string& path = {}) {
    char command[64];
    std::snprintf(command, sizeof command, "exec %02x", marker & 0xFF);
    return Ready(Command(path.empty() ? std::string(command) : std::string(command) + " " + path));
  }

  // Sends one command line and returns the answer line (without the newline).
  std::string Command(const std::string& command) {
    if (in_ == nullptr) return {};
    std::fprintf(in_, "%s\n", command.c_str());
    std::fflush(in_);
    return Line();
  }

  // Ends the child with SIGKILL and reaps it, so that its id is gone when this returns.
  void Kill() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      pid_ = -1;
    }
    if (in_ != nullptr) std::fclose(in_), in_ = nullptr;
    if (out_ != nullptr) std::fclose(out_), out_ = nullptr;
  }

  pid_t Pid() const { return pid_; }
  uint64_t Address() const { return address_; }
  uint64_t PageSize() const { return pageSize_; }

 private:
  bool Ready(const std::string& line) {
    unsigned long long address = 0;
    unsigned long page = 0;
    if (std::sscanf(line.c_str(), "ready %llx %lu", &address, &page) != 2) return false;
    address_ = address;
    pageSize_ = page;
    return true;
  }

  std::string Line() {
    std::string line;
    if (out_ == nullptr) return line;
    for (int c = std::fgetc(out_); c != EOF && c != '\n'; c = std::fgetc(out_))
      line.push_back(static_cast<char>(c));
    return line;
  }

  pid_t pid_ = -1;
  FILE* in_ = nullptr;
  FILE* out_ = nullptr;
  uint64_t address_ = 0;
  uint64_t pageSize_ = 0;
};

}  // namespace support
