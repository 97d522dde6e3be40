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

  for (std::string_view contents : {"1234", "123456", ""}) {
    test::write_file(folder / "model.bin", contents);
    EXPECT_FALSE(is_present(folder.path(), entry)) << contents;
  }
  test::write_file(folder / "model.bin", "12345");
  EXPECT_TRUE(is_present(folder.path(), entry));

  std::filesystem::remove(folder / "model.bin");
  std::filesystem::create_directory(folder / "model.bin");
  EXPECT_FALSE(is_present(folder.path(), entry));
}

TEST(ModelFileTest, APartFileReplacesTheLastExtension) {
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
