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

void append_indent(std::string& out, int depth) {
  out.append(static_cast<std::size_t>(depth) * 2, ' ');
}

void append_scalar(std::string& out, const ordered_json& value) {
  if (value.is_number_float()) {
    out += format_json_double(value.get<double>());
  } else {
    out += value.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
  }
}

void append_pretty(std::string& out, const ordered_json& value, int depth) {
  if (value.is_object() && !value.empty()) {
    out += "{\n";
    bool first = true;
    for (const auto& [key, member] : value.items()) {
      if (!first)
        out += ",\n";
      first = false;
      append_indent(out, depth + 1);
      append_scalar(out, ordered_json(key));
      out += ": ";
      append_pretty(out, member, depth + 1);
    }
    out += '\n';
    append_indent(out, depth);
    out += '}';
  } else if (value.is_array() && !value.empty()) {
    out += "[\n";
    bool first = true;
    for (const auto& element : value) {
      if (!first)
        out += ",\n";
      first = false;
      append_indent(out, depth + 1);
      append_pretty(out, element, depth + 1);
    }
    out += '\n';
    append_indent(out, depth);
    out += ']';
  } else {
    append_scalar(out, value);
  }
}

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
  append_pretty(out, value, 0);
  return out;
}

}  // namespace vorla
