/*
 * Turns session text into document options and options back into text. On reading, the file is
 * loaded whole into memory under a size limit, cut into lines, and each line is split into
 * arguments and parsed by itself, so one bad line spoils only its own entry. TakeSessionDocument
 * runs that whole path for a single document and then checks the result against the snapshot
 * options. Failures are passed up as one-line messages, each level adding the file name or line
 * number it knows.
 */
#include "cli/SessionFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "cli/ArgumentQuoting.h"
#include "cli/CommandLine.h"
#include "model/Utf.h"

namespace cli {
namespace {

// Decodes and encodes again: bytes that the conversion has to alter do not come back equal, so
// malformed text fails the comparison.
bool IsUtf8(std::string_view text) {
  return model::Utf16ToUtf8(model::Utf8ToUtf16(text)) == text;
}

// The system's message follows a colon in the middle of a sentence, so an ASCII capital at its
// start is lowered: "Permission denied" becomes "permission denied".
std::string Reason(const std::error_code& code) {
  std::string text = code.message();
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

}  // namespace

std::vector<SessionEntry> ParseSessionText(std::string_view text) {
  std::vector<SessionEntry> entries;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a byte-order mark some editors add
  int number = 0;
  while (!text.empty()) {
    // Blank and comment lines are counted too, so the number matches what an editor shows.
    ++number;
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a newline takes the rest of the text and ends the loop; a newline at the
    // very end starts no further line.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    // Comments are dropped before the checks below, so their bytes need not be UTF-8.
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == '#') continue;

    SessionEntry entry;
    entry.line = number;
    const std::string where = "line " + std::to_string(number) + ": ";
    // The first check that fails gives the reason. The split result declared in one condition
    // stays in scope for the branches after it.
    if (line.find('\0') != std::string_view::npos) {
      entry.error = where + "holds a zero byte; a session file is text";
    } else if (!IsUtf8(line)) {
      entry.error = where + "is not UTF-8 text";
    } else if (SplitResult split = SplitArguments(line); !split.ok) {
      entry.error = where + split.error;
    } else if (split.arguments.empty()) {
      continue;  // only a comment after blanks
    } else if (DocumentParse parsed = ParseSessionArguments(split.arguments); !parsed.ok) {
      entry.error = where + parsed.error;
    } else {
      entry.ok = true;
      entry.document = std::move(parsed.options);
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::string SessionLine(const DocumentOptions& document) {
  return JoinArguments(DocumentArguments(document));
}

std::string SessionText(const std::vector<DocumentOptions>& documents) {
  // The leading # makes ParseSessionText skip this line, so an empty list of documents reads back
  // as no entries.
  std::string text = "# Quorvel session: one document a line, in the options of quorvel and quorvel-snap\n";
  for (const DocumentOptions& document : documents) text += SessionLine(document) + '\n';
  return text;
}

bool ReadSessionFile(const std::string& path, std::string& text, std::string& error) {
  namespace fs = std::filesystem;
  const std::string name = "session file \"" + path + "\"";
  const fs::path location(std::u8string(path.begin(), path.end()));  // UTF-8 on every platform
  std::error_code code;
  const fs::file_status status = fs::status(location, code);
  // Tested before code, because a missing file may set the error code as well and would then get
  // the general message.
  if (status.type() == fs::file_type::not_found) {
    error = "cannot open " + name + ": no such file";
    return false;
  }
  if (code) {
    error = "cannot open " + name + ": " + Reason(code);
    return false;
  }
  if (status.type() == fs::file_type::directory) {
    error = name + " is a folder, not a file";
    return false;
  }
  // Opening a named pipe could wait for a writer, and a device may never end. A symlink to a
  // regular file passes, since status follows links.
  if (status.type() != fs::file_type::regular) {
    error = name + " is not a regular file";
    return false;
  }
  const std::uintmax_t size = fs::file_size(location, code);
  // A size that cannot be found out is no failure here; the loop below keeps the limit in any
  // case.
  if (!code && size > kMaxSessionBytes) {
    error = name + " is larger than " + std::to_string(kMaxSessionBytes >> 20) + " MiB: not a session file";
    return false;
  }

  // fopen need not set errno when it fails, so an old value must not be left to be reported.
  errno = 0;
#ifdef _WIN32
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(::_wfopen(location.c_str(), L"rb"),
                                                             &std::fclose);
#else
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(location.c_str(), "rb"),
                                                             &std::fclose);
#endif
  if (!file) {
    error = "cannot open " + name + ": " + Reason(std::error_code(errno, std::generic_category()));
    return false;
  }
  text.clear();
  char buffer[65536];
  for (;;) {
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
    text.append(buffer, got);
    // The file can grow after its size was taken. The text exceeds the limit by at most one buffer
    // before this stops it; exactly 4 MiB is still accepted.
    if (text.size() > kMaxSessionBytes) {
      error = name + " is larger than " + std::to_string(kMaxSessionBytes >> 20) + " MiB: not a session file";
      return false;
    }
    // A short read means the end or an error; ferror below tells which.
    if (got < sizeof buffer) break;
  }
  if (std::ferror(file.get())) {
    error = "cannot read " + name + ": " + Reason(std::error_code(errno, std::generic_category()));
    return false;
  }
  return true;
}

bool TakeSessionDocument(SnapOptions& options, std::string& error) {
  std::string text;
  if (!ReadSessionFile(options.sessionPath, text, error)) return false;
  const std::vector<SessionEntry> entries = ParseSessionText(text);
  const std::string name = "session file \"" + options.sessionPath + "\"";
  const auto n = static_cast<std::size_t>(options.sessionDocument);
  // Documents count from 1, so 3 of 3 is entries[2]. Zero is refused here, and a negative number
  // would have become a huge one in the cast.
  if (n < 1 || n > entries.size()) {
    error = name + " holds " + std::to_string(entries.size()) +
            (entries.size() == 1 ? " document" : " documents") + "; there is no document " +
            std::to_string(options.sessionDocument);
    return false;
  }
  const SessionEntry& entry = entries[n - 1];
  if (!entry.ok) {
    error = name + ", " + entry.error;
    return false;
  }
  // Replaces only the document part of options; the session path and the outputs stay. It must
  // come before the check, which looks at both together, so a failed check leaves the document
  // filled in.
  static_cast<DocumentOptions&>(options) = entry.document;
  error = CheckSnapDocument(options);
  // The line number is added here because CheckSnapDocument does not know it; entry.error above
  // already carries its own.
  if (!error.empty()) error = name + ", line " + std::to_string(entry.line) + ": " + error;
  return error.empty();
}

}  // namespace cli
