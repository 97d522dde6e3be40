#include "app/commands/commands.h"

#include <fmt/format.h>

#include <map>
#include <vector>

#include "app/commands/command_args.h"
#include "app/commands/platform_info.h"
#include "app/state/apply_settings.h"
#include "app/state/permissions_json.h"
#include "app/state/setup.h"
#include "app/state/status_control.h"
#include "app/state/status_json.h"
#include "app/updater/update_check.h"
#include "app/updater/update_install.h"
#include "app/version.h"
#include "core/history/history.h"
#include "core/settings/settings.h"
#include "core/speed/speed_estimate.h"
#include "core/stats/stats.h"
#include "core/util/echoed_text.h"
#include "core/util/json_text.h"
#include "core/util/log.h"
#include "engine/whisper/speech_backends.h"

namespace vorla {
namespace {

constexpr std::string_view kNull = "null";

constinit TargetLogger commands_log{"vorla_lib::commands"};

// One call as a command sees it. `state` is set only for commands that need it.
struct CommandCall {
  std::string_view name;
  const CommandArgs& args;
  const std::shared_ptr<AppState>& state;
  DesktopServices& desktop;
  const std::shared_ptr<Updates>& updates;  // empty until start-up has registered it
};

using Command = Result<std::string> (*)(const CommandCall&);

// How a command runs: at once on the commands' thread, or, for network work that may take
// minutes, on a thread of its own so that the commands behind it are not held up.
enum class Pace { Quick, Slow };

struct CommandEntry {
  bool needs_state;
  Command run;
  Pace pace = Pace::Quick;
};

// Answers before the state is there too; the hotkey's facts then wait for the
// "platform" event that the hotkey thread sends.
Result<std::string> get_platform(const CommandCall& call) {
  HotkeySituation hotkey;
  hotkey.session = call.desktop.session();
  if (call.state) {
    hotkey.hotkey = call.state->settings.current().hotkey;
    if (const auto listener = call.state->hotkey_listener.get()) {
      hotkey.desktop_shortcut = true;
      hotkey.assigned_trigger = listener->assigned_trigger();
    }
  }
  const auto device = speech_graphics_device();
  const GraphicsSituation graphics{
      .backend = std::string(speech_graphics_backend()),
      .device = device ? std::optional(device->description) : std::nullopt,
  };
  return to_compact_json(platform_info(kVersion, graphics, hotkey));
}

Result<std::string> get_settings(const CommandCall& call) {
  return to_compact_json(settings_to_json(call.state->settings.current()));
}

Result<std::string> save_settings(const CommandCall& call) {
  auto settings = VORLA_TRY(call.args.get<Settings>("settings", settings_from_json));
  VORLA_TRY(apply_settings(call.state, settings));
  return std::string(kNull);
}

Result<std::string> get_status(const CommandCall& call) {
  const std::optional<std::string> hotkey_error = call.state->hotkey_error.get();
  return fmt::format(R"({{"status":{},"hotkey_error":{}}})",
                     status_to_json(current_status(*call.state)),
                     hotkey_error ? to_json_string(*hotkey_error) : "null");
}

Result<std::string> set_paused_command(const CommandCall& call) {
  const bool paused = VORLA_TRY(call.args.get<bool>("paused", read_bool));
  set_paused(call.state, paused);
  return std::string(kNull);
}

Result<std::string> get_history(const CommandCall& call) {
  return to_compact_json(history_to_json(call.state->records.history()));
}

Result<std::string> clear_history(const CommandCall& call) {
  call.state->records.clear_history();
  return std::string(kNull);
}

Result<std::string> get_stats(const CommandCall& call) {
  return to_compact_json(stats_to_json(call.state->records.stats()));
}

Result<std::string> get_permissions(const CommandCall& call) {
  return permissions_to_json(call.desktop.accessibility_trusted());
}

Result<std::string> request_accessibility(const CommandCall& call) {
  call.desktop.request_accessibility();
  return std::string(kNull);
}

Result<std::string> open_microphone_settings(const CommandCall& call) {
  call.desktop.open_privacy_pane(PrivacyPane::Microphone);
  return std::string(kNull);
}

Result<std::string> test_paste(const CommandCall& call) {
  // On the pipeline's runner, so that it never pastes in the middle of a dictation's paste.
  call.desktop.test_paste(call.state->settings.current().restore_clipboard,
                          *call.state->runners.pipeline);
  return std::string(kNull);
}

Result<std::string> retry_setup(const CommandCall& call) {
  start_setup(call.state);
  return std::string(kNull);
}

// Null until the machine's speed has been measured.
Result<std::string> get_speed_estimates(const CommandCall& call) {
  const auto record = call.state->speed.current();
  if (!record)
    return std::string(kNull);
  return to_compact_json(speed_estimates_json(estimate_speeds(record->speed)));
}

Result<std::string> update_state(const CommandCall& call) {
  if (!call.updates)
    return std::unexpected(updates_not_registered());
  return update_state_to_json(call.updates->state());
}

Result<std::string> check_update(const CommandCall& call) {
  if (!call.updates)
    return std::unexpected(updates_not_registered());
  const auto checked = check_for_update(*call.updates, call.state.get());
  if (!checked) {
    commands_log->info("update check failed: {}", checked.error().error.display());
    return std::unexpected(Error::carrying(check_failure_refusal(checked.error())));
  }
  return update_state_to_json(*checked);
}

Result<std::string> install_update_command(const CommandCall& call) {
  VORLA_TRY(install_update(call.state, call.updates));
  return std::string(kNull);
}

const std::map<std::string_view, CommandEntry>& command_table() {
  static const std::map<std::string_view, CommandEntry> table{
      // Slow the first time: it loads the speech library's back ends to find the graphics card.
      {"get_platform", {false, get_platform, Pace::Slow}},
      {"get_settings", {true, get_settings}},
      {"save_settings", {true, save_settings}},
      {"get_status", {true, get_status}},
      {"set_paused", {true, set_paused_command}},
      {"get_history", {true, get_history}},
      {"clear_history", {true, clear_history}},
      {"get_stats", {true, get_stats}},
      {"get_permissions", {false, get_permissions}},
      {"request_accessibility", {false, request_accessibility}},
      {"open_microphone_settings", {false, open_microphone_settings}},
      {"test_paste", {true, test_paste}},
      {"retry_setup", {true, retry_setup}},
      {"update_state", {false, update_state}},
      {"check_update", {false, check_update, Pace::Slow}},
      {"install_update", {false, install_update_command, Pace::Slow}},
      {"get_speed_estimates", {true, get_speed_estimates}},
  };
  return table;
}

// A call that passed the checks every command shares, ready to run.
struct PreparedCall {
  std::string_view name;
  const CommandEntry* entry;
  CommandArgs args;
  std::shared_ptr<AppState> state;

  Result<std::string> run(const CommandContext& context) const {
    return entry->run(CommandCall{name, args, state, *context.desktop, context.updates->get()});
  }
};

Result<PreparedCall> prepare(const CommandContext& context, std::string_view name,
                             std::string_view args_json) {
  const auto entry = command_table().find(name);
  if (entry == command_table().end())
    return fail(fmt::format("unknown command {}", echoed_text(name)));
  // Every command takes an object, even one it does not read, so that no command acts on
  // a call the page got wrong.
  auto args = VORLA_TRY(CommandArgs::parse(entry->first, args_json));
  std::shared_ptr<AppState> state = context.state->get();
  if (entry->second.needs_state && !state)
    return fail(fmt::format("state not managed for command {}", name));
  return PreparedCall{entry->first, &entry->second, std::move(args), std::move(state)};
}

void answer(std::string_view name, Result<std::string> result, CommandReply& reply) {
  if (!result)
    commands_log->warn("command {} refused: {}", echoed_text(name), result.error().display());
  reply(std::move(result));
}

}  // namespace

std::vector<std::string_view> command_names() {
  std::vector<std::string_view> names;
  for (const auto& [name, entry] : command_table())
    names.push_back(name);
  return names;
}

CommandHandler make_command_handler(CommandContext context) {
  return [context = std::move(context)](std::string_view name, std::string_view args_json,
                                        CommandReply reply) {
    auto call = prepare(context, name, args_json);
    if (!call) {
      answer(name, std::unexpected(std::move(call.error())), reply);
      return;
    }
    if (call->entry->pace == Pace::Quick) {
      answer(name, call->run(context), reply);
      return;
    }
    // Shared, so that the reply is still there to refuse the call if no thread starts.
    auto shared_reply = std::make_shared<CommandReply>(std::move(reply));
    auto slow = [context, call = std::move(*call), shared_reply] {
      answer(call.name, call.run(context), *shared_reply);
    };
    if (auto started = context.slow_work->start(std::move(slow)); !started)
      answer(name, fail("could not start the command", started.error()), *shared_reply);
  };
}

}  // namespace vorla
