/*
 * Exercises the runtime's path layout and its install sequence against a local file server, plus
 * the SHA-256 helper. A test fills a source tree, publish() packs and serves it, and ensure() runs
 * the install into a temporary data folder while recording progress. Tests that expect a failure
 * alter the published description first, or pack a tree without the server, and then check both
 * the error and what is left on disk.
 */
#include "core/models/llama_runtime.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/models/file_sha256.h"
#include "tests/tools/commands.h"
#include "tests/tools/file_server.h"
#include "tests/tools/test_files.h"

namespace vorla {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
namespace fs = std::filesystem;

// One call of the progress reporter, with the label copied into an owned string so that it
// outlives the call.
struct Status {
  std::string file;
  float progress;
};

class LlamaRuntimeTest : public ::testing::Test {
 protected:
  // Loopback requests must bypass a proxy set in the environment. The release host set here holds
  // until publish() replaces it.
  void SetUp() override {
    ::setenv("no_proxy", "127.0.0.1", 1);
    ::unsetenv("VORLA_CA_BUNDLE");
    // Nothing listens here: any request fails.
    ::setenv("VORLA_RELEASE_HOST", "http://127.0.0.1:1", 1);
  }

  // Packs the tree into the release archive on the server and describes it.
  RuntimeArchive publish() {
    // Files must be in tree_ before this runs, since tar packs the tree as it stands. With -C the
    // entries start at "llama-test", not at the temporary folder's path.
    const fs::path archive = served_ / "releases/llama-test.tar.gz";
    fs::create_directories(archive.parent_path());
    test::run_command({"tar", "-czf", archive.string(), "-C", tree_.string(), "llama-test"});
    sha256_ = file_sha256(archive).value();
    server_ = test::FileServer::start(served_.path());
    ::setenv("VORLA_RELEASE_HOST", server_->url().c_str(), 1);
    // Size and digest are taken from the archive just packed, so the description matches it until
    // a test changes a field.
    return RuntimeArchive{"llama-test.tar.gz", "/releases/llama-test.tar.gz",
                          fs::file_size(archive), sha256_};
  }

  // Leaves the settings at their defaults and adds the reported progress to statuses_, which keeps
  // growing over repeated calls.
  DownloadResult<fs::path> ensure(const RuntimeArchive& archive) {
    return ensure_llama_runtime_from(archive, models_,
                                     [this](std::string_view file, float progress) {
                                       statuses_.push_back({std::string(file), progress});
                                     });
  }

  // Gives an empty list when no server was started, so a test can ask without calling publish().
  std::vector<std::string> requests(std::size_t at_least = 0) const {
    return server_ ? server_->requests(at_least) : std::vector<std::string>{};
  }

  // Members are initialised in this order, so work_ must precede the paths built from it. server_
  // comes after served_ and is therefore stopped before its folder is destroyed.
  test::TempFolder work_;
  fs::path tree_ = work_ / "tree";
  test::TempFolder served_;
  fs::path data_ = work_ / "data";
  fs::path models_ = data_ / "models";
  fs::path runtime_ = data_ / "llama/b10909";
  std::string sha256_;
  std::unique_ptr<test::FileServer> server_;
  std::vector<Status> statuses_;
};

// Covers an absolute path, the same path with a trailing slash, and a bare name that has no
// parent.
TEST_F(LlamaRuntimeTest, LivesBesideTheModelsFolder) {
  const auto layout = llama_runtime_layout("/data/models");
  EXPECT_EQ(layout.runtime_folder, "/data/llama/b10909");
  EXPECT_EQ(layout.executable, "/data/llama/b10909/llama-server");
  EXPECT_EQ(layout.archive, "/data/llama/b10909.tar.gz");
  EXPECT_EQ(llama_runtime_layout("/data/models/").runtime_folder, "/data/llama/b10909");
  EXPECT_EQ(llama_runtime_layout("models").runtime_folder, "models/llama/b10909");
}

TEST_F(LlamaRuntimeTest, InstallsTheVerifiedArchiveFlatAndRemovesIt) {
  test::write_file(tree_ / "llama-test/build/bin/llama-server", "server");
  fs::permissions(tree_ / "llama-test/build/bin/llama-server", fs::perms(0755));
  test::write_file(tree_ / "llama-test/build/lib/libllama.0.dylib", "llama");
  // The link target is relative, so it still resolves once both library files lie side by side in
  // the runtime folder.
  fs::create_symlink("libllama.0.dylib", tree_ / "llama-test/build/lib/libllama.dylib");
  const RuntimeArchive archive = publish();

  const auto executable = ensure(archive);

  ASSERT_TRUE(executable) << executable.error().display();
  EXPECT_EQ(*executable, runtime_ / "llama-server");
  EXPECT_EQ(test::read_file(*executable), "server");
  // The mode has to survive packing and unpacking, or the server could not be started.
  EXPECT_EQ(fs::status(*executable).permissions(), fs::perms(0755));
  EXPECT_EQ(fs::read_symlink(runtime_ / "libllama.dylib"), "libllama.0.dylib");
  EXPECT_FALSE(fs::exists(data_ / "llama/b10909.tar.gz"));
  EXPECT_FALSE(fs::exists(data_ / "llama/b10909.tar.part"));
  // A single report is expected for this tiny archive, with all bytes received: size divided by
  // size is exactly 1.
  ASSERT_EQ(statuses_.size(), 1u);
  EXPECT_EQ(statuses_[0].file, "llama.cpp");
  EXPECT_EQ(statuses_[0].progress, 1.0f);

  // Installed: the next call asks nothing of the network.
  server_.reset();
  // Cleared so that the check below sees only reports from the second call.
  statuses_.clear();
  EXPECT_EQ(ensure(archive), runtime_ / "llama-server");
  EXPECT_THAT(statuses_, IsEmpty());
}

// publish() is not called, so the release host refuses connections and an attempted install would
// fail. Success shows that the file's presence alone decided, without regard to its contents or
// mode.
TEST_F(LlamaRuntimeTest, AnyExistingServerFileCountsAsInstalled) {
  test::write_file(runtime_ / "llama-server", "not even executable");

  EXPECT_EQ(ensure(pinned_llama_archive()), runtime_ / "llama-server");
}

TEST_F(LlamaRuntimeTest, RefusesToInstallWithoutAPinnedDigest) {
  test::write_file(tree_ / "llama-test/llama-server", "server");
  RuntimeArchive archive = publish();
  archive.sha256 = "";

  const auto result = ensure(archive);

  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().is<DownloadError::Unverified>());
  EXPECT_EQ(result.error().display(),
            "Kunne ikke verifisere llama-test.tar.gz: denne utgaven av Vorla mangler "
            "kontrollsummen som trengs for å installere den");
  // The server is running, so an empty list means that the refusal came before the download.
  EXPECT_THAT(requests(), IsEmpty());
  EXPECT_FALSE(fs::exists(data_ / "llama"));
}

TEST_F(LlamaRuntimeTest, RemovesAnArchiveThatIsNotThePinnedOne) {
  test::write_file(tree_ / "llama-test/llama-server", "server");
  RuntimeArchive archive = publish();
  // It has the length of a real digest, so the mismatch is found by comparing digits, not lengths.
  const std::string other_digest(64, 'a');
  archive.sha256 = other_digest;

  const auto result = ensure(archive);

  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().display(),
            "Kunne ikke verifisere llama-test.tar.gz: innholdet er ikke det som var ventet, og "
            "filen er slettet");
  EXPECT_FALSE(fs::exists(data_ / "llama/b10909.tar.gz"));
  // The runtime folder is created only after verification, so it must not exist here.
  EXPECT_FALSE(fs::exists(runtime_));
}

TEST_F(LlamaRuntimeTest, AnArchiveWithoutTheServerLeavesWhatItUnpacked) {
  test::write_file(tree_ / "llama-test/lib/libllama.dylib", "llama");
  const RuntimeArchive archive = publish();

  const auto result = ensure(archive);

  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().display(),
            "Kunne ikke skrive modellfilen: llama-server manglet i arkivet");
  // Unpacked files stay, but without llama-server among them a later call would install again.
  EXPECT_EQ(test::read_file(runtime_ / "libllama.dylib"), "llama");
  EXPECT_FALSE(fs::exists(data_ / "llama/b10909.tar.gz"));
}

TEST_F(LlamaRuntimeTest, DownloadFailuresPassThroughWithTheArchiveName) {
  test::write_file(tree_ / "llama-test/llama-server", "server");
  RuntimeArchive archive = publish();
  archive.url_path = "/releases/missing.tar.gz";

  const auto result = ensure(archive);

  ASSERT_FALSE(result);
  // The error carries the archive's file_name, not the last part of the requested path, which is
  // missing.tar.gz.
  EXPECT_EQ(result.error(), DownloadError(DownloadError::BadStatus{404, "llama-test.tar.gz"}));
  // Exactly one request is expected, so a 404 must not be retried.
  EXPECT_THAT(requests(1), ElementsAre("/releases/missing.tar.gz"));
}

// The expected value also fixes the output form as lower-case hex. A missing file must give an
// error, not a digest.
TEST(FileSha256Test, MatchesTheStandardsTestVector) {
  test::TempFolder folder;
  test::write_file(folder / "abc", "abc");
  EXPECT_EQ(file_sha256(folder / "abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_FALSE(file_sha256(folder / "missing"));
}

}  // namespace
}  // namespace vorla
