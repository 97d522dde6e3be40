#include "engine/whisper/whisper_info.h"

#include <whisper.h>

#include "engine/whisper/speech_backends.h"

namespace vorla {

std::string whisper_library_version() {
  return std::string("whisper.cpp ") + whisper_version();
}

std::string whisper_system_info() {
  load_speech_backends();
  return whisper_print_system_info();
}

}  // namespace vorla
