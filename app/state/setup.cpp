#include "app/state/setup.h"

#include "app/state/machine_speed.h"
#include "app/state/state_log.h"
#include "app/state/status_control.h"
#include "core/models/model_file.h"

namespace vorla {
namespace {

DownloadStatusReporter downloading_status(const std::shared_ptr<AppState>& state) {
  return [state](std::string_view file, float progress) {
    set_status(state, status::Downloading{progress, std::string(file)});
  };
}

// The local language model: runtime, model file, server, warm-up; then installs the
// client and the server in their slots.
Result<void> start_language_model(const std::shared_ptr<AppState>& state, bool use_gpu) {
  SetupServices& services = *state->setup_services;
  const auto& models = state->paths.models_folder;

  // The language model runs on the graphics card where speech recognition does.
  const LlamaBuild build =
      use_gpu && services.has_graphics_device() ? LlamaBuild::Vulkan : LlamaBuild::Processor;
  auto executable = services.ensure_llama_runtime(models, build, downloading_status(state));
  if (!executable)
    return std::unexpected(Error::carrying(std::move(executable.error())));
  if (auto fetched = services.ensure_language_model(models, downloading_status(state)); !fetched)
    return std::unexpected(Error::carrying(std::move(fetched.error())));
  set_status(state, status::Loading{});
  auto started = VORLA_TRY(
      services.start_llama_server(*executable, models / LANGUAGE_MODEL.file_name, use_gpu));
  services.warm_up(started.client);

  auto client = std::make_shared<const LlamaClient>(std::move(started.client));
  { auto replaced = state->formatter.exchange(std::move(client)); }
  // Dropping the server that was there (normally none) stops it, after the lock is let go.
  auto replaced = state->llama_server.exchange(std::move(started.server));
  return {};
}

// Whether `error` is a download that stopped because the program is quitting: nothing to
// show then.
bool stopped_for_quit(const DownloadError& error) {
  return error.is<DownloadError::Stopped>();
}
bool stopped_for_quit(const Error& error) {
  const auto* download = error.typed_cause<DownloadError>();
  return download != nullptr && stopped_for_quit(*download);
}

}  // namespace

void start_setup(const std::shared_ptr<AppState>& state) {
  if (state->setup_running.exchange(true))
    return;  // a run is in progress; dropped
  const bool queued = state->runners.setup->post([state] {
    run_setup(state);
    state->setup_running.store(false, std::memory_order_release);
  });
  if (!queued) {
    state_log->info("the program is quitting; no setup run starts");
    state->setup_running.store(false, std::memory_order_release);
  }
}

void run_setup(const std::shared_ptr<AppState>& state) {
  { auto dropped = state->speech_engine.exchange(nullptr); }
  set_status(state, status::Loading{});
  // The machine's speed may decide a first start's model, so it comes before the settings
  // are read.
  ensure_machine_speed(state);
  const Settings settings = state->settings.current();
  const SpeechModel model = settings.model;
  const bool use_gpu = settings.use_gpu;
  const auto& models = state->paths.models_folder;

  auto fetched =
      state->setup_services->ensure_speech_models(models, model, downloading_status(state));
  if (!fetched) {
    if (stopped_for_quit(fetched.error()))
      state_log->info("setup stopped: the program is quitting");
    else
      set_status(state,
                 status::Error{"Kunne ikke laste ned modellen. " + fetched.error().display()});
    return;
  }

  set_status(state, status::Loading{});
  auto engine =
      state->setup_services->load_speech_engine(models / speech_model_file(model).file_name,
                                                models / VOICE_ACTIVITY_MODEL.file_name, use_gpu);
  if (!engine) {
    set_status(state, status::Error{"Kunne ikke laste talemodellen. " + engine.error().display()});
    return;
  }
  { auto replaced = state->speech_engine.exchange(std::move(*engine)); }

  const Formatter formatter = state->settings.current().formatter;
  { auto dropped = state->formatter.exchange(nullptr); }
  { auto stopped = state->llama_server.exchange(std::nullopt); }

  if (formatter == Formatter::Local) {
    if (auto started = start_language_model(state, use_gpu); !started) {
      if (stopped_for_quit(started.error())) {
        state_log->info("setup stopped: the program is quitting");
        return;
      }
      const std::string reason = started.error().display();
      state_log->warn("language model unavailable, using rules: {}", reason);
      set_status(state,
                 status::Error{"Språkmodellen er ikke tilgjengelig, bruker regler. " + reason});
      state->clock.sleep_for(LANGUAGE_MODEL_ERROR_PAUSE, state->runners.setup->stop_token());
    }
  }
  set_status(state, status::Idle{});
}

}  // namespace vorla
