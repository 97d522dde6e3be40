#pragma once

#include <string>

#include "core/util/error.h"
#include "engine/llama/loopback_http.h"

namespace vorla::llama {

// Reads the tidied text out of llama-server's answer to a chat-completion request: the
// first choice's message content, trimmed. Every way the exchange can go wrong becomes one
// of the formatter's errors, with its cause where there is one.
Result<std::string> read_chat_answer(const HttpExchange& exchange);

}  // namespace vorla::llama
