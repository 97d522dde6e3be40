/*
 * Finds out how fast the machine transcribes and fits the first start's speech settings to it.
 * ensure_machine_speed gets a speed from current_speed, which reuses the kept record or measures,
 * saves and announces a new one. The estimates made from that speed then give a model and a
 * graphics choice, which the settings store accepts or declines. Failures are logged and do not
 * reach the caller.
 */
#include "app/state/machine_speed.h"

#include "app/state/state_log.h"
#include "core/settings/settings.h"
#include "core/speed/first_choice.h"
#include "core/util/json_text.h"

namespace vorla {
namespace {

// The kept measurement when it still holds for this machine, or a new one.
std::optional<MachineSpeed> current_speed(const std::shared_ptr<AppState>& state) {
  SetupServices& services = *state->setup_services;
  const SpeedDependencies dependencies = services.speed_dependencies();
  // A kept record counts only if everything it was measured on equals the present machine; one
  // differing field leads to a new measurement.
  if (const auto kept = state->speed.current(); kept && kept->measured_on == dependencies)
    return kept->speed;

  auto measured = services.measure_speed();
  if (!measured) {
    state_log->warn("could not measure this machine's speech speed: {}",
                    measured.error().display());
    return std::nullopt;
  }
  state_log->info("speech speed measured: processor {:.0f} ms a window, {:.1f} ms a step",
                  measured->processor.encode_ms, measured->processor.step_ms);
  if (measured->graphics) {
    state_log->info("speech speed measured: graphics device {:.0f} ms a window, {:.1f} ms a step",
                    measured->graphics->encode_ms, measured->graphics->step_ms);
  }
  // A failed save costs only a warning: the measurement is still sent to the windows and used for
  // this start.
  if (auto saved = state->speed.save({dependencies, *measured}); !saved)
    state_log->warn("could not keep the speech speed: {}", saved.error().display());
  state->shell->emit_event("speed_estimates",
                           to_compact_json(speed_estimates_json(estimate_speeds(*measured))));
  return *measured;
}

}  // namespace

void ensure_machine_speed(const std::shared_ptr<AppState>& state) {
  const auto speed = current_speed(state);
  if (!speed)
    return;
  const SpeechChoice choice = first_speech_choice(estimate_speeds(*speed));
  const Settings before = state->settings.current();
  const auto adapted = state->settings.adapt_first_start(choice.model, choice.use_gpu);
  // Two layers: the outer result tells whether adapting failed, the optional inside whether
  // anything was adapted. An empty optional ends the function silently.
  if (!adapted) {
    state_log->warn("could not keep the first start's speech settings: {}",
                    adapted.error().display());
    return;
  }
  if (!*adapted)
    return;
  state_log->info("first start: the {} speech model, graphics card {}",
                  speech_model_id(choice.model), choice.use_gpu ? "on" : "off");
  // A choice that equals the settings already in force is logged above but sends no event.
  if (**adapted != before)
    state->shell->emit_event("settings", to_compact_json(settings_to_json(**adapted)));
}

}  // namespace vorla
