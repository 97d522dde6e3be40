#pragma once

#include <string>

namespace vorla {

// "whisper.cpp 1.9.1" — the speech library this build links.
std::string whisper_library_version();

// The processor features whisper.cpp was built for and found, e.g. "AVX2 = 1 | ...".
std::string whisper_system_info();

// The graphics back end whisper.cpp was built with ("Metal", "CUDA", "Vulkan", ...), or
// "CPU" when it has none.
std::string speech_gpu_backend();

}  // namespace vorla
