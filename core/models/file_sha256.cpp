/*
 * Hashes a file with libsodium in pieces of READ_SIZE, so memory use does not grow with the file.
 */
#include "core/models/file_sha256.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <vector>

#include "core/util/file_descriptor.h"

namespace vorla {
namespace {

constexpr std::size_t READ_SIZE = 1 << 20;

}  // namespace

Result<std::string> file_sha256(const std::filesystem::path& path) {
  // An already initialised library gives 1, so only a negative value is a failure.
  if (::sodium_init() < 0)
    return fail("cannot initialise libsodium");
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file)
    return fail("cannot open " + path.string(), os_error(errno));

  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  std::vector<unsigned char> buffer(READ_SIZE);
  while (true) {
    const ssize_t count = ::read(file.get(), buffer.data(), buffer.size());
    // A signal interrupted the read before any data arrived, so nothing is lost by trying again.
    if (count < 0 && errno == EINTR)
      continue;
    if (count < 0)
      return fail("cannot read " + path.string(), os_error(errno));
    if (count == 0)
      break;
    crypto_hash_sha256_update(&state, buffer.data(), static_cast<unsigned long long>(count));
  }
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest;
  crypto_hash_sha256_final(&state, digest.data());

  // sodium_bin2hex also writes a terminating NUL: 32 bytes need 65 characters, and pop_back leaves
  // the 64 digits.
  std::string hex(digest.size() * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
  hex.pop_back();
  return hex;
}

}  // namespace vorla
