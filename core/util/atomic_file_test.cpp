/*
 * Runs the atomic writes on real files, in a folder made and removed for each test, and looks at
 * what is left: contents, permission bits, owner and file names. Listing the folder is how the
 * tests notice a temporary file that was not cleaned up.
 */
#include "core/util/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace vorla {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as empty, just like an empty one.
std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run side by side apart.
    folder_ = fs::temp_directory_path() /
              ("vorla-atomic-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // The order of a directory listing is unspecified, so the tests compare names only where one is
  // expected and otherwise just count them.
  std::vector<fs::path> entries() const {
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(folder_))
      names.push_back(entry.path().filename());
    return names;
  }

  fs::path folder_;
};

TEST_F(AtomicFileTest, ReplacesContentsAndLeavesNoTemporaryFile) {
  const auto path = folder_ / "settings.json";
  // Longer than the contents that follow, so any remains of the old text would show.
  ASSERT_TRUE(write_file_atomically(path, "{\n  \"first\": true\n}"));
  ASSERT_TRUE(write_file_atomically(path, "{}"));
  EXPECT_EQ(read_all(path), "{}");
  EXPECT_EQ(entries(), std::vector<fs::path>{"settings.json"});
}

TEST_F(AtomicFileTest, NewFileGetsReadWriteBitsLessTheUmask) {
  // The umask belongs to the whole process, so it is put back before the first assertion can leave
  // the test. 0666 less 022 gives the 0644 expected below.
  const mode_t previous = ::umask(022);
  const auto path = folder_ / "history.json";
  const auto written = write_file_atomically(path, "[]");
  ::umask(previous);
  ASSERT_TRUE(written);
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST_F(AtomicFileTest, AReplacedFileKeepsItsPermissionBitsAndOwner) {
  const mode_t previous = ::umask(022);
  const auto path = folder_ / "history.json";
  // None of these is the 0644 a new file would get. 0664 has a group bit that the umask takes away
  // at creation, so it must be set afterwards. 0444 shows that a read-only file can be replaced: a
  // rename needs write access to the folder, not to the file.
  for (const mode_t mode : {0600u, 0640u, 0444u, 0664u}) {
    ASSERT_TRUE(write_file_atomically(path, "[]"));
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    ASSERT_TRUE(write_file_atomically(path, "[1]")) << std::oct << mode;
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode) << std::oct << mode;
  }
  ::umask(previous);

  // Only root may give a file away; as anyone else the new file stays the writer's.
  if (::geteuid() != 0)
    GTEST_SKIP() << "handing a file to another user needs root";
  constexpr uid_t kNobody = 65534;
  // Reached only as root, whose new files are not owned by this user, so the ids checked below
  // must have been copied from the old file.
  ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
  ASSERT_TRUE(write_file_atomically(path, "[2]"));
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, kNobody);
  EXPECT_EQ(info.st_gid, kNobody);
}

TEST_F(AtomicFileTest, FailureKeepsTheOldFileAndNamesThePath) {
  const auto path = folder_ / "stats.json";
  ASSERT_TRUE(write_file_atomically(path, "old"));
  // A folder where the file should go cannot be replaced by a file.
  const auto blocked = folder_ / "blocked";
  // The write gets as far as the rename before it fails, so a finished temporary file exists by
  // then and has to be removed.
  fs::create_directories(blocked / "inside");
  const auto failed = write_file_atomically(blocked, "new");
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().display().find(blocked.string()), std::string::npos);
  EXPECT_EQ(read_all(path), "old");
  // The two are "stats.json" and "blocked".
  EXPECT_EQ(entries().size(), 2u) << "no temporary file left behind";

  // This one fails earlier, when the temporary file is created; only a name that is already taken
  // is tried again.
  const auto missing_folder = write_file_atomically(folder_ / "nope" / "file.json", "x");
  ASSERT_FALSE(missing_folder);
  EXPECT_NE(missing_folder.error().display().find("No such file or directory"), std::string::npos);
}

TEST_F(AtomicFileTest, StagedFileReplacesOnlyWhenInstalled) {
  const auto path = folder_ / "settings.json";
  ASSERT_TRUE(write_file_atomically(path, "old"));
  {
    // Leaving the block destroys the staged file without `install`, and its destructor removes the
    // temporary file.
    auto dropped = StagedFile::write_beside(path, "never used");
    ASSERT_TRUE(dropped);
    EXPECT_EQ(entries().size(), 2u) << "the staged contents wait beside the file";
  }
  EXPECT_EQ(read_all(path), "old");
  EXPECT_EQ(entries(), std::vector<fs::path>{"settings.json"});

  auto staged = StagedFile::write_beside(path, "new");
  ASSERT_TRUE(staged);
  EXPECT_EQ(read_all(path), "old");
  ASSERT_TRUE(staged->install());
  staged->sync_folder();
  EXPECT_EQ(read_all(path), "new");
  EXPECT_EQ(entries(), std::vector<fs::path>{"settings.json"});
}

}  // namespace
}  // namespace vorla
