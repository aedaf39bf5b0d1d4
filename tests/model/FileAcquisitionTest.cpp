// Reads from real temporary files.
#include <gtest/gtest.h>
#include <unistd.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numeric>
#include <vector>

#include "TempDir.h"
#include "model/Acquisition.h"
#include "model/Utf.h"
#include "os/File.h"

using namespace model;

namespace {

class FileAcquisition : public testing::Test {
 protected:
  std::filesystem::path Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    return dir_.Write(name, bytes);
  }

  static FileSetting At(const std::filesystem::path& path, std::u16string base, std::u16string offset = u"",
                        int32_t multiplier = 1) {
    FileSetting f;
    f.path = path.u16string();
    f.addressBase = base;
    f.addressOffset = offset;
    f.offsetMultiplier = multiplier;
    return f;
  }

  support::TempDir dir_{"file"};
};

std::vector<uint8_t> Counting(std::size_t n) {
  std::vector<uint8_t> v(n);
  std::iota(v.begin(), v.end(), uint8_t{10});
  return v;
}

TEST_F(FileAcquisition, ReadsAtThePosition) {
  const auto path = Write("ten.bin", Counting(10));
  std::vector<uint8_t> buffer;
  // base 2 + 3 * 2 = position 8... of a 10-byte file
  const ReadOutcome r = ReadSourceBytes(buffer, At(path, u"2", u"3", 2), 2);
  EXPECT_TRUE(r.wentAhead);
  EXPECT_EQ(r.status, ReadStatus::Ok);
  EXPECT_EQ(r.address, 8u);
  EXPECT_EQ(buffer, (std::vector<uint8_t>{18, 19}));
}

TEST_F(FileAcquisition, AShortFileFillsOnlyWhatExists) {
  const auto path = Write("ten.bin", Counting(10));
  const struct {
    std::u16string base;
    std::vector<uint8_t> expected;
  } rows[] = {
      {u"8", {18, 19, 0xEE, 0xEE}},                     // 10 bytes read at 8 with size 4
      {u"a", {0xEE, 0xEE, 0xEE, 0xEE}},                 // at the end
      {u"100", {0xEE, 0xEE, 0xEE, 0xEE}},               // past the end
      {u"8000000000000000", {0xEE, 0xEE, 0xEE, 0xEE}},  // beyond any file position
      {u"-1", {0xEE, 0xEE, 0xEE, 0xEE}},
  };
  for (const auto& row : rows) {
    std::vector<uint8_t> buffer(4, 0xEE);
    const ReadOutcome r = ReadSourceBytes(buffer, At(path, row.base), 4);
    EXPECT_TRUE(r.wentAhead);
    EXPECT_EQ(r.status, ReadStatus::ShortRead);
    EXPECT_EQ(r.bytesCopied, std::size_t(std::count_if(row.expected.begin(), row.expected.end(),
                                                       [](uint8_t b) { return b != 0xEE; })));
    EXPECT_EQ(buffer, row.expected);
    EXPECT_TRUE(
        ReadFileBytes(At(path, row.base), r.address, buffer, 4).wentAhead);  // the file could be opened
  }
  // Past the end the buffer grows only as far as the file can fill it, however large the count.
  std::vector<uint8_t> grown{1};
  EXPECT_EQ(ReadSourceBytes(grown, At(path, u"9"), 3).status, ReadStatus::ShortRead);
  EXPECT_EQ(grown, (std::vector<uint8_t>{19}));
  std::vector<uint8_t> typo;
  const ReadOutcome huge = ReadSourceBytes(typo, At(path, u"4"), std::numeric_limits<int32_t>::max());
  EXPECT_TRUE(huge.wentAhead);
  EXPECT_EQ(huge.status, ReadStatus::ShortRead);
  EXPECT_EQ(typo, (std::vector<uint8_t>{14, 15, 16, 17, 18, 19}));
}

TEST_F(FileAcquisition, FilesThatCannotBeReadKeepTheBytes) {
#ifdef _WIN32
  // A pipe with no one writing, and a device: neither is a file on disk.
  const std::filesystem::path fifo = L"\\\\.\\pipe\\quorvel-file-" + std::to_wstring(GetCurrentProcessId());
  const HANDLE server =
      CreateNamedPipeW(fifo.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1, 0, 0, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  struct Closer {
    HANDLE h;
    ~Closer() { CloseHandle(h); }
  } closer{server};
  const std::filesystem::path device = L"NUL";
#else
  const auto fifo = dir_ / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
#endif
  const auto sub = dir_ / "sub";
  std::filesystem::create_directories(sub);
  const struct {
    std::filesystem::path path;
    ReadStatus status;
  } rows[] = {
      {dir_ / "missing.bin", ReadStatus::FileMissing},
      {dir_ / "missing" / "deeper.bin", ReadStatus::FileMissing},
      {"", ReadStatus::FileMissing},
      {sub, ReadStatus::FileUnreadable},
      {fifo, ReadStatus::FileUnreadable},  // must not wait for a writer
#ifdef _WIN32
      {device, ReadStatus::FileUnreadable},
#endif
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path.string());
    std::vector<uint8_t> buffer{4, 5};
    const ReadOutcome r = ReadSourceBytes(buffer, At(row.path, u"0"), 3);
    EXPECT_TRUE(r.wentAhead);
    EXPECT_EQ(r.status, row.status);
    EXPECT_EQ(buffer, (std::vector<uint8_t>{4, 5, 0}));
    EXPECT_FALSE(ReadFileBytes(At(row.path, u"0"), 0, buffer, 3).wentAhead);
  }
}

TEST_F(FileAcquisition, PositionsBeyond4GiBAndNamesBeyondAscii) {
  const auto path = dir_ / u"gro\u00dfe-d\u00e4tei.bin";
  {
#ifdef _WIN32
    // A sparse file of 4 GiB and a bit.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD unused = 0;
    DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &unused, nullptr);
    OVERLAPPED at{};
    at.Offset = 0x10;
    at.OffsetHigh = 1;
    const uint8_t marker[4] = {0xDE, 0xAD, 0xBE, 0xEF};
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, marker, 4, &written, &at));
    CloseHandle(file);
#else
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const uint8_t marker[4] = {0xDE, 0xAD, 0xBE, 0xEF};
    ASSERT_EQ(pwrite(fd, marker, 4, 0x100000010LL), 4);  // a sparse file of 4 GiB and a bit
    close(fd);
#endif
  }
  std::vector<uint8_t> buffer;
  const ReadOutcome r = ReadSourceBytes(buffer, At(path, u"100000000", u"16"), 4);
  EXPECT_EQ(r.status, ReadStatus::Ok);
  EXPECT_EQ(buffer, (std::vector<uint8_t>{0xDE, 0xAD, 0xBE, 0xEF}));
  ReadSourceBytes(buffer, At(path, u"80000000"), 4);  // position 2^31 holds zeros
  EXPECT_EQ(buffer, (std::vector<uint8_t>{0, 0, 0, 0}));
}

// A file whose full name is longer than Windows' classic limit of 260 characters is read by that
// name as any other (made here through the \\?\ form on Windows, which has no such limit).
TEST_F(FileAcquisition, NamesBeyond260CharactersAreRead) {
  std::filesystem::path path = dir_.Path();
  for (int i = 0; i < 5; ++i) path /= std::string(60, static_cast<char>('a' + i));
  path /= u"l\u00e4nger.bin";
  ASSERT_GT(path.native().size(), 300u);
  const uint8_t bytes[4] = {1, 2, 3, 4};
#ifdef _WIN32
  std::wstring made = L"\\\\?\\" + dir_.Path().native();
  for (int i = 0; i < 5; ++i) {
    made += L"\\" + std::wstring(60, static_cast<wchar_t>(L'a' + i));
    ASSERT_TRUE(CreateDirectoryW(made.c_str(), nullptr)) << GetLastError();
  }
  const HANDLE file = CreateFileW((made + L"\\l\u00e4nger.bin").c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file, bytes, 4, &written, nullptr));
  CloseHandle(file);
#else
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes), 4);
#endif
  std::vector<uint8_t> buffer;
  const ReadOutcome r = ReadSourceBytes(buffer, At(path, u"1"), 3);
  EXPECT_EQ(r.status, ReadStatus::Ok);
  EXPECT_EQ(buffer, (std::vector<uint8_t>{2, 3, 4}));
#ifdef _WIN32
  // Removed through the same form: the folder's own removal cannot reach that deep.
  DeleteFileW((made + L"\\l\u00e4nger.bin").c_str());
  for (int i = 0; i < 5; ++i) {
    RemoveDirectoryW(made.c_str());
    made.resize(made.size() - 61);
  }
#endif
}

// A large read is split into parts read side by side when the file holds all of it (here up to
// its last byte), and read whole when it runs past the end: every byte arrives either way, and
// nothing is written past the end's bytes.
TEST_F(FileAcquisition, LargeReadsArriveWholeInPartsOrNot) {
  std::vector<uint8_t> bytes(std::size_t{24} << 20);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
  const auto path = Write("large.bin", bytes);
  const std::size_t from = 4096 + 3, rest = bytes.size() - from;  // part boundaries off the file's pages
  for (const std::size_t size : {rest, rest + 1, rest + 4096}) {
    SCOPED_TRACE(size);
    std::vector<uint8_t> buffer(size, 0xEE);
    const os::FileReadResult r = os::ReadFileAt(path.string().c_str(), from, buffer.data(), size);
    EXPECT_EQ(r.error, size == rest ? os::Error::None : os::Error::EndOfData);
    ASSERT_EQ(r.bytesRead, rest);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(rest),
                           bytes.begin() + static_cast<std::ptrdiff_t>(from)));
    EXPECT_TRUE(std::all_of(buffer.begin() + static_cast<std::ptrdiff_t>(rest), buffer.end(),
                            [](uint8_t b) { return b == 0xEE; }));
  }
}

// The path handed to the system is the same UTF-8 whether it is held in place (up to 1364
// units) or longer on the heap, also where the cut falls inside a surrogate pair.
TEST(SystemPathText, TheSameBytesAsTheConversionAtEveryLength) {
  for (const std::u16string piece : {u"a", u"\u20AC", u"\U0001F600"}) {
    for (const std::size_t units : {0, 1, 1363, 1364, 1365, 5000}) {
      std::u16string text;
      while (text.size() < units) text += piece;
      text.resize(units);
      EXPECT_EQ(std::string(SystemPath(text).Get()), Utf16ToUtf8(text)) << units << " units";
    }
  }
}

TEST_F(FileAcquisition, TheReadNeverWritesTheFile) {
  const auto path = Write("kept.bin", Counting(64));
  const auto before = std::filesystem::last_write_time(path);
  std::vector<uint8_t> buffer;
  ReadSourceBytes(buffer, At(path, u"0"), 64);
  EXPECT_EQ(buffer, Counting(64));
  EXPECT_EQ(std::filesystem::file_size(path), 64u);
  EXPECT_EQ(std::filesystem::last_write_time(path), before);
}

}  // namespace
