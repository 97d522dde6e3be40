/*
 * Picks one file out of a release host's JSON description. The text is parsed and its outer shape
 * checked, then the wanted names are tried in the caller's order and the first one found decides.
 * Failures come back as Unverified with the release and a Norwegian reason, whereas a missing or
 * malformed digest only leaves the hash empty.
 */
#include "core/models/release_metadata.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "core/util/json_fields.h"
#include "core/util/json_parser.h"

namespace vorla {
namespace {

using json_fields::Json;

constexpr std::string_view SHA256_PREFIX = "sha256:";
constexpr std::size_t SHA256_DIGITS = 64;

// The hexadecimal digits of a digest given as "sha256:<hex>"; empty in any other form.
std::string sha256_of(const Json& digest) {
  std::string text;
  if (!json_fields::read(digest, text) || !text.starts_with(SHA256_PREFIX))
    return {};
  text.erase(0, SHA256_PREFIX.size());
  // isxdigit is undefined for negative values, hence the unsigned char.
  const bool hexadecimal =
      std::ranges::all_of(text, [](unsigned char c) { return std::isxdigit(c) != 0; });
  return text.size() == SHA256_DIGITS && hexadecimal ? text : std::string();
}

// The asset object called `name` among `assets`, if there is one.
const Json* asset_named(const Json& assets, std::string_view name) {
  // The pointer returned leads into `assets`, so the parsed document must outlive it.
  for (const Json& asset : assets) {
    std::string asset_name;
    if (asset.is_object() && asset.contains("name") &&
        json_fields::read(asset["name"], asset_name) && asset_name == name) {
      return &asset;
    }
  }
  return nullptr;
}

DownloadError refusal(std::string_view release, std::string reason) {
  return DownloadError::Unverified{std::string(release), std::move(reason)};
}

}  // namespace

DownloadResult<ReleaseAsset> find_release_asset(std::string_view metadata,
                                                std::span<const std::string> names,
                                                std::string_view release) {
  const auto parsed = parse_json_strictly(metadata);
  if (!parsed || !parsed->is_object() || !parsed->contains("assets") ||
      !(*parsed)["assets"].is_array()) {
    return std::unexpected(
        refusal(release, "utgivelsesverten sendte en ugyldig beskrivelse av utgivelsen"));
  }
  const Json& assets = (*parsed)["assets"];
  // Names form the outer loop, so preference beats array order: names {a, b} with assets [b, a]
  // give a.
  for (const std::string& name : names) {
    const Json* asset = asset_named(assets, name);
    if (asset == nullptr)
      continue;
    ReleaseAsset found;
    found.name = name;
    // A bad size on the preferred file ends the search; later names are not tried in its place.
    if (!asset->contains("size") || !json_fields::read((*asset)["size"], found.size) ||
        found.size == 0) {
      return std::unexpected(
          refusal(release, "utgivelsesverten oppgir ingen gyldig størrelse for " + name));
    }
    if (asset->contains("digest"))
      found.sha256 = sha256_of((*asset)["digest"]);
    return found;
  }
  return std::unexpected(
      refusal(release, "utgivelsen har ingen ferdig bygd llama-server for denne maskinen"));
}

}  // namespace vorla
