/*
 * Opens the default microphone through PortAudio and passes its samples to callbacks. The host
 * finds a device, the device offers a configuration it has checked and builds a stream, and the
 * stream hands over each buffer on PortAudio's real-time thread. Host, devices and streams share
 * one PortAudioLibrary, so the library is terminated when the last of them lets go. It is
 * initialised at the first request for a device, not when the host is made.
 */
#include "platform/audio/portaudio_capture_host.h"

#include <fmt/format.h>
#include <portaudio.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <span>
#include <string>

#include "core/util/log.h"
#include "platform/audio/sound_library_messages.h"

namespace vorla {
namespace {

constinit TargetLogger portaudio_log{"vorla_platform::audio"};

// PortAudio's description of a failure, with the host API's own text where it has one.
Error portaudio_error(std::string what, PaError code) {
  // This code says no more than that the host API failed; the useful text is in the host's own
  // error record.
  if (code == paUnanticipatedHostError) {
    if (const PaHostErrorInfo* host = Pa_GetLastHostErrorInfo(); host && host->errorText)
      return Error(std::move(what), Error(host->errorText));
  }
  return Error(std::move(what), Error(Pa_GetErrorText(code)));
}

// One initialisation of the library; the device list is read at initialisation.
class PortAudioLibrary {
 public:
  // The constructor is private, so an object exists only after Pa_Initialize has succeeded and the
  // destructor's Pa_Terminate always has a call to match. Messages are routed first because
  // initialising probes the devices.
  static Result<std::shared_ptr<PortAudioLibrary>> initialise() {
    route_sound_library_messages_to_log();
    if (const PaError code = Pa_Initialize(); code != paNoError)
      return std::unexpected(portaudio_error("cannot initialise PortAudio", code));
    return std::shared_ptr<PortAudioLibrary>(new PortAudioLibrary);
  }
  ~PortAudioLibrary() { Pa_Terminate(); }
  PortAudioLibrary(const PortAudioLibrary&) = delete;
  PortAudioLibrary& operator=(const PortAudioLibrary&) = delete;

 private:
  PortAudioLibrary() = default;
};

constexpr int kMaxChannels = 2;

class PortAudioStream final : public InputStream {
 public:
  PortAudioStream(std::shared_ptr<PortAudioLibrary> library, const StreamConfig& config,
                  DataCallback on_data, ErrorCallback on_error)
      : library_(std::move(library)),
        channels_(config.channels),
        on_data_(std::move(on_data)),
        on_error_(std::move(on_error)) {}

  ~PortAudioStream() override {
    // Null when open() failed or was not called: there is nothing to close.
    if (!stream_)
      return;
    // Must be set before the abort: stopping the stream triggers on_finished, which would
    // otherwise report a disconnected device.
    closing_ = true;
    Pa_AbortStream(stream_);
    Pa_CloseStream(stream_);  // no callback runs after this
    // The real-time callback just counts overflows; the text is formatted here, once no callback
    // can run. on_error_ can thus be called during destruction, so what it refers to must outlive
    // the stream.
    if (const unsigned overflows = overflows_; overflows > 0)
      on_error_(fmt::format("input overflowed {} times; samples were lost", overflows));
  }

  Result<void> open(PaDeviceIndex device, const StreamConfig& config) {
    const PaStreamParameters input = {
        .device = device,
        .channelCount = config.channels,
        .sampleFormat = paFloat32,
        .suggestedLatency = Pa_GetDeviceInfo(device)->defaultLowInputLatency,
        .hostApiSpecificStreamInfo = nullptr,
    };
    // PortAudio keeps `this` for the callbacks, so the object must stay at one address until the
    // stream is closed; build_input_stream holds it in a unique_ptr.
    if (const PaError code =
            Pa_OpenStream(&stream_, &input, nullptr, config.sample_rate,
                          paFramesPerBufferUnspecified, paNoFlag, &on_buffer, this);
        code != paNoError) {
      // Keeps the destructor from closing a stream that did not open. If the next step fails
      // instead, stream_ stays set and the destructor closes it.
      stream_ = nullptr;
      return std::unexpected(portaudio_error("cannot open the input stream", code));
    }
    if (const PaError code = Pa_SetStreamFinishedCallback(stream_, &on_finished); code != paNoError)
      return std::unexpected(portaudio_error("cannot watch the input stream", code));
    return {};
  }

  Result<void> start() override {
    if (const PaError code = Pa_StartStream(stream_); code != paNoError)
      return std::unexpected(portaudio_error("cannot start the input stream", code));
    return {};
  }

 private:
  // On PortAudio's real-time thread.
  static int on_buffer(const void* input, void*, unsigned long frames,
                       const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags flags, void* data) {
    auto& self = *static_cast<PortAudioStream*>(data);
    if (flags & paInputOverflow)
      self.overflows_.fetch_add(1, std::memory_order_relaxed);
    // Samples are interleaved, so the span counts frames times channels: 256 frames of stereo are
    // 512 floats.
    if (input)
      self.on_data_(std::span(static_cast<const float*>(input), frames * self.channels_));
    return paContinue;
  }

  // When the stream stops: by our own close, or because the device went away.
  static void on_finished(void* data) {
    auto& self = *static_cast<PortAudioStream*>(data);
    if (!self.closing_)
      self.on_error_("the input stream stopped; the device may have been disconnected");
  }

  // Held until the destructor has closed the stream, so Pa_Terminate cannot come before
  // Pa_CloseStream.
  std::shared_ptr<PortAudioLibrary> library_;
  std::size_t channels_;
  DataCallback on_data_;
  ErrorCallback on_error_;
  PaStream* stream_ = nullptr;
  std::atomic<bool> closing_ = false;
  // Relaxed increments are enough: this is a plain count that orders no other data, and it is read
  // after the stream is closed.
  std::atomic<unsigned> overflows_ = 0;
};

// The index has meaning only within one reading of the device list. Holding the library keeps the
// host from reading the list again while this device exists.
class PortAudioDevice final : public InputDevice {
 public:
  PortAudioDevice(std::shared_ptr<PortAudioLibrary> library, PaDeviceIndex index)
      : library_(std::move(library)), index_(index) {}

  // Takes the device's own rate and caps its channels: 32 channels at 44100 Hz become 2 at 44100
  // Hz.
  Result<StreamConfig> default_input_config() override {
    const PaDeviceInfo* info = Pa_GetDeviceInfo(index_);
    if (!info || info->maxInputChannels < 1)
      return fail("the default input device has no input channels");
    // Devices behind a sound server offer many channels; speech needs no more than two.
    const StreamConfig config{
        .sample_rate = static_cast<std::uint32_t>(std::lround(info->defaultSampleRate)),
        .channels = static_cast<std::uint16_t>(std::min(info->maxInputChannels, kMaxChannels)),
        .format = SampleFormat::F32,
    };
    // The same parameters that open() will pass, so an unsupported format is refused here, with
    // the device's name in the error.
    const PaStreamParameters input = {
        .device = index_,
        .channelCount = config.channels,
        .sampleFormat = paFloat32,
        .suggestedLatency = info->defaultLowInputLatency,
        .hostApiSpecificStreamInfo = nullptr,
    };
    if (const PaError code = Pa_IsFormatSupported(&input, nullptr, config.sample_rate);
        code != paFormatIsSupported) {
      return std::unexpected(
          portaudio_error(fmt::format("{} does not take {} Hz with {} channels", info->name,
                                      config.sample_rate, config.channels),
                          code));
    }
    return config;
  }

  Result<std::unique_ptr<InputStream>> build_input_stream(const StreamConfig& config,
                                                          DataCallback on_data,
                                                          ErrorCallback on_error) override {
    auto stream = std::make_unique<PortAudioStream>(library_, config, std::move(on_data),
                                                    std::move(on_error));
    VORLA_TRY(stream->open(index_, config));
    return stream;
  }

 private:
  std::shared_ptr<PortAudioLibrary> library_;
  PaDeviceIndex index_;
};

class PortAudioCaptureHost final : public CaptureHost {
 public:
  std::unique_ptr<InputDevice> default_input_device() override {
    // On the first call library_ is null, so the index is paNoDevice and the use count 0, and the
    // block below initialises the library. Later, a count of 1 means that the host alone holds it;
    // at 2 or more a device or stream does too, and the call returns null if there is no default
    // input.
    PaDeviceIndex index = library_ ? Pa_GetDefaultInputDevice() : paNoDevice;
    // PortAudio reads the device list once; read it again, unless a stream still uses the
    // library, in case a microphone has been plugged in since.
    if (index == paNoDevice && library_.use_count() <= 1) {
      // Released before initialising again: PortAudio counts nested initialisations, and a second
      // one on top of the first would keep the old device list.
      library_.reset();
      auto library = PortAudioLibrary::initialise();
      if (!library) {
        // library_ stays null here, so the next call tries to initialise again.
        portaudio_log->warn("{}", library.error().display());
        return nullptr;
      }
      library_ = std::move(*library);
      index = Pa_GetDefaultInputDevice();
    }
    if (index == paNoDevice)
      return nullptr;
    return std::make_unique<PortAudioDevice>(library_, index);
  }

 private:
  std::shared_ptr<PortAudioLibrary> library_;
};

}  // namespace

std::shared_ptr<CaptureHost> make_portaudio_capture_host() {
  return std::make_shared<PortAudioCaptureHost>();
}

}  // namespace vorla
