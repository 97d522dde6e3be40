#pragma once

#include <cstddef>
#include <string_view>

// Checks on a formatter's answer before it replaces the transcript: a language model may
// wrap its answer in quotes, cut it short or run on.
namespace vorla {

// The answer without white space at the ends and without one wrapping of each quote pair,
// tried in this order: "…", «…», “…”. An answer wrapped in two pairs loses both, the outer
// first.
std::string_view unwrap_answer(std::string_view answer);

// Whether an answer of this length can be a cleanup of a transcript of `transcript_chars`
// characters: not empty, and no more than 20 characters longer for a transcript of under
// 20; otherwise between half and one and a half times the transcript, plus 20.
bool is_plausible_answer(std::size_t transcript_chars, std::string_view answer);

}  // namespace vorla
