#include "core/text/spoken_commands.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/text/split_token.h"
#include "core/text/tables.h"
#include "core/util/unicode.h"

namespace vorla::text {
namespace {

struct Token {
  explicit Token(std::string_view text)
      : text(text), parts(split_token(text)), lower_core(unicode::to_lower(parts.core)) {}

  std::string_view text;
  TokenParts parts;
  std::string lower_core;
};

constexpr std::size_t kMaxCodeLetters = 5;

// A short code of capital letters such as "E" or "MP", the first half of "E6" or "MP3".
bool is_letter_code(std::string_view core) {
  return !core.empty() && core.size() <= kMaxCodeLetters &&
         std::ranges::all_of(core, [](char c) { return c >= 'A' && c <= 'Z'; });
}

bool is_ascii_digits(std::string_view core) {
  return !core.empty() && std::ranges::all_of(core, [](char c) { return c >= '0' && c <= '9'; });
}

std::span<const NumberWord> number_words(Language language) {
  if (language == Language::En)
    return NUMBER_WORDS_EN;
  return NUMBER_WORDS_NO;
}

// The digits a token stands for after a letter code: its own digits or a number word.
std::optional<std::string_view> code_digits(const Token& token, Language language) {
  if (is_ascii_digits(token.parts.core))
    return token.parts.core;
  for (const NumberWord& number : number_words(language)) {
    if (token.lower_core == number.word)
      return number.digits;
  }
  return std::nullopt;
}

// "E" and "seks" make "E6": the code with its lead, the digits, and the number's trail.
std::optional<std::string> join_letter_code(const Token& token, const Token* next,
                                            Language language) {
  if (next == nullptr || !is_letter_code(token.parts.core) || !token.parts.trail.empty())
    return std::nullopt;
  const std::optional<std::string_view> digits = code_digits(*next, language);
  if (!digits)
    return std::nullopt;
  std::string joined(token.parts.lead);
  joined.append(token.parts.core).append(*digits).append(next->parts.trail);
  return joined;
}

// Builds the output. `glue` joins the next piece to the previous one without a space.
class CommandWriter {
 public:
  explicit CommandWriter(std::size_t capacity) { out_.reserve(capacity); }

  bool empty() const { return out_.empty(); }

  // A piece that stands on its own, after a space unless glued or at a line start.
  void append_word(std::string_view piece) {
    space_before();
    out_.append(piece);
    glue_ = false;
  }

  // A separator such as "/" that the next word is joined to.
  void append_prefix(std::string_view separator) {
    space_before();
    out_.append(separator);
    glue_ = true;
  }

  // A separator that joins both neighbours, as the "-" of "side-effekt".
  void append_joiner(std::string_view joiner) {
    out_.append(joiner);
    glue_ = true;
  }

  // Line feeds replace the space before them; the next word starts the line.
  void append_line_breaks(std::string_view breaks) {
    while (!out_.empty() && out_.back() == ' ')
      out_.pop_back();
    out_.append(breaks);
    glue_ = true;
  }

  std::string take() && { return std::move(out_); }

 private:
  void space_before() {
    if (!glue_ && !out_.empty() && out_.back() != '\n')
      out_ += ' ';
  }

  std::string out_;
  bool glue_ = false;
};

// Applies the first rule that matches at `token` and returns how many tokens it used.
std::size_t apply_first_rule(CommandWriter& writer, const Token& token, const Token* next,
                             Language language) {
  const std::string_view word = token.lower_core;
  const bool next_has_core = next != nullptr && !next->parts.core.empty();

  if ((word == "skråstrek" || word == "slash") && next_has_core) {
    writer.append_prefix("/");
    return 1;
  }
  if (word == "bindestrek" && next_has_core && !writer.empty()) {
    writer.append_joiner("-");
    return 1;
  }
  if (word == "backslash" && next_has_core) {
    writer.append_prefix("\\");
    return 1;
  }
  if (word == "ny" && next != nullptr && next->lower_core == "linje") {
    writer.append_line_breaks("\n");
    return 2;
  }
  if (word == "nytt" && next != nullptr && next->lower_core == "avsnitt") {
    writer.append_line_breaks("\n\n");
    return 2;
  }
  if (const std::optional<std::string> code = join_letter_code(token, next, language)) {
    writer.append_word(*code);
    return 2;
  }
  writer.append_word(token.text);
  return 1;
}

}  // namespace

std::string apply_spoken_commands(std::string_view text, Language language) {
  const std::vector<std::string_view> pieces = unicode::split_white_space(text);
  CommandWriter writer(text.size());
  // Each token is cut and lower-cased once: the lookahead becomes the next current token.
  std::optional<Token> current;
  for (std::size_t i = 0; i < pieces.size();) {
    if (!current)
      current.emplace(pieces[i]);
    std::optional<Token> next;
    if (i + 1 < pieces.size())
      next.emplace(pieces[i + 1]);
    const std::size_t used = apply_first_rule(writer, *current, next ? &*next : nullptr, language);
    current = used == 1 ? std::move(next) : std::nullopt;
    i += used;
  }
  return std::move(writer).take();
}

}  // namespace vorla::text
