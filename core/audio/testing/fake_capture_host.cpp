/*
 * Plays scripted buffers, errors and pauses through the capture interfaces, so that capture code
 * can run without a sound device. The host, its devices and their streams share one State, which
 * lives as long as any of them holds it. Building a stream assigns its number and script, starting
 * it launches a thread that runs the callbacks, and destroying it waits for that thread. The mutex
 * guards the counters, the history and the device flag, while the setup stays as the constructor
 * left it.
 */
#include "core/audio/testing/fake_capture_host.h"

#include <thread>
#include <utility>

namespace vorla {

struct FakeCaptureHost::State {
  Setup setup;
  mutable std::mutex mutex;
  std::condition_variable played_changed;
  bool device_present = true;
  std::size_t streams_built = 0;
  std::size_t streams_played = 0;
  std::vector<std::string> history;

  // Locks the mutex itself, so a caller must not already hold it: std::mutex is not recursive.
  void note(std::string event) {
    std::lock_guard lock(mutex);
    history.push_back(std::move(event));
  }
};

namespace {

using State = FakeCaptureHost::State;

class FakeInputStream final : public InputStream {
 public:
  FakeInputStream(std::shared_ptr<State> state, std::size_t number,
                  std::vector<FakeStreamEvent> script, DataCallback on_data, ErrorCallback on_error)
      : state_(std::move(state)),
        number_(number),
        script_(std::move(script)),
        on_data_(std::move(on_data)),
        on_error_(std::move(on_error)) {}

  ~FakeInputStream() override {
    // Joining first means that no callback runs once the stream is gone and that "close" is noted
    // after the script has ended, pauses included. A stream that was never started has no thread
    // to join but still notes its close.
    if (player_.joinable())
      player_.join();
    state_->note("close " + std::to_string(number_));
  }

  Result<void> start() override {
    // A failed start leaves no note and no thread, so the stream never counts as played.
    if (state_->setup.start_error)
      return fail(*state_->setup.start_error);
    // Noted before the thread exists, so "start" precedes anything the callbacks cause.
    state_->note("start " + std::to_string(number_));
    player_ = std::thread([this] { play(); });
    return {};
  }

 private:
  void play() {
    for (const auto& event : script_) {
      if (const auto* floats = std::get_if<std::vector<float>>(&event))
        on_data_(std::span<const float>(*floats));
      else if (const auto* shorts = std::get_if<std::vector<std::int16_t>>(&event))
        on_data_(std::span<const std::int16_t>(*shorts));
      else if (const auto* error = std::get_if<FakeStreamError>(&event))
        on_error_(error->description);
      else
        std::this_thread::sleep_for(std::get<FakeStreamPause>(event).duration);
    }
    {
      // The count changes under the mutex so that a waiter cannot miss it between its check and
      // its sleep. The lock is released before the notification, so a woken waiter can take it at
      // once.
      std::lock_guard lock(state_->mutex);
      ++state_->streams_played;
    }
    state_->played_changed.notify_all();
  }

  std::shared_ptr<State> state_;
  std::size_t number_;
  std::vector<FakeStreamEvent> script_;
  DataCallback on_data_;
  ErrorCallback on_error_;
  std::thread player_;
};

class FakeInputDevice final : public InputDevice {
 public:
  explicit FakeInputDevice(std::shared_ptr<State> state) : state_(std::move(state)) {}

  Result<StreamConfig> default_input_config() override { return state_->setup.config; }

  Result<std::unique_ptr<InputStream>> build_input_stream(const StreamConfig&, DataCallback on_data,
                                                          ErrorCallback on_error) override {
    // A refused build uses up neither a number nor a script.
    if (state_->setup.build_error)
      return fail(*state_->setup.build_error);
    std::size_t number;
    std::vector<FakeStreamEvent> script;
    {
      std::lock_guard lock(state_->mutex);
      // Numbers begin at 1, so stream 1 takes scripts[0]. With two scripts, stream 3 keeps an
      // empty one and counts as played soon after its start.
      number = ++state_->streams_built;
      if (number <= state_->setup.scripts.size())
        script = state_->setup.scripts[number - 1];
    }
    state_->note("build " + std::to_string(number));
    return std::make_unique<FakeInputStream>(state_, number, std::move(script), std::move(on_data),
                                             std::move(on_error));
  }

 private:
  std::shared_ptr<State> state_;
};

}  // namespace

FakeCaptureHost::FakeCaptureHost(Setup setup) : state_(std::make_shared<State>()) {
  // Read before the next line moves setup away.
  state_->device_present = setup.has_device;
  state_->setup = std::move(setup);
}

std::unique_ptr<InputDevice> FakeCaptureHost::default_input_device() {
  std::lock_guard lock(state_->mutex);
  // The flag matters only here: a device handed out earlier can still build streams after it is
  // cleared.
  if (!state_->device_present)
    return nullptr;
  return std::make_unique<FakeInputDevice>(state_);
}

void FakeCaptureHost::set_device_present(bool present) {
  std::lock_guard lock(state_->mutex);
  state_->device_present = present;
}

bool FakeCaptureHost::wait_until_played(std::size_t count, std::chrono::milliseconds timeout) {
  std::unique_lock lock(state_->mutex);
  // The condition is tested before any waiting, so streams that have already finished count, and
  // its last value is what a time-out returns.
  return state_->played_changed.wait_for(lock, timeout,
                                         [&] { return state_->streams_played >= count; });
}

std::vector<std::string> FakeCaptureHost::history() const {
  std::lock_guard lock(state_->mutex);
  return state_->history;
}

}  // namespace vorla
