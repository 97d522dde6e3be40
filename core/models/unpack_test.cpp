/*
 * Packs small trees with real archive commands, unpacks them with unpack_flat and inspects the
 * resulting folder. Every test runs once per archive format; what differs between the formats is
 * held in the parameter, so the test bodies stay the same. Each test fills the source tree, calls
 * the fixture's pack and then unpacks into a separate folder, with a further folder standing for
 * files that must stay untouched. The tar and bsdtar commands must be installed.
 */
#include "core/models/unpack.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "tests/tools/commands.h"
#include "tests/tools/test_files.h"

namespace vorla {
namespace {

using ::testing::UnorderedElementsAre;
namespace fs = std::filesystem;

// A member rename for the pack command: names matching the regular expression `from` get
// it replaced by `to`.
struct Rename {
  std::string from;
  std::string to;
};

// The two archive formats release builds come in, and how to pack each with a command
// that can also rename members and keep names that climb out of the folder.
struct ArchiveFormat {
  std::string name;
  std::vector<std::string> pack_command;
  std::string keep_unsafe_names_option;
  // Turns one rename into the command's own arguments, since the two commands spell it
  // differently.
  std::function<std::vector<std::string>(const Rename&)> rename_options;
  // How many files a pair of hard-linked names becomes: tar stores the second name as a
  // hard link, which is skipped; zip knows no hard links and stores both as files.
  std::size_t files_per_hard_linked_pair;
};

// GoogleTest finds this by argument-dependent lookup and prints the format's name in failures
// instead of raw bytes.
void PrintTo(const ArchiveFormat& format, std::ostream* out) {
  *out << format.name;
}

const ArchiveFormat kTarGz{
    "tar_gz",
    {"tar", "-czf"},
    "--absolute-names",
    [](const Rename& rename) {
      // Commas delimit the expression because the names contain slashes: {"^up/", "../../"}
      // becomes s,^up/,../../, and so neither part may hold a comma.
      return std::vector<std::string>{"--transform=s," + rename.from + "," + rename.to + ","};
    },
    1};
const ArchiveFormat kZip{
    "zip",
    {"bsdtar", "--format", "zip", "-cf"},
    "-P",
    [](const Rename& rename) {
      return std::vector<std::string>{"-s", "," + rename.from + "," + rename.to + ","};
    },
    2};

class UnpackTest : public ::testing::TestWithParam<ArchiveFormat> {
 protected:
  // Packs `members` of the tree, in that order, renamed by `renames`; names that leave
  // the folder are kept as they are.
  fs::path pack(const std::vector<std::string>& members, const std::vector<Rename>& renames = {}) {
    const ArchiveFormat& format = GetParam();
    std::vector<std::string> command = format.pack_command;
    // The archive path must come first, as the pack command ends in the option that takes it. -C
    // then makes the member names relative to the tree.
    command.insert(command.end(), {archive_.string(), "-C", tree_.string()});
    // Without this option the command may strip leading "../" from names, and the climbing entries
    // would never reach the archive.
    if (!renames.empty())
      command.push_back(format.keep_unsafe_names_option);
    for (const Rename& rename : renames)
      std::ranges::copy(format.rename_options(rename), std::back_inserter(command));
    command.insert(command.end(), members.begin(), members.end());
    test::run_command(command);
    return archive_;
  }

  // Directory order is unspecified, so callers compare these names without regard to order.
  std::vector<std::string> unpacked_names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_))
      names.push_back(entry.path().filename().string());
    return names;
  }

  test::TempFolder work_;
  // These paths are built from work_, which must therefore be declared before them.
  fs::path tree_ = work_ / "tree";
  fs::path archive_ = work_ / "archive";
  fs::path folder_ = work_ / "runtime";
  fs::path outside_ = work_ / "outside";

  void SetUp() override {
    fs::create_directories(tree_);
    fs::create_directories(folder_);
    fs::create_directories(outside_);
  }
};

INSTANTIATE_TEST_SUITE_P(Formats, UnpackTest, ::testing::Values(kTarGz, kZip),
                         [](const auto& info) { return info.param.name; });

TEST_P(UnpackTest, FlattensFilesAndLinksKeepingModesTimesAndTargets) {
  test::write_file(tree_ / "llama-b1/bin/llama-server", "server");
  fs::permissions(tree_ / "llama-b1/bin/llama-server", fs::perms(0755));
  test::write_file(tree_ / "llama-b1/lib/deep/libggml.0.dylib", "ggml");
  fs::permissions(tree_ / "llama-b1/lib/deep/libggml.0.dylib", fs::perms(0640));
  fs::create_symlink("libggml.0.dylib", tree_ / "llama-b1/lib/deep/libggml.dylib");
  test::write_file(tree_ / "llama-b1/lib/original", "linked twice");
  // Only one of the two names survives in the tar case, so the test counts files here rather than
  // naming them.
  fs::create_hard_link(tree_ / "llama-b1/lib/original", tree_ / "llama-b1/lib/second-name");
  fs::create_directories(tree_ / "llama-b1/empty-folder");
  // Whole seconds, so that the coarse time stamps of the archive formats can hold the value
  // exactly.
  const auto mtime = fs::file_time_type::clock::from_sys(
      std::chrono::sys_seconds{std::chrono::seconds(1700000000)});
  // Set after the contents are written, since writing would move the time again.
  fs::last_write_time(tree_ / "llama-b1/bin/llama-server", mtime);
  pack({"llama-b1"});

  ASSERT_TRUE(unpack_flat(archive_, folder_));

  const auto names = unpacked_names();
  // Three named entries plus the pair: 3 + 1 = 4 for tar, 3 + 2 = 5 for zip. The empty folder adds
  // nothing.
  EXPECT_EQ(names.size(), 3 + GetParam().files_per_hard_linked_pair);
  EXPECT_THAT(names, ::testing::IsSupersetOf({"llama-server", "libggml.0.dylib", "libggml.dylib"}));
  EXPECT_EQ(test::read_file(folder_ / "llama-server"), "server");
  EXPECT_EQ(fs::status(folder_ / "llama-server").permissions(), fs::perms(0755));
  EXPECT_EQ(fs::last_write_time(folder_ / "llama-server"), mtime);
  EXPECT_EQ(fs::status(folder_ / "libggml.0.dylib").permissions(), fs::perms(0640));
  ASSERT_TRUE(fs::is_symlink(folder_ / "libggml.dylib"));
  EXPECT_EQ(fs::read_symlink(folder_ / "libggml.dylib"), "libggml.0.dylib");
  // The stored target is a bare name, so the link still resolves once both entries lie in the same
  // folder.
  EXPECT_EQ(test::read_file(folder_ / "libggml.dylib"), "ggml");
}

TEST_P(UnpackTest, TheLastEntryOfANameWins) {
  test::write_file(tree_ / "a/lib.dylib", "first");
  test::write_file(tree_ / "b/lib.dylib", "second");
  test::write_file(tree_ / "d/link", "a file now");
  // create_symlink makes no parent folders.
  fs::create_directories(tree_ / "c");
  fs::create_symlink("lib.dylib", tree_ / "c/link");
  // The order matters: b must follow a, and d must follow c, for the later entry to be the
  // expected one.
  pack({"a", "b", "c", "d"});

  ASSERT_TRUE(unpack_flat(archive_, folder_));

  EXPECT_EQ(test::read_file(folder_ / "lib.dylib"), "second");
  EXPECT_FALSE(fs::is_symlink(folder_ / "link"));
  EXPECT_EQ(test::read_file(folder_ / "link"), "a file now");
}

TEST_P(UnpackTest, NeverWritesOutsideTheFolderOrThroughALink) {
  test::write_file(outside_ / "victim", "untouched");
  test::write_file(outside_ / "older-victim", "untouched");
  // A link left from an earlier install, and a link in the archive, each followed by a
  // file of the same name; and entries whose paths climb out of the folder.
  fs::create_symlink(outside_ / "older-victim", folder_ / "libold.dylib");
  fs::create_directories(tree_ / "a");
  fs::create_symlink(outside_ / "victim", tree_ / "a/libevil.dylib");
  test::write_file(tree_ / "b/libevil.dylib", "replaced");
  test::write_file(tree_ / "b/libold.dylib", "replaced");
  test::write_file(tree_ / "up/escape", "inside");
  test::write_file(tree_ / "dots/dotdot", "skipped");
  // The renames turn "up/escape" into "../../escape" and "dots/dotdot" into "dots/..". The first
  // must land as "escape"; the second has no usable last component and is skipped.
  pack({"a", "b", "up/escape", "dots/dotdot"}, {{"^up/", "../../"}, {"dotdot$", ".."}});

  ASSERT_TRUE(unpack_flat(archive_, folder_));

  EXPECT_EQ(test::read_file(outside_ / "victim"), "untouched");
  EXPECT_EQ(test::read_file(outside_ / "older-victim"), "untouched");
  EXPECT_FALSE(fs::is_symlink(folder_ / "libevil.dylib"));
  EXPECT_EQ(test::read_file(folder_ / "libevil.dylib"), "replaced");
  EXPECT_FALSE(fs::is_symlink(folder_ / "libold.dylib"));
  EXPECT_EQ(test::read_file(folder_ / "libold.dylib"), "replaced");
  EXPECT_EQ(test::read_file(folder_ / "escape"), "inside");
  // Where "../../escape" would land if it were followed from the target folder: up from "runtime",
  // then up from the work folder.
  EXPECT_FALSE(fs::exists(work_.path().parent_path() / "escape"));
  // An exact match also proves that the ".." entry left nothing and that no staging file remains.
  EXPECT_THAT(unpacked_names(), UnorderedElementsAre("libevil.dylib", "libold.dylib", "escape"));
}

TEST_P(UnpackTest, AFileReplacesAFolderOfItsName) {
  // The folder is not empty, so a plain rename over it fails and its contents have to be removed
  // first.
  test::write_file(folder_ / "llama-server/stale", "x");
  test::write_file(tree_ / "bin/llama-server", "server");
  pack({"bin"});

  ASSERT_TRUE(unpack_flat(archive_, folder_));

  EXPECT_EQ(test::read_file(folder_ / "llama-server"), "server");
}

TEST_P(UnpackTest, ADamagedArchiveIsAnError) {
  test::write_file(tree_ / "bin/llama-server", test::pattern_bytes(200000));
  pack({"bin"});
  const std::string whole = test::read_file(archive_);

  for (const std::string& damaged :
       {whole.substr(0, whole.size() / 2), std::string("not an archive")}) {
    test::write_file(archive_, damaged);
    const auto result = unpack_flat(archive_, folder_);
    // Must stop the test here, because error() may be called only on a failed result.
    ASSERT_FALSE(result);
    EXPECT_FALSE(result.error().message().empty());
  }
  EXPECT_FALSE(unpack_flat(work_ / "missing.tar.gz", folder_));
}

}  // namespace
}  // namespace vorla
