#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "app/state/dictation.h"
#include "app/state/testing/harness.h"

namespace vorla::testing {

// A harness whose hotkey thread runs and whose engine is loaded and idle.
struct Dictation : Harness {
  explicit Dictation(FakeCaptureHost::Setup microphone = one_second_of_speech(),
                     std::shared_ptr<SetupServices> setup_services = nullptr)
      : Harness(std::move(microphone), std::move(setup_services)) {
    engine = std::make_shared<FakeSpeechEngine>(log, "engine 1");
    state->speech_engine.store(engine);
    state->status.store(status::Idle{});
    hotkey_thread =
        std::jthread([state = state](std::stop_token stop) { hotkey_event_loop(state, stop); });
  }

  // Holds the key for the microphone's whole script, then lets go.
  void dictate() {
    ASSERT_TRUE(desktop->press());
    ASSERT_TRUE(shell->wait_for(R"(status {"kind":"recording"})", recordings + 1));
    ++recordings;
    ASSERT_TRUE(microphone->wait_until_played(static_cast<std::size_t>(recordings)));
    ASSERT_TRUE(desktop->release());
  }
  bool wait_for_idle() {
    return shell->wait_until(
        [&](const auto& lines) { return last_status_is(lines, R"({"kind":"idle"})"); });
  }

  std::shared_ptr<FakeSpeechEngine> engine;
  std::jthread hotkey_thread;
  int recordings = 0;
};

}  // namespace vorla::testing
