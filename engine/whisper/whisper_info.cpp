#include "engine/whisper/whisper_info.h"

#include <whisper.h>

namespace vorla {

std::string whisper_library_version() {
  return std::string("whisper.cpp ") + whisper_version();
}

std::string whisper_system_info() {
  return whisper_print_system_info();
}

}  // namespace vorla
