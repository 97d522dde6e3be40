#include "core/util/json_parser.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>

#include "core/util/unicode.h"

namespace vorla {
namespace {

using nlohmann::ordered_json;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Thrown where the text stops being JSON; caught at the top with the reason.
class Malformed : public std::runtime_error {
 public:
  Malformed(std::string_view what, std::size_t offset)
      : std::runtime_error(std::string(what) + " at byte " + std::to_string(offset)) {}
};

ordered_json discarded() {
  return ordered_json(ordered_json::value_t::discarded);
}

// Decimal numbers in the C locale, whatever locale the program has set.
double parse_double(const std::string& digits) {
  static const locale_t c_locale = ::newlocale(LC_ALL_MASK, "C", nullptr);
  return ::strtod_l(digits.c_str(), nullptr, c_locale);
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

int hex_value(char c) {
  if (is_digit(c))
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// A recursive-descent reader over text known to be well-formed UTF-8. Containers deeper
// than the limit are only checked, never built, so that no input can exhaust the stack.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  ordered_json parse_document() {
    skip_white_space();
    ordered_json value = parse_value(0);
    skip_white_space();
    if (pos_ != text_.size())
      throw Malformed("more after the value", pos_);
    return value;
  }

 private:
  ordered_json parse_value(int depth) {
    if (peek() != '{' && peek() != '[')
      return parse_scalar();
    if (depth >= MAX_JSON_DEPTH) {
      skip_nested();
      return discarded();
    }
    return peek() == '{' ? parse_object(depth) : parse_array(depth);
  }

  ordered_json parse_scalar() {
    switch (peek()) {
      case '"': {
        auto [text, whole] = parse_string();
        return whole ? ordered_json(std::move(text)) : discarded();
      }
      case 't':
        expect_word("true");
        return true;
      case 'f':
        expect_word("false");
        return false;
      case 'n':
        expect_word("null");
        return nullptr;
      default:
        return parse_number();
    }
  }

  // Members keep the text's order. A key given twice leaves its member unusable, so that
  // nobody reads either of the two values.
  ordered_json parse_object(int depth) {
    ++pos_;
    ordered_json object = ordered_json::object();
    // Appended to directly: the map's own insert looks every key up from the start.
    auto& members =
        static_cast<ordered_json::object_t::Container&>(object.get_ref<ordered_json::object_t&>());
    std::unordered_map<std::string, std::size_t> index;
    skip_white_space();
    if (take('}'))
      return object;
    do {
      skip_white_space();
      if (peek() != '"')
        throw Malformed("expected a key", pos_);
      auto [key, whole] = parse_string();
      skip_white_space();
      if (!take(':'))
        throw Malformed("expected ':'", pos_);
      skip_white_space();
      ordered_json value = parse_value(depth + 1);
      if (!whole)
        value = discarded();
      if (auto [it, added] = index.try_emplace(key, members.size()); !added)
        members[it->second].second = discarded();
      else
        members.emplace_back(std::move(key), std::move(value));
      skip_white_space();
    } while (take(','));
    if (!take('}'))
      throw Malformed("expected ',' or '}'", pos_);
    return object;
  }

  ordered_json parse_array(int depth) {
    ++pos_;
    ordered_json array = ordered_json::array();
    skip_white_space();
    if (take(']'))
      return array;
    do {
      skip_white_space();
      array.push_back(parse_value(depth + 1));
      skip_white_space();
    } while (take(','));
    if (!take(']'))
      throw Malformed("expected ',' or ']'", pos_);
    return array;
  }

  // Checks one container without building it, however deep it goes.
  void skip_nested() {
    std::string closers;  // the bracket that closes each open container, innermost last
    for (;;) {
      if (peek() == '{' || peek() == '[') {
        closers.push_back(peek() == '{' ? '}' : ']');
        ++pos_;
        skip_white_space();
        if (!take(closers.back())) {
          start_element(closers.back());
          continue;
        }
        closers.pop_back();
      } else {
        parse_scalar();
      }
      // After a value: close what is finished, then go on to the next element or member.
      for (;;) {
        skip_white_space();
        if (closers.empty())
          return;
        if (!take(closers.back()))
          break;
        closers.pop_back();
      }
      if (!take(','))
        throw Malformed("expected ',' or a closing bracket", pos_);
      skip_white_space();
      start_element(closers.back());
    }
  }

  // Inside a container that `closer` ends, before an element: a member starts with its key.
  void start_element(char closer) {
    if (closer != '}')
      return;
    if (peek() != '"')
      throw Malformed("expected a key", pos_);
    parse_string();
    skip_white_space();
    if (!take(':'))
      throw Malformed("expected ':'", pos_);
    skip_white_space();
  }

  // The string's text, and whether it is whole: false when an escape names half of a
  // surrogate pair alone, which no UTF-8 text can hold (it reads as U+FFFD here).
  std::pair<std::string, bool> parse_string() {
    ++pos_;
    std::string text;
    bool whole = true;
    for (;;) {
      if (pos_ >= text_.size())
        throw Malformed("unterminated string", pos_);
      const char c = text_[pos_++];
      if (c == '"')
        return {std::move(text), whole};
      if (static_cast<unsigned char>(c) < 0x20)
        throw Malformed("control character in a string", pos_ - 1);
      if (c != '\\') {
        text.push_back(c);
        continue;
      }
      if (pos_ >= text_.size())
        throw Malformed("unterminated string", pos_);
      switch (const char escape = text_[pos_++]) {
        case '"':
        case '\\':
        case '/':
          text.push_back(escape);
          break;
        case 'b':
          text.push_back('\b');
          break;
        case 'f':
          text.push_back('\f');
          break;
        case 'n':
          text.push_back('\n');
          break;
        case 'r':
          text.push_back('\r');
          break;
        case 't':
          text.push_back('\t');
          break;
        case 'u':
          whole = append_escaped_scalar(text) && whole;
          break;
        default:
          throw Malformed("unknown escape", pos_ - 1);
      }
    }
  }

  // After "\u": appends the character, joining a surrogate pair. False for a lone half.
  bool append_escaped_scalar(std::string& text) {
    char32_t unit = read_hex4();
    if (unit >= 0xD800 && unit <= 0xDBFF && text_.substr(pos_, 2) == "\\u") {
      const std::size_t after_high = pos_;
      pos_ += 2;
      const char32_t low = read_hex4();
      if (low >= 0xDC00 && low <= 0xDFFF) {
        unicode::append_utf8(text, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        return true;
      }
      pos_ = after_high;  // the second escape stands on its own
    }
    if (unit >= 0xD800 && unit <= 0xDFFF) {
      unicode::append_utf8(text, unicode::REPLACEMENT_CHARACTER);
      return false;
    }
    unicode::append_utf8(text, unit);
    return true;
  }

  char32_t read_hex4() {
    char32_t unit = 0;
    for (int i = 0; i < 4; ++i, ++pos_) {
      const int digit = pos_ < text_.size() ? hex_value(text_[pos_]) : -1;
      if (digit < 0)
        throw Malformed("expected four hexadecimal digits", pos_);
      unit = unit * 16 + static_cast<char32_t>(digit);
    }
    return unit;
  }

  // An integer without fraction or exponent is kept exact when it fits 64 bits; any other
  // number is a double, and one beyond the double range is unusable.
  ordered_json parse_number() {
    const std::size_t start = pos_;
    take('-');
    if (!take('0')) {
      if (!is_digit(peek()))
        throw Malformed("expected a value", start);
      skip_digits();
    }
    bool integer = true;
    if (take('.')) {
      integer = false;
      if (!is_digit(peek()))
        throw Malformed("expected a digit after '.'", pos_);
      skip_digits();
    }
    if (take('e') || take('E')) {
      integer = false;
      if (!take('+'))
        take('-');
      if (!is_digit(peek()))
        throw Malformed("expected a digit in the exponent", pos_);
      skip_digits();
    }
    const std::string digits(text_.substr(start, pos_ - start));
    if (integer) {
      errno = 0;
      char* end = nullptr;
      if (digits.front() == '-') {
        const long long value = std::strtoll(digits.c_str(), &end, 10);
        if (errno == 0)
          return static_cast<std::int64_t>(value);
      } else {
        const unsigned long long value = std::strtoull(digits.c_str(), &end, 10);
        if (errno == 0)
          return static_cast<std::uint64_t>(value);
      }
    }
    const double value = parse_double(digits);
    return std::isfinite(value) ? ordered_json(value) : discarded();
  }

  void skip_digits() {
    while (is_digit(peek()))
      ++pos_;
  }

  void expect_word(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word)
      throw Malformed("expected a value", pos_);
    pos_ += word.size();
  }

  void skip_white_space() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                   text_[pos_] == '\n' || text_[pos_] == '\r'))
      ++pos_;
  }

  char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }

  bool take(char c) {
    if (pos_ >= text_.size() || text_[pos_] != c)
      return false;
    ++pos_;
    return true;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

Result<ordered_json> parse_json_strictly(std::string_view text) {
  if (text.starts_with(kByteOrderMark))
    return fail("not JSON", Error("starts with a byte order mark"));
  if (!unicode::is_valid_utf8(text))
    return fail("not JSON", Error("not UTF-8 text"));
  try {
    return Parser(text).parse_document();
  } catch (const Malformed& malformed) {
    return fail("not JSON", Error(malformed.what()));
  }
}

}  // namespace vorla
