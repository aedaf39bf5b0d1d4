/*
 * Runs cli::WriteOutputFile and cli::OutputSet against real file system objects: plain files,
 * symlinks, FIFOs, devices, sockets and open descriptors. The fixture gives each test a fresh
 * folder, and the test then looks at content, type or mode after the write. Counting the folder's
 * entries shows whether a write left a second file beside its target. Refusals are checked by the
 * false result and a part of the error text. Some cases depend on the user: device nodes need
 * root, while the read-only folder stops a write only for other users.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include "cli/OutputFile.h"

namespace fs = std::filesystem;

namespace {

// Owns one temporary folder per test. Tests put their files in it and need no cleanup of their
// own, unless they lock a subfolder.
class OutputFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep apart tests that run at the same time in several
    // processes.
    folder = fs::temp_directory_path() / ("quorvel-output-test-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids are reused, so a crashed earlier run may have left a folder of this very name.
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override {
    // Entries can't be deleted from a folder without write permission, so the owner's rights come
    // back first. This reaches the top folder alone, not its subfolders.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(folder);
  }
  // Reads up to end of file. On a FIFO it therefore waits for a writer to open it and then to
  // close it. A file that can't be opened gives an empty string.
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The names in the folder, so that a test sees any temporary file left behind.
  std::size_t Entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
  }
  fs::path folder;
};

}  // namespace

TEST_F(OutputFile, NewAndReplacedFilesAreWrittenWhole) {
  const fs::path path = folder / "out.txt";
  std::string error;
  ASSERT_TRUE(cli::WriteOutputFile(path.string(), "first", error)) << error;
  EXPECT_EQ(Read(path), "first");
  // Mode 0640 is neither the usual 0600 of a private temporary file nor the 0644 that umask 022
  // gives, so finding it again below shows that the replaced file's mode was carried over.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // The length 8 counts six letters, the zero and the x. Without it the string would end at the
  // zero, and the test would not show that binary content passes.
  ASSERT_TRUE(cli::WriteOutputFile(path.string(), std::string("second\0x", 8), error)) << error;
  EXPECT_EQ(Read(path), std::string("second\0x", 8));
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(OutputFile, ASymlinkIsFollowedAndStaysALink) {
  const fs::path target = folder / "target.txt";
  std::ofstream(target) << "old";
  // This link's target is relative and must be resolved from the link's folder, not from the
  // working directory. The next link is absolute and points to a file that does not exist yet.
  fs::create_symlink("target.txt", folder / "link.txt");
  fs::create_symlink(folder / "missing.txt", folder / "dangling.txt");
  std::string error;
  ASSERT_TRUE(cli::WriteOutputFile((folder / "link.txt").string(), "new", error)) << error;
  // symlink_status looks at the link itself; status would follow it and report the target.
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "link.txt")));
  EXPECT_EQ(Read(target), "new");
  ASSERT_TRUE(cli::WriteOutputFile((folder / "dangling.txt").string(), "made", error)) << error;
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "dangling.txt")));
  EXPECT_EQ(Read(folder / "missing.txt"), "made");
}

TEST_F(OutputFile, AFifoIsWrittenDirectly) {
  const fs::path fifo = folder / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string got;
  // The reader needs its own thread: opening a FIFO for writing normally waits for a reader, and
  // the reader's open waits for a writer.
  std::thread reader([&] { got = Read(fifo); });
  std::string error;
  // EXPECT, not ASSERT: leaving the test here would destroy a thread that is still joinable, which
  // ends the process.
  EXPECT_TRUE(cli::WriteOutputFile(fifo.string(), "through the pipe", error)) << error;
  // Joining first makes it valid to look at got, which the other thread writes.
  reader.join();
  EXPECT_EQ(got, "through the pipe");
  EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
}

// The desktop's saves must not freeze on a FIFO that nobody reads: they fail at once then, and
// write as usual when a reader has it open.
TEST_F(OutputFile, AFifoWithoutAReaderIsRefusedWhenWaitingIsNotWanted) {
  const fs::path fifo = folder / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string error;
  EXPECT_FALSE(cli::WriteOutputFile(fifo.string(), "nobody reads", error, cli::FifoReader::MustBeThere));
  EXPECT_NE(error.find("no program is reading from the FIFO"), std::string::npos) << error;

  // With O_NONBLOCK the read end opens at once although no writer is there. A plain open would
  // wait forever, as this same thread does the writing later.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_TRUE(cli::WriteOutputFile(fifo.string(), "a reader is there", error, cli::FifoReader::MustBeThere))
      << error;
  char got[64] = {};
  // The 17 bytes wait in the pipe's buffer after the writer is done, because the read end stays
  // open. The zeroed 64-byte array leaves the text terminated.
  EXPECT_EQ(::read(reader, got, sizeof got), 17);
  EXPECT_EQ(std::string(got), "a reader is there");
  ::close(reader);
  EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
}

TEST_F(OutputFile, RefusalsLeaveNothingBehind) {
  std::string error;
  EXPECT_FALSE(cli::WriteOutputFile(folder.string(), "x", error));
  EXPECT_NE(error.find("it is a folder"), std::string::npos) << error;
  EXPECT_FALSE(cli::WriteOutputFile((folder / "no such folder" / "x.png").string(), "x", error));
  EXPECT_NE(error.find("no such file or directory"), std::string::npos) << error;
  // The missing parent folder was not created on the way either.
  EXPECT_EQ(Entries(), 0u);

  if (::geteuid() != 0) {  // root writes into a read-only folder all the same
    const fs::path locked = folder / "locked";
    fs::create_directory(locked);
    std::ofstream(locked / "kept.txt") << "kept";
    // Read and execute rights still let files be listed and opened, but no name can be added or
    // replaced in the folder.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(cli::WriteOutputFile((locked / "kept.txt").string(), "lost", error));
    EXPECT_NE(error.find("permission denied"), std::string::npos) << error;
    // TearDown restores the rights of the top folder only, so this one must be unlocked here or
    // its file could not be deleted.
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_EQ(Read(locked / "kept.txt"), "kept");
    EXPECT_EQ(std::distance(fs::directory_iterator(locked), fs::directory_iterator()), 1);
  }
}

// A device node of this test's own (the numbers of /dev/null; never /dev/null itself) is written
// in place and stays a device.
TEST_F(OutputFile, ACharacterDeviceIsWrittenInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
  const fs::path null = folder / "nulldev";
  ASSERT_EQ(::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  std::string error;
  EXPECT_TRUE(cli::WriteOutputFile(null.string(), "gone", error)) << error;
  EXPECT_EQ(fs::symlink_status(null).type(), fs::file_type::character);
  EXPECT_EQ(Entries(), 1u);
}

// /dev/stdout, /dev/fd/N and /proc/self/fd/N are written where the descriptor points (a pipe
// here), not replaced by a file at the end of the links.
TEST_F(OutputFile, OwnDescriptorsAreWrittenWhereTheyPoint) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  std::string error;
  // Both calls name the same descriptor, so the first must leave it open for the second. The pipe
  // then holds 11 + 1 = 12 bytes, which one read returns together.
  EXPECT_TRUE(cli::WriteOutputFile("/proc/self/fd/" + std::to_string(ends[1]), "to the pipe", error))
      << error;
  EXPECT_TRUE(cli::WriteOutputFile("/dev/fd/" + std::to_string(ends[1]), "!", error)) << error;
  ::close(ends[1]);
  char got[64] = {};
  EXPECT_EQ(::read(ends[0], got, sizeof got), 12);
  EXPECT_STREQ(got, "to the pipe!");
  // ends[0] is the read end: it is open, but not for writing.
  EXPECT_FALSE(cli::WriteOutputFile("/dev/fd/" + std::to_string(ends[0]), "x", error));
  EXPECT_NE(error.find("not open for writing"), std::string::npos) << error;
  ::close(ends[0]);
}

TEST_F(OutputFile, SocketsAndBlockDevicesAreRefused) {
  const fs::path socketPath = folder / "sock";
  const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
  // Binding is enough to create the socket's node in the folder; nothing has to listen on it.
  ASSERT_EQ(::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  std::vector<std::pair<fs::path, std::string>> cases = {{socketPath, "it is a socket"}};
  // Without root the block device can't be made, and the socket is the one case left.
  if (::geteuid() == 0) {
    ASSERT_EQ(::mknod((folder / "block").c_str(), S_IFBLK | 0600, makedev(7, 0)), 0);
    cases.emplace_back(folder / "block", "it is a block device");
  }
  for (const auto& [path, why] : cases) {
    std::string error;
    EXPECT_FALSE(cli::WriteOutputFile(path.string(), "x", error));
    EXPECT_NE(error.find(why), std::string::npos) << error;
  }
  EXPECT_EQ(fs::symlink_status(socketPath).type(), fs::file_type::socket);
  ::close(s);
}

// A set renames nothing unless every output was written; then it replaces them all.
TEST_F(OutputFile, ASetReplacesNothingUnlessEveryOutputWasWritten) {
  std::ofstream(folder / "first.bin") << "first old";
  std::ofstream(folder / "second.bin") << "second old";
  {
    cli::OutputSet set;
    std::string error;
    ASSERT_TRUE(set.Add((folder / "first.bin").string(), "new", error)) << error;
    // Adding succeeds although the folder is missing; the failure comes out in WriteAll.
    ASSERT_TRUE(set.Add((folder / "no such folder" / "second.bin").string(), "new", error)) << error;
    EXPECT_FALSE(set.WriteAll(error));
    EXPECT_NE(error.find("no such file or directory"), std::string::npos) << error;
  }
  // The first output could have been written by itself, yet it keeps its old content. The set is
  // already destroyed here, so the count below also covers what it left in the folder.
  EXPECT_EQ(Read(folder / "first.bin"), "first old");
  EXPECT_EQ(Entries(), 2u);
  cli::OutputSet set;
  std::string error;
  ASSERT_TRUE(set.Add((folder / "first.bin").string(), "new 1", error)) << error;
  ASSERT_TRUE(set.Add((folder / "second.bin").string(), "new 2", error)) << error;
  EXPECT_TRUE(set.WriteAll(error)) << error;
  EXPECT_EQ(Read(folder / "first.bin"), "new 1");
  EXPECT_EQ(Read(folder / "second.bin"), "new 2");
  EXPECT_EQ(Entries(), 2u);
}
