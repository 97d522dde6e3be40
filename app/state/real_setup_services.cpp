#include "app/state/real_setup_services.h"

#include "core/models/ensure_models.h"
#include "core/models/llama_runtime.h"
#include "engine/whisper/speech_backends.h"
#include "engine/whisper/whisper_engine.h"

namespace vorla {

DownloadResult<void> RealSetupServices::ensure_speech_models(
    const std::filesystem::path& models_folder, SpeechModel model,
    const DownloadStatusReporter& progress) {
  return vorla::ensure_speech_models(models_folder, model, progress, downloads_);
}

Result<std::shared_ptr<SpeechEngine>> RealSetupServices::load_speech_engine(
    const std::filesystem::path& model_path, const std::filesystem::path& vad_path, bool use_gpu) {
  auto engine =
      VORLA_TRY(vorla::load_speech_engine(model_path.string(), vad_path.string(), use_gpu));
  return std::shared_ptr<SpeechEngine>(std::move(engine));
}

bool RealSetupServices::has_graphics_device() {
  return speech_graphics_device().has_value();
}

DownloadResult<std::filesystem::path> RealSetupServices::ensure_llama_runtime(
    const std::filesystem::path& models_folder, LlamaBuild build,
    const DownloadStatusReporter& progress) {
  return vorla::ensure_llama_runtime(models_folder, build, progress, downloads_);
}

DownloadResult<void> RealSetupServices::ensure_language_model(
    const std::filesystem::path& models_folder, const DownloadStatusReporter& progress) {
  return vorla::ensure_language_model(models_folder, progress, downloads_);
}

Result<StartedLlama> RealSetupServices::start_llama_server(const std::filesystem::path& executable,
                                                           const std::filesystem::path& model_path,
                                                           bool use_gpu) {
  return vorla::start_llama_server(executable, model_path, use_gpu);
}

void RealSetupServices::warm_up(const LlamaClient& client) {
  vorla::warm_up(client);
}

}  // namespace vorla
