/*
 * Checks how the data folder is chosen and what creating it does on a real file system. The
 * location tests feed variables through env_of and touch no disk. The creation tests share a
 * fixture that gives each of them an empty root folder and deletes it afterwards.
 */
#include "app/state/data_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <vector>

namespace vorla {
namespace {

EnvLookup env_of(std::map<std::string, std::string> vars) {
  // The map moves into the lambda, so the lookup owns its variables and stays valid after env_of
  // returns.
  return [vars = std::move(vars)](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end())
      return std::nullopt;
    return it->second;
  };
}

TEST(DataFolderLocation, FollowsOverrideThenXdgThenHome) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string expected;
  };
  // The cases follow the order of precedence: with all three variables set, /tmp/v wins. A
  // relative XDG_DATA_HOME and an empty VORLA_DATA_DIR both fall through to HOME.
  const Case cases[] = {
      {{{"HOME", "/home/kari"}}, "/home/kari/.local/share/no.ravo.vorla"},
      {{{"HOME", "/home/kari"}, {"XDG_DATA_HOME", "/data"}}, "/data/no.ravo.vorla"},
      {{{"HOME", "/home/kari"}, {"XDG_DATA_HOME", "relative"}},
       "/home/kari/.local/share/no.ravo.vorla"},
      {{{"HOME", "/home/kari"}, {"XDG_DATA_HOME", "/data"}, {"VORLA_DATA_DIR", "/tmp/v"}},
       "/tmp/v"},
      {{{"VORLA_DATA_DIR", "/tmp/v"}}, "/tmp/v"},
      {{{"HOME", "/home/kari"}, {"VORLA_DATA_DIR", ""}}, "/home/kari/.local/share/no.ravo.vorla"},
  };
  for (const auto& c : cases) {
    auto folder = data_folder_location(env_of(c.env));
    ASSERT_TRUE(folder.has_value()) << c.expected;
    EXPECT_EQ(folder->string(), c.expected);
  }
}

TEST(DataFolderLocation, FailsWithoutAHome) {
  EXPECT_FALSE(data_folder_location(env_of({})).has_value());
  // A HOME that is set but empty fails like a missing one, instead of giving a path relative to
  // the working directory.
  EXPECT_FALSE(data_folder_location(env_of({{"HOME", ""}})).has_value());
}

class CreateDataFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name keeps the tests of this fixture apart. The same path can come up again in a
    // later run, so whatever a run that never reached TearDown left is removed first.
    root_ =
        std::filesystem::temp_directory_path() /
        ("vorla-data-folder-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  std::filesystem::path root_;
};

TEST_F(CreateDataFolder, CreatesTheFolderWithItsAncestorsAndWritesNoFile) {
  const auto home = root_ / "home";
  // SetUp makes only root_, so this call has to create home, .local and share as well as the last
  // folder.
  auto folder = create_data_folder(env_of({{"HOME", home.string()}}));
  ASSERT_TRUE(folder.has_value()) << folder.error().display();
  EXPECT_EQ(*folder, home / ".local/share/no.ravo.vorla");
  EXPECT_TRUE(std::filesystem::is_directory(*folder));
  EXPECT_TRUE(std::filesystem::is_empty(*folder));
  // Running again finds the folder in place.
  EXPECT_TRUE(create_data_folder(env_of({{"HOME", home.string()}})).has_value());
}

TEST_F(CreateDataFolder, ReportsAFolderThatCannotBeCreated) {
  // A plain file where a folder must go stops even root.
  std::ofstream(root_ / "home") << "not a folder";
  auto folder = create_data_folder(env_of({{"HOME", (root_ / "home").string()}}));
  ASSERT_FALSE(folder.has_value());
  // The error shows both parts: the sentence added by create_data_folder and the system's reason
  // as its cause.
  EXPECT_NE(folder.error().display().find("could not create the application data folder"),
            std::string::npos);
  EXPECT_NE(folder.error().display().find("Not a directory"), std::string::npos)
      << folder.error().display();
}

TEST_F(CreateDataFolder, RemovesOnlyTheTemporaryFilesOfInterruptedSaves) {
  namespace fs = std::filesystem;
  const fs::path folder = root_ / "data";
  fs::create_directories(folder);
  const std::vector<std::string> leftovers = {
      ".settings.json.tmp-0123456789abcdef",
      ".history.json.tmp-fedcba9876543210",
  };
  // Each name breaks the pattern in one place: a leading dot, a name, ".tmp-", then sixteen
  // lower-case hexadecimal digits at the very end.
  const std::vector<std::string> kept = {
      "settings.json",
      ".settings.json.tmp-0123456789ABCDEF",   // not a suffix saves write
      ".settings.json.tmp-0123456789abcde",    // one digit short
      "settings.json.tmp-0123456789abcdef",    // no leading dot
      ".notes.tmp-0123456789abcdef.txt",       // more after the digits
      ".stats.json.tmp-aaaaaaaaaaaaaaaa.keep"  // likewise
  };
  for (const auto& name : leftovers)
    std::ofstream(folder / name) << "half a save";
  for (const auto& name : kept)
    std::ofstream(folder / name) << "the user's";
  // Of the pattern's names, only regular files go; no link is followed.
  fs::create_directory(folder / ".dir.tmp-0000000000000000");
  std::ofstream(root_ / "elsewhere") << "outside";
  fs::create_symlink(root_ / "elsewhere", folder / ".link.tmp-1111111111111111");

  ASSERT_TRUE(create_data_folder(env_of({{"VORLA_DATA_DIR", folder.string()}})));
  for (const auto& name : leftovers)
    EXPECT_FALSE(fs::exists(folder / name)) << name;
  for (const auto& name : kept)
    EXPECT_TRUE(fs::exists(folder / name)) << name;
  EXPECT_TRUE(fs::is_directory(folder / ".dir.tmp-0000000000000000"));
  // is_symlink looks at the link itself, while exists would follow it to the target.
  EXPECT_TRUE(fs::is_symlink(folder / ".link.tmp-1111111111111111"));
  EXPECT_TRUE(fs::exists(root_ / "elsewhere"));
}

}  // namespace
}  // namespace vorla
