#include "bench/released_models.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <system_error>

namespace vorla::bench {

namespace fs = std::filesystem;

Result<fs::path> released_model_file(const ReleasedModel& model) {
  test_models::WhisperTestModel wanted{
      .segments = {BENCH_SENTENCE}, .exact_size = std::nullopt, .shape = model.shape()};
  // The catalogue's size, or the little more that the model's own contents need.
  const std::uint64_t needed = VORLA_TRY(
      test_models::unpadded_whisper_test_model_size(VORLA_WHISPER_VOCABULARY_FILE, wanted));
  wanted.exact_size = std::max(needed, model.file.size);
  if (*wanted.exact_size > model.file.size + model.file.size / 100)
    return fail(fmt::format("the {} model needs {} bytes, over 1 % more than {}", model.name(),
                            needed, model.file.size));

  const fs::path file =
      fs::path(VORLA_BENCH_MODELS_DIR) / fmt::format("whisper-{}-q5_0-sentence.bin", model.name());
  std::error_code error;
  if (fs::file_size(file, error) == *wanted.exact_size)
    return file;
  fs::create_directories(file.parent_path(), error);
  // Written beside its final name and renamed, so that a run cut short leaves no model
  // that looks whole.
  const fs::path partial = fs::path(file).concat(".part");
  VORLA_TRY(test_models::write_whisper_test_model(VORLA_WHISPER_VOCABULARY_FILE, wanted, partial));
  fs::rename(partial, file, error);
  if (error)
    return fail(fmt::format("cannot rename {}: {}", partial.string(), error.message()));
  return file;
}

}  // namespace vorla::bench
