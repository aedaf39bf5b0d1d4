// sym, mod and the peeks against real processes (the fixture target, its stripped copy) and a
// real BMP file.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "SymbolFixtureLib.h"
#include "model/Acquisition.h"
#include "model/Expression.h"
#include "model/ExpressionSource.h"
#include "model/ProcessModules.h"
#include "model/ProcessSource.h"
#include "model/Settings.h"
#include "model/Utf.h"
#include "os/ElfSymbols.h"

using namespace model;

// Handed on to the spawned fixture, so it runs with the same environment as the test.
extern char** environ;

namespace {

const std::string kFixture = QUORVEL_SYMFIX;
const std::string kFixtureLib = QUORVEL_SYMFIX_LIB;
const std::string kFixtureC = QUORVEL_SYMFIX_C;
// The name under which the process has the library mapped, as mod and the part before "!" in sym
// expect it; kFixtureLib is the path of the file on disk.
constexpr const char* kLibName = "libquorvel_symfix.so.1";

// The fixture running from a copy with a name of its own (reads by name find this one), ended
// by closing its standard input.
class Target {
 public:
  explicit Target(const std::string& program, const std::string& tag, std::string argument = {})
      : argument_(std::move(argument)) {
    dir_ = std::filesystem::temp_directory_path() / ("qsym-" + std::to_string(getpid()) + "-" + tag);
    std::filesystem::create_directories(dir_);
    name_ = "qsym-" + tag;
    const std::string path = (dir_ / name_).string();
    std::filesystem::copy_file(program, path, std::filesystem::copy_options::overwrite_existing);
    Start();
  }
  ~Target() {
    Stop();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  Target(const Target&) = delete;
  Target& operator=(const Target&) = delete;

  void Start() {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    const std::string path = (dir_ / name_).string();
    char* argv[] = {const_cast<char*>(path.c_str()), argument_.empty() ? nullptr : argument_.data(), nullptr};
    if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    char line[256] = {};
    FILE* from = fdopen(out[0], "r");
    ready_ = pid_ > 0 && from && std::fgets(line, sizeof line, from) && std::string(line).rfind("ready ", 0) == 0;
    unsigned long long environ = 0, cout = 0, library = 0;
    if (ready_ && std::sscanf(line, "ready %*d %*u %llx %llx %llx", &environ, &cout, &library) == 3)
      printed_ = {environ, cout, library};
    if (from) std::fclose(from);
  }
  void Stop() {
    if (input_ >= 0) close(input_);
    input_ = -1;
    if (pid_ > 0) {
      int status = 0;
      waitpid(pid_, &status, 0);
    }
    pid_ = -1;
  }

  bool Ready() const { return ready_; }
  // What the target printed of itself: &environ, &std::cout and where its shared object is loaded.
  struct Printed {
    uint64_t environ = 0, cout = 0, library = 0;
  };
  const Printed& Self() const { return printed_; }
  uint32_t Id() const { return static_cast<uint32_t>(pid_); }
  const std::string& Name() const { return name_; }
  std::string Path() const { return (dir_ / name_).string(); }

  // The two kinds of record lead to the same process but to different failure texts: by id the
  // messages say "process 123", by name they say "process "qsym-main" (pid 123)".
  ProcessSetting ById() const {
    ProcessSetting s;
    s.targetKind = 1;
    s.processId = Id();
    return s;
  }
  ProcessSetting ByName() const {
    ProcessSetting s;
    s.targetKind = 0;
    s.processName = Utf8ToUtf16(name_);
    return s;
  }

 private:
  std::filesystem::path dir_;
  std::string name_;
  std::string argument_;
  pid_t pid_ = -1;
  int input_ = -1;
  bool ready_ = false;
  Printed printed_;
};

struct Result {
  double value;
  ExpressionFailure failure;
};

// Evaluates with source as the one that sym, mod and the peeks read from; null stands for no
// source at all. The scope has to outlive Evaluate, and the failure is taken from it before it
// closes.
Result Eval(const SourceSetting* source, const std::u16string& text) {
  const ExpressionSourceScope scope(source);
  const double value = Evaluate(text);
  return {value, scope.FirstFailure()};
}

std::string Narrow(const std::u16string& text) { return Utf16ToUtf8(text); }

// The value nm gives a symbol of a file (nm -D for the dynamic table).
std::optional<uint64_t> NmValue(const std::string& file, const std::string& symbol, bool dynamic) {
  // Without -D nm reads the full symbol table, which a stripped file lacks, so the result is then
  // empty. Its complaint about that goes to /dev/null.
  const std::string command = std::string("nm ") + (dynamic ? "-D " : "") + "'" + file + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::optional<uint64_t> value;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    char name[256] = {};
    char type = 0;
    unsigned long long v = 0;
    // A defined symbol is printed as value, type letter and name. Undefined ones have no value, so
    // sscanf stops at the letter and the line is passed over. Names are compared as nm prints
    // them, mangled, and the first match wins.
    if (std::sscanf(line, "%llx %c %255s", &v, &type, name) == 3 && symbol == name && !value) value = v;
  }
  pclose(pipe);
  return value;
}

// The GNU build id of a file as readelf shows it, or empty.
std::string BuildIdOf(const std::string& file) {
  FILE* pipe = popen(("readelf -n '" + file + "' 2>/dev/null").c_str(), "r");
  if (!pipe) return {};
  std::string id;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    const std::string text(line);
    const auto at = text.find("Build ID: ");
    // "Build ID: " is 10 characters long, so the id starts at + 10 and runs to the next space or
    // line end. Later ids in the output are ignored.
    if (at != std::string::npos && id.empty()) id = text.substr(at + 10, text.find_first_of(" \n", at + 10) - at - 10);
  }
  pclose(pipe);
  return id;
}

// Both fixtures are started once and shared by the tests of this suite, which only read from them.
// A test that stops or restarts a process needs a Target of its own, as in SymbolCache.
class Symbols : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    target_ = new Target(kFixture, "main");
    stripped_ = new Target(kFixture + "-stripped", "stripped");
  }
  static void TearDownTestSuite() {
    delete target_;
    delete stripped_;
  }
  void SetUp() override {
    // A failed assertion in SetUp keeps the test body from running, so the bodies can use both
    // processes without checking again.
    ASSERT_TRUE(target_->Ready()) << "the fixture " << kFixture << " did not start";
    ASSERT_TRUE(stripped_->Ready()) << "the stripped fixture did not start";
  }
  static Target* target_;
  static Target* stripped_;
};
Target* Symbols::target_ = nullptr;
Target* Symbols::stripped_ = nullptr;

TEST_F(Symbols, GlobalsOfTheExecutableAndItsSharedObjectByEveryName) {
  const std::u16string exe = Utf8ToUtf16(target_->Name());
  // Several rows read part of a value, relying on little-endian order. -1234 is 0xFB2E as 16 bits:
  // its low byte gives 46 and the byte after it 251. -5000000000 has -2 as its upper 32 bits. The
  // u64 row compares inside the expression, where doubles near 2^64 are 2048 apart and both sides
  // round to the same one. In Picture the two 4-byte sizes put the pixel pointer at offset 8.
  const struct {
    std::u16string text;
    double value;
  } rows[] = {
      {u"u32(sym(\"fixture_counter\"))", 0x11223344},
      {u"u32(sym(\"!fixture_counter\"))", 0x11223344},  // the executable alone
      {u"u32(sym(\"" + exe + u"!fixture_counter\"))", 0x11223344},
      {u"u32(sym(\"libquorvel_symfix.so.1!fixture_counter\"))", 0xDEAD},  // the object's own copy
      {u"f64(sym(\"fixture::g_scale\"))", 2.5},                             // demangled
      {u"f64(sym(\"_ZN7fixture7g_scaleE\"))", 2.5},                         // mangled
      {u"s16(sym(\"fixture::g_negative\"))", -1234},
      {u"u16(sym(\"fixture::g_negative\"))", 65536 - 1234},
      {u"s8(sym(\"fixture::g_negative\"))", static_cast<int8_t>(-1234 & 0xFF)},
      {u"u8(sym(\"fixture::g_negative\") + 1)", (65536 - 1234) >> 8},
      {u"f32(sym(\"fixture::g_ratio\"))", 0.75},
      {u"s64(sym(\"fixture::g_big\"))", -5000000000.0},
      {u"u64(sym(\"fixture::g_big\")) == 2^64 - 5000000000", 1},
      {u"s32(sym(\"fixture::g_big\") + 4)", -2},
      {u"u8(sym(\"fixture_text\") + 1)", 'a'},
      {u"u32(sym(\"local_only\"))", 0xCAFE},
      {u"u64(sym(\"fixture_lib_value\"))", 0x0001020304050607},
      {u"s32(sym(\"fixlib::g_table\") + 4) + s32(sym(\"fixlib::g_table\") + 12)", -60},
      {u"sym(\"fixture_lib_value\") == sym(\"libquorvel_symfix.so.1!fixture_lib_value\")", 1},
      {u"sym(\"fixture_lib_touch\") > mod(\"libquorvel_symfix.so.1\")", 1},  // a function
      {u"u32(mod(\"\"))", 0x464C457F},                                         // "\x7fELF"
      {u"u32(mod(\"libquorvel_symfix.so.1\"))", 0x464C457F},
      {u"u32(ptr(sym(\"fixture_picture\")))", kFixtureWidth},
      {u"u32(ptr(sym(\"fixture_picture\")) + 4)", kFixtureHeight},
      {u"u8(ptr(ptr(sym(\"fixture_picture\")) + 8) + 100)", FixturePixelByte(100)},
  };
  // The same rows run with the process named by id and by name, since either way has to lead to
  // the same modules and symbols.
  for (const ProcessSetting& source : {target_->ById(), target_->ByName()}) {
    for (const auto& r : rows) {
      const Result got = Eval(&source, r.text);
      EXPECT_EQ(got.value, r.value) << Narrow(r.text) << " (by " << (source.targetKind ? "id" : "name") << ")";
      // The value alone is not enough: a failure recorded along the way would show here even if
      // the result happened to match.
      EXPECT_EQ(got.failure.kind, ExpressionFailureKind::None) << got.failure.message;
    }
  }
}

TEST_F(Symbols, AddressesAreModuleBasePlusTheValuesNmGives) {
  const ProcessSetting source = target_->ById();
  // An independent check of the symbol reader: nm supplies the link-time value and mod the load
  // base. Names are mangled because nm prints them so. The library is read through its dynamic
  // table, the executable through its full one, which alone holds local_only.
  const struct {
    std::string file;
    bool dynamic;
    std::string module;
    std::string symbol;
  } rows[] = {
      {kFixture, false, "", "fixture_counter"},
      {kFixture, false, "", "_ZL10local_only"},
      {kFixture, false, "", "_ZN7fixture7g_scaleE"},
      {kFixture, false, "", "main"},
      {kFixtureLib, true, kLibName, "fixture_lib_value"},
      {kFixtureLib, true, kLibName, "_ZN6fixlib7g_tableE"},
  };
  for (const auto& r : rows) {
    const auto value = NmValue(r.file, r.symbol, r.dynamic);
    ASSERT_TRUE(value) << "nm knows no " << r.symbol << " in " << r.file;
    const std::u16string module = Utf8ToUtf16(r.module);
    const double base = Eval(&source, u"mod(\"" + module + u"\")").value;
    const double address = Eval(&source, u"sym(\"" + module + u"!" + Utf8ToUtf16(r.symbol) + u"\")").value;
    // Has to stop the test before the casts below, as converting NaN to an integer is undefined.
    ASSERT_FALSE(std::isnan(base)) << r.module;
    EXPECT_NE(base, 0);
    // Addresses are evaluated as doubles, which hold integers exactly up to 2^53; user addresses
    // of the usual 47 bits fit, so the comparison can be exact.
    EXPECT_EQ(static_cast<uint64_t>(address), static_cast<uint64_t>(base) + *value) << r.symbol;
  }
  // The executable is position-independent: its base is where /proc maps its first page.
  EXPECT_NE(Eval(&source, u"mod(\"\")").value, 0);
}

TEST_F(Symbols, StrippedCopyHasItsDynamicSymbolsOnly) {
  ASSERT_FALSE(NmValue(stripped_->Path(), "fixture_counter", false)) << "the copy is not stripped";
  const ProcessSetting source = stripped_->ById();
  EXPECT_EQ(Eval(&source, u"u32(sym(\"fixture_counter\"))").value, 0x11223344);
  EXPECT_EQ(Eval(&source, u"f64(sym(\"fixture::g_scale\"))").value, 2.5);
  EXPECT_EQ(Eval(&source, u"u32(ptr(sym(\"fixture_picture\")) + 4)").value, kFixtureHeight);
  const Result local = Eval(&source, u"u32(sym(\"local_only\"))");
  EXPECT_TRUE(std::isnan(local.value));
  EXPECT_EQ(local.failure.kind, ExpressionFailureKind::SymbolNotFound);
  EXPECT_EQ(local.failure.message, "symbol \"local_only\" not found in process \"" + stripped_->Name() + "\" (pid " +
                                       std::to_string(stripped_->Id()) + ")");
}

// Data that the linker copied into the executable (libc's environ, libstdc++'s std::cout) is
// the executable's copy, which the program uses, by every spelling of its name; the libraries'
// own copies are reached through the module.
TEST_F(Symbols, CopiedDataIsTheExecutablesCopyByEverySpelling) {
  for (const Target* target : {target_, stripped_}) {
    const ProcessSetting source = target->ById();
    const Target::Printed& self = target->Self();
    ASSERT_NE(self.environ, 0u);
    const struct {
      std::u16string text;
      uint64_t address;
    } rows[] = {
        {u"sym(\"environ\")", self.environ},           {u"sym(\"!environ\")", self.environ},
        {u"sym(\"environ@GLIBC_2.2.5\")", self.environ}, {u"sym(\"std::cout\")", self.cout},
        {u"sym(\"_ZSt4cout\")", self.cout},             {u"sym(\"_ZSt4cout@GLIBCXX_3.4\")", self.cout},
    };
    for (const auto& r : rows) {
      const Result got = Eval(&source, r.text);
      EXPECT_EQ(static_cast<uint64_t>(got.value), r.address) << Narrow(r.text) << " in " << target->Name() << ": "
                                                              << got.failure.message;
    }
    // The copy holds the environment; the library's own copy is another object.
    EXPECT_NE(Eval(&source, u"ptr(sym(\"environ\"))").value, 0);
    EXPECT_NE(static_cast<uint64_t>(Eval(&source, u"sym(\"libc.so.6!environ\")").value), self.environ);
    EXPECT_NE(static_cast<uint64_t>(Eval(&source, u"sym(\"libstdc++.so.6!std::cout\")").value), self.cout);
  }
}

// The same of a C program.
TEST(CopiedData, AProgramInCFindsItsOwnEnviron) {
  Target target(kFixtureC, "c");
  ASSERT_TRUE(target.Ready());
  const ProcessSetting source = target.ById();
  ASSERT_NE(target.Self().environ, 0u);
  for (const std::u16string text : {u"sym(\"environ\")", u"sym(\"environ@GLIBC_2.2.5\")", u"sym(\"__environ\")"}) {
    const Result got = Eval(&source, text);
    EXPECT_EQ(static_cast<uint64_t>(got.value), target.Self().environ) << Narrow(text) << ": " << got.failure.message;
  }
  EXPECT_NE(Eval(&source, u"ptr(sym(\"environ\"))").value, 0);
}

// The target maps its shared object a second time, plainly and below the load: the base and
// the symbols still come from the load.
TEST_F(Symbols, APlainMappingOfALibraryDoesNotMoveItsBase) {
  const ProcessSetting source = target_->ById();
  const uint64_t base = target_->Self().library;
  std::ifstream maps("/proc/" + std::to_string(target_->Id()) + "/maps");
  std::string line;
  uint64_t lowest = UINT64_MAX;
  while (std::getline(maps, line))
    if (line.find(kLibName) != std::string::npos) lowest = std::min<uint64_t>(lowest, std::stoull(line, nullptr, 16));
  ASSERT_LT(lowest, base) << "the plain mapping is not below the load";
  EXPECT_EQ(static_cast<uint64_t>(Eval(&source, u"mod(\"libquorvel_symfix.so.1\")").value), base);
  EXPECT_EQ(Eval(&source, u"u32(sym(\"libquorvel_symfix.so.1!fixture_counter\"))").value, 0xDEAD);
  EXPECT_EQ(Eval(&source, u"s32(sym(\"fixlib::g_table\") + 8)").value, 30);

  // The loaded objects of the source: the executable first, each with its bias.
  ProcessSource process(source);
  const ModuleList list = process.Modules();
  ASSERT_EQ(list.found, SymbolLookup::Found::Address);
  ASSERT_FALSE(list.modules.empty());
  EXPECT_EQ(list.modules.front().name, target_->Name());
  EXPECT_EQ(list.modules.front().bias, static_cast<uint64_t>(Eval(&source, u"mod(\"\")").value));
  const auto lib = std::find_if(list.modules.begin(), list.modules.end(),
                                [](const LoadedModule& m) { return m.name == std::filesystem::path(kFixtureLib).filename(); });
  ASSERT_NE(lib, list.modules.end());
  EXPECT_EQ(lib->bias, base);
  EXPECT_TRUE(std::filesystem::exists(lib->path)) << lib->path;
  EXPECT_FALSE(process.BigEndian());
}

// The libc the target runs, from its mappings.
std::string LibcOf(uint32_t id) {
  std::ifstream maps("/proc/" + std::to_string(id) + "/maps");
  std::string line;
  while (std::getline(maps, line)) {
    const auto at = line.find('/');
    if (at != std::string::npos && line.size() > 10 && line.substr(line.size() - 10) == "/libc.so.6") return line.substr(at);
  }
  return {};
}

// Debian's libc, stripped, with its debug file from libc6-dbg: its exports by their plain names
// (the default version first), by a spelled version, IFUNC symbols at their own address, and the
// debug file's local symbols too.
TEST_F(Symbols, LibcExportsByPlainNameIFuncsAndItsDebugFile) {
  const std::string libc = LibcOf(target_->Id());
  ASSERT_FALSE(libc.empty());
  const std::string id = BuildIdOf(libc);
  ASSERT_GT(id.size(), 2u);
  const std::string debug = "/usr/lib/debug/.build-id/" + id.substr(0, 2) + "/" + id.substr(2) + ".debug";
  ASSERT_TRUE(std::filesystem::exists(debug)) << "no debug file of " << libc << " (install libc6-dbg)";
  const ProcessSetting source = target_->ById();
  const double base = Eval(&source, u"mod(\"libc.so.6\")").value;
  ASSERT_FALSE(std::isnan(base));
  const struct {
    const char* name;     // as sym() is given it
    const char* nm;       // as nm spells it
    bool dynamic;         // nm -D of libc, else nm of the debug file
  } rows[] = {
      {"__free_hook", "__free_hook@GLIBC_2.2.5", true},  // a version only, no default
      {"pthread_cond_wait", "pthread_cond_wait@@GLIBC_2.3.2", true},
      {"pthread_cond_wait@@GLIBC_2.3.2", "pthread_cond_wait@@GLIBC_2.3.2", true},
      {"pthread_cond_wait@GLIBC_2.2.5", "pthread_cond_wait@GLIBC_2.2.5", true},
      {"strlen", "strlen@@GLIBC_2.2.5", true},  // IFUNC
      {"memcpy", "memcpy@@GLIBC_2.14", true},   // IFUNC
      {"main_arena", "main_arena", false},      // the debug file's .symtab only
  };
  for (const auto& r : rows) {
    const auto value = NmValue(r.dynamic ? libc : debug, r.nm, r.dynamic);
    ASSERT_TRUE(value) << "nm knows no " << r.nm;
    const Result got = Eval(&source, u"sym(\"libc.so.6!" + Utf8ToUtf16(r.name) + u"\")");
    EXPECT_EQ(static_cast<uint64_t>(got.value), static_cast<uint64_t>(base) + *value) << r.name << ": "
                                                                                   << got.failure.message;
  }
}

// An ELF file whose 65,536 symbols all name the same 32 KiB string: 1.6 MB that would be 2 GiB of
// names if each were copied. Written at path.
void WriteOverlappingSymbols(const std::string& path) {
  constexpr uint32_t kSymbols = 65536, kNameBytes = 32 * 1024;
  std::string strtab(1, '\0');
  strtab.append(kNameBytes, 'n');
  strtab.push_back('\0');
  const std::string shstrtab = std::string("\0.symtab\0.strtab\0.shstrtab\0", 27);
  std::vector<uint8_t> symtab(std::size_t{kSymbols + 1} * 24, 0);
  for (uint32_t i = 1; i <= kSymbols; ++i) {
    uint8_t* s = &symtab[std::size_t{i} * 24];
    s[0] = 1;                     // st_name: the one long name
    s[4] = (1 << 4) | 1;          // STB_GLOBAL, STT_OBJECT
    s[6] = 0xF1;                  // st_shndx: SHN_ABS
    s[7] = 0xFF;
    s[8] = static_cast<uint8_t>(i);  // st_value
  }
  const std::size_t symAt = 64;
  const std::size_t strAt = symAt + symtab.size();
  const std::size_t shstrAt = strAt + strtab.size();
  const std::size_t sections = (shstrAt + shstrtab.size() + 7) / 8 * 8;
  std::vector<uint8_t> file(sections + 4 * 64, 0);
  const auto put = [&](std::size_t at, uint64_t v, int n) {
    for (int k = 0; k < n; ++k) file[at + k] = static_cast<uint8_t>(v >> (8 * k));
  };
  std::copy(symtab.begin(), symtab.end(), file.begin() + static_cast<std::ptrdiff_t>(symAt));
  std::copy(strtab.begin(), strtab.end(), file.begin() + static_cast<std::ptrdiff_t>(strAt));
  std::copy(shstrtab.begin(), shstrtab.end(), file.begin() + static_cast<std::ptrdiff_t>(shstrAt));
  const unsigned char ident[] = {0x7F, 'E', 'L', 'F', 2, 1, 1};
  std::copy(std::begin(ident), std::end(ident), file.begin());
  put(16, 1, 2);      // ET_REL
  put(18, 62, 2);     // EM_X86_64
  put(20, 1, 4);      // EV_CURRENT
  put(40, sections, 8);
  put(52, 64, 2);     // e_ehsize
  put(58, 64, 2);     // e_shentsize
  put(60, 4, 2);      // e_shnum
  put(62, 3, 2);      // e_shstrndx
  const auto section = [&](int index, uint32_t name, uint32_t type, std::size_t at, std::size_t size, uint32_t link,
                           uint64_t entsize) {
    const std::size_t h = sections + std::size_t(index) * 64;
    put(h, name, 4);
    put(h + 4, type, 4);
    put(h + 24, at, 8);
    put(h + 32, size, 8);
    put(h + 40, link, 4);
    put(h + 44, 1, 4);  // sh_info: the first global
    put(h + 48, 8, 8);
    put(h + 56, entsize, 8);
  };
  section(1, 1, 2, symAt, symtab.size(), 2, 24);            // .symtab
  section(2, 9, 3, strAt, strtab.size(), 0, 0);             // .strtab
  section(3, 17, 3, shstrAt, shstrtab.size(), 0, 0);        // .shstrtab
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                              static_cast<std::streamsize>(file.size()));
}

// Such a table is refused, saying so, with work and memory bounded by its own size; a process
// that maps it says so instead of "not found".
TEST(HostileSymbols, OverlappingNamesAreRefusedAndSaidSo) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("qsym-hostile-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "hostile.elf").string();
  WriteOverlappingSymbols(path);
  ASSERT_LT(std::filesystem::file_size(path), 1700000u);

  // In a child of its own, so that its peak memory can be told apart from the test's.
  const pid_t child = fork();
  if (child == 0) {
    std::string why;
    const auto table = os::ElfSymbols::Load(path, "/nonexistent", &why);
    _exit(!table && why == "its symbol names overlap too much to be read" ? 0 : 1);
  }
  int status = 0;
  struct rusage usage {};
  ASSERT_EQ(wait4(child, &status, 0, &usage), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_LT(usage.ru_maxrss, 256 * 1024) << "peak kilobytes";

  Target target(kFixture, "hostile", path);
  ASSERT_TRUE(target.Ready());
  const ProcessSetting source = target.ById();
  const std::string process = "process \"qsym-hostile\" (pid " + std::to_string(target.Id()) + ")";
  const std::string cannot = "cannot read symbols of \"" + path + "\": its symbol names overlap too much to be read";
  const Result named = Eval(&source, u"sym(\"hostile.elf!n\")");
  EXPECT_TRUE(std::isnan(named.value));
  EXPECT_EQ(named.failure.message, cannot + " in " + process);
  const Result anywhere = Eval(&source, u"sym(\"no_such_name\")");
  EXPECT_EQ(anywhere.failure.message, cannot + ", and no other module of " + process + " has \"no_such_name\"");
  EXPECT_EQ(Eval(&source, u"u32(sym(\"fixture_counter\"))").value, 0x11223344);  // the others still serve
  target.Stop();
  std::filesystem::remove_all(dir);
}

// The read address and the sizes of a 2D record all come from the process: a pointer to a
// struct on the heap that holds the picture's width, height and pixel pointer.
TEST_F(Symbols, PointerChainToAHeapPictureSizedByTheProcess) {
  DataSetting2D data;
  data.colorFormat = 2;  // B8G8R8A8
  data.width = u"u32(ptr(sym(\"fixture_picture\")))";
  data.height = u"u32(ptr(sym(\"fixture_picture\")) + 4)";
  for (ProcessSetting source : {target_->ById(), target_->ByName()}) {
    // With a base of 0 the offset expression supplies the whole address, here the pixel pointer
    // read from the struct.
    source.addressBase = u"0";
    source.addressOffset = u"ptr(ptr(sym(\"fixture_picture\")) + 8)";
    // Opened before ReadSize, because width and height are expressions that peek into the process;
    // without a source they would be NaN and the size 0.
    const ExpressionSourceScope scope(&source);
    const int32_t size = data.ReadSize();
    // 37 pixels of 4 bytes make lines of 148 bytes, and 23 lines make 3404.
    ASSERT_EQ(size, static_cast<int32_t>(kFixtureWidth * kFixtureHeight * 4));
    std::vector<uint8_t> bytes;
    const ReadOutcome outcome = ReadSourceBytes(bytes, source, size, data.ReadStartShift());
    ASSERT_EQ(outcome.status, ReadStatus::Ok) << ReadStatusText(outcome.status);
    ASSERT_EQ(bytes.size(), static_cast<std::size_t>(size));
    for (std::size_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], FixturePixelByte(static_cast<uint32_t>(i))) << i;
    EXPECT_EQ(scope.FirstFailure().kind, ExpressionFailureKind::None);
  }
}

TEST_F(Symbols, EveryFailureIsNaNWithItsReason) {
  const ProcessSetting byName = target_->ByName();
  // The text used for a source given by name; it includes the pid that the name was resolved to.
  const std::string process = "process \"" + target_->Name() + "\" (pid " + std::to_string(target_->Id()) + ")";
  // Keeps the default target kind 0, so the process is looked up by this name, which no program is
  // expected to have.
  ProcessSetting gone;
  gone.processName = u"qsym-no-such-program";
  const struct {
    const SourceSetting* source;
    std::u16string text;
    ExpressionFailureKind kind;
    std::string message;
  } rows[] = {
      {&byName, u"sym(\"g_frame\")", ExpressionFailureKind::SymbolNotFound,
       "symbol \"g_frame\" not found in " + process},
      {&byName, u"sym(\"libquorvel_symfix.so.1!local_only\")", ExpressionFailureKind::SymbolNotFound,
       "symbol \"libquorvel_symfix.so.1!local_only\" not found in " + process},
      {&byName, u"sym(\"libx.so!g_frame\")", ExpressionFailureKind::ModuleNotMapped,
       "module \"libx.so\" is not mapped in " + process},
      {&byName, u"mod(\"libx.so\")", ExpressionFailureKind::ModuleNotMapped,
       "module \"libx.so\" is not mapped in " + process},
      {&byName, u"u32(16)", ExpressionFailureKind::PeekUnreadable, "u32(0x10) could not be read: address not mapped"},
      {&byName, u"ptr(0) + 1", ExpressionFailureKind::PeekUnreadable, "ptr(0x0) could not be read: address not mapped"},
      {&byName, u"u8(-1)", ExpressionFailureKind::PeekUnreadable, "u8(-1.000000) could not be read: not an address"},
      {&byName, u"u8(0/0)", ExpressionFailureKind::PeekUnreadable, "u8(NaN) could not be read: not an address"},
      {&byName, u"u8(2^64)", ExpressionFailureKind::PeekUnreadable,
       "u8(18446744073709551616.000000) could not be read: not an address"},
      {&gone, u"u32(sym(\"x\"))", ExpressionFailureKind::SourceUnavailable,
       "no running process named \"qsym-no-such-program\" can be read"},
      {nullptr, u"sym(\"x\")", ExpressionFailureKind::NoSource, "sym(\"x\"): no source to read from"},
  };
  // Each row has to give NaN, not 0, so that a failed read cannot pass for a real value.
  // Arithmetic keeps it: ptr(0) + 1 is still NaN. The messages are compared in full, so rewording
  // one in the model means changing it here.
  for (const auto& r : rows) {
    const Result got = Eval(r.source, r.text);
    EXPECT_TRUE(std::isnan(got.value)) << Narrow(r.text) << " gave " << got.value;
    EXPECT_EQ(got.failure.kind, r.kind) << Narrow(r.text);
    EXPECT_EQ(got.failure.message, r.message) << Narrow(r.text);
  }
  // Outside every scope too, and a size that is NaN reads nothing.
  EXPECT_TRUE(std::isnan(Evaluate(u"u32(0)")));
  DataSettingTEXT text;
  text.byteCount = u"u32(16)";
  const ExpressionSourceScope scope(&byName);
  EXPECT_EQ(text.ReadSize(), 0);
  // Without the new names nothing changes, inside a scope as outside.
  EXPECT_EQ(Evaluate(u"if(1, 2, 3) + max(3, 7, 5)"), 9);
  // An unknown bare word still counts as 0, unlike a missing symbol named in sym, which gives NaN.
  EXPECT_EQ(Evaluate(u"foo"), 0);
}

TEST_F(Symbols, NamesInStringsKeepTheirNonAsciiLetters) {
  const ProcessSetting source = target_->ById();
  const Result got = Eval(&source, u"sym(\"caf\u00e9\")");
  EXPECT_TRUE(std::isnan(got.value));
  EXPECT_EQ(got.failure.message, "symbol \"caf\xc3\xa9\" not found in process \"" + target_->Name() + "\" (pid " +
                                     std::to_string(target_->Id()) + ")");
  EXPECT_EQ(Eval(&source, u"1\u00e9 + 0*sym(\"fixture_counter\")").value, 0);  // outside a string: no token
}

// The modules of a process are kept while its mappings stay; a program started again under the
// same name is found again with its new addresses.
TEST(SymbolCache, RestartedProcessIsResolvedAgain) {
  Target target(kFixture, "restart");
  ASSERT_TRUE(target.Ready());
  const auto first = ProcessModules::Of(target.Id());
  ASSERT_TRUE(first);
  // The same pointer comes back, which shows that the second call reused the kept modules instead
  // of reading them again.
  EXPECT_EQ(ProcessModules::Of(target.Id()), first);

  const ProcessSetting source = target.ByName();
  const double before = Eval(&source, u"sym(\"fixture_picture\")").value;
  // Saved now because Stop resets the id.
  const uint32_t firstId = target.Id();
  target.Stop();
  // Between the two runs no process has the name, so modules kept from the first run must not be
  // used to answer.
  EXPECT_TRUE(std::isnan(Eval(&source, u"ptr(sym(\"fixture_picture\"))").value));
  target.Start();
  ASSERT_TRUE(target.Ready());
  EXPECT_NE(target.Id(), firstId);
  const Result after = Eval(&source, u"u32(ptr(sym(\"fixture_picture\")) + 4)");
  // Reading through the pointer proves more than finding the symbol: a stale address would not
  // lead to the new heap picture and its height of 23.
  EXPECT_EQ(after.value, kFixtureHeight) << after.failure.message;
  std::ifstream aslr("/proc/sys/kernel/randomize_va_space");
  int randomized = 0;
  // Only with address randomization on is a different load base expected. If the setting cannot be
  // read, the check is left out.
  if (aslr >> randomized && randomized > 0) {
    EXPECT_NE(Eval(&source, u"sym(\"fixture_picture\")").value, before);  // a new load base
  }
}

// A stripped file finds the full table in its separate debug file, by build id under the debug
// root, and only there: a debug file of another build at that place is not taken.
TEST(DebugFiles, StrippedFileTakesTheSymbolsOfItsDebugFile) {
  const std::string stripped = kFixture + "-stripped";
  const std::string id = BuildIdOf(stripped);
  // The first two hex digits become a folder and the rest the file name, so an id of "abcdef" is
  // sought as .build-id/ab/cdef.debug. Both parts must be non-empty.
  ASSERT_GT(id.size(), 2u) << "no build id in " << stripped;
  const auto local = NmValue(kFixture, "_ZL10local_only", false);
  ASSERT_TRUE(local);
  // A private debug root, passed to each Load, keeps debug files installed on the system out of
  // the result.
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("qsym-debug-" + std::to_string(getpid()));
  const std::filesystem::path place = root / ".build-id" / id.substr(0, 2) / (id.substr(2) + ".debug");
  std::filesystem::create_directories(place.parent_path());

  // First with an empty debug root, as a baseline: the local symbol found later can then only have
  // come from the debug file.
  const auto without = os::ElfSymbols::Load(stripped, root.string());
  ASSERT_TRUE(without);
  EXPECT_FALSE(without->Find("_ZL10local_only"));
  EXPECT_TRUE(without->Find("fixture_counter"));  // .dynsym

  std::filesystem::copy_file(kFixture + ".debug", place);
  const auto with = os::ElfSymbols::Load(stripped, root.string());
  ASSERT_TRUE(with);
  // The debug file was split from the same build, so its values equal those nm reads from the
  // unstripped executable.
  EXPECT_EQ(with->Find("_ZL10local_only"), local);
  EXPECT_EQ(with->Find("local_only"), local);  // demangled
  EXPECT_EQ(with->Find("fixture_counter"), NmValue(kFixture, "fixture_counter", false));

  // The library is a valid ELF file with a different build id, now at exactly the path where the
  // debug file is sought. Only a comparison of the ids can turn it down.
  std::filesystem::copy_file(kFixtureLib, place, std::filesystem::copy_options::overwrite_existing);
  const auto other = os::ElfSymbols::Load(stripped, root.string());
  ASSERT_TRUE(other);
  EXPECT_FALSE(other->Find("_ZL10local_only"));
  EXPECT_FALSE(other->Find("fixture_lib_value"));  // not the other build's table
  std::filesystem::remove_all(root);
}

// A real BMP file read through its own header: 24-bit, rows padded to 4 bytes, bottom-up.
TEST(FilePeeks, ReadABmpThroughItsOwnHeader) {
  // Five pixels of 3 bytes are 15, padded to a row of 16. Three rows after the 54 header bytes
  // make a file of 102 bytes.
  const int w = 5, h = 3, row = (w * 3 + 3) / 4 * 4;
  std::vector<uint8_t> file(54 + row * h, 0);
  // Writes the low n bytes of v in little-endian order, as BMP headers store their numbers.
  const auto put = [&](std::size_t at, uint64_t v, int n) {
    for (int i = 0; i < n; ++i) file[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  file[0] = 'B', file[1] = 'M';
  // The header fields the expressions read back: file size at 2, pixel offset at 10, width at 18,
  // height at 22 and bits per pixel at 28. A positive height means bottom-up rows.
  put(2, file.size(), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, w, 4);
  put(22, h, 4);
  put(26, 1, 2);
  put(28, 24, 2);
  // Multiplying by 3 gives the 48 pixel bytes distinct values modulo 256, so a read from the wrong
  // place shows. Byte 55 is 165, as the u8 row below expects.
  for (int i = 54; i < static_cast<int>(file.size()); ++i) file[i] = static_cast<uint8_t>(i * 3);
  const std::string path = (std::filesystem::temp_directory_path() / ("qsym-" + std::to_string(getpid()) + ".bmp")).string();
  {
    // The inner block closes the stream, so the bytes are in the file before the first peek.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  }
  FileSetting source;
  source.path = Utf8ToUtf16(path);
  const struct {
    std::u16string text;
    double value;
  } rows[] = {
      {u"u16(0)", 0x4D42}, {u"u32(2)", static_cast<double>(file.size())}, {u"u32(10)", 54}, {u"s32(18)", w},
      {u"s32(22)", h},     {u"u16(28)", 24},  {u"u8(54 + 1)", 165},
  };
  for (const auto& r : rows) EXPECT_EQ(Eval(&source, r.text).value, r.value) << Narrow(r.text);

  // The pixels: the header names the offset and sizes; the stride is the padded row, negative
  // since the file holds the last line first.
  DataSetting2D data;
  data.colorFormat = 1;  // B8G8R8
  data.width = u"s32(18)";
  data.height = u"s32(22)";
  data.lineStrideEnabled = true;
  data.lineStride = u"-4*rint((s32(18)*u16(28)/8 + 3)/4 - 0.5)";
  // With a negative stride the last line is the lowest in the file, so naming it leaves the start
  // shift at 0 and the read begins at u32(10), which is 54.
  data.addressedLine = 1;  // the address names the last line
  source.addressOffset = u"u32(10)";
  {
    // One scope serves both steps: the sizes are evaluated in ReadSize and the stride again in
    // ReadStartShift.
    const ExpressionSourceScope scope(&source);
    const int32_t size = data.ReadSize();
    ASSERT_EQ(size, row * h);
    std::vector<uint8_t> bytes;
    EXPECT_EQ(ReadSourceBytes(bytes, source, size, data.ReadStartShift()).status, ReadStatus::Ok);
    EXPECT_EQ(bytes, std::vector<uint8_t>(file.begin() + 54, file.end()));
  }

  // The peek starts inside the file at byte 100 (0x64) but needs 4 bytes where only 2 are left; a
  // partly covered value counts as unreadable.
  const Result past = Eval(&source, u"u32(" + Utf8ToUtf16(std::to_string(file.size() - 2)) + u")");
  EXPECT_TRUE(std::isnan(past.value));
  EXPECT_EQ(past.failure.message, "u32(0x" + [&] {
    char hex[32];
    std::snprintf(hex, sizeof hex, "%zx", file.size() - 2);
    return std::string(hex);
  }() + ") could not be read: past the end of file \"" + path + "\"");
  const Result notProcess = Eval(&source, u"sym(\"main\")");
  EXPECT_TRUE(std::isnan(notProcess.value));
  EXPECT_EQ(notProcess.failure.message, "sym(\"main\") needs a process: file \"" + path + "\" has no symbols");
  std::filesystem::remove(path);
  // The record still names the path, so the peek has to notice that the file is gone and not
  // answer from bytes read earlier.
  EXPECT_TRUE(std::isnan(Eval(&source, u"u8(0)").value));
}

}  // namespace
