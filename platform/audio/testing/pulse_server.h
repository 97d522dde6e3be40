#pragma once

#include <filesystem>
#include <optional>

#include "core/util/child_process.h"
#include "core/util/error.h"

namespace vorla::testing {

// A PulseAudio server of the caller's own, in a private folder, with one null sink whose
// monitor is the default source: what is played into the sink is what a recording hears.
// Starting it points this process, and the programs it starts, at the server through
// environment variables, including an ALSA configuration whose default device is the server.
// Dropping it stops the server and removes the folder.
class PulseServer {
 public:
  static constexpr const char* kSinkName = "vorla_test_sink";

  static Result<PulseServer> start();

  PulseServer(PulseServer&&) noexcept = default;
  PulseServer& operator=(PulseServer&&) = delete;
  ~PulseServer();

  const std::filesystem::path& folder() const { return folder_; }

  // Plays a sound file into the sink with paplay; the process ends when playback has.
  // The null sink renders in blocks as long as the latency its clients ask for, up to two
  // seconds. Asking for a short latency makes the monitor hand on sound as promptly as a
  // device would, but risks gaps in the sound on a busy machine.
  Result<ChildProcess> play(const std::filesystem::path& sound,
                            std::optional<int> latency_ms = std::nullopt) const;

 private:
  PulseServer(std::filesystem::path folder, ChildProcess daemon)
      : folder_(std::move(folder)), daemon_(std::move(daemon)) {}

  std::filesystem::path folder_;
  ChildProcess daemon_;
};

// Writes `seconds` of a sine tone of `amplitude` (full scale 1.0) as a 16-bit WAV file with
// the same signal in every channel.
Result<void> write_tone(const std::filesystem::path& file, double frequency, double amplitude,
                        unsigned rate, unsigned channels, double seconds);

}  // namespace vorla::testing
