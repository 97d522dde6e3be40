/*
 * Reads minisign public keys and signature files and verifies a package against them with
 * libsodium. Both kinds of file pass through minisign_file_text, which accepts plain text or its
 * base64 form, and are then split into lines and decoded into fixed-size fields. verify_minisign
 * checks the signer's key id first, then the signature over the package, then the global signature
 * over the trusted comment, and stops at the first failure. check_minisign_signer does just the
 * first of these steps, so it needs no package.
 */
#include "core/update/minisign.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "core/util/file_descriptor.h"

namespace vorla {
namespace {

// The two tags differ only in case, and the case decides what was signed: "Ed" means the file's
// own bytes, "ED" their BLAKE2b hash. Comparisons must stay case-sensitive.
constexpr std::string_view kPlainAlgorithm = "Ed";
constexpr std::string_view kPrehashedAlgorithm = "ED";
constexpr std::string_view kTrustedCommentPrefix = "trusted comment: ";
constexpr std::size_t kReadSize = 1 << 20;

// The signature line of a signature file: algorithm, key id, signature.
struct SignatureLine {
  std::string algorithm;
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, crypto_sign_BYTES> signature{};
};

// sodium_init gives 0 the first time and 1 when the library is ready already, so calling this
// before each verification is fine; only a negative answer is a failure.
Result<void> ready_sodium() {
  if (::sodium_init() < 0)
    return fail("cannot initialise libsodium");
  return {};
}

// Nothing for an empty text, which no minisign line is: libsodium takes no null pointer,
// and an empty vector's data() may be one.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  if (text.empty())
    return std::nullopt;
  // Base64 turns four characters into at most three bytes, so a buffer as long as the text is
  // always big enough; it is cut to the real length below.
  std::vector<std::uint8_t> bytes(text.size());
  std::size_t length = 0;
  const char* end = nullptr;
  // No characters are set to be ignored, so decoding stops at a space or line break. Since `end`
  // is passed, libsodium leaves it to the caller to notice leftover text, hence the comparison
  // with the text's end.
  if (::sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                          &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  bytes.resize(length);
  return bytes;
}

// The lines of a minisign file, without their line ends; a final line end is optional.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  // "a\nb\n" gives two lines, as nothing is left after the last line end, while "a\n\n" gives "a"
  // and an empty line. Callers rely on this when they check the exact number of lines.
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r'))
      line.remove_suffix(1);
    lines.push_back(line);
    // Without this stop, npos + 1 would wrap to 0, nothing would be removed and the loop would not
    // end.
    if (end == std::string_view::npos)
      break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// `text` when it is already a minisign file (starts with its comment line), otherwise the
// text its base64 form decodes to.
std::optional<std::string> minisign_file_text(std::string_view text) {
  // Base64 has neither spaces nor colons, so this beginning cannot be mistaken for the encoded
  // form.
  if (text.starts_with("untrusted comment:"))
    return std::string(text);
  auto decoded = decode_base64(text);
  if (!decoded)
    return std::nullopt;
  return std::string(decoded->begin(), decoded->end());
}

Result<SignatureLine> parse_signature_line(std::string_view line) {
  const auto bytes = decode_base64(line);
  SignatureLine parsed;
  // The line must decode to exactly 2 + 8 + 64 = 74 bytes, which keeps the copies below within
  // bounds.
  if (!bytes || bytes->size() != 2 + parsed.key_id.size() + parsed.signature.size())
    return fail("the signature line is not a minisign signature");
  parsed.algorithm.assign(bytes->begin(), bytes->begin() + 2);
  if (parsed.algorithm != kPlainAlgorithm && parsed.algorithm != kPrehashedAlgorithm)
    return fail("unknown signature algorithm \"" + parsed.algorithm + "\"");
  std::copy_n(bytes->begin() + 2, parsed.key_id.size(), parsed.key_id.begin());
  std::copy_n(bytes->begin() + 2 + parsed.key_id.size(), parsed.signature.size(),
              parsed.signature.begin());
  return parsed;
}

// A signature file's lines as verify_minisign needs them.
struct SignatureFile {
  SignatureLine line;
  std::string trusted_comment;   // without its prefix
  std::string global_signature;  // base64
};

// The signature file in `signature` (its text or the base64 form of it), when `key`'s id is
// the one it names. Reading the text needs nothing of the package.
Result<SignatureFile> signature_by(std::string_view signature, const MinisignPublicKey& key) {
  const auto file_text = minisign_file_text(signature);
  // The lines are views into `file_text`, which must outlive them; what is returned is therefore
  // copied into strings.
  const std::vector<std::string_view> lines =
      file_text ? lines_of(*file_text) : std::vector<std::string_view>{};
  if (lines.size() != 4 || !lines[0].starts_with("untrusted comment:") ||
      !lines[2].starts_with(kTrustedCommentPrefix))
    return fail("not a minisign signature");
  auto line = VORLA_TRY(parse_signature_line(lines[1]));
  if (line.key_id != key.key_id)
    return fail("the package was signed with another key");
  return SignatureFile{
      .line = std::move(line),
      .trusted_comment = std::string(lines[2].substr(kTrustedCommentPrefix.size())),
      .global_signature = std::string(lines[3]),
  };
}

Result<std::array<std::uint8_t, crypto_generichash_BYTES_MAX>> blake2b_of(int fd) {
  crypto_generichash_state state;
  // No key and the full 64 bytes of output make this plain BLAKE2b-512, the hash a prehashed
  // signature is made over.
  crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
  std::vector<std::uint8_t> buffer(kReadSize);
  for (;;) {
    const ssize_t count = ::read(fd, buffer.data(), buffer.size());
    if (count == 0)
      break;
    // A read interrupted by a signal is tried again; the hash state is untouched, so no bytes are
    // lost or counted twice.
    if (count < 0) {
      if (errno == EINTR)
        continue;
      return fail("cannot read the package", os_error(errno));
    }
    crypto_generichash_update(&state, buffer.data(), static_cast<std::size_t>(count));
  }
  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
  crypto_generichash_final(&state, hash.data(), hash.size());
  return hash;
}

// Whether `signature` is `key`'s over the whole contents of `fd`, mapped rather than read.
Result<bool> plain_signature_holds(int fd, const SignatureLine& line,
                                   const MinisignPublicKey& key) {
  struct stat info {};
  if (::fstat(fd, &info) != 0)
    return fail("cannot read the package", os_error(errno));
  const auto size = static_cast<std::size_t>(info.st_size);
  // mmap refuses a length of 0, so an empty file is verified as an empty message without a
  // mapping.
  if (size == 0)
    return ::crypto_sign_verify_detached(line.signature.data(), nullptr, 0, key.key.data()) == 0;
  void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (mapped == MAP_FAILED)
    return fail("cannot read the package", os_error(errno));
  // The result is kept in a variable because the mapping must last until the check is over and be
  // released whatever the outcome.
  const bool holds = ::crypto_sign_verify_detached(line.signature.data(),
                                                   static_cast<const unsigned char*>(mapped), size,
                                                   key.key.data()) == 0;
  ::munmap(mapped, size);
  return holds;
}

Result<bool> file_signature_holds(const std::filesystem::path& file, const SignatureLine& line,
                                  const MinisignPublicKey& key) {
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd)
    return fail("cannot open " + file.string(), os_error(errno));
  // parse_signature_line lets through only the two known tags, so whatever is not plain here is
  // prehashed.
  if (line.algorithm == kPlainAlgorithm)
    return plain_signature_holds(fd.get(), line, key);
  auto hash = VORLA_TRY(blake2b_of(fd.get()));
  return ::crypto_sign_verify_detached(line.signature.data(), hash.data(), hash.size(),
                                       key.key.data()) == 0;
}

}  // namespace

Result<MinisignPublicKey> parse_minisign_public_key(std::string_view text) {
  const auto file_text = minisign_file_text(text);
  const std::vector<std::string_view> lines =
      file_text ? lines_of(*file_text) : std::vector<std::string_view>{};
  if (lines.size() != 2 || !lines[0].starts_with("untrusted comment:"))
    return fail("not a minisign public key");
  const auto bytes = decode_base64(lines[1]);
  MinisignPublicKey key;
  // A key line decodes to 2 + 8 + 32 = 42 bytes. The tag is "Ed" for every key, also one that
  // makes prehashed signatures. The size is tested first, so the two tag bytes are there to be
  // read.
  if (!bytes || bytes->size() != 2 + key.key_id.size() + key.key.size() ||
      std::string_view(reinterpret_cast<const char*>(bytes->data()), 2) != kPlainAlgorithm)
    return fail("not a minisign public key");
  std::copy_n(bytes->begin() + 2, key.key_id.size(), key.key_id.begin());
  std::copy_n(bytes->begin() + 2 + key.key_id.size(), key.key.size(), key.key.begin());
  return key;
}

Result<void> check_minisign_signer(std::string_view signature, const MinisignPublicKey& key) {
  // Only a failure matters here: VORLA_TRY passes it on, and the parsed signature is dropped.
  VORLA_TRY(signature_by(signature, key));
  return {};
}

Result<void> verify_minisign(const std::filesystem::path& file, std::string_view signature,
                             const MinisignPublicKey& key) {
  if (auto ready = ready_sodium(); !ready)
    return ready;
  // Comes before the package is opened, so a signature by another key costs no reading or hashing.
  const auto parsed = VORLA_TRY(signature_by(signature, key));
  auto holds = VORLA_TRY(file_signature_holds(file, parsed.line, key));
  if (!holds)
    return fail("the signature does not match the package");

  // The global signature covers the file's signature and the trusted comment together.
  const auto global = decode_base64(parsed.global_signature);
  // crypto_sign_verify_detached takes no signature length and reads 64 bytes, so a shorter one
  // must be refused first.
  if (!global || global->size() != crypto_sign_BYTES)
    return fail("the trusted comment's signature is not readable");
  // The signed message is the raw 64 signature bytes, not their base64, followed directly by the
  // comment without its prefix: for "version 1.2.3" that is 64 + 13 = 77 bytes. Another order or a
  // kept prefix would make valid signatures fail.
  std::vector<std::uint8_t> signed_text(parsed.line.signature.begin(), parsed.line.signature.end());
  signed_text.insert(signed_text.end(), parsed.trusted_comment.begin(),
                     parsed.trusted_comment.end());
  if (::crypto_sign_verify_detached(global->data(), signed_text.data(), signed_text.size(),
                                    key.key.data()) != 0)
    return fail("the trusted comment's signature does not verify");
  return {};
}

}  // namespace vorla
