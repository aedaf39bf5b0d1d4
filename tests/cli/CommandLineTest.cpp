/*
 * Checks how argument lists become options for two programs, quorvel-snap and the desktop quorvel.
 * A test writes its command line as one string, which small helpers split at blanks and hand to
 * one of the two parsers; it then reads the options, or searches the error text for the part that
 * names the fault. Expressions such as 2*128 are expected back as typed, while process ids, zoom
 * and intervals come back as numbers. One test covers the UTF-8 and UTF-16 conversions the
 * parsers' texts go through, and the last one also goes from options back to arguments. The tests
 * share no state.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "model/Utf.h"

using namespace model;

using cli::Action;
using cli::ParseDesktopArguments;
using cli::ParseSnapArguments;
using model::DataKind;
using model::SourceKind;

namespace {

// Cuts a line at blanks outside single quotes. A quote only switches between inside and outside
// and is dropped; backslashes, double quotes and zero characters are copied like any other
// character. For example, "--base ' 10'" gives two arguments, --base and a blank followed by 10.
std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> args;
  std::string current;
  // "any" tells that an argument has begun, which an empty "current" cannot show: '' begins one
  // without adding a character.
  bool quoted = false, any = false;
  for (char c : line) {
    if (c == '\'') {
      quoted = !quoted;
      // Set by the quote itself, so that '' yields an empty argument. Without this, "--pid ''
      // --text" would put --text right behind --pid, and the cases for empty values would test
      // something else.
      any = true;
    } else if (c == ' ' && !quoted) {
      // After the first blank of a run "any" is false again, so further blanks add no empty
      // arguments.
      if (any) args.push_back(current);
      current.clear();
      any = false;
    } else {
      current += c;
      any = true;
    }
  }
  // The last argument has no blank behind it and is stored here. An empty line adds nothing, so it
  // gives an empty list.
  if (any) args.push_back(current);
  return args;
}

// The line holds the arguments alone, without a program name in front.
cli::SnapParse Parse(const std::string& line) {
  return ParseSnapArguments(Split(line));
}
cli::DesktopParse ParseDesktop(const std::string& line) {
  return ParseDesktopArguments(Split(line));
}

}  // namespace

TEST(SnapCommandLine, TwoDFullCommandLine) {
  // Values come both as the next word and after "=". Two of them, -2 and -1024, start with a dash
  // and must still be taken as values, not as options.
  const auto r = Parse(
      "--pid 4242 --base 10000000 --offset 4096 --multiplier -2 --2d B8G8R8A8 --width 256 --height=2*128 "
      "--line-stride -1024 --minimum 1 --maximum 9 --addressed-line last -o out.png --dib out.dib --raw "
      "out.raw --hex");
  ASSERT_TRUE(r.ok) << r.error;
  const auto& o = r.options;
  EXPECT_EQ(o.action, Action::Run);
  EXPECT_EQ(o.source, SourceKind::Process);
  // 1 stands for a process chosen by --pid; one chosen by --process gives 0, as the next test
  // shows.
  EXPECT_EQ(o.targetKind, 1);
  EXPECT_EQ(o.processId, 4242u);
  EXPECT_EQ(o.base, u"10000000");
  EXPECT_EQ(o.offset, u"4096");
  EXPECT_EQ(o.multiplier, -2);
  EXPECT_EQ(o.interpretation, DataKind::TwoD);
  // The parser turns the format's name into its number; the session tests use 2 for B8G8R8A8 as
  // well.
  EXPECT_EQ(o.colorFormat, 2);
  EXPECT_EQ(o.width, u"256");
  // The expression is stored as typed and not worked out: the text stays 2*128 and does not become
  // 256.
  EXPECT_EQ(o.height, u"2*128");
  // Each stride has a switch of its own, so --line-stride leaves the pixel stride off.
  EXPECT_FALSE(o.pixelStrideEnabled);
  EXPECT_TRUE(o.lineStrideEnabled);
  EXPECT_EQ(o.lineStride, u"-1024");
  EXPECT_EQ(o.minimum, u"1");
  EXPECT_EQ(o.maximum, u"9");
  // "last" is stored as 1; without the option the field is 0.
  EXPECT_EQ(o.addressedLine, 1);
  EXPECT_EQ(o.pngPath, "out.png");
  EXPECT_EQ(o.dibPath, "out.dib");
  EXPECT_EQ(o.rawPath, "out.raw");
  EXPECT_TRUE(o.hex);
}

TEST(SnapCommandLine, OneDAndTextAndDefaults) {
  // The quotes keep a name with blanks in one argument. -oout.png carries its value without a
  // blank or "=", and 640x480 has to come apart into two numbers.
  auto r = Parse(
      "--process 'Quorvel Demo' --1d 'unsigned long long' --count 1e3/4 --view-max 5 --size 640x480 "
      "-oout.png");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.options.source, SourceKind::Process);
  EXPECT_EQ(r.options.targetKind, 0);
  EXPECT_EQ(r.options.processName, u"Quorvel Demo");
  EXPECT_EQ(r.options.elementType, 7);
  EXPECT_EQ(r.options.count, u"1e3/4");
  EXPECT_FALSE(r.options.viewAuto);  // one bound is enough; the other stays empty (0)
  EXPECT_EQ(r.options.viewMin, u"");
  EXPECT_EQ(r.options.pictureWidth, 640);
  EXPECT_EQ(r.options.pictureHeight, 480);
  EXPECT_EQ(r.options.pngPath, "out.png");
  EXPECT_EQ(r.options.base, u"");
  EXPECT_EQ(r.options.multiplier, 1);

  r = Parse("--file /tmp/x --1d float --count 3");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(r.options.viewAuto);
  EXPECT_EQ(r.options.pictureWidth, 800);
  EXPECT_EQ(r.options.pictureHeight, 600);
  // A line without an output option is accepted by the parser; HasOutput() is how a caller learns
  // that there is none.
  EXPECT_FALSE(r.options.HasOutput());

  r = Parse("--file /tmp/x --text --bytes 16*4 --offset=-8");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.options.interpretation, DataKind::Text);
  EXPECT_EQ(r.options.byteCount, u"16*4");
  EXPECT_EQ(r.options.offset, u"-8");  // a value may start with '-'

  // The 1 after --2d is the name of a colour format, not the number of one: it gives format 5.
  r = Parse("--file /tmp/x --2d 1 --width 10 --height 3 --pixel-stride 7");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.options.colorFormat, 5);
  EXPECT_TRUE(r.options.pixelStrideEnabled);
  EXPECT_EQ(r.options.addressedLine, 0);

  // The é arrives as two UTF-8 bytes and is stored as one UTF-16 unit, U+00E9.
  r = Parse("--process café --text --bytes 1");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.options.processName, u"caf\u00e9");
}

TEST(SnapCommandLine, ActionsWinOrStandAlone) {
  EXPECT_EQ(Parse("--help").options.action, Action::Help);
  // Without --help this line would be refused, because --text needs --bytes. The request for help
  // goes before that check.
  EXPECT_EQ(Parse("--pid 1 --help --text").options.action, Action::Help);
  EXPECT_EQ(Parse("--version").options.action, Action::Version);
  // This action has to stand alone: the next test refuses it together with --pid.
  const auto list = Parse("--list-processes");
  ASSERT_TRUE(list.ok);
  EXPECT_EQ(list.options.action, Action::ListProcesses);
}

// Each line must fail, and its message must contain the given part. Comparing a part rather than
// the whole message leaves the wording around it free to change.
TEST(SnapCommandLine, RejectsBadCommandLines) {
  // One character more than the longest accepted value; LongestFieldsAreAccepted covers the other
  // side of the limit with 1023.
  const std::string longText(1024, '1');
  const std::string longPath(1024, 'a');
  struct Case {
    std::string line;
    std::string errorPart;
  };
  // Several cases sit just past a limit: 4294967296 is one more than 32 unsigned bits hold,
  // 2147483648 one more than a signed 32-bit number holds, and 10000000000000000 has 17
  // hexadecimal digits. The case with a zero character passes its length, 26, because a string
  // made from the bare literal would end at the zero; the literal is cut in two there so that the
  // 2 does not become part of the octal escape.
  const std::vector<Case> cases = {
      {"", "no source"},
      {"--text --bytes 4", "no source"},
      {"--pid 1", "no interpretation"},
      {"--pid 1 --file x --text --bytes 4", "only one of --process, --pid, --file and --gdb"},
      {"--gdb h:1 --gdb-resume --gdb-pause --text --bytes 4",
       "--gdb-resume and --gdb-pause exclude each other"},
      {"--gdb h:1 --gdb-baud fast --text --bytes 4", "--gdb-baud needs a positive decimal baud rate"},
      {"--gdb h:1 --gdb-baud 0 --text --bytes 4", "--gdb-baud needs a positive decimal baud rate"},
      {"--gdb '' --text --bytes 4", "--gdb needs HOST:PORT or a device path"},
      {"--pid 1 --symbols fw.elf --text --bytes 4", "--symbols is used only with --gdb"},
      {"--file x --gdb-pause --text --bytes 4", "--gdb-pause is used only with --gdb"},
      {"--pid 1 --1d int --count 1 --text --bytes 4", "only one of --1d, --2d and --text"},
      {"--pid 1 --pid 2 --text --bytes 4", "--pid given more than once"},
      {"--pid abc --text --bytes 4", "--pid needs a decimal"},
      {"--pid -5 --text --bytes 4", "--pid needs a decimal"},
      {"--pid 4294967296 --text --bytes 4", "--pid needs a decimal"},
      {"--pid '' --text --bytes 4", "--pid needs a decimal"},
      {"--process '' --text --bytes 4", "non-empty"},
      {"--file '' --text --bytes 4", "--file needs a path"},
      {"--pid 1 --multiplier 1.5 --text --bytes 4", "--multiplier"},
      {"--pid 1 --multiplier 2147483648 --text --bytes 4", "--multiplier"},
      {"--pid 1 --multiplier +-5 --text --bytes 4", "--multiplier"},
      {"--pid 1 --base zz --text --bytes 4", "--base needs a hexadecimal address"},
      {"--pid 1 --base 10000000zz --text --bytes 4", "--base needs a hexadecimal address"},
      {"--pid 1 --base 10000000000000000 --text --bytes 4", "--base needs a hexadecimal address"},
      {"--pid 1 --base '' --text --bytes 4", "--base needs a hexadecimal address"},
      {"--pid 1 --base 0x --text --bytes 4", "--base needs a hexadecimal address"},
      {"--pid 1 --base -10 --text --bytes 4", "--base needs a hexadecimal address"},
      {"--pid 1 --base ' 10' --text --bytes 4", "--base needs a hexadecimal address"},
      {"--pid 1 --1d integer --count 4", "unknown element type"},
      {"--pid 1 --1d int", "--1d needs --count"},
      {"--pid 1 --2d RGBA --width 1 --height 1", "unknown colour format"},
      {"--pid 1 --2d U8 --width 1", "needs --width EXPR and --height EXPR"},
      {"--pid 1 --2d U8 --width 1 --height 1 --addressed-line middle", "--addressed-line"},
      {"--pid 1 --text", "--text needs --bytes"},
      {"--pid 1 --text --bytes 4 --count 3", "--count is used only with --1d"},
      {"--pid 1 --1d int --count 4 --width 3", "--width is used only with --2d"},
      {"--pid 1 --2d U8 --width 1 --height 1 --bytes 3", "--bytes is used only with --text"},
      {"--pid 1 --text --bytes 4 --dib x.dib", "--dib writes 2D images only"},
      {"--pid 1 --2d U8 --width 1 --height 1 --size 10x10", "--size applies"},
      {"--pid 1 --text --bytes 4 --size 10", "--size needs"},
      {"--pid 1 --text --bytes 4 --size 0x10", "--size needs"},
      {"--pid 1 --text --bytes 4 --size 10x-1", "--size needs"},
      {"--pid 1 --text --bytes 4 --size 8193x10", "--size needs"},
      {"--pid 1 --text --bytes 4 --size 10x10x10", "--size needs"},
      {"--pid 1 --text --bytes 4 --size x", "--size needs"},
      {"--pid 1 --text --bytes 4 -o ''", "--output needs a file name"},
      {"--pid 1 --text --bytes 4 --raw", "--raw needs a value"},
      {"--pid 1 --text --bytes 4 --hex=yes", "--hex takes no value"},
      {"--pid 1 --text --bytes 4 --colour", "unknown option \"--colour\""},
      {"--pid 1 --text --bytes 4 -x", "unknown option \"-x\""},
      {"--pid 1 --text --bytes 4 stray", "unexpected argument \"stray\""},
      {"--pid 1 --text --bytes 4 -- stray", "unexpected argument \"stray\""},
      {"--list-processes --pid 1", "--list-processes takes no other options"},
      {"--pid 1 --text --bytes " + longText, "--bytes is longer than 1023 characters"},
      {"--process \xFF --text --bytes 4", "the value of --process is not UTF-8 text"},
      {"--file /tmp/\xC3 --text --bytes 4", "the value of --file is not UTF-8 text"},
      {std::string("--pid 1 --text --bytes 4\0"
                   "2",
                   26),
       "the value of --bytes holds a zero character"},
      {"--pid 1 --text --bytes 4 --auto", "--auto is an option of quorvel, the desktop program"},
      {"--pid 1 --text --bytes 4 --zoom 2", "--zoom is an option of quorvel"},
      {"--pid 1 --text --bytes 4 --new --pid 2 --text --bytes 4", "--new is an option of quorvel"},
      {"--session s.txt", "--session FILE needs --document N"},
      {"--session s.txt --document 0", "--document needs a document number"},
      {"--session s.txt --document x", "--document needs a document number"},
      {"--session s.txt --document 1 --pid 3", "give no document options with it (got --pid)"},
      {"--session '' --document 1", "--session needs a file name"},
      {"--pid 1 --text --bytes 4 --document 2", "--document is used only with --session"},
      {"--file " + longPath + " --text --bytes 4", "--file is longer than 1023 characters"},
  };
  // The checks are EXPECTs, so one wrong case does not hide those after it; the line is printed to
  // tell them apart.
  for (const Case& c : cases) {
    const auto r = Parse(c.line);
    EXPECT_FALSE(r.ok) << c.line;
    EXPECT_NE(r.error.find(c.errorPart), std::string::npos) << c.line << "\n  gave: " << r.error;
  }
}

TEST(SnapCommandLine, BaseIsAWholeHexadecimalNumberOfUpTo16Digits) {
  // These cover a single digit, both letter cases, the 0x prefix, leading zeros and the largest
  // value of 16 digits. The refused forms, such as a bare 0x, a sign or trailing letters, are in
  // the table above.
  for (const std::string base :
       {"0", "7ffc0000", "FFFFFFFFFFFFFFFF", "0x10000000", "0XaBc", "0000000000000001"}) {
    const auto r = Parse("--pid 1 --base " + base + " --text --bytes 4");
    ASSERT_TRUE(r.ok) << base << ": " << r.error;
    // The address is stored as the text that was typed, prefix and letter case included: 0XaBc
    // stays 0XaBc.
    EXPECT_EQ(r.options.base, Utf8ToUtf16(base));
  }
}

// 1023 is the last length that passes, checked for an expression and for a path. Together with the
// 1024 cases above it pins the limit from both sides, so changing the limit means changing both
// tests.
TEST(SnapCommandLine, LongestFieldsAreAccepted) {
  const std::string text(1023, '1');
  const std::string path(1023, 'a');
  const auto r = Parse("--file " + path + " --text --bytes " + text);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.options.byteCount.size(), 1023u);
  EXPECT_EQ(r.options.filePath.size(), 1023u);
}

TEST(SnapCommandLine, Utf8RoundTripAndMalformedInput) {
  // U+1F600 lies beyond the basic plane: four bytes in UTF-8 and two units, a surrogate pair, in
  // UTF-16. Both directions are checked, the second one on the next line.
  EXPECT_EQ(Utf8ToUtf16("a\xC3\xA9\xF0\x9F\x98\x80"), u"a\u00e9\U0001F600");
  EXPECT_EQ(Utf16ToUtf8(u"a\u00e9\U0001F600"), "a\xC3\xA9\xF0\x9F\x98\x80");
  // Malformed: stray continuation, truncated sequence, overlong form, encoded surrogate.
  EXPECT_EQ(Utf8ToUtf16("\x80x"), u"\uFFFDx");
  // E2 announces three bytes but only two are there. The cut sequence gives one replacement
  // character as a whole, not one for each byte.
  EXPECT_EQ(Utf8ToUtf16("\xE2\x82"), u"\uFFFD");
  // C0 AF would spell "/" in two bytes where one is enough. UTF-8 forbids such overlong forms, and
  // the pair becomes a single replacement character.
  EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\uFFFD");
  // These three bytes would decode to U+D800, half of a surrogate pair, which UTF-8 may not hold.
  EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD");
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(SnapCommandLine, SessionDocumentWithOutputs) {
  const auto r = Parse("--session 'my session.txt' --document 2 -o x.png --size 100x80");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.options.sessionPath, "my session.txt");
  EXPECT_EQ(r.options.sessionDocument, 2);
  EXPECT_EQ(r.options.pngPath, "x.png");
  // The kind of document is still unknown here, and --size does not go with every kind: a 2D line
  // that carries it is refused above. The parser therefore notes that the option was given.
  EXPECT_TRUE(r.options.sizeGiven);
  EXPECT_FALSE(r.options.source);  // taken from the file later
}

TEST(DesktopCommandLine, DocumentsSessionsAndActions) {
  // An empty line is fine for the desktop and opens no document, whereas quorvel-snap refuses it
  // with "no source".
  auto r = ParseDesktop("");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.options.action, Action::Run);
  EXPECT_TRUE(r.options.items.empty());

  EXPECT_EQ(ParseDesktop("--help").options.action, Action::Help);
  EXPECT_EQ(ParseDesktop("--version").options.action, Action::Version);
  // A line that ends in --new would be refused, as nothing follows it; --help still wins.
  EXPECT_EQ(ParseDesktop("--pid 1 --text --bytes 4 --new --help").options.action, Action::Help);

  // --new separates the documents. The part in the middle is a session file, which counts as one
  // item with its path set and is not opened by the parser.
  r = ParseDesktop(
      "--process quorvel-demo --base 10000000 --offset 4096 --2d B8G8R8A8 --width 256 --height 256 --auto "
      "--zoom 2.5 "
      "--new --session 'a b.txt' --new --file /tmp/x --1d float --count 1024");
  ASSERT_TRUE(r.ok) << r.error;
  // An ASSERT, since the lines below index the three items.
  ASSERT_EQ(r.options.items.size(), 3u);
  // "first" and "third" refer into r, so they must not be used after r is assigned again further
  // down.
  const cli::DocumentOptions& first = r.options.items[0].document;
  EXPECT_TRUE(r.options.items[0].sessionPath.empty());
  EXPECT_EQ(first.source, SourceKind::Process);
  EXPECT_EQ(first.targetKind, 0);
  EXPECT_EQ(first.processName, u"quorvel-demo");
  EXPECT_EQ(first.interpretation, DataKind::TwoD);
  EXPECT_TRUE(first.autoRead);
  // 2.5 has an exact binary form, so the comparison needs no tolerance.
  EXPECT_EQ(first.zoom, 2.5);
  EXPECT_EQ(r.options.items[1].sessionPath, "a b.txt");
  const cli::DocumentOptions& third = r.options.items[2].document;
  EXPECT_EQ(third.source, SourceKind::File);
  EXPECT_EQ(third.interpretation, DataKind::OneD);
  EXPECT_FALSE(third.autoRead);  // --auto belongs to the document it follows
  EXPECT_EQ(third.zoom, 1.0);

  // The desktop opens a document with an empty name or path as the panel can hold one.
  r = ParseDesktop("--process '' --text --bytes 4");
  // quorvel-snap refuses the same line, because there the name must not be empty.
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.options.items.at(0).document.processName, u"");
}

TEST(DesktopCommandLine, RefusesWhatOnlySnapTakesAndMalformedDocuments) {
  // A complete, valid document, so that what each case adds to it is the only fault in the line.
  const std::string doc = "--pid 1 --2d U8 --width 4 --height 4";
  struct Case {
    std::string line;
    std::string errorPart;
  };
  // --zoom 0 and 129 lie just outside the range from 1 to 128. nan and inf are texts that number
  // readers often accept, so they have cases of their own. Where a later document is at fault, the
  // message starts with its number, counted from 1: the part after the first --new is document 2.
  const std::vector<Case> cases = {
      {doc + " -o x.png", "-o is an output option of quorvel-snap; quorvel does not take it"},
      {doc + " --output=x.png", "--output is an output option of quorvel-snap"},
      {doc + " --dib x.dib", "--dib is an output option of quorvel-snap"},
      {doc + " --raw x.raw", "--raw is an output option of quorvel-snap"},
      {doc + " --hex", "--hex is an output option of quorvel-snap"},
      {doc + " --size 10x10", "--size is an output option of quorvel-snap"},
      {"--list-processes", "--list-processes is an option of quorvel-snap"},
      {doc + " --document 1", "--document is an option of quorvel-snap"},
      {"--new " + doc, "nothing comes before it"},
      {doc + " --new", "nothing follows --new"},
      {doc + " --new --new " + doc, "nothing follows --new"},
      {"--session a.txt " + doc, "--session FILE opens the documents of the file and takes no other options"},
      {"--session ''", "--session needs a file name"},
      {doc + " --zoom 0", "--zoom needs a number from 1 to 128, not \"0\""},
      {doc + " --zoom 129", "--zoom needs a number"},
      {doc + " --zoom nan", "--zoom needs a number"},
      {doc + " --zoom inf", "--zoom needs a number"},
      {doc + " --zoom 2x", "--zoom needs a number"},
      {doc + " --zoom ''", "--zoom needs a number"},
      {doc + " --auto=yes", "--auto takes no value"},
      {doc + " --auto --auto", "--auto given more than once for one document"},
      {doc + " --new --text --bytes 4", "document 2: no source given"},
      {doc + " --new " + doc + " --count 3", "document 2: --count is used only with --1d"},
      {"--auto", "no source given"},
      {"stray", "unexpected argument \"stray\""},
      {"--frobnicate", "unknown option \"--frobnicate\""},
  };
  for (const Case& c : cases) {
    const auto r = ParseDesktop(c.line);
    EXPECT_FALSE(r.ok) << c.line;
    EXPECT_NE(r.error.find(c.errorPart), std::string::npos) << c.line << "\n  gave: " << r.error;
    // A message must stay on one line, whatever the fault.
    EXPECT_EQ(r.error.find('\n'), std::string::npos) << c.line;
  }
}

// --auto alone is once a second; --auto=SECONDS takes each listed interval (as any decimal of the
// same value) or max, and refuses every other value in one line.
TEST(DesktopCommandLine, AutoTakesAnIntervalOfTheList) {
  const std::string doc = "--pid 1 --text --bytes 4";
  struct Case {
    std::string option;
    // The interval in milliseconds; max is stored as 0.
    int32_t ms;
  };
  // The values are compared as numbers, not as text: 0.10 gives the same 100 ms as 0.1, and 1.0
  // the same 1000 ms as 1.
  const std::vector<Case> good = {
      {"--auto", 1000},    {"--auto=0.05", 50}, {"--auto=0.1", 100},  {"--auto=0.10", 100},
      {"--auto=0.2", 200}, {"--auto=0.5", 500}, {"--auto=1", 1000},   {"--auto=1.0", 1000},
      {"--auto=2", 2000},  {"--auto=5", 5000},  {"--auto=10", 10000}, {"--auto=max", 0},
  };
  for (const Case& c : good) {
    const auto r = ParseDesktop(doc + " " + c.option);
    ASSERT_TRUE(r.ok) << c.option << ": " << r.error;
    EXPECT_TRUE(r.options.items.at(0).document.autoRead) << c.option;
    EXPECT_EQ(r.options.items.at(0).document.autoIntervalMs, c.ms) << c.option;
  }
  // Without --auto the interval is the default, and it belongs to the document it follows.
  const auto two = ParseDesktop(doc + " --auto=0.1 --new " + doc);
  ASSERT_TRUE(two.ok) << two.error;
  EXPECT_EQ(two.options.items.at(0).document.autoIntervalMs, 100);
  EXPECT_FALSE(two.options.items.at(1).document.autoRead);
  // The interval field holds 1000 even where automatic reading is off, so this value alone does
  // not tell whether --auto was given.
  EXPECT_EQ(two.options.items.at(1).document.autoIntervalMs, 1000);

  // A 0 is refused although max is stored as 0: only the word selects it, and only in lower case.
  // 0.3 is a proper number that is not in the list, while 1s and 0.05x have something behind the
  // number.
  for (const std::string bad : {"0.3", "0", "-1", "20", "1s", "MAX", "inf", "nan", "0.05x", "1e9"}) {
    const auto r = ParseDesktop(doc + " --auto=" + bad);
    EXPECT_FALSE(r.ok) << bad;
    EXPECT_NE(r.error.find(
                  "--auto takes no value (1 s) or =SECONDS, one of 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10 or max"),
              std::string::npos)
        << r.error;
    // The refused value has to appear in quotes in the message, so that the user sees which one
    // was meant.
    EXPECT_NE(r.error.find("\"" + bad + "\""), std::string::npos) << r.error;
    EXPECT_EQ(r.error.find('\n'), std::string::npos) << bad;
  }
  // An "=" with nothing behind it has a message of its own, different from the one for a value
  // outside the list.
  const auto empty = ParseDesktop(doc + " --auto=");
  EXPECT_FALSE(empty.ok);
  EXPECT_NE(empty.error.find("--auto= needs a value"), std::string::npos) << empty.error;
  // The value goes only with "=": a separate word is not taken as the interval.
  EXPECT_FALSE(ParseDesktop(doc + " --auto 0.1").ok);
}

// --auto-range alone, with a separate value or with "=", on quorvel-snap and on quorvel; and the
// graph's --view-auto.
TEST(RangeFromTheData, AutoRangeFormsAndRefusals) {
  struct Case {
    std::string tail;  // after "--file x --2d F32 --width 4 --height 4"
    // 0 without the option, 1 for --auto-range alone and 2 with two percentiles. Modes 0 and 1
    // leave the percentiles at 0 and 100; "0,100" written out gives the same numbers but mode 2.
    int32_t mode;
    double low, high;
  } accepted[] = {
      {"--auto-range", 1, 0, 100},
      {"--auto-range -o x.png", 1, 0, 100},
      {"--auto-range --minimum 3", 1, 0, 100},
      {"--auto-range 1,99", 2, 1, 99},
      {"--auto-range=2.5,97.5", 2, 2.5, 97.5},
      {"--auto-range 0,100 --hex", 2, 0, 100},
      {"", 0, 0, 100},
  };
  for (const Case& c : accepted) {
    SCOPED_TRACE(c.tail);
    // The value is optional, so the parser has to decide whether the next word belongs to the
    // option: in "--auto-range -o x.png" it does not, in "--auto-range 1,99" it does.
    const auto r = Parse("--file x --2d F32 --width 4 --height 4 " + c.tail);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.options.rangeMode, c.mode);
    EXPECT_EQ(r.options.lowPercent, c.low);
    EXPECT_EQ(r.options.highPercent, c.high);
    const auto d = ParseDesktop("--file x --2d F32 --width 4 --height 4 " + c.tail);
    // The desktop refuses output options, so for these two cases only the result of quorvel-snap
    // is checked.
    if (c.tail.find("-o") != std::string::npos || c.tail.find("--hex") != std::string::npos) continue;
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.options.items.at(0).document.rangeMode, c.mode);
    EXPECT_EQ(d.options.items.at(0).document.highPercent, c.high);
  }
  // A word that does not start an option is taken as the percentiles: "stray" is reported as a bad
  // pair, not as an unexpected argument. So is -1,50, which fails on its range in spite of the
  // leading dash. Equal percentiles such as 50,50 are refused along with reversed ones.
  const std::pair<std::string, std::string> refused[] = {
      {"--2d F32 --width 4 --height 4 --auto-range 50,40", "the low percentile must be below the high one"},
      {"--2d F32 --width 4 --height 4 --auto-range 50,50", "the low percentile must be below the high one"},
      {"--2d F32 --width 4 --height 4 --auto-range -1,50", "between 0 and 100"},
      {"--2d F32 --width 4 --height 4 --auto-range=1,101", "between 0 and 100"},
      {"--2d F32 --width 4 --height 4 --auto-range 1", "two percentiles as LOW,HIGH"},
      {"--2d F32 --width 4 --height 4 --auto-range=a,b", "two percentiles as LOW,HIGH"},
      {"--2d F32 --width 4 --height 4 --auto-range 1,2,3", "two percentiles as LOW,HIGH"},
      {"--2d F32 --width 4 --height 4 --auto-range stray", "two percentiles as LOW,HIGH"},
      {"--2d F32 --width 4 --height 4 --auto-range --auto-range", "--auto-range given more than once"},
      {"--2d B8G8R8A8 --width 4 --height 4 --auto-range", "only with the scalar formats"},
      {"--2d 1 --width 8 --height 4 --auto-range", "only with the scalar formats"},
      {"--1d float --count 4 --auto-range", "--auto-range is used only with --2d"},
      {"--1d float --count 4 --view-auto none", "--view-auto is \"all\" or \"finite\""},
      {"--1d float --count 4 --view-auto finite --view-min 0", "not used with --view-min"},
      {"--2d F32 --width 4 --height 4 --view-auto finite", "--view-auto is used only with --1d"},
  };
  for (const auto& [tail, part] : refused) {
    // Both programs must refuse the line with the same words, hence the loop over the two parsers.
    for (const bool snap : {true, false}) {
      const std::string line = "--file x " + tail;
      const bool ok = snap ? Parse(line).ok : ParseDesktop(line).ok;
      // The two parsers return different types, so the choice is made on the member, and the line
      // is parsed a second time to get the error.
      const std::string error = snap ? Parse(line).error : ParseDesktop(line).error;
      EXPECT_FALSE(ok) << line;
      EXPECT_NE(error.find(part), std::string::npos) << line << "\n  gave: " << error;
    }
  }
  // Both words leave viewAuto on; they differ in the mode alone, 1 for finite and 0 for all.
  auto r = Parse("--file x --1d double --count 4 --view-auto finite");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.options.viewAutoMode, 1);
  EXPECT_TRUE(r.options.viewAuto);
  r = Parse("--file x --1d double --count 4 --view-auto all");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.options.viewAutoMode, 0);
}

TEST(SnapCommandLine, GdbSourceOptionsRoundTrip) {
  // Options in these lines must stand in the order DocumentArguments() writes them, because the
  // lists are compared element by element. A line with the same options in another order would
  // fail.
  for (const std::string line : {"--gdb localhost:1234 --text --bytes 4",
                                 "--gdb /dev/ttyACM0 --gdb-baud 921600 --gdb-pause --symbols fw.elf "
                                 "--sysroot /srv/root --text --bytes 4",
                                 "--gdb [::1]:2331 --gdb-resume --text --bytes 4"}) {
    const auto r = Parse(line);
#ifdef _WIN32
    if (line.find("--symbols") != std::string::npos) {
      // The Windows build reads no ELF files: it says so instead of finding no names later.
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(r.error, "--symbols is not available in the Windows build yet: it reads no ELF files");
      continue;
    }
#endif
    ASSERT_TRUE(r.ok) << line << ": " << r.error;
    EXPECT_EQ(r.options.source, SourceKind::Gdb);
    // Options at their defaults must not be written either: the first line has no --gdb-baud, and
    // none may appear in the result.
    EXPECT_EQ(cli::DocumentArguments(r.options), Split(line));
    // The record made and read back gives the same arguments (sessions, "Copy Settings As
    // Command Line").
    const auto record = cli::MakeSourceSetting(r.options);
    const auto data = cli::MakeDataSetting(r.options);
    // The way through the two setting records must lose nothing that the direct way keeps; a new
    // option therefore has to be carried by the records and by both conversions.
    EXPECT_EQ(cli::DocumentArguments(cli::OptionsFromSettings(*record, *data)), Split(line));
  }
  const auto r = Parse("--gdb h:1 --gdb-pause --text --bytes 4");
  const auto record = cli::MakeSourceSetting(r.options);
  // The cast is unchecked. It holds because --gdb makes the record a GdbSetting.
  const auto& gdb = static_cast<const model::GdbSetting&>(*record);
  EXPECT_EQ(gdb.runState, model::GdbSetting::kPause);
  // The baud rate when --gdb-baud is absent.
  EXPECT_EQ(gdb.baud, 115200);
}
