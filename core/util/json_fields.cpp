/*
 * Reads single JSON values into C++ variables without converting between types, and writes
 * optional text. A refused value leaves the output as it was.
 */
#include "core/util/json_fields.h"

namespace vorla::json_fields {

bool read(const Json& json, bool& out) {
  if (!json.is_boolean())
    return false;
  out = json.get<bool>();
  return true;
}

bool read(const Json& json, std::string& out) {
  if (!json.is_string())
    return false;
  out = json.get_ref<const std::string&>();
  return true;
}

bool read(const Json& json, std::uint64_t& out) {
  // The parser stores non-negative integers as unsigned; one too large for 64 bits becomes a
  // floating-point number and is refused, as 1.0 is.
  if (json.is_number_unsigned()) {
    out = json.get<std::uint64_t>();
    return true;
  }
  // "-0" reads as a signed zero.
  if (json.is_number_integer() && json.get<std::int64_t>() == 0) {
    out = 0;
    return true;
  }
  return false;
}

bool read(const Json& json, double& out) {
  // Integers count as numbers too, so 4 reads as 4.0.
  if (!json.is_number())
    return false;
  out = json.get<double>();
  return true;
}

bool read(const Json& json, std::optional<std::string>& out) {
  if (json.is_null()) {
    out.reset();
    return true;
  }
  if (!json.is_string())
    return false;
  out = json.get_ref<const std::string&>();
  return true;
}

// None is written as an explicit null, which the optional reader above turns back into none.
Json write(const std::optional<std::string>& value) {
  return value ? Json(*value) : Json(nullptr);
}

}  // namespace vorla::json_fields
