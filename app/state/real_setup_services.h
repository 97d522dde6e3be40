/*
 * Declares the setup services that do the work on the real machine: fetching models and the
 * llama.cpp runtime, loading the speech engine, measuring speed and starting the language model
 * server. The three `ensure` methods share one set of download settings, so one stop token governs
 * them all.
 */
#pragma once

#include <stop_token>

#include "app/state/services.h"
#include "core/net/download.h"

namespace vorla {

// Setup work done for real: downloads from the model and release hosts, whisper.cpp,
// llama-server.
class RealSetupServices final : public SetupServices {
 public:
  // A stop requested on `stop` ends a running download.
  explicit RealSetupServices(std::stop_token stop = {}) : downloads_{.stop = std::move(stop)} {}

  DownloadResult<void> ensure_speech_models(const std::filesystem::path& models_folder,
                                            SpeechModel model,
                                            const DownloadStatusReporter& progress) override;
  Result<std::shared_ptr<SpeechEngine>> load_speech_engine(const std::filesystem::path& model_path,
                                                           const std::filesystem::path& vad_path,
                                                           bool use_gpu) override;
  bool has_graphics_device() override;
  // Cheap to ask compared with measure_speed, and asked first: an unchanged answer lets the kept
  // measurement stand.
  SpeedDependencies speed_dependencies() override;
  Result<MachineSpeed> measure_speed() override;
  DownloadResult<std::filesystem::path> ensure_llama_runtime(
      const std::filesystem::path& models_folder, LlamaBuild build,
      const DownloadStatusReporter& progress) override;
  DownloadResult<void> ensure_language_model(const std::filesystem::path& models_folder,
                                             const DownloadStatusReporter& progress) override;
  Result<StartedLlama> start_llama_server(const std::filesystem::path& executable,
                                          const std::filesystem::path& model_path,
                                          bool use_gpu) override;
  void warm_up(const LlamaClient& client) override;

 private:
  // Fixed at construction and handed to every download. With the default token no stop can be
  // requested, so downloads then run until they finish or fail.
  const DownloadSettings downloads_;
};

}  // namespace vorla
