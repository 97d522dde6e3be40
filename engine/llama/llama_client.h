#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "core/pipeline/text_formatter.h"

namespace vorla {

inline constexpr std::chrono::milliseconds CHAT_REQUEST_TIMEOUT = std::chrono::seconds(20);

// Tidies transcripts with the language model behind a running llama-server. Stateless
// between calls: every call builds its own HTTP client, so one client may be shared by
// reference and outlive its server (calls then fail with "llama-server svarte ikke").
class LlamaClient final : public TextFormatter {
 public:
  // `base_url` is "http://127.0.0.1:<port>", with no path and no trailing slash.
  explicit LlamaClient(std::string base_url,
                       std::chrono::milliseconds request_timeout = CHAT_REQUEST_TIMEOUT);

  const std::string& base_url() const { return base_url_; }

  std::string_view name() const override;  // "lokal språkmodell"
  Result<std::string> format(std::string_view text, const FormatRequest& request) const override;

 private:
  std::string base_url_;
  std::chrono::milliseconds request_timeout_;
};

// Sends one throw-away request so the model is loaded and ready for the first dictation.
// Blocks until the server has answered or the request has timed out; never fails, but logs
// a warning when the request does.
void warm_up(const LlamaClient& client);

}  // namespace vorla
