#pragma once

#include <span>
#include <string>

namespace vorla {

// The text of a transcription from its segments, in order: each trimmed of white space,
// empty ones and made-up subtitle credits left out, the rest joined by single spaces.
std::string join_segments(std::span<const std::string> segments);

}  // namespace vorla
