// var(), len() and sizeof() against real processes built several ways (DWARF 4 and 5, split
// DWARF, stripped with a separate debug file, C++ with standard containers and a shared object),
// compared with what gdb says of the same process, or with what the program says of itself.
#include <fcntl.h>
#include <gelf.h>
#include <libelf.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "model/DebugInfo.h"
#include "model/Expression.h"
#include "model/ExpressionSource.h"
#include "model/Settings.h"
#include "model/Source.h"
#include "model/Utf.h"
#include "model/VariableLookup.h"

using namespace model;

// Starts copies of the fixture programs, evaluates var(), len() and sizeof() in them by process
// id, and compares the answers with gdb's or with the values the program printed. Target owns the
// folder and the child process; Start() must succeed before Said() or ById() is of use. Eval gives
// each text a scope of its own and returns the value with the first failure, and Whole turns the
// value into an integer for comparison. The later tests vary the debug information: absent,
// mismatched, touched or damaged.
extern char** environ;

namespace {

const std::string kDir = QUORVEL_VARFIX_DIR;

// A fixture program run from a copy in a folder of its own (with the files it needs beside it),
// ended by closing its standard input. Its first line ("ready PID ...") is kept.
class Target {
 public:
  // The tag names both the folder and the program, so tag "fail" runs as "qvar-fail", the name the
  // failure messages are expected to show. Each pair in beside is a file to copy and the name it
  // gets in the folder, such as the one a debug link looks for.
  Target(const std::string& program, const std::string& tag,
         const std::vector<std::pair<std::string, std::string>>& beside = {}) {
    // The test's own process id keeps two runs of the tests at the same time out of each other's
    // folders.
    dir_ = std::filesystem::temp_directory_path() / ("qvar-" + std::to_string(getpid()) + "-" + tag);
    std::filesystem::create_directories(dir_);
    name_ = "qvar-" + tag;
    path_ = (dir_ / name_).string();
    std::filesystem::copy_file(program, path_, std::filesystem::copy_options::overwrite_existing);
    for (const auto& [from, to] : beside)
      std::filesystem::copy_file(from, dir_ / to, std::filesystem::copy_options::overwrite_existing);
  }
  ~Target() {
    if (input_ >= 0) close(input_);
    // The child is gone before its folder is removed. It ends only because its input was closed on
    // the line above, so the two steps cannot be swapped.
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    std::error_code ec;
    // The overload with an error code does not throw on a failed removal, which matters in a
    // destructor.
    std::filesystem::remove_all(dir_, ec);
  }
  Target(const Target&) = delete;
  Target& operator=(const Target&) = delete;

  // Returns true once the child's "ready " line has arrived. The fixtures print it after filling
  // their variables, so an evaluation after a true result finds the final values.
  bool Start() {
    int in[2], out[2];
    // Close-on-exec also keeps the pipe ends out of other children, such as the gdb that Gdb()
    // starts while the target runs.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    char* argv[] = {const_cast<char*>(path_.c_str()), nullptr};
    if (posix_spawn(&pid_, path_.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    // With this copy open, fgets below would not see end of file if the child died before
    // printing.
    close(out[1]);
    input_ = in[1];
    char line[2048] = {};
    FILE* from = fdopen(out[0], "r");
    const bool ready =
        pid_ > 0 && from && std::fgets(line, sizeof line, from) && std::strncmp(line, "ready ", 6) == 0;
    if (from) std::fclose(from);
    // Kept for Said(); it is empty when nothing was read.
    line_ = line;
    return ready;
  }

  // A value the program printed of itself as name=value (hexadecimal for pointers).
  uint64_t Said(const std::string& name) const {
    std::istringstream words(line_);
    std::string word;
    // The "=" is part of the comparison, so "wave" matches "wave=0x..." but not "wave3=..." or
    // "waveN=...". Base 0 lets stoull take both the pointers with their 0x prefix and plain
    // decimal counts such as 10.
    while (words >> word)
      if (word.rfind(name + "=", 0) == 0) return std::stoull(word.substr(name.size() + 1), nullptr, 0);
    // Marks the test as failed but lets it run on, with 0 as the value.
    ADD_FAILURE() << "the program did not say " << name;
    return 0;
  }

  uint32_t Id() const { return static_cast<uint32_t>(pid_); }
  const std::string& Name() const { return name_; }
  const std::string& Path() const { return path_; }
  ProcessSetting ById() const {
    ProcessSetting s;
    // Kind 1 selects the process by its id; the failure test uses kind 0 to select it by name.
    s.targetKind = 1;
    s.processId = Id();
    return s;
  }

 private:
  std::filesystem::path dir_;
  std::string name_, path_, line_;
  pid_t pid_ = -1;
  int input_ = -1;
};

// A NaN value is expected to come with a failure text.
struct Result {
  double value;
  std::string failure;
};

Result Eval(const SourceSetting& source, const std::string& text) {
  // A new scope for each call means FirstFailure belongs to this text alone; it is read while the
  // scope still exists.
  const ExpressionSourceScope scope(&source);
  const double value = Evaluate(Utf8ToUtf16(text));
  return {value, scope.FirstFailure().message};
}

// Converting NaN to an integer is undefined in C++, so NaN becomes all ones, which equals none of
// the expected addresses and sizes. Doubles hold whole numbers exactly up to 2^53, so addresses
// below that come through unchanged.
uint64_t Whole(double value) {
  return std::isnan(value) ? ~uint64_t{0} : static_cast<uint64_t>(value);
}

// What gdb, attached to the process (in C++, which reads C paths the same), prints of each expression with
// printf's format ("%p" for an address, "%lu" for a size); nothing for one that gdb cannot evaluate.
std::vector<std::optional<uint64_t>> Gdb(uint32_t pid, const std::vector<std::string>& expressions,
                                         const char* format) {
  // One gdb run answers the whole list. -nx skips the user's init files, and -batch makes gdb exit
  // after the last command.
  std::string command = "gdb -nx -batch -p " + std::to_string(pid) + " -ex 'set language c++'";
  // Each expression has its own printf, marked with its index: the third one prints a line like
  // "@2 0x...". An expression gdb rejects leaves its line out without shifting the others.
  for (std::size_t i = 0; i < expressions.size(); ++i)
    command += " -ex 'printf \"@" + std::to_string(i) + " " + format + "\\n\", " + expressions[i] + "'";
  command += " 2>/dev/null";
  // Every entry starts empty and stays so unless gdb answers it, also when popen fails.
  std::vector<std::optional<uint64_t>> values(expressions.size());
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return values;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    unsigned index = 0;
    char value[64] = {};
    // gdb prints lines of its own while attaching; those without the "@index value" form are
    // skipped. The width 63 leaves room for the terminating null in value.
    if (std::sscanf(line, "@%u %63s", &index, value) == 2 && index < values.size())
      values[index] = std::stoull(value, nullptr, 0);
  }
  pclose(pipe);
  return values;
}

// The shell's status is 0 only if gdb could be started and reported its version.
bool HaveGdb() {
  return std::system("gdb --version >/dev/null 2>&1") == 0;
}

// Paths into the C program, each compared with gdb: the address of each, and its size.
const std::vector<std::string> kCPaths = {
    "g",
    "g.frame",
    "g.frame.height",
    "g.inner",  // a member of an anonymous struct
    "g.half",   // of an anonymous union inside it
    "g.table[3]",
    "g.grid[1]",
    "g.grid[2][4]",
    "g.head->next->next->next->value",  // round the ring and on
    "g.current->stride",
    "g.frame.pixels[5]",
    "other",
    "samples[63]",
};

// tag serves twice, as the Target's tag and as the test's name suffix, so it has to stay within
// the letters, digits and underscores that gtest allows there.
struct Build {
  const char* tag;
  std::string program;
  std::vector<std::pair<std::string, std::string>> beside;
};

// The parameter is an index into CBuilds().
class CPrograms : public ::testing::TestWithParam<int> {};

// The stripped program gets its separate debug file beside it under the name
// quorvel_varfix_c5.debug. The tests further down run the same program without that file, or with
// another program under that name.
std::vector<Build> CBuilds() {
  return {
      {"dwarf4", kDir + "/quorvel_varfix_c4", {}},
      {"dwarf5", kDir + "/quorvel_varfix_c5", {}},
      {"split", kDir + "/quorvel_varfix_split", {}},
      {"stripped",
       kDir + "/quorvel_varfix_c5-stripped",
       {{kDir + "/quorvel_varfix_c5.debug", "quorvel_varfix_c5.debug"}}},
      {"dwz", kDir + "/quorvel_varfix_c4-dwz", {}},
      {"compressed", kDir + "/quorvel_varfix_c5-compressed", {}},
  };
}

TEST_P(CPrograms, AddressesSizesAndLengthsAreGdbs) {
  if (!HaveGdb()) GTEST_SKIP() << "gdb is not installed";
  const Build build = CBuilds()[static_cast<std::size_t>(GetParam())];
  Target target(build.program, build.tag, build.beside);
  ASSERT_TRUE(target.Start());
  const ProcessSetting source = target.ById();
  std::vector<std::string> addresses, sizes;
  // Both lists follow the order of kCPaths, so one index serves the path, gdb's address and gdb's
  // size.
  for (const std::string& p : kCPaths) {
    addresses.push_back("&" + p);
    sizes.push_back("sizeof(" + p + ")");
  }
  const auto gdbAddresses = Gdb(target.Id(), addresses, "%p");
  const auto gdbSizes = Gdb(target.Id(), sizes, "%lu");
  for (std::size_t i = 0; i < kCPaths.size(); ++i) {
    SCOPED_TRACE(kCPaths[i]);
    // A path gdb cannot answer fails the test, and the check also guards the dereferences below.
    ASSERT_TRUE(gdbAddresses[i] && gdbSizes[i]) << "gdb could not say";
    const Result address = Eval(source, "var(\"" + kCPaths[i] + "\")");
    EXPECT_EQ(Whole(address.value), *gdbAddresses[i]) << address.failure;
    const Result size = Eval(source, "sizeof(\"" + kCPaths[i] + "\")");
    EXPECT_EQ(Whole(size.value), *gdbSizes[i]) << size.failure;
  }
  // These lengths come from the declarations in the C fixture. grid is int[3][5], so len() of it
  // is the 3 rows, and len() of one row is 5.
  const std::pair<const char*, uint64_t> lengths[] = {
      {"g.table", 8}, {"g.grid", 3}, {"g.grid[1]", 5}, {"samples", 64}};
  for (const auto& [path, count] : lengths) {
    const Result n = Eval(source, std::string("len(\"") + path + "\")");
    EXPECT_EQ(Whole(n.value), count) << path << ": " << n.failure;
  }
  // The value read through the address is the program's own.
  EXPECT_EQ(Eval(source, "u32(var(\"g.frame.stride\"))").value, 16);
  EXPECT_EQ(Eval(source, "s16(var(\"g.half\"))").value, -2);
  // g.head is ring[0], and two steps along next reach ring[2], whose value is 100 + 2.
  EXPECT_EQ(Eval(source, "s32(var(\"g.head->next->next->value\"))").value, 102);
}

// The range has to match the number of rows in CBuilds(): a row added there is not run until the 6
// is raised, and a range beyond the list would index past its end.
INSTANTIATE_TEST_SUITE_P(Builds, CPrograms, ::testing::Range(0, 6), [](const auto& info) {
  return std::string(CBuilds()[static_cast<std::size_t>(info.param)].tag);
});

TEST(Variables, EveryFailureSaysWhichPartFailed) {
  Target target(kDir + "/quorvel_varfix_c4", "fail");
  ASSERT_TRUE(target.Start());
  const ProcessSetting source = target.ById();
  // A process read by id is named by its program once it is open.
  const std::string process = "process \"qvar-fail\" (pid " + std::to_string(target.Id()) + ")";
  // In the first case g.frame resolves and only the second term fails, so the message has to name
  // "nothing.frame". The messages quote the path as far as it was resolved: for g.grid[1][5] that
  // is "g.grid[1]", the row that has 5 elements.
  const std::pair<const char*, std::string> cases[] = {
      {"var(\"g.frame\") + var(\"nothing.frame\")", "variable \"nothing.frame\" not found in " + process},
      {"var(\"g.frame.depth\")", "\"g.frame\" has no member \"depth\""},
      {"var(\"g.table[8]\")", "index 8 is beyond \"g.table\" (8 elements)"},
      {"var(\"g.grid[1][5]\")", "index 5 is beyond \"g.grid[1]\" (5 elements)"},
      {"var(\"tls_value\")", "\"tls_value\" is thread-local"},
      {"var(\"libnope.so!g\")", "module \"libnope.so\" is not mapped in " + process},
      {"var(\"g->id\")", "\"g\" is not a pointer (it is struct holder)"},
      {"var(\"g.head.value\")", "\"g.head\" is a pointer: its members are reached with \"->\""},
      {"var(\"g.id.x\")", "\"g.id\" has no member \"x\" (it is int)"},
      {"var(\"g.id[0]\")", "\"g.id\" is not an array (it is int)"},
      {"len(\"g.frame\")", "len(\"g.frame\"): \"g.frame\" is not an array (it is const volatile frame_t)"},
      {"var(\"g[\")",
       "variable path \"g[\" is not valid: an index (a whole number) is expected at character 3"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    const Result r = Eval(source, text);
    EXPECT_TRUE(std::isnan(r.value));
    EXPECT_EQ(r.failure, message);
  }
  // The process named by name is named with its id.
  ProcessSetting byName;
  // Selected by name, the process must still be reported with the id it was found under. A missing
  // member, by contrast, is reported without naming the process.
  byName.targetKind = 0;
  byName.processName = Utf8ToUtf16(target.Name());
  EXPECT_EQ(Eval(byName, "var(\"g.framez\")").failure, "\"g\" has no member \"framez\"");
  EXPECT_EQ(Eval(byName, "var(\"gg.frame\")").failure, "variable \"gg.frame\" not found in process \"" +
                                                           target.Name() + "\" (pid " +
                                                           std::to_string(target.Id()) + ")");
  // The module named is the one searched.
  EXPECT_EQ(Eval(source, "var(\"" + target.Name() + "!g\")").value, Eval(source, "var(\"g\")").value);
  // A file has no modules.
  FileSetting file;
  file.path = Utf8ToUtf16(target.Path());
  EXPECT_EQ(Eval(file, "var(\"g\")").failure,
            "variables need a process: file \"" + target.Path() + "\" has no modules");
}

TEST(Variables, AModuleWithoutDebugInformationIsNamed) {
  // The stripped program without its debug file beside it.
  Target target(kDir + "/quorvel_varfix_c5-stripped", "nodebug");
  ASSERT_TRUE(target.Start());
  EXPECT_EQ(Eval(target.ById(), "var(\"" + target.Name() + "!g\")").failure,
            "module \"" + target.Name() + "\" has no debug information");
  // Without a module in the path the answer is only that g was not found; the missing debug
  // information is given as the reason when the path names the module.
  EXPECT_EQ(Eval(target.ById(), "sizeof(\"g\")").failure.rfind("variable \"g\" not found in process", 0), 0u);
}

TEST(Variables, MissingSplitUnitsAreNamed) {
  Target target(kDir + "/quorvel_varfix_splitgone", "splitgone");
  ASSERT_TRUE(target.Start());
  const Result r = Eval(target.ById(), "var(\"g\")");
  EXPECT_TRUE(std::isnan(r.value));
  // Only a part is compared, since the message goes on after "no .dwo file".
  EXPECT_NE(
      r.failure.find("module \"" + target.Name() + "\": 1 of its split DWARF units is missing (no .dwo file"),
      std::string::npos)
      << r.failure;
}

TEST(Variables, ADebugFileOfAnotherBuildIsRefused) {
  // The debug link names a file that is there but belongs to another program.
  Target target(kDir + "/quorvel_varfix_c5-stripped", "mismatch",
                {{kDir + "/quorvel_varfix_c4", "quorvel_varfix_c5.debug"}});
  ASSERT_TRUE(target.Start());
  const Result r = Eval(target.ById(), "var(\"" + target.Name() + "!g\")");
  EXPECT_TRUE(std::isnan(r.value));
  // Checked in two pieces, because the message has more text between them.
  EXPECT_NE(r.failure.find("has no debug information: its debug file"), std::string::npos) << r.failure;
  EXPECT_NE(r.failure.find("does not match it"), std::string::npos) << r.failure;
}

TEST(Variables, CxxNamesStaticMembersAndASharedObjectsVariableAreGdbs) {
  if (!HaveGdb()) GTEST_SKIP() << "gdb is not installed";
  Target target(kDir + "/quorvel_varfix_cxx", "cxx");
  ASSERT_TRUE(target.Start());
  const std::vector<std::string> paths = {"app::Registry::image",
                                          "app::Registry::image.h",
                                          "app::Registry::kLimit",
                                          "app::detail::depth",
                                          "registry.instance",
                                          "lib_block.values[4]",
                                          "libquorvel_varfix.so.2.0!lib_block.count"};
  std::vector<std::string> addresses;
  // gdb gets the path without its module. For a path with no '!', find returns npos, and npos + 1
  // wraps to 0, so substr keeps the whole text.
  for (const std::string& p : paths) addresses.push_back("&" + p.substr(p.find('!') + 1));
  const auto gdb = Gdb(target.Id(), addresses, "%p");
  for (std::size_t i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE(paths[i]);
    ASSERT_TRUE(gdb[i]);
    const Result r = Eval(target.ById(), "var(\"" + paths[i] + "\")");
    EXPECT_EQ(Whole(r.value), *gdb[i]) << r.failure;
  }
  EXPECT_EQ(Eval(target.ById(), "s32(var(\"app::Registry::kLimit\"))").value, 42);
  EXPECT_EQ(Eval(target.ById(), "len(\"lib_block.values\")").value, 12);
  // A module named by the name the program links against.
  EXPECT_EQ(Eval(target.ById(), "var(\"libquorvel_varfix.so.2!lib_block\")").value,
            Eval(target.ById(), "var(\"lib_block\")").value);
}

TEST(Variables, ASystemLibrarysVariablesFromItsDebugPackageAreGdbs) {
  // libc's debug file (libc6-dbg, found by build id): a struct member, and a variable whose
  // debug information gives no location (an alias of __environ), placed by its symbol.
  if (!HaveGdb()) GTEST_SKIP() << "gdb is not installed";
  Target target(kDir + "/quorvel_varfix_c4", "libc");
  ASSERT_TRUE(target.Start());
  const std::vector<std::string> paths = {"libc.so.6!_IO_2_1_stdout_.file._flags", "environ"};
  // gdb's expressions are written out in the order of paths, without the module prefix that only
  // var() understands.
  const auto gdb = Gdb(target.Id(), {"&_IO_2_1_stdout_.file._flags", "&environ"}, "%p");
  for (std::size_t i = 0; i < paths.size(); ++i) {
    ASSERT_TRUE(gdb[i]) << paths[i];
    const Result r = Eval(target.ById(), "var(\"" + paths[i] + "\")");
    EXPECT_EQ(Whole(r.value), *gdb[i]) << paths[i] << ": " << r.failure;
  }
}

TEST(Variables, StandardContainersGiveTheirElements) {
  Target target(kDir + "/quorvel_varfix_cxx", "containers");
  ASSERT_TRUE(target.Start());
  const ProcessSetting source = target.ById();
  // For a container, var() gives the first element's address, not the container object's, and
  // sizeof() gives the bytes of its elements: wave has 10 floats of 4 bytes, so 40.
  const std::pair<const char*, uint64_t> cases[] = {
      {"var(\"wave\")", target.Said("wave")},
      {"var(\"wave[3]\")", target.Said("wave3")},
      {"len(\"wave\")", target.Said("waveN")},
      {"sizeof(\"wave\")", target.Said("waveN") * 4},
      {"var(\"fixed[5]\")", target.Said("fixed5")},
      {"len(\"fixed\")", 6},
      {"var(\"owned\")", target.Said("owned")},
      {"var(\"owned[2]\")", target.Said("owned2")},
      {"var(\"view\")", target.Said("view")},
      {"len(\"view\")", target.Said("viewN")},
      {"len(\"fixedView\")", 6},
      {"var(\"fixedView[2]\")", target.Said("fixedView2")},
      {"var(\"app::Registry::image.pixels[3]\")", target.Said("pixels3")},
      {"len(\"app::Registry::image.pixels\")", target.Said("pixelsN")},
  };
  for (const auto& [text, expected] : cases) {
    const Result r = Eval(source, text);
    EXPECT_EQ(Whole(r.value), expected) << text << ": " << r.failure;
  }
  // The fixture sets wave[i] to i * 0.5, so element 3 is 1.5.
  EXPECT_EQ(Eval(source, "f32(var(\"wave[3]\"))").value, 1.5);
  EXPECT_EQ(Eval(source, "var(\"wave[10]\")").failure, "index 10 is beyond \"wave\" (10 elements)");
  const std::string map = Eval(source, "len(\"table\")").failure;
  // The compared prefix stops after "int, int", so the map's further template arguments may be
  // spelled in any way.
  EXPECT_EQ(map.rfind("\"table\" is a std::map<int, int", 0), 0u) << map;
  EXPECT_NE(map.find("which is not supported"), std::string::npos) << map;
  // A std::unique_ptr to an array stores just the pointer. owned[2] can be found from it, but
  // neither its length nor a bound for the index is known.
  EXPECT_NE(Eval(source, "len(\"owned\")").failure.find("holds no element count"), std::string::npos);
}

TEST(Variables, CompletionOffersNamesThenMembers) {
  Target target(kDir + "/quorvel_varfix_c5", "complete");
  ASSERT_TRUE(target.Start());
  const ProcessSetting setting = target.ById();
  const auto source = OpenSource(setting);
  // The members of the anonymous struct and union (inner, half, letter) are offered as members of
  // g itself, and the list is in alphabetical order. Each offer is the whole path, not only the
  // part still to be typed.
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"sam", {"samples"}},
      {"g.fr", {"g.frame"}},
      {"g.",
       {"g.current", "g.frame", "g.grid", "g.half", "g.head", "g.id", "g.inner", "g.letter", "g.table"}},
      {"g.current->st", {"g.current->stride"}},
      {"g.current.st", {}},  // a pointer's members follow "->"
      {"g.frame.pixels.x", {}},
      {"nothing_like_it", {}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(CompleteVariable(*source, text, 50), expected) << text;
  const auto named = CompleteVariable(*source, target.Name() + "!oth", 50);
  // The module stays in the offered text, so the offer is again a complete path.
  EXPECT_EQ(named, std::vector<std::string>{target.Name() + "!other"});
}

TEST(Variables, LookUpsFromSeveralThreadsAgree) {
  Target target(kDir + "/quorvel_varfix_c5", "threads");
  ASSERT_TRUE(target.Start());
  // Drops what earlier tests left in the cache, so the threads start without a loaded index and
  // meet while it is being built.
  DebugInfo::ForgetAll();
  const ProcessSetting source = target.ById();
  std::vector<std::thread> threads;
  // Sized before the threads start and not changed afterwards. Each thread writes its own element
  // alone, so the vector needs no lock, and the elements are read after all joins.
  std::vector<uint64_t> seen(4);
  for (std::size_t t = 0; t < seen.size(); ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) seen[t] = Whole(Eval(source, "var(\"g.current->stride\")").value);
    });
  for (std::thread& t : threads) t.join();
  for (const uint64_t v : seen) EXPECT_EQ(v, seen[0]);
  // Four failed look-ups would agree as well, all being ~0, so agreement alone is not enough.
  EXPECT_NE(seen[0], ~uint64_t{0});
}

TEST(Variables, TheIndexIsKeptWhileTheFileIsUnchanged) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("qvar-cache-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string copy = (dir / "program").string();
  std::filesystem::copy_file(kDir + "/quorvel_varfix_c4", copy);
  const auto first = DebugInfo::Of(copy);
  ASSERT_TRUE(first && first->HasDebugInfo());
  // Equal here means the same object: the second call returns the index already built.
  EXPECT_EQ(DebugInfo::Of(copy), first);
  // Only the modification time moves, by five seconds; the bytes stay the same. That is enough for
  // Of() to build a new index.
  std::filesystem::last_write_time(copy, std::filesystem::last_write_time(copy) + std::chrono::seconds(5));
  EXPECT_NE(DebugInfo::Of(copy), first);
  std::filesystem::remove_all(dir);
}

// The .debug_info section's place in a file, to damage it.
std::optional<std::pair<uint64_t, uint64_t>> DebugInfoRange(const std::string& path) {
  // libelf requires this call before its other functions are used.
  elf_version(EV_CURRENT);
  const int fd = open(path.c_str(), O_RDONLY);
  Elf* elf = elf_begin(fd, ELF_C_READ, nullptr);
  std::optional<std::pair<uint64_t, uint64_t>> range;
  std::size_t strings = 0;
  // Section names are offsets into a string table; this finds which section holds that table, for
  // elf_strptr below.
  elf_getshdrstrndx(elf, &strings);
  // A null section starts the walk. If no section has the name, range stays empty and the caller's
  // assertion fails.
  for (Elf_Scn* scn = elf_nextscn(elf, nullptr); scn; scn = elf_nextscn(elf, scn)) {
    GElf_Shdr sh;
    gelf_getshdr(scn, &sh);
    if (std::strcmp(elf_strptr(elf, strings, sh.sh_name), ".debug_info") == 0)
      range = {{sh.sh_offset, sh.sh_size}};
  }
  elf_end(elf);
  close(fd);
  return range;
}

TEST(Variables, DamagedDebugInformationGivesAnswersNotCrashes) {
  // The program runs as it is: only its debug information is damaged, in a different way each
  // round (the same seeds each run).
  for (unsigned seed = 1; seed <= 6; ++seed) {
    // The seed in the tag gives each round a fresh copy, so damage does not add up from round to
    // round.
    Target target(kDir + "/quorvel_varfix_c4", "damaged" + std::to_string(seed));
    const auto range = DebugInfoRange(target.Path());
    ASSERT_TRUE(range);
    {
      std::FILE* f = std::fopen(target.Path().c_str(), "r+b");
      ASSERT_TRUE(f);
      unsigned state = seed;
      // The damage grows with the seed, from 40 writes in the first round to 240 in the sixth.
      for (int i = 0; i < 40 * static_cast<int>(seed); ++i) {
        // A linear congruential generator: unsigned overflow wraps by definition, so a seed gives
        // the same sequence on each run.
        state = state * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, hence the shift. The
        // remainder keeps the position inside .debug_info, so the program's code and data are not
        // touched.
        std::fseek(f, static_cast<long>(range->first + (state >> 8) % range->second), SEEK_SET);
        std::fputc(static_cast<int>(state >> 3) & 0xFF, f);
      }
      // Closing flushes the writes and has to come before Start(), because Linux refuses to
      // execute a file that is open for writing.
      std::fclose(f);
    }
    ASSERT_TRUE(target.Start());
    for (const std::string& p : kCPaths) {
      // Adding the three calls runs all of them on each path, and a NaN from one makes the sum
      // NaN. Either outcome passes, a number or NaN with a reason; len() of a path such as "g" has
      // no number even in an undamaged program. What must not happen is a crash, or a NaN without
      // a message.
      const Result r = Eval(target.ById(), "var(\"" + p + "\") + len(\"" + p + "\") + sizeof(\"" + p + "\")");
      EXPECT_TRUE(!std::isnan(r.value) || !r.failure.empty());
    }
  }
}

}  // namespace
