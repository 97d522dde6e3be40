/*
 * Puts the library's name before the version it reports itself.
 */
#include "engine/whisper/whisper_info.h"

#include <whisper.h>

namespace vorla {

std::string whisper_library_version() {
  return std::string("whisper.cpp ") + whisper_version();
}

}  // namespace vorla
