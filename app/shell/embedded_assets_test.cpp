/*
 * Compares the embedded table with the web root on disk and feeds gunzip good and damaged input.
 * The first test walks the source directory, looks up each regular file by its relative path,
 * inflates it and compares the bytes. The others use the embedded index.html as raw material or
 * check the MIME table.
 */
#include "app/shell/embedded_assets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace vorla {
namespace {

// Opened in binary mode so that no newline translation can disturb the byte comparison.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(EmbeddedAssets, InflateToTheSourceFilesByteForByte) {
  ASSERT_FALSE(embedded_assets().empty());
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(VORLA_WEB_ROOT)) {
    if (!entry.is_regular_file())
      continue;
    ++files;
    // generic_string() gives forward slashes, the form the table's paths have, as in
    // "assets/index.js".
    const std::string name =
        std::filesystem::relative(entry.path(), VORLA_WEB_ROOT).generic_string();
    const auto asset = find_embedded_asset(name);
    ASSERT_TRUE(asset.has_value()) << name;
    // gzip -9n: the magic number, and no file name or time stamp in the header.
    ASSERT_GE(asset->gzipped.size(), 10u);
    EXPECT_EQ(asset->gzipped[0], 0x1f);
    EXPECT_EQ(asset->gzipped[1], 0x8b);
    // Byte 3 of a gzip header holds the flags, and bit 0x08 says that a file name follows.
    EXPECT_EQ(asset->gzipped[3] & 0x08, 0) << name << " carries its file name";
    auto inflated = gunzip(asset->gzipped);
    ASSERT_TRUE(inflated.has_value()) << inflated.error().display();
    EXPECT_EQ(*inflated, read_file(entry.path())) << name;
  }
  // The document, one script and one style sheet: nothing else is served.
  EXPECT_EQ(files, 3u);
  // The loop shows that each source file is embedded; equal counts show that the table holds
  // nothing beyond them.
  EXPECT_EQ(embedded_assets().size(), 3u);
  EXPECT_TRUE(find_embedded_asset("index.html").has_value());
  EXPECT_TRUE(find_embedded_asset("assets/index.js").has_value());
  EXPECT_TRUE(find_embedded_asset("assets/index.css").has_value());
  EXPECT_FALSE(find_embedded_asset("/index.html").has_value());
  EXPECT_FALSE(find_embedded_asset("../index.html").has_value());
}

TEST(Gunzip, RejectsDamagedData) {
  const auto asset = find_embedded_asset("index.html");
  ASSERT_TRUE(asset.has_value());
  const auto whole = asset->gzipped;

  // Half the data uses up the input before zlib reaches the end of the stream.
  EXPECT_FALSE(gunzip(whole.first(whole.size() / 2)).has_value()) << "truncated";
  EXPECT_FALSE(gunzip({}).has_value()) << "empty";

  std::vector<unsigned char> flipped(whole.begin(), whole.end());
  // The trailer is 8 bytes, the CRC-32 and then the length, 4 bytes each. The CRC lies at size - 8
  // to size - 5, so size - 6 is its third byte.
  flipped[flipped.size() - 6] ^= 0xff;  // inside the CRC-32 trailer
  EXPECT_FALSE(gunzip(flipped).has_value()) << "bad checksum";

  // The text lacks the gzip magic number, so inflating fails at the header.
  const unsigned char plain[] = {'<', 'h', 't', 'm', 'l', '>'};
  auto not_gzip = gunzip(plain);
  ASSERT_FALSE(not_gzip.has_value());
  EXPECT_NE(not_gzip.error().display().find("could not inflate"), std::string::npos);
}

TEST(MimeTypeFor, NamesTheTypesOfTheWebInterface) {
  const std::pair<const char*, const char*> cases[] = {
      {"index.html", "text/html"},
      {"assets/index-3f2a.js", "text/javascript"},
      {"assets/index-3f2a.css", "text/css"},
      {"icon.svg", "image/svg+xml"},
      {"README", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases)
    EXPECT_EQ(mime_type_for(path), type) << path;
}

}  // namespace
}  // namespace vorla
