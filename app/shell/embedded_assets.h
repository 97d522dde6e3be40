#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/util/error.h"

namespace vorla {

// One file of the web interface, compiled into the program gzip-compressed.
struct EmbeddedAsset {
  std::string_view path;  // relative to the web root, such as "index.html"
  std::span<const unsigned char> gzipped;
};

// Every embedded file; the table is generated at build time.
std::span<const EmbeddedAsset> embedded_assets();

// The asset at `path` (no leading slash), if there is one.
std::optional<EmbeddedAsset> find_embedded_asset(std::string_view path);

// The MIME type that a file of this name is served with.
std::string_view mime_type_for(std::string_view path);

// Inflates one gzip member.
Result<std::string> gunzip(std::span<const unsigned char> gzipped);

}  // namespace vorla
