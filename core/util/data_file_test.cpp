/*
 * Checks DataFile against real files in a scratch folder. The usual path is to put something at
 * the file's path, read it through decode_n, look at the damaged flag, then replace it and compare
 * both the file and its ".damaged" copies. The flag lives in the DataFile object and is set by
 * read, so a test that expects the old file to be moved aside must read before it writes, through
 * the same object.
 */
#include "core/util/data_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>
#include <thread>

#include "core/util/testing/scratch_folder.h"
#include "core/util/testing/unprivileged.h"

namespace vorla {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::read_file;
using testing::ScratchFolder;
using testing::write_file;

constexpr std::size_t kMaxBytes = 1024;

// A record that is a JSON object with a number "n".
Result<int> decode_n(const nlohmann::ordered_json& json) {
  // The order matters: json is const, and operator[] on a const object with a missing key is
  // undefined, so contains must come first.
  if (!json.is_object() || !json.contains("n") || !json["n"].is_number_integer())
    return fail("no n");
  return json["n"].get<int>();
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // directory_iterator gives entries in no specified order, so they are sorted to compare with
  // fixed lists.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(DataFileTest, MissingFileGivesNothingAndIsNotDamaged) {
  ScratchFolder folder;
  DataFile file(folder / "nested" / "stats.json", kMaxBytes);
  EXPECT_EQ(file.read(decode_n), std::nullopt);
  EXPECT_FALSE(file.damaged());
  ASSERT_TRUE(file.replace("{\"n\": 1}"));
  EXPECT_EQ(read_file(folder / "nested" / "stats.json"), "{\"n\": 1}");
  // The sole entry is the data file, so the staged file must not remain under another name.
  EXPECT_EQ(names_in(folder / "nested"), std::vector<std::string>{"stats.json"});
  EXPECT_EQ(file.read(decode_n), 1);
}

TEST(DataFileTest, DamagedFileIsKeptAsideOnceBeforeTheFirstWrite) {
  struct Case {
    std::string contents;
    std::string_view why;
  };
  // The third case is valid JSON and fails only in decode_n, which wants an integer. The last
  // gives its length, 8 characters plus the NUL, because a string built from the bare literal
  // would end before the NUL.
  const Case cases[] = {
      {"{\"n\": 1", "truncated"},
      {"\xEF\xBB\xBF{\"n\": 1}", "byte order mark"},
      {"{\"n\": \"one\"}", "the decoder refuses it"},
      {std::string("{\"n\": 1}\0", 9), "a NUL after the value"},
  };
  for (const auto& c : cases) {
    ScratchFolder folder;
    const fs::path path = folder / "history.json";
    write_file(path, c.contents);

    DataFile file(path, kMaxBytes);
    EXPECT_EQ(file.read(decode_n), std::nullopt) << c.why;
    EXPECT_TRUE(file.damaged()) << c.why;
    EXPECT_EQ(read_file(path), c.contents) << "reading changes nothing: " << c.why;

    ASSERT_TRUE(file.replace("{\"n\": 2}")) << c.why;
    EXPECT_EQ(read_file(folder / "history.json.damaged"), c.contents) << c.why;
    EXPECT_EQ(read_file(path), "{\"n\": 2}") << c.why;
    EXPECT_FALSE(file.damaged()) << c.why;

    // The first write cleared the flag, so this one must skip the move. Otherwise the listing
    // below would also show "history.json.damaged-2".
    ASSERT_TRUE(file.replace("{\"n\": 3}")) << c.why;
    EXPECT_EQ(read_file(folder / "history.json.damaged"), c.contents)
        << "a later write keeps the damaged copy: " << c.why;
    EXPECT_EQ(names_in(folder.path()),
              (std::vector<std::string>{"history.json", "history.json.damaged"}));
  }
}

TEST(DataFileTest, WhatIsNoRegularFileIsUnusableAndMovedAside) {
  ScratchFolder folder;
  const fs::path path = folder / "settings.json";
  // A folder can be opened read-only, so it is the fstat check that refuses it. The later rename
  // takes it aside with its contents.
  fs::create_directories(path / "inside");
  DataFile file(path, kMaxBytes);
  EXPECT_EQ(file.read(decode_n), std::nullopt);
  EXPECT_TRUE(file.damaged());
  ASSERT_TRUE(file.replace("{\"n\": 1}"));
  EXPECT_TRUE(fs::is_directory(folder / "settings.json.damaged" / "inside"));
  EXPECT_EQ(read_file(path), "{\"n\": 1}");
}

TEST(DataFileTest, AFifoIsNotWaitedOn) {
  ScratchFolder folder;
  const fs::path path = folder / "settings.json";
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  // The thread is detached and may outlive a failed test, so it shares ownership of the promise
  // and holds its own copy of the path.
  auto read = std::make_shared<std::promise<std::pair<std::optional<int>, bool>>>();
  auto outcome = read->get_future();
  std::thread([read, path] {
    DataFile file(path, kMaxBytes);
    auto n = file.read(decode_n);
    read->set_value({n, file.damaged()});
  }).detach();
  if (outcome.wait_for(10s) != std::future_status::ready) {
    // A writer that comes and goes lets a blocked reader go on.
    ::close(::open(path.c_str(), O_WRONLY | O_NONBLOCK));
    FAIL() << "reading waited for a writer on the FIFO";
  }
  EXPECT_EQ(outcome.get(), (std::pair<std::optional<int>, bool>{std::nullopt, true}));

  // The object in the thread took its flag with it. This one must read for itself, or replace
  // would put the new file over the FIFO without keeping it.
  DataFile file(path, kMaxBytes);
  file.read(decode_n);
  ASSERT_TRUE(file.replace("{\"n\": 1}"));
  EXPECT_TRUE(fs::is_fifo(folder / "settings.json.damaged"));
  EXPECT_EQ(read_file(path), "{\"n\": 1}");
}

TEST(DataFileTest, AFileBiggerThanItsKindMayBeIsNotRead) {
  ScratchFolder folder;
  const fs::path path = folder / "stats.json";
  const std::string record = "{\"n\": 7}";
  // Padded with white space after the value up to the limit, and one byte beyond it.
  write_file(path, record + std::string(kMaxBytes - record.size(), ' '));
  // The record has 8 characters, so 1016 spaces make exactly 1024 bytes, which the "greater than"
  // check lets through. The next file has 1025 and is refused.
  DataFile at_limit(path, kMaxBytes);
  EXPECT_EQ(at_limit.read(decode_n), 7);
  EXPECT_FALSE(at_limit.damaged());

  write_file(path, record + std::string(kMaxBytes - record.size() + 1, ' '));
  DataFile beyond(path, kMaxBytes);
  EXPECT_EQ(beyond.read(decode_n), std::nullopt);
  EXPECT_TRUE(beyond.damaged());

  // Sparse, so that the test writes nothing; reading it would take all memory.
  fs::resize_file(path, 64ull << 30);
  // The 64 GiB size is refused from fstat, before any memory is reserved for the contents.
  DataFile huge(path, kMaxBytes);
  EXPECT_EQ(huge.read(decode_n), std::nullopt);
  EXPECT_TRUE(huge.damaged());
  ASSERT_TRUE(huge.replace(record));
  EXPECT_EQ(fs::file_size(folder / "stats.json.damaged"), 64ull << 30);
}

TEST(DataFileTest, TheFilesLoggersFirstWarningNamesTheCause) {
  // A process started afresh, so that this read is the logger's first use.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ScratchFolder folder;
  const fs::path path = folder / "settings.json";
  // The link names itself, so open fails with ELOOP rather than ENOENT. That makes the file
  // unusable instead of missing and causes the warning whose text is matched on the child's
  // standard error.
  fs::create_symlink("settings.json", path);
  EXPECT_EXIT(
      {
        DataFile file(path, kMaxBytes);
        file.read(decode_n);
        fs::remove_all(folder.path());  // exit leaves the folder's destructor out
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "cannot open .*: Too many levels of symbolic links");
}

TEST(DataFileTest, ARecordBiggerThanItsKindMayBeIsNeverWritten) {
  ScratchFolder folder;
  const fs::path path = folder / "settings.json";
  const std::string record = "{\"n\": 7}";
  DataFile file(path, kMaxBytes);
  ASSERT_TRUE(file.replace(record));

  // This makes 8 + 1017 = 1025 bytes. stage checks the size before it touches the disk, so the old
  // record stays and no other file appears.
  const auto written = file.replace(record + std::string(kMaxBytes - record.size() + 1, ' '));
  ASSERT_FALSE(written);
  EXPECT_EQ(
      written.error().display(),
      "cannot write " + path.string() + ": 1025 bytes are more than the 1024 such a file may hold");
  EXPECT_EQ(read_file(path), record);
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"settings.json"});

  const std::string at_limit = record + std::string(kMaxBytes - record.size(), ' ');
  ASSERT_TRUE(file.replace(at_limit));
  EXPECT_EQ(DataFile(path, kMaxBytes).read(decode_n), 7);
}

TEST(DataFileTest, EveryDamagedFileIsKept) {
  ScratchFolder folder;
  const fs::path path = folder / "history.json";
  const std::string damaged[] = {"first", "second", "third"};
  // Each round damages the file again and uses a new DataFile. In the second round ".damaged" is
  // taken, so the rename fails with EEXIST and the count goes on to ".damaged-2"; the third round
  // passes both names and ends at "-3".
  for (const std::string& contents : damaged) {
    write_file(path, contents);
    DataFile file(path, kMaxBytes);
    EXPECT_EQ(file.read(decode_n), std::nullopt);
    ASSERT_TRUE(file.replace("{\"n\": 1}"));
  }
  EXPECT_EQ(read_file(folder / "history.json.damaged"), "first");
  EXPECT_EQ(read_file(folder / "history.json.damaged-2"), "second");
  EXPECT_EQ(read_file(folder / "history.json.damaged-3"), "third");
  EXPECT_EQ(read_file(path), "{\"n\": 1}");
}

TEST(DataFileTest, FolderThatCannotBeCreatedIsTheError) {
  ScratchFolder folder;
  // A plain file stands where the parent folder should be, so create_directories fails and nothing
  // gets staged.
  write_file(folder / "data", "a file, not a folder");
  DataFile file(folder / "data" / "settings.json", kMaxBytes);
  const auto written = file.replace("{}");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().message(), "cannot create the folder " + (folder / "data").string());
  EXPECT_EQ(written.error().causes(), std::vector<std::string>{"Not a directory"});
}

TEST(DataFileTest, SymbolicLinkStaysALinkAndItsTargetIsReplaced) {
  ScratchFolder folder;
  fs::create_directories(folder / "dotfiles");
  write_file(folder / "dotfiles" / "settings.json", "garbage");
  // The path is resolved through the link before staging and before the move aside, so the damaged
  // copy lands in "dotfiles" beside the real file, not beside the link.
  fs::create_symlink(folder / "dotfiles" / "settings.json", folder / "settings.json");

  DataFile file(folder / "settings.json", kMaxBytes);
  EXPECT_EQ(file.read(decode_n), std::nullopt);
  ASSERT_TRUE(file.replace("{\"n\": 5}"));
  EXPECT_TRUE(fs::is_symlink(folder / "settings.json"));
  EXPECT_EQ(read_file(folder / "dotfiles" / "settings.json"), "{\"n\": 5}");
  EXPECT_EQ(read_file(folder / "dotfiles" / "settings.json.damaged"), "garbage");
}

TEST(DataFileTest, UnwritableFolderLeavesEverythingAsItWas) {
  ScratchFolder folder;
  const fs::path path = folder / "stats.json";
  write_file(path, "{\"n\": oops}");
  // Mode 0555 still allows reading and listing but no new names or renames. The write runs
  // unprivileged because root is not held back by permission bits.
  ASSERT_EQ(::chmod(folder.path().c_str(), 0555), 0);

  const std::string outcome = testing::run_unprivileged([&]() -> std::string {
    DataFile file(path, kMaxBytes);
    if (file.read(decode_n) || !file.damaged())
      return "the file should read as damaged";
    // The flag is cleared only after a successful move aside, so a write that fails earlier leaves
    // it set and a later try would still keep the old file.
    const auto written = file.replace("{\"n\": 1}");
    if (written)
      return "the write should fail";
    if (!written.error().display().ends_with(": Permission denied"))
      return "unexpected error: " + written.error().display();
    if (!file.damaged())
      return "the file should still count as damaged";
    return "";
  });
  EXPECT_EQ(outcome, "");
  EXPECT_EQ(read_file(path), "{\"n\": oops}");
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"stats.json"});
}

}  // namespace
}  // namespace vorla
