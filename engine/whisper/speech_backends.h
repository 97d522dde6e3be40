#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorla {

// The graphics back end this build of the speech library has ("Vulkan", "Metal"), or empty
// when it has none.
std::string_view speech_graphics_backend();

// A graphics device that speech recognition can run on.
struct GraphicsDevice {
  std::string name;         // ggml's name for it, e.g. "Vulkan0"
  std::string description;  // the driver's name for it, e.g. "AMD Radeon 780M"
  std::uint64_t memory_bytes = 0;
};

// Loads ggml's back ends (the processor's, and the graphics back end where this build has
// one) from the folder that holds libggml, once per process; later calls return at once.
// A back end that cannot load there — no libvulkan, no driver — is left out, and whisper.cpp
// runs on the processor. Every use of whisper.cpp comes after this.
void load_speech_backends();

// The device whisper.cpp runs on when the graphics card is allowed: the first graphics
// device ggml offers, or none. Loads the back ends first.
std::optional<GraphicsDevice> speech_graphics_device();

}  // namespace vorla
