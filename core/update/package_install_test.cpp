/*
 * Runs install_package on real archives in a scratch folder and judges it by comparing snapshots
 * of the program folder. Each test starts from an installed 1.0.0 program whose snapshot is kept.
 * Packages come from tar run over a real tree or, for entries such a tree cannot give, from a
 * generated Python script. An accepted package must make the program folder equal to the packed
 * tree, and a refused one must leave it equal to the first snapshot.
 */
#include "core/update/package_install.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <map>

#include "core/util/testing/scratch_folder.h"
#include "tests/tools/commands.h"
#include "tests/tools/test_files.h"

namespace vorla {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::ScratchFolder;
using testing::write_file;

// The version is written into both the program and the sound, so a snapshot tells an old copy from
// a new one. The empty vorla-program-folder file is a top-level name that a replacing package has
// to hold as well.
void make_program(const fs::path& folder, const std::string& version) {
  fs::create_directories(folder / "bin");
  fs::create_directories(folder / "share/vorla/sounds");
  write_file(folder / "bin/vorla", "program " + version);
  fs::permissions(folder / "bin/vorla", fs::perms(0755));
  write_file(folder / "share/vorla/sounds/start.wav", "sound " + version);
  write_file(folder / "vorla-program-folder", "");
}

class PackageInstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    make_program(program_, "1.0.0");
    // Taken once the program is complete, because refused installs are compared with it.
    before_ = test::folder_snapshot(program_);
  }

  // Packs the folder `tree` as a release does.
  fs::path pack(const fs::path& tree) {
    // Packing "." from inside the tree stores its contents, giving ./bin/vorla rather than
    // release/bin/vorla.
    test::run_command({"tar", "-czf", package_.string(), "-C", tree.string(), "."});
    return package_;
  }

  // Packs entries no tar command makes from a real tree, with Python's tarfile: each
  // (name, kind, data) is a file, a "link" (data: its target), a "hardlink", or a "fifo".
  fs::path pack_crafted(const std::vector<std::array<std::string, 3>>& entries) {
    std::string script =
        "import io, sys, tarfile\n"
        "with tarfile.open(sys.argv[1], 'w:gz') as t:\n";
    // The added statements are indented by two spaces to stay inside the script's with block. Mode
    // 0755 is set on every entry, so no crafted case is refused merely for lacking the execute
    // bit. A kind that matches none of the names becomes a fifo.
    for (const auto& [name, kind, data] : entries) {
      script += "  i = tarfile.TarInfo(" + quoted(name) + "); i.mode = 0o755\n";
      // The size has to be set by hand: tarfile copies only that many bytes from the stream, and
      // the default of 0 would store an empty file.
      if (kind == "file")
        script +=
            "  d = " + quoted(data) + ".encode(); i.size = len(d); t.addfile(i, io.BytesIO(d))\n";
      else if (kind == "folder")
        script += "  i.type = tarfile.DIRTYPE; t.addfile(i)\n";
      else if (kind == "link")
        script += "  i.type = tarfile.SYMTYPE; i.linkname = " + quoted(data) + "; t.addfile(i)\n";
      else if (kind == "hardlink")
        script += "  i.type = tarfile.LNKTYPE; i.linkname = " + quoted(data) + "; t.addfile(i)\n";
      else
        script += "  i.type = tarfile.FIFOTYPE; t.addfile(i)\n";
    }
    test::run_command({"python3", "-c", script, package_.string()});
    return package_;
  }

  // Nothing is escaped, so the text must hold no single quote, backslash or line break.
  static std::string quoted(const std::string& text) { return "'" + text + "'"; }

  // Nothing but the program folder itself is left beside it.
  std::vector<std::string> names_beside() const {
    std::vector<std::string> names;
    // The iteration order is unspecified, which is harmless while the expected list has a single
    // name.
    for (const auto& entry : fs::directory_iterator(program_.parent_path()))
      names.push_back(entry.path().filename().string());
    return names;
  }

  // Declared before the paths, whose initializers use it.
  ScratchFolder folder_;
  // The program has the opt folder to itself, so leftovers of an install show up in names_beside,
  // while the package and the release tree one level up do not.
  fs::path program_ = folder_ / "opt" / "vorla";
  fs::path package_ = folder_ / "vorla.tar.gz";
  std::map<std::string, std::string> before_;
};

TEST_F(PackageInstallTest, ReplacesTheWholeFolderAndLeavesNothingBeside) {
  const fs::path tree = folder_ / "release";
  make_program(tree, "1.1.0");
  fs::create_directories(tree / "lib");
  write_file(tree / "lib/libextra.so.1", "library");
  // Links that stay inside the folder must be accepted: one to a neighbour, one that climbs from
  // lib to the root and down into bin, and one to the folder it lies in.
  fs::create_symlink("libextra.so.1", tree / "lib/libextra.so");
  fs::create_symlink("../bin/vorla", tree / "lib/program");
  fs::create_symlink(".", tree / "share/vorla/here");

  ASSERT_TRUE(install_package(pack(tree), program_, "bin/vorla"));
  EXPECT_EQ(test::folder_snapshot(program_), test::folder_snapshot(tree));
  EXPECT_EQ(read_file(program_ / "bin/vorla"), "program 1.1.0");
  EXPECT_EQ(fs::status(program_ / "bin/vorla").permissions(), fs::perms(0755));
  EXPECT_EQ(names_beside(), std::vector<std::string>{"vorla"});
}

TEST_F(PackageInstallTest, SparseFilesKeepTheirHoles) {
  const fs::path tree = folder_ / "release";
  make_program(tree, "1.1.0");
  // Data between holes, a hole at the end, and a file that is one hole.
  write_file(tree / "share/vorla/model.bin", "");
  // Growing the empty file to 1 MiB fills it with zeros; the four bytes then written at 256 KiB
  // leave zeros on both sides of them.
  fs::resize_file(tree / "share/vorla/model.bin", 1 << 20);
  {
    // Opening for both reading and writing keeps the file's size, where a plain output stream
    // would truncate it.
    std::fstream model(tree / "share/vorla/model.bin", std::ios::in | std::ios::out);
    model.seekp(256 << 10);
    model << "data";
  }
  write_file(tree / "share/vorla/empty.bin", "");
  fs::resize_file(tree / "share/vorla/empty.bin", 64 << 10);
  // GNU tar's own sparse entries, found by looking for blocks of zeros.
  test::run_command({"tar", "--sparse", "--hole-detection=raw", "-czf", package_.string(), "-C",
                     tree.string(), "."});
  // The script exits with 0 only when exactly two entries are sparse, so the test cannot pass on a
  // package that stores these files in the ordinary way.
  ASSERT_NO_THROW(
      test::run_command({"python3", "-c",
                         "import sys, tarfile\n"
                         "sys.exit(sum(m.issparse() for m in tarfile.open(sys.argv[1])) != 2)",
                         package_.string()}))
      << "the package should hold the two files as sparse entries";

  ASSERT_TRUE(install_package(package_, program_, "bin/vorla"));
  EXPECT_EQ(test::folder_snapshot(program_), test::folder_snapshot(tree));
  // A lost hole at the end would show here: model.bin would stop soon after its data at 256 KiB
  // instead of reaching 1 MiB.
  EXPECT_EQ(fs::file_size(program_ / "share/vorla/model.bin"), 1u << 20);
  EXPECT_EQ(fs::file_size(program_ / "share/vorla/empty.bin"), 64u << 10);
}

TEST_F(PackageInstallTest, AnythingAmissLeavesTheOldProgramAsItWas) {
  // Together these three entries cover the old program's top-level names bin, vorla-program-folder
  // and share, so in the cases that only add to them the added entry is the reason for refusal.
  const std::array<std::string, 3> program = {"bin/vorla", "file", "program 2"};
  const std::array<std::string, 3> marker = {"vorla-program-folder", "file", ""};
  const std::array<std::string, 3> share = {"share/x", "file", "x"};
  struct Case {
    std::string why;
    std::vector<std::array<std::string, 3>> entries;
  };
  // In the case that climbs after going down, share/up points to ../here/.. and by its text ends
  // at the folder's root. But here is itself a link to the root, so the final .. leaves the
  // folder. The last case omits the marker, which the old folder has.
  const Case cases[] = {
      {"climbs out", {program, marker, share, {"../escaped", "file", "x"}}},
      {"climbs out deeper", {program, marker, share, {"share/../../escaped", "file", "x"}}},
      {"absolute path", {program, marker, share, {"/tmp/escaped", "file", "x"}}},
      {"writes through a link",
       {program, marker, share, {"out", "link", "/tmp"}, {"out/escaped", "file", "x"}}},
      {"hard link", {program, marker, share, {"share/y", "hardlink", "share/x"}}},
      {"link to an absolute path",
       {program, marker, share, {"share/shadow", "link", "/etc/shadow"}}},
      {"link that climbs out", {program, marker, share, {"share/up", "link", "../../.."}}},
      {"link to the folder's parent", {program, marker, share, {"up", "link", ".."}}},
      {"link that climbs after going down",
       {program, marker, share, {"here", "link", "."}, {"share/up", "link", "../here/.."}}},
      {"empty link", {program, marker, share, {"share/nothing", "link", ""}}},
      {"fifo", {program, marker, share, {"share/pipe", "fifo", ""}}},
      {"no program", {marker, share}},
      {"program is a folder", {{"bin/vorla", "folder", ""}, marker, share}},
      {"program is a link", {{"bin/vorla", "link", "/bin/sh"}, marker, share}},
      {"program twice", {program, program, marker, share}},
      {"drops what the folder holds", {program, share}},
  };
  // The cases share one program folder with no reset between them, which works because each
  // refusal has to leave it unchanged.
  for (const auto& c : cases) {
    const auto installed = install_package(pack_crafted(c.entries), program_, "bin/vorla");
    EXPECT_FALSE(installed) << c.why;
    EXPECT_EQ(test::folder_snapshot(program_), before_) << c.why;
    EXPECT_EQ(names_beside(), std::vector<std::string>{"vorla"}) << c.why;
    // Both the absolute path and the write through the link to /tmp would land here.
    EXPECT_FALSE(fs::exists("/tmp/escaped")) << c.why;
  }

  // The first two bytes are the gzip signature, so the refusal has to come from reading further
  // than those.
  write_file(package_, "\x1f\x8b not really gzip");
  EXPECT_FALSE(install_package(package_, program_, "bin/vorla"));
  EXPECT_EQ(test::folder_snapshot(program_), before_);

  const fs::path tree = folder_ / "release";
  make_program(tree, "2.0.0");
  // The missing execute permission is all that keeps this tree from being installable.
  fs::permissions(tree / "bin/vorla", fs::perms(0644));
  const auto not_executable = install_package(pack(tree), program_, "bin/vorla");
  ASSERT_FALSE(not_executable);
  EXPECT_EQ(not_executable.error().display(),
            "cannot install the update: the package holds no program bin/vorla that can run");
  EXPECT_EQ(test::folder_snapshot(program_), before_);
  EXPECT_EQ(names_beside(), std::vector<std::string>{"vorla"});
}

}  // namespace
}  // namespace vorla
