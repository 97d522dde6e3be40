#pragma once

#include <filesystem>

#include "core/audio/captured_audio.h"
#include "core/util/error.h"

namespace vorla {

// The samples of a sound file in any format libsndfile reads (WAV, FLAC, Ogg Vorbis, ...),
// as 32-bit floats, interleaved, at the file's own rate.
Result<CapturedAudio> read_audio_file(const std::filesystem::path& path);

}  // namespace vorla
