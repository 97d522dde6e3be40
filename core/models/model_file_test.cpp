/*
 * Checks one catalogue field for each speech model, and that a model file counts as present only
 * when a regular file of exactly the listed size has its name.
 */
#include "core/models/model_file.h"

#include <gtest/gtest.h>

#include "tests/tools/test_files.h"

namespace vorla {
namespace {

TEST(ModelFileTest, EachSpeechModelHasItsOwnFile) {
  EXPECT_EQ(speech_model_file(SpeechModel::Large).file_name, "ggml-nb-whisper-large-q5_0.bin");
  EXPECT_EQ(speech_model_file(SpeechModel::Medium).size, 539212484u);
  EXPECT_EQ(speech_model_file(SpeechModel::Small).url_path,
            "/NbAiLab/nb-whisper-small/resolve/main/ggml-model-q5_0.bin");
}

TEST(ModelFileTest, PresentMeansTheExactSize) {
  test::TempFolder folder;
  const ModelFile entry{"model.bin", "/model.bin", 5, GGML_MAGIC};
  EXPECT_FALSE(is_present(folder.path(), entry));

  // The entry asks for 5 bytes, so 4, 6 and 0 must each be turned down.
  for (std::string_view contents : {"1234", "123456", ""}) {
    test::write_file(folder / "model.bin", contents);
    EXPECT_FALSE(is_present(folder.path(), entry)) << contents;
  }
  test::write_file(folder / "model.bin", "12345");
  EXPECT_TRUE(is_present(folder.path(), entry));

  std::filesystem::remove(folder / "model.bin");
  // A folder under the right name must not pass for the file.
  std::filesystem::create_directory(folder / "model.bin");
  EXPECT_FALSE(is_present(folder.path(), entry));
}

}  // namespace
}  // namespace vorla
