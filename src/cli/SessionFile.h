#pragma once
// Session files: plain UTF-8 text, one document a line in the order of the documents, each line
// the command-line options that recreate the document (quoted as a shell quotes them). Blank
// lines and lines starting with # are left out; a person can edit the file, and both quorvel
// (--session, File > Open Session...) and quorvel-snap (--session FILE --document N) read it.

#include <string>
#include <string_view>
#include <vector>

#include "cli/DocumentOptions.h"

namespace cli {

// One document line of a session file, good or not.
struct SessionEntry {
  int line = 0;     // line number in the file, from 1
  bool ok = false;  // parsed; otherwise error says why, in plain words, with the line number
  DocumentOptions document;
  std::string error;
};

// Every document line of the text, in order. A malformed line is one entry with its reason and
// takes nothing from the others.
std::vector<SessionEntry> ParseSessionText(std::string_view text);

// The line of one document, and the whole file for the documents in order.
std::string SessionLine(const DocumentOptions& document);
std::string SessionText(const std::vector<DocumentOptions>& documents);

// Reads a session file whole. False with a one-line reason naming the file when it is missing,
// a folder, not a regular file, larger than kMaxSessionBytes or unreadable.
inline constexpr std::size_t kMaxSessionBytes = 4u << 20;
bool ReadSessionFile(const std::string& path, std::string& text, std::string& error);

struct SnapOptions;
// quorvel-snap --session FILE --document N: fills options with document N of the file and checks
// it against the outputs. False with a one-line reason (file, line number, what is wrong).
bool TakeSessionDocument(SnapOptions& options, std::string& error);

}  // namespace cli
