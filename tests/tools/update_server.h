#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "tests/tools/file_server.h"
#include "tests/tools/scoped_environment.h"
#include "tests/tools/test_files.h"

namespace vorla::test {

// The base64 form of `bytes`, as manifests carry signatures and keys.
std::string base64(std::string_view bytes);

// Lays out an installed program folder as `cmake --install` does, its program printing
// `version`.
void make_program_folder(const std::filesystem::path& folder, const std::string& version);

// An update host on 127.0.0.1 over HTTPS, under a certificate authority made for it and
// trusted through VORLA_CA_BUNDLE while this object lives. Packages are signed by the real
// minisign tool with a key pair made here ("release"), or with a second one ("other").
class UpdateServer {
 public:
  UpdateServer();

  // The manifest's address: "https://127.0.0.1:PORT/latest.json".
  std::string endpoint() const { return server_->url() + "/latest.json"; }
  // The release key, as the program is configured with it.
  std::string public_key() const;
  // The release key under another key id.
  std::string public_key_with_other_id() const;

  // Packs `program_folder` as a package for `version`, signs it with the key `signer`
  // (plain Ed25519 when `legacy`) and publishes a manifest naming it for this platform.
  void publish(const std::string& version, const std::filesystem::path& program_folder,
               const std::string& signer = "release", bool legacy = false);
  // Publishes `text` as the manifest.
  void publish_manifest(std::string_view text);
  // The published package of `version`, to tamper with.
  std::filesystem::path package(const std::string& version) const;
  // Makes the manifest name the package's address behind `route` (such as "/chunked"), a
  // way of serving it that the file server offers.
  void serve_package_through(std::string_view route) { route_ = route; }

  FileServer& server() { return *server_; }

 private:
  TempFolder keys_;
  TempFolder served_;
  std::unique_ptr<ScopedEnvironment> authority_;
  std::unique_ptr<FileServer> server_;
  std::string route_;
};

}  // namespace vorla::test
