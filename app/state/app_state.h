#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>

#include "app/state/app_paths.h"
#include "app/state/app_runners.h"
#include "app/state/locked.h"
#include "app/state/services.h"
#include "app/state/shell.h"
#include "app/state/status.h"
#include "app/tray/tray_handles.h"
#include "core/audio/audio_thread.h"
#include "core/history/dictation_records.h"
#include "core/pipeline/speech_engine.h"
#include "core/pipeline/text_formatter.h"
#include "core/settings/settings_store.h"
#include "core/speed/speed_store.h"
#include "core/util/clock.h"
#include "engine/llama/llama_server.h"
#include "platform/hotkey.h"

namespace vorla {

// What the state is built from at start-up.
struct AppStateParts {
  std::shared_ptr<Shell> shell;
  AudioHandle audio;
  AppPaths paths;
  std::shared_ptr<SetupServices> setup_services;
  std::shared_ptr<DesktopServices> desktop;
  // Shared, so that a test keeps the ManualClock it drives.
  std::shared_ptr<Clock> clock = std::shared_ptr<Clock>(&real_clock(), [](Clock*) {});
  // Started on `clock`.
  AppRunners runners;
};

// The one record every thread shares, by std::shared_ptr. Each field is guarded on its
// own and only ever copied or swapped under its lock, never held across slow work; no
// code holds two of these locks at once.
class AppState {
 public:
  explicit AppState(AppStateParts parts);
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  // Fixed at start-up.
  const std::shared_ptr<Shell> shell;
  const AudioHandle audio;
  const AppPaths paths;
  const std::shared_ptr<SetupServices> setup_services;
  const std::shared_ptr<DesktopServices> desktop;
  const std::shared_ptr<Clock> clock_owner;
  Clock& clock;
  // Stopped by whoever built the state, before it lets the state go: their tasks hold it.
  AppRunners runners;

  SettingsStore settings;    // reader-writer lock inside
  DictationRecords records;  // history and statistics, a mutex each inside
  SpeedStore speed;          // this machine's measured speech speed, a mutex inside

  Locked<std::shared_ptr<TrayHandles>> tray;
  Locked<Status> status{vorla::status::Loading{}};
  Locked<std::optional<std::string>> hotkey_error;
  Locked<std::shared_ptr<SpeechEngine>, std::shared_mutex> speech_engine;
  Locked<std::shared_ptr<const TextFormatter>, std::shared_mutex> formatter;
  Locked<std::optional<LlamaServer>> llama_server;
  // The running listener's hotkey cell, through which a settings change switches the key.
  Locked<std::shared_ptr<SharedHotkey>> hotkey_listener;
  // Where the command line's press, release and toggle go: the hotkey thread's own events.
  // Empty until that thread serves them.
  Locked<std::optional<Sender<HotkeyEvent>>> hotkey_commands;

  std::atomic<bool> setup_running{false};
  std::atomic<bool> updating{false};
  // Whether the user has been told that a text was left on the clipboard for want of a
  // way to type the paste shortcut; they are told once.
  std::atomic<bool> told_text_left_on_clipboard{false};
};

}  // namespace vorla
