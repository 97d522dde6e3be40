// The local language model on Linux, from setup to a dictation's cleanup, with the fake
// llama-server found or installed each way the program looks for one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <thread>

#include "app/state/setup.h"
#include "app/state/testing/dictation_harness.h"
#include "app/state/testing/real_llama_setup.h"
#include "core/models/file_sha256.h"
#include "core/models/model_file.h"
#include "tests/tools/commands.h"
#include "tests/tools/fake_llama.h"
#include "tests/tools/file_server.h"
#include "tests/tools/scoped_environment.h"
#include "tests/tools/test_files.h"

namespace vorla {
namespace {

using ::testing::Contains;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

// The tests compare these statuses as exact text, so key order and spacing matter.
constexpr const char* kLoading = R"({"kind":"loading"})";
constexpr const char* kIdle = R"({"kind":"idle"})";
constexpr const char* kAnswer = "Hei og hå, sa modellen.";

// Declared ahead because the two types need each other: Way::prepare takes the fixture by
// reference, while the fixture's base class is built on Way.
struct LocalLanguageModelTest;

// One way the program comes to its llama-server: `prepare` sets it up and gives the PATH
// that setup then searches.
struct Way {
  std::string name;
  // Runs in the test body on a finished fixture, so it can change the environment members or start
  // the file server before setup begins.
  std::function<std::string(LocalLanguageModelTest&)> prepare;
  // Every status expected up to the end of setup, in order; a missing or additional one fails the
  // test.
  std::vector<std::string> setup_statuses;
};

// GoogleTest finds this by its name and uses it to show the parameter; a std::function inside Way
// has no readable form of its own.
void PrintTo(const Way& way, std::ostream* out) {
  *out << way.name;
}

// Member order matters here. The environment guards come before `dictation`, so the state is
// created with them in place and destroyed before they are undone. The constructor body runs after
// all members exist, which is why it can save settings and write the model file through
// `dictation.state`.
struct LocalLanguageModelTest : ::testing::TestWithParam<Way> {
  LocalLanguageModelTest() {
    Settings settings;
    settings.formatter = Formatter::Local;
    EXPECT_TRUE(dictation.state->settings.save(settings));
    // The fake reads its behaviour from the file it is given as the model.
    test::write_file(dictation.state->paths.models_folder / LANGUAGE_MODEL.file_name,
                     test::read_file(llama.model()));
  }

  // Publishes a release holding the fake server on a loopback release host.
  void publish_release() {
    // The archive is packed from the root of `tree`, so its entries keep the folder
    // llama-b10909/build/bin above the server.
    test::write_file(tree.path() / "llama-b10909/build/bin/llama-server",
                     test::read_file(testing::FakeLlama::executable()));
    // tar records the file mode, so the execute bits set here travel with the archive to the
    // unpacked server.
    fs::permissions(tree.path() / "llama-b10909/build/bin/llama-server", fs::perms(0755));
    const std::string name = "llama-b10909-bin-ubuntu-x64.tar.gz";
    const fs::path archive = served.path() / "ggml-org/llama.cpp/releases/download/b10909" / name;
    fs::create_directories(archive.parent_path());
    test::run_command({"tar", "-czf", archive.string(), "-C", tree.path().string(), "."});
    // Size and digest are taken from the archive just written, so this must follow the tar
    // command; a changed archive would no longer match its metadata.
    const nlohmann::json metadata = {{"assets",
                                      {{{"name", name},
                                        {"size", fs::file_size(archive)},
                                        {"digest", "sha256:" + file_sha256(archive).value()}}}}};
    test::write_file(served.path() / "repos/ggml-org/llama.cpp/releases/tags/b10909",
                     metadata.dump());
    // The address is known once the server has started, so the two host variables are set after
    // it. One server answers for both, as the download and the metadata lie under different paths
    // of `served`.
    server = test::FileServer::start(served.path());
    release_host.set(server->url());
    api_host.set(server->url());
  }

  testing::FakeLlama llama{{{"chat", {{"content", kAnswer}}}}};
  test::TempFolder empty_folder;
  test::TempFolder tree;
  test::TempFolder served;
  std::unique_ptr<test::FileServer> server;
  test::ScopedEnvironment no_proxy{"no_proxy", "127.0.0.1"};
  test::ScopedEnvironment ca_bundle{"VORLA_CA_BUNDLE", std::nullopt};
  test::ScopedEnvironment chosen_server{"VORLA_LLAMA_SERVER", std::nullopt};
  // Both hosts point at loopback port 1 until publish_release replaces them, so a way that should
  // find its server locally does not fetch one from the real release host.
  test::ScopedEnvironment release_host{"VORLA_RELEASE_HOST", "http://127.0.0.1:1"};
  test::ScopedEnvironment api_host{"VORLA_RELEASE_API_HOST", "http://127.0.0.1:1"};
  // Declared before `dictation`, whose initializer wraps it in RealLlamaSetup.
  std::shared_ptr<testing::FakeSetupServices> scripted =
      std::make_shared<testing::FakeSetupServices>(std::make_shared<testing::CallLog>());
  testing::Dictation dictation{testing::Harness::one_second_of_speech(),
                               std::make_shared<testing::RealLlamaSetup>(scripted)};
};

INSTANTIATE_TEST_SUITE_P(
    Ways, LocalLanguageModelTest,
    ::testing::Values(Way{"ChosenInTheEnvironment",
                          [](LocalLanguageModelTest& t) {
                            // The search path returned below is an empty folder, so the
                            // environment variable is what leads to the server in this case.
                            t.chosen_server.set(testing::FakeLlama::executable().string());
                            return t.empty_folder.path().string();
                          },
                          {kLoading, kLoading, kLoading, kIdle}},
                      Way{"FoundOnPath",
                          [](LocalLanguageModelTest& t) {
                            // The fake is built under the name llama-server.
                            return t.empty_folder.path().string() + ":" +
                                   testing::FakeLlama::executable().parent_path().string();
                          },
                          {kLoading, kLoading, kLoading, kIdle}},
                      Way{"InstalledFromTheReleaseHost",
                          [](LocalLanguageModelTest& t) {
                            // Neither the variable nor the search path offers a server here, so
                            // setup has to download one. That is why this way expects a
                            // downloading status, already at progress 1.0, between the loading
                            // ones.
                            t.publish_release();
                            return t.empty_folder.path().string();
                          },
                          {kLoading, kLoading,
                           R"({"kind":"downloading","progress":1.0,"file":"llama.cpp"})", kLoading,
                           kIdle}}),
    [](const auto& info) { return info.param.name; });

TEST_P(LocalLanguageModelTest, StartsTheServerAndCleansADictationWithIt) {
  // Must come before PATH is replaced: publish_release runs tar by its bare name, and the search
  // path returned for that way is an empty folder.
  const std::string search_path = GetParam().prepare(*this);
  test::ScopedEnvironment path("PATH", search_path);

  // Setup gets its own thread because this one has to wait for the idle status and move the test's
  // clock meanwhile. The lambda holds its own copy of the state pointer.
  std::thread setup([state = dictation.state] { run_setup(state); });
  const bool ready = dictation.wait_for_idle();
  // A run whose language model failed waits out its error pause on the test's clock.
  dictation.clock.advance(LANGUAGE_MODEL_ERROR_PAUSE);
  // Joined before the first ASSERT: a fatal failure returns from the test, and destroying a thread
  // that is still joinable ends the whole process. The wait's outcome is therefore kept in `ready`
  // and checked afterwards.
  setup.join();

  ASSERT_TRUE(ready) << ::testing::PrintToString(dictation.statuses());
  EXPECT_THAT(dictation.statuses(), ElementsAreArray(GetParam().setup_statuses));
  ASSERT_TRUE(dictation.state->formatter.get());
  dictation.dictate();
  ASSERT_TRUE(dictation.wait_for_idle());
  // The pasted text is the model's reply and not the words that were spoken, which shows that the
  // cleanup went through the server.
  EXPECT_THAT(dictation.log->lines(),
              Contains(std::string("paste \"") + kAnswer + "\" restore=true"));
  const auto requests = llama.request_bodies();
  // Fatal on purpose, since the next line indexes the second request. The first belongs to the
  // warm-up during setup.
  ASSERT_EQ(requests.size(), 2u) << "the warm-up and the dictation";
  // The lower-case text is what was dictated; kAnswer starts with a capital H, so the two cannot
  // be confused.
  EXPECT_THAT(requests[1], HasSubstr("hei og hå"));
}

}  // namespace
}  // namespace vorla
