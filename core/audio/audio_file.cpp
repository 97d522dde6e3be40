/*
 * Decodes a whole sound file into memory through libsndfile, with the handle closed on every
 * return path.
 */
#include "core/audio/audio_file.h"

#include <sndfile.h>

#include <limits>
#include <memory>

namespace vorla {
namespace {

struct CloseFile {
  void operator()(SNDFILE* file) const { sf_close(file); }
};

}  // namespace

Result<CapturedAudio> read_audio_file(const std::filesystem::path& path) {
  const std::string failure = "kunne ikke lese lydfilen " + path.string();
  SF_INFO info{};
  const std::unique_ptr<SNDFILE, CloseFile> file(sf_open(path.c_str(), SFM_READ, &info));
  if (!file)
    return fail(failure, Error(sf_strerror(nullptr)));
  // The channel count must fit 16 bits: 65536 would be cast to 0 below.
  if (info.channels < 1 || info.channels > std::numeric_limits<std::uint16_t>::max() ||
      info.samplerate < 1)
    return fail(failure, Error("unsupported channel count or sample rate"));

  CapturedAudio audio;
  audio.sample_rate = static_cast<std::uint32_t>(info.samplerate);
  audio.channels = static_cast<std::uint16_t>(info.channels);
  audio.samples.resize(static_cast<std::size_t>(info.frames) * audio.channels);
  const sf_count_t frames = sf_readf_float(file.get(), audio.samples.data(), info.frames);
  // A short read without an error is accepted, and the resize drops the unread tail: 900 of 1000
  // stereo frames leave 1800 samples of 2000.
  if (frames < info.frames && sf_error(file.get()) != SF_ERR_NO_ERROR)
    return fail(failure, Error(sf_strerror(file.get())));
  audio.samples.resize(static_cast<std::size_t>(frames) * audio.channels);
  return audio;
}

}  // namespace vorla
