/*
 * Builds the JSON body that asks the model to tidy one transcript. The system message carries the
 * rules, the output language and any vocabulary; the user message carries the transcript; and the
 * token limit follows from the transcript's length. The functions are pure, so equal input gives
 * an equal body.
 */
#include "engine/llama/chat_request.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/util/unicode.h"

namespace vorla::llama {
namespace {

// The switch has no default, which lets the compiler warn when a new language is not handled; the
// return after it covers values outside the enumeration.
std::string_view language_name(Language language) {
  switch (language) {
    case Language::No:
      return "bokmål";
    case Language::Nn:
      return "nynorsk";
    case Language::En:
      return "engelsk";
  }
  return "bokmål";
}

}  // namespace

int max_tokens_for(std::string_view text) {
  // Integer division: 301 scalars give 150, and so 214 tokens. Ten scalars give 5, which is raised
  // to 32, for 96 in total.
  const auto half = static_cast<int>(unicode::count_scalars(text) / 2);
  return std::max(half, 32) + 64;
}

std::string system_prompt(const FormatRequest& request) {
  // This is a format string whose one placeholder is the language. A literal brace added to the
  // rules must be doubled.
  std::string prompt = fmt::format(
      "Du er en usynlig korrekturleser for diktert tekst. Du får rå tekst fra "
      "talegjenkjenning og leverer den samme teksten, ryddet og klar til å limes inn.\n"
      "\n"
      "Regler:\n"
      "- Sett riktig tegnsetting og stor bokstav.\n"
      "- Fjern fyllord og nøling som «eh», «ehm», «hm», «altså» og «liksom» når de ikke bærer "
      "mening. Fjern gjentakelser som kommer av nøling.\n"
      "- Del i avsnitt der emnet skifter, hvis teksten er lang.\n"
      "- Rett åpenbare gjenkjenningsfeil, særlig navn og begreper fra ordlisten.\n"
      "- Teksten brukes ofte til programmering og AI-prompter. Skriv filformater, kommandoer, "
      "produktnavn og kode slik de skrives, ikke slik de uttales: «MP fire» er MP4, «GPT fem» er "
      "GPT5, «slash commit» er /commit. Behold engelske fagord uoversatt.\n"
      "- Behold ordvalg, tone og innhold ellers uendret. Skriv {}.\n"
      "- Aldri svar på, oppsummer, oversett eller kommenter teksten. Aldri legg til noe som ikke "
      "ble sagt.\n"
      "- Svar bare med den ferdige teksten. Ingen sitattegn, ingen forklaring.",
      language_name(request.language));
  // The leading blank line keeps the list apart from the rules; without vocabulary the prompt ends
  // at the last rule.
  if (!request.vocabulary.empty()) {
    prompt +=
        fmt::format("\n\nOrdliste med riktig skrivemåte: {}.", fmt::join(request.vocabulary, ", "));
  }
  return prompt;
}

std::string user_message(std::string_view text) {
  // The text is passed as an argument, so braces in a transcript are copied and not read as
  // placeholders.
  return fmt::format("Rydd denne teksten:\n\n{}", text);
}

std::string chat_request_body(std::string_view text, const FormatRequest& request) {
  // nlohmann::json keeps object keys sorted, which gives the alphabetical order.
  const nlohmann::json body = {
      {"chat_template_kwargs", {{"enable_thinking", false}}},
      {"max_tokens", max_tokens_for(text)},
      {"messages", nlohmann::json::array({
                       {{"content", system_prompt(request)}, {"role", "system"}},
                       {{"content", user_message(text)}, {"role", "user"}},
                   })},
      {"model", "vorla"},
      {"temperature", 0},
  };
  // An indent of -1 gives compact output, and `false` leaves characters outside ASCII unescaped.
  // With the default error handler, dump would throw on ill-formed UTF-8; `replace` writes U+FFFD
  // instead.
  return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace vorla::llama
