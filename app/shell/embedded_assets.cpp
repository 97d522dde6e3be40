/*
 * Looks up web files in the compiled-in table, picks their MIME type from the suffix, and unpacks
 * their gzip data in memory. The three functions share no state; a caller passes the bytes of a
 * found asset to gunzip itself.
 */
#include "app/shell/embedded_assets.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <utility>

namespace vorla {

// The match is exact and case-sensitive, with no path clean-up, so "/index.html" does not find
// "index.html".
std::optional<EmbeddedAsset> find_embedded_asset(std::string_view path) {
  const auto assets = embedded_assets();
  const auto it = std::ranges::find(assets, path, &EmbeddedAsset::path);
  if (it == assets.end())
    return std::nullopt;
  return *it;
}

std::string_view mime_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kTypes{{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".woff2", "font/woff2"},
      {".ico", "image/x-icon"},
  }};
  for (const auto& [suffix, type] : kTypes) {
    if (path.ends_with(suffix))
      return type;
  }
  return "application/octet-stream";
}

// Inflates through a 16 KiB buffer until zlib reports something other than Z_OK: 40000 bytes of
// output arrive as 16384, 16384 and 7232. Success needs Z_STREAM_END, which zlib gives after it
// has checked the trailer's CRC and length, so output from cut or damaged data is discarded.
Result<std::string> gunzip(std::span<const unsigned char> gzipped) {
  z_stream stream{};
  // 16 + MAX_WBITS: expect a gzip header and trailer.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
    return fail("could not start zlib");
  stream.next_in = const_cast<Bytef*>(gzipped.data());
  stream.avail_in = static_cast<uInt>(gzipped.size());

  std::string out;
  std::array<char, 16384> chunk;
  int status = Z_OK;
  while (status == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
    stream.avail_out = static_cast<uInt>(chunk.size());
    status = inflate(&stream, Z_NO_FLUSH);
    out.append(chunk.data(), chunk.size() - stream.avail_out);
    if (status == Z_BUF_ERROR && stream.avail_in == 0)
      break;  // input ended before the stream did
  }
  const std::string message = stream.msg != nullptr ? stream.msg : "";
  inflateEnd(&stream);
  if (status != Z_STREAM_END) {
    return fail("could not inflate the gzip data",
                Error(message.empty() ? "the data ends early" : message));
  }
  return out;
}

}  // namespace vorla
