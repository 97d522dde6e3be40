#pragma once

#include <string>
#include <string_view>

#include "core/pipeline/text_formatter.h"

// The chat-completion request that asks the language model to tidy one transcript.
namespace vorla::llama {

// Half the text's length in Unicode scalar values (at least 32), plus 64: room for the
// tidied text without letting the model ramble on.
int max_tokens_for(std::string_view text);

// The instructions for the model: 11 lines, or 13 when the request carries vocabulary.
std::string system_prompt(const FormatRequest& request);

std::string user_message(std::string_view text);

// The request body: compact JSON, keys in alphabetical order at every level, text outside
// ASCII written as UTF-8. Ill-formed UTF-8 in the text is sent as U+FFFD.
std::string chat_request_body(std::string_view text, const FormatRequest& request);

}  // namespace vorla::llama
