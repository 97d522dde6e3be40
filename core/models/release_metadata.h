#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/net/download_error.h"

namespace vorla {

// One file of a release as the release host describes it. The description is that of
// GitHub's releases API (GET /repos/<owner>/<repo>/releases/tags/<tag>): a JSON object
// whose "assets" array holds an object per file with its "name", its "size" in bytes and
// its "digest" as "sha256:" and 64 hexadecimal digits. Other members are not read.
struct ReleaseAsset {
  std::string name;
  std::uint64_t size = 0;
  std::string sha256;  // empty when the description gives no digest in that form
};

// The file of the release described by `metadata` whose name comes first in `names`.
// Fails as Unverified, naming `release`, when the description is not such an object, or
// holds none of the names, or gives the chosen file no size above zero.
DownloadResult<ReleaseAsset> find_release_asset(std::string_view metadata,
                                                std::span<const std::string> names,
                                                std::string_view release);

}  // namespace vorla
