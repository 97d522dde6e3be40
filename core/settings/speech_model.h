#pragma once

#include <optional>
#include <string_view>

namespace vorla {

// Which Whisper model transcribes: larger is more accurate and slower.
enum class SpeechModel {
  Large,
  Medium,
  Small,
};

// "large", "medium" or "small".
std::string_view speech_model_id(SpeechModel model);
std::optional<SpeechModel> parse_speech_model(std::string_view id);

}  // namespace vorla
