/*
 * Runs the downloads against a local file server and real temporary folders, then checks the
 * returned error, the destination, the part file and the progress reports. A test writes the files
 * to serve, calls serve(), and then downloads through fetch() or directly; prefixes in the
 * requested path, such as /chunked or /truncate, choose how the server answers. Stalls are timed
 * with a ManualClock that the test moves itself, so no test waits out a real time-out. Proxy and
 * certificate settings live in the process environment, which the fixture resets before each of
 * its tests.
 */
#include "core/net/download.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spdlog/fmt/fmt.h>

#include <algorithm>
#include <cstdlib>
#include <future>

#include "core/util/testing/log_capture.h"
#include "tests/tools/commands.h"
#include "tests/tools/file_server.h"
#include "tests/tools/test_files.h"

namespace vorla {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Being 64 bits wide, it keeps products such as 9 * MiB + 5 in the type that the sizes and
// progress counts use.
constexpr std::uint64_t MiB = 1 << 20;
// The expected errors below repeat these two: "model.bin" turns up in Incomplete and BadStatus,
// "filen" in Write.
constexpr DownloadNames NAMES{"model.bin", "filen"};

// GoogleTest builds a new fixture for each test, so folders and reports start out empty there.
// Cases looped over inside one test share them and have to reset what the previous case left.
class DownloadTest : public ::testing::Test {
 protected:
  // Environment variables outlive a test, and some tests below change these two. Without the
  // reset, an authority given to one test would still be trusted in the next, and a proxy
  // configured on the machine could come between a test and its loopback server.
  void SetUp() override {
    ::setenv("no_proxy", "127.0.0.1", 1);
    ::unsetenv("VORLA_CA_BUNDLE");
  }

  // server_ is null until this has run, and fetch() reads its address, so call this first. Passing
  // certificate files makes the server speak https instead of http.
  void serve(const std::optional<test::TlsFiles>& tls = std::nullopt) {
    server_ = test::FileServer::start(served_.path(), tls);
  }

  // Downloads into destination_ with no demand on how the file starts, and appends the received
  // counts to reports_. The path needs its leading slash, since it is joined straight onto the
  // server's address.
  DownloadResult<void> fetch(const std::string& path, std::uint64_t expected_size,
                             const DownloadSettings& settings = {}) {
    return download_file(
        server_->url() + path, destination_, expected_size, "", NAMES,
        [&](std::uint64_t bytes, std::uint64_t total) {
          reports_.push_back(bytes);
          // The size is known beforehand here, so it is the total in all reports, even when the
          // server announces no length.
          EXPECT_EQ(total, expected_size);
        },
        settings);
  }

  // The download ended as `error` says (none: with `body` in the destination), and left
  // no part file.
  void expect_outcome(const DownloadResult<void>& result, const std::optional<DownloadError>& error,
                      const std::string& body) {
    // On failure this requires that the destination does not exist, so callers remove any earlier
    // file first. The ASSERT lines return from this helper alone; the calling test carries on.
    if (error) {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), *error) << result.error().display();
      EXPECT_FALSE(std::filesystem::exists(destination_));
    } else {
      ASSERT_TRUE(result) << result.error().display();
      EXPECT_EQ(test::read_file(destination_), body);
    }
    EXPECT_FALSE(std::filesystem::exists(part_));
  }

  // Declaration order matters: downloads_ must exist before the two paths built from it, and
  // server_, declared later, is destroyed before the folder it serves.
  test::TempFolder served_;
  test::TempFolder downloads_;
  std::filesystem::path destination_ = downloads_ / "model.bin";
  // Written out rather than computed with part_file_path(), so a change in that naming rule shows
  // up as a failure in tests that put something at this path.
  std::filesystem::path part_ = downloads_ / "model.part";
  std::unique_ptr<test::FileServer> server_;
  std::vector<std::uint64_t> reports_;
};

TEST_F(DownloadTest, OnlyACompleteBodyOfTheExactSizeReplacesTheDestination) {
  // The 17 extra bytes make the size no multiple of the 1 MiB block, so the last, partly filled
  // block has to be written too.
  const std::string body = test::pattern_bytes(3 * MiB + 17);
  test::write_file(served_ / "m/model.bin", body);
  // A single byte too many must be enough for Incomplete, whether or not the server announces the
  // length.
  test::write_file(served_ / "m/long.bin", body + "x");
  serve();

  struct Case {
    std::string path;
    std::optional<DownloadError> error;  // none: success
  };
  const Case cases[] = {
      {"/m/model.bin", std::nullopt},
      {"/redirect/m/model.bin", std::nullopt},
      {"/chunked/m/model.bin", std::nullopt},
      {"/m/long.bin", DownloadError::Incomplete{"model.bin"}},
      {"/chunked/m/long.bin", DownloadError::Incomplete{"model.bin"}},
      {"/truncate/m/model.bin", DownloadError::Incomplete{"model.bin"}},
      {"/m/missing.bin", DownloadError::BadStatus{404, "model.bin"}},
      {"/status/500/m/model.bin", DownloadError::BadStatus{500, "model.bin"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Put back for each case, because a successful one replaces it. Finding it unchanged after a
    // failure shows that the destination was not touched.
    test::write_file(destination_, "the old file");
    reports_.clear();

    const auto result = fetch(c.path, body.size());

    if (c.error) {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), *c.error) << result.error().display();
      EXPECT_EQ(test::read_file(destination_), "the old file");
    } else {
      ASSERT_TRUE(result) << result.error().display();
      EXPECT_EQ(test::read_file(destination_), body);
      // At 3 MiB + 17 bytes the body never reaches the 4 MiB reporting step, which leaves just the
      // final report.
      EXPECT_THAT(reports_, ElementsAreArray({body.size()}));
    }
    EXPECT_FALSE(std::filesystem::exists(part_));
  }
}

TEST_F(DownloadTest, FetchesOnlyOverHttpsOrFromThisMachine) {
  const std::string body = test::pattern_bytes(1000);
  test::write_file(served_ / "m/model.bin", body);
  serve();
  const std::string port = server_->url().substr(server_->url().rfind(':') + 1);
  ::setenv("no_proxy", "127.0.0.1,localhost", 1);

  struct Case {
    std::string path;
    std::optional<DownloadError> error;  // none: success
  };
  // /location/ makes the server redirect to whatever follows it. Names under .invalid never
  // resolve, so InsecureUrl instead of a Network error shows that the address was judged before
  // any lookup. An empty or blank target gives nothing to follow, and the 302 itself becomes the
  // answer.
  const Case cases[] = {
      {"/location/http://localhost:" + port + "/m/model.bin", std::nullopt},
      {"/location/http://example.invalid/m/model.bin", DownloadError::InsecureUrl{"http"}},
      {"/location/ftp://127.0.0.1:" + port + "/m/model.bin", DownloadError::InsecureUrl{"ftp"}},
      {"/location/file:///etc/passwd", DownloadError::InsecureUrl{"file"}},
      {"/location/", DownloadError::BadStatus{302, "model.bin"}},
      {"/location/%20%20", DownloadError::BadStatus{302, "model.bin"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // The first case succeeds and leaves a file that expect_outcome() would take for a failed
    // download's leftover.
    std::filesystem::remove(destination_);
    expect_outcome(fetch(c.path, body.size()), c.error, body);
  }

  // Refused before anything is sent.
  const auto plain =
      download_file("http://example.invalid/model.bin", destination_, 10, "", NAMES, {});
  ASSERT_FALSE(plain);
  EXPECT_EQ(plain.error(), DownloadError(DownloadError::InsecureUrl{"http"}));
}

TEST_F(DownloadTest, AFileThatDoesNotStartLikeItsFormatIsRefused) {
  const std::string model = "lmgg" + test::pattern_bytes(2 * MiB);
  std::string page = "<!DOCTYPE html><html><body>Logg inn for å bruke nettet</body></html>";
  // Padded to the model's exact length, the page passes the size check, and only its first bytes
  // can give it away.
  page.resize(model.size(), ' ');
  test::write_file(served_ / "model.bin", model);
  test::write_file(served_ / "page.bin", page);
  serve();

  // The refusal must not depend on an announced length, which the chunked answer lacks.
  for (const std::string path : {"/page.bin", "/chunked/page.bin"}) {
    test::write_file(destination_, "the old file");
    const auto refused =
        download_file(server_->url() + path, destination_, page.size(), "lmgg", NAMES, {});
    ASSERT_FALSE(refused) << path;
    EXPECT_EQ(refused.error(), DownloadError(DownloadError::WrongContent{"model.bin"})) << path;
    EXPECT_EQ(test::read_file(destination_), "the old file") << path;
    EXPECT_FALSE(std::filesystem::exists(part_)) << path;
  }

  // The same prefix lets the real model through, and it replaces the old file that the refusals
  // left in place.
  const auto fetched =
      download_file(server_->url() + "/model.bin", destination_, model.size(), "lmgg", NAMES, {});
  ASSERT_TRUE(fetched) << fetched.error().display();
  EXPECT_EQ(test::read_file(destination_), model);
}

TEST_F(DownloadTest, APackageOfUnknownSizeIsTakenWhenItArrivesWhole) {
  const std::string body = test::pattern_bytes(3 * MiB + 5);
  test::write_file(served_ / "vorla.tar.gz", body);
  serve();

  struct Case {
    std::string path;
    std::uint64_t max_size;
    std::uint64_t announced;  // the total the observer hears; 0 when none was announced
    std::optional<DownloadError> error;
  };
  const DownloadError too_large = DownloadError::TooLarge{"vorla.tar.gz"};
  // The limit is inclusive: a body of 3 MiB + 5 bytes is taken at a maximum of exactly that and
  // refused at one byte less. The chunked cases have no announced length, so there the limit has
  // to be applied to the bytes as they arrive.
  const Case cases[] = {
      {"/vorla.tar.gz", body.size(), body.size(), std::nullopt},
      {"/redirect/vorla.tar.gz", body.size(), body.size(), std::nullopt},
      {"/chunked/vorla.tar.gz", body.size(), 0, std::nullopt},
      {"/truncate/vorla.tar.gz", body.size(), body.size(),
       DownloadError::Incomplete{"vorla.tar.gz"}},
      {"/missing.tar.gz", body.size(), 0, DownloadError::BadStatus{404, "vorla.tar.gz"}},
      {"/vorla.tar.gz", body.size() - 1, body.size(), too_large},
      {"/chunked/vorla.tar.gz", body.size() - 1, 0, too_large},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " at most " + std::to_string(c.max_size));
    std::filesystem::remove(destination_);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> chunks;
    // The names only shape error texts; the file still lands in destination_, which is why
    // expect_outcome() can check it.
    const auto result = download_package(
        server_->url() + c.path, destination_, c.max_size, {"vorla.tar.gz", "filen"},
        [&](std::uint64_t received, std::uint64_t total) { chunks.emplace_back(received, total); });
    expect_outcome(result, c.error, body);
    if (!c.error) {
      ASSERT_FALSE(chunks.empty());
      EXPECT_EQ(chunks.back().first, body.size());
    }
    // Failed cases are checked too, and may have no reports at all. Counts must strictly grow, so
    // the whole size is not reported a second time at the end, unlike in download_file.
    for (std::size_t i = 0; i < chunks.size(); ++i) {
      EXPECT_EQ(chunks[i].second, c.announced) << i;
      if (i > 0) {
        EXPECT_GT(chunks[i].first, chunks[i - 1].first) << i;
      }
    }
  }
}

// Compares whole sentences, so any change of wording in DisplayText has to be made here as well.
// No server is needed, hence no fixture.
TEST(DownloadErrorTest, TextsNameTheFile) {
  EXPECT_EQ(
      DownloadError(DownloadError::BadStatus{404, "ggml-nb-whisper-small-q5_0.bin"}).display(),
      "Serveren svarte 404 for ggml-nb-whisper-small-q5_0.bin");
  EXPECT_EQ(DownloadError(DownloadError::Incomplete{"a.bin"}).display(),
            "Nedlastingen av a.bin ble avbrutt før filen var komplett");
  EXPECT_EQ(DownloadError(DownloadError::TooLarge{"latest.json"}).display(),
            "latest.json er større enn en slik fil kan være, og ble ikke lastet ned");
  EXPECT_EQ(DownloadError(DownloadError::Network{"Timeout"}).display(), "Nettverksfeil: Timeout");
  // The same disk error under two stored_as values: the noun in the sentence comes from the
  // caller, not from the error type.
  EXPECT_EQ(DownloadError(DownloadError::Write{"Disk full", "modellfilen"}).display(),
            "Kunne ikke skrive modellfilen: Disk full");
  EXPECT_EQ(DownloadError(DownloadError::Write{"Disk full", "oppdateringsfilen"}).display(),
            "Kunne ikke skrive oppdateringsfilen: Disk full");
  EXPECT_EQ(DownloadError(DownloadError::InsecureUrl{"http"}).display(),
            "Laster ikke ned over «http»: bare https er trygt nok");
  EXPECT_EQ(
      DownloadError(DownloadError::WrongContent{"a.bin"}).display(),
      "Serveren sendte noe annet enn a.bin (kanskje en nettside); filen er ikke tatt vare på");
}

TEST_F(DownloadTest, ReportsAtMostOncePer4MiBAndOnceAtTheEnd) {
  struct Case {
    std::uint64_t size;
    std::vector<std::uint64_t> reports;
  };
  // 8 MiB is reported twice, once as the second 4 MiB step and once when the file is in place.
  // With 9 MiB + 5, the last 1 MiB + 5 bytes fall short of a third step and show up only in the
  // final report.
  const Case cases[] = {
      {3 * MiB, {3 * MiB}},
      {8 * MiB, {4 * MiB, 8 * MiB, 8 * MiB}},
      {9 * MiB + 5, {4 * MiB, 8 * MiB, 9 * MiB + 5}},
  };
  // Named by size, so the loop below can derive both the path and the expected size from one
  // number.
  for (const auto& c : cases) {
    test::write_file(served_ / fmt::format("{}.bin", c.size), test::pattern_bytes(c.size));
  }
  serve();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    reports_.clear();
    ASSERT_TRUE(fetch(fmt::format("/{}.bin", c.size), c.size));
    EXPECT_EQ(reports_, c.reports);
  }
}

TEST_F(DownloadTest, StartsAgainFromTheFirstByteOverALeftOverPartFile) {
  const std::string body = test::pattern_bytes(2 * MiB, 7);
  test::write_file(served_ / "model.bin", body);
  // Longer than the new body on purpose: writing over it without truncating would leave 3 MiB of
  // old bytes at the end, and appending would keep all 5 MiB.
  test::write_file(part_, test::pattern_bytes(5 * MiB, 1));
  serve();

  ASSERT_TRUE(fetch("/model.bin", body.size()));
  EXPECT_EQ(test::read_file(destination_), body);
  EXPECT_FALSE(std::filesystem::exists(part_));
}

TEST_F(DownloadTest, DiskErrorsAreWriteErrorsWithTheSystemsText) {
  test::write_file(served_ / "model.bin", test::pattern_bytes(2 * MiB + 3));
  serve();

  struct Case {
    std::string name;
    std::function<void()> prepare;
    std::filesystem::path destination;
    std::string description;
  };
  // The cases fail at different steps: putting the finished file in place, opening the part file
  // (twice), and writing. /dev/full can be opened but answers writes with "no space left", so a
  // link to it at the part file's path acts as a full disk.
  const Case cases[] = {
      {"a folder where the file should be", [&] { test::write_file(destination_ / "keep", "x"); },
       destination_, "Is a directory"},
      {"a folder where the part file should be",
       [&] { std::filesystem::create_directories(part_); }, destination_, "Is a directory"},
      {"a destination folder that does not exist", [] {}, downloads_ / "gone/model.bin",
       "No such file or directory"},
      {"a full disk", [&] { std::filesystem::create_symlink("/dev/full", part_); }, destination_,
       "No space left on device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous case set up before the next one prepares its own. For the link to
    // /dev/full, remove_all deletes the link and not the device.
    std::filesystem::remove_all(destination_);
    std::filesystem::remove_all(part_);
    c.prepare();

    const auto result =
        download_file(server_->url() + "/model.bin", c.destination, 2 * MiB + 3, "", NAMES, {});

    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), DownloadError(DownloadError::Write{c.description, "filen"}));
    // A folder at the part file's path was put there by the case itself and may stay; anything
    // else there is a leftover. exists() follows links, so a remaining link to /dev/full counts as
    // one.
    EXPECT_FALSE(std::filesystem::exists(part_) && !std::filesystem::is_directory(part_));
    if (std::filesystem::is_directory(destination_)) {
      // Applies to the case with a folder at the destination: the failed download must not have
      // cleared it to make room.
      EXPECT_TRUE(std::filesystem::exists(destination_ / "keep"));
    }
  }
}

TEST_F(DownloadTest, AnUnreachableServerIsANetworkError) {
  // Nothing listens on port 1 of the loopback address.
  const auto result =
      download_file("http://127.0.0.1:1/model.bin", destination_, 10, "", NAMES, {});

  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().is<DownloadError::Network>());
  // Only the start is compared, as the rest of the message is the HTTP library's own.
  EXPECT_THAT(result.error().display(),
              StartsWith("Nettverksfeil: Failed to connect to 127.0.0.1"));
}

TEST_F(DownloadTest, ARedirectLoopIsANetworkError) {
  serve();

  const auto result = fetch("/loop/model.bin", 10);

  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().is<DownloadError::Network>());
  EXPECT_THAT(result.error().display(), HasSubstr("redirects"));
  // A request after the loop's last one: once the server has logged it, it has logged
  // every request of the loop.
  EXPECT_FALSE(fetch("/sentinel.bin", 1));
  // Twelve is the eleven requests of the loop plus the sentinel. The sentinel fails because no
  // such file is served, but its request is logged all the same.
  const auto requests = server_->requests(12);
  // Must stop the test here, since back() on an empty vector is undefined.
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back(), "/sentinel.bin");
  EXPECT_EQ(std::ranges::count(requests, "/loop/model.bin"), 11) << "the first and ten redirects";
}

TEST_F(DownloadTest, GivesUpWhenTheResponseHeadDoesNotComeWithinTheStepTimeout) {
  serve();
  ManualClock clock;
  // fetch() blocks, so it runs on another thread while this one moves the clock. The clock is
  // declared before the future and so outlives it; the future's destructor waits for the thread
  // that uses the clock.
  auto download = std::async(std::launch::async, [&] {
    return fetch("/stall-head/model.bin", 10, DownloadSettings{.clock = &clock});
  });
  // Time may move only once the request has reached the server; otherwise the time-out could hit
  // the connecting step instead of the wait for the head.
  ASSERT_TRUE(server_->wait_for_line("GET /stall-head/model.bin"));

  // Exactly the default step_timeout, which the settings above leave alone, so reaching the limit
  // already counts as timing out.
  clock.advance(std::chrono::seconds(60));
  const auto result = download.get();

  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(),
            DownloadError(DownloadError::Network{"ingen data fra serveren på 60 sekunder"}));
  EXPECT_FALSE(std::filesystem::exists(part_));
}

TEST_F(DownloadTest, GivesUpWhenTheBodyStallsForTheStepTimeout) {
  // The server sends the first 4 MiB and then nothing; the report of those 4 MiB is the
  // moment the stall begins.
  test::write_file(served_ / "model.bin", test::pattern_bytes(6 * MiB));
  test::write_file(destination_, "the old file");
  serve();
  ManualClock clock;
  // A value other than the default also shows that the error text takes its number of seconds from
  // the settings.
  const DownloadSettings settings{.step_timeout = std::chrono::seconds(5), .clock = &clock};

  // The callback's single step of 5 seconds is all the time that passes, so the silence has to be
  // counted from no later than the moment the 4 MiB were reported.
  const auto result = download_file(
      server_->url() + "/stall-body/model.bin", destination_, 6 * MiB, "", NAMES,
      [&](std::uint64_t, std::uint64_t) { clock.advance(std::chrono::seconds(5)); }, settings);

  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(),
            DownloadError(DownloadError::Network{"ingen data fra serveren på 5 sekunder"}));
  EXPECT_EQ(test::read_file(destination_), "the old file");
  EXPECT_FALSE(std::filesystem::exists(part_));
}

TEST_F(DownloadTest, AStopRequestEndsAStalledBodyAndKeepsTheOldFile) {
  test::write_file(served_ / "model.bin", test::pattern_bytes(6 * MiB));
  test::write_file(destination_, "the old file");
  serve();
  // Set up before the download so that it catches the line logged when the download ends.
  testing::LogCapture log;
  std::stop_source stop;
  // Only the stop can end this: the clock never moves on.
  ManualClock clock;
  const DownloadSettings settings{.clock = &clock, .stop = stop.get_token()};

  // The stop is requested from inside the progress callback, when 4 MiB are already in the part
  // file, so there is partial data to clean up.
  const auto result = download_file(
      server_->url() + "/stall-body/model.bin", destination_, 6 * MiB, "", NAMES,
      [&](std::uint64_t, std::uint64_t) { stop.request_stop(); }, settings);

  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), DownloadError(DownloadError::Stopped{}));
  EXPECT_EQ(test::read_file(destination_), "the old file");
  EXPECT_FALSE(std::filesystem::exists(part_));
  // A stop is logged at info level, with the full address and the start of the same text the user
  // would see.
  EXPECT_TRUE(log.contains("info  vorla_core::net: download of " + server_->url() +
                           "/stall-body/model.bin failed: Nedlastingen ble stoppet"))
      << log.text();
}

TEST_F(DownloadTest, TrustsTheExtraCertificateAuthorityOnlyWhenGiven) {
  test::TempFolder certificates;
  const auto tls = test::make_test_certificates(certificates.path());
  const std::string body = test::pattern_bytes(MiB + 1);
  test::write_file(served_ / "model.bin", body);
  serve(tls.server);
  // Over plain http both downloads below would succeed or fail for reasons that have nothing to do
  // with certificates.
  ASSERT_THAT(server_->url(), StartsWith("https://"));

  // Going through a redirect means that both requests have to pass the certificate check.
  const auto untrusted = fetch("/redirect/model.bin", body.size());
  ASSERT_FALSE(untrusted);
  EXPECT_THAT(untrusted.error().display(), StartsWith("Nettverksfeil: SSL certificate problem"));

  ::setenv("VORLA_CA_BUNDLE", tls.authority.c_str(), 1);
  // Succeeds in the same process that was just refused, so the variable has to be read anew for a
  // download and not once at startup.
  const auto trusted = fetch("/redirect/model.bin", body.size());
  ASSERT_TRUE(trusted) << trusted.error().display();
  EXPECT_EQ(test::read_file(destination_), body);
}

TEST(PartFileTest, APartFileReplacesTheLastExtension) {
  // Only what follows the last dot is replaced: "b10909.tar.gz" keeps ".tar", and the dots inside
  // "v5.1.2" stay. It follows that "a.bin" and "a.gguf" in one folder would share the part file
  // "a.part".
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/m/ggml-nb-whisper-large-q5_0.bin", "/m/ggml-nb-whisper-large-q5_0.part"},
      {"/m/ggml-silero-v5.1.2.bin", "/m/ggml-silero-v5.1.2.part"},
      {"/m/Qwen3-4B-Instruct-2507-Q4_K_M.gguf", "/m/Qwen3-4B-Instruct-2507-Q4_K_M.part"},
      {"/d/llama/b10909.tar.gz", "/d/llama/b10909.tar.part"},
      {"/m/model", "/m/model.part"},
  };
  for (const auto& [destination, part] : cases)
    EXPECT_EQ(part_file_path(destination), part) << destination;
}

}  // namespace
}  // namespace vorla
