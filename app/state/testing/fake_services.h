#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/state/services.h"
#include "app/state/testing/gate.h"

namespace vorla::testing {

// A call log shared by the fakes of one test, in the order the calls happened.
class CallLog {
 public:
  void add(std::string line);
  std::vector<std::string> lines() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// Transcribes every recording into the same scripted answer.
class FakeSpeechEngine final : public SpeechEngine {
 public:
  FakeSpeechEngine(std::shared_ptr<CallLog> log, std::string name)
      : log_(std::move(log)), name_(std::move(name)) {}
  Result<Transcript> transcribe(std::span<const float> samples, Language language,
                                std::span<const std::string> vocabulary) override;

  Result<Transcript> answer = Transcript{"hei og hå", 1.0, 120};
  Gate* hold = nullptr;  // when set, each call waits here first

 private:
  std::shared_ptr<CallLog> log_;
  std::string name_;
};

class FakeFormatter final : public TextFormatter {
 public:
  explicit FakeFormatter(Result<std::string> answer) : answer_(std::move(answer)) {}
  std::string_view name() const override { return "lokal språkmodell"; }
  Result<std::string> format(std::string_view, const FormatRequest&) const override {
    return answer_;
  }

 private:
  Result<std::string> answer_;
};

struct ScriptedDownload {
  std::vector<std::pair<std::string, float>> reports;  // (file, progress) in order
  DownloadResult<void> result = {};
};

class FakeSetupServices final : public SetupServices {
 public:
  explicit FakeSetupServices(std::shared_ptr<CallLog> log) : log_(std::move(log)) {}

  DownloadResult<void> ensure_speech_models(const std::filesystem::path& models_folder,
                                            SpeechModel model,
                                            const DownloadStatusReporter& progress) override;
  Result<std::shared_ptr<SpeechEngine>> load_speech_engine(const std::filesystem::path& model_path,
                                                           const std::filesystem::path& vad_path,
                                                           bool use_gpu) override;
  bool has_graphics_device() override;
  SpeedDependencies speed_dependencies() override { return machine; }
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

  ScriptedDownload speech_download;
  ScriptedDownload runtime_download;
  ScriptedDownload language_download;
  Gate* hold_speech_download = nullptr;
  std::optional<Error> load_error;
  std::optional<Error> server_error;
  bool graphics_device = false;
  // The machine as speed_dependencies describes it, and what measure_speed finds: by
  // default one fast enough for the large model.
  SpeedDependencies machine{"1.0.0", "Test processor", 2, std::nullopt};
  Result<MachineSpeed> speed = MachineSpeed{{1.0, 0.1}, std::nullopt};
  std::atomic<int> speed_measurements = 0;
  // The engines handed out, in order.
  std::vector<std::shared_ptr<FakeSpeechEngine>> engines;
  // Process ids of the servers started (real "sleep" processes).
  std::vector<pid_t> server_ids;

 private:
  DownloadResult<void> play(const ScriptedDownload& download,
                            const DownloadStatusReporter& progress);

  std::shared_ptr<CallLog> log_;
  std::mutex mutex_;
};

// The keyboard, clipboard and sounds. Presses and releases are sent by the test through
// the listener it hands out.
class FakeDesktop final : public DesktopServices {
 public:
  explicit FakeDesktop(std::shared_ptr<CallLog> log) : log_(std::move(log)) {}

  DesktopSession session() const override { return session_kind; }
  std::expected<HotkeyListener, HotkeyError> start_listener(Hotkey hotkey) override;
  Result<PasteOutcome> paste_text(const std::string& text, bool restore_clipboard) override;
  Result<void> copy_text(const std::string& text) override;
  void play_cue(Cue cue) override;
  std::optional<bool> accessibility_trusted() override { return accessibility; }
  void request_accessibility() override { log_->add("request accessibility"); }
  void open_privacy_pane(PrivacyPane pane) override {
    log_->add("open " + std::string(privacy_pane_name(pane)));
  }
  void test_paste(bool restore_clipboard, TaskRunner&) override {
    log_->add(restore_clipboard ? "test paste, restoring" : "test paste");
  }

  // Blocks (real time, at most 10 s) until a listener has been handed out; then sends.
  bool press();
  bool release();
  // The hotkey the running listener matches now.
  std::optional<Hotkey> listener_hotkey() const;

  DesktopSession session_kind = DesktopSession::X11;
  // What the next start_listener calls answer, in order; afterwards they succeed.
  std::deque<HotkeyError> listener_failures;
  std::optional<Error> paste_error;
  // What a paste that does not fail reports.
  PasteOutcome paste_outcome = PasteOutcome::Pasted;
  std::optional<bool> accessibility;
  // Cues start the real player processes instead of being logged. Set before any press.
  bool real_cues = false;

 private:
  bool send(HotkeyEvent event);

  std::shared_ptr<CallLog> log_;
  mutable std::mutex mutex_;
  std::condition_variable started_;
  std::optional<Sender<HotkeyEvent>> events_;
  std::shared_ptr<SharedHotkey> hotkey_;
};

}  // namespace vorla::testing
