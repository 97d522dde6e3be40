/*
 * Runs installs from the check to the restart: a local server publishes signed packages, a check
 * makes one pending, and install_update downloads it and replaces a program folder on disk. The
 * tests vary the signer, the key, the size limit, the time-out and the package to make the install
 * fail at a chosen step, then compare the folder, the status, the updating flag and the tray with
 * what they should be. A scripted facility is used where the download itself has to change the
 * status. A check must come before the install, which takes only what is pending.
 */
#include "app/updater/update_install.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <map>
#include <random>

#include "app/state/status_control.h"
#include "app/state/status_json.h"
#include "app/updater/testing/update_fixture.h"
#include "app/updater/update_check.h"
#include "core/util/refusal.h"

namespace vorla {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;
using testing::UpdateFixture;

constexpr const char* kIdle = R"({"kind":"idle"})";
constexpr const char* kPaused = R"({"kind":"paused"})";

// Bytes that gzip cannot shrink.
std::string random_bytes(std::size_t size) {
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937_64 generator(7);
  std::string bytes(size, '\0');
  for (auto& byte : bytes)
    byte = static_cast<char>(generator());
  return bytes;
}

class UpdateInstallTest : public UpdateFixture {
 protected:
  // Publishes `version` and lets a check find it.
  void find(const std::string& version, const std::string& signer = "release") {
    server.publish(version, new_program(version), signer);
    ASSERT_TRUE(check_for_update(*updates, h.state.get()));
    // Cleared after the check, so the tray lines a test sees come from the install.
    tray->clear();
  }

  // Publishes `version` signed by `signer` and lets a program that trusts `public_key` find
  // it.
  void find_with_key(const std::string& version, const std::string& signer,
                     const std::string& public_key) {
    // The new store also drops whatever an earlier case left pending in the old one.
    updates = make_updates({.endpoint = server.endpoint(),
                            .public_key = public_key,
                            .current_version = "1.0.0",
                            .program_folder = program_});
    find(version, signer);
  }

  std::string installed_program() const { return test::read_file(program_ / "bin/vorla"); }
  std::string status() const { return status_to_json(h.state->status.get()); }
};

TEST_F(UpdateInstallTest, InstallsTheVerifiedPackageAndRestarts) {
  find("1.2.0");
  ASSERT_TRUE(install_update(h.state, updates));

  // The script names its version, so its text tells which program is in place.
  EXPECT_EQ(installed_program(), "#!/bin/sh\necho 1.2.0\n");
  // A file outside bin/ shows that more than the executable was replaced.
  EXPECT_EQ(test::read_file(program_ / "share/vorla/sounds/start.wav"), "sound of 1.2.0");
  EXPECT_THAT(h.shell->calls(), Contains("restart"));
  EXPECT_FALSE(updates->pending());
  // The running process is still 1.0.0 until the restart; only the pending version is gone.
  EXPECT_EQ(events("update").back(), R"({"current":"1.0.0","available":null})");
  EXPECT_EQ(events("update-progress").back(), "1");
  // Dictation stays paused until the new program runs; the tray showed the download.
  EXPECT_EQ(status(), kPaused);
  EXPECT_THAT(tray->calls_starting_with("status "),
              Contains(StartsWith("status Laster ned oppdatering, ")));
  // This line without a text comes from disable_pause_item, which leaves the item's wording as it
  // was.
  EXPECT_THAT(tray->calls(), Contains("pause (off)"));
  EXPECT_EQ(tray->calls().back(), "update Se etter oppdatering");
  // Nothing but the program folder is left beside it.
  EXPECT_THAT(test::folder_snapshot(installed_.path()),
              Not(Contains(::testing::Key(StartsWith(".")))));
}

TEST_F(UpdateInstallTest, ReportsEachPercentageOnceAndTheTrayFollows) {
  // Big enough to arrive in many pieces.
  const auto version = new_program("1.2.0");
  // 1 << 20 is one mebibyte. The bytes must resist gzip, or the package would shrink and arrive in
  // few pieces.
  test::write_file(version / "share/vorla/big.bin", random_bytes(1 << 20));
  server.publish("1.2.0", version);
  ASSERT_TRUE(check_for_update(*updates, h.state.get()));
  ASSERT_TRUE(install_update(h.state, updates));
  std::vector<double> progress;
  for (const auto& payload : events("update-progress"))
    progress.push_back(std::stod(payload));
  // The download's reports, then 1 once more as the install begins.
  ASSERT_GE(progress.size(), 3u);
  EXPECT_EQ(progress.back(), 1.0);
  progress.pop_back();
  // With the extra 1 removed, the download's own last report must be 1 as well.
  EXPECT_EQ(progress.back(), 1.0);
  // Whole percentages must rise strictly: 0.414 followed by 0.418 would give 41 twice and fail.
  for (std::size_t i = 1; i < progress.size(); ++i)
    EXPECT_LT(static_cast<int>(progress[i - 1] * 100), static_cast<int>(progress[i] * 100));
  // The first text comes before any data; then one for each of the download's reports.
  const auto texts = tray->calls_starting_with("status ");
  EXPECT_EQ(texts.front(), "status Laster ned oppdatering");
  // progress has lost its last entry by now, so n download reports stand against n + 1 texts.
  EXPECT_EQ(texts.size(), progress.size() + 1);
  EXPECT_EQ(texts.back(), "status Laster ned oppdatering, 100 %");
}

TEST_F(UpdateInstallTest, WithoutAKnownSizeProgressIsZeroOnce) {
  // Served through this path, the package comes without a size known in advance, so no fraction
  // can be worked out.
  server.serve_package_through("/chunked");
  find("1.2.0");
  ASSERT_TRUE(install_update(h.state, updates));
  // The 0 is the download's only report, and the 1 is sent as the install begins.
  EXPECT_THAT(events("update-progress"), ElementsAre("0", "1"));
  // Without a size the report's text has no percentage, so it equals the text shown before the
  // download.
  EXPECT_THAT(tray->calls_starting_with("status "),
              ElementsAre("status Laster ned oppdatering", "status Laster ned oppdatering"));
  EXPECT_EQ(installed_program(), "#!/bin/sh\necho 1.2.0\n");
}

TEST_F(UpdateInstallTest, APackageThatDoesNotVerifyIsNeverInstalled) {
  struct Case {
    std::string name;
    std::string signer;
    bool tamper;
    std::string public_key;
    bool paused_before;
  };
  // The second case starts paused, to show that a failed install keeps the user's pause while the
  // others end in idle.
  const Case cases[] = {
      {"one byte changed", "release", true, server.public_key(), false},
      {"signed by another key", "other", false, server.public_key(), true},
      {"another key id", "release", false, server.public_key_with_other_id(), false},
  };
  const auto before = test::folder_snapshot(program_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    find_with_key("1.2.0", c.signer, c.public_key);
    // The package is changed after the check, when its release is already pending.
    if (c.tamper) {
      // Flipping one bit of the middle byte keeps the length, so a comparison of sizes would not
      // notice the change.
      std::string package = test::read_file(server.package("1.2.0"));
      package[package.size() / 2] ^= 0x01;
      test::write_file(server.package("1.2.0"), package);
    }
    // All cases share one state, so false here also lifts the pause that the second case leaves
    // behind.
    set_paused(h.state, c.paused_before);
    tray->clear();

    const auto installed = install_update(h.state, updates);
    ASSERT_FALSE(installed);
    EXPECT_THAT(installed.error().display(),
                StartsWith("Oppdateringen er ikke signert av Vorla og blir ikke installert: "));
    EXPECT_EQ(test::folder_snapshot(program_), before);
    EXPECT_EQ(status(), c.paused_before ? kPaused : kIdle);
    EXPECT_FALSE(h.state->updating.load());
    // A failed download does not clear the release, so the install can be tried again.
    EXPECT_TRUE(updates->pending());
    EXPECT_THAT(h.shell->calls(), Not(Contains("restart")));
    // The tray shows the status again, with the pause item back.
    const std::string pause_item =
        c.paused_before ? "pause Fortsett (on)" : "pause Pause lytting (on)";
    // The refresh at the claim's end writes the pause item last. A paused state offers "Fortsett"
    // and an idle one "Pause lytting".
    EXPECT_EQ(tray->calls().back(), pause_item);
  }
}

TEST_F(UpdateInstallTest, APackageLargerThanTheLimitIsCutOffAndNeverInstalled) {
  server.publish("1.2.0", new_program("1.2.0"));
  // The limit below is one byte less than this, the largest limit that the package still exceeds.
  const std::uint64_t package_size = fs::file_size(server.package("1.2.0"));
  updates = make_updates({.endpoint = server.endpoint(),
                          .public_key = server.public_key(),
                          .current_version = "1.0.0",
                          .program_folder = program_,
                          .package_size_limit = package_size - 1});
  ASSERT_TRUE(check_for_update(*updates, h.state.get()));
  const auto before = test::folder_snapshot(program_);

  const auto installed = install_update(h.state, updates);
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error().display(),
            "Kunne ikke laste ned oppdateringen: oppdateringen er større enn en slik fil kan være, "
            "og ble ikke lastet ned");
  EXPECT_EQ(test::folder_snapshot(program_), before);
  EXPECT_EQ(status(), kIdle);
  EXPECT_FALSE(h.state->updating.load());
}

TEST_F(UpdateInstallTest, APackageThatCannotBeStoredSaysSoInItsOwnWords) {
  // The package is stored beside the program folder, here inside a plain file.
  test::TempFolder elsewhere;
  // A plain file where a parent folder is needed makes the write fail with the system's "Not a
  // directory", which the message then carries.
  test::write_file(elsewhere / "file", "not a folder");
  updates = make_updates({.endpoint = server.endpoint(),
                          .public_key = server.public_key(),
                          .current_version = "1.0.0",
                          .program_folder = elsewhere / "file/vorla"});
  // The check succeeds because it does not need the program folder; the trouble starts with the
  // download.
  find("1.2.0");

  const auto installed = install_update(h.state, updates);
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error().display(),
            "Kunne ikke laste ned oppdateringen: Kunne ikke skrive oppdateringsfilen: Not a "
            "directory");
  EXPECT_EQ(status(), kIdle);
  EXPECT_FALSE(h.state->updating.load());
}

TEST_F(UpdateInstallTest, APackageSignedByAnotherKeyIsRefusedBeforeItsDownload) {
  struct Case {
    std::string name;
    std::string signer;
    std::string public_key;
  };
  const Case cases[] = {
      {"signed by another key", "other", server.public_key()},
      {"another key id", "release", server.public_key_with_other_id()},
  };
  // Grows from case to case, because the server's log does too.
  std::vector<std::string> requests;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    find_with_key("1.2.0", c.signer, c.public_key);
    const auto installed = install_update(h.state, updates);
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error().display(),
              "Oppdateringen er ikke signert av Vorla og blir ikke installert: the package was "
              "signed with another key");
    // One more look at the manifest: the server has logged every earlier request by then.
    ASSERT_TRUE(check_for_update(*updates, h.state.get()));
    // Each case adds two looks at the manifest, one in find and one just above. A request for the
    // package would stand between them and break the comparison.
    requests.insert(requests.end(), 2, "/latest.json");
    EXPECT_EQ(server.server().requests(requests.size()), requests);
  }
}

TEST_F(UpdateInstallTest, RefusesAtOnceWhenItCannotStart) {
  find("1.2.0");
  struct Case {
    std::string name;
    Status status;
    bool updating;
    bool registered;
    std::string text;
    std::string_view kind;
  };
  // Each row has a single obstacle, so the text and the kind can come only from that one.
  const Case cases[] = {
      {"recording", status::Recording{}, false, true,
       "Vorla er opptatt. Prøv igjen når statusen er «Klar».", "busy"},
      {"setting up", status::Loading{}, false, true,
       "Vorla er opptatt. Prøv igjen når statusen er «Klar».", "busy"},
      {"installing", status::Idle{}, true, true, "En oppdatering installeres allerede.",
       "update_running"},
      {"no store", status::Idle{}, false, false, "Oppdateringstilstanden er ikke registrert.",
       "updates_not_registered"},
  };
  for (const auto& c : cases) {
    h.state->status.store(c.status);
    h.state->updating.store(c.updating);
    tray->clear();
    const auto installed = install_update(h.state, c.registered ? updates : nullptr);
    ASSERT_FALSE(installed) << c.name;
    EXPECT_EQ(installed.error().display(), c.text) << c.name;
    EXPECT_EQ(failure_kind_id(installed.error()), c.kind) << c.name;
    // The flag must be as the row set it: a refused install may not clear the flag of the install
    // that holds it.
    EXPECT_EQ(h.state->updating.load(), c.updating) << c.name;
    EXPECT_EQ(h.state->status.get(), c.status) << c.name;
    // A refusal creates no claim, so no destructor refreshes the tray.
    EXPECT_THAT(tray->calls(), IsEmpty()) << c.name;
  }
  h.state->updating.store(false);
  // The state is looked at before the store and the pending release, so a null state alone decides
  // this answer.
  const auto not_ready = install_update(nullptr, updates);
  EXPECT_EQ(not_ready.error().display(), "Vorla er ikke klar.");
  EXPECT_EQ(failure_kind_id(not_ready.error()), "not_ready");
  updates->clear_pending();
  // The state is free and the store is there, so only the missing release is left to refuse on.
  const auto nothing_pending = install_update(h.state, updates);
  EXPECT_EQ(nothing_pending.error().display(), "Ingen oppdatering er klar.");
  EXPECT_EQ(failure_kind_id(nothing_pending.error()), "no_update");
  EXPECT_FALSE(h.state->updating.load());
  EXPECT_EQ(installed_program(), "#!/bin/sh\necho 1.0.0\n");
}

TEST_F(UpdateInstallTest, ASecondInstallDuringTheDownloadIsRefused) {
  // Big enough that the server stalls partway, with a time-out short enough to end it.
  const auto version = new_program("1.2.0");
  test::write_file(version / "share/vorla/big.bin", random_bytes(6 << 20));
  server.serve_package_through("/stall-body");
  server.publish("1.2.0", version);
  updates = make_updates({.endpoint = server.endpoint(),
                          .public_key = server.public_key(),
                          .current_version = "1.0.0",
                          .program_folder = program_,
                          .download = {.step_timeout = std::chrono::seconds(2)}});
  ASSERT_TRUE(check_for_update(*updates, h.state.get()));

  // install_update blocks its thread for the whole download, so the first one needs a thread of
  // its own for the second to overlap it.
  auto first = std::async(std::launch::async, [&] { return install_update(h.state, updates); });
  // The stall line shows that the first install is inside its download and so already holds the
  // claim.
  ASSERT_TRUE(server.server().wait_for_line("STALL /stall-body/vorla-1.2.0.tar.gz"));
  const auto second = install_update(h.state, updates);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().display(), "En oppdatering installeres allerede.");
  // This is the first install's pause; the refused second one has not lifted it.
  EXPECT_EQ(status(), kPaused);

  // Returns once the two-second step time-out has failed the stalled download.
  const auto failed = first.get();
  ASSERT_FALSE(failed);
  EXPECT_THAT(failed.error().display(), StartsWith("Kunne ikke laste ned oppdateringen: "));
  EXPECT_EQ(status(), kIdle);
  EXPECT_FALSE(h.state->updating.load());
  EXPECT_EQ(installed_program(), "#!/bin/sh\necho 1.0.0\n");
  EXPECT_EQ(tray->calls().back(), "pause Pause lytting (on)");
}

TEST_F(UpdateInstallTest, AFailedInstallKeepsTheOldProgramAndShowsAnError) {
  // The package lacks share/, which the installed folder has: it is refused before the swap.
  const auto version = new_program("1.2.0");
  fs::remove_all(version / "share");
  server.publish("1.2.0", version);
  ASSERT_TRUE(check_for_update(*updates, h.state.get()));
  const auto before = test::folder_snapshot(program_);

  const auto installed = install_update(h.state, updates);
  ASSERT_FALSE(installed);
  EXPECT_THAT(installed.error().display(), StartsWith("Kunne ikke installere oppdateringen: "));
  EXPECT_EQ(test::folder_snapshot(program_), before);
  // The status shows the general text, while the caller gets the cause. The text that names an old
  // copy is kept for a program folder that could not be put back.
  EXPECT_EQ(status(), R"({"kind":"error","message":"Oppdateringen feilet. Start Vorla på nytt."})");
  EXPECT_FALSE(h.state->updating.load());
  EXPECT_THAT(h.shell->calls(), Not(Contains("restart")));
  // The error outlasts the claim: its end does not turn the status back to idle, and the refresh
  // draws the pause item disabled.
  EXPECT_EQ(tray->calls().back(), "pause Pause lytting (off)");
}

// Finds 1.2.0 and "downloads" it while `during_download` runs; records installs.
class ScriptedFacility final : public UpdateFacility {
 public:
  // The callback runs inside download(), on the thread that called install_update, so its effect
  // is in place before the status is looked at again.
  explicit ScriptedFacility(std::function<void()> during_download)
      : during_download_(std::move(during_download)) {}

  UpdateResult<std::optional<UpdateRelease>> find_newer() override {
    // The other fields can stay empty because the scripted download and install read nothing from
    // the release.
    return UpdateRelease{*SemanticVersion::parse("1.2.0"), "", std::nullopt, "", ""};
  }
  UpdateResult<VerifiedPackage> download(const UpdateRelease&, const TransferProgress&) override {
    during_download_();
    return VerifiedPackage({});
  }
  UpdateResult<void> install(const VerifiedPackage&) override {
    ++installs;
    return {};
  }

  // Counts the calls to install(), so a test can show that the install stopped before that step.
  std::atomic<int> installs{0};

 private:
  std::function<void()> during_download_;
};

TEST_F(UpdateInstallTest, ADictationStartedDuringTheDownloadStopsTheInstall) {
  auto facility =
      std::make_unique<ScriptedFacility>([this] { h.state->status.store(status::Recording{}); });
  // Taken before the facility moves into the store, which owns it from then on; the reference is
  // valid only while that store lives.
  ScriptedFacility& scripted = *facility;
  updates = std::make_shared<Updates>(std::move(facility), "1.0.0");
  ASSERT_TRUE(check_for_update(*updates, h.state.get()));

  const auto installed = install_update(h.state, updates);
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error().display(), "Vorla er opptatt. Prøv igjen når statusen er «Klar».");
  EXPECT_EQ(scripted.installs.load(), 0);
  EXPECT_FALSE(h.state->updating.load());
  EXPECT_TRUE(updates->pending());
  // Not even the final 1 is sent, because the status is looked at before it.
  EXPECT_EQ(events("update-progress"), std::vector<std::string>{});
  // The tray shows the dictation again.
  EXPECT_EQ(tray->calls().back(), "pause Pause lytting (off)");
  EXPECT_THAT(tray->calls(), Contains("status Lytter"));
}

TEST_F(UpdateInstallTest, AProgramThatIsNotInstalledCannotUpdateItself) {
  updates = make_updates({.endpoint = server.endpoint(),
                          .public_key = server.public_key(),
                          .current_version = "1.0.0",
                          .program_folder = std::nullopt});
  // A check works without a program folder; only the install needs one.
  find("1.2.0");
  const auto installed = install_update(h.state, updates);
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error().display(),
            "Denne Vorla er ikke installert med «cmake --install» og kan ikke oppdatere seg selv");
  EXPECT_EQ(status(), kIdle);
  // The refusal comes before the package is asked for.
  EXPECT_THAT(server.server().requests(), Not(Contains("/vorla-1.2.0.tar.gz")));
}

}  // namespace
}  // namespace vorla
