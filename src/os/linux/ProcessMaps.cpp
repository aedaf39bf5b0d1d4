// Linux: the mappings come from /proc/ID/maps, read in one go.
#include "os/ProcessMaps.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string_view>

namespace os {

namespace {

// The whole text of a /proc file (which reports no size), or nothing when it cannot be read.
std::optional<std::string> ReadProcText(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char chunk[16384];
  // A read cut short by a signal is repeated, any other failure drops the text gathered so far,
  // and a read of zero bytes is the end.
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    text.append(chunk, static_cast<std::size_t>(n));
    if (text.size() > (std::size_t{64} << 20)) break;  // no real map list is this long
  }
  close(fd);
  return text;
}

// Takes the hex digits at the front of s and leaves s at the first other character, which lets
// ParseLine chain it with Skip: "7f00-8000" gives 0x7f00 and leaves "-8000". False when there is
// no digit or the value overflows.
bool Hex(std::string_view& s, uint64_t& value) {
  std::size_t i = 0;
  value = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    uint64_t d = 0;
    if (c >= '0' && c <= '9')
      d = static_cast<uint64_t>(c - '0');
    else if (c >= 'a' && c <= 'f')
      d = static_cast<uint64_t>(c - 'a') + 10;
    else if (c >= 'A' && c <= 'F')
      d = static_cast<uint64_t>(c - 'A') + 10;
    else
      break;
    // With any of the top four bits set, the next shift would lose them, so a 17th significant
    // digit fails; leading zeros do not count.
    if (value >> 60) return false;
    value = (value << 4) | d;
  }
  s.remove_prefix(i);
  return i > 0;
}

bool Decimal(std::string_view& s, uint64_t& value) {
  std::size_t i = 0;
  value = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    // The limit leaves room for any next digit: 1844674407370955160 may still take a 9. The price
    // is that the six highest 64-bit values are refused too.
    if (value > (UINT64_MAX - 9) / 10) return false;
    value = value * 10 + static_cast<uint64_t>(s[i] - '0');
  }
  s.remove_prefix(i);
  return i > 0;
}

bool Skip(std::string_view& s, char c) {
  if (s.empty() || s.front() != c) return false;
  s.remove_prefix(1);
  return true;
}

void SkipBlanks(std::string_view& s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
}

// "start-end perms offset major:minor inode   path"; false for lines of another shape.
bool ParseLine(std::string_view line, MappedFile& m) {
  uint64_t major = 0, minor = 0;
  if (!Hex(line, m.start) || !Skip(line, '-') || !Hex(line, m.end) || !Skip(line, ' ')) return false;
  const auto blank = line.find(' ');
  if (blank == std::string_view::npos) return false;
  // Here the line begins at the permissions, as in "r-xp", so the execute flag is the third
  // character and blank is the length of the field.
  m.executable = blank >= 3 && line[2] == 'x';
  line.remove_prefix(blank + 1);  // permissions
  if (!Hex(line, m.offset) || !Skip(line, ' ') || !Hex(line, major) || !Skip(line, ':') ||
      !Hex(line, minor) || !Skip(line, ' ') || !Decimal(line, m.inode))
    return false;
  SkipBlanks(line);
  // Anonymous memory has nothing left here and "[heap]" begins with a bracket, so only an absolute
  // path with an inode passes.
  if (line.empty() || line.front() != '/' || m.inode == 0) return false;  // not a file
  constexpr std::string_view kDeleted = " (deleted)";
  if (line.size() > kDeleted.size() && line.substr(line.size() - kDeleted.size()) == kDeleted)
    line.remove_suffix(kDeleted.size());
  // The two hex numbers are packed into a dev_t, the form in which stat gives a device.
  m.device = makedev(static_cast<unsigned>(major), static_cast<unsigned>(minor));
  m.path.assign(line);
  return true;
}

}  // namespace

std::optional<std::string> ReadMapsText(uint32_t id) {
  if (id == 0 || id > static_cast<uint32_t>(INT_MAX)) return std::nullopt;
  return ReadProcText("/proc/" + std::to_string(id) + "/maps");
}

std::vector<MappedFile> ParseMappedFiles(std::string_view rest) {
  std::vector<MappedFile> files;
  while (!rest.empty()) {
    const auto newline = rest.find('\n');
    const std::string_view line = rest.substr(0, newline);
    // A last line without a newline was taken whole by substr; clearing the rest then ends the
    // loop.
    rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
    MappedFile m;
    if (ParseLine(line, m)) files.push_back(std::move(m));
  }
  return files;
}

// Nothing means that the map could not be read; an empty list means that it was read and held no
// mapped file.
std::optional<std::vector<MappedFile>> ReadMappedFiles(uint32_t id) {
  const auto text = ReadMapsText(id);
  if (!text) return std::nullopt;
  return ParseMappedFiles(*text);
}

// The entries of map_files are named by address range ("start-end"). They are joined in directory
// order, each followed by a space, without following the links.
std::optional<std::string> MappedFileRanges(uint32_t id) {
  if (id == 0 || id > static_cast<uint32_t>(INT_MAX)) return std::nullopt;
  DIR* dir = opendir(("/proc/" + std::to_string(id) + "/map_files").c_str());
  if (!dir) return std::nullopt;
  std::string names;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    names += entry->d_name;
    names += ' ';
  }
  closedir(dir);
  return names;
}

std::optional<uint64_t> ExecutableInode(uint32_t id) {
  if (id == 0 || id > static_cast<uint32_t>(INT_MAX)) return std::nullopt;
  struct stat st {};
  // stat follows the exe link, so the inode is the executable's own and not that of the /proc
  // entry.
  if (stat(("/proc/" + std::to_string(id) + "/exe").c_str(), &st) != 0) return std::nullopt;
  return static_cast<uint64_t>(st.st_ino);
}

// The path must begin with a slash, as none is put in: id 42 and "/lib/x.so" give
// "/proc/42/root/lib/x.so".
std::string PathInProcessRoot(uint32_t id, const std::string& path) {
  return "/proc/" + std::to_string(id) + "/root" + path;
}

}  // namespace os
