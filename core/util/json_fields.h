#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/util/error.h"

// Strict reading of the members of a JSON record: each reader takes a value only when it
// has exactly the expected type and range, and otherwise leaves `out` alone and says no.
// Each writer gives the form that its reader takes back.
namespace vorla::json_fields {

using Json = nlohmann::ordered_json;

bool read(const Json& json, bool& out);
bool read(const Json& json, std::string& out);
// A non-negative integer that fits 64 bits; no fraction, no exponent form.
bool read(const Json& json, std::uint64_t& out);
// Any JSON number.
bool read(const Json& json, double& out);
// A text, or null for none.
bool read(const Json& json, std::optional<std::string>& out);

// The JSON form of a value that `read` takes back.
template <typename V>
Json write(const V& value) {
  return Json(value);
}
// A text, or null for none.
Json write(const std::optional<std::string>& value);

// A text that `parse` maps to an enumeration value.
template <typename E>
bool read(const Json& json, std::optional<E> (*parse)(std::string_view), E& out) {
  if (!json.is_string())
    return false;
  const std::optional<E> value = parse(json.get_ref<const std::string&>());
  if (!value)
    return false;
  out = *value;
  return true;
}

// Hands every member of the object `json` to `read_member(key, value)`, which returns
// false to refuse the value and true to take or skip it. Fails, naming `what` and the
// key, when `json` is not an object or a member is refused.
template <typename ReadMember>
Result<void> read_members(const Json& json, std::string_view what, ReadMember&& read_member) {
  if (!json.is_object())
    return fail(std::string(what) + " is not a JSON object");
  for (const auto& [key, value] : json.items()) {
    if (!read_member(std::string_view(key), value))
      return fail(std::string(what) + " has an invalid \"" + key + "\"");
  }
  return {};
}

}  // namespace vorla::json_fields
