/*
 * Turns the text of a published manifest into the release for one platform, or into an error of
 * the configuration kind. The checks run from the outside in: the JSON itself, the version, the
 * optional texts, the platform's entry, and last the address and signature. The first fault found
 * ends the reading through `refuse`. Version, notes and date come from the top-level object,
 * address and signature from the chosen entry.
 */
#include "core/update/update_manifest.h"

#include "core/net/download_url.h"
#include "core/util/echoed_text.h"
#include "core/util/json_fields.h"
#include "core/util/json_parser.h"

namespace vorla {
namespace {

using json_fields::Json;

std::unexpected<UpdateError> refuse(std::string why) {
  return std::unexpected(UpdateError::configuration(Error("unusable update manifest", Error(why))));
}

// The text member `key` of `object`; empty when it is missing or not a text.
std::optional<std::string> text_member(const Json& object, const char* key) {
  std::string text;
  const auto found = object.find(key);
  if (found == object.end() || !json_fields::read(*found, text))
    return std::nullopt;
  return text;
}

}  // namespace

std::optional<std::string> update_platform() {
#if defined(__linux__)
  constexpr const char* system = "linux";
#elif defined(__APPLE__)
  constexpr const char* system = "darwin";
#else
  return std::nullopt;
#endif
#if defined(__x86_64__)
  constexpr const char* processor = "x86_64";
#elif defined(__aarch64__)
  constexpr const char* processor = "aarch64";
#else
  return std::nullopt;
#endif
  return std::string(system) + "-" + processor;
}

UpdateResult<UpdateRelease> parse_update_manifest(std::string_view text,
                                                  std::string_view platform) {
  const auto json = parse_json_strictly(text);
  if (!json)
    return refuse(json.error().display());
  if (!json->is_object())
    return refuse("not a JSON object");

  const auto version_text = text_member(*json, "version");
  if (!version_text)
    return refuse("no \"version\"");
  auto version = SemanticVersion::parse(*version_text);
  if (!version)
    return refuse("\"" + echoed_text(*version_text) + "\" is not a version number");
  // `text_member` gives the same empty result for a missing member and for one of another type, so
  // `contains` tells them apart: no "notes" is fine, but "notes": 5 is refused.
  for (const char* key : {"notes", "pub_date"}) {
    if (json->contains(key) && !text_member(*json, key))
      return refuse(std::string("\"") + key + "\" is not a text");
  }

  // Without "platforms" the manifest is its own entry. With it, only the platform's entry counts,
  // and a top-level "url" is no fallback.
  const Json* entry = &*json;
  if (json->contains("platforms")) {
    const Json& platforms = (*json)["platforms"];
    if (!platforms.is_object())
      return refuse("\"platforms\" is not an object");
    const auto found = platforms.find(std::string(platform));
    if (found == platforms.end())
      return refuse("no package for " + std::string(platform));
    if (!found->is_object())
      return refuse("the entry for " + std::string(platform) + " is not an object");
    entry = &*found;
  }
  const auto url = text_member(*entry, "url");
  const auto signature = text_member(*entry, "signature");
  if (!url || !signature)
    return refuse("no \"url\" and \"signature\" for " + std::string(platform));
  // Parsed only as a check; the release keeps the address as the manifest spells it.
  if (!parse_url(*url))
    return refuse("\"" + echoed_text(*url) + "\" is not a URL");
  return UpdateRelease{
      .version = std::move(*version),
      .notes = text_member(*json, "notes").value_or(""),
      .pub_date = text_member(*json, "pub_date"),
      .url = *url,
      .signature = *signature,
  };
}

}  // namespace vorla
