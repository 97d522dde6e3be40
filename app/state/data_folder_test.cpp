#include "app/state/data_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace vorla {
namespace {

EnvLookup env_of(std::map<std::string, std::string> vars) {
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
  EXPECT_FALSE(data_folder_location(env_of({{"HOME", ""}})).has_value());
}

class CreateDataFolder : public ::testing::Test {
 protected:
  void SetUp() override {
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
  EXPECT_NE(folder.error().display().find("could not create the application data folder"),
            std::string::npos);
  EXPECT_NE(folder.error().display().find("Not a directory"), std::string::npos)
      << folder.error().display();
}

}  // namespace
}  // namespace vorla
