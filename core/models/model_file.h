#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "core/settings/speech_model.h"

namespace vorla {

// The first bytes of a whisper.cpp model file (the voice-activity model's too): "ggml" as
// a little-endian 32-bit number.
inline constexpr std::string_view GGML_MAGIC = "lmgg";
// The first bytes of a GGUF file, such as a language model for llama.cpp.
inline constexpr std::string_view GGUF_MAGIC = "GGUF";

// One file of the catalogue: its name in the models folder, its path on the model
// hosting service, the exact size of the complete file and the bytes its format starts
// with.
struct ModelFile {
  std::string_view file_name;
  std::string_view url_path;
  std::uint64_t size;
  std::string_view magic;
};

inline constexpr ModelFile LARGE_SPEECH_MODEL{
    "ggml-nb-whisper-large-q5_0.bin",
    "/NbAiLab/nb-whisper-large/resolve/main/ggml-model-q5_0.bin",
    1081140203,
    GGML_MAGIC,
};
inline constexpr ModelFile MEDIUM_SPEECH_MODEL{
    "ggml-nb-whisper-medium-q5_0.bin",
    "/NbAiLab/nb-whisper-medium/resolve/main/ggml-model-q5_0.bin",
    539212484,
    GGML_MAGIC,
};
inline constexpr ModelFile SMALL_SPEECH_MODEL{
    "ggml-nb-whisper-small-q5_0.bin",
    "/NbAiLab/nb-whisper-small/resolve/main/ggml-model-q5_0.bin",
    175209680,
    GGML_MAGIC,
};
// Needed beside whichever speech model is chosen.
inline constexpr ModelFile VOICE_ACTIVITY_MODEL{
    "ggml-silero-v5.1.2.bin",
    "/ggml-org/whisper-vad/resolve/main/ggml-silero-v5.1.2.bin",
    885098,
    GGML_MAGIC,
};
// Needed only for the local language-model formatter.
inline constexpr ModelFile LANGUAGE_MODEL{
    "Qwen3-4B-Instruct-2507-Q4_K_M.gguf",
    "/unsloth/Qwen3-4B-Instruct-2507-GGUF/resolve/main/Qwen3-4B-Instruct-2507-Q4_K_M.gguf",
    2497281120,
    GGUF_MAGIC,
};

const ModelFile& speech_model_file(SpeechModel model);

// True when `folder` holds the entry's file at exactly its size. Contents are not read.
bool is_present(const std::filesystem::path& folder, const ModelFile& entry);

}  // namespace vorla
