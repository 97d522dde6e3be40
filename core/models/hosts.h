#pragma once

#include <string>

namespace vorla {

// The address of the model hosting service, such as "https://huggingface.co": the build's
// default unless VORLA_MODEL_HOST names another. Never ends with "/".
std::string model_host();

// The address of the host of the language-model runtime's release archives: the build's
// default unless VORLA_RELEASE_HOST names another. Never ends with "/".
std::string release_host();

// The address of the release host's API, which describes each release's files (name,
// size, SHA-256 digest) as GitHub's releases API does: the build's default unless
// VORLA_RELEASE_API_HOST names another. Never ends with "/".
std::string release_api_host();

}  // namespace vorla
