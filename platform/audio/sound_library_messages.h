#pragma once

namespace vorla {

// Sends what the system's sound libraries write to standard error while PortAudio looks for
// devices to the debug log of "vorla_platform::audio" instead: on Linux, ALSA's complaints
// about every device its configuration names but the machine lacks, and JACK's about a
// server that does not run. A real device problem still shows with SPDLOG_LEVEL=debug.
// The first call installs the handlers; later calls do nothing.
void route_sound_library_messages_to_log();

}  // namespace vorla
