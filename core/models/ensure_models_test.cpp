/*
 * Runs ensure_speech_models and ensure_language_model against a local file server and temporary
 * folders, checking the files fetched, the requests made, the progress reported and the error
 * texts. A test lays files out with put_on_server and put_in_models, calls serve() to point
 * VORLA_MODEL_HOST at the server, and passes recorder(), which fills statuses_. Without serve()
 * any request fails, so success then proves that none was made.
 */
#include "core/models/ensure_models.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/models/model_file.h"
#include "tests/tools/file_server.h"
#include "tests/tools/test_files.h"

namespace vorla {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct Status {
  std::string file;
  float progress;
};

class EnsureModelsTest : public ::testing::Test {
 protected:
  // The environment belongs to the whole process, so it is set again before each test; otherwise
  // the host left by an earlier test's server would still be in force.
  void SetUp() override {
    ::setenv("no_proxy", "127.0.0.1", 1);
    ::unsetenv("VORLA_CA_BUNDLE");
    // Nothing listens here: any request fails.
    ::setenv("VORLA_MODEL_HOST", "http://127.0.0.1:1", 1);
  }

  void serve() {
    server_ = test::FileServer::start(served_.path());
    // A trailing slash on the host is harmless.
    ::setenv("VORLA_MODEL_HOST", (server_->url() + "/").c_str(), 1);
  }

  // The file's format starts it; zeros fill the rest.
  void put_on_server(const ModelFile& entry, std::uintmax_t size) {
    // url_path starts with "/", and joining an absolute path would replace served_ instead of
    // extending it, so the slash is dropped.
    const std::filesystem::path path = served_.path() / entry.url_path.substr(1);
    test::write_file(path, entry.magic);
    std::filesystem::resize_file(path, size);
  }
  // Takes the size apart from the entry, so that a test can leave a file shorter than the entry
  // asks for.
  void put_in_models(const ModelFile& entry, std::uintmax_t size) {
    test::write_sparse_file(models_ / entry.file_name, size);
  }

  DownloadStatusReporter recorder() {
    return [this](std::string_view file, float progress) {
      statuses_.push_back({std::string(file), progress});
    };
  }

  std::vector<std::string> requests(std::size_t at_least) const {
    return server_ ? server_->requests(at_least) : std::vector<std::string>{};
  }

  test::TempFolder served_;
  test::TempFolder data_;
  std::filesystem::path models_ = data_ / "models";
  // Declared after served_, so the server object is destroyed before the folder it serves.
  std::unique_ptr<test::FileServer> server_;
  std::vector<Status> statuses_;
};

TEST_F(EnsureModelsTest, NothingIsFetchedOrReportedWhenEverythingIsPresent) {
  put_in_models(VOICE_ACTIVITY_MODEL, VOICE_ACTIVITY_MODEL.size);
  put_in_models(MEDIUM_SPEECH_MODEL, MEDIUM_SPEECH_MODEL.size);
  put_in_models(LANGUAGE_MODEL, LANGUAGE_MODEL.size);

  EXPECT_TRUE(ensure_speech_models(models_, SpeechModel::Medium, recorder()));
  EXPECT_TRUE(ensure_language_model(models_, recorder()));
  EXPECT_THAT(statuses_, IsEmpty());
}

TEST_F(EnsureModelsTest, OneProgressRunsAcrossBothMissingFiles) {
  put_on_server(VOICE_ACTIVITY_MODEL, VOICE_ACTIVITY_MODEL.size);
  put_on_server(SMALL_SPEECH_MODEL, SMALL_SPEECH_MODEL.size);
  serve();

  ASSERT_TRUE(ensure_speech_models(models_, SpeechModel::Small, recorder()));

  EXPECT_TRUE(is_present(models_, VOICE_ACTIVITY_MODEL));
  EXPECT_TRUE(is_present(models_, SMALL_SPEECH_MODEL));
  EXPECT_THAT(requests(2), ElementsAre(VOICE_ACTIVITY_MODEL.url_path, SMALL_SPEECH_MODEL.url_path));
  // One report for the voice-activity model and 42 for the speech model; the loop below checks
  // that from index 1 on the name is the speech model's and the progress strictly rises.
  ASSERT_EQ(statuses_.size(), 1 + 41 + 1u);
  EXPECT_EQ(statuses_.front().file, VOICE_ACTIVITY_MODEL.file_name);
  // The voice-activity model's 885 098 bytes of both files' 176 094 778.
  EXPECT_FLOAT_EQ(statuses_.front().progress, 885098.0f / 176094778.0f);
  EXPECT_EQ(statuses_.back().file, SMALL_SPEECH_MODEL.file_name);
  EXPECT_EQ(statuses_.back().progress, 1.0f);
  for (std::size_t i = 1; i < statuses_.size(); ++i) {
    EXPECT_EQ(statuses_[i].file, SMALL_SPEECH_MODEL.file_name);
    EXPECT_GT(statuses_[i].progress, statuses_[i - 1].progress);
  }
}

TEST_F(EnsureModelsTest, AFileOneByteShortIsFetchedAgainOnItsOwn) {
  // One byte short is enough to count as missing. The total is then this file's 885,098 bytes
  // alone, so its single report is already 1.0, not the small share it has when a speech model is
  // missing too.
  put_in_models(VOICE_ACTIVITY_MODEL, VOICE_ACTIVITY_MODEL.size - 1);
  put_in_models(LARGE_SPEECH_MODEL, LARGE_SPEECH_MODEL.size);
  put_on_server(VOICE_ACTIVITY_MODEL, VOICE_ACTIVITY_MODEL.size);
  serve();

  ASSERT_TRUE(ensure_speech_models(models_, SpeechModel::Large, recorder()));

  EXPECT_TRUE(is_present(models_, VOICE_ACTIVITY_MODEL));
  EXPECT_THAT(requests(1), ElementsAre(VOICE_ACTIVITY_MODEL.url_path));
  ASSERT_EQ(statuses_.size(), 1u);
  EXPECT_EQ(statuses_[0].file, VOICE_ACTIVITY_MODEL.file_name);
  EXPECT_EQ(statuses_[0].progress, 1.0f);
}

TEST_F(EnsureModelsTest, ChangingTheSpeechModelFetchesOnlyTheNewOne) {
  put_in_models(VOICE_ACTIVITY_MODEL, VOICE_ACTIVITY_MODEL.size);
  put_in_models(LARGE_SPEECH_MODEL, LARGE_SPEECH_MODEL.size);
  serve();  // without the small model: it answers 404

  const auto result = ensure_speech_models(models_, SpeechModel::Small, recorder());

  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().display(), "Serveren svarte 404 for ggml-nb-whisper-small-q5_0.bin");
  EXPECT_THAT(requests(1), ElementsAre(SMALL_SPEECH_MODEL.url_path));
  // The model chosen before is still on disk after the failed change, so switching back needs no
  // download.
  EXPECT_TRUE(is_present(models_, LARGE_SPEECH_MODEL));
  EXPECT_THAT(statuses_, IsEmpty());
}

TEST_F(EnsureModelsTest, AFailureStopsBeforeTheNextFile) {
  // Nothing was put on the server, so the voice-activity model, first in the list, gets a 404 and
  // the medium model is not asked for.
  serve();

  const auto result = ensure_speech_models(models_, SpeechModel::Medium, recorder());

  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), DownloadError(DownloadError::BadStatus{
                                404, std::string(VOICE_ACTIVITY_MODEL.file_name)}));
  EXPECT_THAT(requests(1), ElementsAre(VOICE_ACTIVITY_MODEL.url_path));
}

TEST_F(EnsureModelsTest, TheLanguageModelComesFromItsOwnPath) {
  serve();

  const auto result = ensure_language_model(models_, recorder());

  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(),
            DownloadError(DownloadError::BadStatus{404, std::string(LANGUAGE_MODEL.file_name)}));
  EXPECT_THAT(requests(1), ElementsAre(LANGUAGE_MODEL.url_path));
  // The folder is created before the first request and stays when the download fails.
  EXPECT_TRUE(std::filesystem::is_directory(models_));
}

TEST_F(EnsureModelsTest, DiskFailuresNameTheModelFile) {
  // A plain file where a parent folder is needed makes create_folder fail before any request, in
  // both functions.
  test::write_file(data_ / "file", "not a folder");
  put_on_server(VOICE_ACTIVITY_MODEL, VOICE_ACTIVITY_MODEL.size);
  serve();
  // The voice-activity model's part file cannot be made where a folder stands.
  std::filesystem::create_directories(models_ / "ggml-silero-v5.1.2.part");

  const auto speech = ensure_speech_models(data_ / "file/models", SpeechModel::Small, recorder());
  const auto language = ensure_language_model(data_ / "file/models", recorder());
  // Here the models folder exists and the failure arises inside download_file, yet the text starts
  // the same way, because model_download_names hands it MODEL_FILE_STORED_AS too.
  const auto download = ensure_speech_models(models_, SpeechModel::Small, recorder());

  ASSERT_FALSE(speech);
  EXPECT_EQ(speech.error().display(), "Kunne ikke skrive modellfilen: Not a directory");
  ASSERT_FALSE(language);
  EXPECT_EQ(language.error().display(), "Kunne ikke skrive modellfilen: Not a directory");
  ASSERT_FALSE(download);
  EXPECT_EQ(download.error().display(), "Kunne ikke skrive modellfilen: Is a directory");
}

}  // namespace
}  // namespace vorla
