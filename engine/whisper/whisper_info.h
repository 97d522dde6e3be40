#pragma once

#include <string>

namespace vorla {

// "whisper.cpp 1.9.1" — the speech library this build links.
std::string whisper_library_version();

}  // namespace vorla
