#include <utility>

#include "core/update/minisign.h"
#include "fuzz/fuzz_target.h"

namespace vorla::fuzz {
namespace {

// The text before the first NUL byte, and the rest after it.
std::pair<std::string_view, std::string_view> split_at_nul(std::string_view text) {
  const auto nul = text.find('\0');
  if (nul == std::string_view::npos)
    return {text, {}};
  return {text.substr(0, nul), text.substr(nul + 1)};
}

}  // namespace

// The input is the public key's text, NUL, the signature's text, NUL, the package's
// contents. A key that does not parse leaves an all-zero key, so the signature is still read.
void fuzz_one(std::string_view input) {
  const auto [key_text, rest] = split_at_nul(input);
  const auto [signature, contents] = split_at_nul(rest);
  const MinisignPublicKey key = parse_minisign_public_key(key_text).value_or(MinisignPublicKey{});
  (void)check_minisign_signer(signature, key);
  (void)verify_minisign(input_file("package", contents), signature, key);
}

}  // namespace vorla::fuzz
