/*
 * Runs swap_folders on real folders in a scratch folder, with an exchange that always fails and
 * plain renames that fail on demand. Each case starts from a program folder holding "old" and a
 * staging folder holding "new". Afterwards the version files show which program lies where, and
 * the error is checked for its text and for whether it carries ProgramFolderGone.
 */
#include "core/update/folder_swap.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>

#include "core/util/testing/scratch_folder.h"

namespace vorla {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::ScratchFolder;
using testing::write_file;

// The system's renames, except that the exchange answers `exchange_errno` and the plain
// renames numbered in `failing` (from 1) fail with EIO.
FolderRenames failing_renames(int exchange_errno, std::set<int> failing) {
  // The count lives behind a shared pointer so that copies of the std::function go on with the
  // same count, and so that the lambda, whose own captures are const, can raise it.
  auto count = std::make_shared<int>(0);
  return {
      .exchange =
          [exchange_errno](const fs::path&, const fs::path&) {
            errno = exchange_errno;
            return -1;
          },
      .rename =
          [count, failing = std::move(failing)](const fs::path& from, const fs::path& to) {
            // The count is raised before the lookup, so the first call is number 1. In
            // swap_folders, 1 moves the old program aside, 2 moves the new one in and 3 puts the
            // old one back; {2, 3} therefore leaves no program folder.
            if (failing.contains(++*count)) {
              errno = EIO;
              return -1;
            }
            // The renames that may succeed are real ones, so that the folders on disk show the
            // outcome.
            return system_folder_renames().rename(from, to);
          },
  };
}

struct SwapCase {
  const char* name;
  int exchange_errno;
  std::set<int> failing_renames;
  const char* program_then;  // what the program folder holds afterwards, "" when it is gone
  const char* error;         // "" on success
  // When this is true `error` is not compared: the expected text then ends in the scratch folder's
  // path and is put together in the loop.
  bool folder_gone;
};

TEST(SwapFoldersTest, WithoutAnExchangeMovesInTwoStepsAndPutsTheOldBackOnFailure) {
  const SwapCase cases[] = {
      {"two moves", EINVAL, {}, "new", "", false},
      {"no exchange here, nor access",
       EACCES,
       {},
       "old",
       "cannot put the new program in place: Permission denied",
       false},
      {"the old one cannot move aside",
       EINVAL,
       {1},
       "old",
       "cannot move the old program aside: Input/output error",
       false},
      {"the new one cannot move in",
       EINVAL,
       {2},
       "old",
       "cannot put the new program in place: Input/output error",
       false},
      {"nor can the old one go back", EINVAL, {2, 3}, "", "", true},
  };
  for (const SwapCase& c : cases) {
    ScratchFolder folder;
    const fs::path program = folder / "vorla";
    const fs::path staging = folder / ".vorla.new";
    const fs::path aside = folder / ".vorla.old";
    fs::create_directories(program);
    fs::create_directories(staging);
    write_file(program / "version", "old");
    write_file(staging / "version", "new");

    const auto swapped =
        swap_folders(staging, program, aside, failing_renames(c.exchange_errno, c.failing_renames));

    if (*c.program_then == '\0')
      EXPECT_FALSE(fs::exists(program)) << c.name;
    else
      EXPECT_EQ(read_file(program / "version"), c.program_then) << c.name;
    if (swapped) {
      // The exchange never succeeds here, so the path returned is `aside`.
      EXPECT_EQ(read_file(*swapped / "version"), "old") << c.name;
      continue;
    }
    EXPECT_EQ(read_file(staging / "version"), "new") << c.name << ": the new program stays";
    const auto* gone = swapped.error().typed_cause<ProgramFolderGone>();
    ASSERT_EQ(gone != nullptr, c.folder_gone) << c.name << ": " << swapped.error().display();
    if (gone) {
      EXPECT_EQ(read_file(gone->old_copy / "version"), "old") << c.name;
      EXPECT_EQ(swapped.error().display(),
                "cannot put the new program in place (Input/output error) nor the old one back "
                "(Input/output error); the old program lies at " +
                    aside.string());
    } else {
      EXPECT_EQ(swapped.error().display(), c.error) << c.name;
    }
  }
}

}  // namespace
}  // namespace vorla
