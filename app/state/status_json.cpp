/*
 * Joins the JSON by hand: the kind opens the object, each further field brings its own leading
 * comma, and the closing brace comes last, so a status with no fields still ends as valid JSON.
 */
#include "app/state/status_json.h"

#include "core/util/json_number.h"
#include "core/util/json_text.h"

namespace vorla {

std::string status_to_json(const Status& status) {
  std::string json = "{\"kind\":\"" + std::string(status_kind(status)) + "\"";
  if (const auto* download = std::get_if<status::Downloading>(&status)) {
    json += ",\"progress\":" + format_json_float(download->progress);
    json += ",\"file\":" + to_json_string(download->file);
  } else if (const auto* error = std::get_if<status::Error>(&status)) {
    json += ",\"message\":" + to_json_string(error->message);
  }
  return json + "}";
}

std::string level_to_json(float level) {
  return format_json_float(level);
}

}  // namespace vorla
