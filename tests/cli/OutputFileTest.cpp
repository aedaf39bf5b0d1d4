#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "cli/OutputFile.h"

namespace fs = std::filesystem;

namespace {

class OutputFile : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("quorvel-output-test-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override {
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(folder);
  }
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
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(cli::WriteOutputFile(path.string(), std::string("second\0x", 8), error)) << error;
  EXPECT_EQ(Read(path), std::string("second\0x", 8));
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(OutputFile, ASymlinkIsFollowedAndStaysALink) {
  const fs::path target = folder / "target.txt";
  std::ofstream(target) << "old";
  fs::create_symlink("target.txt", folder / "link.txt");
  fs::create_symlink(folder / "missing.txt", folder / "dangling.txt");
  std::string error;
  ASSERT_TRUE(cli::WriteOutputFile((folder / "link.txt").string(), "new", error)) << error;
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
  std::thread reader([&] { got = Read(fifo); });
  std::string error;
  EXPECT_TRUE(cli::WriteOutputFile(fifo.string(), "through the pipe", error)) << error;
  reader.join();
  EXPECT_EQ(got, "through the pipe");
  EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
}

TEST_F(OutputFile, RefusalsLeaveNothingBehind) {
  std::string error;
  EXPECT_FALSE(cli::WriteOutputFile(folder.string(), "x", error));
  EXPECT_NE(error.find("it is a folder"), std::string::npos) << error;
  EXPECT_FALSE(cli::WriteOutputFile((folder / "no such folder" / "x.png").string(), "x", error));
  EXPECT_NE(error.find("no such file or directory"), std::string::npos) << error;
  EXPECT_EQ(Entries(), 0u);

  if (::geteuid() != 0) {  // root writes into a read-only folder all the same
    const fs::path locked = folder / "locked";
    fs::create_directory(locked);
    std::ofstream(locked / "kept.txt") << "kept";
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(cli::WriteOutputFile((locked / "kept.txt").string(), "lost", error));
    EXPECT_NE(error.find("permission denied"), std::string::npos) << error;
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_EQ(Read(locked / "kept.txt"), "kept");
    EXPECT_EQ(std::distance(fs::directory_iterator(locked), fs::directory_iterator()), 1);
  }
}
