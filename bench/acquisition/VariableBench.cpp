// var() on a real program with a large debug file: the python3.11 interpreter (its debug
// information from python3.11-dbg, found by build id). "varfirst": the first look-up, which
// reads and indexes the debug information of the modules it searches, against gdb printing the
// same variable's address from the same program's files (`gdb -batch -ex 'print &VAR'`).
// "varrepeat": the same look-up again on one source object (the index kept), against sym() of a
// name of the same module.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "model/DebugInfo.h"
#include "model/Settings.h"
#include "model/Source.h"
#include "model/VariableLookup.h"

using namespace model;

extern char** environ;

namespace {

constexpr const char* kProgram = "/usr/bin/python3.11";
constexpr const char* kVariable = "_PyRuntime.gilstate";

// The interpreter waiting on its standard input.
class Interpreter {
 public:
  Interpreter() {
    int in[2];
    if (pipe2(in, O_CLOEXEC) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    char c[] = "-c", code[] = "import sys; print('ready', flush=True); sys.stdin.read()";
    char* argv[] = {const_cast<char*>(kProgram), c, code, nullptr};
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) std::abort();
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (posix_spawn(&pid_, kProgram, &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    char line[64];
    FILE* from = fdopen(out[0], "r");
    if (from) {
      if (!std::fgets(line, sizeof line, from)) pid_ = -1;
      std::fclose(from);
    }
  }
  ~Interpreter() {
    close(input_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  ProcessSetting Setting() const {
    ProcessSetting s;
    s.targetKind = 1;
    s.processId = static_cast<uint32_t>(pid_);
    return s;
  }
  bool Running() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
};

Interpreter& TheInterpreter() {
  static Interpreter interpreter;
  return interpreter;
}

void FirstOurs(benchmark::State& state) {
  if (!TheInterpreter().Running()) return state.SkipWithError("python3.11 cannot be started");
  const ProcessSetting setting = TheInterpreter().Setting();
  for (auto _ : state) {
    DebugInfo::ForgetAll();
    const auto source = OpenSource(setting);
    const VariableOutcome out = LookUpVariable(*source, kVariable);
    if (!out.ok) return state.SkipWithError(out.error.c_str());
    benchmark::DoNotOptimize(out.info.address);
  }
}

void FirstGdb(benchmark::State& state) {
  const std::string command =
      std::string("gdb -nx -batch -ex 'print &") + kVariable + "' " + kProgram + " >/dev/null 2>&1";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) return state.SkipWithError("gdb failed");
}

void RepeatOurs(benchmark::State& state) {
  const ProcessSetting setting = TheInterpreter().Setting();
  const auto source = OpenSource(setting);
  if (!LookUpVariable(*source, kVariable).ok) return state.SkipWithError("no variable");
  for (auto _ : state) benchmark::DoNotOptimize(LookUpVariable(*source, kVariable).info.address);
}

void RepeatSym(benchmark::State& state) {
  const ProcessSetting setting = TheInterpreter().Setting();
  const auto source = OpenSource(setting);
  source->FindSymbol("_PyRuntime");
  for (auto _ : state) benchmark::DoNotOptimize(source->FindSymbol("_PyRuntime").address);
}

const bool kRegistered = [] {
  benchmark::RegisterBenchmark("varfirst/ours", FirstOurs)
      ->UseRealTime()
      ->Iterations(5)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("varfirst/gdb", FirstGdb)
      ->UseRealTime()
      ->Iterations(5)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("varrepeat/ours", RepeatOurs)->UseRealTime()->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("varrepeat/sym", RepeatSym)->UseRealTime()->Unit(benchmark::kMicrosecond);
  return true;
}();

}  // namespace
