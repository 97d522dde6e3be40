/*
 * Checks the install lookup on scratch folders, and the path of the running executable.
 */
#include "core/util/program_folder.h"

#include <gtest/gtest.h>

#include "core/util/testing/scratch_folder.h"

namespace vorla {
namespace {

using testing::ScratchFolder;
using testing::write_file;

TEST(ProgramFolderTest, OnlyAMarkedFolderWithTheProgramInItsBinIsInstalled) {
  ScratchFolder folder;
  // Only the first gets both a bin folder and the marker; the second has neither, and the third
  // has bin but no marker.
  for (const char* path : {"opt/vorla/bin", "build/app", "unmarked/bin"})
    std::filesystem::create_directories(folder / path);
  write_file(folder / "opt/vorla/bin/vorla", "program");
  write_file(folder / "opt/vorla/vorla-program-folder", "");
  write_file(folder / "build/app/vorla", "program");
  write_file(folder / "unmarked/bin/vorla", "program");

  EXPECT_EQ(installed_program_folder(folder / "opt/vorla/bin/vorla"), folder / "opt/vorla");
  EXPECT_EQ(installed_program_folder(folder / "build/app/vorla"), std::nullopt);
  EXPECT_EQ(installed_program_folder(folder / "unmarked/bin/vorla"), std::nullopt);
}

TEST(ProgramFolderTest, TheRunningExecutableIsThisTestProgram) {
  // Depends on the name of the test binary, so renaming that program breaks this test.
  EXPECT_EQ(running_executable().filename(), "core_util_tests");
}

}  // namespace
}  // namespace vorla
