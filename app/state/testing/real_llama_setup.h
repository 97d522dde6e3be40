/*
 * Splits the setup services between two delegates. Calls about speech models, the language-model
 * file, the graphics device and the speed measurement go to a shared FakeSetupServices, while
 * providing the llama runtime, starting the server and warming it up go to a RealSetupServices
 * held by value. Each override passes its arguments on unchanged and hands back the delegate's
 * result, so the only state is that of the two delegates.
 */
#pragma once

#include <memory>

#include "app/state/real_setup_services.h"
#include "app/state/testing/fake_services.h"

namespace vorla::testing {

// Setup work in which the speech models and the language-model file are scripted, while
// llama-server is found or installed, started and warmed up for real.
class RealLlamaSetup final : public SetupServices {
 public:
  // The fake is shared, so a test can keep its own pointer and go on using it after handing it
  // over. It must not be null: the scripted calls dereference it.
  explicit RealLlamaSetup(std::shared_ptr<FakeSetupServices> scripted)
      : scripted_(std::move(scripted)) {}

  DownloadResult<void> ensure_speech_models(const std::filesystem::path& models_folder,
                                            SpeechModel model,
                                            const DownloadStatusReporter& progress) override {
    return scripted_->ensure_speech_models(models_folder, model, progress);
  }
  Result<std::shared_ptr<SpeechEngine>> load_speech_engine(const std::filesystem::path& model_path,
                                                           const std::filesystem::path& vad_path,
                                                           bool use_gpu) override {
    return scripted_->load_speech_engine(model_path, vad_path, use_gpu);
  }
  // This answer is scripted, so it need not match the machine on which start_llama_server runs the
  // real server.
  bool has_graphics_device() override { return scripted_->has_graphics_device(); }
  SpeedDependencies speed_dependencies() override { return scripted_->speed_dependencies(); }
  Result<MachineSpeed> measure_speed() override { return scripted_->measure_speed(); }
  DownloadResult<std::filesystem::path> ensure_llama_runtime(
      const std::filesystem::path& models_folder, LlamaBuild build,
      const DownloadStatusReporter& progress) override {
    return real_.ensure_llama_runtime(models_folder, build, progress);
  }
  DownloadResult<void> ensure_language_model(const std::filesystem::path& models_folder,
                                             const DownloadStatusReporter& progress) override {
    return scripted_->ensure_language_model(models_folder, progress);
  }
  Result<StartedLlama> start_llama_server(const std::filesystem::path& executable,
                                          const std::filesystem::path& model_path,
                                          bool use_gpu) override {
    return real_.start_llama_server(executable, model_path, use_gpu);
  }
  void warm_up(const LlamaClient& client) override { real_.warm_up(client); }

 private:
  std::shared_ptr<FakeSetupServices> scripted_;
  RealSetupServices real_;
};

}  // namespace vorla::testing
