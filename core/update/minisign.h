#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "core/util/error.h"

namespace vorla {

// A minisign public key: the id that signatures name and the Ed25519 key itself.
struct MinisignPublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

// Reads a public key given as the base64 form of a whole minisign public-key file (its
// comment line and its key line), as update manifests and build settings carry it, or as
// that file's text itself.
Result<MinisignPublicKey> parse_minisign_public_key(std::string_view text);

// Checks that `signature` (as verify_minisign takes it) is a minisign signature that names
// `key`'s id, so that a package signed by another key need not be fetched to be refused.
// Proves nothing about any file: only verify_minisign does.
Result<void> check_minisign_signer(std::string_view signature, const MinisignPublicKey& key);

// Checks `file` against `signature`, the text of a minisign signature file or the base64
// form of that text: the signature must come from `key` (same key id), be valid for the
// file's contents (plain Ed25519 over the file, or Ed25519 over its BLAKE2b-512 hash), and
// its trusted comment must carry a valid global signature. The file is read in pieces;
// a plain signature needs the whole file mapped into memory, a prehashed one does not.
Result<void> verify_minisign(const std::filesystem::path& file, std::string_view signature,
                             const MinisignPublicKey& key);

}  // namespace vorla
