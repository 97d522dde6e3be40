/*
 * Turns a JSON tree into text by recursion. JsonWriter places brackets, commas and line breaks
 * itself, and leaves the other tokens to the library's serializer or to format_json_double. All of
 * them append to the same string, so the order of the calls is the order of the text.
 */
#include "core/util/json_text.h"

#include "core/util/json_number.h"

namespace vorla {
namespace {

using nlohmann::ordered_json;

// Writes the pretty or the compact layout into one string. Strings, keys and integers go
// through the JSON library's own serializer, which escapes them straight into the output.
class JsonWriter {
 public:
  enum class Layout { Pretty, Compact };

  // `out` is held by reference and must outlive the writer. The `replace` handler turns ill-formed
  // UTF-8 into U+FFFD where the library's default would throw.
  JsonWriter(std::string& out, Layout layout)
      : out_(out),
        layout_(layout),
        scalars_(nlohmann::detail::output_adapter<char, std::string>(out), ' ',
                 ordered_json::error_handler_t::replace) {}

  // `depth` is the level of the value itself: its members go one level deeper and its closing
  // bracket returns to it. Empty containers fall through to the serializer, which writes them as
  // [] or {}.
  void write(const ordered_json& value, int depth) {
    if (value.is_object() && !value.empty()) {
      out_ += '{';
      bool first = true;
      for (const auto& [key, member] : value.items()) {
        open_line(first, depth + 1);
        scalars_.dump(ordered_json(key), false, false, 0);
        out_ += layout_ == Layout::Pretty ? ": " : ":";
        write(member, depth + 1);
      }
      close(depth, '}');
    } else if (value.is_array() && !value.empty()) {
      out_ += '[';
      bool first = true;
      for (const auto& element : value) {
        open_line(first, depth + 1);
        write(element, depth + 1);
      }
      close(depth, ']');
    } else if (value.is_number_float()) {
      out_ += format_json_double(value.get<double>());
    } else {
      scalars_.dump(value, false, false, 0);
    }
  }

 private:
  // Puts the comma before each element but the first, so none trails.
  void open_line(bool& first, int depth) {
    if (!first)
      out_ += ',';
    first = false;
    new_line(depth);
  }

  void close(int depth, char bracket) {
    new_line(depth);
    out_ += bracket;
  }

  void new_line(int depth) {
    if (layout_ == Layout::Compact)
      return;
    out_ += '\n';
    out_.append(static_cast<std::size_t>(depth) * 2, ' ');
  }

  std::string& out_;
  Layout layout_;
  nlohmann::detail::serializer<ordered_json> scalars_;
};

}  // namespace

std::string to_pretty_json(const ordered_json& value) {
  std::string out;
  JsonWriter(out, JsonWriter::Layout::Pretty).write(value, 0);
  return out;
}

std::string to_compact_json(const ordered_json& value) {
  std::string out;
  JsonWriter(out, JsonWriter::Layout::Compact).write(value, 0);
  return out;
}

std::string to_json_string(std::string_view text) {
  return to_compact_json(ordered_json(text));
}

}  // namespace vorla
