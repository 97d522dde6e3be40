/*
 * Stands in for the speech, setup and desktop services with answers a test sets beforehand. Calls
 * that write to the shared log do so before they wait at a gate, report progress or fail, so a
 * call shows up even when it is held or scripted to fail. Key presses travel from the test through
 * a channel into the listener handed out last.
 */
#include "app/state/testing/fake_services.h"

#include <fmt/format.h>

#include "core/settings/speech_model.h"
#include "core/util/child_process.h"
#include "platform/sound.h"

namespace vorla::testing {

void CallLog::add(std::string line) {
  std::lock_guard lock(mutex_);
  lines_.push_back(std::move(line));
}

// Returns a copy, so a test can walk the lines while other threads go on adding.
std::vector<std::string> CallLog::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

Result<Transcript> FakeSpeechEngine::transcribe(std::span<const float> samples, Language language,
                                                std::span<const std::string> vocabulary) {
  // Joins the terms with a bar and no leading one: "a" and "b" are logged as [a|b], an empty
  // vocabulary as [].
  std::string terms;
  for (const auto& term : vocabulary)
    terms += (terms.empty() ? "" : "|") + term;
  log_->add(fmt::format("transcribe with {}: {} samples, {}, [{}]", name_, samples.size(),
                        language_id(language), terms));
  // The line is already logged here, so a test can see that the call began while the gate holds
  // it.
  if (hold)
    hold->pass();
  return answer;
}

DownloadResult<void> FakeSetupServices::play(const ScriptedDownload& download,
                                             const DownloadStatusReporter& progress) {
  // The progress reports go out even when the result is an error, like a download that breaks off
  // midway.
  for (const auto& [file, fraction] : download.reports)
    progress(file, fraction);
  return download.result;
}

DownloadResult<void> FakeSetupServices::ensure_speech_models(
    const std::filesystem::path&, SpeechModel model, const DownloadStatusReporter& progress) {
  log_->add("ensure speech models " + std::string(speech_model_id(model)));
  if (hold_speech_download)
    hold_speech_download->pass();
  return play(speech_download, progress);
}

Result<std::shared_ptr<SpeechEngine>> FakeSetupServices::load_speech_engine(
    const std::filesystem::path& model_path, const std::filesystem::path& vad_path, bool use_gpu) {
  log_->add(fmt::format("load {} {} gpu={}", model_path.filename().string(),
                        vad_path.filename().string(), use_gpu));
  if (load_error)
    return std::unexpected(*load_error);
  // Numbering and adding happen under one lock, so the name matches the place in the list: the
  // first engine is "engine 1". A failed load takes no number.
  std::lock_guard lock(mutex_);
  auto engine =
      std::make_shared<FakeSpeechEngine>(log_, "engine " + std::to_string(engines.size() + 1));
  engines.push_back(engine);
  return engine;
}

Result<MachineSpeed> FakeSetupServices::measure_speed() {
  ++speed_measurements;
  return speed;
}

bool FakeSetupServices::has_graphics_device() {
  return graphics_device;
}

DownloadResult<std::filesystem::path> FakeSetupServices::ensure_llama_runtime(
    const std::filesystem::path& models_folder, LlamaBuild build,
    const DownloadStatusReporter& progress) {
  log_->add(build == LlamaBuild::Vulkan ? "ensure llama runtime for vulkan"
                                        : "ensure llama runtime");
  VORLA_TRY(play(runtime_download, progress));
  return models_folder / "llama-server";
}

DownloadResult<void> FakeSetupServices::ensure_language_model(
    const std::filesystem::path&, const DownloadStatusReporter& progress) {
  log_->add("ensure language model");
  return play(language_download, progress);
}

Result<StartedLlama> FakeSetupServices::start_llama_server(const std::filesystem::path& executable,
                                                           const std::filesystem::path& model_path,
                                                           bool use_gpu) {
  log_->add(fmt::format("start {} {} gpu={}", executable.filename().string(),
                        model_path.filename().string(), use_gpu));
  if (server_error)
    return std::unexpected(*server_error);
  // A real process stands in for the server, so that stopping it can be observed.
  ChildProcess process =
      VORLA_TRY(ChildProcess::start({.program = "/bin/sleep", .arguments = {"60"}}));
  // The id has to be read before the process is moved into the server.
  std::lock_guard lock(mutex_);
  server_ids.push_back(process.id());
  return StartedLlama{LlamaServer(std::move(process), 9), LlamaClient("http://127.0.0.1:9")};
}

void FakeSetupServices::warm_up(const LlamaClient&) {
  log_->add("warm up");
}

std::expected<HotkeyListener, HotkeyError> FakeDesktop::start_listener(Hotkey hotkey) {
  log_->add("start listener " + std::string(hotkey_id(hotkey)));
  std::lock_guard lock(mutex_);
  // Each failing call uses up one scripted failure and leaves the previous sender and hotkey in
  // place.
  if (!listener_failures.empty()) {
    HotkeyError error = listener_failures.front();
    listener_failures.pop_front();
    return std::unexpected(std::move(error));
  }
  // The fake keeps the sending end and the listener gets the receiving end. A new listener
  // replaces the sender, so later presses reach that one.
  auto [sender, receiver] = make_channel<HotkeyEvent>();
  events_ = std::move(sender);
  // Shared with the listener, so listener_hotkey reads the same object the listener holds.
  hotkey_ = std::make_shared<SharedHotkey>(hotkey);
  started_.notify_all();
  return HotkeyListener(std::move(receiver), hotkey_);
}

Result<PasteOutcome> FakeDesktop::paste_text(const std::string& text, bool restore_clipboard) {
  log_->add(fmt::format("paste \"{}\" restore={}", text, restore_clipboard));
  if (paste_error)
    return std::unexpected(*paste_error);
  return paste_outcome;
}

Result<void> FakeDesktop::copy_text(const std::string& text) {
  log_->add(fmt::format("copy \"{}\"", text));
  return {};
}

void FakeDesktop::play_cue(Cue cue) {
  // Real cues leave no line in the log.
  if (real_cues)
    vorla::play_cue(cue);
  else
    log_->add(cue == Cue::Start ? "cue start" : "cue stop");
}

bool FakeDesktop::send(HotkeyEvent event) {
  std::unique_lock lock(mutex_);
  // A press may come before the hotkey thread has started its listener. Only the first start is
  // waited for, as the sender is never cleared afterwards.
  if (!started_.wait_for(lock, std::chrono::seconds(10), [&] { return events_.has_value(); })) {
    return false;
  }
  return events_->send(event);
}

bool FakeDesktop::press() {
  return send(HotkeyEvent::Pressed);
}
bool FakeDesktop::release() {
  return send(HotkeyEvent::Released);
}

std::optional<Hotkey> FakeDesktop::listener_hotkey() const {
  std::lock_guard lock(mutex_);
  if (!hotkey_)
    return std::nullopt;
  return hotkey_->get();
}

}  // namespace vorla::testing
