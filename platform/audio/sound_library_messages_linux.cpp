#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "core/util/log.h"
#include "platform/audio/sound_library_messages.h"

namespace vorla {
namespace {

constinit TargetLogger sound_library_log{"vorla_platform::audio"};

// In the form ALSA's own handler prints.
__attribute__((format(printf, 5, 6))) void log_alsa_message(const char* file, int line,
                                                            const char* function, int error,
                                                            const char* format, ...) {
  char message[1024];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(message, sizeof message, format, arguments);
  va_end(arguments);
  if (error != 0) {
    sound_library_log->debug("ALSA lib {}:{}:({}) {}: {}", file, line, function, message,
                             snd_strerror(error));
  } else {
    sound_library_log->debug("ALSA lib {}:{}:({}) {}", file, line, function, message);
  }
}

void log_jack_message(const char* message) {
  sound_library_log->debug("JACK: {}", message);
}

// JACK's library is in the process only when PortAudio was built with its JACK host API
// (Debian's is, and links it); it is looked up rather than linked, so that Vorla depends
// on it no more than PortAudio does.
using JackMessageFunction = void (*)(void (*)(const char*));

void route_jack_messages() {
  for (const char* setter : {"jack_set_error_function", "jack_set_info_function"}) {
    if (auto set = reinterpret_cast<JackMessageFunction>(dlsym(RTLD_DEFAULT, setter)))
      set(log_jack_message);
  }
}

}  // namespace

void route_sound_library_messages_to_log() {
  static std::once_flag routed;
  std::call_once(routed, [] {
    snd_lib_error_set_handler(log_alsa_message);
    route_jack_messages();
  });
}

}  // namespace vorla
