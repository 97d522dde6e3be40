#include "core/util/json_text.h"

#include <stdexcept>
#include <unordered_set>
#include <vector>

#include "core/util/json_number.h"

namespace vorla {
namespace {

using nlohmann::ordered_json;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Thrown from the parser callback to stop at the first structural fault the parser itself
// lets through.
class Refused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Watches the parse: keys seen in each open object, and the nesting depth.
class StrictnessCheck {
 public:
  bool operator()(int depth, ordered_json::parse_event_t event, ordered_json& parsed) {
    switch (event) {
      case ordered_json::parse_event_t::object_start:
      case ordered_json::parse_event_t::array_start:
        if (depth >= kMaxJsonDepth)
          throw Refused("nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
        if (event == ordered_json::parse_event_t::object_start)
          open_objects_.emplace_back();
        break;
      case ordered_json::parse_event_t::key:
        if (!open_objects_.back().insert(parsed.get_ref<const std::string&>()).second)
          throw Refused("duplicate key \"" + parsed.get_ref<const std::string&>() + "\"");
        break;
      case ordered_json::parse_event_t::object_end:
        open_objects_.pop_back();
        break;
      default:
        break;
    }
    return true;
  }

 private:
  std::vector<std::unordered_set<std::string>> open_objects_;
};

// Writes the pretty or the compact layout into one string. Strings, keys and integers go
// through the JSON library's own serializer, which escapes them straight into the output.
class JsonWriter {
 public:
  enum class Layout { Pretty, Compact };

  JsonWriter(std::string& out, Layout layout)
      : out_(out),
        layout_(layout),
        scalars_(nlohmann::detail::output_adapter<char, std::string>(out), ' ',
                 ordered_json::error_handler_t::replace) {}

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

Result<ordered_json> parse_json_strictly(std::string_view text) {
  // The JSON library would skip a byte order mark silently; it is not JSON white space.
  if (text.starts_with(kByteOrderMark))
    return fail("not JSON", Error("starts with a byte order mark"));
  // The JSON library would also take a NUL byte for the end of the text.
  if (text.find('\0') != std::string_view::npos)
    return fail("not JSON", Error("holds a NUL byte"));
  try {
    return ordered_json::parse(text, StrictnessCheck());
  } catch (const Refused& refused) {
    return fail("not JSON", Error(refused.what()));
  } catch (const ordered_json::exception& error) {
    return fail("not JSON", Error(error.what()));
  }
}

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
