#pragma once

#include <string>

namespace vorla {

// "whisper.cpp 1.9.1" — the speech library this build links.
std::string whisper_library_version();

// The processor features whisper.cpp was built for and found, e.g. "AVX2 = 1 | ...", and
// the back ends it has loaded.
std::string whisper_system_info();

}  // namespace vorla
