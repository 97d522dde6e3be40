#include "app/state/status_json.h"

#include <nlohmann/json.hpp>

#include "core/util/json_number.h"

namespace vorla {
namespace {

std::string quoted(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string status_to_json(const Status& status) {
  std::string json = "{\"kind\":\"" + std::string(status_kind(status)) + "\"";
  if (const auto* download = std::get_if<status::Downloading>(&status)) {
    json += ",\"progress\":" + format_json_float(download->progress);
    json += ",\"file\":" + quoted(download->file);
  } else if (const auto* error = std::get_if<status::Error>(&status)) {
    json += ",\"message\":" + quoted(error->message);
  }
  return json + "}";
}

std::string level_to_json(float level) {
  return format_json_float(level);
}

}  // namespace vorla
