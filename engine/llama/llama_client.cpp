/*
 * Connects the three steps of a call to llama-server: build the body, post it, read the answer.
 * The client holds only the address and the timeout.
 */
#include "engine/llama/llama_client.h"

#include "core/util/log.h"
#include "engine/llama/chat_answer.h"
#include "engine/llama/chat_request.h"
#include "engine/llama/loopback_http.h"

namespace vorla {
namespace {

constinit TargetLogger llama_log{"vorla_engine::llama"};

}  // namespace

LlamaClient::LlamaClient(std::string base_url, std::chrono::milliseconds request_timeout)
    : base_url_(std::move(base_url)), request_timeout_(request_timeout) {}

std::string_view LlamaClient::name() const {
  return "lokal språkmodell";
}

Result<std::string> LlamaClient::format(std::string_view text, const FormatRequest& request) const {
  const std::string body = llama::chat_request_body(text, request);
  // An error returned by exchange_http leaves from here; a status or failure recorded in the
  // exchange is left for read_chat_answer to judge.
  const HttpExchange exchange = VORLA_TRY(exchange_http({
      .url = base_url_ + "/v1/chat/completions",
      .timeout = request_timeout_,
      .json = body,
  }));
  return llama::read_chat_answer(exchange);
}

void warm_up(const LlamaClient& client) {
  // The tidied text is dropped; only an error has any effect, as a log line.
  const auto answer = client.format("hei det er meg", FormatRequest{{}, Language::No});
  if (!answer)
    llama_log->warn("llama warm-up failed: {}", answer.error().display());
}

}  // namespace vorla
