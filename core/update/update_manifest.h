#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/update/semantic_version.h"
#include "core/update/update_error.h"

namespace vorla {

// This build's name in update manifests: the operating system and the processor joined by
// a hyphen, "linux-x86_64" or "darwin-aarch64". Empty on a system updates are not made for.
std::optional<std::string> update_platform();

// One published version, with the package for one platform.
struct UpdateRelease {
  SemanticVersion version;
  std::string notes;
  std::optional<std::string> pub_date;
  std::string url;        // the package's address
  std::string signature;  // the base64 form of the package's minisign signature file
};

// Reads the manifest, a JSON object: "version" (required), "notes" and "pub_date"
// (optional texts), and either "platforms", mapping platform names to objects with "url"
// and "signature", or "url" and "signature" themselves. Every failure is of the
// configuration kind: the published file is at fault.
UpdateResult<UpdateRelease> parse_update_manifest(std::string_view text, std::string_view platform);

}  // namespace vorla
