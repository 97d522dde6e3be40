#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/net/download_error.h"
#include "core/models/ensure_models.h"
#include "core/models/llama_runtime.h"
#include "core/pipeline/speech_engine.h"
#include "core/settings/hotkey.h"
#include "core/settings/speech_model.h"
#include "core/speed/speed_record.h"
#include "core/util/error.h"
#include "core/util/task_runner.h"
#include "engine/llama/llama_server.h"
#include "platform/hotkey.h"
#include "platform/paste.h"
#include "platform/permissions.h"
#include "platform/sound.h"

namespace vorla {

// The slow work of a setup run: fetching, loading and starting models. The program uses
// the real downloads and engines; tests substitute scripted ones.
class SetupServices {
 public:
  virtual ~SetupServices() = default;

  virtual DownloadResult<void> ensure_speech_models(const std::filesystem::path& models_folder,
                                                    SpeechModel model,
                                                    const DownloadStatusReporter& progress) = 0;
  virtual Result<std::shared_ptr<SpeechEngine>> load_speech_engine(
      const std::filesystem::path& model_path, const std::filesystem::path& vad_path,
      bool use_gpu) = 0;
  // Whether speech recognition found a graphics device to run on.
  virtual bool has_graphics_device() = 0;
  // What a measurement of the machine's speed made now would depend on.
  virtual SpeedDependencies speed_dependencies() = 0;
  // Measures how fast the processor, and the graphics device if there is one, transcribe.
  virtual Result<MachineSpeed> measure_speed() = 0;
  virtual DownloadResult<std::filesystem::path> ensure_llama_runtime(
      const std::filesystem::path& models_folder, LlamaBuild build,
      const DownloadStatusReporter& progress) = 0;
  virtual DownloadResult<void> ensure_language_model(const std::filesystem::path& models_folder,
                                                     const DownloadStatusReporter& progress) = 0;
  virtual Result<StartedLlama> start_llama_server(const std::filesystem::path& executable,
                                                  const std::filesystem::path& model_path,
                                                  bool use_gpu) = 0;
  virtual void warm_up(const LlamaClient& client) = 0;
};

// The desktop services a dictation and the window use: the keyboard, the clipboard, sounds
// and the system's permissions.
class DesktopServices {
 public:
  virtual ~DesktopServices() = default;

  // The kind of desktop session the services serve.
  virtual DesktopSession session() const = 0;
  virtual std::expected<HotkeyListener, HotkeyError> start_listener(Hotkey hotkey) = 0;
  virtual Result<PasteOutcome> paste_text(const std::string& text, bool restore_clipboard) = 0;
  virtual Result<void> copy_text(const std::string& text) = 0;
  virtual void play_cue(Cue cue) = 0;
  // Whether the system lets the program observe and synthesise keys; empty where the
  // platform has no such grant.
  virtual std::optional<bool> accessibility_trusted() = 0;
  virtual void request_accessibility() = 0;
  virtual void open_privacy_pane(PrivacyPane pane) = 0;
  // Pastes a fixed text a few seconds from now, on `runner`; returns at once.
  virtual void test_paste(bool restore_clipboard, TaskRunner& runner) = 0;
};

}  // namespace vorla
