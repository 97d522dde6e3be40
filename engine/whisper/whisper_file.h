#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/whisper/ggml_writer.h"

namespace vorla {

// The first four bytes of a whisper.cpp model file.
inline constexpr std::int32_t WHISPER_FILE_MAGIC = 0x67676d6c;

// The hyper-parameters at the start of a whisper.cpp model file, in file order.
struct WhisperFileHeader {
  std::int32_t n_vocab, n_audio_ctx, n_audio_state, n_audio_head, n_audio_layer, n_text_ctx,
      n_text_state, n_text_head, n_text_layer, n_mels, ftype;
};

// ggml's file type of q5_0 matrices (GGML_FTYPE_MOSTLY_Q5_0 in quantisation format 2).
std::int32_t whisper_q5_0_file_type();

// One tensor of a model file, every value `fill`.
struct WhisperFileTensor {
  std::string name;
  GgmlWriter::Type type;
  std::vector<std::int32_t> dims;  // innermost first
  float fill = 0.0f;
};

// Every tensor a whisper.cpp model of header `h` holds, in the order it reads them, with
// neutral values: zero weights, layer norms that pass their input on. The matrices are
// `matrix_type`, the convolutions f16, as whisper.cpp expects them in a file of that type.
std::vector<WhisperFileTensor> neutral_whisper_tensors(const WhisperFileHeader& h,
                                                       GgmlWriter::Type matrix_type);

// A value of a tensor that differs from its fill: flat index and value.
using TensorEntry = std::pair<std::size_t, float>;

// Writes `tensor`, its values `fill` but for `entries` (in increasing index order), a few rows
// at a time, so that no more than those rows are ever held.
void write_whisper_tensor(GgmlWriter& out, const WhisperFileTensor& tensor,
                          std::span<const TensorEntry> entries = {});

// The magic number and `h`.
void write_whisper_header(GgmlWriter& out, const WhisperFileHeader& h);

}  // namespace vorla
