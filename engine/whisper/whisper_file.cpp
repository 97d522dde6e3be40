/*
 * Produces the parts of a whisper.cpp model file through a GgmlWriter, without holding the weights
 * in memory. The sizes in a WhisperFileHeader are first turned into a list of tensor descriptions,
 * which carry a name, type, shape and one fill value. Each description can then be streamed on its
 * own, with sparse entries laid over the fill. No state is kept between calls, so the caller sets
 * the order: the header first, the tensors after it, with one header used for both.
 */
#include "engine/whisper/whisper_file.h"

#include <fmt/format.h>
#include <ggml.h>

#include <algorithm>

namespace vorla {
namespace {

using Type = GgmlWriter::Type;

WhisperFileTensor filled(std::string name, Type type, std::vector<std::int32_t> dims,
                         float value = 0.0f) {
  return {std::move(name), type, std::move(dims), value};
}

// Layer norm, attention and MLP weights of one transformer block of width `state`.
void add_block(std::vector<WhisperFileTensor>& tensors, const std::string& prefix,
               bool cross_attention, std::int32_t state, Type matrix_type) {
  // The MLP widens the block fourfold, so a width of 384 gives 1536 hidden values. Both mlp
  // matrices and the first bias depend on it.
  const std::int32_t hidden = 4 * state;
  const auto norm = [&](const std::string& name) {
    tensors.push_back(filled(prefix + name + ".weight", Type::F32, {state}, 1.0f));
    tensors.push_back(filled(prefix + name + ".bias", Type::F32, {state}));
  };
  const auto attention = [&](const std::string& name) {
    for (const std::string part : {"query", "key", "value", "out"}) {
      const std::string base = prefix + name + "." + part;
      tensors.push_back(filled(base + ".weight", matrix_type, {state, state}));
      // Whisper's key projections have no bias, so an attention adds seven tensors: four weights
      // and three biases.
      if (part != "key")
        tensors.push_back(filled(base + ".bias", Type::F32, {state}));
    }
  };
  norm("attn_ln");
  attention("attn");
  if (cross_attention) {
    norm("cross_attn_ln");
    attention("cross_attn");
  }
  norm("mlp_ln");
  // Shapes are innermost first, so a matrix is {input width, output width}: mlp.0 goes from state
  // to hidden and mlp.2 back again.
  tensors.push_back(filled(prefix + "mlp.0.weight", matrix_type, {state, hidden}));
  tensors.push_back(filled(prefix + "mlp.0.bias", Type::F32, {hidden}));
  tensors.push_back(filled(prefix + "mlp.2.weight", matrix_type, {hidden, state}));
  tensors.push_back(filled(prefix + "mlp.2.bias", Type::F32, {state}));
}

}  // namespace

std::int32_t whisper_q5_0_file_type() {
  // Packs two numbers into one: format 2 times the factor 1000, plus 8 for q5_0, gives 2008.
  // whisper.cpp takes them apart by division and remainder.
  return GGML_QNT_VERSION * GGML_QNT_VERSION_FACTOR + GGML_FTYPE_MOSTLY_Q5_0;
}

// `h.ftype` is not consulted here. It has to agree with `matrix_type`, because whisper.cpp derives
// the matrix type it expects from the header.
std::vector<WhisperFileTensor> neutral_whisper_tensors(const WhisperFileHeader& h,
                                                       Type matrix_type) {
  const std::int32_t audio = h.n_audio_state;
  const std::int32_t text = h.n_text_state;
  std::vector<WhisperFileTensor> tensors;
  tensors.push_back(filled("encoder.positional_embedding", Type::F32, {audio, h.n_audio_ctx}));
  tensors.push_back(filled("encoder.conv1.weight", Type::F16, {3, h.n_mels, audio}));
  // The leading 1 makes this `audio` rows of one value, a shape ggml can repeat along the time
  // axis when it adds the bias to the convolution's output.
  tensors.push_back(filled("encoder.conv1.bias", Type::F32, {1, audio}));
  tensors.push_back(filled("encoder.conv2.weight", Type::F16, {3, audio, audio}));
  tensors.push_back(filled("encoder.conv2.bias", Type::F32, {1, audio}));
  tensors.push_back(filled("encoder.ln_post.weight", Type::F32, {audio}, 1.0f));
  tensors.push_back(filled("encoder.ln_post.bias", Type::F32, {audio}));
  for (int layer = 0; layer < h.n_audio_layer; ++layer)
    add_block(tensors, fmt::format("encoder.blocks.{}.", layer), false, audio, matrix_type);

  tensors.push_back(filled("decoder.positional_embedding", Type::F32, {text, h.n_text_ctx}));
  tensors.push_back(filled("decoder.token_embedding.weight", matrix_type, {text, h.n_vocab}));
  tensors.push_back(filled("decoder.ln.weight", Type::F32, {text}, 1.0f));
  tensors.push_back(filled("decoder.ln.bias", Type::F32, {text}));
  // Decoder blocks also attend to the encoder's output, hence the cross-attention tensors that the
  // encoder's blocks go without.
  for (int layer = 0; layer < h.n_text_layer; ++layer)
    add_block(tensors, fmt::format("decoder.blocks.{}.", layer), true, text, matrix_type);
  return tensors;
}

void write_whisper_tensor(GgmlWriter& out, const WhisperFileTensor& tensor,
                          std::span<const TensorEntry> entries) {
  out.tensor_header(tensor.name, tensor.type, tensor.dims);
  // The first dimension is one row, and the product of the others is the number of rows. Without
  // dimensions the tensor is a single value. The first dimension must not be 0, as it divides
  // below.
  const std::size_t row_length = tensor.dims.empty() ? 1 : std::size_t(tensor.dims[0]);
  std::size_t rows = 1;
  for (std::size_t i = 1; i < tensor.dims.size(); ++i)
    rows *= std::size_t(tensor.dims[i]);
  // About a million values at a time, in whole rows: a row of 384 gives 1048576 / 384 = 2730 rows.
  // A row longer than that still gets a chunk of its own.
  const std::size_t rows_per_chunk = std::max<std::size_t>(1, (1 << 20) / row_length);
  std::vector<float> chunk;
  auto entry = entries.begin();
  for (std::size_t first = 0; first < rows; first += rows_per_chunk) {
    const std::size_t count = std::min(rows_per_chunk, rows - first);
    const std::size_t begin = first * row_length;
    const std::size_t end = begin + count * row_length;
    // A chunk of zeros with no entry in it needs no buffer. Looking at the next entry alone is
    // enough because the entries are sorted; a fill other than zero always takes the long way.
    if (tensor.fill == 0.0f && (entry == entries.end() || entry->first >= end)) {
      out.zero_rows(tensor.type, std::int32_t(row_length), count);
      continue;
    }
    chunk.assign(count * row_length, tensor.fill);
    // `entry` carries on from chunk to chunk. With rows of 384 the second chunk begins at 1048320,
    // so index 1048325 lands in chunk[5]. An index out of order could lie before `begin`, and the
    // subtraction would wrap round.
    for (; entry != entries.end() && entry->first < end; ++entry)
      chunk[entry->first - begin] = entry->second;
    out.tensor_rows(tensor.type, std::int32_t(row_length), chunk);
  }
}

void write_whisper_header(GgmlWriter& out, const WhisperFileHeader& h) {
  // The file has no field names, so the order of this list is the format.
  for (const std::int32_t value : {WHISPER_FILE_MAGIC, h.n_vocab, h.n_audio_ctx, h.n_audio_state,
                                   h.n_audio_head, h.n_audio_layer, h.n_text_ctx, h.n_text_state,
                                   h.n_text_head, h.n_text_layer, h.n_mels, h.ftype})
    out.i32(value);
}

}  // namespace vorla
