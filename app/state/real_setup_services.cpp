/*
 * Carries out the setup steps with the real model downloads, whisper.cpp and llama-server. Most
 * methods pass straight on to a free function of the same name, and the downloads add the stored
 * settings. The speed methods do more: one describes the machine, the other probes it, and
 * together they give the record by which a later start decides whether to measure again.
 */
#include "app/state/real_setup_services.h"

#include "app/version.h"
#include "core/models/ensure_models.h"
#include "core/models/llama_runtime.h"
#include "core/util/processor_cores.h"
#include "engine/whisper/speech_backends.h"
#include "engine/whisper/speed_probe.h"
#include "engine/whisper/whisper_engine.h"
#include "engine/whisper/whisper_params.h"

namespace vorla {

DownloadResult<void> RealSetupServices::ensure_speech_models(
    const std::filesystem::path& models_folder, SpeechModel model,
    const DownloadStatusReporter& progress) {
  return vorla::ensure_speech_models(models_folder, model, progress, downloads_);
}

Result<std::shared_ptr<SpeechEngine>> RealSetupServices::load_speech_engine(
    const std::filesystem::path& model_path, const std::filesystem::path& vad_path, bool use_gpu) {
  // A load failure leaves through VORLA_TRY; otherwise the engine is handed on under the shared
  // pointer type that the interface returns.
  auto engine =
      VORLA_TRY(vorla::load_speech_engine(model_path.string(), vad_path.string(), use_gpu));
  return std::shared_ptr<SpeechEngine>(std::move(engine));
}

bool RealSetupServices::has_graphics_device() {
  return speech_graphics_device().has_value();
}

// ensure_machine_speed compares these fields with the kept record. Since the program's version is
// one of them, an update alone causes a new measurement.
SpeedDependencies RealSetupServices::speed_dependencies() {
  const auto device = speech_graphics_device();
  return {
      .version = kVersion,
      .processor = processor_name(),
      .processors = usable_processor_cores().size(),
      .graphics_device = device ? std::optional(device->description) : std::nullopt,
  };
}

// Probes the processor first, then the graphics device if there is one, with the same thread
// count. A failure in either probe fails the whole measurement, so a processor result is not
// returned alone when a graphics device is present but its probe fails.
Result<MachineSpeed> RealSetupServices::measure_speed() {
  const int threads = whisper_thread_count();
  MachineSpeed speed{.processor = VORLA_TRY(probe_speech_speed(false, threads)),
                     .graphics = std::nullopt};
  if (speech_graphics_device())
    speed.graphics = VORLA_TRY(probe_speech_speed(true, threads));
  return speed;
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
