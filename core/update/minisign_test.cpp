/*
 * Checks the minisign code against keys and signatures made by the minisign command, which must be
 * installed for the fixture to work. The fixture makes two key pairs and one package; tests sign
 * the package with either key, then alter the package, the signature or the comment and compare
 * the exact error. Signature texts are held as strings, so they stay usable after the package is
 * changed or removed. The public key refusals need no fixture and use fixed texts.
 */
#include "core/update/minisign.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <fstream>
#include <vector>

#include "core/util/testing/scratch_folder.h"
#include "tests/tools/commands.h"
#include "tests/tools/update_server.h"

namespace vorla {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::ScratchFolder;
using testing::write_file;

using test::base64;

// A key pair made by the real minisign tool, and signatures it makes of files.
class MinisignTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests call libsodium themselves, so it is made ready here and not left to
    // verify_minisign.
    ASSERT_EQ(::sodium_init() >= 0, true);
    public_key_text_ = make_key_pair("key");
    other_key_text_ = make_key_pair("other");
    write_file(package_, "the package\n" + std::string(100'000, 'x'));
  }

  std::string make_key_pair(const std::string& name) {
    const fs::path public_key = folder_ / (name + ".pub");
    // -W makes a key without a password, so that neither this command nor the later signing stops
    // to ask for one.
    test::run_command({"minisign", "-G", "-W", "-p", public_key.string(), "-s",
                       (folder_ / (name + ".key")).string()});
    return read_file(public_key);
  }

  // The signature file's text; `legacy` makes a plain Ed25519 signature over the file.
  std::string sign(const fs::path& file, const std::string& key_name, bool legacy = false,
                   const std::string& trusted_comment = "version 1.2.3") {
    // Each call writes to this same path, so the text is read back at once and returned; a caller
    // may hold several signatures side by side.
    const fs::path signature = folder_ / "package.minisig";
    std::vector<std::string> command = {
        "minisign", "-S",           "-s", (folder_ / (key_name + ".key")).string(),
        "-m",       file.string(),  "-x", signature.string(),
        "-t",       trusted_comment};
    if (legacy)
      command.push_back("-l");
    test::run_command(command);
    return read_file(signature);
  }

  // Goes through the base64 form, as update manifests carry it. The result is dereferenced
  // unchecked, so it is only for keys that must parse.
  MinisignPublicKey key() const { return *parse_minisign_public_key(base64(public_key_text_)); }

  ScratchFolder folder_;
  // Its initialiser uses `folder_`, which must therefore stay declared before it.
  fs::path package_ = folder_ / "vorla.tar.gz";
  std::string public_key_text_;
  std::string other_key_text_;
};

TEST_F(MinisignTest, BothAlgorithmsVerifyInEitherForm) {
  for (const bool legacy : {false, true}) {
    const std::string signature = sign(package_, "key", legacy);
    EXPECT_TRUE(verify_minisign(package_, signature, key())) << legacy;
    EXPECT_TRUE(verify_minisign(package_, base64(signature), key())) << legacy;
    auto from_file_text = parse_minisign_public_key(public_key_text_);
    ASSERT_TRUE(from_file_text);
    EXPECT_TRUE(verify_minisign(package_, signature, *from_file_text)) << legacy;
  }
  // Empty packages take paths of their own: the plain signature is checked without a mapping, and
  // the prehashed one over the hash of no data.
  write_file(package_, "");
  EXPECT_TRUE(verify_minisign(package_, sign(package_, "key", true), key())) << "empty, plain";
  EXPECT_TRUE(verify_minisign(package_, sign(package_, "key"), key())) << "empty, prehashed";
}

TEST_F(MinisignTest, RefusesWhatTheKeyDidNotSign) {
  const std::string good = sign(package_, "key");
  const std::string by_other_key = sign(package_, "other");
  const std::string contents = read_file(package_);

  // The other key's signature under this key's id: only the signature itself can tell.
  std::string other_as_ours = by_other_key;
  {
    // Gives where the second line starts and how long it is without its line end; that line holds
    // the algorithm, key id and signature.
    const auto signature_line = [](const std::string& text) {
      const auto start = text.find('\n') + 1;
      return std::pair{start, text.find('\n', start) - start};
    };
    const auto [ours_at, ours_length] = signature_line(good);
    const auto [other_at, other_length] = signature_line(by_other_key);
    std::vector<unsigned char> ours(64), theirs(74);
    std::size_t length = 0;
    sodium_base642bin(ours.data(), ours.size(), good.data() + ours_at, ours_length, nullptr,
                      &length, nullptr, sodium_base64_VARIANT_ORIGINAL);
    sodium_base642bin(theirs.data(), theirs.size(), by_other_key.data() + other_at, other_length,
                      nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL);
    // Bytes 2 to 9 are the key id, after the two bytes of the algorithm. Only they are replaced,
    // so the 64 signature bytes are still the other key's, and the key id check passes where the
    // signature check must fail.
    std::copy_n(ours.begin() + 2, 8, theirs.begin() + 2);
    other_as_ours.replace(other_at, other_length,
                          base64(std::string(theirs.begin(), theirs.end())));
  }
  std::string changed_comment = good;
  // The package and its own signature stay valid, so verification gets as far as the global
  // signature, the only one that covers this comment.
  changed_comment.replace(changed_comment.find("version 1.2.3"), 13, "version 9.9.9");

  struct Case {
    std::string why;
    std::string package;
    std::string signature;
    std::string error;
  };
  // The cases stop at different checks. "!!!" is not base64 and "nonsense" leaves two lines where
  // four are needed, so both fail on the file's form. The empty signature line does sit in a file
  // of four lines, with the right prefixes, and so fails only when that line is decoded.
  const Case cases[] = {
      {"one byte changed", "T" + contents.substr(1), good,
       "the signature does not match the package"},
      {"one byte more", contents + "x", good, "the signature does not match the package"},
      {"another key", contents, by_other_key, "the package was signed with another key"},
      {"another key under our id", contents, other_as_ours,
       "the signature does not match the package"},
      {"trusted comment changed", contents, changed_comment,
       "the trusted comment's signature does not verify"},
      {"not a signature", contents, "untrusted comment: x\nnonsense\n", "not a minisign signature"},
      {"not base64", contents, "!!!", "not a minisign signature"},
      {"empty", contents, "", "not a minisign signature"},
      {"empty signature line", contents, "untrusted comment: x\n\ntrusted comment: t\n\n",
       "the signature line is not a minisign signature"},
  };
  for (const auto& c : cases) {
    // Written anew for each case, since an earlier one may have left a changed package behind.
    write_file(package_, c.package);
    const auto verified = verify_minisign(package_, c.signature, key());
    ASSERT_FALSE(verified) << c.why;
    EXPECT_EQ(verified.error().display(), c.error) << c.why;
  }
}

TEST_F(MinisignTest, TheSignerIsKnownFromTheSignatureAlone) {
  const std::string ours = sign(package_, "key");
  const std::string theirs = sign(package_, "other");
  // With the package gone, an attempt to open it would fail, so the successes below show that the
  // signature text is enough.
  fs::remove(package_);
  EXPECT_TRUE(check_minisign_signer(ours, key()));
  EXPECT_TRUE(check_minisign_signer(base64(ours), key()));
  struct Case {
    std::string signature;
    std::string error;
  };
  const Case cases[] = {
      {theirs, "the package was signed with another key"},
      {base64(theirs), "the package was signed with another key"},
      {"", "not a minisign signature"},
      {"untrusted comment: x\nnonsense\n", "not a minisign signature"},
  };
  for (const auto& c : cases) {
    const auto checked = check_minisign_signer(c.signature, key());
    ASSERT_FALSE(checked) << c.signature;
    EXPECT_EQ(checked.error().display(), c.error) << c.signature;
  }
}

TEST(MinisignPublicKeyTest, RefusesWhatIsNoPublicKey) {
  // The key line alone is valid base64 but decodes to raw key bytes, not to a file with a comment
  // line. The line cut short has 40 of its 56 characters and decodes to 30 bytes where 42 are
  // needed.
  const std::string refused[] = {
      "",
      "untrusted comment: k\n\n",                                          // an empty key line
      "RWT9AyA8+JeRay+u8gxIIgOaS+sqRD9nvrADbWlrBvMi7kqGTnQRHDeL",          // the key line alone
      "untrusted comment: k\nRWT9AyA8+JeRay+u8gxIIgOaS+sqRD9nvrADbWlr\n",  // cut short
      "untrusted comment: k\nRUT9AyA8+JeRay+u8gxIIgOaS+sqRD9nvrADbWlrBvMi7kqGTnQRHDeL\n",  // "ED"
  };
  for (const auto& text : refused) {
    const auto key = parse_minisign_public_key(text);
    ASSERT_FALSE(key) << text;
    EXPECT_EQ(key.error().display(), "not a minisign public key") << text;
  }
}

}  // namespace
}  // namespace vorla
