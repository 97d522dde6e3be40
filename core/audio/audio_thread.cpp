#include "core/audio/audio_thread.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

#include "core/audio/audio_log.h"
#include "core/audio/capture_buffer.h"
#include "core/audio/to_mono_16k.h"

namespace vorla {
namespace {

constexpr const char* kUnsupportedFormat =
    "Sample format is not supported; supported formats are F32 and I16";

// How often a running recording's new samples are converted to 16 kHz mono, so that a stop
// finds at most this much, and the converter's flush, left to convert.
constexpr std::chrono::milliseconds kConversionInterval{50};

// A running recording. The stream is declared last so that it closes first.
struct ActiveRecording {
  ActiveRecording(std::shared_ptr<CaptureBuffer> buffer, const StreamConfig& config,
                  std::unique_ptr<InputStream> stream)
      : buffer(std::move(buffer)),
        sample_rate(config.sample_rate),
        channels(config.channels),
        converter(config.sample_rate, config.channels),
        stream(std::move(stream)) {
    // Room for a second of samples: a take then copies without allocating under the lock.
    arrived.reserve(std::size_t{sample_rate} * channels);
  }

  // Converts what the device has delivered since the last time, outside the buffer's lock.
  void convert_arrived() {
    buffer->take_into(arrived);
    captured_samples += arrived.size();
    converter.push(arrived);
  }

  std::shared_ptr<CaptureBuffer> buffer;
  std::uint32_t sample_rate;
  std::uint16_t channels;
  Mono16kConverter converter;
  std::size_t captured_samples = 0;
  std::vector<float> arrived;
  std::unique_ptr<InputStream> stream;
};

std::expected<ActiveRecording, AudioError> open_recording(CaptureHost& host,
                                                          const std::shared_ptr<LevelCell>& level) {
  auto device = host.default_input_device();
  if (!device)
    return std::unexpected(AudioError::no_device());
  auto config = device->default_input_config();
  if (!config)
    return std::unexpected(AudioError::open_failed(std::move(config.error())));
  if (config->format != SampleFormat::F32 && config->format != SampleFormat::I16)
    return std::unexpected(AudioError::open_failed(Error(kUnsupportedFormat)));

  auto buffer =
      std::make_shared<CaptureBuffer>(std::size_t{config->sample_rate} * CAPTURE_PREALLOC_SECONDS);
  auto on_data = [buffer, level](SampleBuffer samples) {
    if (const auto rms = buffer->append(samples))
      level->store(*rms);
  };
  auto on_error = [](std::string_view description) {
    audio_log->warn("audio stream error: {}", description);
  };
  auto stream = device->build_input_stream(*config, std::move(on_data), std::move(on_error));
  if (!stream)
    return std::unexpected(AudioError::open_failed(std::move(stream.error())));
  if (auto started = (*stream)->start(); !started)
    return std::unexpected(AudioError::open_failed(std::move(started.error())));

  audio_log->info("recording from the default input: {} Hz, {} channels", config->sample_rate,
                  config->channels);
  return ActiveRecording(std::move(buffer), *config, std::move(*stream));
}

RecordedSpeech finish(ActiveRecording& recording) {
  recording.stream.reset();  // no sample arrives after this
  recording.convert_arrived();
  return RecordedSpeech{std::move(recording.converter).finish(), recording.sample_rate,
                        recording.channels, recording.captured_samples};
}

void run_command_loop(Receiver<AudioCommand> commands, std::shared_ptr<CaptureHost> host,
                      std::shared_ptr<LevelCell> level) {
  std::optional<ActiveRecording> active;
  for (;;) {
    // While recording, the thread wakes now and then to convert what has arrived.
    std::optional<AudioCommand> command =
        active ? commands.recv_for(kConversionInterval) : commands.recv();
    if (!command) {
      if (commands.closed())
        return;
      active->convert_arrived();
      continue;
    }
    if (auto* start = std::get_if<StartCommand>(&*command)) {
      auto outcome = open_recording(*host, level);
      std::move(start->reply).send(outcome ? StartReply{} : std::unexpected(outcome.error()));
      // The new stream is already running; the old one closes only now.
      active.reset();
      if (outcome)
        active.emplace(std::move(*outcome));
    } else {
      auto& stop = std::get<StopCommand>(*command);
      RecordedSpeech recorded;
      if (active)
        recorded = finish(*active);
      level->store(0.0f);
      std::move(stop.reply).send(std::move(recorded));
      // Its buffers are freed once the release, which waits for the reply, has it.
      active.reset();
    }
  }
}

}  // namespace

AudioHandle spawn_audio_thread(std::shared_ptr<CaptureHost> host) {
  auto level = std::make_shared<LevelCell>();
  auto [sender, receiver] = make_channel<AudioCommand>();
  auto spawned = JoiningThread::start(
      "vorla-audio",
      // The thread ends when the last handle closes the command channel.
      [receiver = std::move(receiver), host = std::move(host), level](std::stop_token) mutable {
        run_command_loop(std::move(receiver), std::move(host), std::move(level));
      });
  if (!spawned) {
    std::fputs(fmt::format("audio thread: {}\n", spawned.error().display()).c_str(), stderr);
    std::abort();
  }
  return AudioHandle{std::move(*spawned), std::move(sender), std::move(level)};
}

std::expected<void, AudioError> start_capture(const AudioHandle& audio) {
  auto [reply, answer] = make_oneshot<StartReply>();
  if (!audio.commands.send(StartCommand{std::move(reply)}))
    return std::unexpected(AudioError::thread_gone());
  return std::move(answer).recv().value_or(std::unexpected(AudioError::thread_gone()));
}

RecordedSpeech stop_capture(const AudioHandle& audio) {
  auto [reply, answer] = make_oneshot<RecordedSpeech>();
  if (!audio.commands.send(StopCommand{std::move(reply)}))
    return {};
  return std::move(answer).recv().value_or(RecordedSpeech{});
}

float current_level(const AudioHandle& audio) {
  return audio.level->load();
}

}  // namespace vorla
