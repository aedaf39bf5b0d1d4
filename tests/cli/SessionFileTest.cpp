/*
 * Checks that documents survive being written as lines of a session file and read back, and that
 * bad lines and bad files are reported rather than lost. It works from the inside out: quoting and
 * splitting of one argument first, then whole documents turned into lines and parsed again, then
 * files on disk and the choice of one document for quorvel-snap. A line uses the options of the
 * command line, so the round trips run through the same option and record conversions. The tests
 * that touch the disk use a fixture with a folder of its own.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/ArgumentQuoting.h"
#include "cli/CommandLine.h"
#include "cli/DocumentOptions.h"
#include "cli/KindOptions.h"
#include "cli/SessionFile.h"
#include "model/Utf.h"

using namespace model;

namespace fs = std::filesystem;
using cli::DocumentOptions;
using model::DataKind;
using model::SourceKind;

namespace {

// A valid document for the tests to vary. As the fields not set here have nothing to write, its
// line ends in "--height 256", which the test of the automatic interval relies on.
DocumentOptions TwoDDocument() {
  DocumentOptions o;
  o.source = SourceKind::Process;
  o.processName = u"quorvel-demo";
  o.base = u"10000000";
  o.offset = u"4096";
  o.interpretation = DataKind::TwoD;
  o.colorFormat = 2;
  o.width = u"256";
  o.height = u"256";
  return o;
}

// Every field a document line carries, compared as the command line writes them.
void ExpectSameDocument(const DocumentOptions& a, const DocumentOptions& b) {
  // The argument lists alone are not enough: a field the writer forgot would be absent from both
  // and compare equal. That is why fields are also compared one by one below.
  EXPECT_EQ(cli::DocumentArguments(a), cli::DocumentArguments(b));
  EXPECT_EQ(a.processName, b.processName);
  EXPECT_EQ(a.filePath, b.filePath);
  EXPECT_EQ(a.offset, b.offset);
  EXPECT_EQ(a.count, b.count);
  EXPECT_EQ(a.autoRead, b.autoRead);
  // Holds only for documents whose interval is written: with autoRead off, an interval other than
  // 1000 comes back as 1000.
  EXPECT_EQ(a.autoIntervalMs, b.autoIntervalMs);
  EXPECT_EQ(a.zoom, b.zoom);
}

class TempFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the path, so tests of this fixture do not share a folder.
    folder = fs::temp_directory_path() /
             ("quorvel-session-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
              "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier run that ended before TearDown() may have left; a missing folder is
    // no error.
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }
  std::string Write(const std::string& name, const std::string& text) {
    const fs::path path = folder / name;
    // Binary mode keeps the line ends exactly as given on every platform. The stream is a
    // temporary that ends with this statement, so the file is written and closed before its path
    // is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  fs::path folder;
};

}  // namespace

TEST(ArgumentQuoting, EveryTextSurvivesQuoteAndSplit) {
  std::string ascii;
  // Starts at 1 because an argument cannot hold a zero character; the splitter refuses an escape
  // that makes one.
  for (int c = 1; c < 128; ++c) ascii += static_cast<char>(c);
  const std::vector<std::string> texts = {
      "",
      "plain-1.5/x",
      "two words",
      "it's",
      "'",
      "''",
      "\"",
      "\\",
      "\\'",
      "$HOME",
      "`id`",
      "$(id)",
      "a;b|c&d",
      "#not a comment",
      "*?[]{}~",
      "\t",
      "\n",
      "line\nbreak",
      "\r\n",
      "\x7F",
      "\x1B[0m",
      "caf\xC3\xA9",
      "\xE6\xB0\xB4",
      "\xF0\x9F\x98\x80",
      "\xE2\x80\xA8",
      "\xEF\xBF\xBD",
      ascii,
  };
  for (const std::string& text : texts) {
    const std::string quoted = cli::QuoteArgument(text);
    EXPECT_EQ(quoted.find('\n'), std::string::npos) << quoted;  // a line never breaks
    // The second argument shows that the quoting ends where it should. A quote left open or a
    // loose backslash at the end would swallow " next" and leave one argument instead of two.
    const cli::SplitResult split = cli::SplitArguments(quoted + " next");
    ASSERT_TRUE(split.ok) << quoted << ": " << split.error;
    ASSERT_EQ(split.arguments.size(), 2u) << quoted;
    EXPECT_EQ(split.arguments[0], text) << quoted;
  }
  // The simplest form that works is chosen: plain text stays bare, and a blank calls for single
  // quotes. An apostrophe cannot stand inside those, so it's is written as 'it', then \', then
  // 's'. A line break needs the $'...' form, where \n spells it without breaking the line.
  EXPECT_EQ(cli::QuoteArgument("4096"), "4096");
  EXPECT_EQ(cli::QuoteArgument("a b"), "'a b'");
  EXPECT_EQ(cli::QuoteArgument("it's"), "'it'\\''s'");
  EXPECT_EQ(cli::QuoteArgument("1\n2"), "$'1\\n2'");
}

TEST(ArgumentQuoting, ReadsTheShellFormsAPersonTypes) {
  const auto split = cli::SplitArguments(
      "  --offset \"a \\\"b\\\" \\\\ \\n\"\t--count 1\\ 2 $'\\x41\\u00e9\\101\\t' x'y'\"z\" # comment");
  ASSERT_TRUE(split.ok) << split.error;
  // The fifth text is cut in two after \xA9 because the A that follows would otherwise be read as
  // another hexadecimal digit.
  const std::vector<std::string> expected = {"--offset",
                                             "a \"b\" \\ \\n",
                                             "--count",
                                             "1 2",
                                             "A\xC3\xA9"
                                             "A\t",
                                             "xyz"};
  EXPECT_EQ(split.arguments, expected);
}

TEST(SessionFile, RoundTripOfEveryCharacterAFieldHolds) {
  // 1023 units each: all of ASCII but the zero (repeated), and a mix of quotes, blanks and non-ASCII
  // characters (one of them outside the basic plane, two units).
  std::u16string ascii;
  // Eight passes of 127 characters make 1016 units; the next loop fills the last seven, so the
  // field has exactly the greatest length allowed.
  while (ascii.size() + 127 <= 1023)
    for (char16_t c = 1; c < 128; ++c) ascii += c;
  while (ascii.size() < 1023) ascii += u'a';
  // Only whole repeats are added, so a surrogate pair is never cut: 78 passes of 13 units make
  // 1014, and nine x fill the rest.
  std::u16string mixed;
  while (mixed.size() + 14 <= 1023) mixed += u"'\"\\ \t\n$`\u00e9\u6c34\U0001F600\u2028";
  while (mixed.size() < 1023) mixed += u'x';

  std::vector<DocumentOptions> documents;
  DocumentOptions a = TwoDDocument();
  a.offset = ascii;
  a.width = mixed;
  // A value with a leading dash must read back as a value and not as an option.
  a.minimum = u"-1e3";
  a.pixelStrideEnabled = true;  // enabled with an empty text
  a.lineStrideEnabled = true;
  a.lineStride = u"-1024";
  a.addressedLine = 1;
  a.autoRead = true;
  a.zoom = 2.75;
  documents.push_back(a);

  DocumentOptions b;
  b.source = SourceKind::File;
  b.filePath = u"/tmp/a folder/it's \u00e9\n.bin";
  b.multiplier = -3;
  b.interpretation = DataKind::OneD;
  b.elementType = 7;  // "unsigned long long": a name with blanks
  b.count = mixed;
  b.viewAuto = false;  // both bounds empty, still not automatic
  documents.push_back(b);

  DocumentOptions c;
  c.source = SourceKind::Process;
  c.targetKind = 1;
  // The largest process id that 32 unsigned bits hold.
  c.processId = 4294967295u;
  c.interpretation = DataKind::Text;
  // An empty field still has to be written, as '', or the line would lack the --bytes that --text
  // needs.
  c.byteCount = u"";
  documents.push_back(c);

  // A document as a new window starts: a process by an empty name, 1D "int" with an empty count.
  documents.push_back(cli::OptionsFromSettings(ProcessSetting{}, DataSetting1D{}));

  const std::string text = cli::SessionText(documents);
  // Counting line breaks shows that those inside the fields were escaped; a raw one would raise
  // the count above five.
  ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 5) << text;  // a comment and one line each
  const std::vector<cli::SessionEntry> entries = cli::ParseSessionText(text);
  ASSERT_EQ(entries.size(), documents.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    ASSERT_TRUE(entries[i].ok) << entries[i].error;
    EXPECT_EQ(entries[i].line, static_cast<int>(i + 2));
    ExpectSameDocument(entries[i].document, documents[i]);
  }
  // Compared with the texts built above, not only through the helper, so that a fault common to
  // writing and comparing cannot hide.
  EXPECT_EQ(entries[0].document.offset, ascii);
  EXPECT_EQ(entries[0].document.width, mixed);
  EXPECT_TRUE(entries[0].document.pixelStrideEnabled);
  EXPECT_FALSE(entries[1].document.viewAuto);
  EXPECT_EQ(entries[2].document.processId, 4294967295u);
  EXPECT_EQ(cli::SessionLine(documents[3]), "--process '' --1d int --count ''");
}

TEST(SessionFile, EveryUnicodeCharacterSurvivesInSomeField) {
  // Every character but the zero, 127 units a field: the whole basic plane without the surrogate
  // range, then every 61st character beyond it (two units each).
  std::vector<DocumentOptions> documents;
  std::u16string field;
  // Closes the current field: it goes into a document of its own and the next field starts empty.
  const auto flush = [&] {
    DocumentOptions o = TwoDDocument();
    o.offset = field;
    documents.push_back(o);
    field.clear();
  };
  // Steps by 1 through the basic plane and by 61 from 0x10000 on, which keeps the test short.
  for (char32_t c = 1; c <= 0x10FFFF; c += c < 0x10000 ? 1 : 61) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    // Beyond the basic plane a character becomes a surrogate pair, ten bits in each half: 0x10000
    // gives D800 DC00, and the next one visited, 0x1003D, gives D800 DC3D.
    const std::u16string units =
        c < 0x10000 ? std::u16string(1, static_cast<char16_t>(c))
                    : std::u16string{static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)),
                                     static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF))};
    // Flushing before the field would grow past 127 units keeps both halves of a pair in one
    // field. A lone half would come back as the replacement character and fail the test.
    if (field.size() + units.size() > 127) flush();
    field += units;
  }
  // Stores the last field, which the loop leaves unflushed.
  flush();
  const auto entries = cli::ParseSessionText(cli::SessionText(documents));
  ASSERT_EQ(entries.size(), documents.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    ASSERT_TRUE(entries[i].ok) << entries[i].error;
    // An ASSERT ends the test at the first difference, so one fault does not print a great many
    // long fields.
    ASSERT_EQ(entries[i].document.offset, documents[i].offset) << "document " << i;
  }
}

TEST(SessionFile, RecordsToLineAndBack) {
  auto source = std::make_shared<FileSetting>();
  source->path = u"/data/frame.raw";
  source->addressOffset = u"16*64";
  source->offsetMultiplier = 4;
  auto data = std::make_shared<DataSetting2D>();
  data->colorFormat = 7;
  data->width = u"512";
  data->height = u"512";
  data->minimum = u"0";
  data->maximum = u"65535";
  const DocumentOptions o = cli::OptionsFromSettings(*source, *data);
  // Fields at their defaults are left out, and 16*64 is quoted because a shell would expand the
  // asterisk. Format 7 is written by its name, U16.
  EXPECT_EQ(
      cli::SessionLine(o),
      "--file /data/frame.raw --offset '16*64' --multiplier 4 --2d U16 --width 512 --height 512 --minimum 0 "
      "--maximum 65535");
  const auto back = cli::ParseSessionText(cli::SessionLine(o));
  ASSERT_EQ(back.size(), 1u);
  ASSERT_TRUE(back[0].ok) << back[0].error;
  // The cast gives null when the line produced a record of another kind; the check below catches
  // that before the fields are read.
  const auto file = std::dynamic_pointer_cast<FileSetting>(cli::MakeSourceSetting(back[0].document));
  const auto image = std::dynamic_pointer_cast<DataSetting2D>(cli::MakeDataSetting(back[0].document));
  ASSERT_TRUE(file && image);
  EXPECT_EQ(file->path, source->path);
  EXPECT_EQ(file->addressOffset, source->addressOffset);
  EXPECT_EQ(file->offsetMultiplier, 4);
  EXPECT_EQ(image->colorFormat, 7);
  EXPECT_EQ(image->maximum, data->maximum);
}

// "auto" and its interval: alone for 1 s, as --auto=SECONDS for every other interval, nothing
// without "auto" (whatever the interval), and each line reads back as it was.
TEST(SessionFile, AutoAndItsIntervalRoundTrip) {
  struct Case {
    bool autoRead;
    int32_t ms;
    const char* written;  // the line's end
  };
  // In the last two cases the line must end in its height, which shows that nothing about
  // automatic reading was written behind it.
  const std::vector<Case> cases = {
      {true, 1000, " --auto"},       {true, 50, " --auto=0.05"},     {true, 100, " --auto=0.1"},
      {true, 200, " --auto=0.2"},    {true, 500, " --auto=0.5"},     {true, 2000, " --auto=2"},
      {true, 5000, " --auto=5"},     {true, 10000, " --auto=10"},    {true, 0, " --auto=max"},
      {false, 100, " --height 256"}, {false, 1000, " --height 256"},
  };
  for (const Case& c : cases) {
    DocumentOptions o = TwoDDocument();
    o.autoRead = c.autoRead;
    o.autoIntervalMs = c.ms;
    const std::string line = cli::SessionLine(o);
    const std::string end = c.written;
    // Guards the subtraction below, which would wrap around if the line were shorter than the
    // expected end.
    ASSERT_GE(line.size(), end.size());
    EXPECT_EQ(line.substr(line.size() - end.size()), end) << line;
    const auto back = cli::ParseSessionText(line);
    ASSERT_EQ(back.size(), 1u);
    ASSERT_TRUE(back[0].ok) << back[0].error;
    EXPECT_EQ(back[0].document.autoRead, c.autoRead) << line;
    // Without --auto the line does not carry the interval, so a recorded 100 comes back as the
    // default, 1000.
    EXPECT_EQ(back[0].document.autoIntervalMs, c.autoRead ? c.ms : 1000) << line;
  }
  const auto bad = cli::ParseSessionText("--pid 1 --text --bytes 4 --auto=0.3\n");
  ASSERT_EQ(bad.size(), 1u);
  EXPECT_FALSE(bad[0].ok);
}

// Every row of the command line's kinds: a new record of each source kind with each
// interpretation kind, written as a line, reads back as records of the same kinds and the same
// line; and each row's options are refused with any other kind.
TEST(SessionFile, EveryKindPairComesBackFromItsLine) {
  for (const cli::SourceRow& sourceRow : cli::SourceRows()) {
    for (const cli::DataRow& dataRow : cli::DataRows()) {
      // New records with nothing filled in: even these must give a line that parses, which is how
      // a row added to either table gets covered.
      const auto source = NewSourceSetting(sourceRow.kind);
      const auto data = NewDataSetting(dataRow.kind);
      ASSERT_TRUE(source && data);
      ASSERT_EQ(source->Kind(), sourceRow.kind);
      ASSERT_EQ(data->Kind(), dataRow.kind);
      const std::string line = cli::SessionLine(cli::OptionsFromSettings(*source, *data));
      SCOPED_TRACE(line);
      const auto back = cli::ParseSessionText(line);
      ASSERT_EQ(back.size(), 1u);
      ASSERT_TRUE(back[0].ok) << back[0].error;
      EXPECT_EQ(cli::MakeSourceSetting(back[0].document)->Kind(), sourceRow.kind);
      EXPECT_EQ(cli::MakeDataSetting(back[0].document)->Kind(), dataRow.kind);
      // Writing the parsed document again must give the same line, so saving a session repeatedly
      // does not change it.
      EXPECT_EQ(cli::SessionLine(back[0].document), line);
    }
  }
  for (const cli::DataRow& dataRow : cli::DataRows()) {
    const std::string own = cli::SessionLine(
        cli::OptionsFromSettings(*NewSourceSetting(SourceKind::File), *NewDataSetting(dataRow.kind)));
    for (const cli::DataRow& other : cli::DataRows()) {
      // Rows are told apart by address, which works as long as both loops walk the same table.
      if (&other == &dataRow) continue;
      for (const cli::KindOption& option : other.options) {
        // An option that selects a kind is left out, since a second interpretation is refused with
        // a different message.
        if (option.selects) continue;
        const std::string line = own + " --" + std::string(option.name) + " 1";
        const auto back = cli::ParseSessionText(line);
        ASSERT_EQ(back.size(), 1u);
        EXPECT_FALSE(back[0].ok) << line;
        // The message names the kind by the first option of its row, so that option has to be the
        // selecting one, as in "--count is used only with --1d".
        EXPECT_NE(back[0].error.find(" is used only with --" + std::string(other.options.front().name)),
                  std::string::npos)
            << back[0].error;
      }
    }
  }
}

TEST(SessionFile, AnUnpairedSurrogateIsWrittenAsTheReplacementCharacter) {
  DocumentOptions o = TwoDDocument();
  // A high surrogate with no partner has no UTF-8 form, so this text cannot come back unchanged.
  o.offset = std::u16string(u"1+") + char16_t(0xD800);
  const auto entries = cli::ParseSessionText(cli::SessionLine(o));
  ASSERT_EQ(entries.size(), 1u);
  ASSERT_TRUE(entries[0].ok) << entries[0].error;
  EXPECT_EQ(entries[0].document.offset, u"1+\uFFFD");
}

TEST(SessionFile, EachMalformedLineIsNamedAndTheOthersStillOpen) {
  const std::string good = "--pid 7 --text --bytes 16";
  struct Case {
    std::string line;
    std::string message;
  };
  // Columns count from 1. In "--pid 7 --text --bytes 'sixteen" the quote is the 24th character; in
  // the case with \q the $ is the 24th and the backslash the 26th. The escape \x takes two digits,
  // so \x006 is a zero character followed by a 6. The string with the zero byte passes its length,
  // 25, to keep that byte.
  const std::vector<Case> cases = {
      {"--pid 7 --text --bytes 16 --colour red", "unknown option \"--colour\""},
      {"--pid 7 --text --bytes 'sixteen", "column 24: the single quote opened here is not closed"},
      {"--pid 7 --text --bytes \"16", "column 24: the double quote opened here is not closed"},
      {"--pid 7 --text --bytes $'16", "column 24: the $' quote opened here is not closed"},
      {"--pid 7 --text --bytes $'\\q'", "column 26: unknown escape \\q"},
      {"--pid 7 --text --bytes $'1\\x006'", "an escape makes a zero character"},
      {"--pid 7 --text --bytes 1\\", "a backslash at the end of the line escapes nothing"},
      {"--pid 7 --text --bytes \xFF", "is not UTF-8 text"},
      {std::string("--pid 7 --text --bytes 1\0", 25), "holds a zero byte"},
      {"--pid 7 --text --bytes 16 -o x.png", "-o is not used in a session file"},
      {"--pid 7 --text --bytes 16 --new", "--new is not used in a session file: each line is one document"},
      {"--session other.txt", "--session is not used in a session file"},
      {"--help", "--help is not used in a session file"},
      {"--text --bytes 16", "no source given"},
      {"--pid 7", "no interpretation given"},
      {"--pid 7 --text --bytes " + std::string(1024, '1'), "--bytes is longer than 1023 characters"},
      {"--pid 7 --text --bytes 16 --zoom 500", "--zoom needs a number from 1 to 128"},
      {"--pid 7 --text --bytes 16 stray", "unexpected argument \"stray\""},
  };
  for (const Case& c : cases) {
    const std::string text = "# saved\n" + good + "\n\n" + c.line + "\r\n" + good + "\n";
    const auto entries = cli::ParseSessionText(text);
    // The faulty line still makes an entry, so the documents keep their numbers.
    ASSERT_EQ(entries.size(), 3u) << c.line;
    EXPECT_TRUE(entries[0].ok && entries[2].ok) << c.line;
    EXPECT_EQ(entries[0].line, 2);
    EXPECT_EQ(entries[2].line, 5);
    EXPECT_FALSE(entries[1].ok) << c.line;
    EXPECT_EQ(entries[1].line, 4);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(entries[1].error.rfind("line 4: ", 0), 0u) << entries[1].error;
    EXPECT_NE(entries[1].error.find(c.message), std::string::npos)
        << c.line << "\n  gave: " << entries[1].error;
    EXPECT_EQ(entries[1].error.find('\n'), std::string::npos) << entries[1].error;
  }
}

TEST(SessionFile, BlankLinesCommentsMarkAndLineEnds) {
  const auto entries = cli::ParseSessionText(
      "\xEF\xBB\xBF# one\r\n\t\r\n   # two\n--pid 1 --text --bytes 2 # a remark\n--pid 2 --text --bytes 3");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_TRUE(entries[0].ok && entries[1].ok);
  EXPECT_EQ(entries[0].line, 4);
  EXPECT_EQ(entries[1].document.processId, 2u);  // the last line needs no line end
  EXPECT_TRUE(cli::ParseSessionText("").empty());
}

TEST_F(TempFolder, ReadingRefusesWhatIsNoSessionFile) {
  std::string text, error;
  EXPECT_FALSE(cli::ReadSessionFile((folder / "missing.txt").string(), text, error));
  EXPECT_NE(error.find("no such file"), std::string::npos) << error;
  EXPECT_FALSE(cli::ReadSessionFile(folder.string(), text, error));
  EXPECT_NE(error.find("is a folder, not a file"), std::string::npos) << error;
  // One byte over the limit. The content is nothing but a comment, so only its size can be the
  // reason for the refusal.
  const std::string big = Write("big.txt", std::string(cli::kMaxSessionBytes + 1, '#'));
  EXPECT_FALSE(cli::ReadSessionFile(big, text, error));
  EXPECT_NE(error.find("larger than 4 MiB"), std::string::npos) << error;
  const std::string good = Write("good.txt", "--pid 1 --text --bytes 2\n");
  ASSERT_TRUE(cli::ReadSessionFile(good, text, error)) << error;
  EXPECT_EQ(text, "--pid 1 --text --bytes 2\n");
}

// A session file's name is UTF-8 on every platform, whatever characters it holds (on Windows
// beyond those of the 8-bit code page).
TEST_F(TempFolder, NamesBeyondAsciiAreRead) {
  const fs::path path = folder / fs::path(u8"Sitzung-Gr\u00fc\u00dfe-\u03b4-\u4f1a\u8bdd.session");
  std::ofstream(path, std::ios::binary) << "--pid 1 --text --bytes 2\n";
  // The name is passed as its UTF-8 bytes. path.string() would convert it to the 8-bit code page
  // on Windows, which cannot hold all these characters.
  const std::u8string name = path.u8string();
  std::string text, error;
  ASSERT_TRUE(cli::ReadSessionFile(std::string(name.begin(), name.end()), text, error)) << error;
  EXPECT_EQ(text, "--pid 1 --text --bytes 2\n");
}

TEST_F(TempFolder, SnapTakesDocumentNOfASession) {
  const std::string path = Write("s.txt",
                                 "# session\n--pid 11 --text --bytes 4 --auto\n--pid 12 --bogus\n"
                                 "--pid 13 --1d int --count 3 --zoom 4\n");
  const auto take = [&](int n, const std::string& extra, std::string& error) {
    cli::SnapParse parsed =
        cli::ParseSnapArguments({"--session", path, "--document", std::to_string(n), "--dib", extra});
    // Parsing succeeds even with --dib for a text document, since the kind is known only once the
    // file has been read. The refusal comes from TakeSessionDocument().
    EXPECT_TRUE(parsed.ok) << parsed.error;
    cli::SnapOptions options = parsed.options;
    const bool ok = cli::TakeSessionDocument(options, error);
    return std::make_pair(ok, options);
  };
  std::string error;
  auto [ok, options] = take(1, "x.dib", error);
  EXPECT_FALSE(ok);  // a TEXT document gives no clipboard block
  EXPECT_NE(error.find("line 2: --dib writes 2D images only"), std::string::npos) << error;

  cli::SnapParse parsed = cli::ParseSnapArguments({"--session", path, "--document", "1", "--hex"});
  ASSERT_TRUE(parsed.ok);
  // Fills in the document of the file and keeps the outputs of the command line: the process id
  // comes from the one, --hex from the other.
  ASSERT_TRUE(cli::TakeSessionDocument(parsed.options, error)) << error;
  EXPECT_EQ(parsed.options.processId, 11u);
  EXPECT_TRUE(parsed.options.hex);

  parsed = cli::ParseSnapArguments({"--session", path, "--document", "2"});
  EXPECT_FALSE(cli::TakeSessionDocument(parsed.options, error));
  EXPECT_NE(error.find("line 3: unknown option \"--bogus\""), std::string::npos) << error;

  // The count of 3 includes the malformed document.
  parsed = cli::ParseSnapArguments({"--session", path, "--document", "4"});
  EXPECT_FALSE(cli::TakeSessionDocument(parsed.options, error));
  EXPECT_NE(error.find("holds 3 documents; there is no document 4"), std::string::npos) << error;

  parsed = cli::ParseSnapArguments({"--session", (folder / "none.txt").string(), "--document", "1"});
  EXPECT_FALSE(cli::TakeSessionDocument(parsed.options, error));
  EXPECT_NE(error.find("no such file"), std::string::npos) << error;
}

// The ranges from the data survive a session line, and a format without a use for one writes none.
TEST(SessionFile, RangesFromTheDataComeBack) {
  const auto file = std::make_shared<FileSetting>();
  file->path = u"/data/depth.raw";
  struct Case {
    int32_t format, mode;
    double low, high;
    const char* written;  // the line's range options
  } cases[] = {
      {3, 1, 0, 100, " --auto-range"},
      {7, 2, 1, 99, " --auto-range=1,99"},
      {4, 2, 0.5, 99.75, " --auto-range=0.5,99.75"},
      {2, 1, 0, 100, ""},  // B8G8R8A8: nothing to write
      {5, 2, 1, 99, ""},   // "1"
  };
  for (const Case& c : cases) {
    auto data = std::make_shared<DataSetting2D>();
    data->colorFormat = c.format;
    data->width = u"64";
    data->height = u"32";
    data->rangeMode = c.mode;
    data->lowPercent = c.low;
    data->highPercent = c.high;
    const std::string line = cli::SessionLine(cli::OptionsFromSettings(*file, *data));
    SCOPED_TRACE(line);
    // Comparing from the height on shows that nothing else stands between it and the range, and
    // for the last two formats that nothing follows at all.
    EXPECT_TRUE(line.ends_with(std::string("--height 32") + c.written));
    const auto back = cli::ParseSessionText(line);
    ASSERT_EQ(back.size(), 1u);
    ASSERT_TRUE(back[0].ok) << back[0].error;
    const auto image = std::dynamic_pointer_cast<DataSetting2D>(cli::MakeDataSetting(back[0].document));
    ASSERT_TRUE(image);
    // Nothing was written for these formats, so the mode set above cannot come back and is not
    // compared.
    if (*c.written == '\0') continue;
    EXPECT_EQ(image->rangeMode, c.mode);
    // Mode 1 writes no percentiles, so there are none to compare. 0.5 and 99.75 are exact in
    // binary and need no tolerance.
    if (c.mode == 2) {
      EXPECT_EQ(image->lowPercent, c.low);
      EXPECT_EQ(image->highPercent, c.high);
    }
    EXPECT_EQ(cli::SessionLine(back[0].document), line);
  }
  auto graph = std::make_shared<DataSetting1D>();
  graph->elementType = 9;
  graph->count = u"100";
  // 1 is written as "finite". The record starts with the automatic view on, and that has to come
  // back as well.
  graph->viewAutoMode = 1;
  const std::string line = cli::SessionLine(cli::OptionsFromSettings(*file, *graph));
  EXPECT_TRUE(line.ends_with("--count 100 --view-auto finite")) << line;
  const auto back = cli::ParseSessionText(line);
  ASSERT_TRUE(back.at(0).ok) << back[0].error;
  const auto values = std::dynamic_pointer_cast<DataSetting1D>(cli::MakeDataSetting(back[0].document));
  ASSERT_TRUE(values);
  EXPECT_EQ(values->viewAutoMode, 1);
  EXPECT_TRUE(values->viewAuto);
}
