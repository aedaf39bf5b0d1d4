// Documents filled from a variable's type (--var), against the C and C++ variable targets.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "DemoLayout.h"
#include "DemoProcess.h"
#include "TempDir.h"
#include "cli/CommandLine.h"
#include "cli/DocumentOptions.h"
#include "cli/VariableDocument.h"
#include "model/Expression.h"
#include "model/ExpressionSource.h"
#include "model/Utf.h"
#include "model/Vocabulary.h"

// Runs the fixture programs as child processes, hands their process ids to the snap argument
// parser and then to FillFromVariable, and checks the document that comes back. The width, count
// and offset it fills are expression texts, so the tests compare both the text and the number that
// EvalIn gets by evaluating it against the process. A test therefore asserts Ready() before it
// calls Fill, and keeps its Running in scope until the last EvalIn. The last test does the same
// with a DemoProcess.
extern char** environ;

namespace {

const std::string kDir = QUORVEL_VARFIX_DIR;

// A fixture program run as it was built, ended by closing its standard input.
class Running {
 public:
  // Blocks until the child prints its first line. The C target prints it after setting its
  // pointers and samples, so a Running that is Ready has its data in place. When a step fails,
  // ready_ stays false.
  explicit Running(const std::string& program) {
    int in[2], out[2];
    // Close-on-exec keeps the child from inheriting the parent's ends. A child holding the write
    // end of its own input pipe would never see end of file, and the destructor would wait
    // forever.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    // The parent's copy of the write end has to go before the read below; otherwise a child that
    // exits without a word would leave fgets waiting.
    close(out[1]);
    input_ = in[1];
    char line[2048] = {};
    FILE* from = fdopen(out[0], "r");
    ready_ = pid_ > 0 && from && std::fgets(line, sizeof line, from) && std::strncmp(line, "ready ", 6) == 0;
    if (from) std::fclose(from);
  }
  ~Running() {
    // Closing comes before waiting: the fixture leaves its read loop only at end of input, so
    // waitpid first would block for good.
    if (input_ >= 0) close(input_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  // A copy would close the same descriptor and wait for the same child a second time.
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;
  bool Ready() const { return ready_; }
  std::string Pid() const { return std::to_string(pid_); }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  bool ready_ = false;
};

// When ok is false, error holds the reason; one from the parser starts with "parse: ", one from
// FillFromVariable stands as it was given.
struct Filled {
  bool ok = false;
  std::string error;
  cli::DocumentOptions document;
};

Filled Fill(const std::vector<std::string>& args) {
  Filled f;
  const cli::SnapParse parsed = cli::ParseSnapArguments(args);
  if (!parsed.ok) {
    f.error = "parse: " + parsed.error;
    return f;
  }
  // FillFromVariable changes the document in place, so it works on a copy of the parsed options.
  f.document = parsed.options;
  f.ok = cli::FillFromVariable(f.document, f.error);
  return f;
}

std::string U8(const std::u16string& text) {
  return model::Utf16ToUtf8(text);
}

// The source is declared before the scope that points to it, so it is destroyed after the scope.
double EvalIn(const cli::DocumentOptions& d, const std::u16string& text) {
  const auto source = cli::MakeSourceSetting(d);
  const model::ExpressionSourceScope scope(source.get());
  return model::Evaluate(text);
}

TEST(VariableDocument, AnArrayOfNumbersIsA1DDocumentOfItsTypeAndLength) {
  Running c(kDir + "/quorvel_varfix_c4");
  ASSERT_TRUE(c.Ready());
  const Filled f = Fill({"--pid", c.Pid(), "--var", "samples", "--hex"});
  ASSERT_TRUE(f.ok) << f.error;
  EXPECT_EQ(f.document.interpretation, model::DataKind::OneD);
  EXPECT_EQ(f.document.elementType, static_cast<int32_t>(model::ElementType::UnsignedShort));
  EXPECT_EQ(U8(f.document.count), "len(\"samples\")");
  // An array's own address is where its elements start, so the offset needs no ptr() around it.
  EXPECT_EQ(U8(f.document.offset), "var(\"samples\")");
  // The expressions now stand for the variable, which is why its name is cleared and --var is
  // missing from the written arguments below.
  EXPECT_TRUE(f.document.variable.empty());
  EXPECT_EQ(EvalIn(f.document, f.document.count), 64);
  // The command line written of it (a session line, "Copy Settings") holds the expressions.
  const std::vector<std::string> args = cli::DocumentArguments(f.document);
  EXPECT_NE(std::find(args.begin(), args.end(), "var(\"samples\")"), args.end());
  EXPECT_EQ(std::find(args.begin(), args.end(), "--var"), args.end());

  // Options beside --var win.
  const Filled counted =
      Fill({"--pid", c.Pid(), "--var", "samples", "--1d", "int", "--count", "5", "--offset", "8"});
  ASSERT_TRUE(counted.ok) << counted.error;
  EXPECT_EQ(U8(counted.document.count), "5");
  EXPECT_EQ(U8(counted.document.offset), "8");
  EXPECT_EQ(counted.document.elementType, static_cast<int32_t>(model::ElementType::Int));
}

TEST(VariableDocument, AStructWithThe2DNamesFillsThePicture) {
  Running c(kDir + "/quorvel_varfix_c4");
  ASSERT_TRUE(c.Ready());
  const Filled f = Fill({"--pid", c.Pid(), "--var", "g.frame", "--2d", "U8", "-o", "x.png"});
  ASSERT_TRUE(f.ok) << f.error;
  EXPECT_EQ(U8(f.document.width), "u32(var(\"g.frame.width\"))");
  EXPECT_EQ(U8(f.document.height), "u32(var(\"g.frame.height\"))");
  EXPECT_TRUE(f.document.lineStrideEnabled);
  EXPECT_EQ(U8(f.document.lineStride), "u32(var(\"g.frame.stride\"))");
  // pixels is a pointer member: var() gives the address of the member itself, and ptr() reads the
  // address stored there.
  EXPECT_EQ(U8(f.document.offset), "ptr(var(\"g.frame.pixels\"))");
  EXPECT_EQ(EvalIn(f.document, f.document.width), 4);
  EXPECT_EQ(EvalIn(f.document, f.document.height), 3);
  // Through a pointer to such a struct; a C++ struct whose pixels are a std::vector.
  const Filled through = Fill({"--pid", c.Pid(), "--var", "g.current", "--2d", "U8", "-o", "x.png"});
  ASSERT_TRUE(through.ok) << through.error;
  EXPECT_EQ(U8(through.document.width), "u32(var(\"g.current->width\"))");
  // g.current points to other, which starts {2, 2, 8, pixels}, so the width is 2 and not the 4 of
  // g.frame.
  EXPECT_EQ(EvalIn(through.document, through.document.width), 2);
  Running cxx(kDir + "/quorvel_varfix_cxx");
  ASSERT_TRUE(cxx.Ready());
  const Filled image =
      Fill({"--pid", cxx.Pid(), "--var", "app::Registry::image", "--2d", "U16", "-o", "x.png"});
  ASSERT_TRUE(image.ok) << image.error;
  EXPECT_EQ(U8(image.document.width), "s32(var(\"app::Registry::image.w\"))");
  // For a std::vector, var() already gives the first element's address, so there is no ptr() here.
  // Image has no stride member, so the line stride stays off.
  EXPECT_EQ(U8(image.document.offset), "var(\"app::Registry::image.pixels\")");
  EXPECT_FALSE(image.document.lineStrideEnabled);
  const Filled wave = Fill({"--pid", cxx.Pid(), "--var", "wave", "-o", "x.png"});
  ASSERT_TRUE(wave.ok) << wave.error;
  EXPECT_EQ(wave.document.elementType, static_cast<int32_t>(model::ElementType::Float));
  EXPECT_EQ(EvalIn(wave.document, wave.document.count), 10);
}

TEST(VariableDocument, ATypeThatMapsToNothingIsRefusedByName) {
  Running c(kDir + "/quorvel_varfix_c4");
  ASSERT_TRUE(c.Ready());
  // The last case fails in the parser, before any variable is looked up; the others fail in
  // FillFromVariable.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--var", "g"}, "--var \"g\": its type \"struct holder\" maps to no interpretation"},
      {{"--var", "g.grid"}, "--var \"g.grid\": its type \"int [3][5]\" maps to no interpretation"},
      {{"--var", "samples", "--2d", "U8", "-o", "x.png"},
       "--var \"samples\": its type \"uint16_t [64]\" is no struct"},
      {{"--var", "g.head", "--2d", "U8", "-o", "x.png"},
       "--var \"g.head\": its type \"struct node *\" has no numeric member for the width (width, w, cols)"},
      {{"--var", "g.frame.nope"}, "--var \"g.frame.nope\": \"g.frame\" has no member \"nope\""},
      {{"--var", "samples", "--count", "3"}, "parse: --count is used only with --1d"},
  };
  for (const auto& [extra, message] : cases) {
    std::vector<std::string> args = {"--pid", c.Pid()};
    args.insert(args.end(), extra.begin(), extra.end());
    const Filled f = Fill(args);
    EXPECT_FALSE(f.ok);
    // Only the start is compared, so a message may go on after the expected text.
    EXPECT_EQ(f.error.substr(0, message.size()), message) << f.error;
  }
}

TEST(VariableDocument, TheDemosNamedPictureOpensByItsVariable) {
  support::TempDir dir("var-demo");
  support::DemoProcess demo(dir.Path(), "qvar-demo");
  ASSERT_TRUE(demo.Started());
  const Filled f =
      Fill({"--pid", std::to_string(demo.Id()), "--var", "demo_named", "--2d", "B8G8R8A8", "-o", "x.png"});
  ASSERT_TRUE(f.ok) << f.error;
  EXPECT_EQ(EvalIn(f.document, f.document.width), demo::kNamedWidth);
  EXPECT_EQ(EvalIn(f.document, f.document.height), demo::kNamedHeight);
  // The line stride is whole bytes, cast because EvalIn returns a double.
  EXPECT_EQ(EvalIn(f.document, f.document.lineStride), static_cast<double>(demo::kNamedLineBytes));
  // The same pixels as the symbols' way to them.
  EXPECT_EQ(EvalIn(f.document, f.document.offset), EvalIn(f.document, u"ptr(sym(\"demo_picture\"))"));
}

}  // namespace
