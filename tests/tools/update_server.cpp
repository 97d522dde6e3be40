/*
 * Builds signed update packages and serves them with a manifest over HTTPS. The constructor makes
 * the keys and certificates, then starts the file server on served_; publish packs a folder, signs
 * the package and writes the manifest last, when everything it names exists. Private keys and
 * signature files stay in keys_, outside the served folder.
 */
#include "tests/tools/update_server.h"

#include <sodium.h>

#include <stdexcept>

#include "tests/tools/commands.h"

namespace vorla::test {
namespace fs = std::filesystem;

std::string base64(std::string_view bytes) {
  // The length includes a NUL: 3 bytes need 5 characters here, of which 4 remain.
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);  // the terminating NUL
  return text;
}

void make_program_folder(const fs::path& folder, const std::string& version) {
  write_file(folder / "bin/vorla", "#!/bin/sh\necho " + version + "\n");
  // write_file creates a plain file without execute permission, so the script could not be run
  // without this.
  fs::permissions(folder / "bin/vorla", fs::perms(0755));
  write_file(folder / "share/vorla/sounds/start.wav", "sound of " + version);
  write_file(folder / "vorla-program-folder", "");
}

UpdateServer::UpdateServer() {
  for (const char* name : {"release", "other"}) {
    // With -W the secret key has no password, so minisign can sign later without prompting.
    run_command({"minisign", "-G", "-W", "-p", (keys_ / (std::string(name) + ".pub")).string(),
                 "-s", (keys_ / (std::string(name) + ".key")).string()});
  }
  const auto tls = make_test_certificates(keys_.path());
  authority_ = std::make_unique<ScopedEnvironment>("VORLA_CA_BUNDLE", tls.authority.string());
  ::setenv("no_proxy", "127.0.0.1", 1);
  server_ = FileServer::start(served_.path(), tls.server);
}

std::string UpdateServer::public_key() const {
  // Encodes the whole key file, its comment line included, not just the key line.
  return base64(read_file(keys_ / "release.pub"));
}

std::string UpdateServer::public_key_with_other_id() const {
  // The key line is base64 of "Ed", the 8-byte key id and the key; its third to eighth
  // characters hold bits of the key id alone.
  std::string text = read_file(keys_ / "release.pub");
  const std::size_t key_line = text.find('\n') + 1;
  // Offset 4 starts the second base64 group and holds the top six bits of the fourth byte, which
  // is the key id's second byte. The key itself stays intact.
  char& id_character = text.at(key_line + 4);
  id_character = id_character == 'A' ? 'B' : 'A';
  return base64(text);
}

fs::path UpdateServer::package(const std::string& version) const {
  return served_ / ("vorla-" + version + ".tar.gz");
}

void UpdateServer::publish(const std::string& version, const fs::path& program_folder,
                           const std::string& signer, bool legacy) {
  const fs::path packed = package(version);
  run_command({"tar", "-czf", packed.string(), "-C", program_folder.string(), "."});
  // Each publish overwrites this file; its contents travel inside the manifest.
  const fs::path signature = keys_ / "package.minisig";
  std::vector<std::string> sign = {"minisign", "-S",
                                   "-s",       (keys_ / (signer + ".key")).string(),
                                   "-m",       packed.string(),
                                   "-x",       signature.string(),
                                   "-t",       "vorla " + version};
  if (legacy)
    sign.push_back("-l");
  run_command(sign);
  // route_ is read now, so serve_package_through affects only later calls. With "/chunked" and
  // version 1.2.0 the address ends in "/chunked/vorla-1.2.0.tar.gz". The version goes in unescaped
  // and must be valid inside a JSON string.
  publish_manifest(R"({"version":")" + version + R"(","notes":"","platforms":{"linux-x86_64":)" +
                   R"({"url":")" + server_->url() + route_ + "/" + packed.filename().string() +
                   R"(","signature":")" + base64(read_file(signature)) + R"("}}})");
}

void UpdateServer::publish_manifest(std::string_view text) {
  write_file(served_ / "latest.json", text);
}

}  // namespace vorla::test
