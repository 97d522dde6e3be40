/*
 * Runs a private PulseAudio daemon for tests, with a null sink as default output and that sink's
 * monitor as default input, so that what play() sends can be recorded. start() writes the
 * configuration into a temporary folder, points this process's environment at it, launches the
 * daemon and returns once it reports that it is ready. The destructor stops the daemon and deletes
 * the folder. write_tone makes a WAV file to play.
 */
#include "platform/audio/testing/pulse_server.h"

#include <fmt/format.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace vorla::testing {
namespace {

constexpr int kReadyTimeoutMs = 10'000;

Result<void> write_text(const std::filesystem::path& file, const std::string& text) {
  std::ofstream out(file);
  out << text;
  // Output is buffered, so a failed write may not show until the flush.
  if (!out.flush())
    return fail(fmt::format("cannot write {}", file.string()));
  return {};
}

// A datagram socket on which the daemon reports "READY=1" once it serves clients, as it
// does for a service manager.
class ReadinessSocket {
 public:
  explicit ReadinessSocket(const std::filesystem::path& path)
      : fd_(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copying one byte less than the zeroed field holds keeps the path NUL-terminated. On Linux
    // the field has 108 bytes, so the path must fit in 107.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    bound_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~ReadinessSocket() {
    if (fd_ >= 0)
      close(fd_);
  }
  ReadinessSocket(const ReadinessSocket&) = delete;
  ReadinessSocket& operator=(const ReadinessSocket&) = delete;

  bool bound() const { return bound_; }

  // Reads datagrams until one contains READY=1, passing over other messages. The timeout applies
  // to each wait rather than to the total; a timeout or a poll error gives false.
  bool wait_until_ready(int timeout_ms) {
    pollfd waiting{.fd = fd_, .events = POLLIN, .revents = 0};
    while (poll(&waiting, 1, timeout_ms) == 1) {
      char message[256] = {};
      const ssize_t length = recv(fd_, message, sizeof message - 1, 0);
      // The length is tested first because recv returns -1 on failure, which would become a huge
      // view size.
      if (length > 0 && std::string_view(message, length).find("READY=1") != std::string::npos)
        return true;
    }
    return false;
  }

 private:
  int fd_;
  bool bound_ = false;
};

}  // namespace

Result<PulseServer> PulseServer::start() {
  // mkdtemp replaces the X's in place, so the template must be a writable string; afterwards it
  // holds the folder's real name.
  std::string folder_template = (std::filesystem::temp_directory_path() / "vorla-pulse-XXXXXX");
  if (!mkdtemp(folder_template.data()))
    return fail("cannot make a folder for the sound server", Error(std::strerror(errno)));
  const std::filesystem::path folder = folder_template;
  std::filesystem::create_directories(folder / "alsa");
  const auto socket = folder / "native";

  // A null sink discards what it plays, but its monitor source offers the same sound for
  // recording. Anonymous access lets clients connect without sharing a cookie with the server.
  const std::string script = fmt::format(
      "load-module module-native-protocol-unix auth-anonymous=1 socket={}\n"
      "load-module module-null-sink sink_name={} rate=48000 channels=2\n"
      "set-default-sink {}\n"
      "set-default-source {}.monitor\n",
      socket.string(), kSinkName, kSinkName, kSinkName);
  // Sends ALSA's default device to PulseAudio, which is how a program that records through ALSA
  // reaches this server.
  const std::string alsa =
      "pcm.!default { type pulse }\n"
      "ctl.!default { type pulse }\n";
  VORLA_TRY(write_text(folder / "server.pa", script));
  VORLA_TRY(write_text(folder / "alsa" / "asoundrc", alsa));

  // The server's own state, and where clients (libpulse, ALSA's pulse plugin) find it.
  setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  setenv("PULSE_RUNTIME_PATH", folder.c_str(), 1);
  setenv("PULSE_STATE_PATH", folder.c_str(), 1);
  setenv("PULSE_SERVER", ("unix:" + socket.string()).c_str(), 1);
  setenv("XDG_CONFIG_HOME", folder.c_str(), 1);  // ALSA reads $XDG_CONFIG_HOME/alsa/asoundrc

  // Bound before the daemon starts, so that its message finds a receiver.
  ReadinessSocket readiness(folder / "ready");
  if (!readiness.bound())
    return fail("cannot make the readiness socket", Error(std::strerror(errno)));
  // Without daemonizing, the server remains the child process held here, so killing that child
  // ends it. The idle time of -1 keeps it running while no client is connected.
  const std::vector<std::string> arguments = {
      "-n",  // no default configuration: only the script below
      "--file=" + (folder / "server.pa").string(),
      "--daemonize=no",
      "--exit-idle-time=-1",
      "--use-pid-file=no",
      "--system=no",
      "--log-target=file:" + (folder / "server.log").string(),
  };
  auto daemon =
      ChildProcess::start({.program = "pulseaudio",
                           .arguments = arguments,
                           .environment = {{"NOTIFY_SOCKET", (folder / "ready").string()}}});
  if (!daemon)
    return fail("cannot start pulseaudio", std::move(daemon.error()));
  if (!readiness.wait_until_ready(kReadyTimeoutMs)) {
    // The daemon is stopped before its log is read, and the log is read before the folder that
    // holds it is deleted.
    daemon->kill_and_wait();
    std::ifstream log(folder / "server.log");
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    std::filesystem::remove_all(folder);
    return fail("pulseaudio did not become ready", Error(text.empty() ? "no log" : text));
  }
  return PulseServer(folder, std::move(*daemon));
}

PulseServer::~PulseServer() {
  if (folder_.empty())
    return;  // moved from
  // Stopped first, so that the daemon no longer writes into the folder being removed. The
  // error_code overload reports failure without throwing, as a destructor must not throw.
  daemon_.kill_and_wait();
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

// Returns while paplay may still be playing; the caller watches the child to learn when the sound
// has ended.
Result<ChildProcess> PulseServer::play(const std::filesystem::path& sound,
                                       std::optional<int> latency_ms) const {
  std::vector<std::string> arguments = {std::string("--device=") + kSinkName};
  if (latency_ms)
    arguments.push_back(fmt::format("--latency-msec={}", *latency_ms));
  arguments.push_back(sound.string());
  return ChildProcess::start({.program = "paplay", .arguments = std::move(arguments)});
}

// Writes 16-bit PCM with the same sine in every channel. One second at 48000 Hz in stereo is 48000
// frames, 96000 samples and 192000 data bytes.
Result<void> write_tone(const std::filesystem::path& file, double frequency, double amplitude,
                        unsigned rate, unsigned channels, double seconds) {
  const auto frames = static_cast<std::uint32_t>(seconds * rate);
  std::vector<std::int16_t> samples;
  samples.reserve(std::size_t{frames} * channels);
  for (std::uint32_t i = 0; i < frames; ++i) {
    // An amplitude of 1 peaks at 32767; a larger one would leave the 16-bit range.
    const double value = amplitude * std::sin(2 * std::numbers::pi * frequency * i / rate);
    samples.insert(samples.end(), channels, static_cast<std::int16_t>(std::lround(value * 32767)));
  }
  const std::uint32_t data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
  // These copy the number's bytes in host order, which is what WAV expects on a little-endian
  // machine.
  auto u32 = [](std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [](std::uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
  // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for
  // the data chunk's header make 36, plus the samples. For 48000 Hz stereo the byte rate is 192000
  // and a frame takes 4 bytes.
  const std::string header =
      "RIFF" + u32(36 + data_bytes) + "WAVE" + "fmt " + u32(16) + u16(1) +
      u16(static_cast<std::uint16_t>(channels)) + u32(rate) + u32(rate * channels * 2) +
      u16(static_cast<std::uint16_t>(channels * 2)) + u16(16) + "data" + u32(data_bytes);
  std::ofstream out(file, std::ios::binary);
  out << header;
  out.write(reinterpret_cast<const char*>(samples.data()), data_bytes);
  if (!out.flush())
    return fail(fmt::format("cannot write {}", file.string()));
  return {};
}

}  // namespace vorla::testing
