/*
 * Turns a finished HTTP exchange into the model's text or an error. The checks run from the
 * outside in: whether a status came, whether it is a success, whether the transfer was complete,
 * whether the body is JSON of the right shape, and whether there is any text. The helpers below
 * report shape errors in plain terms, and read_chat_answer wraps them as the cause of its own
 * message.
 */
#include "engine/llama/chat_answer.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "core/util/unicode.h"
#include "engine/llama/http_status.h"

namespace vorla::llama {
namespace {

using nlohmann::json;

// Counted in scalar values, so a body of "ø" is cut after 400 bytes and never inside a character.
constexpr std::size_t kErrorExcerptScalars = 200;

// The start of an error answer's body, for the error text: nothing when it is not UTF-8.
std::string_view error_excerpt(const HttpExchange& exchange) {
  if (exchange.failure || !unicode::is_valid_utf8(exchange.body))
    return {};
  return unicode::first_scalars(exchange.body, kErrorExcerptScalars);
}

// One choice: {"message": {"content": text, null or missing, ...}, ...}.
Result<std::optional<std::string>> content_of(const json& choice) {
  if (!choice.is_object())
    return fail("a choice is not a JSON object");
  const auto message = choice.find("message");
  if (message == choice.end())
    return fail("missing field `message`");
  if (!message->is_object())
    return fail("`message` is not a JSON object");
  const auto content = message->find("content");
  // Null and missing are not shape errors: they yield an empty optional, which the caller reports
  // as an answer without text.
  if (content == message->end() || content->is_null())
    return std::nullopt;
  if (!content->is_string())
    return fail("`content` is neither text nor null");
  return content->get<std::string>();
}

// The answer: {"choices": [choice, ...], ...}. Every choice must have its shape; the
// first one's content is the answer's text.
Result<std::optional<std::string>> first_choice_content(const json& answer) {
  if (!answer.is_object())
    return fail("the answer is not a JSON object");
  const auto choices = answer.find("choices");
  if (choices == answer.end())
    return fail("missing field `choices`");
  if (!choices->is_array())
    return fail("`choices` is not a list");
  std::optional<std::string> first;
  // Later choices are read only to check them, so a malformed second choice fails the whole answer
  // even when the first is good. An empty list leaves `first` unset.
  for (std::size_t index = 0; index < choices->size(); ++index) {
    auto content = VORLA_TRY(content_of((*choices)[index]));
    if (index == 0)
      first = std::move(content);
  }
  return first;
}

}  // namespace

Result<std::string> read_chat_answer(const HttpExchange& exchange) {
  // Must come before the range check, which would otherwise report 0 as if the server had sent it.
  if (exchange.status == 0)
    return fail("llama-server svarte ikke", exchange.failure.value_or(Error("no answer")));
  if (exchange.status < 200 || exchange.status > 299) {
    return fail("llama-server svarte " + http_status_text(exchange.status) + ": " +
                std::string(error_excerpt(exchange)));
  }
  // A success status arrived but the exchange still failed, for instance because the body was cut
  // short; what did arrive is not parsed.
  if (exchange.failure)
    return fail("uventet svar fra llama-server", *exchange.failure);

  json answer;
  try {
    answer = json::parse(exchange.body);
  } catch (const json::parse_error& error) {
    return fail("uventet svar fra llama-server", Error(error.what()));
  }
  auto content = first_choice_content(answer);
  if (!content)
    return fail("uventet svar fra llama-server", content.error());
  // Two layers: the Result says whether the shape was right, the optional inside it whether there
  // was text.
  if (!content->has_value())
    return fail("llama-server ga ingen tekst");
  // Content of nothing but white space is a successful, empty answer, unlike null.
  return std::string(unicode::trim_white_space(**content));
}

}  // namespace vorla::llama
